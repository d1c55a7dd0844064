/*
 * Runs start-up as a chain of event-loop steps. start shows the splash and schedules the warm-up.
 * on_warmup_finished applies the palette, picks a vault and builds the main window hidden. The
 * window's ready signal leads to on_window_ready, which waits out the rest of the minimum splash
 * time, and show_window hands over from the splash to the window. Quitting when the last window
 * closes is turned off for the whole chain, because the splash is hidden while the setup dialog
 * runs, and it is turned back on only once the main window is visible. The sequence owns both
 * windows.
 */
#include "window/startup_sequence.h"

#include "base/app_settings.h"
#include "base/asset_paths.h"
#include "base/log_line.h"
#include "dialogs/modern_alert.h"
#include "dialogs/setup_dialog.h"
#include "editor/markdown_line_styler.h"
#include "theme/themes.h"
#include "window/main_window.h"
#include "window/splash.h"
#include "window/startup_rules.h"
#include "window/warmup_worker.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>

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
    install_spanish_qt_texts(app);
}

void StartupSequence::install_spanish_qt_texts(QApplication &app)
{
    // Qt's own windows (file dialogs, the text fields' context menus, standard
    // buttons) would otherwise speak English in a Spanish program, whatever
    // the desktop's language.
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    QLocale::setDefault(spanish);
    // The translator is parented to app and also held here. If loading fails, the unique pointer
    // deletes it at return. On success, release hands it to the installed list, and app stays its
    // parent.
    auto translator = std::make_unique<QTranslator>(&app);
    if (!translator->load(spanish, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        log_line(QStringLiteral("No se encontraron las traducciones de Qt; sus diálogos quedan en inglés."));
        return;
    }
    QCoreApplication::installTranslator(translator.release());
}

void StartupSequence::start()
{
    QApplication::setQuitOnLastWindowClosed(false);
    m_splash = std::make_unique<SplashWindow>();
    m_splash->show();
    m_splash_shown = std::chrono::steady_clock::now();
    // Queued, so the handler runs in this object's event loop after the worker has signalled,
    // never inside the worker's own emitting call.
    connect(m_splash->warmup(), &WarmupWorker::finished_warmup, this, &StartupSequence::on_warmup_finished,
            Qt::QueuedConnection);
    // The 50 ms delay gives the event loop a pass to paint the splash before the warm-up begins.
    // The splash is the timer's context, so the call is dropped if the splash is already gone.
    QTimer::singleShot(50, m_splash.get(), [this] { m_splash->start_warmup(); });
}

std::optional<QString> StartupSequence::choose_vault(bool &is_draft)
{
    is_draft = false;
    // When the remembered path is an existing folder, the setup dialog is skipped entirely.
    const QString remembered = AppSettings::last_vault_path();
    if (StartupRules::is_usable_vault_path(remembered))
        return remembered;

    m_splash->hide();
    SetupDialog dialog;
    // A cancelled dialog, or one with no chosen path, ends the program with code 0. exit takes
    // effect only once control is back in the event loop, so the caller must stop on the empty
    // result.
    if (dialog.exec() != QDialog::Accepted || !dialog.selected_vault_path()) {
        QCoreApplication::exit(0);
        return std::nullopt;
    }

    QString path = *dialog.selected_vault_path();
    // The dialog reports the draft choice as a marker value rather than a path. Only a real folder
    // is remembered as the last vault; a draft is not.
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
        AppSettings::set_last_vault_path(path);
    }
    m_splash->show();
    m_splash->set_status(QStringLiteral("Cargando entorno..."));
    return path;
}

void StartupSequence::on_warmup_finished()
{
    // The palette comes from the saved theme and is set before any widget of the main window
    // exists.
    QApplication::setPalette(ThemeManager::get_palette(AppSettings::theme()));
    // The other common lexers are built with what the processors have to
    // spare, not behind the splash.
    MarkdownLineStyler::start_warming_lexers();

    bool is_draft = false;
    const std::optional<QString> vault = choose_vault(is_draft);
    if (!vault)
        return;

    m_window = std::make_unique<MainWindow>(*vault, is_draft);
    // With SingleShotConnection, only the first ready signal is handled.
    connect(m_window.get(), &MainWindow::ready, this, &StartupSequence::on_window_ready, Qt::SingleShotConnection);

    m_splash->show_loading_note(
        StartupRules::splash_note_name(AppSettings::last_note_for_vault(*vault), AppSettings::last_opened_note()));

    // Preloading waits 10 ms, which gives the splash a pass to show the note name set just above.
    // The window is the timer's context, so the call is dropped if the window is destroyed first.
    QTimer::singleShot(10, m_window.get(), [this] { m_window->preload_initial_state(); });
}

void StartupSequence::on_window_ready()
{
    // Example: ready 900 ms after the splash appeared leaves 600 ms of waiting; ready after 2 s
    // shows the window at once.
    const int remaining = StartupRules::remaining_wait_ms(std::chrono::steady_clock::now() - m_splash_shown);
    if (remaining > 0) {
        log_line(QStringLiteral("DEBUG: Splash load fast. Waiting extra %1ms for smoothness.").arg(remaining));
        QTimer::singleShot(remaining, this, &StartupSequence::show_window);
    } else {
        show_window();
    }
}

void StartupSequence::show_window()
{
    m_window->show();
    // Quitting on close comes back only now, with the main window already shown, and the splash
    // closes after it, so at no moment is there no window open.
    QApplication::setQuitOnLastWindowClosed(true);
    m_splash->close();
}
