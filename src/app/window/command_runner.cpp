#include "window/command_runner.h"

#include "dialogs/progress_dialog.h"

#include <QFileDialog>
#include <QProgressDialog>
#include <QThread>

CommandRunner::SaveFileChooser CommandRunner::system_save_file_chooser()
{
    return [](QWidget *parent, const QString &caption, const QString &start, const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, start, filter);
    };
}

CommandRunner::CommandRunner(QWidget *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
}

CommandRunner::~CommandRunner()
{
    // The window is closing: the work stops where it can and leaves nothing
    // half-written.
    if (m_stop)
        *m_stop = true;
    if (m_worker)
        m_worker->wait();
}

void CommandRunner::run(const Dialog &dialog, std::function<void(const Progress &)> work, std::function<void()> done)
{
    // The flag is shared with the thread, which may still be reporting when
    // the runner has already let go of it.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stop = stop;
    const QPointer<CommandRunner> self = this;
    QThread *worker = QThread::create([self, stop, work = std::move(work)] {
        work([self, stop](int done_count, int total) {
            QMetaObject::invokeMethod(
                self,
                [self, stop, done_count, total] {
                    if (self && !*stop)
                        self->report(done_count, total);
                },
                Qt::QueuedConnection);
            return !*stop;
        });
    });
    run(dialog, worker, std::move(done));
}

void CommandRunner::run(const Dialog &dialog, QThread *worker, std::function<void()> done)
{
    if (!m_stop)
        m_stop = std::make_shared<std::atomic<bool>>(false);
    m_label_for = dialog.label_for;
    QProgressDialog *progress = show_progress_dialog(m_window, dialog.title, dialog.accessible_name, dialog.label,
                                                     dialog.maximum, dialog.cancellable);
    m_dialog = progress;
    connect(progress, &QProgressDialog::canceled, this, [this] {
        if (m_stop)
            *m_stop = true;
        if (m_dialog)
            m_dialog->setLabelText(QStringLiteral("Cancelando..."));
    });

    worker->setParent(this);
    m_worker = worker;
    connect(worker, &QThread::finished, this, [this, worker, progress, done = std::move(done)] {
        progress->close();
        progress->deleteLater();
        worker->wait();
        worker->deleteLater();
        m_worker = nullptr;
        m_stop.reset();
        m_label_for = {};
        done();
    });
    worker->start();
}

void CommandRunner::report(int done, int total)
{
    if (!m_dialog)
        return;
    m_dialog->setMaximum(total);
    m_dialog->setValue(done);
    if (m_label_for) {
        if (const QString label = m_label_for(done, total); !label.isEmpty())
            m_dialog->setLabelText(label);
    }
}
