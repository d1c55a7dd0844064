/*
 * Drives the backup command: show_backup_dialog checks that no backup is under way and that a
 * vault is open, asks for format and password, then for a target file, and passes them all to
 * start. start runs BackupManager on the CommandRunner's worker behind a cancellable progress
 * dialog, then shows the result and emits backup_done.
 */
#include "window/backup_controller.h"

#include "dialogs/backup_dialog.h"
#include "dialogs/modern_alert.h"
#include "dialogs/modern_info.h"
#include "storage/backup_manager.h"
#include "storage/file_manager.h"
#include "workspace/workspace.h"

#include <QDir>

#include <memory>

namespace {

// "tar" gives ".tar.gz"; any other format, including an empty one, gives ".zip".
QString extension_of(const QString &format)
{
    return format == QLatin1String("tar") ? QStringLiteral(".tar.gz") : QStringLiteral(".zip");
}

} // namespace

BackupController::BackupController(QWidget *window, Workspace &workspace, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_workspace(workspace)
    , m_runner(new CommandRunner(window, this))
{
}

BackupController::~BackupController() = default;

QString BackupController::default_file_name(const QDateTime &now, const QString &format)
{
    // The stamp is the date followed by the time to the second, then the format's extension.
    return QStringLiteral("Backup_Nodra_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) + extension_of(format);
}

void BackupController::show_backup_dialog()
{
    if (is_running()) {
        Q_EMIT status_message(QStringLiteral("Ya hay un respaldo en curso."), 4000);
        return;
    }
    const QString root = m_workspace.store().root_path();
    // An empty root means no vault is open, and the method returns without a notice.
    if (root.isEmpty())
        return;
    std::optional<QPair<QString, QString>> data = BackupDialog::ask(m_window);
    if (!data)
        return;
    const QString format = data->first;
    const QString extension = extension_of(format);
    QString path = choose_save_file(m_window, QStringLiteral("Guardar Respaldo"),
                                    QDir::home().filePath(default_file_name(QDateTime::currentDateTime(), format)),
                                    QStringLiteral("Archivo %1 (*%2)").arg(format.toUpper(), extension));
    if (path.isEmpty())
        return;
    // A name typed without the extension gets it, so "respaldo" in zip becomes "respaldo.zip".
    if (!path.endsWith(extension))
        path += extension;
    start(root, path, format, std::move(data->second));
}

void BackupController::start(const QString &root, const QString &path, const QString &format, QString password)
{
    // What the thread hands back; the password is ours to wipe once used.
    struct State
    {
        QString password;
        // Starts as a failure, so a run that never assigns a result reports an error.
        Result<QString> result = Failure::failed({});
    };
    auto state = std::make_shared<State>();
    state->password = std::move(password);

    // Maximum 0 gives a busy bar until the first report; the dialog can be cancelled.
    CommandRunner::Dialog dialog{
        QStringLiteral("Respaldo"),
        QStringLiteral("Progreso del respaldo"),
        QStringLiteral("Creando respaldo..."),
        0,
        true,
        [](int done, int total) { return QStringLiteral("Respaldando %1 de %2 archivos...").arg(done).arg(total); }};
    m_runner->run(
        dialog,
        [state, root, path, format](const CommandRunner::Progress &progress) {
            state->result = BackupManager(root).create_backup(path, format, state->password, progress);
            // The password is overwritten on the worker, once BackupManager has returned.
            state->password.fill(QChar(u'\0'));
            state->password.clear();
        },
        [this, state] {
            const Result<QString> &result = state->result;
            // Success shows the message carried by the result, cancelling shows a brief status
            // notice, and any other failure shows an alert.
            if (result)
                ModernInfo::show(m_window, QStringLiteral("Backup Completado"), result.value());
            else if (result.cancelled())
                Q_EMIT status_message(result.message(), 4000);
            else
                ModernAlert::show(m_window, QStringLiteral("Error de Backup"), result.message());
            // Emitted in all three cases, after the result has been shown.
            Q_EMIT backup_done();
        });
}
