/*
 * Tests how NoteLinks finds wiki links and Markdown links in one line or a whole text, and how
 * NoteCatalog resolves a found link to a note path. The find rows compare a compact description of
 * each link. Two randomised tests build lines from chosen fragments and require the scanner to
 * agree with a regular expression that states each link form. The resolve rows resolve a single
 * link from a given note against a fixed list of paths. The last test requires a catalog patched
 * with with_renamed to answer every query just as a catalog built from the renamed list does.
 */
#include "links/note_catalog.h"
#include "links/note_links.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

namespace {

// "kind:target#heading=label" for each link, to compare whole findings at once.
QStringList described(const QString &line, const QList<NoteLink> &links)
{
    // Produces one string per link in scanner order, so a missing, extra or reordered link fails
    // the comparison. For example, "[[Plan|el plan]]" becomes "wiki:Plan=el plan@Plan". For an
    // escaped Markdown link, the target is the decoded path while the part after "@" keeps the
    // "%20" exactly as written.
    QStringList out;
    for (const NoteLink &link : links) {
        QString text
            = (link.kind == NoteLink::Kind::Wiki ? QStringLiteral("wiki:") : QStringLiteral("md:")) + link.target;
        // The "#heading" part appears only when the link names a heading, so "[[Plan]]" and
        // "[[Plan#]]" would describe alike.
        if (!link.heading.isEmpty())
            text += QLatin1Char('#') + link.heading;
        text += QLatin1Char('=') + line.mid(link.label_start, link.label_length);
        // The target span is what a rename rewrites: it must hold the target as written.
        text += QLatin1Char('@') + line.mid(link.target_start, link.target_length);
        out << text;
    }
    return out;
}

// Two notes are named Plan.md and two are named Ideas.md, in different folders, so the resolve
// rows can exercise the rules that choose between same-named notes.
const QStringList vault = {
    "Jardín.md",        "Proyectos/Plan.md",   "Proyectos/Ideas.md", "Archivo/Viejo/Plan.md",
    "Archivo/Ideas.md", "Diario/Otra nota.md", "Diario/Lunes.md",    "Mayúsculas.md",
};

} // namespace

class TestNoteLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void find_data();
    void find();
    void fenced_code_is_not_searched();
    void wiki_links_as_a_regular_expression_finds_them();
    void markdown_links_as_a_regular_expression_finds_them();
    void resolve_data();
    void resolve();
    void renamed_catalog_resolves_as_a_new_one();
};

// clang-format off
void TestNoteLinks::find_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nominal: title") << "Ver [[Plan]] hoy" << QStringList{"wiki:Plan=Plan@Plan"};
    QTest::newRow("nominal: alias") << "[[Plan|el plan]]" << QStringList{"wiki:Plan=el plan@Plan"};
    // With no alias, the label is the whole inner text including the heading, while the target
    // span covers only "Plan".
    QTest::newRow("nominal: heading") << "[[Plan#Fechas]]" << QStringList{"wiki:Plan#Fechas=Plan#Fechas@Plan"};
    QTest::newRow("nominal: heading and alias") << "[[Plan#Fechas|fechas]]" << QStringList{"wiki:Plan#Fechas=fechas@Plan"};
    QTest::newRow("nominal: path") << "[[Proyectos/Plan]]" << QStringList{"wiki:Proyectos/Plan=Proyectos/Plan@Proyectos/Plan"};
    // The target is trimmed, but the label keeps the blanks written inside the markers.
    QTest::newRow("nominal: spaces inside the markers") << "[[ Plan ]]" << QStringList{"wiki:Plan= Plan @Plan"};
    QTest::newRow("nominal: markdown, escaped")
        << "[otra](Diario/Otra%20nota.md)" << QStringList{"md:Diario/Otra nota.md=otra@Diario/Otra%20nota.md"};
    QTest::newRow("nominal: markdown with heading and title")
        << "[x](../Plan.md#Fechas \"t\")" << QStringList{"md:../Plan.md#Fechas=x@../Plan.md"};
    QTest::newRow("nominal: markdown in angle brackets")
        << "[x](<Diario/Otra nota.md>)" << QStringList{"md:Diario/Otra nota.md=x@Diario/Otra nota.md"};
    QTest::newRow("nominal: two links, in order")
        << "[b](B.md) y [[A]]" << QStringList{"md:B.md=b@B.md", "wiki:A=A@A"};
    // A "!" before either form marks a picture, which is not a link.
    QTest::newRow("robustness: a picture is no link") << "![[a.png]] ![x](b.md)" << QStringList{};
    QTest::newRow("robustness: a heading of the same note") << "[[#Fechas]]" << QStringList{};
    QTest::newRow("robustness: an address") << "[web](https://example.com/a.md)" << QStringList{};
    QTest::newRow("robustness: not a note") << "[doc](informe.pdf)" << QStringList{};
    QTest::newRow("robustness: inside inline code") << "`[[Plan]]` y ``[x](a.md)``" << QStringList{};
    // A blank target and an empty target before "|" both yield no link.
    QTest::newRow("robustness: empty title") << "[[ ]] [[|x]]" << QStringList{};
    QTest::newRow("robustness: unclosed") << "[[Plan" << QStringList{};
}
// clang-format on

void TestNoteLinks::find()
{
    QFETCH(QString, line);
    QFETCH(QStringList, expected);
    QCOMPARE(described(line, NoteLinks::in_line(line)), expected);
}

void TestNoteLinks::fenced_code_is_not_searched()
{
    const QString text = QStringLiteral("[[A]]\r\n```\n[[B]]\n```\ntexto [[C]]\n~~~\n[[D]]");
    const QList<NoteLink> links = NoteLinks::in_text(text);
    QCOMPARE(links.size(), 2);
    QCOMPARE(links[0].target, QStringLiteral("A"));
    QCOMPARE(links[0].line, 0);
    QCOMPARE(links[1].target, QStringLiteral("C"));
    QCOMPARE(links[1].line, 4);
    // start and length are offsets into the whole text rather than into the line, which is why
    // text.mid gives the link back.
    QCOMPARE(text.mid(links[1].start, links[1].length), QStringLiteral("[[C]]"));
}

namespace {

// The scanner against a regular expression that states a link's form, on
// `rounds` random lines made of `pieces` (the characters that matter):
// `describe_match` gives a match as text, or nothing when it is no link;
// `describe_link` gives the scanner's link of `kind` the same way.
struct FormCheck
{
    // Counts only links on lines where both sides agreed.
    int links = 0; // compared
    // Stays null on success. A generated line with no pieces is also null, but it holds neither
    // matches nor links, so it can never be the failing line.
    QString failing_line; // where the two disagree, if anywhere
};

FormCheck
compare_with_form(const QRegularExpression &form, const QStringList &pieces, quint32 seed, int rounds,
                  NoteLink::Kind kind,
                  const std::function<QString(const QRegularExpressionMatch &, const QString &)> &describe_match,
                  const std::function<QString(const NoteLink &, const QString &)> &describe_link)
{
    FormCheck check;
    // The fixed seed repeats the same lines on every run, so a reported failing line can be
    // reproduced.
    QRandomGenerator random(seed);
    for (int round = 0; round < rounds; ++round) {
        QString line;
        // bounded(16) gives 0 to 15 pieces per line.
        const int length = int(random.bounded(16));
        for (int i = 0; i < length; ++i)
            line += pieces.at(int(random.bounded(pieces.size())));
        QStringList expected;
        // globalMatch yields non-overlapping matches from left to right, so the scanner must
        // report links in that same order.
        QRegularExpressionMatchIterator it = form.globalMatch(line);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // The regular expression cannot see a leading "!", so the picture rule is applied
            // here, just as the scanner applies it.
            const bool picture = m.capturedStart() > 0 && line.at(m.capturedStart() - 1) == QLatin1Char('!');
            if (const QString described = describe_match(m, line); !picture && !described.isEmpty())
                expected << described;
        }
        QStringList found;
        // Links of the other kind are ignored, so each check judges one form only.
        for (const NoteLink &link : NoteLinks::in_line(line)) {
            if (link.kind == kind)
                found << describe_link(link, line);
        }
        // Returns on the first disagreement, keeping that line for the failure message.
        if (found != expected) {
            check.failing_line = line;
            return check;
        }
        check.links += int(found.size());
    }
    return check;
}

} // namespace

void TestNoteLinks::wiki_links_as_a_regular_expression_finds_them()
{
    const FormCheck check = compare_with_form(
        QRegularExpression(QStringLiteral("\\[\\[([^\\[\\]|#]+)(?:#([^\\[\\]|]*))?(?:\\|([^\\[\\]]*))?\\]\\]")),
        {"[[", "]]", "[", "]", "#", "|", "a", " ", "!", "b c"}, 7, 20000, NoteLink::Kind::Wiki,
        [](const QRegularExpressionMatch &m, const QString &) {
            // A blank target is no link, matching the "[[ ]]" row of find_data.
            if (m.captured(1).trimmed().isEmpty())
                return QString();
            return QStringLiteral("%1:%2:%3:%4")
                .arg(m.capturedStart())
                .arg(m.capturedLength())
                .arg(m.captured(1).trimmed(), m.captured(2).trimmed());
        },
        [](const NoteLink &link, const QString &) {
            return QStringLiteral("%1:%2:%3:%4").arg(link.start).arg(link.length).arg(link.target, link.heading);
        });
    QVERIFY2(check.failing_line.isNull(), qPrintable(check.failing_line));
    // Without a floor, a scanner that found nothing would pass against lines that happened to hold
    // no links.
    QVERIFY(check.links > 200); // the lines did hold links to compare
}

void TestNoteLinks::markdown_links_as_a_regular_expression_finds_them()
{
    const FormCheck check = compare_with_form(
        QRegularExpression(
            QStringLiteral("\\[([^\\[\\]]*)\\]\\(\\s*(?:<([^<>]+)>|([^\\s()<>]+))(?:\\s+\"[^\"]*\")?\\s*\\)")),
        {"[a]", "[", "]", "(", ")", "<", ">", "\"t\"", " ", "x.md", "a", "#h", "!", "x:", "](", "\t", ".MD)"}, 11,
        30000, NoteLink::Kind::Markdown,
        [](const QRegularExpressionMatch &m, const QString &) {
            // capturedStart(2) is -1 when the angle-bracket alternative did not match, so the bare
            // destination in group 3 is used instead.
            const QString destination = m.captured(m.capturedStart(2) >= 0 ? 2 : 3);
            const QString path = destination.section(QLatin1Char('#'), 0, 0);
            // Destinations that begin with a scheme, or whose path before "#" does not end in
            // ".md" in any case, are not note links.
            if (QRegularExpression(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:")).match(destination).hasMatch()
                || !path.endsWith(QLatin1String(".md"), Qt::CaseInsensitive))
                return QString();
            return QStringLiteral("%1:%2:%3").arg(m.capturedStart()).arg(m.capturedLength()).arg(path);
        },
        [](const NoteLink &link, const QString &line) {
            // The scanner side is described by its target span as written, so percent escapes are
            // compared undecoded on both sides.
            return QStringLiteral("%1:%2:%3")
                .arg(link.start)
                .arg(link.length)
                .arg(line.mid(link.target_start, link.target_length));
        });
    QVERIFY2(check.failing_line.isNull(), qPrintable(check.failing_line));
    QVERIFY(check.links > 200); // the lines did hold links to compare
}

// clang-format off
void TestNoteLinks::resolve_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nominal: unique title") << "Proyectos/Plan.md" << "[[Lunes]]" << "Diario/Lunes.md";
    // Proyectos/Plan.md and Archivo/Viejo/Plan.md both match. The note in the linking note's own
    // folder is chosen first. From the root, Proyectos/Plan.md, the shorter path, wins.
    QTest::newRow("nominal: same name in two folders, the linking note's folder wins")
        << "Archivo/Viejo/Nota.md" << "[[Plan]]" << "Archivo/Viejo/Plan.md";
    QTest::newRow("nominal: same name in two folders, else the shortest path")
        << "Jardín.md" << "[[Plan]]" << "Proyectos/Plan.md";
    // Both Ideas notes sit one folder down, and Archivo sorts before Proyectos.
    QTest::newRow("nominal: same length, alphabetical") << "Jardín.md" << "[[Ideas]]" << "Archivo/Ideas.md";
    QTest::newRow("nominal: case") << "Jardín.md" << "[[mayúsculas]]" << "Mayúsculas.md";
    // Folding case and accents is only a fallback, used when no title matches exactly.
    QTest::newRow("nominal: accents, when nothing matches exactly") << "Jardín.md" << "[[JARDIN]]" << "Jardín.md";
    // "i" followed by a combining acute accent must match the precomposed "í" of Jardín.md.
    QTest::newRow("nominal: combining accent") << "Proyectos/Plan.md" << "[[Jardi\u0301n]]" << "Jardín.md";
    QTest::newRow("nominal: heading part") << "Jardín.md" << "[[Lunes#Tareas]]" << "Diario/Lunes.md";
    QTest::newRow("nominal: alias") << "Jardín.md" << "[[Lunes|el lunes]]" << "Diario/Lunes.md";
    QTest::newRow("nominal: path from the root") << "Jardín.md" << "[[Archivo/Viejo/Plan]]" << "Archivo/Viejo/Plan.md";
    QTest::newRow("nominal: relative markdown link")
        << "Proyectos/Plan.md" << "[x](../Diario/Otra%20nota.md)" << "Diario/Otra nota.md";
    QTest::newRow("nominal: markdown link from the root") << "Diario/Lunes.md" << "[x](/Jardín.md)" << "Jardín.md";
    QTest::newRow("nominal: markdown link, other case") << "Jardín.md" << "[x](diario/lunes.md)" << "Diario/Lunes.md";
    QTest::newRow("robustness: missing target") << "Jardín.md" << "[[Martes]]" << "";
    // Mañana.md is added to the catalog only in resolve(), so this row shows that "ñ" is not
    // folded to "n".
    QTest::newRow("robustness: ñ is not n") << "Jardín.md" << "[[Manana]]" << "";
    // From a note at the root, "../" leaves the vault, so the link resolves to nothing.
    QTest::newRow("robustness: a path out of the vault") << "Jardín.md" << "[x](../Jardín.md)" << "";
}
// clang-format on

void TestNoteLinks::resolve()
{
    QFETCH(QString, from);
    QFETCH(QString, line);
    QFETCH(QString, expected);
    // A new catalog is built for each row from the shared list plus Mañana.md.
    const NoteCatalog catalog(vault + QStringList{"Mañana.md"});
    const QList<NoteLink> links = NoteLinks::in_line(line);
    // Each row must hold exactly one link, because only the first one is resolved.
    QCOMPARE(links.size(), 1);
    // value_or turns "no note" into an empty string, which the robustness rows expect.
    QCOMPARE(catalog.resolve(links.first(), from).value_or(QString()), expected);
}

void TestNoteLinks::renamed_catalog_resolves_as_a_new_one()
{
    const NoteCatalog catalog(vault);
    QStringList renamed = vault;
    QList<std::pair<qsizetype, QString>> changes;
    // Each move tests a different case: a third note named Ideas, a new folder that also changes
    // case, and a title that loses its accent.
    const QList<std::pair<QString, QString>> moves = {{"Proyectos/Plan.md", "Archivo/Viejo/Ideas.md"},
                                                      {"Diario/Lunes.md", "Días/lunes.md"},
                                                      {"Jardín.md", "Jardin.md"}};
    for (const auto &[from, to] : moves) {
        // Each change holds the note's position in the original list and its new path, matching
        // how the list named renamed is edited.
        const qsizetype at = vault.indexOf(from);
        renamed[at] = to;
        changes.append({at, to});
    }
    const NoteCatalog patched = catalog.with_renamed(changes);
    const NoteCatalog fresh(renamed);
    // Both catalogs must list the same notes in the same order before their answers are compared.
    QCOMPARE(patched.note_ids(), fresh.note_ids());
    // Every note is tried as the linking source, so the same-folder rule is exercised from each
    // folder.
    for (const QString &from : fresh.note_ids()) {
        for (const char *line : {"[[Plan]]", "[[Ideas]]", "[[Lunes]]", "[[lunes]]", "[[Jardín]]", "[[jardin]]",
                                 "[[Días/Lunes]]", "[x](../Archivo/Viejo/Ideas.md)", "[x](/dias/LUNES.md)"}) {
            const NoteLink link = NoteLinks::in_line(QString::fromUtf8(line)).first();
            // The optional results are compared whole, so a link that fails to resolve must fail
            // in both catalogs.
            QCOMPARE(patched.resolve(link, from), fresh.resolve(link, from));
        }
    }
}

QTEST_GUILESS_MAIN(TestNoteLinks)
#include "test_note_links.moc"
