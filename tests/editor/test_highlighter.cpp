/*
 * Tests the Markdown highlighter on small in-memory notes. It checks which formats marker
 * characters get on and off the line being edited, heading sizes and colours, the block user
 * states that fenced code leaves, and how many lines lex_ahead treats as code of a language. It
 * also checks that restyling two lines at once, and recolouring after a theme change, end with
 * exactly the formats a fresh highlight gives. A Fixture owns a document and a highlighter whose
 * visibility predicate compares each block's number with visible_line, so activate only moves that
 * field and rehighlights the new and the old line.
 */
#include "editor/highlighter.h"

#include "support/format_description.h"

#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

namespace {

// A bare document with the highlighter attached; the line whose markers
// show is chosen by the test, as the editor chooses the cursor's line.
struct Fixture
{
    // Declared before highlighter because members are built in declaration order: the highlighter
    // is attached to a document that already exists and already holds the text given to the
    // constructor.
    QTextDocument document;
    // A negative value matches no block number, so no line shows its markers until activate is
    // first called; activate also reads a negative old value as "no line to hide".
    int visible_line = -1;
    // Attached to a document that already holds the note, as the editor's
    // chunked load does: QTextDocument::setPlainText on a bare document
    // drops the formats of a highlighter attached before it.
    MarkdownHighlighter highlighter{&document,
                                    [this](const QTextBlock &block) { return block.blockNumber() == visible_line; }};

    explicit Fixture(const QString &text)
        : document(text)
    {
    }
    QTextBlock block(int number) const { return document.findBlockByNumber(number); }
    void activate(int number)
    {
        // The new line is rehighlighted so its markers show, then the line that was visible before
        // so its markers hide again; with visible_line still -1 only the new line is touched.
        const int old = visible_line;
        visible_line = number;
        highlighter.rehighlightBlock(block(number));
        if (old >= 0)
            highlighter.rehighlightBlock(block(old));
    }
};

} // namespace

class TestHighlighter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void markers_data();
    void markers();
    void headings_data();
    void headings();
    void codeStates_data();
    void codeStates();
    void lexAhead_data();
    void lexAhead();
    void lineChangeStylesAsAFreshHighlight();
    void darkColours();
    void themeChangeRecoloursAsAFreshHighlight_data();
    void themeChangeRecoloursAsAFreshHighlight();
};

// clang-format off
void TestHighlighter::markers_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("inactive");
    QTest::addColumn<QString>("active");

    // Each row gives the line, then one code per character of it, as describe_formats writes them:
    // first while another line is active, then while this line itself is active.
    QTest::newRow("nominal: bold") << "a **bo** z" << "..hhbbhh.." << "..iibbii..";
    QTest::newRow("nominal: italic") << "*it*" << "hiih" << "iiii";
    QTest::newRow("nominal: image link vanishes") << "x ![a](b.png)" << "..hhhhhhhhhhh" << ".............";
    QTest::newRow("nominal: wiki image vanishes") << "![[a.png]]" << "hhhhhhhhhh" << "..........";
    QTest::newRow("nominal: header link") << "[[#Intro]]" << "hhuuuuuuhh" << "gguuuuuugg";
    QTest::newRow("nominal: note link") << "[[Plan]]" << "hhuuuuhh" << "gguuuugg";
    QTest::newRow("nominal: note link, the alias shows") << "[[Plan|el]]" << "hhhhhhhuuhh" << "ggggggguugg";
    QTest::newRow("nominal: markdown link to a note") << "[a](b.md)" << "huhhhhhhh" << "guggggggg";
    QTest::newRow("robustness: a link in inline code") << "`[[P]]`" << "hccccch" << "gcccccg";
    QTest::newRow("nominal: inline code") << "a `x` b" << "..hch.." << "..gcg..";
    QTest::newRow("nominal: highlight") << "==ok==" << "hhmmhh" << "ggmmgg";
    QTest::newRow("nominal: a rule marker stays, gray") << "***" << "ggg" << "ggg";
}
// clang-format on

void TestHighlighter::markers()
{
    QFETCH(QString, line);
    QFETCH(QString, inactive);
    QFETCH(QString, active);
    // A leading line gives activate a line other than the tested one, so block 1 starts off the
    // visible line.
    Fixture fx(QStringLiteral("otra línea\n") + line);
    fx.activate(0);
    QCOMPARE(describe_formats(fx.block(1)), inactive);
    fx.activate(1);
    QCOMPARE(describe_formats(fx.block(1)), active);
    fx.activate(0); // leaving the line hides the markers again
    QCOMPARE(describe_formats(fx.block(1)), inactive);
}

// clang-format off
void TestHighlighter::headings_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("point_size"); // 0: no heading
    QTest::addColumn<QString>("color");
    // Rows give the point size and foreground colour expected on the heading text; a size of 0
    // means the text must carry no point size at all.
    QTest::newRow("nominal: level 1") << "# Uno" << 26.0 << "#3b82f6";
    QTest::newRow("nominal: level 3") << "### Tres" << 16.0 << "#93c5fd";
    QTest::newRow("nominal: seven hashes take level 4") << "####### x" << 14.0 << "#a1a1aa";
    QTest::newRow("robustness: hash and space alone") << "# " << 0.0 << "";
    QTest::newRow("robustness: no space after the hash") << "#tag" << 0.0 << "";
}
// clang-format on

void TestHighlighter::headings()
{
    QFETCH(QString, line);
    QFETCH(double, point_size);
    QFETCH(QString, color);
    Fixture fx(QStringLiteral("otra\n") + line);
    fx.activate(0);
    // The last character lies in the heading text rather than in the hash marker; for "# " it is
    // the space after the hash.
    const QTextCharFormat text = format_at(fx.block(1), int(line.size()) - 1);
    if (point_size == 0) {
        QCOMPARE(text.fontPointSize(), 0.0);
        return;
    }
    QCOMPARE(text.fontPointSize(), point_size);
    QCOMPARE(text.foreground().color(), QColor(color));
    QCOMPARE(text.fontWeight(), int(QFont::Bold));
    QVERIFY(is_hidden_format(format_at(fx.block(1), 0))); // the hashes, off the active line
}

// clang-format off
void TestHighlighter::codeStates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("states");
    // Each list holds the expected userState of every block in order. In these rows a bare fence
    // gives 1, a fence naming a language 2, the closing fence 100 and ordinary text after a closed
    // block 0.
    QTest::newRow("nominal: language names share a state whatever their case")
        << "```Python\nx\n```\n```python\ny\n```" << QList<int>{2, 2, 100, 2, 2, 100};
    QTest::newRow("nominal: a bare fence gives 1") << "```\nx\n```\ntexto" << QList<int>{1, 1, 100, 0};
    // Inside an open block, "```js" stays code at state 2 and the fence indented by three spaces
    // closes it. The next row shows that the same indentation at the start of a note opens no
    // block.
    QTest::newRow("nominal: a fence with a language inside a block is code")
        << "```sh\n```js\n   ```\nfuera" << QList<int>{2, 2, 100, 0};
    QTest::newRow("nominal: an indented fence opens nothing") << "   ```js\nx" << QList<int>{0, 0};
    QTest::newRow("robustness: an unclosed block runs to the end") << "```go\na\n\nb" << QList<int>{2, 2, 2, 2};
}
// clang-format on

void TestHighlighter::codeStates()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, states);
    // No activate call is made: the states are expected as soon as the highlighter has been
    // attached.
    Fixture fx(text);
    QList<int> actual;
    for (QTextBlock block = fx.document.begin(); block.isValid(); block = block.next())
        actual << block.userState();
    QCOMPARE(actual, states);
}

// clang-format off
void TestHighlighter::lexAhead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lexed");
    // Expected counts are the code lines between the fences: "x = 1" and "y" give 2. In the sh row
    // only the "```js" line counts, and the unclosed go block counts "a", the empty line and "b".
    QTest::newRow("nominal: the lines of a known language") << "```Python\nx = 1\ny\n```\ntexto" << 2;
    QTest::newRow("nominal: a fence with a language inside a block is code")
        << "```sh\n```js\n   ```\nfuera" << 1;
    QTest::newRow("edge: a bare fence has no lexer") << "```\nx\n```" << 0;
    QTest::newRow("edge: an unknown language has no lexer") << "```nosuchlanguage\nx\n```" << 0;
    QTest::newRow("robustness: an unclosed block runs to the end") << "```go\na\n\nb" << 3;
}
// clang-format on

void TestHighlighter::lexAhead()
{
    // The lines lexed ahead are the lines the highlighter styles as code of
    // a language, so the editor finds them remembered.
    QFETCH(QString, text);
    QFETCH(int, lexed);
    // With the flag clear, lex_ahead runs through the text. With it already set, every row must
    // give 0, so the flag is read as a request to stop.
    const std::atomic_bool go{false};
    QCOMPARE(MarkdownLineStyler::lex_ahead(text, go), lexed);
    const std::atomic_bool stop{true};
    QCOMPARE(MarkdownLineStyler::lex_ahead(text, stop), 0);
}

void TestHighlighter::lineChangeStylesAsAFreshHighlight()
{
    // The cursor walks every line of a note, down and then far up: the
    // lines restyled together carry exactly the formats QSyntaxHighlighter
    // gives them line by line.
    const QString note = QStringLiteral("# Título con **negrita**\n"
                                        "Texto con *cursiva*, `código` y ==marca==.\n"
                                        "![foto](a.png) y [[#Título]]\n"
                                        "```python\n"
                                        "def f(x): return x  # nota\n"
                                        "```\n"
                                        "---\n"
                                        "\n"
                                        "Última línea");
    // Two fixtures of the same note. by_line moves the cursor with activate, which makes two
    // rehighlightBlock calls; together moves it with one restyle_lines call given the new and the
    // old block. After every step all blocks must carry identical layout formats.
    Fixture by_line(note);
    Fixture together(note);
    const int count = by_line.document.blockCount();
    QList<int> walk;
    for (int line = 0; line < count; ++line)
        walk << line;
    walk << 0 << count - 1 << 2;
    for (const int line : std::as_const(walk)) {
        by_line.activate(line);
        const int old = together.visible_line;
        together.visible_line = line;
        together.highlighter.restyle_lines(together.block(line), together.block(std::max(old, 0)));
        for (int number = 0; number < count; ++number)
            QCOMPARE(together.block(number).layout()->formats(), by_line.block(number).layout()->formats());
    }
}

void TestHighlighter::darkColours()
{
    Fixture fx(QStringLiteral("texto `code`\n```sh\n# comment\nif [ $a -eq 1 ]; then echo 1; fi\n```\n```python\ndef "
                              "f(): return a + 1\n```"));
    fx.highlighter.set_theme(QStringLiteral("Dark"));
    fx.highlighter.rehighlight_document();
    fx.activate(0);
    // Index 7 is the first letter inside the backticks of "`code`", so this checks the inline-code
    // colour in the Dark theme.
    QCOMPARE(format_at(fx.block(0), 7).foreground().color(), QColor(QStringLiteral("#fb923c")));

    // A Markdown-looking line inside a code block keeps no heading format.
    QCOMPARE(format_at(fx.block(2), 3).fontPointSize(), 0.0);
    // Block 2 lies inside the sh fence, so it keeps the language-block state even though it begins
    // with a hash.
    QCOMPARE(fx.block(2).userState(), 2);

    // Block 6 is the python line "def f(): return a + 1"; blocks 0 to 5 are the text line, the sh
    // block with its two lines and fences, and the python fence.
    const QTextBlock python = fx.block(6);
    const QTextCharFormat keyword = format_at(python, 0); // "def"
    QCOMPARE(keyword.foreground().color(), QColor(QStringLiteral("#f472b6")));
    QCOMPARE(keyword.fontWeight(), int(QFont::Bold));
    const int plus = int(python.text().indexOf(QLatin1Char('+')));
    QCOMPARE(format_at(python, plus).foreground().color(), QColor(QStringLiteral("#e4e4e7"))); // default
}

void TestHighlighter::themeChangeRecoloursAsAFreshHighlight_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Each row highlights fully in the first theme, then switches to the second.
    QTest::newRow("nominal: light to dark") << "Light"
                                            << "Dark";
    QTest::newRow("nominal: dark to Dracula") << "Dark"
                                              << "Dracula";
    QTest::newRow("nominal: Dracula to AnuPpuccin") << "Dracula"
                                                    << "AnuPpuccin";
}

void TestHighlighter::themeChangeRecoloursAsAFreshHighlight()
{
    // A theme change only recolours; what it leaves must be exactly what
    // styling every line again in the new theme gives.
    QFETCH(QString, from);
    QFETCH(QString, to);
    Fixture fx(QStringLiteral("# Título\ntexto `code` y ==marcado== con **negrita**\n```python\ndef f(): return 'a' + "
                              "1  # nota\n```\n[[#Título]] y ![i](images/a.png)\n```sh\necho $HOME\n```"));
    fx.highlighter.set_theme(from);
    fx.highlighter.rehighlight_document();
    // One line is active when the theme changes, so the recolouring must also keep that line's
    // visible markers.
    fx.activate(1);
    fx.highlighter.set_theme(to);
    // Recolouring starts at the first block; for this nine-block note it must hand back an invalid
    // block, leaving nothing to continue from.
    QVERIFY(!fx.highlighter.recolor_blocks(fx.document.begin(), 100).isValid());
    auto formats = [&fx] {
        QList<QList<QTextLayout::FormatRange>> all;
        for (QTextBlock block = fx.document.begin(); block.isValid(); block = block.next())
            all << block.layout()->formats();
        return all;
    };
    const auto recoloured = formats();
    // highlighted_blocks is read before the full restyle. Its growth shows that the second
    // snapshot really comes from styling the lines again, not from the recoloured formats left in
    // place.
    const qint64 styled = fx.highlighter.highlighted_blocks();
    fx.highlighter.rehighlight_document();
    QVERIFY(fx.highlighter.highlighted_blocks() > styled);
    QCOMPARE(recoloured, formats());
    QVERIFY(recoloured != QList<QList<QTextLayout::FormatRange>>());
}

// QTEST_MAIN builds the application object and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestHighlighter)
#include "test_highlighter.moc"
