#include "editor/note_editor.h"
#include "sidebar/sidebar.h"
#include "storage/config_manager.h"
#include "tabs/editor_area.h"
#include "tabs/format_toolbar.h"
#include "tabs/tabbed_editor_area.h"
#include "window/action_registry.h"
#include "window/main_window.h"
#include "window/vault_commands.h"

#include "support/cout_capture.h"
#include "support/dialog_answers.h"
#include "support/vault_fixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// The real window on a vault with two notes, shown, its first note loaded.
struct Window
{
    VaultFixture vault;
    CoutCapture out;
    std::unique_ptr<MainWindow> window;

    explicit Window(bool draft = false)
    {
        vault.add(QStringLiteral("a.md"), "uno");
        vault.add(QStringLiteral("b.md"), "dos");
        ConfigManager(vault.root()).save_config(QStringLiteral("last_opened_note"), QStringLiteral("a.md"));
        window = std::make_unique<MainWindow>(vault.root(), draft, MainWindow::Tray::None);
    }

    bool ready()
    {
        QSignalSpy ready(window.get(), &MainWindow::ready);
        window->preload_initial_state();
        if (!ready.wait())
            return false;
        window->show();
        return QTest::qWaitForWindowActive(window.get());
    }
    ActionRegistry *actions() const { return window->actions(); }
    TabbedEditorArea *tabs() const { return window->tabbed_editor(); }
    NoteEditor *editor() const { return tabs()->text_editor(); }
    QByteArray disk(const QString &note_id) const { return VaultFixture::read_file(vault.path(note_id)); }
};

// "Title: entry, entry | entry; Other: ..." — a rule is "|", a sub-menu is "Name(...)".
QString describe(const QMenu *menu)
{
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
    const QMenuBar *bar = w.actions()->create_menus();
    QStringList menus;
    for (const QAction *action : bar->actions())
        menus << action->text() + QLatin1Char(':') + describe(action->menu());
    QCOMPARE(menus,
             (QStringList{
                 "&Archivo:Nueva Bóveda...,Abrir Bóveda...,Nueva Nota,Nueva Nota Raíz,Nueva Carpeta Raíz,|,Nueva Nota "
                 "Hija,Nueva Carpeta Hija,|,Exportar / Importar(Exportar PDF,Exportar Documento...,|,Crear "
                 "Respaldo...),|,Adjuntar Archivo...,|,Guardar Nota,|,Salir",
                 "&Editar:Deshacer,Rehacer,|,Cortar,Copiar,Pegar,|,Eliminar Nota",
                 "&Ver:Barra de Formato,|,Zoom Texto (+),Zoom Texto (-),|,Zoom Imagen (+),Zoom Imagen (-)",
                 "&Herramientas:Tema",
                 "&Ayuda:Acerca de",
             }));
    QCOMPARE(w.actions()->act_save->shortcut(), QKeySequence(QKeySequence::Save));
    QCOMPARE(w.actions()->act_page_zoom_in->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift++")));
    delete bar;

    // The tool bar follows "Barra de Formato".
    w.actions()->act_toggle_toolbar->trigger();
    QVERIFY(w.window->editor_toolbar()->isHidden());
    w.actions()->act_toggle_toolbar->trigger();
    QVERIFY(!w.window->editor_toolbar()->isHidden());
}

void TestActions::commandsActOnTheCurrentTab()
{
    Window w;
    QVERIFY(w.ready());
    NoteEditor *first = w.editor();
    w.tabs()->open_note_in_new_tab(QStringLiteral("b.md"), false, QStringLiteral("b"));
    QTRY_VERIFY(!w.tabs()->get_current_editor()->is_loading());
    NoteEditor *second = w.editor();
    QVERIFY(second != first);

    second->textCursor().insertText(QStringLiteral("tres "));
    w.actions()->act_undo->trigger();
    QCOMPARE(second->toPlainText(), QStringLiteral("dos"));
    const int size = second->current_font_size;
    w.actions()->act_zoom_in->trigger();
    QCOMPARE(second->current_font_size, size + 1);
    QCOMPARE(first->current_font_size, size);

    // The save key works with the menu bar hidden, from the editor.
    second->setFocus();
    second->textCursor().insertText(QStringLiteral("cuatro "));
    QTest::keySequence(w.window.get(), QKeySequence::Save);
    QCOMPARE(w.disk(QStringLiteral("b.md")), QByteArray("cuatro dos"));
    QCOMPARE(w.disk(QStringLiteral("a.md")), QByteArray("uno"));
}

void TestActions::readMode()
{
    Window w;
    QVERIFY(w.ready());
    QAction *mode = w.actions()->act_mode_toggle;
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
    QTest::newRow("nominal: a new folder") << " Diario " << "Éxito" << true;
    QTest::newRow("robustness: the folder exists") << "existente" << "Error" << false;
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
    w.window->vault_commands()->choose_folder = [&](QWidget *, const QString &) { return parent.path(); };
    {
        DialogAnswers dialogs({fill_and_accept(name), press(QStringLiteral("Cerrar"))});
        w.actions()->act_new_vault->trigger();
        QCOMPARE(dialogs.seen.size(), 2);
        QCOMPARE(dialogs.seen.at(1).title, dialog);
    }
    const QString created = QDir(parent.path()).filePath(name.trimmed());
    if (opened) {
        QCOMPARE(w.window->vault_path(), created);
        QVERIFY(QFileInfo(created + QStringLiteral("/.obsidian")).isDir());
        QVERIFY(QFileInfo(created + QStringLiteral("/images")).isDir());
    } else {
        QCOMPARE(w.window->vault_path(), w.vault.root());
        QVERIFY(!QFileInfo::exists(parent.path() + QStringLiteral("/../fuera")));
    }
}

void TestActions::draftSaveFlow()
{
    Window w(true);
    QVERIFY(w.ready());
    w.editor()->textCursor().insertText(QStringLiteral("borrador "));
    QTemporaryDir parent;
    w.window->vault_commands()->choose_folder = [&](QWidget *, const QString &) { return parent.path(); };
    {
        DialogAnswers dialogs({fill_and_accept(QStringLiteral("Guardada")), press(QStringLiteral("Cerrar"))});
        w.actions()->act_save->trigger();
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
    w.editor()->textCursor().insertText(QStringLiteral("antes de salir "));
    w.window->close();
    QCOMPARE(w.disk(QStringLiteral("a.md")), QByteArray("antes de salir uno"));
    QVERIFY(!w.window->isVisible());

    // An edit that cannot be saved keeps the window open, and says so.
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    w.editor()->textCursor().insertText(QStringLiteral("perdida? "));
    QDir(w.vault.root()).removeRecursively();
    DialogAnswers dialogs({press(QStringLiteral("Cancelar"))});
    w.window->close();
    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(dialogs.seen.first().title, QStringLiteral("Cambios sin guardar"));
    QVERIFY(w.window->isVisible());
    QVERIFY(w.editor()->toPlainText().contains(QStringLiteral("perdida? ")));
}

QTEST_MAIN(TestActions)
#include "test_actions.moc"
