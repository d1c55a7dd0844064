/*
 * Runs one long command at a time: run shows the progress dialog, shares a stop flag with the work
 * and starts it on a one-thread pool. Each progress call passes a report back to the runner and
 * returns whether to go on. When the work returns, the finishing step closes the dialog, clears
 * the running state and calls the caller's done.
 */
#include "window/command_runner.h"

#include "base/background.h"
#include "dialogs/progress_dialog.h"

#include <QFileDialog>
#include <QProgressDialog>
#include <QThreadPool>

CommandRunner::SaveFileChooser CommandRunner::system_save_file_chooser()
{
    return [](QWidget *parent, const QString &caption, const QString &start, const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, start, filter);
    };
}

CommandRunner::CommandRunner(QWidget *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_worker(std::make_unique<QThreadPool>())
{
    // A single thread makes commands queue behind one another instead of running together.
    m_worker->setMaxThreadCount(1);
}

CommandRunner::~CommandRunner()
{
    // The window is closing: the work stops where it can and leaves nothing
    // half-written.
    if (m_stop)
        *m_stop = true;
    // Blocks until the current work returns, which the stop flag hastens.
    m_worker->waitForDone();
}

void CommandRunner::run(const Dialog &dialog, std::function<void(const Progress &)> work, std::function<void()> done)
{
    // The flag is shared with the worker, which may still be reporting when
    // the runner has already let go of it.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    // Pressing Cancelar and destroying the runner both set this same flag.
    m_stop = stop;
    m_label_for = dialog.label_for;
    QProgressDialog *progress = show_progress_dialog(m_window, dialog.title, dialog.accessible_name, dialog.label,
                                                     dialog.maximum, dialog.cancellable);
    m_dialog = progress;
    // Cancelling only sets the flag; the work has to see false from its progress callback and stop
    // by itself.
    connect(progress, &QProgressDialog::canceled, this, [this] {
        if (m_stop)
            *m_stop = true;
        if (m_dialog)
            m_dialog->setLabelText(QStringLiteral("Cancelando..."));
    });

    m_running = true;
    const QPointer<CommandRunner> self(this);
    Background::run(
        *m_worker, this,
        [self, stop, work = std::move(work)] {
            work([self, stop](int done_count, int total) {
                Background::deliver(self, [stop, done_count, total](CommandRunner &runner) {
                    // Reports arriving after a cancel are dropped, so they do not overwrite the
                    // "Cancelando..." label.
                    if (!*stop)
                        runner.report(done_count, total);
                });
                // The answer comes from the flag itself, not from whether the report reached the
                // dialog.
                return !*stop;
            });
        },
        [progress, done = std::move(done)](CommandRunner &runner) {
            progress->close();
            progress->deleteLater();
            runner.m_running = false;
            // Drops only the runner's share; the worker's copy keeps the flag alive.
            runner.m_stop.reset();
            runner.m_label_for = {};
            done();
        });
}

void CommandRunner::report(int done, int total)
{
    if (!m_dialog)
        return;
    // A positive total turns the busy bar into a measured one; done 3 of total 10 shows 30%.
    m_dialog->setMaximum(total);
    m_dialog->setValue(done);
    // With no label_for, or an empty label, the previous text stays.
    if (m_label_for) {
        if (const QString label = m_label_for(done, total); !label.isEmpty())
            m_dialog->setLabelText(label);
    }
}
