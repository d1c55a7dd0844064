#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QProgressDialog;
class QThreadPool;
class QWidget;

// Runs the window's long commands (exports, backups) one at a time on a
// worker behind a window-modal progress dialog. The work gets a
// progress callback that may be called from its thread: each call updates
// the dialog and answers whether to go on, false once "Cancelar" has been
// pressed or the window is closing. Destroying the runner stops the work and
// waits for its thread, so no thread outlives what it reports to.
class CommandRunner : public QObject
{
    Q_OBJECT

public:
    using Progress = std::function<bool(int done, int total)>;

    struct Dialog
    {
        QString title;
        QString accessible_name;
        QString label;
        int maximum = 0; // 0 shows a busy bar
        bool cancellable = false;
        // The label after a progress report; an empty text keeps the last one.
        std::function<QString(int done, int total)> label_for = {};
    };

    // The file chosen in a save dialog, or an empty string.
    using SaveFileChooser
        = std::function<QString(QWidget *parent, const QString &caption, const QString &start, const QString &filter)>;
    static SaveFileChooser system_save_file_chooser();

    // `window` parents the progress dialogs; `parent` owns the runner.
    CommandRunner(QWidget *window, QObject *parent);
    ~CommandRunner() override;

    bool is_running() const { return m_running; }

    // `work` runs on a worker thread; once it has returned and the dialog is
    // closed, `done` runs on the window's thread.
    void run(const Dialog &dialog, std::function<void(const Progress &)> work, std::function<void()> done);

private:
    void report(int done, int total);

    QWidget *m_window;
    // One thread, owned: the destructor waits for the command under way.
    std::unique_ptr<QThreadPool> m_worker;
    bool m_running = false;
    QPointer<QProgressDialog> m_dialog;
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::function<QString(int, int)> m_label_for;
};
