/*
 * Sets the process locale and Qt's logging rules before the application exists, then runs the
 * startup sequence inside the event loop.
 */
#include "storage/utf8_locale.h"
#include "window/startup_sequence.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    ensure_utf8_locale();
    qputenv("QT_LOGGING_RULES", "qt.qpa.services=false");

    QApplication app(argc, argv);
    StartupSequence::configure_application(app);

    StartupSequence startup;
    startup.start();
    return app.exec();
}
