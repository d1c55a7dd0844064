#pragma once

#include <QMainWindow>

class QLabel;
class QProgressBar;
class WarmupWorker;

// The small window shown from the first moment of start-up until the main
// window is ready, following the warm-up thread's progress.
class SplashWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit SplashWindow(QWidget *parent = nullptr);

    void start_warmup();
    void set_status(const QString &text);
    void show_loading_note(const QString &note_name);

    WarmupWorker *warmup() const { return m_worker; }

private:
    QLabel *m_status_label = nullptr;
    QProgressBar *m_progress = nullptr;
    WarmupWorker *m_worker = nullptr;
};
