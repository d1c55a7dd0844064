#include "storage/utf8_locale.h"
#include "ui/asset_paths.h"
#include "ui/themes.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QSettings>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    ensure_utf8_locale();
    qputenv("QT_LOGGING_RULES", "qt.qpa.services=false");

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("NodraApp"));
    QApplication::setApplicationName(QStringLiteral("Nodra"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setWindowIcon(QIcon(asset_path(QStringLiteral("logo.png"))));

    // The remembered theme colours every window from the first one on.
    const QString theme = QSettings().value(QStringLiteral("theme"), QStringLiteral("Dark")).toString();
    QApplication::setPalette(ThemeManager::get_palette(theme));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Nodra"));
    auto *layout = new QVBoxLayout(&window);
    auto *logo = new QLabel(&window);
    logo->setPixmap(QPixmap(asset_path(QStringLiteral("logo.png")))
                        .scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setAlignment(Qt::AlignCenter);
    logo->setAccessibleName(QStringLiteral("Logotipo de Nodra"));
    auto *caption = new QLabel(QStringLiteral("Nodra"), &window);
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);
    layout->addWidget(caption);
    window.resize(480, 320);
    window.show();

    return app.exec();
}
