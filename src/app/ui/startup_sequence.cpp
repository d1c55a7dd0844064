/*
 * Drives start-up as a chain of steps run from the event loop. start shows the splash and triggers
 * its warm-up. on_warmup_finished applies the saved palette, picks a vault and builds the
 * MainWindow. The window's ready signal then leads, after any remaining minimum splash time, to
 * show_window. Quitting on the last closed window stays off until the main window is shown, so
 * hiding the splash for the setup dialog does not end the program.
 */
#include "ui/startup_sequence.h"

#include "ui/asset_paths.h"
#include "ui/dialogs/modern_alert.h"
#include "ui/dialogs/setup_dialog.h"
#include "ui/main_window.h"
#include "ui/splash.h"
#include "ui/startup_rules.h"
#include "ui/themes.h"
#include "ui/warmup_worker.h"

#include <QApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStyleFactory>
#include <QTimer>

#include <iostream>

StartupSequence::StartupSequence() = default;

StartupSequence::~StartupSequence() = default;

void StartupSequence::configure_application(QApplication &app)
{
    app.setOrganizationName(QStringLiteral("NodraApp"));
    app.setApplicationName(QStringLiteral("Nodra"));
    app.setDesktopFileName(QStringLiteral("nodra"));
    const QString logo = asset_path(QStringLiteral("logo.png"));
    if (QFileInfo::exists(logo))
        app.setWindowIcon(QIcon(logo));
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void StartupSequence::start()
{
    QApplication::setQuitOnLastWindowClosed(false);
    m_splash = std::make_unique<SplashWindow>();
    m_splash->show();
    m_splash_shown = std::chrono::steady_clock::now();
    // A queued connection, so the handler runs in this object's thread even if the worker emits
    // from another one.
    connect(m_splash->worker, &WarmupWorker::finished_warmup, this, &StartupSequence::on_warmup_finished,
            Qt::QueuedConnection);
    // Starts the warm-up 50 ms after the splash is shown; with m_splash as context, the call is
    // dropped if the splash is gone by then.
    QTimer::singleShot(50, m_splash.get(), [this] { m_splash->start_warmup(); });
}

std::optional<QString> StartupSequence::choose_vault(bool &is_draft)
{
    is_draft = false;
    QSettings settings;
    const QString remembered = settings.value(QStringLiteral("last_vault_path"), QString()).toString();
    // A remembered vault that still passes the check is reopened without asking.
    if (StartupRules::is_usable_vault_path(remembered))
        return remembered;

    m_splash->hide();
    SetupDialog dialog;
    // Cancelling, or accepting with no choice, exits with code 0, and the nullopt makes
    // on_warmup_finished stop.
    if (dialog.exec() != QDialog::Accepted || !dialog.selected_vault_path()) {
        QCoreApplication::exit(0);
        return std::nullopt;
    }

    QString path = *dialog.selected_vault_path();
    // A draft's path is not written to last_vault_path, so only a chosen real vault is reopened at
    // the next start.
    if (path == SetupDialog::draft_marker) {
        QString error;
        const std::optional<QString> draft = StartupRules::create_draft_vault(error);
        if (!draft) {
            ModernAlert::show(nullptr, QStringLiteral("Error"),
                              QStringLiteral("No se pudo crear la bóveda borrador: %1").arg(error));
            QCoreApplication::exit(1);
            return std::nullopt;
        }
        path = *draft;
        is_draft = true;
    } else {
        settings.setValue(QStringLiteral("last_vault_path"), path);
    }
    // The splash was hidden for the dialog and comes back for the rest of the load.
    m_splash->show();
    m_splash->set_status(QStringLiteral("Cargando entorno..."));
    return path;
}

void StartupSequence::on_warmup_finished()
{
    QSettings settings;
    const QString theme = settings.value(QStringLiteral("theme"), QStringLiteral("Dark")).toString();
    // Set before choose_vault, so the setup dialog and alerts already use the saved theme.
    QApplication::setPalette(ThemeManager::get_palette(theme));

    bool is_draft = false;
    const std::optional<QString> vault = choose_vault(is_draft);
    if (!vault)
        return;

    m_window = std::make_unique<MainWindow>(*vault, is_draft);
    // A single-shot connection disconnects after the first ready, so on_window_ready runs once.
    connect(m_window.get(), &MainWindow::ready, this, &StartupSequence::on_window_ready, Qt::SingleShotConnection);

    // The per-vault note is stored under "last_note_" followed by the vault path; splash_note_name
    // picks which of the two names the splash shows.
    const QString last_for_vault = settings.value(QStringLiteral("last_note_") + *vault, QString()).toString();
    const QString last_opened = settings.value(QStringLiteral("last_opened_note"), QString()).toString();
    m_splash->show_loading_note(StartupRules::splash_note_name(last_for_vault, last_opened));

    // preload_initial_state ends by emitting ready, either directly or through
    // _on_preload_finished, which is what lets the sequence continue.
    QTimer::singleShot(10, m_window.get(), [this] { m_window->preload_initial_state(); });
}

void StartupSequence::on_window_ready()
{
    // The time the splash has been up becomes the extra wait; zero or less shows the window at
    // once.
    const int remaining = StartupRules::remaining_wait_ms(std::chrono::steady_clock::now() - m_splash_shown);
    if (remaining > 0) {
        std::cout << "DEBUG: Splash load fast. Waiting extra " << remaining << "ms for smoothness." << std::endl;
        QTimer::singleShot(remaining, this, &StartupSequence::show_window);
    } else {
        show_window();
    }
}

void StartupSequence::show_window()
{
    m_window->show();
    // Turned on only now that the main window is visible.
    QApplication::setQuitOnLastWindowClosed(true);
    m_splash->close();
}
