/*
 * Builds the window's commands as actions, files them into a hidden menu bar, and carries out the
 * vault, save, mode and tool bar commands itself. set_targets should come before create_actions:
 * create_actions attaches the delete action to the tree and the mode button to the title bar from
 * whatever targets are present at that moment. The other commands reach the window's services
 * through the optional callbacks in ActionTargets and skip any that are unset. create_actions may
 * run again to rebuild. create_menus reads the action pointers it left behind and returns an empty
 * bar if they were never made. Sidebar choices, sidebar actions and editor notices come in through
 * the on_ handlers, and notices go out as status_message.
 */
#include "window/ui_actions.h"

#include "base/app_settings.h"
#include "base/asset_paths.h"
#include "base/log_line.h"
#include "dialogs/modern_alert.h"
#include "dialogs/modern_info.h"
#include "dialogs/modern_input.h"
#include "editor/note_editor.h"
#include "sidebar/sidebar.h"
#include "storage/name_rules.h"
#include "tabs/format_toolbar.h"
#include "tabs/tabbed_editor_area.h"
#include "window/custom_title_bar.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QTabWidget>
#include <QTreeView>

namespace {

// Every folder chooser in this class starts in this folder under the home directory.
QString documents_folder()
{
    return QDir::home().filePath(QStringLiteral("Documentos"));
}

// Copies the folder tree at `from` (hidden entries included) into the new
// folder `to`. Links are not followed: a link to a folder outside the vault
// would copy that folder too.
bool copy_tree(const QString &from, const QString &to, QString &error)
{
    // mkpath also succeeds when `to` already exists; save_as_vault checks that the destination is
    // new before calling.
    if (!QDir().mkpath(to)) {
        error = QStringLiteral("no se pudo crear %1").arg(to);
        return false;
    }
    // Each folder met is made with mkpath, which also creates any missing parents before files are
    // copied into it.
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        if (entry.isSymLink())
            continue;
        // Example: from /v, the entry /v/a/b.md has the relative path a/b.md and the target
        // to/a/b.md.
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(entry.filePath()));
        if (entry.isDir()) {
            if (!QDir().mkpath(target)) {
                error = QStringLiteral("no se pudo crear %1").arg(target);
                return false;
            }
        } else if (!QFile::copy(entry.filePath(), target)) {
            error = QStringLiteral("no se pudo copiar %1").arg(entry.filePath());
            return false;
        }
    }
    return true;
}

} // namespace

UiActionsMixin::UiActionsMixin(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    // choose_folder is a replaceable member, and every folder prompt in this class goes through
    // it. By default it opens a folders-only dialog.
    choose_folder = [](QWidget *parent, const QString &caption) {
        return QFileDialog::getExistingDirectory(parent, caption, documents_folder(), QFileDialog::ShowDirsOnly);
    };
}

void UiActionsMixin::set_targets(const ActionTargets &targets)
{
    // The whole struct is kept for its callbacks, and the three pointers are copied out so that
    // the action handlers test them before each use.
    m_targets = targets;
    m_sidebar = targets.sidebar;
    m_tabs = targets.tabs;
    m_toolbar = targets.toolbar;
    if (m_tabs) {
        // The mode button follows both a change of tab and a change in a pane's read-only state,
        // so its icon always matches the current editor.
        connect(m_tabs->tab_widget(), &QTabWidget::currentChanged, this, &UiActionsMixin::update_mode_action_icon);
        connect(m_tabs, &TabbedEditorArea::read_only_changed, this, &UiActionsMixin::update_mode_action_icon);
    }
}

QAction *UiActionsMixin::make_action(const QString &text, const QKeySequence &keys)
{
    auto *action = new QAction(text, m_window);
    // Each action made here is recorded in m_made, so that a later create_actions can remove it
    // from the window and delete it.
    m_made << action;
    // An empty key sequence leaves the action with no shortcut.
    if (!keys.isEmpty())
        action->setShortcut(keys);
    // Added to the window, the keys work although the menu bar is never shown.
    m_window->addAction(action);
    return action;
}

void UiActionsMixin::create_actions()
{
    // A rebuilt layout makes its actions anew: the old ones leave the window
    // now (their keys would clash) and are deleted once they are idle (one
    // of them may be the command that asked for the rebuild).
    for (QAction *old : std::as_const(m_made)) {
        // The check skips entries that are null.
        if (old) {
            m_window->removeAction(old);
            old->deleteLater();
        }
    }
    m_made.clear();
    // Looked up at trigger time: the current tab may have changed since.
    auto on_editor = [this](QAction *action, void (NoteEditor::*command)()) {
        // The member command is resolved against the editor that is current when the action fires.
        // Nothing happens when there is no tab area or no editor.
        connect(action, &QAction::triggered, this, [this, command] {
            if (NoteEditor *editor = m_tabs ? m_tabs->text_editor() : nullptr)
                (editor->*command)();
        });
    };
    // Same pattern for the sidebar: the command runs only while the sidebar pointer is set.
    auto on_sidebar = [this](QAction *action, void (Sidebar::*command)()) {
        connect(action, &QAction::triggered, this, [this, command] {
            if (m_sidebar)
                (m_sidebar.data()->*command)();
        });
    };

    // The vault actions call this class; the four new-note and new-folder actions call the
    // sidebar.
    act_new_vault = make_action(QStringLiteral("Nueva Bóveda..."));
    connect(act_new_vault, &QAction::triggered, this, &UiActionsMixin::new_vault);
    act_open_vault = make_action(QStringLiteral("Abrir Bóveda..."));
    connect(act_open_vault, &QAction::triggered, this, &UiActionsMixin::open_vault);
    act_new_root = make_action(QStringLiteral("Nueva Nota Raíz"));
    on_sidebar(act_new_root, &Sidebar::add_root_note);
    act_new_folder_root = make_action(QStringLiteral("Nueva Carpeta Raíz"));
    on_sidebar(act_new_folder_root, &Sidebar::add_root_folder);
    act_new_child = make_action(QStringLiteral("Nueva Nota Hija"));
    on_sidebar(act_new_child, &Sidebar::add_child_note);
    act_new_folder_child = make_action(QStringLiteral("Nueva Carpeta Hija"));
    on_sidebar(act_new_folder_child, &Sidebar::add_child_folder);

    // Made with no text: update_mode_action_icon gives it an icon and a tooltip, and the title bar
    // shows it as a button.
    act_mode_toggle = make_action(QString());
    connect(act_mode_toggle, &QAction::triggered, this, &UiActionsMixin::toggle_read_mode);

    act_export_pdf = make_action(QStringLiteral("Exportar PDF"));
    connect(act_export_pdf, &QAction::triggered, this, [this] {
        // The menu export passes the current note id, or an empty string when there is no tab
        // area; the sidebar's export passes its own note instead.
        if (m_targets.export_note_pdf)
            m_targets.export_note_pdf(m_tabs ? m_tabs->current_note_id() : QString());
    });
    act_export_doc = make_action(QStringLiteral("Exportar Documento..."));
    connect(act_export_doc, &QAction::triggered, this, [this] {
        if (m_targets.export_note_doc)
            m_targets.export_note_doc();
    });
    act_backup = make_action(QStringLiteral("Crear Respaldo..."));
    connect(act_backup, &QAction::triggered, this, [this] {
        if (m_targets.show_backup_dialog)
            m_targets.show_backup_dialog();
    });

    act_attach = make_action(QStringLiteral("Adjuntar Archivo..."));
    connect(act_attach, &QAction::triggered, this, [this] {
        if (m_tabs)
            m_tabs->attach_file();
    });
    // QKeySequence::Save and the other standard keys map to each platform's usual shortcut, for
    // example Ctrl+S on Windows and Linux.
    act_save = make_action(QStringLiteral("Guardar Nota"), QKeySequence::Save);
    connect(act_save, &QAction::triggered, this, &UiActionsMixin::on_save_triggered);
    act_exit = make_action(QStringLiteral("Salir"), QKeySequence::Quit);
    // Exit closes the window rather than quitting outright, so the window's own close handling
    // runs.
    connect(act_exit, &QAction::triggered, m_window, &QWidget::close);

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
    act_delete = new QAction(QStringLiteral("Eliminar Nota"), m_window);
    // Not made with make_action: it is recorded for the rebuild but not added to the window. With
    // WidgetWithChildrenShortcut it fires only while focus is inside the widget it is added to,
    // the tree view below.
    m_made << act_delete;
    act_delete->setShortcut(QKeySequence::Delete);
    act_delete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // When there is no sidebar at this moment, the action is attached to no tree.
    if (m_sidebar)
        m_sidebar->tree_view->addAction(act_delete);
    on_sidebar(act_delete, &Sidebar::delete_note);

    act_zoom_in = make_action(QStringLiteral("Zoom Texto (+)"), QKeySequence::ZoomIn);
    on_editor(act_zoom_in, &NoteEditor::textZoomIn);
    act_zoom_out = make_action(QStringLiteral("Zoom Texto (-)"), QKeySequence::ZoomOut);
    on_editor(act_zoom_out, &NoteEditor::textZoomOut);
    // The page zoom uses Ctrl+Shift with + and -, keeping it apart from the standard text zoom
    // keys above.
    act_page_zoom_in = make_action(QStringLiteral("Zoom Imagen (+)"), QKeySequence(QStringLiteral("Ctrl+Shift++")));
    on_editor(act_page_zoom_in, &NoteEditor::imageZoomIn);
    act_page_zoom_out = make_action(QStringLiteral("Zoom Imagen (-)"), QKeySequence(QStringLiteral("Ctrl+Shift+-")));
    on_editor(act_page_zoom_out, &NoteEditor::imageZoomOut);

    act_theme = make_action(QStringLiteral("Tema"));
    connect(act_theme, &QAction::triggered, this, [this] {
        if (m_targets.show_theme_dialog)
            m_targets.show_theme_dialog();
    });
    act_about = make_action(QStringLiteral("Acerca de"));
    connect(act_about, &QAction::triggered, this, &UiActionsMixin::show_about);

    // Sets the mode button's icon for the current tab before the title bar adds the button.
    update_mode_action_icon();
    if (m_targets.title_bar)
        m_targets.title_bar->add_toggle_button(act_mode_toggle);
}

QMenuBar *UiActionsMixin::create_menus()
{
    // Parented to the window but never placed in it: the title bar shows its
    // menus as a pop-up.
    auto *menu_bar = new QMenuBar(m_window);
    menu_bar->setVisible(false);
    menu_bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    menu_bar->setAccessibleName(QStringLiteral("Menú principal"));
    // Without an earlier create_actions the action pointers are null, so the bar is returned empty
    // rather than filled with nulls.
    if (!act_save)
        return menu_bar;

    QMenu *file = menu_bar->addMenu(QStringLiteral("&Archivo"));
    file->addActions({act_new_vault, act_open_vault, act_new_root, act_new_folder_root});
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
    file->addSeparator();
    file->addAction(act_exit);

    QMenu *edit = menu_bar->addMenu(QStringLiteral("&Editar"));
    edit->addActions({act_undo, act_redo});
    edit->addSeparator();
    edit->addActions({act_cut, act_copy, act_paste});
    edit->addSeparator();
    edit->addAction(act_delete);

    QMenu *view = menu_bar->addMenu(QStringLiteral("&Ver"));
    // The tool bar toggle is made here rather than in create_actions. It starts checked, and
    // toggled passes each new state to toggle_editor_toolbar.
    act_toggle_toolbar = new QAction(QStringLiteral("Barra de Formato"), m_window);
    m_made << act_toggle_toolbar;
    act_toggle_toolbar->setCheckable(true);
    act_toggle_toolbar->setChecked(true);
    connect(act_toggle_toolbar, &QAction::toggled, this, &UiActionsMixin::toggle_editor_toolbar);
    view->addAction(act_toggle_toolbar);
    view->addSeparator();
    view->addActions({act_zoom_in, act_zoom_out});
    view->addSeparator();
    view->addActions({act_page_zoom_in, act_page_zoom_out});

    menu_bar->addMenu(QStringLiteral("&Herramientas"))->addAction(act_theme);
    menu_bar->addMenu(QStringLiteral("&Ayuda"))->addAction(act_about);
    return menu_bar;
}

// ---- Vaults ------------------------------------------------------------------------

QString UiActionsMixin::ask_folder_name(const QString &title, const QString &label)
{
    // Leading and trailing spaces are dropped. A cancelled dialog and a blank name both give an
    // empty string, which callers take as giving up.
    const TextAnswer answer = ModernInput::get_text(m_window, title, label);
    const QString name = answer.text.trimmed();
    if (!answer.ok || name.isEmpty())
        return QString();
    // A name, not a path: "..", "/" and the like would put the folder elsewhere.
    if (const std::optional<QString> problem = NameRules::name_problem(name)) {
        // The alert names the problem NameRules reports, and the empty result then stops the
        // caller just as a cancel would.
        ModernAlert::show(m_window, QStringLiteral("Error"), QStringLiteral("Nombre no válido: %1").arg(*problem));
        return QString();
    }
    return name;
}

void UiActionsMixin::new_vault()
{
    const QString folder = choose_folder(m_window, QStringLiteral("Seleccionar ubicación para la nueva bóveda"));
    if (folder.isEmpty())
        return;
    const QString name = ask_folder_name(QStringLiteral("Nueva Bóveda"), QStringLiteral("Nombre de la bóveda:"));
    if (name.isEmpty())
        return;
    // Example: the folder /home/u/Documentos and the name Trabajo give /home/u/Documentos/Trabajo.
    const QString path = QDir(folder).filePath(name);
    // An existing file or folder with that name stops creation before anything is written.
    if (QFileInfo::exists(path)) {
        ModernAlert::show(m_window, QStringLiteral("Error"), QStringLiteral("Ya existe una carpeta con ese nombre."));
        return;
    }
    // mkdir makes only the named folder, and it fails if that folder already exists. The two
    // subfolders are then made inside it, before the vault is loaded.
    if (!QDir(folder).mkdir(name) || !QDir(path).mkpath(QStringLiteral(".obsidian"))
        || !QDir(path).mkpath(QStringLiteral("images"))) {
        ModernAlert::show(m_window, QStringLiteral("Error"),
                          QStringLiteral("No se pudo crear la bóveda: no se pudo crear la carpeta %1").arg(path));
        return;
    }
    // The new vault is loaded before the success notice is shown.
    if (m_targets.load_vault)
        m_targets.load_vault(path);
    ModernInfo::show(m_window, QStringLiteral("Éxito"), QStringLiteral("Bóveda creada: %1").arg(name));
}

void UiActionsMixin::open_vault()
{
    const QString folder = choose_folder(m_window, QStringLiteral("Abrir Bóveda (Seleccionar Carpeta)"));
    // A cancelled chooser returns an empty string, and then nothing is loaded.
    if (!folder.isEmpty() && m_targets.load_vault)
        m_targets.load_vault(folder);
}

void UiActionsMixin::save_as_vault()
{
    const QString folder = choose_folder(m_window, QStringLiteral("Guardar Bóveda en..."));
    if (folder.isEmpty())
        return;
    const QString name = ask_folder_name(QStringLiteral("Guardar Bóveda"), QStringLiteral("Nombre de la carpeta:"));
    if (name.isEmpty())
        return;
    const QString destination = QDir(folder).filePath(name);
    if (QFileInfo::exists(destination)) {
        ModernAlert::show(m_window, QStringLiteral("Error"), QStringLiteral("La carpeta de destino ya existe."));
        return;
    }
    QString error;
    // copy_tree fills `error` when it fails. When vault_path is unset, the copy is not attempted
    // and `error` stays empty.
    if (!m_targets.vault_path || !copy_tree(m_targets.vault_path(), destination, error)) {
        ModernAlert::show(m_window, QStringLiteral("Error"),
                          QStringLiteral("No se pudo guardar la bóveda: %1").arg(error));
        return;
    }
    // After a successful copy the window switches to the copy, so further edits go to the new
    // folder rather than the draft.
    if (m_targets.switch_vault)
        m_targets.switch_vault(destination);
    ModernInfo::show(m_window, QStringLiteral("Éxito"), QStringLiteral("Bóveda guardada en: %1").arg(destination));
}

void UiActionsMixin::on_save_triggered()
{
    if (!m_tabs)
        return;
    // The draft is copied as it is on disk: the note on screen goes there first.
    m_tabs->save_current_note();
    // Only a draft vault goes on to the save-as steps; in a normal vault, saving the note is all
    // that happens.
    if (m_targets.is_draft && m_targets.is_draft())
        save_as_vault();
}

// ---- Sidebar and status ------------------------------------------------------------

void UiActionsMixin::on_sidebar_note_selected(const QString &note_id, bool is_folder, const QString &)
{
    if (!m_tabs)
        return;
    // Example: "proyectos/ideas/lista" gives the tab title "lista".
    const QString title = note_id.section(QLatin1Char('/'), -1);
    EditorArea *pane = m_tabs->get_current_editor();
    // The current pane saves before the choice, and keeps_edits decides from the save's outcome
    // whether the tab's edits would be lost by loading over it.
    const EditorArea::SaveOutcome outcome = pane ? pane->save() : EditorArea::SaveOutcome::NoNote;
    if (EditorArea::keeps_edits(outcome)) {
        // Loading over the tab would throw away edits that exist nowhere else.
        m_tabs->open_note_in_new_tab(note_id, is_folder, title);
        Q_EMIT status_message(
            QStringLiteral("La nota anterior tiene cambios sin guardar: se abrió la nueva en otra pestaña."), 6000);
    } else {
        m_tabs->load_note(note_id, is_folder, title);
    }
    // Folders are not remembered. The last note for each vault is what the next start-up's splash
    // announces.
    if (!is_folder && m_targets.vault_path)
        AppSettings::set_last_note_for_vault(m_targets.vault_path(), note_id);
    update_mode_action_icon();
}

void UiActionsMixin::on_sidebar_action(const QString &action, const QString &note_id)
{
    // note_deleted makes the tabs drop the deleted note, export_pdf reuses the export callback
    // with the sidebar's note, and any other action is only logged.
    if (action == QLatin1String("note_deleted")) {
        if (m_tabs)
            m_tabs->forget_note(note_id);
        return;
    }
    if (action == QLatin1String("export_pdf")) {
        if (m_targets.export_note_pdf)
            m_targets.export_note_pdf(note_id);
        return;
    }
    log_line(QStringLiteral("DEBUG: sidebar action %1 for %2").arg(action, note_id));
}

void UiActionsMixin::on_editor_status(const QString &text, int timeout)
{
    // A negative timeout is raised to 0 before it is passed on.
    Q_EMIT status_message(text, std::max(timeout, 0));
}

// ---- Modes, tool bar, about ----------------------------------------------------------

void UiActionsMixin::toggle_read_mode()
{
    EditorArea *pane = m_tabs ? m_tabs->get_current_editor() : nullptr;
    // Without a readable note there is nothing to edit: the pane stays read-only.
    if (!pane || !pane->can_edit()) {
        Q_EMIT status_message(QStringLiteral("No hay una nota abierta que se pueda editar."), 2000);
        return;
    }
    NoteEditor *editor = pane->text_editor();
    // Only the current pane's editor changes mode; the button's icon and the notice both read the
    // new state back from it.
    editor->setReadOnly(!editor->isReadOnly());
    update_mode_action_icon();
    Q_EMIT status_message(QStringLiteral("Modo cambiado a: %1")
                              .arg(editor->isReadOnly() ? QStringLiteral("Lectura") : QStringLiteral("Edición")),
                          2000);
}

void UiActionsMixin::update_mode_action_icon()
{
    if (!act_mode_toggle)
        return;
    const NoteEditor *editor = m_tabs ? m_tabs->text_editor() : nullptr;
    // No editor counts as edit mode for the icon.
    const bool reading = editor && editor->isReadOnly();
    act_mode_toggle->setIcon(
        QIcon(asset_path(reading ? QStringLiteral("icons/read.svg") : QStringLiteral("icons/edit.svg"))));
    act_mode_toggle->setToolTip(reading ? QStringLiteral("Modo Lectura (Clic para Editar)")
                                        : QStringLiteral("Modo Edición (Clic para Leer)"));
    // The text is cleared on every call so the button shows only the icon, and the tooltip carries
    // the words.
    act_mode_toggle->setText(QString());
}

void UiActionsMixin::toggle_editor_toolbar(bool checked)
{
    // Without a tool bar the check mark still changes, but nothing is shown or hidden.
    if (m_toolbar)
        m_toolbar->setVisible(checked);
}

void UiActionsMixin::show_about()
{
    ModernInfo::show(m_window, QStringLiteral("Acerca de"),
                     QStringLiteral("Nodra\n\nUna aplicación jerárquica para tomar notas.\n"
                                    "Hecha con Qt y con archivos Markdown."));
}
