/*
 * Drives the real main window through its commands as a user would: menus, key sequences, tabs,
 * read mode, vault creation, draft saving and closing. The Window helper writes two notes and a
 * last_opened_note entry before building the window. ready() then waits for the ready signal after
 * preload_initial_state and shows the window with a.md loaded. Tests reach commands through the
 * ActionRegistry, the tabbed editor area and the current NoteEditor, and check the files with
 * disk(). DialogAnswers answers dialogs in the order of its steps, and
 * vault_commands()->choose_folder is replaced so folder choice returns a temporary directory.
 */
#include "editor/note_editor.h"
#include "sidebar/sidebar.h"
#include "storage/config_manager.h"
#include "tabs/editor_area.h"
#include "tabs/find_bar.h"
#include "tabs/format_toolbar.h"
#include "tabs/tabbed_editor_area.h"
#include "window/action_registry.h"
#include "window/main_window.h"
#include "window/vault_commands.h"

#include "support/cout_capture.h"
#include "support/dialog_answers.h"
#include "support/vault_fixture.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include <memory>

namespace {

// The real window on a vault with two notes, shown, its first note loaded.
struct Window
{
    // Declared before the window, so the vault is destroyed after it.
    VaultFixture vault;
    CoutCapture out;
    std::unique_ptr<MainWindow> window;

    explicit Window(bool draft = false)
    {
        vault.add(QStringLiteral("a.md"), "uno");
        vault.add(QStringLiteral("b.md"), "dos");
        // Written before the window exists, so the preload opens a.md first.
        ConfigManager(vault.root()).save_config(QStringLiteral("last_opened_note"), QStringLiteral("a.md"));
        window = std::make_unique<MainWindow>(vault.root(), draft, MainWindow::Tray::None);
    }

    bool ready()
    {
        // The spy is attached before preload_initial_state, so a ready signal sent during that
        // call is still recorded.
        QSignalSpy ready(window.get(), &MainWindow::ready);
        window->preload_initial_state();
        // QSignalSpy::wait uses its default timeout here, and a timeout makes ready() fail.
        if (!ready.wait())
            return false;
        window->show();
        // Waiting until the window is active lets later key sequences sent to it reach its
        // shortcuts.
        return QTest::qWaitForWindowActive(window.get());
    }
    ActionRegistry *actions() const { return window->actions(); }
    TabbedEditorArea *tabs() const { return window->tabbed_editor(); }
    NoteEditor *editor() const { return tabs()->text_editor(); }
    // Reads the note's file bytes straight from disk, not from the editor.
    QByteArray disk(const QString &note_id) const { return VaultFixture::read_file(vault.path(note_id)); }
};

// "Title: entry, entry | entry; Other: ..." — a rule is "|", a sub-menu is "Name(...)".
QString describe(const QMenu *menu)
{
    // Entries are joined by bare commas, a separator becomes "|", and a sub-menu recurses as
    // "Name(entries)".
    QStringList parts;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            parts << QStringLiteral("|");
        else if (action->menu())
            parts << action->text() + QLatin1Char('(') + describe(action->menu()) + QLatin1Char(')');
        else
            parts << action->text();
    }
    return parts.join(QLatin1Char(','));
}

} // namespace

// The window's commands: menus, keys, the current tab as their target,
// vault commands, read mode, and quitting without losing edits.
class TestActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menus();
    void commandsActOnTheCurrentTab();
    void formattingKeys_data();
    void formattingKeys();
    void tabKeys();
    void editingKeys();
    void readMode();
    void newVault_data();
    void newVault();
    void draftSaveFlow();
    void quittingSavesEdits();
};

void TestActions::menus()
{
    Window w;
    QVERIFY(w.ready());
    // create_menus hands a new bar to the test, which deletes it below.
    const QMenuBar *bar = w.actions()->create_menus();
    QStringList menus;
    for (const QAction *action : bar->actions())
        menus << action->text() + QLatin1Char(':') + describe(action->menu());
    // The whole structure is compared, including the '&' mnemonics and every separator, so any
    // reordering fails.
    QCOMPARE(menus,
             (QStringList{
                 "&Archivo:Nueva Bóveda...,Abrir Bóveda...,Nueva Nota,Nueva Nota Raíz,Nueva Carpeta Raíz,|,Nueva Nota "
                 "Hija,Nueva Carpeta Hija,|,Exportar / Importar(Exportar PDF,Exportar Documento...,|,Crear "
                 "Respaldo...),|,Adjuntar Archivo...,|,Guardar Nota,Cerrar Pestaña,|,Salir",
                 "&Editar:Deshacer,Rehacer,|,Cortar,Copiar,Pegar,|,Eliminar Nota,|,Buscar en la nota,Reemplazar",
                 "&Ver:Barra de Formato,|,Revisión ortográfica,|,Zoom Texto (+),Zoom Texto (-),|,Zoom Imagen (+),Zoom "
                 "Imagen "
                 "(-),|,Pestaña Siguiente,Pestaña Anterior",
                 "&Formato:Negrita,Cursiva,Tachado,Resaltado,|,Título 1,Título 2,Título 3,|,Bloque de código",
                 "&Herramientas:Tema",
                 "&Ayuda:Acerca de",
             }));
    // Save is bound to the platform's standard Save key, and page zoom to an explicit Ctrl+Shift++
    // sequence.
    QCOMPARE(w.actions()->action(ActionRegistry::Command::Save)->shortcut(), QKeySequence(QKeySequence::Save));
    QCOMPARE(w.actions()->action(ActionRegistry::Command::PageZoomIn)->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+Shift++")));
    delete bar;

    // Ctrl+H and Ctrl+F reach the find bar from the window, no other
    // command of it taking the keys.
    QTest::keySequence(w.window.get(), QKeySequence(QStringLiteral("Ctrl+H")));
    // Ctrl+H opens the find bar in Replace mode, and Ctrl+F then switches the same open bar to
    // Find.
    QVERIFY(w.tabs()->find_bar()->is_open());
    QCOMPARE(w.tabs()->find_bar()->mode(), FindBar::Mode::Replace);
    QTest::keySequence(w.window.get(), QKeySequence(QStringLiteral("Ctrl+F")));
    QCOMPARE(w.tabs()->find_bar()->mode(), FindBar::Mode::Find);

    // The tool bar follows "Barra de Formato".
    w.actions()->action(ActionRegistry::Command::ToggleToolbar)->trigger();
    QVERIFY(w.window->editor_toolbar()->isHidden());
    w.actions()->action(ActionRegistry::Command::ToggleToolbar)->trigger();
    QVERIFY(!w.window->editor_toolbar()->isHidden());
}

void TestActions::commandsActOnTheCurrentTab()
{
    Window w;
    QVERIFY(w.ready());
    NoteEditor *first = w.editor();
    w.tabs()->open_note_in_new_tab(QStringLiteral("b.md"), false, QStringLiteral("b"));
    // QTRY_VERIFY runs the event loop until the new tab has finished loading, and the checks below
    // need its text.
    QTRY_VERIFY(!w.tabs()->get_current_editor()->is_loading());
    NoteEditor *second = w.editor();
    QVERIFY(second != first);

    // The insert goes at the cursor, which sits at the note's start, so one undo restores "dos".
    second->textCursor().insertText(QStringLiteral("tres "));
    w.actions()->action(ActionRegistry::Command::Undo)->trigger();
    QCOMPARE(second->toPlainText(), QStringLiteral("dos"));
    const int size = second->font_size();
    // ZoomIn changes only the current tab's editor, by one step, and leaves the first tab's size
    // as it was.
    w.actions()->action(ActionRegistry::Command::ZoomIn)->trigger();
    QCOMPARE(second->font_size(), size + 1);
    QCOMPARE(first->font_size(), size);

    // The save key works with the menu bar hidden, from the editor.
    second->setFocus();
    second->textCursor().insertText(QStringLiteral("cuatro "));
    // Sent to the window while the editor has focus: b.md gets the current text and a.md stays
    // untouched.
    QTest::keySequence(w.window.get(), QKeySequence::Save);
    QCOMPARE(w.disk(QStringLiteral("b.md")), QByteArray("cuatro dos"));
    QCOMPARE(w.disk(QStringLiteral("a.md")), QByteArray("uno"));
}

// clang-format off
void TestActions::formattingKeys_data()
{
    QTest::addColumn<QString>("text");
    // from is the selection anchor and to the cursor position; when they are equal there is only a
    // cursor.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nominal: bold") << "Pintar" << 0 << 6 << "Ctrl+B" << "**Pintar**";
    // Applying bold to text already wrapped in bold removes the markers, so two presses give the
    // text back.
    QTest::newRow("nominal: bold twice gives the text back") << "Pintar" << 0 << 6 << "Ctrl+B, Ctrl+B" << "Pintar";
    // Position 7 falls inside "casa", so the command acts on that word and, as it is already
    // italic, removes its asterisks.
    QTest::newRow("nominal: italic on the word under the cursor") << "una *casa*" << 7 << 7 << "Ctrl+I" << "una casa";
    QTest::newRow("nominal: strikethrough") << "viejo" << 0 << 5 << "Ctrl+Shift+X" << "~~viejo~~";
    QTest::newRow("nominal: highlight") << "clave" << 0 << 5 << "Ctrl+Shift+H" << "==clave==";
    // The cursor sits mid-line, yet the heading prefix goes at the line start; the second press
    // takes it away.
    QTest::newRow("nominal: heading 2, then off") << "Título" << 3 << 3 << "Ctrl+2, Ctrl+2" << "Título";
    QTest::newRow("nominal: heading 3") << "Título" << 3 << 3 << "Ctrl+3" << "### Título";
    QTest::newRow("nominal: code block on its own lines") << "x = 1" << 0 << 5 << "Ctrl+Shift+K" << "```\nx = 1\n```";
}
// clang-format on

void TestActions::formattingKeys()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, keys);
    Window w;
    QVERIFY(w.ready());
    NoteEditor *editor = w.editor();
    editor->setPlainText(text);
    // The selection is set in two steps: the anchor at from, then the position moved to to with
    // the anchor kept.
    QTextCursor cursor(editor->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    editor->setFocus();
    // The keys go to the window, so its shortcuts handle them rather than the editor's own key
    // handling.
    QTest::keySequence(w.window.get(), QKeySequence(keys));
    QTEST(editor->toPlainText(), "expected");
}

void TestActions::tabKeys()
{
    Window w;
    QVERIFY(w.ready());
    w.tabs()->open_note_in_new_tab(QStringLiteral("b.md"), false, QStringLiteral("b"));
    QTRY_VERIFY(!w.tabs()->get_current_editor()->is_loading());
    QCOMPARE(w.tabs()->tab_widget()->currentIndex(), 1);
    w.editor()->setFocus();

    // Round the ends, both ways.
    QTest::keySequence(w.window.get(), QKeySequence(QStringLiteral("Ctrl+Tab")));
    QCOMPARE(w.tabs()->tab_widget()->currentIndex(), 0);
    QTest::keyClick(w.editor(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.tabs()->tab_widget()->currentIndex(), 1);

    // Ctrl+W saves the tab's note and closes it; the last tab stays, empty.
    w.editor()->textCursor().insertText(QStringLiteral("cambio "));
    // Closing the last tab leaves one tab, with no note id.
    QTest::keySequence(w.window.get(), QKeySequence(QStringLiteral("Ctrl+W")));
    QCOMPARE(w.tabs()->count(), 1);
    QCOMPARE(w.disk(QStringLiteral("b.md")), QByteArray("cambio dos"));
    QTest::keySequence(w.window.get(), QKeySequence(QStringLiteral("Ctrl+W")));
    QCOMPARE(w.tabs()->count(), 1);
    QCOMPARE(w.tabs()->current_note_id(), QString());

    // A middle click on a tab closes it.
    w.tabs()->load_note(QStringLiteral("a.md"));
    w.tabs()->open_note_in_new_tab(QStringLiteral("b.md"), false, QStringLiteral("b"));
    QTRY_VERIFY(!w.tabs()->get_current_editor()->is_loading());
    QTabBar *bar = w.tabs()->tab_widget()->tabBar();
    QTest::mouseClick(bar, Qt::MiddleButton, Qt::NoModifier, bar->tabRect(0).center());
    QCOMPARE(w.tabs()->count(), 1);
    QCOMPARE(w.tabs()->current_note_id(), QStringLiteral("b.md"));
}

void TestActions::editingKeys()
{
    // Enter, Tab and a click on a task's box, as typed in the window.
    Window w;
    QVERIFY(w.ready());
    NoteEditor *editor = w.editor();
    editor->setPlainText(QStringLiteral("- [ ] uno"));
    editor->moveCursor(QTextCursor::End);
    editor->setFocus();
    // Return after a task line starts a new task item, and Tab indents it by two spaces.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("dos"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(editor->toPlainText(), QStringLiteral("- [ ] uno\n  - [ ] dos"));
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    // The first Return starts an empty item, and Return on that empty item removes its marker,
    // leaving an empty last line.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(editor->toPlainText(), QStringLiteral("- [ ] uno\n- [ ] dos\n"));

    // The box of the first line, drawn off the cursor's line, ticks on a click.
    const QTextBlock first = editor->document()->firstBlock();
    const QTextLine line = first.layout()->lineAt(0);
    const QRectF block = editor->document()->documentLayout()->blockBoundingRect(first);
    // The x midway between cursor positions 2 and 5 is the centre of "[ ]" in "- [ ] uno". Block
    // coordinates are document coordinates, so the scroll offsets are subtracted to get a viewport
    // point.
    const QPoint box = QPointF(block.left() + (line.cursorToX(2) + line.cursorToX(5)) / 2,
                               block.top() + line.y() + line.height() / 2)
                           .toPoint()
        - QPoint(editor->horizontalScrollBar()->value(), editor->verticalScrollBar()->value());
    // After the typing the cursor is on the last line, so the first line's box is drawn off the
    // cursor's line.
    const int cursor_before = editor->textCursor().position();
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    QCOMPARE(editor->document()->firstBlock().text(), QStringLiteral("- [x] uno"));
    QCOMPARE(editor->textCursor().position(), cursor_before); // the cursor stays where it was
    // The tick is a single undoable edit, so one undo clears it.
    editor->undo();
    QCOMPARE(editor->document()->firstBlock().text(), QStringLiteral("- [ ] uno"));
}

void TestActions::readMode()
{
    Window w;
    QVERIFY(w.ready());
    QAction *mode = w.actions()->action(ActionRegistry::Command::ToggleMode);
    // The mode action shows only a tooltip, with empty text, and the tooltip names the current
    // mode.
    QCOMPARE(mode->toolTip(), QStringLiteral("Modo Edición (Clic para Leer)"));
    QVERIFY(mode->text().isEmpty());
    mode->trigger();
    QVERIFY(w.editor()->isReadOnly());
    QCOMPARE(mode->toolTip(), QStringLiteral("Modo Lectura (Clic para Editar)"));
    QCOMPARE(w.window->statusBar()->currentMessage(), QStringLiteral("Modo cambiado a: Lectura"));
    mode->trigger();
    QVERIFY(!w.editor()->isReadOnly());

    // A folder page stays read-only: there would be nothing to save.
    w.tabs()->load_note(QStringLiteral("images"), true, QStringLiteral("images"));
    mode->trigger();
    QVERIFY(w.editor()->isReadOnly());
}

// clang-format off
void TestActions::newVault_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dialog");     // the notice that ends the command
    QTest::addColumn<bool>("opened");
    // The spaces round the name are trimmed before the folder is created, as the check on
    // name.trimmed() shows.
    QTest::newRow("nominal: a new folder") << " Diario " << "Éxito" << true;
    QTest::newRow("robustness: the folder exists") << "existente" << "Error" << false;
    // A name with path parts is refused, and nothing is created beside the parent folder.
    QTest::newRow("robustness: a path, not a name") << "../fuera" << "Error" << false;
}
// clang-format on

void TestActions::newVault()
{
    QFETCH(QString, name);
    QFETCH(QString, dialog);
    QFETCH(bool, opened);
    Window w;
    QVERIFY(w.ready());
    QTemporaryDir parent;
    QDir(parent.path()).mkdir(QStringLiteral("existente"));
    // The replaced chooser returns the temporary parent at once, without a native dialog.
    w.window->vault_commands()->choose_folder = [&](QWidget *, const QString &) { return parent.path(); };
    {
        // Two steps: fill in and accept the name, then close the notice. The scope ends before the
        // checks, so the answers end with it.
        DialogAnswers dialogs({fill_and_accept(name), press(QStringLiteral("Cerrar"))});
        w.actions()->action(ActionRegistry::Command::NewVault)->trigger();
        QCOMPARE(dialogs.seen.size(), 2);
        QCOMPARE(dialogs.seen.at(1).title, dialog);
    }
    const QString created = QDir(parent.path()).filePath(name.trimmed());
    if (opened) {
        // On success the window switches to the new vault, which gets an .obsidian folder and an
        // images folder.
        QCOMPARE(w.window->vault_path(), created);
        QVERIFY(QFileInfo(created + QStringLiteral("/.obsidian")).isDir());
        QVERIFY(QFileInfo(created + QStringLiteral("/images")).isDir());
    } else {
        // On failure the window keeps its vault.
        QCOMPARE(w.window->vault_path(), w.vault.root());
        QVERIFY(!QFileInfo::exists(parent.path() + QStringLiteral("/../fuera")));
    }
}

void TestActions::draftSaveFlow()
{
    Window w(true);
    QVERIFY(w.ready());
    // Typed before saving, so the copy must contain the unsaved text.
    w.editor()->textCursor().insertText(QStringLiteral("borrador "));
    QTemporaryDir parent;
    w.window->vault_commands()->choose_folder = [&](QWidget *, const QString &) { return parent.path(); };
    {
        DialogAnswers dialogs({fill_and_accept(QStringLiteral("Guardada")), press(QStringLiteral("Cerrar"))});
        // In a draft window Save asks for a name, gets the folder from choose_folder, and then
        // shows a success notice.
        w.actions()->action(ActionRegistry::Command::Save)->trigger();
        QCOMPARE(dialogs.seen.size(), 2);
        QCOMPARE(dialogs.seen.at(1).title, QStringLiteral("Éxito"));
    }
    const QString destination = parent.path() + QStringLiteral("/Guardada");
    // The copy holds what was on screen, and the window is on the copy now.
    QCOMPARE(VaultFixture::read_file(destination + QStringLiteral("/a.md")), QByteArray("borrador uno"));
    QCOMPARE(w.window->vault_path(), destination);
    QVERIFY(!w.window->is_draft());
}

void TestActions::quittingSavesEdits()
{
    Window w;
    QVERIFY(w.ready());
    // Closing writes the pending edit to a.md before the window hides.
    w.editor()->textCursor().insertText(QStringLiteral("antes de salir "));
    w.window->close();
    QCOMPARE(w.disk(QStringLiteral("a.md")), QByteArray("antes de salir uno"));
    QVERIFY(!w.window->isVisible());

    // An edit that cannot be saved keeps the window open, and says so.
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    w.editor()->textCursor().insertText(QStringLiteral("perdida? "));
    // With the vault folder gone, saving the edit cannot succeed.
    QDir(w.vault.root()).removeRecursively();
    DialogAnswers dialogs({press(QStringLiteral("Cancelar"))});
    // The close stops on the "Cambios sin guardar" dialog, and pressing "Cancelar" leaves the
    // window open with the edit still in the editor.
    w.window->close();
    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(dialogs.seen.first().title, QStringLiteral("Cambios sin guardar"));
    QVERIFY(w.window->isVisible());
    QVERIFY(w.editor()->toPlainText().contains(QStringLiteral("perdida? ")));
}

QTEST_MAIN(TestActions)
#include "test_actions.moc"
