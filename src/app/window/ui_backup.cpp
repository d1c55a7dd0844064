/*
 * Runs the vault backup from the window. show_backup_dialog refuses while a backup runs, asks
 * BackupDialog for the format and password, then asks for a save path that gets the format's
 * extension, and passes all of it to start. start shares one BackupState between the GUI thread
 * and a QThread that runs BackupManager::create_backup. Progress reaches the progress dialog
 * through queued calls, and the dialog's cancel button sets the shared flag that the progress
 * callback returns. When the thread finishes, the result is shown according to its status, the
 * worker and cancel handle are dropped, and backup_done is emitted.
 */
#include "window/ui_backup.h"

#include "dialogs/backup_dialog.h"
#include "dialogs/modern_alert.h"
#include "dialogs/modern_info.h"
#include "dialogs/progress_dialog.h"
#include "storage/backup_manager.h"

#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>

namespace {

// "tar" gives ".tar.gz"; any other format string, including an unexpected one, gives ".zip".
QString extension_of(const QString &format)
{
    return format == QLatin1String("tar") ? QStringLiteral(".tar.gz") : QStringLiteral(".zip");
}

// What the backup's thread hands back to the window.
struct BackupState
{
    // Set on the GUI thread (cancel button, destructor) and read on the worker through the
    // progress callback, so it is atomic.
    std::atomic<bool> cancel = false;
    QString password;
    // Written by the worker; read on the GUI thread only in the finished handler, after the
    // thread's function has returned.
    BackupManager::Result result;
};

} // namespace

UiBackupMixin::UiBackupMixin(QWidget *window, std::function<QString()> vault_root)
    : QObject(window)
    , m_window(window)
    , m_vault_root(std::move(vault_root))
{
    choose_save_file = [](QWidget *parent, const QString &caption, const QString &start, const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, start, filter);
    };
}

UiBackupMixin::~UiBackupMixin()
{
    // The window is closing: the backup stops and leaves no partial archive.
    if (m_cancel)
        *m_cancel = true;
    // Waiting keeps the thread from outliving this object, which its progress callback posts to.
    if (m_worker)
        m_worker->wait();
}

QString UiBackupMixin::default_file_name(const QDateTime &now, const QString &format)
{
    // The stamp runs from year down to second with fixed widths, so names of backups from the same
    // format sort by the time they were started.
    return QStringLiteral("Backup_Nodra_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) + extension_of(format);
}

void UiBackupMixin::show_backup_dialog()
{
    if (is_running()) {
        Q_EMIT status_message(QStringLiteral("Ya hay un respaldo en curso."), 4000);
        return;
    }
    const QString root = m_vault_root();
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
    // A name typed without the extension, such as "copia" for zip, becomes "copia.zip"; one
    // already ending in ".zip" is kept as it is.
    if (!path.endsWith(extension))
        path += extension;
    start(root, path, format, std::move(data->second));
}

void UiBackupMixin::start(const QString &root, const QString &path, const QString &format, QString password)
{
    auto state = std::make_shared<BackupState>();
    state->password = std::move(password);
    // Aliasing constructor: m_cancel points at the flag but shares ownership of the whole state,
    // so the flag stays alive while either this object or the thread's lambdas hold it.
    m_cancel = std::shared_ptr<std::atomic<bool>>(state, &state->cancel);

    QProgressDialog *dialog
        = show_progress_dialog(m_window, QStringLiteral("Respaldo"), QStringLiteral("Progreso del respaldo"),
                               QStringLiteral("Creando respaldo..."), 0, true);
    // The dialog can be gone before queued progress calls run, so every later use goes through
    // this guarded pointer.
    QPointer<QProgressDialog> shown = dialog;
    connect(dialog, &QProgressDialog::canceled, this, [state, shown] {
        state->cancel = true;
        if (shown)
            shown->setLabelText(QStringLiteral("Cancelando..."));
    });

    QThread *worker = QThread::create([this, state, root, path, format, shown] {
        auto progress = [this, state, shown](int done, int total) {
            // With this object as context, the lambda runs on its thread, the GUI thread, since
            // the worker must not touch widgets.
            QMetaObject::invokeMethod(
                this,
                [state, shown, done, total] {
                    // Updates are dropped after cancel, so the "Cancelando..." label stays up.
                    if (!shown || state->cancel)
                        return;
                    shown->setMaximum(total);
                    shown->setValue(done);
                    shown->setLabelText(QStringLiteral("Respaldando %1 de %2 archivos...").arg(done).arg(total));
                },
                Qt::QueuedConnection);
            // Reports false to create_backup once cancel has been set.
            return !state->cancel;
        };
        state->result = BackupManager(root).create_backup(path, format, state->password, progress);
        // Our copy of the secret goes as soon as it has been used.
        state->password.fill(QChar(u'\0'));
        state->password.clear();
    });
    worker->setParent(this);
    m_worker = worker;
    connect(worker, &QThread::finished, this, [this, worker, dialog, state] {
        dialog->close();
        dialog->deleteLater();
        const BackupManager::Result &result = state->result;
        switch (result.status) {
        case BackupManager::Result::Status::Written:
            ModernInfo::show(m_window, QStringLiteral("Backup Completado"), result.message);
            break;
        case BackupManager::Result::Status::Cancelled:
            Q_EMIT status_message(result.message, 4000);
            break;
        case BackupManager::Result::Status::Failed:
            ModernAlert::show(m_window, QStringLiteral("Error de Backup"), result.message);
            break;
        }
        // finished comes from the thread just before it ends; the wait makes sure it has returned
        // before it is scheduled for deletion.
        worker->wait();
        worker->deleteLater();
        m_worker = nullptr;
        m_cancel.reset();
        Q_EMIT backup_done();
    });
    worker->start();
}
