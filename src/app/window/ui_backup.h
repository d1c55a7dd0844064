#pragma once

#include "window/command_runner.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// The window's backup command: asks for the format and password, then for
// the file, and writes the vault's archive on a worker thread behind a
// progress dialog that can cancel it. One backup runs at a time.
class UiBackupMixin : public QObject
{
    Q_OBJECT

public:
    // `window` parents the dialogs and this object; `vault_root` gives the
    // open vault's folder, or an empty string.
    UiBackupMixin(QWidget *window, std::function<QString()> vault_root);
    ~UiBackupMixin() override;

    void show_backup_dialog();
    bool is_running() const { return m_runner->is_running(); }

    // "Backup_Nodra_20261217_093005.zip" for a backup started at that time.
    static QString default_file_name(const QDateTime &now, const QString &format);

    // The file chosen in a save dialog, or an empty string; replaceable so
    // tests need no real file dialog.
    CommandRunner::SaveFileChooser choose_save_file = CommandRunner::system_save_file_chooser();

Q_SIGNALS:
    // A notice for the status bar and how long to show it, in milliseconds.
    void status_message(const QString &text, int timeout);
    // A backup has ended and its result has been shown.
    void backup_done();

private:
    void start(const QString &root, const QString &path, const QString &format, QString password);

    QWidget *m_window;
    std::function<QString()> m_vault_root;
    CommandRunner *m_runner;
};
