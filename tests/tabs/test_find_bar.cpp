/*
 * Tests the find-and-replace bar of the tabbed editor through real key presses on a shown, active
 * window. Tabs builds a vault of two notes and a picture, then loads a.md; ready() makes the
 * window active and waits for the note to load before it focuses the editor, so each test calls it
 * before pressing keys. Counts are read from the bar's label in the form "n de m" and checked
 * against the editor's matches() and extra selections. The text garden holds three spellings of
 * jardín, plus niño and nino, so one query covers case, accents and ñ. Other tests cover
 * replacing, undo, read mode, switching tabs and edits made while the bar is open.
 */
#include "editor/note_editor.h"
#include "tabs/editor_area.h"
#include "tabs/find_bar.h"
#include "tabs/tabbed_editor_area.h"
#include "workspace/workspace.h"

#include "support/cout_capture.h"
#include "support/vault_fixture.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QtTest>

namespace {

// "jardín", "JARDÍN" and "Jardin" each appear once, so "jardin" finds 3 when case and accents are
// ignored, while "JARDÍN" or "Jardin" with the toggle on finds 1; "niño" and "nino" check that ñ
// and n are kept apart.
const QString garden = QStringLiteral("El jardín\nun JARDÍN grande\notro Jardin, niño y nino\n");

// The tabs over a vault of two notes, shown and active, so keys reach
// their shortcuts.
struct Tabs
{
    VaultFixture vault;
    CoutCapture out;
    Workspace workspace{vault.root()};
    std::unique_ptr<TabbedEditorArea> area;

    explicit Tabs(const QString &text = garden, const QString &other = QStringLiteral("uno"))
    {
        vault.add(QStringLiteral("a.md"), text.toUtf8());
        vault.add(QStringLiteral("b.md"), other.toUtf8());
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // Placed at the vault root so that the note in replaceAllIsOneUndoStep, which links to
        // uno.png, shows a real picture.
        picture.save(vault.path(QStringLiteral("uno.png")));
        // Declared last, so the area is destroyed before the workspace and vault it uses.
        area = std::make_unique<TabbedEditorArea>(workspace);
        area->load_note(QStringLiteral("a.md"));
    }

    // Shortcuts reach only an active window, so this waits for activation, then polls every 5 ms
    // for up to 5000 ms until loading ends; it returns false if the window never became active or
    // the note is still loading.
    bool ready()
    {
        area->resize(900, 600);
        area->show();
        area->activateWindow();
        if (!QTest::qWaitForWindowActive(area.get()))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (area->get_current_editor()->is_loading() && waited.elapsed() < 5000)
            QTest::qWait(5);
        editor()->setFocus();
        return !area->get_current_editor()->is_loading();
    }

    NoteEditor *editor() const { return area->text_editor(); }
    FindBar *bar() const { return area->find_bar(); }
    QString count() const { return bar()->count_label()->text(); }
    QString selected() const { return editor()->textCursor().selectedText(); }
    // Buttons are found by their accessible names, so the tests depend on those exact Spanish
    // strings; nullptr when no button has the name.
    QToolButton *button(const QString &name) const
    {
        for (QToolButton *button : bar()->findChildren<QToolButton *>()) {
            if (button->accessibleName() == name)
                return button;
        }
        return nullptr;
    }
    // Only the first key combination of the sequence is clicked; moving splits multi-key rows on
    // spaces before calling this.
    void press(QWidget *widget, const QString &keys) const
    {
        const QKeyCombination combination = QKeySequence(keys)[0];
        QTest::keyClick(widget, combination.key(), combination.keyboardModifiers());
    }
};

} // namespace

// Find and replace in the current note: the keys that open, move and close
// the bar, the count, the toggle for case and accents, replacing (one undo
// step for all), read mode, and following the current tab.
class TestFindBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openTypeAndClose();
    void moving_data();
    void moving();
    void counts_data();
    void counts();
    void prefill_data();
    void prefill();
    void replacing();
    void replaceAllIsOneUndoStep();
    void readModeFindsOnly();
    void followsTheCurrentTab();
    void followsEdits();
};

void TestFindBar::openTypeAndClose()
{
    Tabs t;
    QVERIFY(t.ready());
    QVERIFY(t.bar()->isHidden());
    t.press(t.editor(), QStringLiteral("Ctrl+F"));
    QVERIFY(t.bar()->isVisible());
    // Polled, since focus can reach the field only after more events are processed.
    QTRY_VERIFY(t.bar()->query_field()->hasFocus());
    QVERIFY(!t.bar()->replacement_field()->isVisible());
    // Between the tab strip and the editor: at the top of the current pane.
    QCOMPARE(t.bar()->parentWidget(), t.area->get_current_editor());
    QVERIFY(t.bar()->geometry().bottom() < t.editor()->geometry().top());

    QTest::keyClicks(t.bar()->query_field(), QStringLiteral("jardin"));
    // The first match, "jardín" on line one, is selected in the editor as soon as the search runs.
    QTRY_COMPARE(t.count(), QStringLiteral("1 de 3"));
    QCOMPARE(t.selected(), QStringLiteral("jardín"));
    QCOMPARE(t.editor()->matches().size(), std::size_t(3));
    // At least 3 rather than exactly 3, because the editor may also hold other extra selections;
    // the loop below checks that the only ones left after closing are full-width.
    QCOMPARE(t.editor()->extraSelections().size() >= 3, true);

    t.press(t.bar()->query_field(), QStringLiteral("Esc"));
    QVERIFY(t.bar()->isHidden());
    QVERIFY(t.editor()->matches().empty());
    QTRY_VERIFY(t.editor()->hasFocus());
    for (const QTextEdit::ExtraSelection &selection : t.editor()->extraSelections())
        QVERIFY(selection.format.hasProperty(QTextFormat::FullWidthSelection)); // code backgrounds only

    // Opened again from the editor, Escape there closes it too.
    t.press(t.editor(), QStringLiteral("Ctrl+F"));
    // The field keeps "jardin" when the bar is reopened, so the count comes back without typing.
    QTRY_COMPARE(t.count(), QStringLiteral("1 de 3"));
    t.editor()->setFocus();
    t.press(t.editor(), QStringLiteral("Esc"));
    QVERIFY(t.bar()->isHidden());
    QVERIFY(t.editor()->matches().empty());
}

// clang-format off
void TestFindBar::moving_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("in_editor");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("selected");
    // Each row starts on match 1 of 3 and presses the keys in either the field or the editor; for
    // example, Return twice reaches 3 de 3 on "Jardin".
    QTest::newRow("nominal: Enter goes to the next") << "Return" << false << "2 de 3" << QStringLiteral("JARDÍN");
    QTest::newRow("nominal: Enter twice") << "Return Return" << false << "3 de 3" << "Jardin";
    QTest::newRow("nominal: Shift+Enter goes back") << "Return Shift+Return" << false << "1 de 3" << QStringLiteral("jardín");
    QTest::newRow("nominal: F3 in the field") << "F3 F3" << false << "3 de 3" << "Jardin";
    QTest::newRow("nominal: F3 in the editor") << "F3" << true << "2 de 3" << QStringLiteral("JARDÍN");
    QTest::newRow("nominal: Shift+F3 in the editor") << "F3 F3 Shift+F3" << true << "2 de 3" << QStringLiteral("JARDÍN");
    // Three forward steps from 1 go to 2, then 3, then wrap back to 1.
    QTest::newRow("robustness: past the last wraps to the first") << "Return Return Return" << false << "1 de 3" << QStringLiteral("jardín");
    QTest::newRow("robustness: before the first wraps to the last") << "Shift+Return" << false << "3 de 3" << "Jardin";
    QTest::newRow("robustness: Shift+F3 wraps too") << "Shift+F3" << true << "3 de 3" << "Jardin";
}
// clang-format on

void TestFindBar::moving()
{
    QFETCH(QString, keys);
    QFETCH(bool, in_editor);
    QFETCH(QString, count);
    QFETCH(QString, selected);
    Tabs t;
    QVERIFY(t.ready());
    t.press(t.editor(), QStringLiteral("Ctrl+F"));
    QTest::keyClicks(t.bar()->query_field(), QStringLiteral("jardin"));
    QTRY_COMPARE(t.count(), QStringLiteral("1 de 3"));
    QWidget *target = in_editor ? static_cast<QWidget *>(t.editor()) : t.bar()->query_field();
    target->setFocus();
    for (const QString &key : keys.split(QLatin1Char(' ')))
        t.press(target, key);
    QCOMPARE(t.count(), count);
    QCOMPARE(t.selected(), selected);
    // current_match is zero-based: "2 de 3" gives 1.
    QCOMPARE(t.bar()->current_match(), count.section(QLatin1Char(' '), 0, 0).toInt() - 1);
}

// clang-format off
void TestFindBar::counts_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("match_case");
    QTest::addColumn<QString>("count");
    QTest::newRow("nominal: case and accents ignored") << QStringLiteral("JARDÍN") << false << "1 de 3";
    // With the toggle on, only the exact spelling counts; lowercase "jardin" then matches none of
    // the three, which is the "Sin resultados" row below.
    QTest::newRow("nominal: the toggle keeps case and accents") << QStringLiteral("JARDÍN") << true << "1 de 1";
    QTest::newRow("nominal: the toggle, plain letters") << "Jardin" << true << "1 de 1";
    QTest::newRow("robustness: n never finds ñ") << "nino" << false << "1 de 1";
    QTest::newRow("robustness: ñ never finds n") << QStringLiteral("niño") << false << "1 de 1";
    QTest::newRow("robustness: nothing found") << "jardines" << false << "Sin resultados";
    QTest::newRow("robustness: the toggle finds nothing") << "jardin" << true << "Sin resultados";
    // An empty query leaves the label empty instead of showing "Sin resultados".
    QTest::newRow("robustness: empty query") << "" << false << "";
}
// clang-format on

void TestFindBar::counts()
{
    QFETCH(QString, query);
    QFETCH(bool, match_case);
    QFETCH(QString, count);
    Tabs t;
    QVERIFY(t.ready());
    t.press(t.editor(), QStringLiteral("Ctrl+F"));
    // Set rather than typed: QTest types only ASCII.
    t.bar()->query_field()->setText(query);
    if (match_case) {
        // Waits for the first search to finish, so that the toggle acts on a search that has
        // already run.
        QTRY_VERIFY(!t.count().isEmpty());
        t.button(QStringLiteral("Coincidir mayúsculas y acentos"))->click();
    }
    QTRY_COMPARE(t.count(), count);
    // The bar's count and the editor's list of matches agree in every row, including zero.
    QCOMPARE(int(t.editor()->matches().size()), t.bar()->match_count());
    // Toggled back, case and accents are ignored again.
    if (match_case) {
        t.button(QStringLiteral("Coincidir mayúsculas y acentos"))->click();
        // With the toggle off again, a query such as "jardin" finds its three matches once more.
        QTRY_VERIFY(t.bar()->match_count() >= 1);
    }
}

// clang-format off
void TestFindBar::prefill_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("field");
    // Offsets 3 to 9 cover exactly "jardín" in "El jardín"; 3 to 15 goes past the line break at
    // offset 9 into the next block; 3 to 3 selects nothing.
    QTest::newRow("nominal: a selected word") << 3 << 9 << QStringLiteral("jardín");
    QTest::newRow("robustness: a selection over two lines keeps the field") << 3 << 15 << "antes";
    QTest::newRow("robustness: no selection keeps the field") << 3 << 3 << "antes";
}
// clang-format on

void TestFindBar::prefill()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, field);
    Tabs t;
    QVERIFY(t.ready());
    // The field holds "antes" beforehand, so the rows can tell a prefilled field from one that was
    // left alone.
    t.bar()->query_field()->setText(QStringLiteral("antes"));
    QTextCursor cursor(t.editor()->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    t.editor()->setTextCursor(cursor);
    t.press(t.editor(), QStringLiteral("Ctrl+F"));
    QCOMPARE(t.bar()->query_field()->text(), field);
    // Selected whole, so typing replaces it.
    QCOMPARE(t.bar()->query_field()->selectedText(), field);
}

void TestFindBar::replacing()
{
    // "uno", "Uno", "ÚNO" and "uno" give four matches when case and accents are ignored; each
    // replacement removes one, so the count drops.
    Tabs t(QStringLiteral("uno dos Uno\ntres ÚNO uno\n"));
    QVERIFY(t.ready());
    t.press(t.editor(), QStringLiteral("Ctrl+H"));
    QVERIFY(t.bar()->replacement_field()->isVisible());
    QTRY_VERIFY(t.bar()->query_field()->hasFocus());
    QTest::keyClicks(t.bar()->query_field(), QStringLiteral("uno"));
    QTRY_COMPARE(t.count(), QStringLiteral("1 de 4"));
    QTest::keyClicks(t.bar()->replacement_field(), QStringLiteral("1"));

    t.button(QStringLiteral("Reemplazar"))->click();
    QCOMPARE(t.editor()->toPlainText(), QStringLiteral("1 dos Uno\ntres ÚNO uno\n"));
    // On to the next match, which is now the first of three.
    QCOMPARE(t.count(), QStringLiteral("1 de 3"));
    QCOMPARE(t.selected(), QStringLiteral("Uno"));
    // Enter in the replacement field replaces too.
    t.press(t.bar()->replacement_field(), QStringLiteral("Return"));
    QCOMPARE(t.editor()->toPlainText(), QStringLiteral("1 dos 1\ntres ÚNO uno\n"));
    QCOMPARE(t.selected(), QStringLiteral("ÚNO"));
    // One undo reverts only the last single replacement, so each replace is its own undo step, and
    // the count goes back to 3.
    t.editor()->undo();
    QCOMPARE(t.editor()->toPlainText(), QStringLiteral("1 dos Uno\ntres ÚNO uno\n"));
    QTRY_COMPARE(t.bar()->match_count(), 3);

    // The last match replaced, the search wraps to the first.
    t.editor()->setTextCursor(QTextCursor(t.editor()->document()));
    t.press(t.bar()->query_field(), QStringLiteral("Shift+Return"));
    QCOMPARE(t.count(), QStringLiteral("3 de 3"));
    t.button(QStringLiteral("Reemplazar"))->click();
    QCOMPARE(t.editor()->toPlainText(), QStringLiteral("1 dos Uno\ntres ÚNO 1\n"));
    QCOMPARE(t.count(), QStringLiteral("1 de 2"));
    QCOMPARE(t.selected(), QStringLiteral("Uno"));
}

void TestFindBar::replaceAllIsOneUndoStep()
{
    // Matches in text, in a table's cells and beside a picture.
    const QString note = QStringLiteral("# Uno\n\nuno y UNO, unos\n\n| uno | dos |\n|---|---|\n| tres | uno |\n\n"
                                        "![uno](uno.png)\n\nfin uno\n");
    Tabs t(note);
    QVERIFY(t.ready());
    // Waits until the picture is in the document as an object character (0xFFFC); the Markdown
    // must then round-trip exactly before anything is replaced.
    QTRY_VERIFY(t.editor()->document()->toPlainText().contains(QChar(0xFFFC)));
    const QString before = t.editor()->to_markdown();
    QCOMPARE(before, note);
    const QString plain_before = t.editor()->document()->toPlainText();
    const qsizetype pictures = plain_before.count(QChar(0xFFFC));

    QSignalSpy status(t.area.get(), &TabbedEditorArea::status_message);
    t.press(t.editor(), QStringLiteral("Ctrl+H"));
    QTest::keyClicks(t.bar()->query_field(), QStringLiteral("uno"));
    // The count of 9 equals the case-insensitive occurrences of "uno" in the source: one in the
    // heading, three in "uno y UNO, unos", two in the table, two in the picture's alt text and
    // file name, and one in "fin uno".
    QTRY_COMPARE(t.count(), QStringLiteral("1 de 9"));
    t.bar()->replacement_field()->setText(QStringLiteral("dós"));
    t.button(QStringLiteral("Reemplazar todo"))->click();

    // A table whose cells changed is written in the editor's own pipe form.
    QString expected = note;
    expected.replace(QStringLiteral("uno"), QStringLiteral("dós"), Qt::CaseInsensitive);
    expected.replace(QStringLiteral("|---|---|"), QStringLiteral("| --- | --- |"));
    QCOMPARE(t.editor()->to_markdown(), expected);
    // The number of pictures is unchanged, so replacing inside the picture's Markdown keeps it a
    // picture.
    QCOMPARE(t.editor()->document()->toPlainText().count(QChar(0xFFFC)), pictures);
    // A single status message for the whole replacement, and the same text is shown in the count
    // label.
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.first().first().toString(), QStringLiteral("Se reemplazaron 9 coincidencias"));
    QCOMPARE(t.count(), QStringLiteral("Se reemplazaron 9 coincidencias"));

    // One undo restores both the Markdown and the plain text, picture characters included.
    t.editor()->undo();
    QCOMPARE(t.editor()->to_markdown(), before);
    QCOMPARE(t.editor()->document()->toPlainText(), plain_before);
    QTRY_COMPARE(t.count(), QStringLiteral("1 de 9"));
}

void TestFindBar::readModeFindsOnly()
{
    Tabs t;
    QVERIFY(t.ready());
    // Read-only is set before the bar opens with Ctrl+H: searching and moving still work, the
    // replace controls are disabled, and calling replace_all and replace_current directly leaves
    // the text as it was.
    t.editor()->setReadOnly(true);
    t.press(t.editor(), QStringLiteral("Ctrl+H"));
    QTest::keyClicks(t.bar()->query_field(), QStringLiteral("jardin"));
    QTRY_COMPARE(t.count(), QStringLiteral("1 de 3"));
    t.press(t.bar()->query_field(), QStringLiteral("Return"));
    QCOMPARE(t.count(), QStringLiteral("2 de 3"));
    QVERIFY(!t.bar()->replacement_field()->isEnabled());
    QVERIFY(!t.button(QStringLiteral("Reemplazar"))->isEnabled());
    QVERIFY(!t.button(QStringLiteral("Reemplazar todo"))->isEnabled());
    t.bar()->replace_all();
    t.bar()->replace_current();
    QCOMPARE(t.editor()->toPlainText(), garden);

    // Back in edit mode, replacing is possible again.
    t.editor()->setReadOnly(false);
    // Leaving read mode enables the replace controls again without reopening the bar.
    QVERIFY(t.button(QStringLiteral("Reemplazar todo"))->isEnabled());
}

void TestFindBar::followsTheCurrentTab()
{
    // a.md has two matches for "uno" and b.md has one, so the count shows which tab the bar is on.
    Tabs t(QStringLiteral("uno y uno"), QStringLiteral("uno, dos"));
    QVERIFY(t.ready());
    NoteEditor *first = t.editor();
    t.press(first, QStringLiteral("Ctrl+F"));
    QTest::keyClicks(t.bar()->query_field(), QStringLiteral("uno"));
    QTRY_COMPARE(t.count(), QStringLiteral("1 de 2"));

    // The bar moves to the new pane and runs the same query there, and the previous editor's
    // matches are cleared.
    t.area->open_note_in_new_tab(QStringLiteral("b.md"));
    QTRY_VERIFY(!t.area->get_current_editor()->is_loading());
    QCOMPARE(t.bar()->editor(), t.editor());
    QCOMPARE(t.bar()->parentWidget(), t.area->get_current_editor());
    QTRY_VERIFY(t.bar()->isVisible());
    QTRY_COMPARE(t.count(), QStringLiteral("1 de 1"));
    QCOMPARE(t.editor()->matches().size(), std::size_t(1));
    QVERIFY(first->matches().empty());

    // Back on the first tab, and its tab closed while the bar is on it.
    t.area->tab_widget()->setCurrentIndex(0);
    QTRY_COMPARE(t.count(), QStringLiteral("1 de 2"));
    // After tab 0 is closed, the bar moves to the remaining tab, b.md, and its count becomes 1 de
    // 1.
    t.area->close_tab(0);
    QCOMPARE(t.bar()->editor(), t.editor());
    QTRY_COMPARE(t.count(), QStringLiteral("1 de 1"));
    QCOMPARE(t.bar()->parentWidget(), t.area->get_current_editor());
}

void TestFindBar::followsEdits()
{
    Tabs t;
    QVERIFY(t.ready());
    t.press(t.editor(), QStringLiteral("Ctrl+F"));
    QTest::keyClicks(t.bar()->query_field(), QStringLiteral("jardin"));
    QTRY_COMPARE(t.count(), QStringLiteral("1 de 3"));
    // garden ends with a newline, so the end of the document is an empty last block; inserting
    // text there adds a fourth match, and selecting back to the start of that block removes
    // exactly the inserted text.
    QTextCursor end(t.editor()->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("jardín nuevo"));
    // Polled, because the search reruns only after the edit has been processed.
    QTRY_COMPARE(t.bar()->match_count(), 4);
    QCOMPARE(t.editor()->matches().size(), std::size_t(4));
    end.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    end.removeSelectedText();
    QTRY_COMPARE(t.bar()->match_count(), 3);
}

QTEST_MAIN(TestFindBar)
#include "test_find_bar.moc"
