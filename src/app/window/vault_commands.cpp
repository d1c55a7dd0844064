#include "window/vault_commands.h"

#include "base/app_settings.h"
#include "dialogs/modern_alert.h"
#include "dialogs/modern_info.h"
#include "dialogs/modern_input.h"
#include "storage/name_rules.h"
#include "tabs/tabbed_editor_area.h"
#include "window/main_window.h"
#include "workspace/workspace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTextDocument>

namespace {

QString documents_folder()
{
    return QDir::home().filePath(QStringLiteral("Documentos"));
}

// Copies the folder tree at `from` (hidden entries included) into the new
// folder `to`. Links are not followed: a link to a folder outside the vault
// would copy that folder too.
bool copy_tree(const QString &from, const QString &to, QString &error)
{
    if (!QDir().mkpath(to)) {
        error = QStringLiteral("no se pudo crear %1").arg(to);
        return false;
    }
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        if (entry.isSymLink())
            continue;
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

VaultCommands::VaultCommands(MainWindow &window)
    : QObject(&window)
    , m_window(window)
{
    choose_folder = [](QWidget *parent, const QString &caption) {
        return QFileDialog::getExistingDirectory(parent, caption, documents_folder(), QFileDialog::ShowDirsOnly);
    };
}

QString VaultCommands::ask_folder_name(const QString &title, const QString &label)
{
    const TextAnswer answer = ModernInput::get_text(&m_window, title, label);
    const QString name = answer.text.trimmed();
    if (!answer.ok || name.isEmpty())
        return QString();
    // A name, not a path: "..", "/" and the like would put the folder elsewhere.
    if (const std::optional<QString> problem = NameRules::name_problem(name)) {
        ModernAlert::show(&m_window, QStringLiteral("Error"), QStringLiteral("Nombre no válido: %1").arg(*problem));
        return QString();
    }
    return name;
}

void VaultCommands::new_vault()
{
    const QString folder = choose_folder(&m_window, QStringLiteral("Seleccionar ubicación para la nueva bóveda"));
    if (folder.isEmpty())
        return;
    const QString name = ask_folder_name(QStringLiteral("Nueva Bóveda"), QStringLiteral("Nombre de la bóveda:"));
    if (name.isEmpty())
        return;
    const QString path = QDir(folder).filePath(name);
    if (QFileInfo::exists(path)) {
        ModernAlert::show(&m_window, QStringLiteral("Error"), QStringLiteral("Ya existe una carpeta con ese nombre."));
        return;
    }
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
    if (!folder.isEmpty())
        m_window.open_vault(folder);
}

void VaultCommands::save_note()
{
    TabbedEditorArea *tabs = m_window.tabbed_editor();
    if (!tabs)
        return;
    tabs->save_current_note();
    if (m_window.workspace()->is_draft())
        save_draft_as_vault();
}

std::optional<QString> VaultCommands::copy_draft()
{
    const QString folder = choose_folder(&m_window, QStringLiteral("Guardar Bóveda en..."));
    if (folder.isEmpty())
        return std::nullopt;
    const QString name = ask_folder_name(QStringLiteral("Guardar Bóveda"), QStringLiteral("Nombre de la carpeta:"));
    if (name.isEmpty())
        return std::nullopt;
    const QString destination = QDir(folder).filePath(name);
    if (QFileInfo::exists(destination)) {
        ModernAlert::show(&m_window, QStringLiteral("Error"), QStringLiteral("La carpeta de destino ya existe."));
        return std::nullopt;
    }
    // The draft is copied as it is on disk: every tab's edits go there first.
    if (!m_window.save_all_or_ask())
        return std::nullopt;
    QString error;
    if (!copy_tree(m_window.workspace()->vault_path(), destination, error)) {
        ModernAlert::show(&m_window, QStringLiteral("Error"),
                          QStringLiteral("No se pudo guardar la bóveda: %1").arg(error));
        return std::nullopt;
    }
    AppSettings::set_last_vault_path(destination);
    return destination;
}

void VaultCommands::save_draft_as_vault()
{
    const std::optional<QString> destination = copy_draft();
    if (!destination)
        return;
    m_window.enter_vault(*destination, false);
    ModernInfo::show(&m_window, QStringLiteral("Éxito"), QStringLiteral("Bóveda guardada en: %1").arg(*destination));
}
