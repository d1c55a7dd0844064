/*
 * Tests that a MainWindow's session (its open tabs in order, the current tab, each tab's place in
 * its note and the sidebar's width) is stored when the window closes and brought back by a new
 * MainWindow on the same vault. sessionComesBack runs two windows one after the other, deleting
 * notes in between, and checks that restoring neither marks tabs modified nor rewrites the notes.
 * strangeSession writes config.json by hand with entries that cannot be used and checks what
 * survives and what the next save writes. The helpers build uneven notes, list tab note ids, find
 * the block at the top of a view and wait for a tab to be loaded and visible.
 */
#include "editor/note_editor.h"
#include "editor/note_layout.h"
#include "storage/config_manager.h"
#include "tabs/editor_area.h"
#include "tabs/tabbed_editor_area.h"
#include "window/main_window.h"
#include "window/window_state.h"

#include "support/cout_capture.h"
#include "support/started_window.h"
#include "support/vault_fixture.h"

#include <QHash>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QtTest>

#include <utility>

namespace {

// A long note whose lines are not all alike (headings, paragraphs that wrap,
// blank lines), so the layout's first estimates of their heights are off.
QByteArray long_note(const QByteArray &name)
{
    // 600 lines; the tests are taken in order, so n = 175, a multiple of both 25 and 7, becomes a
    // heading and n = 77, a multiple of 7 and 11, a paragraph.
    QByteArray text;
    for (int n = 0; n < 600; ++n) {
        if (n % 25 == 0)
            text += "## " + name + " sección " + QByteArray::number(n / 25) + "\n";
        else if (n % 7 == 0)
            text += "Párrafo " + QByteArray::number(n) + ": " + QByteArray("palabra ").repeated(60) + "\n";
        else if (n % 11 == 0)
            text += "\n";
        else
            text += "Línea " + QByteArray::number(n) + " de " + name + "\n";
    }
    return text;
}

// Note ids in tab order, as the tab widget holds them.
QStringList tab_notes(const TabbedEditorArea &tabs)
{
    QStringList notes;
    for (int index = 0; index < tabs.count(); ++index)
        notes << tabs.note_id_at(index);
    return notes;
}

// The block at the top of the editor's view, as its own hit test finds it.
int block_on_top(const NoteEditor *editor)
{
    // One pixel in from the left at the top of the viewport, so the hit test lands on the first
    // visible block.
    return editor->cursorForPosition(QPoint(1, 0)).block().blockNumber();
}

// Brings tab `index` forward and waits until its note is in and on screen.
bool show_loaded(TabbedEditorArea &tabs, int index)
{
    // qWaitFor returns false if the condition does not hold before its timeout, which callers turn
    // into a failed QVERIFY.
    tabs.tab_widget()->setCurrentIndex(index);
    EditorArea *pane = tabs.editor_at(index);
    return QTest::qWaitFor([pane] { return !pane->is_loading() && pane->isVisible(); });
}

} // namespace

class TestWindowState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sessionComesBack_data();
    void sessionComesBack();
    void strangeSession_data();
    void strangeSession();
};

void TestWindowState::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("NodraApp"));
    QCoreApplication::setApplicationName(QStringLiteral("Nodra"));
    // Cleared once for the whole test case, before any row runs.
    QSettings().clear();
}

// clang-format off
void TestWindowState::sessionComesBack_data()
{
    QTest::addColumn<QStringList>("deleted"); // between the two runs
    QTest::addColumn<QStringList>("expected_tabs");
    QTest::addColumn<QString>("expected_current");

    // Rows name the notes removed between the two runs and the tabs and current note that must
    // come back.
    QTest::newRow("nominal: tabs, current tab, places and sidebar width")
        << QStringList{} << QStringList{"a.md", "Carpeta/b.md", "c.md"} << "Carpeta/b.md";
    QTest::newRow("robustness: a deleted note is skipped")
        << QStringList{"a.md"} << QStringList{"Carpeta/b.md", "c.md"} << "Carpeta/b.md";
    // The deleted note was the current tab; c.md, the tab after it, takes over.
    QTest::newRow("robustness: the current tab's note deleted hands over to the next tab")
        << QStringList{"Carpeta/b.md"} << QStringList{"a.md", "c.md"} << "c.md";
}
// clang-format on

void TestWindowState::sessionComesBack()
{
    QFETCH(QStringList, deleted);
    QFETCH(QStringList, expected_tabs);
    QFETCH(QString, expected_current);
    VaultFixture vault;
    const QStringList notes{"a.md", "Carpeta/b.md", "c.md"};
    for (const QString &note : notes)
        vault.add(note, long_note(note.toUtf8()));
    CoutCapture out;

    QHash<QString, int> tops; // the block on top of each tab at quit
    int sidebar_width = 0;
    {
        // Built in an inner block so the first window is gone before the second opens the same
        // vault.
        MainWindow window(vault.root(), false, MainWindow::Tray::None);
        QVERIFY(start_shown(window));
        TabbedEditorArea &tabs = *window.tabbed_editor();
        // The first note goes into the existing tab, the others into new ones, giving the order
        // a.md, Carpeta/b.md, c.md.
        tabs.load_note(QStringLiteral("a.md"));
        tabs.open_note_in_new_tab(QStringLiteral("Carpeta/b.md"));
        tabs.open_note_in_new_tab(QStringLiteral("c.md"));
        QCOMPARE(tab_notes(tabs), notes);
        // Only the first two tabs are scrolled; c.md has no entry in tops, so tops.value gives 0
        // and it must come back at block 0.
        for (const auto &[index, offset] : {std::pair{0, 2500}, std::pair{1, 5000}}) {
            QVERIFY(show_loaded(tabs, index));
            NoteEditor *editor = tabs.editor_at(index)->text_editor();
            // Scrolled into lines still estimated, the view settles on
            // another line as they are laid out: the user's place is
            // taken once it holds.
            const auto *layout = qobject_cast<const NoteLayout *>(editor->document()->documentLayout());
            QTRY_VERIFY(layout->is_complete());
            editor->verticalScrollBar()->setValue(offset);
            // The block on top, not the pixel offset, is what the second run must match.
            tops.insert(tabs.note_id_at(index), block_on_top(editor));
        }
        // Both scrolls must have moved well into their notes, b further than a, or the later
        // checks would prove little.
        QVERIFY(tops.value(QStringLiteral("a.md")) > 10);
        QVERIFY(tops.value(QStringLiteral("Carpeta/b.md")) > tops.value(QStringLiteral("a.md")));
        window.splitter()->setSizes({230, window.splitter()->width() - 230});
        // The width actually given is recorded, as the splitter may not take 230 exactly.
        sidebar_width = window.splitter()->sizes().constFirst();
        QVERIFY(window.close());
    }
    // Read after the first window is gone, to check later that restoring and closing rewrote
    // nothing.
    QHash<QString, QByteArray> bytes;
    for (const QString &note : notes)
        bytes.insert(note, VaultFixture::read_file(vault.path(note)));
    for (const QString &note : deleted)
        QVERIFY(QFile::remove(vault.path(note)));

    MainWindow again(vault.root(), false, MainWindow::Tray::None);
    QVERIFY(start_shown(again));
    TabbedEditorArea &tabs = *again.tabbed_editor();
    QCOMPARE(tab_notes(tabs), expected_tabs);
    QCOMPARE(tabs.current_note_id(), expected_current);
    // The stored last note must follow the current tab, including when the first choice was
    // deleted.
    QCOMPARE(ConfigManager(vault.root()).get(QStringLiteral("last_opened_note")), expected_current);
    QCOMPARE(again.splitter()->sizes().constFirst(), sidebar_width);
    // The current tab first, as the window shows it, then the others as they are brought forward.
    const int current = tabs.tab_widget()->currentIndex();
    // QTRY_COMPARE retries while the layout settles and the view moves.
    QTRY_COMPARE(block_on_top(tabs.editor_at(current)->text_editor()), tops.value(expected_current));
    for (int index = 0; index < tabs.count(); ++index) {
        QVERIFY(show_loaded(tabs, index));
        QTRY_COMPARE(block_on_top(tabs.editor_at(index)->text_editor()), tops.value(tabs.note_id_at(index)));
        // Typing goes where the user looks.
        QCOMPARE(tabs.editor_at(index)->text_editor()->textCursor().blockNumber(), tops.value(tabs.note_id_at(index)));
        QVERIFY(!tabs.editor_at(index)->has_unsaved_changes());
    }
    QVERIFY(again.close());
    // Only the notes still in the vault are compared with the bytes taken after the first run.
    for (const QString &note : expected_tabs)
        QCOMPARE(VaultFixture::read_file(vault.path(note)), bytes.value(note));
}

// clang-format off
void TestWindowState::strangeSession_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QStringList>("expected_tabs");

    // Skipped in turn: a path out of the vault, an absolute path, a folder, a non-note file and a
    // missing note; b.md with a top_block far past its one line still opens, and current_tab 0
    // lands on it.
    QTest::newRow("robustness: names that are no notes of this vault are skipped")
        << QByteArray(R"({"open_tabs": [{"note_id": "../fuera.md"}, {"note_id": "/etc/hostname"},
                         {"note_id": "Carpeta"}, {"note_id": "foto.png"}, {"note_id": "falta.md"},
                         {"note_id": "b.md", "top_block": 100000}, {"note_id": "a.md"}], "current_tab": 0})")
        << QStringList{"b.md", "a.md"};
    // A string for open_tabs, an array for current_tab and an object for sidebar_width are all
    // unusable, so the single tab comes from last_opened_note.
    QTest::newRow("robustness: keys of the wrong kinds fall back to the last opened note")
        << QByteArray(R"({"open_tabs": "a.md", "current_tab": [], "sidebar_width": {},
                         "last_opened_note": "b.md"})")
        << QStringList{"b.md"};
    // The sidebar width is far wider than any window.
    QTest::newRow("robustness: a sidebar wider than the window leaves the editor room")
        << QByteArray(R"({"open_tabs": [{"note_id": "a.md"}], "current_tab": 0, "sidebar_width": 100000})")
        << QStringList{"a.md"};
}
// clang-format on

void TestWindowState::strangeSession()
{
    QFETCH(QByteArray, config);
    QFETCH(QStringList, expected_tabs);
    VaultFixture vault;
    vault.add(QStringLiteral("a.md"), "a");
    vault.add(QStringLiteral("b.md"), "b");
    vault.add(QStringLiteral("foto.png"), "\x89PNG");
    vault.add(QStringLiteral("Carpeta/x.md"), "x");
    // Written beside the vault, so "../fuera.md" names a file that really exists.
    VaultFixture::write_file(vault.outside(QStringLiteral("fuera.md")), "fuera");
    // Placed in the vault as config.json before the window starts, so it is what the window reads.
    vault.add(QStringLiteral("config.json"), config);
    CoutCapture out;

    MainWindow window(vault.root(), false, MainWindow::Tray::None);
    QVERIFY(start_shown(window));

    TabbedEditorArea &tabs = *window.tabbed_editor();
    QCOMPARE(tab_notes(tabs), expected_tabs);
    // The first kept tab stands in for a current one that is not there.
    QCOMPARE(tabs.current_note_id(), expected_tabs.constFirst());
    QVERIFY(show_loaded(tabs, tabs.count() - 1));
    const QList<int> sizes = window.splitter()->sizes();
    // Both panes must stay visible, and the editor at least its minimum width however wide the
    // stored sidebar.
    QVERIFY2(sizes.at(0) > 0 && sizes.at(1) >= WindowState::minimum_editor_width,
             qPrintable(QStringLiteral("%1 + %2").arg(sizes.at(0)).arg(sizes.at(1))));
    // The next save writes a session of its own over what could not be used.
    QVERIFY(window.close());
    // The session written on close holds only the tabs that were kept.
    QCOMPARE(ConfigManager(vault.root()).get_window_session().tabs.size(), expected_tabs.size());
    // The file outside the vault is left exactly as it was.
    QCOMPARE(VaultFixture::read_file(vault.outside(QStringLiteral("fuera.md"))), QByteArray("fuera"));
}

QTEST_MAIN(TestWindowState)
#include "test_window_state.moc"
