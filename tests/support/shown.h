#pragma once

#include <QTest>
#include <QWidget>

// Resizes `widget`, shows it and waits until it is on screen: what tests
// that measure lines, buttons or pixels need first.
inline bool shown(QWidget &widget, int width, int height)
{
    widget.resize(width, height);
    widget.show();
    return QTest::qWaitForWindowExposed(&widget);
}
