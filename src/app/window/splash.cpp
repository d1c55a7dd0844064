/*
 * Builds the frameless start-up window: a rounded panel, with a shadow only when the window can be
 * translucent, holding a logo, a title, a status line and a thin progress bar, all centred on the
 * primary screen. The constructor also creates the warm-up worker and connects its progress and
 * status signals straight to the bar and the label, so the window follows the worker with no code
 * of its own in between. Callers show the window and then call start_warmup. set_status and
 * show_loading_note write to the same label the worker writes to, so whichever writes last is what
 * shows.
 */
#include "window/splash.h"

#include "base/asset_paths.h"
#include "dialogs/window_translucency.h"
#include "window/warmup_worker.h"

#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Every label on the splash gets its font here, so the family is set in one place and only the
// size and weight vary.
QFont splash_font(int point_size, bool bold = false)
{
    QFont font(QStringLiteral("Segoe UI"), point_size);
    font.setBold(bold);
    return font;
}

} // namespace

SplashWindow::SplashWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    // Without a compositor the rounded corners would be black.
    const bool translucent = windows_can_be_translucent();
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setFixedSize(380, 260);
    setWindowTitle(QStringLiteral("Nodra"));
    setAccessibleName(QStringLiteral("Nodra se está iniciando"));

    auto *container = new QWidget(this);
    container->setObjectName(QStringLiteral("SplashContainer"));
    // The shadow goes only on a translucent window, the same case in which the style sheet below
    // rounds the corners.
    if (translucent) {
        auto *shadow = new QGraphicsDropShadowEffect(container);
        shadow->setBlurRadius(30);
        shadow->setOffset(0, 10);
        shadow->setColor(QColor(0, 0, 0, 80));
        container->setGraphicsEffect(shadow);
    }
    setCentralWidget(container);

    // The corner radius is filled in by arg: 16 px when the window is translucent and 0 otherwise,
    // so an opaque window gets square corners.
    setStyleSheet(QStringLiteral("QWidget#SplashContainer { background-color: #1e1e2e; border-radius: %1px;"
                                 " border: 1px solid #313244; }\n"
                                 "QLabel { color: #cdd6f4; background: transparent; }\n"
                                 "QProgressBar { border: none; background-color: #313244; border-radius: 2px;"
                                 " height: 4px; }\n"
                                 "QProgressBar::chunk { background-color: #cba6f7; border-radius: 2px; }\n")
                      .arg(translucent ? 16 : 0));

    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(30, 40, 30, 40);
    layout->setSpacing(15);
    layout->setAlignment(Qt::AlignCenter);

    auto *logo = new QLabel(container);
    logo->setAlignment(Qt::AlignCenter);
    logo->setFixedHeight(80); // the layout is tight: never squeeze the logo
    const QString logo_path = asset_path(QStringLiteral("logo.png"));
    // When the logo file is missing, a large letter in the accent colour takes its place inside
    // the same fixed 80 px row, so the layout does not move.
    if (QFileInfo::exists(logo_path)) {
        logo->setPixmap(QPixmap(logo_path).scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        logo->setText(QStringLiteral("N"));
        logo->setFont(splash_font(48, true));
        logo->setStyleSheet(QStringLiteral("color: #cba6f7;"));
    }
    layout->addWidget(logo);

    auto *title = new QLabel(QStringLiteral("Nodra"), container);
    title->setFont(splash_font(20, true));
    title->setAlignment(Qt::AlignCenter);
    title->setContentsMargins(0, 5, 0, 0);
    layout->addWidget(title);

    layout->addStretch();

    m_status_label = new QLabel(QStringLiteral("Iniciando..."), container);
    m_status_label->setFont(splash_font(9));
    m_status_label->setStyleSheet(QStringLiteral("color: #a6adc8;"));
    m_status_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_status_label);

    m_progress = new QProgressBar(container);
    // The worker's progress values go straight to setValue, so they are read against this 0–100
    // range; QProgressBar ignores a value outside the range and keeps the previous one.
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(240, 4); // style sheets cannot set a progress bar's height
    m_progress->setAccessibleName(QStringLiteral("Progreso de inicio"));
    layout->addWidget(m_progress, 0, Qt::AlignHCenter);

    // The worker is a child of the splash, so the splash's destruction deletes it; warmup() hands
    // out this same pointer for others to connect to.
    m_worker = new WarmupWorker(this);
    connect(m_worker, &WarmupWorker::progress, m_progress, &QProgressBar::setValue);
    connect(m_worker, &WarmupWorker::status, m_status_label, &QLabel::setText);

    // Without this the window system may put a frameless tool window in a corner.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void SplashWindow::start_warmup()
{
    // Called after the window is shown; nothing reaches the bar or the label until the worker
    // starts and reports.
    m_worker->start();
}

void SplashWindow::set_status(const QString &text)
{
    m_status_label->setText(text);
}

void SplashWindow::show_loading_note(const QString &note_name)
{
    // Example: a note name "lista" shows "Cargando nota: lista..."; the name is shown exactly as
    // given.
    set_status(QStringLiteral("Cargando nota: %1...").arg(note_name));
}
