/*
 * Tests that leaving a vault keeps every edit or asks before going. Leaving covers quitting,
 * opening or creating another vault, and saving a draft as a vault. Session builds a real
 * MainWindow over a fixture vault of a.md, b.md and Carpeta/c.md, with a.md remembered as the last
 * note, or over a given folder. ready() preloads and shows the window. Tests edit several tabs and
 * then replace choose_folder so no real folder dialog opens. DialogAnswers scripts the modal
 * questions, and the notes on disk are checked afterwards.
 */
#include "dialogs/modern_dialog.h"
#include "editor/note_editor.h"
#include "sidebar/search_manager.h"
#include "sidebar/sidebar.h"
#include "storage/config_manager.h"
#include "storage/note_file_watch.h"
#include "storage/recovery_store.h"
#include "tabs/editor_area.h"
#include "tabs/format_toolbar.h"
#include "tabs/tabbed_editor_area.h"
#include "window/action_registry.h"
#include "window/main_window.h"
#include "window/vault_commands.h"
#include "workspace/workspace.h"

#include "support/cout_capture.h"
#include "support/dialog_answers.h"
#include "support/vault_fixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

// The real window on a vault of three notes (a, b and Carpeta/c), shown,
// its first note loaded.
struct Session
{
    VaultFixture vault;
    CoutCapture out;
    std::unique_ptr<MainWindow> window;

    // The fixture notes are added only when no root is given; otherwise the window opens the given
    // folder as it is.
    explicit Session(bool draft = false, const QString &root = QString())
    {
        const QString folder = root.isEmpty() ? vault.root() : root;
        if (root.isEmpty()) {
            vault.add(QStringLiteral("a.md"), "uno");
            vault.add(QStringLiteral("b.md"), "dos");
            vault.add(QStringLiteral("Carpeta/c.md"), "tres");
            ConfigManager(folder).save_config(QStringLiteral("last_opened_note"), QStringLiteral("a.md"));
        }
        window = std::make_unique<MainWindow>(folder, draft, MainWindow::Tray::None);
    }

    bool ready()
    {
        // The spy exists before preloading, so a ready signal emitted during preload_initial_state
        // is not missed.
        QSignalSpy ready(window.get(), &MainWindow::ready);
        window->preload_initial_state();
        // A vault without notes is ready at once.
        if (ready.isEmpty() && !ready.wait())
            return false;
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    TabbedEditorArea *tabs() const { return window->tabbed_editor(); }
    NoteEditor *editor() const { return tabs()->text_editor(); }
    QByteArray disk(const QString &note_id) const { return VaultFixture::read_file(vault.path(note_id)); }
    bool settled() const
    {
        // Polls every 10 ms for up to 5000 ms (500 polls) until no tab reports loading; returns
        // false on timeout.
        for (int waited = 0; waited < 5000; waited += 10) {
            bool loading = false;
            for (int i = 0; i < tabs()->count(); ++i)
                loading = loading || tabs()->editor_at(i)->is_loading();
            if (!loading)
                return true;
            QTest::qWait(10);
        }
        return false;
    }
    // Opens `note_id` in a new tab and types `typed` at its start.
    bool edit_in_new_tab(const QString &note_id, const QString &typed)
    {
        tabs()->open_note_in_new_tab(note_id);
        // Typing before the load finishes could be lost or overwritten, so the tab must settle
        // first.
        if (!settled())
            return false;
        editor()->textCursor().insertText(typed);
        return true;
    }
    QRect row_of(const QString &title) const
    {
        QTreeView *tree = window->sidebar()->tree_view();
        // Finds the first row anywhere in the tree whose shown text equals the title; callers
        // check isValid on the empty QRect returned when none is found.
        const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, title, 1,
                                                           Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QRect() : tree->visualRect(found.first());
    }
};

} // namespace

// Leaving a vault (quitting, opening or creating another, saving a draft)
// saves every open note or asks; no path drops an edit or traps the user.
class TestLeavingVault : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void oneTabPerNote();
    void unsavedEditsAskBeforeLeaving_data();
    void unsavedEditsAskBeforeLeaving();
    void newVaultWhileSuccessIsShown();
    void draftSaveCarriesEveryTab();
    void draftSaveRefusesATakenFolder();
    void draftSaysSoAndAsksWhenLeft();
    void unreadableNoteNeverTraps();
    void restartOpensTheLastNoteUsed();
    void clickOnQuietlyChosenRowOpensIt();
    void deletingAnOpenNoteLeavesNoCopy();
    void readModeDisablesFormatting();
};

void TestLeavingVault::initTestCase()
{
    // Test mode points QStandardPaths at test locations, so these runs leave the user's own ones
    // alone.
    QStandardPaths::setTestModeEnabled(true);
}

void TestLeavingVault::oneTabPerNote()
{
    Session s;
    QVERIFY(s.ready());
    s.editor()->textCursor().insertText(QStringLiteral("A "));
    QVERIFY(s.edit_in_new_tab(QStringLiteral("b.md"), QStringLiteral("B ")));
    // a again, from the tree's middle click and from a plain choice: its
    // own tab comes forward with its edits.
    Q_EMIT s.window->sidebar()->open_in_new_tab(QStringLiteral("a.md"), false, QStringLiteral("a"));
    QCOMPARE(s.tabs()->count(), 2);
    QCOMPARE(s.tabs()->tab_widget()->currentIndex(), 0);
    s.tabs()->tab_widget()->setCurrentIndex(1);
    // Opening a from the tree while b's tab is current also switches to a's existing tab.
    s.tabs()->open_from_tree(QStringLiteral("a.md"), false, QStringLiteral("a"));
    QCOMPARE(s.tabs()->count(), 2);
    QCOMPARE(s.editor()->toPlainText(), QStringLiteral("A uno"));
    // The cursor sits after the earlier "A ", so the text becomes "A otra vez uno".
    s.editor()->textCursor().insertText(QStringLiteral("otra vez "));

    // Saving everything keeps both notes' edits.
    QVERIFY(s.window->close());
    QCOMPARE(s.disk(QStringLiteral("a.md")), QByteArray("A otra vez uno"));
    QCOMPARE(s.disk(QStringLiteral("b.md")), QByteArray("B dos"));
}

void TestLeavingVault::unsavedEditsAskBeforeLeaving_data()
{
    QTest::addColumn<QString>("how"); // how the vault is left
    QTest::newRow("nominal: opening another vault") << "open";
    QTest::newRow("nominal: quitting") << "quit";
    QTest::newRow("nominal: creating a vault") << "new";
}

void TestLeavingVault::unsavedEditsAskBeforeLeaving()
{
    QFETCH(QString, how);
    Session s;
    QTemporaryDir other;
    QVERIFY(s.ready());
    s.editor()->textCursor().insertText(QStringLiteral("A "));
    QVERIFY(s.edit_in_new_tab(QStringLiteral("b.md"), QStringLiteral("B ")));
    QVERIFY(s.edit_in_new_tab(QStringLiteral("Carpeta/c.md"), QStringLiteral("C ")));
    // Results of a search in this vault are on screen.
    SearchManager *search = s.window->search();
    QVERIFY(search);
    QSignalSpy shown(search, &SearchManager::results_shown);
    search->get_widget()->setText(QStringLiteral("dos"));
    QVERIFY(shown.wait());
    QVERIFY(!s.window->sidebar()->showing_tree());
    // c's folder goes: its edits cannot be saved.
    QVERIFY(QDir(s.vault.path(QStringLiteral("Carpeta"))).removeRecursively());
    s.window->vault_commands()->choose_folder = [&](QWidget *, const QString &) { return other.path(); };
    // Returns whether the vault was left; for "new" that is judged by the vault path changing.
    const auto leave = [&] {
        if (how == QLatin1String("open"))
            return s.window->open_vault(other.path());
        if (how == QLatin1String("quit"))
            return s.window->close();
        s.window->actions()->action(ActionRegistry::Command::NewVault)->trigger();
        return s.window->vault_path() != s.vault.root();
    };
    // Creating a vault asks its name first, and says so when it is made.
    QList<DialogStep> before;
    if (how == QLatin1String("new"))
        before << fill_and_accept(QStringLiteral("Nueva"));

    {
        // Cancelling the unsaved-changes question must keep the user in the vault.
        DialogAnswers dialogs(before + QList<DialogStep>{press(QStringLiteral("Cancelar"))});
        QVERIFY(!leave());
        QCOMPARE(dialogs.seen.size(), before.size() + 1);
        const DialogSeen &asked = dialogs.seen.last();
        QCOMPARE(asked.title, QStringLiteral("Cambios sin guardar"));
        // Only c is listed; a and b could be saved and are absent.
        QVERIFY2(asked.message.contains(QStringLiteral("• c: ")), qPrintable(asked.message));
        QVERIFY(!asked.message.contains(QStringLiteral("• a")));
        QVERIFY(!asked.message.contains(QStringLiteral("• b")));
    }
    // Staying leaves nothing made for the vault that was not opened.
    QVERIFY(!QFileInfo::exists(other.filePath(QStringLiteral("Nueva"))));
    // Nothing changed: the same vault, the three tabs and their edits.
    QCOMPARE(s.window->vault_path(), s.vault.root());
    QVERIFY(s.window->isVisible());
    QCOMPARE(s.tabs()->count(), 3);
    QCOMPARE(s.tabs()->editor_at(2)->text_editor()->toPlainText(), QStringLiteral("C tres"));
    QVERIFY(s.tabs()->editor_at(2)->has_unsaved_changes());

    // The folder is back: leaving saves all three without a word.
    QVERIFY(QDir().mkpath(s.vault.path(QStringLiteral("Carpeta"))));
    const bool creating = how == QLatin1String("new");
    // Creating a vault still asks for the name and then shows a success dialog; the other ways
    // raise no dialog.
    DialogAnswers none(creating ? QList<DialogStep>{fill_and_accept(QStringLiteral("Nueva")), dismiss()}
                                : QList<DialogStep>{});
    QVERIFY(leave());
    QCOMPARE(none.seen.size(), creating ? 2 : 0);
    QCOMPARE(s.disk(QStringLiteral("a.md")), QByteArray("A uno"));
    QCOMPARE(s.disk(QStringLiteral("b.md")), QByteArray("B dos"));
    QCOMPARE(s.disk(QStringLiteral("Carpeta/c.md")), QByteArray("C tres"));
    if (how == QLatin1String("open")) {
        QCOMPARE(s.window->vault_path(), other.path());
        // The old vault's results are not clickable in the new one.
        QVERIFY(s.window->sidebar()->showing_tree());
        QVERIFY(s.window->search() != search);
        QVERIFY(s.window->search()->get_widget()->text().isEmpty());
    }
}

void TestLeavingVault::newVaultWhileSuccessIsShown()
{
    Session s;
    QVERIFY(s.ready());
    QVERIFY(s.edit_in_new_tab(QStringLiteral("b.md"), QStringLiteral("B ")));
    QTemporaryDir parent;
    s.window->vault_commands()->choose_folder = [&](QWidget *, const QString &) { return parent.path(); };
    // While "Éxito" is up, the old tabs still exist (they go later) and
    // their notes change on disk: nothing of the old vault may still act.
    const DialogStep touch_old_notes = [&](ModernDialog &dialog) {
        // The old notes change on disk while the success dialog is up; waiting three settle
        // intervals gives any file watch time to react before the dialog closes.
        s.vault.add(QStringLiteral("a.md"), "cambiada fuera");
        s.vault.add(QStringLiteral("b.md"), "cambiada fuera");
        QTest::qWait(NoteFileWatch::settle_ms * 3);
        dismiss()(dialog);
    };
    {
        DialogAnswers dialogs({fill_and_accept(QStringLiteral("Nueva")), touch_old_notes});
        s.window->actions()->action(ActionRegistry::Command::NewVault)->trigger();
        QCOMPARE(dialogs.seen.size(), 2);
        QCOMPARE(dialogs.seen.at(1).title, QStringLiteral("Éxito"));
    }
    QCOMPARE(s.window->vault_path(), parent.filePath(QStringLiteral("Nueva")));
    // The outside change survives, so b's old tab did not write "B dos" back.
    QCOMPARE(s.disk(QStringLiteral("b.md")), QByteArray("cambiada fuera"));
    // A further wait of two settle intervals checks that no late write hits a.md either.
    QTest::qWait(NoteFileWatch::settle_ms * 2);
    QCOMPARE(s.disk(QStringLiteral("a.md")), QByteArray("cambiada fuera"));
}

void TestLeavingVault::draftSaveCarriesEveryTab()
{
    // true opens the Session as a draft.
    Session s(true);
    QVERIFY(s.ready());
    s.editor()->textCursor().insertText(QStringLiteral("A "));
    QVERIFY(s.edit_in_new_tab(QStringLiteral("b.md"), QStringLiteral("B ")));
    QVERIFY(s.edit_in_new_tab(QStringLiteral("Carpeta/c.md"), QStringLiteral("C ")));
    s.tabs()->tab_widget()->setCurrentIndex(0);
    QTemporaryDir parent;
    s.window->vault_commands()->choose_folder = [&](QWidget *, const QString &) { return parent.path(); };
    {
        // Saving a draft asks for a folder name and then shows a success dialog.
        DialogAnswers dialogs({fill_and_accept(QStringLiteral("Guardada")), dismiss()});
        s.window->actions()->action(ActionRegistry::Command::Save)->trigger();
        QCOMPARE(dialogs.seen.size(), 2);
    }
    const QString saved = parent.filePath(QStringLiteral("Guardada"));
    QCOMPARE(s.window->vault_path(), saved);
    // Every tab's edit reaches the copy, not only the current tab's.
    QCOMPARE(VaultFixture::read_file(saved + QStringLiteral("/a.md")), QByteArray("A uno"));
    QCOMPARE(VaultFixture::read_file(saved + QStringLiteral("/b.md")), QByteArray("B dos"));
    QCOMPARE(VaultFixture::read_file(saved + QStringLiteral("/Carpeta/c.md")), QByteArray("C tres"));
    QVERIFY(!s.window->draft_label()->isVisible());
}

void TestLeavingVault::draftSaveRefusesATakenFolder()
{
    // The draft never goes into a folder of the user's: nothing is copied
    // and the draft stays open, its edit on screen.
    Session s(true);
    QVERIFY(s.ready());
    s.editor()->textCursor().insertText(QStringLiteral("A "));
    QTemporaryDir parent;
    VaultFixture::write_file(parent.filePath(QStringLiteral("Mías/propia.md")), "mía");
    s.window->vault_commands()->choose_folder = [&](QWidget *, const QString &) { return parent.path(); };
    {
        // The name of a folder that already exists is refused with an error closed by Cerrar.
        DialogAnswers dialogs({fill_and_accept(QStringLiteral("Mías")), press(QStringLiteral("Cerrar"))});
        s.window->vault_commands()->save_note();
        QCOMPARE(dialogs.seen.size(), 2);
        QCOMPARE(dialogs.seen.at(1).message, QStringLiteral("La carpeta de destino ya existe."));
    }
    QVERIFY(s.window->is_draft());
    // The existing folder still holds only its own file, with its own bytes.
    QCOMPARE(
        QDir(parent.filePath(QStringLiteral("Mías"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("propia.md")});
    QCOMPARE(VaultFixture::read_file(parent.filePath(QStringLiteral("Mías/propia.md"))), QByteArray("mía"));
    QVERIFY(s.editor()->toPlainText().startsWith(QStringLiteral("A ")));
}

void TestLeavingVault::draftSaysSoAndAsksWhenLeft()
{
    Session s(true);
    QVERIFY(s.ready());
    QVERIFY(s.window->draft_label()->isVisible());
    QCOMPARE(s.window->draft_label()->text(), QStringLiteral("Borrador: guarda tus notas con «Guardar Nota»"));
    // A passing message does not hide it.
    s.window->statusBar()->showMessage(QStringLiteral("Guardado."), 2000);
    QVERIFY(s.window->draft_label()->isVisible());

    {
        // Cancelling the leave question keeps the draft window open.
        DialogAnswers dialogs({press(QStringLiteral("Cancelar"))});
        QVERIFY(!s.window->close());
        QCOMPARE(dialogs.seen.size(), 1);
        QCOMPARE(dialogs.seen.first().title, QStringLiteral("¿Guardar el borrador como bóveda?"));
        QVERIFY(s.window->isVisible());
    }
    // "Guardar como bóveda" copies the draft where the user says; the next
    // start opens it.
    QTemporaryDir parent;
    s.window->vault_commands()->choose_folder = [&](QWidget *, const QString &) { return parent.path(); };
    s.editor()->textCursor().insertText(QStringLiteral("A "));
    // Choosing to save asks for the folder name; the close then succeeds.
    DialogAnswers dialogs({press(QStringLiteral("Guardar como bóveda")), fill_and_accept(QStringLiteral("Mías"))});
    QVERIFY(s.window->close());
    QCOMPARE(dialogs.seen.size(), 2);
    const QString saved = parent.filePath(QStringLiteral("Mías"));
    QCOMPARE(VaultFixture::read_file(saved + QStringLiteral("/a.md")), QByteArray("A uno"));
    // The next start reads last_vault_path from QSettings, which now holds the saved copy.
    QCOMPARE(QSettings().value(QStringLiteral("last_vault_path")).toString(), saved);

    // An empty draft is left without a question.
    QTemporaryDir empty;
    // An empty folder as a draft has no notes, so there is nothing to lose.
    Session blank(true, empty.path());
    QVERIFY(blank.ready());
    DialogAnswers none;
    QVERIFY(blank.window->close());
    QVERIFY(none.seen.isEmpty());
}

void TestLeavingVault::unreadableNoteNeverTraps()
{
    Session s;
    // "caf\xE9" ends in a byte that is not valid UTF-8.
    s.vault.add(QStringLiteral("latin.md"), "caf\xE9");
    // Binary bytes including NULs, given an explicit length of 10 so the NULs are kept.
    s.vault.add(QStringLiteral("foto.md"), QByteArray("\x89PNG\r\n\x1a\n\0\0", 10));
    QVERIFY(s.ready());
    // An empty string only opens the note without typing anything.
    QVERIFY(s.edit_in_new_tab(QStringLiteral("latin.md"), QString()));
    QVERIFY(s.edit_in_new_tab(QStringLiteral("foto.md"), QString()));
    QCOMPARE(s.tabs()->count(), 3);
    DialogAnswers none;
    // Closing an unreadable tab must raise no question.
    s.tabs()->close_tab(2);
    QCOMPARE(s.tabs()->count(), 2);
    QVERIFY(s.window->close());
    QVERIFY(none.seen.isEmpty());
    // The note must not be rewritten in another encoding when the window closes.
    QCOMPARE(s.disk(QStringLiteral("latin.md")), QByteArray("caf\xE9"));
}

void TestLeavingVault::restartOpensTheLastNoteUsed()
{
    QTemporaryDir root;
    VaultFixture::write_file(root.filePath(QStringLiteral("a.md")), "uno");
    VaultFixture::write_file(root.filePath(QStringLiteral("b.md")), "dos");
    VaultFixture::write_file(root.filePath(QStringLiteral("c.md")), "tres");
    ConfigManager(root.path()).save_config(QStringLiteral("last_opened_note"), QStringLiteral("a.md"));
    {
        Session first(false, root.path());
        QVERIFY(first.ready());
        // Both loads happen in the same current editor, so one spy is waited on twice.
        QSignalSpy loaded(first.tabs()->get_current_editor(), &EditorArea::note_loaded);
        first.tabs()->open_from_tree(QStringLiteral("b.md"), false, QStringLiteral("b"));
        QVERIFY(loaded.wait());
        first.tabs()->open_from_tree(QStringLiteral("c.md"), false, QStringLiteral("c"));
        QVERIFY(loaded.wait());
        QVERIFY(first.window->close());
    }
    Session next(false, root.path());
    QVERIFY(next.ready());
    // The last note shown, c.md, is reopened rather than the a.md stored before the session.
    QCOMPARE(next.tabs()->current_note_id(), QStringLiteral("c.md"));
}

void TestLeavingVault::clickOnQuietlyChosenRowOpensIt()
{
    Session s;
    QVERIFY(s.ready());
    QWidget *viewport = s.window->sidebar()->tree_view()->viewport();
    const QRect b_row = s.row_of(QStringLiteral("b"));
    QVERIFY(b_row.isValid());
    // A right click makes the row current without opening it (the menu is
    // refused by the view's own handling).
    QTest::mousePress(viewport, Qt::RightButton, {}, b_row.center());
    QTest::mouseRelease(viewport, Qt::RightButton, {}, b_row.center());
    QCOMPARE(s.tabs()->current_note_id(), QStringLiteral("a.md"));
    // A left click on it now opens it.
    QSignalSpy loaded(s.tabs()->get_current_editor(), &EditorArea::note_loaded);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, b_row.center());
    QTRY_COMPARE(s.tabs()->current_note_id(), QStringLiteral("b.md"));
    // Either the load signal arrives or the load already finished before the wait began.
    QVERIFY(loaded.wait() || !s.tabs()->get_current_editor()->is_loading());
    QCOMPARE(s.editor()->toPlainText(), QStringLiteral("dos"));
}

void TestLeavingVault::deletingAnOpenNoteLeavesNoCopy()
{
    Session s;
    QVERIFY(s.ready());
    QVERIFY(s.edit_in_new_tab(QStringLiteral("b.md"), QStringLiteral("B ")));
    const RecoveryStore store;
    // Waits up to three recovery delays for b's unsaved edit to be stored for recovery.
    QTRY_COMPARE_WITH_TIMEOUT(store.entries_for(s.vault.root()).size(), 1, NoteDocument::recovery_delay_ms * 3);
    {
        // With the sidebar's signals blocked, selecting b does not open it in the editor.
        QSignalBlocker quiet(s.window->sidebar());
        s.window->sidebar()->select_note(QStringLiteral("b.md"));
    }
    // Sí confirms the deletion.
    DialogAnswers dialogs({press(QStringLiteral("Sí"))});
    s.window->sidebar()->delete_note();
    QVERIFY(!QFileInfo::exists(s.vault.path(QStringLiteral("b.md"))));
    // The deleted note's tab is closed and its recovery entry removed.
    QCOMPARE(s.tabs()->index_of_note(QStringLiteral("b.md")), -1);
    QCOMPARE(store.entries_for(s.vault.root()).size(), 0);
    // Nothing writes the deleted note back.
    QVERIFY(s.window->close());
    QVERIFY(!QFileInfo::exists(s.vault.path(QStringLiteral("b.md"))));
}

void TestLeavingVault::readModeDisablesFormatting()
{
    Session s;
    QVERIFY(s.ready());
    FormatToolbar *toolbar = s.window->editor_toolbar();
    QVERIFY(toolbar->isEnabled());
    // Read mode makes the editor read-only and disables the format toolbar; toggling again enables
    // it.
    s.window->actions()->action(ActionRegistry::Command::ToggleMode)->trigger();
    QVERIFY(s.editor()->isReadOnly());
    QVERIFY(!toolbar->isEnabled());
    s.window->actions()->action(ActionRegistry::Command::ToggleMode)->trigger();
    QVERIFY(toolbar->isEnabled());
}

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestLeavingVault)
#include "test_leaving_vault.moc"
