/*
 * Tests which words of a Markdown note reach spell checking. Each line goes through
 * MarkdownLineStyler, whose second callback reports the spans that are not prose, and
 * WordSplitter::words splits what is left into word spans. checked_words carries the styler's
 * returned state from one line to the next, starting at -1, so a fenced code block stays excluded
 * across lines. Other tests require that showing the markers of the cursor's line does not change
 * its words. They also require that word_at picks the word touching a position, its end included.
 */
#include "editor/markdown_line_styler.h"
#include "spelling/word_splitter.h"

#include <QtTest>

namespace {

// The words spelling checks in `note`, line by line as the editor styles
// them (the styler's spans that are no prose left out), joined by "|".
QString checked_words(const QString &note)
{
    MarkdownLineStyler styler;
    QStringList found;
    // -1 for the first line. Each line's returned state feeds the next, so a fence opened on one
    // line still marks the following lines as code.
    int state = -1;
    for (const QString &line : note.split(QLatin1Char('\n'))) {
        QList<TextSpan> not_prose;
        // The formatting callback is ignored: only the not-prose spans matter here. false styles
        // the line with its markers hidden.
        state = styler.style_line(
            line, state, false, [](int, int, const QTextCharFormat &) {},
            [&not_prose](int start, int length) {
                not_prose.append({start, length});
            });
        // Each word is a span into the line, turned back into text with mid.
        for (const TextSpan &word : WordSplitter::words(line, not_prose))
            found.append(line.mid(word.start, word.length));
    }
    // A note with no words gives an empty string, which is what the rows with no words expect.
    return found.join(QLatin1Char('|'));
}

} // namespace

class TestWordSplitter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void words_data();
    void words();
    void sameWordsWhetherMarkersShow_data();
    void sameWordsWhetherMarkersShow();
    void wordAt_data();
    void wordAt();
};

// clang-format off
void TestWordSplitter::words_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nominal: prose with accents") << "El niño está en la canción" << "El|niño|está|en|la|canción";
    QTest::newRow("nominal: heading marker") << "## Mi canción" << "Mi|canción";
    // The markers go and the words stay. One-letter words such as "o" are never returned, here or
    // in later rows.
    QTest::newRow("nominal: emphasis markers around words") << "**negrita** o *cursiva* o _otra_ o ==marca=="
                                                          << "negrita|cursiva|otra|marca";
    // Everything between the backticks is left out, misspelt words included.
    QTest::newRow("nominal: inline code") << "usa `funcoin mala` aquí" << "usa|aquí";
    // The fence lines and every line between them are left out, with or without a language after
    // the opening fence.
    QTest::newRow("nominal: fenced code with a language") << "antes\n```python\ndef funcoin(): pas\n```\ndespués"
                                                         << "antes|después";
    QTest::newRow("nominal: fenced code without language") << "```\ncodigo malo\n```\nfin" << "fin";
    // Both the link target and its alias are left out.
    QTest::newRow("nominal: wiki link and alias") << "ver [[Notas viejas|alias raro]] hoy" << "ver|hoy";
    QTest::newRow("nominal: link to a note") << "lee [el plan](Proyectos/Plan%20nuevo.md) ya" << "lee|ya";
    QTest::newRow("nominal: markdown link to the web") << "un [enlaze bueno](https://x.com/camino) más" << "un|más";
    QTest::newRow("nominal: picture") << "mira ![foto bonita](img/foto.png)" << "mira";
    QTest::newRow("nominal: URL") << "visita https://ejemplo.com/camino?q=palabraa hoy" << "visita|hoy";
    QTest::newRow("nominal: www address") << "en www.ejemplo.es/ruta hay" << "en|hay";
    QTest::newRow("nominal: e-mail") << "escribe a ana.garcia@correo.es ya" << "escribe|ya";
    QTest::newRow("nominal: HTML tags and entities") << "<span class=\"rojo\">hola</span>&nbsp;fin"
                                                     << "hola|fin";
    // A hyphen splits the text into two checked words.
    QTest::newRow("nominal: hyphen joins two words") << "acuerdo franco-alemán" << "acuerdo|franco|alemán";
    // A name with an inner apostrophe is dropped whole, not split.
    QTest::newRow("nominal: apostrophe inside a name") << "O'Donnell vino" << "vino";
    // Plain numbers and words holding a digit are never checked.
    QTest::newRow("nominal: numbers and words with digits") << "tengo 3 gatos, mp3 y 2x" << "tengo|gatos";
    // Words written all in capitals are skipped.
    QTest::newRow("nominal: abbreviations in capitals") << "la API del HTML" << "la|del";
    QTest::newRow("nominal: file name") << "abre notas.md luego" << "abre|luego";
    QTest::newRow("robustness: empty line") << "" << "";
    // Without a closing backtick nothing is code; the one-letter "a" is still dropped.
    QTest::newRow("robustness: an unclosed backtick is prose") << "a `sin cierre" << "sin|cierre";
    QTest::newRow("robustness: identifier with underscores") << "mi_variable_rara" << "";
    QTest::newRow("robustness: emoji between words") << "hola 😀 mundo" << "hola|mundo";
    // The combining mark must stay inside the word's span, not split it.
    QTest::newRow("robustness: combining accent stays in its word") << QString::fromUtf8("cancio\xcc\x81n bien")
                                                                    << QString::fromUtf8("cancio\xcc\x81n|bien");
    // A bare scheme gives no words and must not break the splitter.
    QTest::newRow("robustness: URL without scheme end") << "http://" << "";
    // Brackets and parentheses with no link syntax are prose; "y" is dropped only for being one
    // letter.
    QTest::newRow("robustness: lone brackets") << "[sin enlace] y (nada)" << "sin|enlace|nada";
}
// clang-format on

void TestWordSplitter::words()
{
    QFETCH(QString, note);
    QFETCH(QString, expected);
    QCOMPARE(checked_words(note), expected);
}

// clang-format off
void TestWordSplitter::sameWordsWhetherMarkersShow_data()
{
    QTest::addColumn<QString>("line");

    QTest::newRow("nominal: picture") << "![foto bonita](img/foto.png) texto";
    QTest::newRow("nominal: note link") << "[[Plan viejo|alias]] texto";
    QTest::newRow("nominal: header link") << "[[#Introducción larga]] texto";
    QTest::newRow("nominal: bold") << "**muy**";
}
// clang-format on

// The line under the cursor shows its markers: its words must not change,
// or underlines would come and go as the cursor moves.
void TestWordSplitter::sameWordsWhetherMarkersShow()
{
    QFETCH(QString, line);
    MarkdownLineStyler styler;
    QList<QList<TextSpan>> results;
    // The same line is styled twice, markers hidden and then shown, with state -1 each time.
    for (const bool visible : {false, true}) {
        QList<TextSpan> not_prose;
        styler.style_line(
            line, -1, visible, [](int, int, const QTextCharFormat &) {},
            [&not_prose](int start, int length) {
                not_prose.append({start, length});
            });
        results.append(WordSplitter::words(line, not_prose));
    }
    // Both passes must give identical spans, and every row has exactly one checked word.
    QCOMPARE(results.at(1), results.at(0));
    QCOMPARE(results.at(0).size(), 1);
}

void TestWordSplitter::wordAt_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("expected");

    // "uno dos": words [0, 3) and [4, 7).
    QTest::newRow("nominal: inside") << 1 << "uno";
    // Position 3 is the exclusive end of "uno" and still counts as part of it.
    QTest::newRow("nominal: at the end") << 3 << "uno";
    // Position 4 is where "dos" starts, so it picks "dos" and not the space before it.
    QTest::newRow("nominal: at the start") << 4 << "dos";
    // Positions outside the line select no word; a zero-length span gives an empty string.
    QTest::newRow("robustness: past the line") << 20 << "";
    QTest::newRow("robustness: before the line") << -1 << "";
}

void TestWordSplitter::wordAt()
{
    QFETCH(int, position);
    QFETCH(QString, expected);
    const QString line = QStringLiteral("uno dos");
    // Called without not-prose spans, so every word of the line is a candidate.
    const TextSpan word = WordSplitter::word_at(WordSplitter::words(line), position);
    QCOMPARE(line.mid(word.start, word.length), expected);
}

QTEST_MAIN(TestWordSplitter)
#include "test_word_splitter.moc"
