#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class MainWindow;
class QApplication;
class SplashWindow;

// Drives start-up from the splash to the main window: warm-up on a worker
// thread, the choice of vault (remembered, first-run dialog or draft), the
// main window built hidden while it loads its first note, and the hand-over
// no sooner than the splash's minimum time.
class StartupSequence : public QObject
{
    Q_OBJECT

public:
    StartupSequence();
    ~StartupSequence() override;

    // Names, desktop file, icon and style of the application object.
    static void configure_application(QApplication &app);
    // Qt's own texts in Spanish; the translator is owned by `app`.
    static void install_spanish_qt_texts(QApplication &app);

    // Shows the splash and schedules the warm-up; the event loop does the rest.
    void start();

    MainWindow *main_window() const { return m_window.get(); }

private:
    void on_warmup_finished();
    void on_window_ready();
    void show_window();
    std::optional<QString> choose_vault(bool &is_draft);

    std::unique_ptr<SplashWindow> m_splash;
    std::unique_ptr<MainWindow> m_window;
    std::chrono::steady_clock::time_point m_splash_shown;
};
