#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// The geometry behind a frameless window: which edge a point grabs, how the
// window grows when that edge is dragged, and where a maximised window lands
// when its title bar is dragged. Kept free of widgets so it can be checked
// without a window system.
class WindowResize
{
public:
    WindowResize() = delete;

    static constexpr int default_margin = 5;

    // The edges whose bands hold `pos` (window coordinates): one edge, a
    // corner's two edges, or none inside the window.
    static Qt::Edges direction_at(QPoint pos, QSize size, int margin = default_margin);

    // `start` with `edges` moved by `displacement`, or no value when the
    // result would be narrower or shorter than `minimum`.
    static std::optional<QRect> resized_geometry(const QRect &start, Qt::Edges edges, QPoint displacement,
                                                 QSize minimum);

    static Qt::CursorShape cursor_for(Qt::Edges edges);

    // Where the pointer must sit relative to the restored window's top-left
    // corner so that it keeps the same relative place along the bar as it had
    // on the maximised one.
    static QPoint restored_drag_offset(int x_in_bar, int y_in_bar, int maximized_width, int restored_width);

    // `frame` (a remembered geometry, which the vault's files may hold in any
    // form) moved and shrunk to lie wholly on one of `screens` (their
    // available areas, the primary first): the one it covers most, else the
    // primary. Unchanged without screens.
    static QRect fit_to_screens(const QRect &frame, const QList<QRect> &screens);
};
