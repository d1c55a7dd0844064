/*
 * Tests spell checking in NoteEditor through the shared SpellingService. Misspelt words get a red
 * SpellCheckUnderline among their block's layout formats, and code, links, URLs, e-mails and tags
 * are not checked. Read mode and a disabled service hide both the underlines and the context menu,
 * and the menu offers replacements, adding a word to the dictionary and ignoring it. Answers come
 * later from the service, so the tests poll with QTRY_ macros. initTestCase enables test paths and
 * clears the personal dictionary; cleanup re-enables spelling after every test.
 */
#include "editor/note_editor.h"
#include "spelling/editor_spelling.h"
#include "spelling/spell_checker.h"
#include "spelling/spelling_service.h"
#include "storage/file_manager.h"

#include "support/shown.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QMenu>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include <memory>

namespace {

// A shown editor in edit mode holding `text`, the cursor at its start.
struct Fixture
{
    // Member order matters: vault is built before fm reads its path, and fm before the editor
    // takes its address.
    QTemporaryDir vault;
    FileManager fm{vault.path()};
    NoteEditor editor{&fm};

    explicit Fixture(const QString &text)
    {
        editor.setReadOnly(false);
        editor.setPlainText(text);
        editor.moveCursor(QTextCursor::Start);
        shown(editor, 900, 600);
    }

    // A cursor on the `nth` occurrence of `word`, selecting it.
    QTextCursor find(const QString &word, int nth = 0) const
    {
        QTextCursor found(editor.document());
        // Each search starts after the previous match, so nth = 1 selects the second occurrence.
        for (int i = 0; i <= nth; ++i)
            found = editor.document()->find(word, found, QTextDocument::FindCaseSensitively);
        return found;
    }

    // Whether every character of that occurrence has the red wave.
    bool underlined(const QString &word, int nth = 0) const
    {
        const QTextCursor at = find(word, nth);
        // A null cursor means the word is not there, which counts as not underlined.
        if (at.isNull())
            return false;
        const QTextBlock block = at.block();
        // Made block-relative because FormatRange starts are counted from the block's start.
        const int from = at.selectionStart() - block.position();
        const int to = at.selectionEnd() - block.position();
        for (int i = from; i < to; ++i) {
            bool covered = false;
            // A character counts only if some range covering it has both the spell-check style and
            // the red colour.
            for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
                if (range.start <= i && i < range.start + range.length
                    && range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline
                    && range.format.underlineColor() == QColor(Qt::red))
                    covered = true;
            }
            if (!covered)
                return false;
        }
        return true;
    }

    // The context menu of a right click in the middle of `word`.
    std::unique_ptr<QMenu> menu_on(const QString &word)
    {
        QTextCursor middle = find(word);
        // The middle of the word, e.g. "casaa" starting at 4 gives position 4 + 5/2 = 6.
        middle.setPosition(middle.selectionStart() + int(word.size()) / 2);
        // build_context_menu can return null (read mode, spelling off), which gives an empty
        // pointer; otherwise the pointer owns the menu.
        return std::unique_ptr<QMenu>(editor.build_context_menu(editor.cursorRect(middle).center()));
    }
};

// First action whose text matches exactly, or nullptr when none does.
QAction *action_named(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

constexpr int answer_timeout = 30000; // the dictionary loads on a thread of its own

} // namespace

class TestEditorSpelling : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void typedWordIsUnderlinedOnceLeft();
    void whatIsChecked_data();
    void whatIsChecked();
    void readModeShowsNoUnderline();
    void suggestionReplacesTheWordAsOneStep();
    void addedWordLosesItsUnderlineInEveryEditor_data();
    void addedWordLosesItsUnderlineInEveryEditor();
    void turningSpellingOffRemovesTheUnderlines();
};

void TestEditorSpelling::initTestCase()
{
    // Test mode keeps the personal dictionary path away from the user's own, and removing it stops
    // words added in earlier runs from changing results.
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(SpellChecker::default_personal_path());
    if (!SpellingService::shared().available())
        QSKIP("hunspell-es is not installed (scripts/install-deps.sh installs it)");
    SpellingService::shared().set_enabled(true);
}

void TestEditorSpelling::cleanup()
{
    // Runs after every test, so turning spelling off in one test leaves the next one unaffected.
    SpellingService::shared().set_enabled(true);
}

void TestEditorSpelling::typedWordIsUnderlinedOnceLeft()
{
    Fixture fx(QStringLiteral("Hola"));
    fx.editor.moveCursor(QTextCursor::End);
    // Typing leaves the cursor at the end of "qwertyx".
    QTest::keyClicks(&fx.editor, QStringLiteral(" casaa bien qwertyx"));
    QTRY_VERIFY_WITH_TIMEOUT(fx.underlined(QStringLiteral("casaa")), answer_timeout);
    QVERIFY(!fx.underlined(QStringLiteral("bien")));
    QVERIFY(!fx.underlined(QStringLiteral("Hola")));
    // The word still being typed waits for the cursor to leave it.
    QTRY_COMPARE(SpellingService::shared().answer(QStringLiteral("qwertyx")), SpellingService::Answer::Misspelt);
    QCoreApplication::processEvents();
    QVERIFY(!fx.underlined(QStringLiteral("qwertyx")));
    // Moving the cursor out of the word is what releases its underline.
    fx.editor.moveCursor(QTextCursor::Start);
    QTRY_VERIFY(fx.underlined(QStringLiteral("qwertyx")));
}

// clang-format off
void TestEditorSpelling::whatIsChecked_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("underlined");

    // "casaa" is underlined in every note: once it is, "qwertyx" has been
    // answered too, and its underline says whether it was checked.
    QTest::newRow("nominal: prose") << "casaa y qwertyx fin" << true;
    // Capitalised in the heading row; whatIsChecked picks the matching case because find() is
    // case-sensitive.
    QTest::newRow("nominal: heading") << "# Qwertyx casaa" << true;
    QTest::newRow("nominal: bold") << "casaa **qwertyx** fin" << true;
    QTest::newRow("nominal: inline code") << "casaa `qwertyx` fin" << false;
    QTest::newRow("nominal: fenced code") << "casaa\n```\nqwertyx\n```\nfin" << false;
    QTest::newRow("nominal: wiki link") << "casaa [[qwertyx]] fin" << false;
    QTest::newRow("nominal: markdown link") << "casaa [qwertyx](https://ejemplo.es) fin" << false;
    QTest::newRow("nominal: URL") << "casaa https://ejemplo.es/qwertyx fin" << false;
    QTest::newRow("nominal: e-mail") << "casaa qwertyx@correo.es fin" << false;
    QTest::newRow("nominal: HTML tag") << "casaa <qwertyx> fin" << false;
}
// clang-format on

void TestEditorSpelling::whatIsChecked()
{
    QFETCH(QString, note);
    QFETCH(bool, underlined);
    Fixture fx(note);
    QTRY_VERIFY_WITH_TIMEOUT(fx.underlined(QStringLiteral("casaa")), answer_timeout);
    const QString word
        = note.contains(QLatin1String("Qwertyx")) ? QStringLiteral("Qwertyx") : QStringLiteral("qwertyx");
    // An empty queue plus one event pass means every answer has been applied before the check.
    QTRY_COMPARE(SpellingService::shared().has_queued(), false);
    QCoreApplication::processEvents();
    QCOMPARE(fx.underlined(word), underlined);
    // "fin" is a correct word, so an underline on it would mean whole blocks were marked.
    QVERIFY(!fx.underlined(QStringLiteral("fin")));
}

void TestEditorSpelling::readModeShowsNoUnderline()
{
    Fixture fx(QStringLiteral("una casaa roja"));
    QTRY_VERIFY_WITH_TIMEOUT(fx.underlined(QStringLiteral("casaa")), answer_timeout);
    fx.editor.setReadOnly(true);
    QVERIFY(!fx.underlined(QStringLiteral("casaa")));
    // No menu at all in read mode, not merely one without suggestions.
    QVERIFY(!fx.menu_on(QStringLiteral("casaa")));
    fx.editor.setReadOnly(false);
    QTRY_VERIFY(fx.underlined(QStringLiteral("casaa")));
}

void TestEditorSpelling::suggestionReplacesTheWordAsOneStep()
{
    Fixture fx(QStringLiteral("La cancion sigue"));
    QTRY_VERIFY_WITH_TIMEOUT(fx.underlined(QStringLiteral("cancion")), answer_timeout);
    const std::unique_ptr<QMenu> menu = fx.menu_on(QStringLiteral("cancion"));
    QVERIFY(menu);
    // The replacements come first, then the two commands.
    QCOMPARE(menu->actions().value(0)->text(), QStringLiteral("canción"));
    QVERIFY(action_named(menu.get(), QStringLiteral("Añadir al diccionario")));
    QVERIFY(action_named(menu.get(), QStringLiteral("Ignorar")));
    int replacements = 0;
    // Counts the actions before the first separator, the replacements, which must be at most five.
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            break;
        ++replacements;
    }
    QVERIFY(replacements <= 5);

    menu->actions().value(0)->trigger();
    QCOMPARE(fx.editor.toPlainText(), QStringLiteral("La canción sigue"));
    QTRY_VERIFY(!fx.underlined(QStringLiteral("canción")));
    // One undo restores the old word, so the replacement is a single undo step.
    fx.editor.undo();
    QCOMPARE(fx.editor.toPlainText(), QStringLiteral("La cancion sigue"));
    fx.editor.redo();
    QCOMPARE(fx.editor.toPlainText(), QStringLiteral("La canción sigue"));
}

void TestEditorSpelling::addedWordLosesItsUnderlineInEveryEditor_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("saved");

    QTest::newRow("nominal: add to the dictionary") << "Añadir al diccionario"
                                                    << "zarandajox" << true;
    QTest::newRow("nominal: ignore") << "Ignorar"
                                     << "borrondux" << false;
}

void TestEditorSpelling::addedWordLosesItsUnderlineInEveryEditor()
{
    QFETCH(QString, command);
    QFETCH(QString, word);
    QFETCH(bool, saved);
    Fixture first(QStringLiteral("uno ") + word + QStringLiteral(" dos"));
    // A second editor over the same service; its "casaa" must keep its underline, so only the
    // chosen word is cleared.
    Fixture second(QStringLiteral("otra nota con ") + word + QStringLiteral(" y casaa"));
    QTRY_VERIFY_WITH_TIMEOUT(first.underlined(word), answer_timeout);
    QTRY_VERIFY(second.underlined(word));

    const std::unique_ptr<QMenu> menu = first.menu_on(word);
    QVERIFY(menu);
    QAction *action = action_named(menu.get(), command);
    QVERIFY(action);
    action->trigger();
    QTRY_VERIFY(!first.underlined(word));
    QTRY_VERIFY(!second.underlined(word));
    QVERIFY(second.underlined(QStringLiteral("casaa")));

    QFile personal(SpellChecker::default_personal_path());
    // The personal dictionary is read as lines: Añadir must write the word there, Ignorar must
    // not.
    const bool listed = personal.open(QIODevice::ReadOnly)
        && QString::fromUtf8(personal.readAll()).split(QLatin1Char('\n')).contains(word);
    QCOMPARE(listed, saved);
}

void TestEditorSpelling::turningSpellingOffRemovesTheUnderlines()
{
    Fixture fx(QStringLiteral("una casaa roja"));
    QTRY_VERIFY_WITH_TIMEOUT(fx.underlined(QStringLiteral("casaa")), answer_timeout);
    SpellingService::shared().set_enabled(false);
    QTRY_VERIFY(!fx.underlined(QStringLiteral("casaa")));
    // Spelling off also gives no menu.
    QVERIFY(!fx.menu_on(QStringLiteral("casaa")));
    SpellingService::shared().set_enabled(true);
    QTRY_VERIFY(fx.underlined(QStringLiteral("casaa")));
}

QTEST_MAIN(TestEditorSpelling)
#include "test_editor_spelling.moc"
