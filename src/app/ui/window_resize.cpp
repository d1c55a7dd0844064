/*
 * Pure geometry helpers behind the frameless window's edge resizing. direction_at names the edge
 * or corner under a point, resized_geometry moves those edges by the drag offset from the starting
 * rectangle, and cursor_for maps the same names to cursor shapes. The direction strings are the
 * shared vocabulary; resized_geometry matches them by substring, so a corner moves both of its
 * edges. restored_drag_offset scales a horizontal grab position from the maximized width to the
 * restored one.
 */
#include "ui/window_resize.h"

#include <QtGlobal>

QString WindowResize::direction_at(QPoint pos, QSize size, int margin)
{
    // The bands are inclusive: with width 800 and margin 5, x from 0 to 5 counts as left and x
    // from 795 to 800 as right.
    const bool left = pos.x() <= margin;
    const bool right = pos.x() >= size.width() - margin;
    const bool top = pos.y() <= margin;
    const bool bottom = pos.y() >= size.height() - margin;

    // Corners are tested first, so a point in two bands, such as (2, 3), gives "top-left" rather
    // than "left".
    if (top && left)
        return QStringLiteral("top-left");
    if (top && right)
        return QStringLiteral("top-right");
    if (bottom && left)
        return QStringLiteral("bottom-left");
    if (bottom && right)
        return QStringLiteral("bottom-right");
    if (left)
        return QStringLiteral("left");
    if (right)
        return QStringLiteral("right");
    if (top)
        return QStringLiteral("top");
    if (bottom)
        return QStringLiteral("bottom");
    return QString();
}

std::optional<QRect> WindowResize::resized_geometry(
    const QRect &start, const QString &direction, QPoint displacement, QSize minimum)
{
    QRect geometry = start;
    if (direction.contains(QLatin1String("left")))
        geometry.setLeft(start.left() + displacement.x());
    if (direction.contains(QLatin1String("right")))
        geometry.setRight(start.right() + displacement.x());
    if (direction.contains(QLatin1String("top")))
        geometry.setTop(start.top() + displacement.y());
    if (direction.contains(QLatin1String("bottom")))
        geometry.setBottom(start.bottom() + displacement.y());

    // Example: start width 500, direction "right" and an x displacement of -120 give width 380;
    // with a minimum width of 400 this returns nullopt.
    if (geometry.width() < minimum.width() || geometry.height() < minimum.height())
        return std::nullopt;
    return geometry;
}

Qt::CursorShape WindowResize::cursor_for(const QString &direction)
{
    if (direction == QLatin1String("top") || direction == QLatin1String("bottom"))
        return Qt::SizeVerCursor;
    if (direction == QLatin1String("left") || direction == QLatin1String("right"))
        return Qt::SizeHorCursor;
    if (direction == QLatin1String("top-left") || direction == QLatin1String("bottom-right"))
        return Qt::SizeFDiagCursor;
    if (direction == QLatin1String("top-right") || direction == QLatin1String("bottom-left"))
        return Qt::SizeBDiagCursor;
    // An empty or unknown direction gets the plain arrow.
    return Qt::ArrowCursor;
}

QPoint WindowResize::restored_drag_offset(int x_in_bar, int y_in_bar, int maximized_width, int restored_width)
{
    // Guards the division below; with no usable maximized width, x falls back to 0.
    if (maximized_width <= 0)
        return QPoint(0, y_in_bar);
    // Integer arithmetic truncates the exact quotient; a double ratio would turn
    // 290 of 1000 into 289.99999... and lose a pixel.
    const qint64 x = static_cast<qint64>(restored_width) * x_in_bar / maximized_width;
    return QPoint(static_cast<int>(x), y_in_bar);
}
