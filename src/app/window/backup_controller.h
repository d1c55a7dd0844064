#pragma once

#include "window/command_runner.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;
class Workspace;

// The window's backup command: asks for the format and password, then for
// the file, and writes the vault's archive on a worker thread behind a
// progress dialog that can cancel it. One backup runs at a time.
class BackupController : public QObject
{
    Q_OBJECT

public:
    // `window` parents the dialogs; the vault backed up is `workspace`'s.
    BackupController(QWidget *window, Workspace &workspace, QObject *parent = nullptr);
    ~BackupController() override;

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
    Workspace &m_workspace;
    CommandRunner *m_runner;
};
