#pragma once

#include "window/main_window.h"

#include <QSignalSpy>
#include <QTest>

// The window as the program starts it: the vault loaded, then shown.
inline bool start_shown(MainWindow &window)
{
    QSignalSpy ready(&window, &MainWindow::ready);
    window.preload_initial_state();
    if (!ready.wait())
        return false;
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}
