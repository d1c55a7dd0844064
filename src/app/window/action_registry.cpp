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

ActionRegistry::ActionRegistry(QWidget &window, Workspace &workspace, const WindowParts &parts,
                               const Controllers &controllers, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_workspace(workspace)
    , m_parts(parts)
    , m_controllers(controllers)
{
    create_actions();
    TabbedEditorArea *tabs = m_parts.tabbed_editor;
    connect(tabs->tab_widget(), &QTabWidget::currentChanged, this, &ActionRegistry::update_mode_action_icon);
    connect(tabs, &TabbedEditorArea::read_only_changed, this, &ActionRegistry::update_mode_action_icon);
}

// The actions, its children, leave every widget they were added to as they go.
ActionRegistry::~ActionRegistry() = default;

void ActionRegistry::detach()
{
    for (QAction *action : std::as_const(m_made)) {
        if (action) {
            m_window.removeAction(action);
            if (m_parts.sidebar)
                m_parts.sidebar->tree_view->removeAction(action);
        }
    }
}

QAction *ActionRegistry::make_action(const QString &text, const QKeySequence &keys)
{
    auto *action = new QAction(text, this);
    m_made << action;
    if (!keys.isEmpty())
        action->setShortcut(keys);
    // Added to the window, the keys work although the menu bar is never shown.
    m_window.addAction(action);
    return action;
}

void ActionRegistry::create_actions()
{
    // Looked up at trigger time: the current tab may have changed since.
    auto on_editor = [this](QAction *action, void (NoteEditor::*command)()) {
        connect(action, &QAction::triggered, this, [this, command] {
            if (NoteEditor *editor = m_parts.tabbed_editor->text_editor())
                (editor->*command)();
        });
    };
    auto on_sidebar = [this](QAction *action, void (Sidebar::*command)()) {
        connect(action, &QAction::triggered, m_parts.sidebar, command);
    };

    act_new_vault = make_action(QStringLiteral("Nueva Bóveda..."));
    connect(act_new_vault, &QAction::triggered, &m_controllers.vault, &VaultCommands::new_vault);
    act_open_vault = make_action(QStringLiteral("Abrir Bóveda..."));
    connect(act_open_vault, &QAction::triggered, &m_controllers.vault, &VaultCommands::open_vault);
    act_new_note = make_action(QStringLiteral("Nueva Nota"), QKeySequence::New);
    connect(act_new_note, &QAction::triggered, this,
            [this] { new_note_beside(*m_parts.tabbed_editor, *m_parts.sidebar); });
    act_new_root = make_action(QStringLiteral("Nueva Nota Raíz"));
    on_sidebar(act_new_root, &Sidebar::add_root_note);
    act_new_folder_root = make_action(QStringLiteral("Nueva Carpeta Raíz"));
    on_sidebar(act_new_folder_root, &Sidebar::add_root_folder);
    act_new_child = make_action(QStringLiteral("Nueva Nota Hija"));
    on_sidebar(act_new_child, &Sidebar::add_child_note);
    act_new_folder_child = make_action(QStringLiteral("Nueva Carpeta Hija"));
    on_sidebar(act_new_folder_child, &Sidebar::add_child_folder);

    act_mode_toggle = make_action(QString());
    connect(act_mode_toggle, &QAction::triggered, this, &ActionRegistry::toggle_read_mode);

    act_export_pdf = make_action(QStringLiteral("Exportar PDF"));
    connect(act_export_pdf, &QAction::triggered, this,
            [this] { m_controllers.exports.export_note_pdf(m_parts.tabbed_editor->current_note_id()); });
    act_export_doc = make_action(QStringLiteral("Exportar Documento..."));
    connect(act_export_doc, &QAction::triggered, this, [this] {
        TabbedEditorArea *tabs = m_parts.tabbed_editor;
        if (NoteEditor *editor = tabs->text_editor())
            m_controllers.exports.export_note_doc(tabs->current_note_id(), editor->to_markdown());
    });
    act_backup = make_action(QStringLiteral("Crear Respaldo..."));
    connect(act_backup, &QAction::triggered, &m_controllers.backups, &BackupController::show_backup_dialog);

    act_attach = make_action(QStringLiteral("Adjuntar Archivo..."));
    connect(act_attach, &QAction::triggered, m_parts.tabbed_editor, &TabbedEditorArea::attach_file);
    act_save = make_action(QStringLiteral("Guardar Nota"), QKeySequence::Save);
    connect(act_save, &QAction::triggered, &m_controllers.vault, &VaultCommands::save_note);
    act_exit = make_action(QStringLiteral("Salir"), QKeySequence::Quit);
    connect(act_exit, &QAction::triggered, &m_window, &QWidget::close);

    act_undo = make_action(QStringLiteral("Deshacer"), QKeySequence::Undo);
    on_editor(act_undo, &NoteEditor::undo);
    act_redo = make_action(QStringLiteral("Rehacer"), QKeySequence::Redo);
    on_editor(act_redo, &NoteEditor::redo);
    act_cut = make_action(QStringLiteral("Cortar"), QKeySequence::Cut);
    on_editor(act_cut, &NoteEditor::cut);
    act_copy = make_action(QStringLiteral("Copiar"), QKeySequence::Copy);
    on_editor(act_copy, &NoteEditor::copy);
    act_paste = make_action(QStringLiteral("Pegar"), QKeySequence::Paste);
    on_editor(act_paste, &NoteEditor::paste);

    // Delete removes a note only where notes are: in the tree. Anywhere else
    // it is the key that deletes a character.
    act_delete = new QAction(QStringLiteral("Eliminar Nota"), this);
    m_made << act_delete;
    act_delete->setShortcut(QKeySequence::Delete);
    act_delete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_parts.sidebar->tree_view->addAction(act_delete);
    on_sidebar(act_delete, &Sidebar::delete_note);
    // F2 renames where items are named: in the tree.
    act_rename = new QAction(QStringLiteral("Cambiar nombre"), this);
    m_made << act_rename;
    act_rename->setShortcut(Qt::Key_F2);
    act_rename->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_parts.sidebar->tree_view->addAction(act_rename);
    on_sidebar(act_rename, &Sidebar::rename_note_dialog);

    act_zoom_in = make_action(QStringLiteral("Zoom Texto (+)"), QKeySequence::ZoomIn);
    on_editor(act_zoom_in, &NoteEditor::textZoomIn);
    act_zoom_out = make_action(QStringLiteral("Zoom Texto (-)"), QKeySequence::ZoomOut);
    on_editor(act_zoom_out, &NoteEditor::textZoomOut);
    act_page_zoom_in = make_action(QStringLiteral("Zoom Imagen (+)"), QKeySequence(QStringLiteral("Ctrl+Shift++")));
    on_editor(act_page_zoom_in, &NoteEditor::imageZoomIn);
    act_page_zoom_out = make_action(QStringLiteral("Zoom Imagen (-)"), QKeySequence(QStringLiteral("Ctrl+Shift+-")));
    on_editor(act_page_zoom_out, &NoteEditor::imageZoomOut);

    act_bold = make_action(QStringLiteral("Negrita"), QKeySequence(QStringLiteral("Ctrl+B")));
    on_editor(act_bold, &NoteEditor::toggle_bold);
    act_italic = make_action(QStringLiteral("Cursiva"), QKeySequence(QStringLiteral("Ctrl+I")));
    on_editor(act_italic, &NoteEditor::toggle_italic);
    act_strikethrough = make_action(QStringLiteral("Tachado"), QKeySequence(QStringLiteral("Ctrl+Shift+X")));
    on_editor(act_strikethrough, &NoteEditor::toggle_strikethrough);
    act_highlight = make_action(QStringLiteral("Resaltado"), QKeySequence(QStringLiteral("Ctrl+Shift+H")));
    on_editor(act_highlight, &NoteEditor::toggle_highlight);
    for (int level = 1; level <= 3; ++level) {
        QAction *heading
            = make_action(QStringLiteral("Título %1").arg(level), QKeySequence(QStringLiteral("Ctrl+%1").arg(level)));
        connect(heading, &QAction::triggered, this, [this, level] {
            if (NoteEditor *editor = m_parts.tabbed_editor->text_editor())
                editor->toggle_header(level);
        });
        act_headings << heading;
    }
    act_code_block = make_action(QStringLiteral("Bloque de código"), QKeySequence(QStringLiteral("Ctrl+Shift+K")));
    connect(act_code_block, &QAction::triggered, this, [this] {
        if (NoteEditor *editor = m_parts.tabbed_editor->text_editor())
            editor->insert_code_block(QString());
    });

    act_close_tab = make_action(QStringLiteral("Cerrar Pestaña"), QKeySequence(QStringLiteral("Ctrl+W")));
    connect(act_close_tab, &QAction::triggered, m_parts.tabbed_editor, &TabbedEditorArea::close_current_tab);
    // Shift+Tab arrives as Backtab: both spellings of the key are taken.
    act_next_tab = make_action(QStringLiteral("Pestaña Siguiente"), QKeySequence(QStringLiteral("Ctrl+Tab")));
    connect(act_next_tab, &QAction::triggered, this, [this] { m_parts.tabbed_editor->cycle_tabs(1); });
    act_previous_tab = make_action(QStringLiteral("Pestaña Anterior"));
    act_previous_tab->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+Shift+Tab")), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
    connect(act_previous_tab, &QAction::triggered, this, [this] { m_parts.tabbed_editor->cycle_tabs(-1); });

    // Off without a dictionary; otherwise as last chosen, for every editor.
    act_spelling = make_action(QStringLiteral("Revisión ortográfica"));
    act_spelling->setCheckable(true);
    SpellingService &spelling = SpellingService::shared();
    act_spelling->setEnabled(spelling.available());
    act_spelling->setChecked(spelling.enabled());
    connect(act_spelling, &QAction::toggled, &spelling, [&spelling](bool on) {
        AppSettings::set_spelling_enabled(on);
        spelling.set_enabled(on);
    });

    act_theme = make_action(QStringLiteral("Tema"));
    connect(act_theme, &QAction::triggered, this,
            [this] { m_controllers.theme.show_theme_dialog(&m_window, m_workspace.config()); });
    act_about = make_action(QStringLiteral("Acerca de"));
    connect(act_about, &QAction::triggered, this, &ActionRegistry::show_about);

    update_mode_action_icon();
    m_parts.title_bar->add_toggle_button(act_mode_toggle);
}

QMenuBar *ActionRegistry::create_menus()
{
    // Parented to the window but never placed in it: the title bar shows its
    // menus as a pop-up.
    auto *menu_bar = new QMenuBar(&m_window);
    menu_bar->setVisible(false);
    menu_bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    menu_bar->setAccessibleName(QStringLiteral("Menú principal"));
    if (!act_save)
        return menu_bar;

    QMenu *file = menu_bar->addMenu(QStringLiteral("&Archivo"));
    file->addActions({act_new_vault, act_open_vault, act_new_note, act_new_root, act_new_folder_root});
    file->addSeparator();
    file->addActions({act_new_child, act_new_folder_child});
    file->addSeparator();
    QMenu *transfer = file->addMenu(QStringLiteral("Exportar / Importar"));
    transfer->addActions({act_export_pdf, act_export_doc});
    transfer->addSeparator();
    transfer->addAction(act_backup);
    file->addSeparator();
    file->addAction(act_attach);
    file->addSeparator();
    file->addAction(act_save);
    file->addAction(act_close_tab);
    file->addSeparator();
    file->addAction(act_exit);

    QMenu *edit = menu_bar->addMenu(QStringLiteral("&Editar"));
    edit->addActions({act_undo, act_redo});
    edit->addSeparator();
    edit->addActions({act_cut, act_copy, act_paste});
    edit->addSeparator();
    edit->addAction(act_delete);
    edit->addSeparator();
    // The tabs' own actions: their keys work wherever the window has focus.
    edit->addActions({m_parts.tabbed_editor->find_action(), m_parts.tabbed_editor->replace_action()});

    QMenu *view = menu_bar->addMenu(QStringLiteral("&Ver"));
    act_toggle_toolbar = new QAction(QStringLiteral("Barra de Formato"), this);
    m_made << act_toggle_toolbar;
    act_toggle_toolbar->setCheckable(true);
    act_toggle_toolbar->setChecked(true);
    connect(act_toggle_toolbar, &QAction::toggled, this, &ActionRegistry::toggle_editor_toolbar);
    view->addAction(act_toggle_toolbar);
    view->addSeparator();
    view->addAction(act_spelling);
    view->addSeparator();
    view->addActions({act_zoom_in, act_zoom_out});
    view->addSeparator();
    view->addActions({act_page_zoom_in, act_page_zoom_out});
    view->addSeparator();
    view->addActions({act_next_tab, act_previous_tab});

    QMenu *format = menu_bar->addMenu(QStringLiteral("&Formato"));
    format->addActions({act_bold, act_italic, act_strikethrough, act_highlight});
    format->addSeparator();
    format->addActions(act_headings);
    format->addSeparator();
    format->addAction(act_code_block);

    menu_bar->addMenu(QStringLiteral("&Herramientas"))->addAction(act_theme);
    menu_bar->addMenu(QStringLiteral("&Ayuda"))->addAction(act_about);
    return menu_bar;
}

// ---- Modes, tool bar, about ----------------------------------------------------------

void ActionRegistry::toggle_read_mode()
{
    EditorArea *pane = m_parts.tabbed_editor->get_current_editor();
    // Without a readable note there is nothing to edit: the pane stays read-only.
    if (!pane || !pane->can_edit()) {
        Q_EMIT status_message(QStringLiteral("No hay una nota abierta que se pueda editar."), 2000);
        return;
    }
    NoteEditor *editor = pane->text_editor();
    editor->setReadOnly(!editor->isReadOnly());
    update_mode_action_icon();
    Q_EMIT status_message(QStringLiteral("Modo cambiado a: %1")
                              .arg(editor->isReadOnly() ? QStringLiteral("Lectura") : QStringLiteral("Edición")),
                          2000);
}

void ActionRegistry::update_mode_action_icon()
{
    if (!act_mode_toggle)
        return;
    const NoteEditor *editor = m_parts.tabbed_editor->text_editor();
    const bool reading = editor && editor->isReadOnly();
    // Formatting is editing: in read mode the bar has nothing to offer.
    m_parts.editor_toolbar->setEnabled(!reading);
    act_mode_toggle->setIcon(
        QIcon(asset_path(reading ? QStringLiteral("icons/read.svg") : QStringLiteral("icons/edit.svg"))));
    act_mode_toggle->setToolTip(reading ? QStringLiteral("Modo Lectura (Clic para Editar)")
                                        : QStringLiteral("Modo Edición (Clic para Leer)"));
    act_mode_toggle->setText(QString());
}

void ActionRegistry::toggle_editor_toolbar(bool checked)
{
    m_parts.editor_toolbar->setVisible(checked);
}

void ActionRegistry::show_about()
{
    ModernInfo::show(&m_window, QStringLiteral("Acerca de"),
                     QStringLiteral("Nodra\n\nUna aplicación jerárquica para tomar notas.\n"
                                    "Hecha con Qt y con archivos Markdown."));
}
