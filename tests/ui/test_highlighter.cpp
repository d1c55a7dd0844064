/*
 * Checks how the Markdown highlighter formats each line by reading back the character formats
 * stored in each block's layout. A Fixture builds a real note editor over a temporary vault and
 * attaches the highlighter once the text is in place. A test can then move the cursor to a line
 * and ask the editor to re-highlight. describe() turns one block's formats into a string of
 * letters, built from format_at and hidden, so a whole line is compared at once. The cases cover
 * markers on active and inactive lines, read-only mode, headings, code block states and the dark
 * theme.
 */
#include "storage/file_manager.h"
#include "ui/highlighter.h"
#include "ui/note_editor.h"

#include "../storage/vault_fixture.h"

#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

namespace {

// The display format at `position` of `block` (the last range covering it wins).
QTextCharFormat format_at(const QTextBlock &block, int position)
{
    // A default-constructed format is returned when no range covers the position, so unformatted
    // text reads as point size 0 with no brush.
    QTextCharFormat format;
    // Ranges are scanned in list order and each covering range overwrites the result, so when
    // ranges overlap the later one decides.
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        if (position >= range.start && position < range.start + range.length)
            format = range.format;
    }
    return format;
}

bool hidden(const QTextCharFormat &format)
{
    // A marker counts as hidden only when both traits hold at once: a fully transparent foreground
    // and a one-pixel font size.
    return format.foreground().color().alpha() == 0 && format.intProperty(QTextFormat::FontPixelSize) == 1;
}

// One letter per character of the line: h hidden, g gray, b bold, i italic,
// u underlined link, c inline code, m marked (highlight), . anything else.
QString describe(const QTextBlock &block)
{
    QString out;
    // Each character yields exactly one letter, so the result is as long as the block text; "*it*"
    // gives four letters.
    for (int i = 0; i < block.text().size(); ++i) {
        const QTextCharFormat f = format_at(block, i);
        // The checks run in a fixed priority and the first match wins: a gray character that is
        // also bold reads as 'g', and the code check runs before plain italic because code is
        // italic in a particular family.
        if (hidden(f))
            out += QLatin1Char('h');
        else if (f.foreground().color() == QColor(QStringLiteral("gray")))
            out += QLatin1Char('g');
        else if (f.fontUnderline())
            out += QLatin1Char('u');
        else if (f.background().style() != Qt::NoBrush)
            out += QLatin1Char('m');
        else if (f.fontItalic() && f.fontFamilies().toStringList().contains(QStringLiteral("Consolas")))
            out += QLatin1Char('c');
        else if (f.fontWeight() == QFont::Bold)
            out += QLatin1Char('b');
        else if (f.fontItalic())
            out += QLatin1Char('i');
        else
            out += QLatin1Char('.');
    }
    return out;
}

// Members are built in declaration order: the vault first, then the file manager on its root, then
// the editor using that manager.
struct Fixture
{
    VaultFixture vault;
    FileManager fm{vault.root()};
    NoteEditor editor{&fm};
    // Created with the editor as its Qt parent, so the fixture never deletes it.
    MarkdownHighlighter *highlighter = nullptr;

    explicit Fixture(const QString &text)
    {
        // The text is set before the highlighter exists, so its first pass runs over the complete
        // document.
        editor.setPlainText(text);
        highlighter = new MarkdownHighlighter(editor.document(), &editor);
        // Also stored on the editor; activate() then relies on update_highlighting after each
        // cursor move.
        editor.highlighter = highlighter;
    }
    // Block numbers start at 0, and a number past the end gives an invalid block.
    QTextBlock block(int number) const { return editor.document()->findBlockByNumber(number); }
    void activate(int number)
    {
        // A cursor at the block's start makes that block the cursor's line.
        QTextCursor cursor(block(number));
        editor.setTextCursor(cursor);
        // Re-highlighting here lets the next describe() see the new formats at once.
        editor.update_highlighting();
    }
};

} // namespace

class TestHighlighter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void markers_data();
    void markers();
    void readOnlyHidesEverything();
    void headings_data();
    void headings();
    void codeStates_data();
    void codeStates();
    void darkColours();
};

void TestHighlighter::markers_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("inactive");
    QTest::addColumn<QString>("active");

    // Each expected letter matches one character: off the cursor's line the double asterisks are
    // 'h', and on it they read as 'i', so they are shown.
    QTest::newRow("nominal: bold") << "a **bo** z" << "..hhbbhh.." << "..iibbii..";
    QTest::newRow("nominal: italic") << "*it*" << "hiih" << "iiii";
    // Off the active line the whole image link, from the '!' to the ')', is hidden.
    QTest::newRow("nominal: image link vanishes") << "x ![a](b.png)" << "..hhhhhhhhhhh" << ".............";
    QTest::newRow("nominal: wiki image vanishes") << "![[a.png]]" << "hhhhhhhhhh" << "..........";
    QTest::newRow("nominal: header link") << "[[#Intro]]" << "hhuuuuuuhh" << "gguuuuuugg";
    // Backticks are hidden off the active line and gray on it, while the code letter stays 'c' in
    // both.
    QTest::newRow("nominal: inline code") << "a `x` b" << "..hch.." << "..gcg..";
    QTest::newRow("nominal: highlight") << "==ok==" << "hhmmhh" << "ggmmgg";
}

void TestHighlighter::markers()
{
    QFETCH(QString, line);
    QFETCH(QString, inactive);
    QFETCH(QString, active);
    // The line under test is block 1, behind a fixed first line, so activating block 0 leaves it
    // inactive.
    Fixture fx(QStringLiteral("otra línea\n") + line);
    fx.activate(0);
    QCOMPARE(describe(fx.block(1)), inactive);
    fx.activate(1);
    QCOMPARE(describe(fx.block(1)), active);
    fx.activate(0); // leaving the line hides the markers again
    QCOMPARE(describe(fx.block(1)), inactive);
}

void TestHighlighter::readOnlyHidesEverything()
{
    Fixture fx(QStringLiteral("a **b** `c`"));
    fx.activate(0);
    QCOMPARE(describe(fx.block(0)), QStringLiteral("..iibii.gcg"));
    fx.editor.setReadOnly(true);
    // No activate() runs between the two checks: switching to read-only alone hides the markers,
    // even on the cursor's line.
    QCOMPARE(describe(fx.block(0)), QStringLiteral("..hhbhh.hch"));
}

void TestHighlighter::headings_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("point_size"); // 0: no heading
    QTest::addColumn<QString>("color");
    QTest::newRow("nominal: level 1") << "# Uno" << 26.0 << "#3b82f6";
    QTest::newRow("nominal: level 3") << "### Tres" << 16.0 << "#93c5fd";
    // Going by this row, a run of hashes longer than any level is formatted like level 4.
    QTest::newRow("nominal: seven hashes take level 4") << "####### x" << 14.0 << "#a1a1aa";
    QTest::newRow("robustness: hash and space alone") << "# " << 0.0 << "";
    QTest::newRow("robustness: no space after the hash") << "#tag" << 0.0 << "";
}

void TestHighlighter::headings()
{
    QFETCH(QString, line);
    QFETCH(double, point_size);
    QFETCH(QString, color);
    Fixture fx(QStringLiteral("otra\n") + line);
    fx.activate(0);
    // Reads the last character of the line, which is heading text rather than a hash in every row.
    const QTextCharFormat text = format_at(fx.block(1), int(line.size()) - 1);
    if (point_size == 0) {
        // Point size 0 means no size was set, which is how a non-heading line shows.
        QCOMPARE(text.fontPointSize(), 0.0);
        return;
    }
    QCOMPARE(text.fontPointSize(), point_size);
    QCOMPARE(text.foreground().color(), QColor(color));
    QCOMPARE(text.fontWeight(), int(QFont::Bold));
    QVERIFY(hidden(format_at(fx.block(1), 0))); // the hashes, off the active line
}

void TestHighlighter::codeStates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("states");
    // One expected state per block: the opening fence and the content share the state of the
    // language, whatever its case, and the closing fence line carries 100.
    QTest::newRow("nominal: language names share a state whatever their case")
        << "```Python\nx\n```\n```python\ny\n```" << QList<int>{2, 2, 100, 2, 2, 100};
    QTest::newRow("nominal: a bare fence gives 1") << "```\nx\n```\ntexto" << QList<int>{1, 1, 100, 0};
    // Inside an open block a fence with a language opens nothing, and the indented bare fence
    // still closes the block.
    QTest::newRow("nominal: a fence with a language inside a block is code")
        << "```sh\n```js\n   ```\nfuera" << QList<int>{2, 2, 100, 0};
    // Three leading spaces keep a line from opening a block, so both blocks stay at 0.
    QTest::newRow("nominal: an indented fence opens nothing") << "   ```js\nx" << QList<int>{0, 0};
    // Without a closing fence, every later block keeps the block's state, blank lines included.
    QTest::newRow("robustness: an unclosed block runs to the end") << "```go\na\n\nb" << QList<int>{2, 2, 2, 2};
}

void TestHighlighter::codeStates()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, states);
    Fixture fx(text);
    QList<int> actual;
    // States are gathered in document order and the whole list is compared, so an extra or absent
    // block also fails.
    for (QTextBlock block = fx.editor.document()->begin(); block.isValid(); block = block.next())
        actual << block.userState();
    QCOMPARE(actual, states);
}

void TestHighlighter::darkColours()
{
    Fixture fx(QStringLiteral("texto `code`\n```sh\n# comment\nif [ $a -eq 1 ]; then echo 1; fi\n```\n```python\ndef f(): return a + 1\n```"));
    // The theme is set before activate(), so the re-highlight uses the dark colours.
    fx.highlighter->set_theme(QStringLiteral("Dark"));
    fx.activate(0);
    // Position 7 is the 'c' just after the opening backtick in "texto `code`", so the first
    // character of the inline code.
    QCOMPARE(format_at(fx.block(0), 7).foreground().color(), QColor(QStringLiteral("#fb923c")));

    // A Markdown-looking line inside a code block keeps no heading format.
    QCOMPARE(format_at(fx.block(2), 3).fontPointSize(), 0.0);
    // The "# comment" line is the first line inside the sh block, so it carries that block's state
    // rather than a heading format.
    QCOMPARE(fx.block(2).userState(), 2);

    const QTextBlock python = fx.block(6);
    const QTextCharFormat keyword = format_at(python, 0); // "def"
    QCOMPARE(keyword.foreground().color(), QColor(QStringLiteral("#f472b6")));
    QCOMPARE(keyword.fontWeight(), int(QFont::Bold));
    // The '+' is found by searching the text, so the check does not depend on counting columns.
    const int plus = int(python.text().indexOf(QLatin1Char('+')));
    QCOMPARE(format_at(python, plus).foreground().color(), QColor(QStringLiteral("#e4e4e7"))); // default
}

QTEST_MAIN(TestHighlighter)
#include "test_highlighter.moc"
