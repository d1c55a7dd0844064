/*
 * Carries out the vault commands for MainWindow. ask_new_vault_place is the shared first step of
 * new_vault and copy_draft: a folder from choose_folder, a trimmed name from ModernInput checked
 * by NameRules, and a refusal when that path already exists. new_vault then makes the folder with
 * its .obsidian and images subfolders before calling prepare_to_leave and enter_vault. copy_draft
 * saves every tab, copies the draft's folder with copy_tree and records the copy as the last
 * vault, and save_draft_as_vault opens it.
 */
#include "window/vault_commands.h"

#include "base/app_settings.h"
#include "dialogs/create_vault_dialog.h"
#include "dialogs/modern_alert.h"
#include "dialogs/modern_info.h"
#include "dialogs/modern_input.h"
#include "storage/name_rules.h"
#include "storage/tree_copy.h"
#include "tabs/tabbed_editor_area.h"
#include "window/main_window.h"
#include "workspace/workspace.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTextDocument>

VaultCommands::VaultCommands(MainWindow &window)
    : QObject(&window)
    , m_window(window)
{
    // The dialog starts in default_vault_folder and lists folders only.
    choose_folder = [](QWidget *parent, const QString &caption) {
        return QFileDialog::getExistingDirectory(parent, caption, default_vault_folder(), QFileDialog::ShowDirsOnly);
    };
}

std::optional<VaultCommands::NewVaultPlace> VaultCommands::ask_new_vault_place(const NewVaultPrompts &prompts)
{
    const QString folder = choose_folder(&m_window, prompts.folder_caption);
    if (folder.isEmpty())
        return std::nullopt;
    const TextAnswer answer = ModernInput::get_text(&m_window, prompts.name_title, prompts.name_label);
    const QString name = answer.text.trimmed();
    // A cancelled dialog and a name of only spaces both end here without any message.
    if (!answer.ok || name.isEmpty())
        return std::nullopt;
    // A name, not a path: "..", "/" and the like would put the folder elsewhere.
    if (const std::optional<QString> problem = NameRules::name_problem(name)) {
        ModernAlert::show(&m_window, QStringLiteral("Error"), QStringLiteral("Nombre no válido: %1").arg(*problem));
        return std::nullopt;
    }
    // A folder "Vaults" and the name "Notas" give "Vaults/Notas".
    const QString path = QDir(folder).filePath(name);
    // Never into a folder of the user's: the new vault's folder is made, or copied, anew.
    if (QFileInfo::exists(path)) {
        ModernAlert::show(&m_window, QStringLiteral("Error"), prompts.taken_message);
        return std::nullopt;
    }
    return NewVaultPlace{folder, name, path};
}

void VaultCommands::new_vault()
{
    const std::optional<NewVaultPlace> place = ask_new_vault_place(
        {QStringLiteral("Seleccionar ubicación para la nueva bóveda"), QStringLiteral("Nueva Bóveda"),
         QStringLiteral("Nombre de la bóveda:"), QStringLiteral("Ya existe una carpeta con ese nombre.")});
    if (!place)
        return;
    const QString &folder = place->folder;
    const QString &name = place->name;
    const QString &path = place->path;
    // The vault folder is made first and its two subfolders inside it; any step that returns false
    // reports the vault's full path.
    if (!QDir(folder).mkdir(name) || !QDir(path).mkpath(QStringLiteral(".obsidian"))
        || !QDir(path).mkpath(QStringLiteral("images"))) {
        ModernAlert::show(&m_window, QStringLiteral("Error"),
                          QStringLiteral("No se pudo crear la bóveda: no se pudo crear la carpeta %1").arg(path));
        return;
    }
    // Made before the open vault is left: once its edits are dealt with
    // (perhaps dropped at the user's word), the new vault opens for sure.
    // When the user stays, the folders just made (still empty) go again.
    if (!m_window.prepare_to_leave()) {
        // rmdir removes only empty folders, so the subfolders go before the vault folder, and
        // anything not empty is left.
        QDir(path).rmdir(QStringLiteral(".obsidian"));
        QDir(path).rmdir(QStringLiteral("images"));
        QDir(folder).rmdir(name);
        return;
    }
    m_window.enter_vault(path, false);
    ModernInfo::show(&m_window, QStringLiteral("Éxito"), QStringLiteral("Bóveda creada: %1").arg(name));
}

void VaultCommands::open_vault()
{
    const QString folder = choose_folder(&m_window, QStringLiteral("Abrir Bóveda (Seleccionar Carpeta)"));
    // An empty answer means the dialog was cancelled, and the open vault stays.
    if (!folder.isEmpty())
        m_window.open_vault(folder);
}

void VaultCommands::save_note()
{
    TabbedEditorArea *tabs = m_window.tabbed_editor();
    if (!tabs)
        return;
    tabs->save_current_note();
    // The current tab is saved first, so cancelling the question that follows still leaves the
    // note saved in the draft.
    if (m_window.workspace()->is_draft())
        save_draft_as_vault();
}

std::optional<QString> VaultCommands::copy_draft()
{
    const std::optional<NewVaultPlace> place = ask_new_vault_place(
        {QStringLiteral("Guardar Bóveda en..."), QStringLiteral("Guardar Bóveda"),
         QStringLiteral("Nombre de la carpeta:"), QStringLiteral("La carpeta de destino ya existe.")});
    if (!place)
        return std::nullopt;
    // The place is asked for before any tab is saved, so a cancelled or refused name saves
    // nothing.
    const QString &destination = place->path;
    // The draft is copied as it is on disk: every tab's edits go there first.
    if (!m_window.save_all_or_ask())
        return std::nullopt;
    if (const Result<void> copied = copy_tree(m_window.workspace()->vault_path(), destination); !copied) {
        ModernAlert::show(&m_window, QStringLiteral("Error"),
                          QStringLiteral("No se pudo guardar la bóveda: %1").arg(copied.message()));
        return std::nullopt;
    }
    // Recorded here so the next start opens the copy even when the caller does not enter it.
    AppSettings::set_last_vault_path(destination);
    return destination;
}

void VaultCommands::save_draft_as_vault()
{
    const std::optional<QString> destination = copy_draft();
    if (!destination)
        return;
    // Reached only after the copy has succeeded; on failure the draft stays open.
    m_window.enter_vault(*destination, false);
    ModernInfo::show(&m_window, QStringLiteral("Éxito"), QStringLiteral("Bóveda guardada en: %1").arg(*destination));
}
