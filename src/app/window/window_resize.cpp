/*
 * Pure geometry for a frameless window, working only on points, sizes and rectangles. It maps a
 * pointer position to the edges it grabs and to a cursor shape, applies a drag to those edges
 * while keeping a minimum size, keeps the pointer's relative place on the title bar when a
 * maximised window is restored, and moves a saved frame back onto a screen.
 */
#include "window/window_resize.h"

#include <algorithm>

#include <QtGlobal>

Qt::Edges WindowResize::direction_at(QPoint pos, QSize size, int margin)
{
    // The bounds are inclusive: with margin 5 and width 800, x from 0 to 5 grabs the left edge and
    // 795 to 799 the right.
    const bool left = pos.x() <= margin;
    const bool right = pos.x() >= size.width() - margin;
    const bool top = pos.y() <= margin;
    const bool bottom = pos.y() >= size.height() - margin;

    // In a window narrower or shorter than two margins both opposite bands
    // hold: left wins over right, top over bottom.
    Qt::Edges edges;
    if (left)
        edges |= Qt::LeftEdge;
    else if (right)
        edges |= Qt::RightEdge;
    if (top)
        edges |= Qt::TopEdge;
    else if (bottom)
        edges |= Qt::BottomEdge;
    return edges;
}

std::optional<QRect> WindowResize::resized_geometry(const QRect &start, Qt::Edges edges, QPoint displacement,
                                                    QSize minimum)
{
    QRect geometry = start;
    if (edges & Qt::LeftEdge)
        geometry.setLeft(start.left() + displacement.x());
    if (edges & Qt::RightEdge)
        geometry.setRight(start.right() + displacement.x());
    if (edges & Qt::TopEdge)
        geometry.setTop(start.top() + displacement.y());
    if (edges & Qt::BottomEdge)
        geometry.setBottom(start.bottom() + displacement.y());

    // Checked after every edge has moved, so a step that would pass the minimum is rejected whole
    // rather than clamped: width 400, minimum 300, left edge dragged by +150 gives 250 and no
    // value.
    if (geometry.width() < minimum.width() || geometry.height() < minimum.height())
        return std::nullopt;
    return geometry;
}

Qt::CursorShape WindowResize::cursor_for(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // Top-left and bottom-right share the top-left to bottom-right diagonal; the other two
        // corners get the other one.
        const bool falling = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (vertical)
        return Qt::SizeVerCursor;
    if (horizontal)
        return Qt::SizeHorCursor;
    return Qt::ArrowCursor;
}

QPoint WindowResize::restored_drag_offset(int x_in_bar, int y_in_bar, int maximized_width, int restored_width)
{
    // Avoids dividing by zero when no width is known.
    if (maximized_width <= 0)
        return QPoint(0, y_in_bar);
    // Integer arithmetic truncates the exact quotient; a double ratio would turn
    // 290 of 1000 into 289.99999... and lose a pixel.
    const qint64 x = static_cast<qint64>(restored_width) * x_in_bar / maximized_width;
    return QPoint(static_cast<int>(x), y_in_bar);
}

QRect WindowResize::fit_to_screens(const QRect &frame, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return frame;
    // Kept when no screen overlaps the frame, so a frame off every screen goes to the primary.
    QRect screen = screens.first();
    qint64 covered = 0;
    for (const QRect &candidate : screens) {
        const QRect common = candidate.intersected(frame);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > covered) {
            covered = area;
            screen = candidate;
        }
    }
    // At least 1×1 and at most the screen, so the clamp's upper bound below never falls under its
    // lower bound.
    const QSize size = frame.size().expandedTo(QSize(1, 1)).boundedTo(screen.size());
    // Example: x 3000, width 2000 on a 1920-wide screen at 0 gives width 1920 and x 0.
    const int x = std::clamp(frame.x(), screen.left(), screen.left() + screen.width() - size.width());
    const int y = std::clamp(frame.y(), screen.top(), screen.top() + screen.height() - size.height());
    return QRect(QPoint(x, y), size);
}
