/*
 * Creates each window command as a QAction, keeps it in an array indexed by Command, connects it
 * to the vault commands, sidebar, tab area or a controller, and builds the hidden menu bar that
 * the title bar pops up. The constructor runs create_actions, which fills every slot except
 * ToggleToolbar; create_menus fills that slot and lists the rest, so it must come after
 * construction. Editing commands look up the current editor through the tab area each time they
 * fire. The mode button and format bar are refreshed whenever the current tab or its read-only
 * state changes.
 */
#include "window/action_registry.h"

#include "base/app_settings.h"
#include "base/asset_paths.h"
#include "base/log_line.h"
#include "dialogs/modern_alert.h"
#include "dialogs/modern_info.h"
#include "dialogs/modern_input.h"
#include "editor/note_editor.h"
#include "sidebar/sidebar.h"
#include "spelling/spelling_service.h"
#include "storage/name_rules.h"
#include "tabs/format_toolbar.h"
#include "tabs/tabbed_editor_area.h"
#include "window/backup_controller.h"
#include "window/custom_title_bar.h"
#include "window/export_controller.h"
#include "window/new_note.h"
#include "window/theme_controller.h"
#include "window/vault_commands.h"
#include "workspace/workspace.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QTabWidget>
#include <QTreeView>

// Window, workspace and controllers are held by reference and must outlive the registry; the parts
// are copied, so they keep pointing at the same widgets.
ActionRegistry::ActionRegistry(QWidget &window, Workspace &workspace, const WindowParts &parts,
                               const Controllers &controllers, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_workspace(workspace)
    , m_parts(parts)
    , m_controllers(controllers)
{
    // The actions must exist before the icon refresh that the connections below can trigger,
    // because that refresh reads the ToggleMode slot.
    create_actions();
    TabbedEditorArea *tabs = m_parts.tabbed_editor;
    // Switching tabs and a read-only change made elsewhere both refresh the mode icon, so the
    // button never shows another tab's mode.
    connect(tabs->tab_widget(), &QTabWidget::currentChanged, this, &ActionRegistry::update_mode_action_icon);
    connect(tabs, &TabbedEditorArea::read_only_changed, this, &ActionRegistry::update_mode_action_icon);
}

// The actions, its children, leave every widget they were added to as they go.
ActionRegistry::~ActionRegistry() = default;

// The actions stay alive and connected; only their shortcuts stop working, because they are no
// longer in the window or the tree.
void ActionRegistry::detach()
{
    for (QAction *action : std::as_const(m_actions)) {
        if (action) {
            m_window.removeAction(action);
            // Window actions sit only in the window and tree actions only in the tree view, so
            // removing each action from both reaches every kind.
            if (m_parts.sidebar)
                m_parts.sidebar->tree_view()->removeAction(action);
        }
    }
}

// Every action made here is owned by the registry and added to the window; its triggered signal is
// left for the caller to connect.
QAction *ActionRegistry::make_action(Command command, const QString &text, const QKeySequence &keys)
{
    auto *action = new QAction(text, this);
    // The slot is the Command's numeric value; the array is sized About + 1, so About must stay
    // the last enumerator or at() throws here.
    m_actions.at(std::size_t(command)) = action;
    if (!keys.isEmpty())
        action->setShortcut(keys);
    // Added to the window, the keys work although the menu bar is never shown.
    m_window.addAction(action);
    return action;
}

// Unlike make_action, this adds the action to the sidebar's tree view rather than to the window.
QAction *ActionRegistry::make_tree_action(Command command, const QString &text, const QKeySequence &key,
                                          void (Sidebar::*run)())
{
    auto *action = new QAction(text, this);
    m_actions.at(std::size_t(command)) = action;
    action->setShortcut(key);
    // The shortcut fires only while focus is in the tree view or one of its children.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_parts.sidebar->tree_view()->addAction(action);
    // With the sidebar as receiver, the connection ends if the sidebar is destroyed.
    connect(action, &QAction::triggered, m_parts.sidebar, run);
    return action;
}

// Fills every Command slot except ToggleToolbar, which create_menus makes.
void ActionRegistry::create_actions()
{
    // Looked up at trigger time: the current tab may have changed since.
    auto on_editor = [this](QAction *action, void (NoteEditor::*command)()) {
        connect(action, &QAction::triggered, this, [this, command] {
            // Without a text editor in the current tab, for example with no tab open, the command
            // does nothing.
            if (NoteEditor *editor = m_parts.tabbed_editor->text_editor())
                (editor->*command)();
        });
    };
    // Both root and child creation go through Sidebar::add_item; Place picks the root or the
    // selected item, and Kind picks note or folder.
    auto on_sidebar = [this](QAction *action, Sidebar::Place place, Sidebar::Kind kind) {
        connect(action, &QAction::triggered, m_parts.sidebar,
                [sidebar = m_parts.sidebar, place, kind] { sidebar->add_item(place, kind); });
    };

    connect(make_action(Command::NewVault, QStringLiteral("Nueva Bóveda...")), &QAction::triggered,
            &m_controllers.vault, &VaultCommands::new_vault);
    connect(make_action(Command::OpenVault, QStringLiteral("Abrir Bóveda...")), &QAction::triggered,
            &m_controllers.vault, &VaultCommands::open_vault);
    // The new note is made through new_note_beside, given both the tab area and the sidebar.
    connect(make_action(Command::NewNote, QStringLiteral("Nueva Nota"), QKeySequence::New), &QAction::triggered, this,
            [this] { new_note_beside(*m_parts.tabbed_editor, *m_parts.sidebar); });
    on_sidebar(make_action(Command::NewRootNote, QStringLiteral("Nueva Nota Raíz")), Sidebar::Place::Root,
               Sidebar::Kind::Note);
    on_sidebar(make_action(Command::NewRootFolder, QStringLiteral("Nueva Carpeta Raíz")), Sidebar::Place::Root,
               Sidebar::Kind::Folder);
    on_sidebar(make_action(Command::NewChildNote, QStringLiteral("Nueva Nota Hija")), Sidebar::Place::Inside,
               Sidebar::Kind::Note);
    on_sidebar(make_action(Command::NewChildFolder, QStringLiteral("Nueva Carpeta Hija")), Sidebar::Place::Inside,
               Sidebar::Kind::Folder);

    // The mode action has no text; update_mode_action_icon gives it an icon and tooltip, and the
    // title bar button takes its accessible name from that tooltip.
    connect(make_action(Command::ToggleMode, QString()), &QAction::triggered, this, &ActionRegistry::toggle_read_mode);

    // PDF export needs only the current note's id and runs even without a text editor.
    connect(make_action(Command::ExportPdf, QStringLiteral("Exportar PDF")), &QAction::triggered, this,
            [this] { m_controllers.exports.export_note_pdf(m_parts.tabbed_editor->current_note_id()); });
    // Document export also needs the editor's Markdown, so without a text editor it does nothing.
    connect(make_action(Command::ExportDocument, QStringLiteral("Exportar Documento...")), &QAction::triggered, this,
            [this] {
                TabbedEditorArea *tabs = m_parts.tabbed_editor;
                if (NoteEditor *editor = tabs->text_editor())
                    m_controllers.exports.export_note_doc(tabs->current_note_id(), editor->to_markdown());
            });
    connect(make_action(Command::Backup, QStringLiteral("Crear Respaldo...")), &QAction::triggered,
            &m_controllers.backups, &BackupController::show_backup_dialog);

    connect(make_action(Command::Attach, QStringLiteral("Adjuntar Archivo...")), &QAction::triggered,
            m_parts.tabbed_editor, &TabbedEditorArea::attach_file);
    connect(make_action(Command::Save, QStringLiteral("Guardar Nota"), QKeySequence::Save), &QAction::triggered,
            &m_controllers.vault, &VaultCommands::save_note);
    connect(make_action(Command::Exit, QStringLiteral("Salir"), QKeySequence::Quit), &QAction::triggered, &m_window,
            &QWidget::close);

    // Undo through Paste go to the current note's editor and are no-ops without one.
    on_editor(make_action(Command::Undo, QStringLiteral("Deshacer"), QKeySequence::Undo), &NoteEditor::undo);
    on_editor(make_action(Command::Redo, QStringLiteral("Rehacer"), QKeySequence::Redo), &NoteEditor::redo);
    on_editor(make_action(Command::Cut, QStringLiteral("Cortar"), QKeySequence::Cut), &NoteEditor::cut);
    on_editor(make_action(Command::Copy, QStringLiteral("Copiar"), QKeySequence::Copy), &NoteEditor::copy);
    on_editor(make_action(Command::Paste, QStringLiteral("Pegar"), QKeySequence::Paste), &NoteEditor::paste);

    // Delete removes a note only where notes are: in the tree. Anywhere else
    // it is the key that deletes a character. F2 renames where items are
    // named: in the tree.
    make_tree_action(Command::Delete, QStringLiteral("Eliminar Nota"), QKeySequence::Delete, &Sidebar::delete_note);
    // Rename, like Delete, is added only to the tree and appears in no menu.
    make_tree_action(Command::Rename, QStringLiteral("Cambiar nombre"), Qt::Key_F2, &Sidebar::rename_note_dialog);

    on_editor(make_action(Command::ZoomIn, QStringLiteral("Zoom Texto (+)"), QKeySequence::ZoomIn),
              &NoteEditor::textZoomIn);
    on_editor(make_action(Command::ZoomOut, QStringLiteral("Zoom Texto (-)"), QKeySequence::ZoomOut),
              &NoteEditor::textZoomOut);
    // Page zoom has no standard key sequence, so its keys are spelled out as text.
    on_editor(make_action(Command::PageZoomIn, QStringLiteral("Zoom Imagen (+)"),
                          QKeySequence(QStringLiteral("Ctrl+Shift++"))),
              &NoteEditor::imageZoomIn);
    on_editor(make_action(Command::PageZoomOut, QStringLiteral("Zoom Imagen (-)"),
                          QKeySequence(QStringLiteral("Ctrl+Shift+-"))),
              &NoteEditor::imageZoomOut);

    on_editor(make_action(Command::Bold, QStringLiteral("Negrita"), QKeySequence(QStringLiteral("Ctrl+B"))),
              &NoteEditor::toggle_bold);
    on_editor(make_action(Command::Italic, QStringLiteral("Cursiva"), QKeySequence(QStringLiteral("Ctrl+I"))),
              &NoteEditor::toggle_italic);
    on_editor(
        make_action(Command::Strikethrough, QStringLiteral("Tachado"), QKeySequence(QStringLiteral("Ctrl+Shift+X"))),
        &NoteEditor::toggle_strikethrough);
    on_editor(
        make_action(Command::Highlight, QStringLiteral("Resaltado"), QKeySequence(QStringLiteral("Ctrl+Shift+H"))),
        &NoteEditor::toggle_highlight);
    // One action per heading level; for level 2 the text is "Título 2", the key Ctrl+2 and the
    // call toggle_header(2).
    for (const auto &[command, level] :
         {std::pair{Command::Heading1, 1}, std::pair{Command::Heading2, 2}, std::pair{Command::Heading3, 3}}) {
        QAction *heading = make_action(command, QStringLiteral("Título %1").arg(level),
                                       QKeySequence(QStringLiteral("Ctrl+%1").arg(level)));
        connect(heading, &QAction::triggered, this, [this, level] {
            if (NoteEditor *editor = m_parts.tabbed_editor->text_editor())
                editor->toggle_header(level);
        });
    }
    // The code block is inserted with an empty argument, again only when a text editor exists.
    connect(make_action(Command::CodeBlock, QStringLiteral("Bloque de código"),
                        QKeySequence(QStringLiteral("Ctrl+Shift+K"))),
            &QAction::triggered, this, [this] {
                if (NoteEditor *editor = m_parts.tabbed_editor->text_editor())
                    editor->insert_code_block(QString());
            });

    // Tab commands act on the tab area as a whole, not on an editor.
    connect(make_action(Command::CloseTab, QStringLiteral("Cerrar Pestaña"), QKeySequence(QStringLiteral("Ctrl+W"))),
            &QAction::triggered, m_parts.tabbed_editor, &TabbedEditorArea::close_current_tab);
    connect(
        make_action(Command::NextTab, QStringLiteral("Pestaña Siguiente"), QKeySequence(QStringLiteral("Ctrl+Tab"))),
        &QAction::triggered, this, [this] { m_parts.tabbed_editor->cycle_tabs(1); });
    // Shift+Tab arrives as Backtab: both spellings of the key are taken.
    QAction *previous_tab = make_action(Command::PreviousTab, QStringLiteral("Pestaña Anterior"));
    previous_tab->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+Shift+Tab")), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
    connect(previous_tab, &QAction::triggered, this, [this] { m_parts.tabbed_editor->cycle_tabs(-1); });

    // Off without a dictionary; otherwise as last chosen, for every editor.
    QAction *spelling_action = make_action(Command::Spelling, QStringLiteral("Revisión ortográfica"));
    spelling_action->setCheckable(true);
    // One spelling service is shared by all editors, so a single action switches checking for all
    // of them.
    SpellingService &spelling = SpellingService::shared();
    // With no dictionary available the action is disabled but still shows the stored choice.
    spelling_action->setEnabled(spelling.available());
    spelling_action->setChecked(spelling.enabled());
    // Connected only after setChecked, so the initial state does not fire toggled and write the
    // setting back.
    connect(spelling_action, &QAction::toggled, &spelling, [&spelling](bool on) {
        // The choice is saved first and then applied, so it holds after a restart.
        AppSettings::set_spelling_enabled(on);
        spelling.set_enabled(on);
    });

    connect(make_action(Command::Theme, QStringLiteral("Tema")), &QAction::triggered, this,
            [this] { m_controllers.theme.show_theme_dialog(&m_window, m_workspace.config()); });
    connect(make_action(Command::About, QStringLiteral("Acerca de")), &QAction::triggered, this,
            &ActionRegistry::show_about);

    // Sets the first icon, tooltip and format-bar state; with no editor open this means edit mode
    // and an enabled bar.
    update_mode_action_icon();
    // Added after the refresh, so the button starts with the right icon and tooltip.
    m_parts.title_bar->add_toggle_button(action(Command::ToggleMode));
}

// Each call makes a new menu bar and a new ToggleToolbar action; the caller takes the bar, which
// is parented to the window.
QMenuBar *ActionRegistry::create_menus()
{
    // Parented to the window but never placed in it: the title bar shows its
    // menus as a pop-up.
    auto *menu_bar = new QMenuBar(&m_window);
    menu_bar->setVisible(false);
    // Fixed height, so the bar takes no more vertical space than it needs if a layout ever holds
    // it.
    menu_bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    menu_bar->setAccessibleName(QStringLiteral("Menú principal"));
    // With the Save action gone, the bar is returned without any menus.
    if (!action(Command::Save))
        return menu_bar;

    QMenu *file = menu_bar->addMenu(QStringLiteral("&Archivo"));
    // Menus only list actions made in create_actions; their shortcuts already work through the
    // window.
    file->addActions({action(Command::NewVault), action(Command::OpenVault), action(Command::NewNote),
                      action(Command::NewRootNote), action(Command::NewRootFolder)});
    file->addSeparator();
    file->addActions({action(Command::NewChildNote), action(Command::NewChildFolder)});
    file->addSeparator();
    // Export and backup entries are grouped in a submenu of the File menu.
    QMenu *transfer = file->addMenu(QStringLiteral("Exportar / Importar"));
    transfer->addActions({action(Command::ExportPdf), action(Command::ExportDocument)});
    transfer->addSeparator();
    transfer->addAction(action(Command::Backup));
    file->addSeparator();
    file->addAction(action(Command::Attach));
    file->addSeparator();
    file->addAction(action(Command::Save));
    file->addAction(action(Command::CloseTab));
    file->addSeparator();
    file->addAction(action(Command::Exit));

    QMenu *edit = menu_bar->addMenu(QStringLiteral("&Editar"));
    edit->addActions({action(Command::Undo), action(Command::Redo)});
    edit->addSeparator();
    edit->addActions({action(Command::Cut), action(Command::Copy), action(Command::Paste)});
    edit->addSeparator();
    edit->addAction(action(Command::Delete));
    edit->addSeparator();
    // The tabs' own actions: their keys work wherever the window has focus.
    edit->addActions({m_parts.tabbed_editor->find_action(), m_parts.tabbed_editor->replace_action()});

    QMenu *view = menu_bar->addMenu(QStringLiteral("&Ver"));
    // Only in the menu: not added to the window, it has no keys.
    auto *toggle_toolbar = new QAction(QStringLiteral("Barra de Formato"), this);
    // Once stored, action(Command::ToggleToolbar) stops returning nullptr.
    m_actions.at(std::size_t(Command::ToggleToolbar)) = toggle_toolbar;
    toggle_toolbar->setCheckable(true);
    // Starts checked, so the first click hides the format bar.
    toggle_toolbar->setChecked(true);
    connect(toggle_toolbar, &QAction::toggled, this, &ActionRegistry::toggle_editor_toolbar);
    view->addAction(toggle_toolbar);
    view->addSeparator();
    view->addAction(action(Command::Spelling));
    view->addSeparator();
    view->addActions({action(Command::ZoomIn), action(Command::ZoomOut)});
    view->addSeparator();
    view->addActions({action(Command::PageZoomIn), action(Command::PageZoomOut)});
    view->addSeparator();
    view->addActions({action(Command::NextTab), action(Command::PreviousTab)});

    QMenu *format = menu_bar->addMenu(QStringLiteral("&Formato"));
    format->addActions(
        {action(Command::Bold), action(Command::Italic), action(Command::Strikethrough), action(Command::Highlight)});
    format->addSeparator();
    format->addActions({action(Command::Heading1), action(Command::Heading2), action(Command::Heading3)});
    format->addSeparator();
    format->addAction(action(Command::CodeBlock));

    menu_bar->addMenu(QStringLiteral("&Herramientas"))->addAction(action(Command::Theme));
    menu_bar->addMenu(QStringLiteral("&Ayuda"))->addAction(action(Command::About));
    return menu_bar;
}

// ---- Modes, tool bar, about ----------------------------------------------------------

void ActionRegistry::toggle_read_mode()
{
    // The pane is the editor area of the current tab and may be null when no tab is open.
    EditorArea *pane = m_parts.tabbed_editor->get_current_editor();
    // Without a readable note there is nothing to edit: the pane stays read-only.
    if (!pane || !pane->can_edit()) {
        Q_EMIT status_message(QStringLiteral("No hay una nota abierta que se pueda editar."), 2000);
        return;
    }
    NoteEditor *editor = pane->text_editor();
    // Flips only the current tab's editor; other tabs keep their own mode.
    editor->setReadOnly(!editor->isReadOnly());
    // Refreshed by hand so the icon and format bar follow even if the tab area does not report
    // this change.
    update_mode_action_icon();
    // Both notices last 2000 ms; the text is read after the flip, so it names the new mode.
    Q_EMIT status_message(QStringLiteral("Modo cambiado a: %1")
                              .arg(editor->isReadOnly() ? QStringLiteral("Lectura") : QStringLiteral("Edición")),
                          2000);
}

void ActionRegistry::update_mode_action_icon()
{
    QAction *mode_toggle = action(Command::ToggleMode);
    if (!mode_toggle)
        return;
    // With no text editor, reading is false and the bar stays enabled with the edit icon.
    const NoteEditor *editor = m_parts.tabbed_editor->text_editor();
    const bool reading = editor && editor->isReadOnly();
    // Formatting is editing: in read mode the bar has nothing to offer.
    m_parts.editor_toolbar->setEnabled(!reading);
    mode_toggle->setIcon(
        QIcon(asset_path(reading ? QStringLiteral("icons/read.svg") : QStringLiteral("icons/edit.svg"))));
    mode_toggle->setToolTip(reading ? QStringLiteral("Modo Lectura (Clic para Editar)")
                                    : QStringLiteral("Modo Edición (Clic para Leer)"));
    // Text stays empty, so the title bar button shows only the icon and takes its accessible name
    // from the tooltip.
    mode_toggle->setText(QString());
}

// Bound to the checkable ToggleToolbar action: checked shows the format bar, unchecked hides it.
void ActionRegistry::toggle_editor_toolbar(bool checked)
{
    m_parts.editor_toolbar->setVisible(checked);
}

// A plain information dialog over the window, with no state of its own.
void ActionRegistry::show_about()
{
    ModernInfo::show(&m_window, QStringLiteral("Acerca de"),
                     QStringLiteral("Nodra\n\nUna aplicación jerárquica para tomar notas.\n"
                                    "Hecha con Qt y con archivos Markdown."));
}
