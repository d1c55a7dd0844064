/*
 * Tests WindowResize's geometry functions on plain values: which edges a point near a window's
 * border lies on, the rectangle left after dragging those edges, the cursor for each set of edges,
 * where the pointer belongs in a window restored from maximised, and how a frame is brought onto a
 * list of screen rectangles. Every case is a data row, and edges() turns hyphenated names such as
 * "top-left" into Qt::Edges, so rows read as text. QTEST_APPLESS_MAIN creates no application
 * object, so screens reach fit_to_screens only as the rectangles each row passes in.
 */
#include "window/window_resize.h"

#include <QtTest>

#include <optional>

namespace {

// "top-left" → Qt::TopEdge | Qt::LeftEdge; "" → no edge.
Qt::Edges edges(const QString &description)
{
    // An empty description splits into nothing, so the default, empty set of edges comes back.
    Qt::Edges result;
    // Each name ORs in its flag, so "left-top" gives the same result as "top-left".
    for (const QString &name : description.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        if (name == QLatin1String("top"))
            result |= Qt::TopEdge;
        else if (name == QLatin1String("bottom"))
            result |= Qt::BottomEdge;
        else if (name == QLatin1String("left"))
            result |= Qt::LeftEdge;
        else if (name == QLatin1String("right"))
            result |= Qt::RightEdge;
        else
            qFatal("unknown edge name");
    }
    return result;
}

} // namespace

// Each pair of slots is a data function and the test that runs once per row.
class TestWindowResize : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void directionAtPoint_data();
    void directionAtPoint();
    void resizedGeometry_data();
    void resizedGeometry();
    void cursorShapes_data();
    void cursorShapes();
    void restoredDragOffset_data();
    void restoredDragOffset();
    void fitToScreens_data();
    void fitToScreens();
};

// clang-format off
void TestWindowResize::directionAtPoint_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("direction");

    const QSize size(200, 100); // right band from x 195, bottom band from y 95
    QTest::newRow("nominal: top-left corner") << QPoint(0, 0) << size << "top-left";
    QTest::newRow("nominal: top-right corner") << QPoint(199, 2) << size << "top-right";
    QTest::newRow("nominal: bottom-left corner") << QPoint(3, 99) << size << "bottom-left";
    QTest::newRow("nominal: bottom-right corner") << QPoint(199, 99) << size << "bottom-right";
    QTest::newRow("nominal: left edge") << QPoint(0, 50) << size << "left";
    QTest::newRow("nominal: right edge") << QPoint(199, 50) << size << "right";
    QTest::newRow("nominal: top edge") << QPoint(100, 0) << size << "top";
    QTest::newRow("nominal: bottom edge") << QPoint(100, 99) << size << "bottom";
    QTest::newRow("nominal: interior") << QPoint(100, 50) << size << "";
    // The rows pin a 5-pixel band on each side with both ends inclusive: in a 200 × 100 window x
    // 0..5 is left, x 195..199 is right, x 6..194 is inside; y behaves alike.
    QTest::newRow("robustness: x == margin is still left") << QPoint(5, 50) << size << "left";
    QTest::newRow("robustness: x == margin + 1 is inside") << QPoint(6, 50) << size << "";
    QTest::newRow("robustness: x == w - margin is right") << QPoint(195, 50) << size << "right";
    QTest::newRow("robustness: x == w - margin - 1 is inside") << QPoint(194, 50) << size << "";
    QTest::newRow("robustness: y == margin is top") << QPoint(100, 5) << size << "top";
    QTest::newRow("robustness: y == h - margin is bottom") << QPoint(100, 95) << size << "bottom";
    QTest::newRow("robustness: y == h - margin - 1 is inside") << QPoint(100, 94) << size << "";
    QTest::newRow("robustness: both margins at once make a corner") << QPoint(5, 95) << size << "bottom-left";
    // A negative x still counts as left, so the left band has no lower bound.
    QTest::newRow("robustness: pointer beyond the left edge") << QPoint(-3, 50) << size << "left";
    // Every band holds in a window narrower than two margins; the corner
    // named first wins.
    QTest::newRow("robustness: tiny window") << QPoint(4, 4) << QSize(8, 8) << "top-left";
}
// clang-format on

void TestWindowResize::directionAtPoint()
{
    QFETCH(QPoint, pos);
    QFETCH(QSize, size);
    QFETCH(QString, direction);
    // The expected flags are built by edges() from the row's text.
    QCOMPARE(WindowResize::direction_at(pos, size), edges(direction));
}

// clang-format off
void TestWindowResize::resizedGeometry_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QPoint>("displacement");
    // An empty optional means the resize is refused.
    QTest::addColumn<std::optional<QRect>>("expected");

    // Start: x 100..499, y 100..399 (400 × 300); minimum 200 × 150.
    QTest::newRow("nominal: left follows x only")
        << "left" << QPoint(30, 20) << std::optional(QRect(130, 100, 370, 300));
    // Right adds the x displacement to the width, 400 + 30 = 430; the 20 in y is ignored.
    QTest::newRow("nominal: right follows x only")
        << "right" << QPoint(30, 20) << std::optional(QRect(100, 100, 430, 300));
    QTest::newRow("nominal: top follows y only")
        << "top" << QPoint(30, 20) << std::optional(QRect(100, 120, 400, 280));
    QTest::newRow("nominal: bottom follows y only")
        << "bottom" << QPoint(30, 20) << std::optional(QRect(100, 100, 400, 320));
    // Top-left moves the left edge to 70 and the top to 80 while right and bottom stay at 499 and
    // 399, giving 430 × 320.
    QTest::newRow("nominal: top-left grows up and left")
        << "top-left" << QPoint(-30, -20) << std::optional(QRect(70, 80, 430, 320));
    QTest::newRow("nominal: top-right grows up and right")
        << "top-right" << QPoint(30, -20) << std::optional(QRect(100, 80, 430, 320));
    QTest::newRow("nominal: bottom-left grows down and left")
        << "bottom-left" << QPoint(-30, 20) << std::optional(QRect(70, 100, 430, 320));
    QTest::newRow("nominal: bottom-right grows down and right")
        << "bottom-right" << QPoint(30, 20) << std::optional(QRect(100, 100, 430, 320));
    QTest::newRow("robustness: no direction keeps the geometry")
        << "" << QPoint(30, 20) << std::optional(QRect(100, 100, 400, 300));
    // 400 − 200 = 200 equals the minimum width and is allowed; one pixel more, 199, is refused, so
    // the minimum is inclusive.
    QTest::newRow("robustness: shrinking to exactly the minimum width")
        << "right" << QPoint(-200, 0) << std::optional(QRect(100, 100, 200, 300));
    QTest::newRow("robustness: too narrow from the right")
        << "right" << QPoint(-201, 0) << std::optional<QRect>();
    // Dragging the left edge 201 pixels right leaves a width of 199, below the minimum.
    QTest::newRow("robustness: too narrow from the left")
        << "left" << QPoint(201, 0) << std::optional<QRect>();
    // The top moves down 150 to y 250, leaving exactly the minimum height of 150.
    QTest::newRow("robustness: shrinking to exactly the minimum height")
        << "top" << QPoint(0, 150) << std::optional(QRect(100, 250, 400, 150));
    QTest::newRow("robustness: too short from the bottom")
        << "bottom" << QPoint(0, -151) << std::optional<QRect>();
    // Width becomes 450, which is fine, but height becomes 149: one failing dimension refuses the
    // whole resize rather than clamping it.
    QTest::newRow("robustness: corner wide enough but too short")
        << "top-left" << QPoint(-50, 151) << std::optional<QRect>();
    // The left edge would land at 700, past the right edge at 499, which leaves no width at all.
    QTest::newRow("robustness: dragged past the opposite edge")
        << "left" << QPoint(600, 0) << std::optional<QRect>();
}
// clang-format on

void TestWindowResize::resizedGeometry()
{
    QFETCH(QString, direction);
    QFETCH(QPoint, displacement);
    QFETCH(std::optional<QRect>, expected);
    // Every row starts from the same rectangle and the same 200 × 150 minimum.
    const std::optional<QRect> geometry
        = WindowResize::resized_geometry(QRect(100, 100, 400, 300), edges(direction), displacement, QSize(200, 150));
    // Presence is compared first, so *geometry is read only when a rectangle is expected.
    QCOMPARE(geometry.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*geometry, *expected);
}

// clang-format off
void TestWindowResize::cursorShapes_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<Qt::CursorShape>("shape");
    // Vertical edges get the vertical cursor, horizontal edges the horizontal one; top-left and
    // bottom-right share one diagonal, top-right and bottom-left the other.
    QTest::newRow("nominal: top") << "top" << Qt::SizeVerCursor;
    QTest::newRow("nominal: bottom") << "bottom" << Qt::SizeVerCursor;
    QTest::newRow("nominal: left") << "left" << Qt::SizeHorCursor;
    QTest::newRow("nominal: right") << "right" << Qt::SizeHorCursor;
    QTest::newRow("nominal: top-left") << "top-left" << Qt::SizeFDiagCursor;
    QTest::newRow("nominal: bottom-right") << "bottom-right" << Qt::SizeFDiagCursor;
    QTest::newRow("nominal: top-right") << "top-right" << Qt::SizeBDiagCursor;
    QTest::newRow("nominal: bottom-left") << "bottom-left" << Qt::SizeBDiagCursor;
    // With no edges the plain arrow comes back.
    QTest::newRow("nominal: no direction") << "" << Qt::ArrowCursor;
}
// clang-format on

void TestWindowResize::cursorShapes()
{
    QFETCH(QString, direction);
    QFETCH(Qt::CursorShape, shape);
    QCOMPARE(WindowResize::cursor_for(edges(direction)), shape);
}

// clang-format off
void TestWindowResize::restoredDragOffset_data()
{
    QTest::addColumn<int>("x_in_bar");
    QTest::addColumn<int>("y_in_bar");
    QTest::addColumn<int>("maximized_width");
    QTest::addColumn<int>("restored_width");
    QTest::addColumn<QPoint>("offset");
    // The x offset scales with the width and is truncated: 400 × 1000 / 1600 = 250; y passes
    // through unchanged.
    QTest::newRow("nominal: a quarter stays a quarter") << 400 << 12 << 1600 << 1000 << QPoint(250, 12);
    // 1 × 1000 / 3 = 333.33…, truncated to 333.
    QTest::newRow("nominal: a third is truncated") << 1 << 7 << 3 << 1000 << QPoint(333, 7);
    // 599 × 999 / 1000 = 598.401, giving 598.
    QTest::newRow("nominal: truncated, not rounded") << 599 << 20 << 1000 << 999 << QPoint(598, 20);
    // 290 / 1000 as a double times 1000 is 289.99999999999997.
    QTest::newRow("robustness: exact ratio keeps its pixel") << 290 << 0 << 1000 << 1000 << QPoint(290, 0);
    QTest::newRow("robustness: grabbed at the very left") << 0 << 39 << 1600 << 1000 << QPoint(0, 39);
    // With a maximised width of 0 the x offset becomes 0 and y is kept; nothing is divided by
    // zero.
    QTest::newRow("robustness: no maximised width") << 100 << 5 << 0 << 1000 << QPoint(0, 5);
}
// clang-format on

void TestWindowResize::restoredDragOffset()
{
    QFETCH(int, x_in_bar);
    QFETCH(int, y_in_bar);
    QFETCH(int, maximized_width);
    QFETCH(int, restored_width);
    QFETCH(QPoint, offset);
    QCOMPARE(WindowResize::restored_drag_offset(x_in_bar, y_in_bar, maximized_width, restored_width), offset);
}

// clang-format off
void TestWindowResize::fitToScreens_data()
{
    // Two screens side by side: the first at the origin, the second starting where it ends, at x
    // 1920.
    const QRect left(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1280, 1024);
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("fitted");
    QTest::newRow("nominal: inside stays") << QRect(100, 100, 1200, 800) << QList<QRect>{left} << QRect(100, 100, 1200, 800);
    QTest::newRow("nominal: on the second screen stays") << QRect(2000, 50, 800, 600) << QList<QRect>{left, right}
                                                      << QRect(2000, 50, 800, 600);
    // The frame runs to x 2299 and y 1199 on the single screen; it is moved left to 1920 − 800 =
    // 1120 and up to 1080 − 600 = 480, keeping its size.
    QTest::newRow("nominal: across an edge moves in") << QRect(1500, 600, 800, 600) << QList<QRect>{left}
                                                     << QRect(1120, 480, 800, 600);
    // The frame spans x 1800..2599: 120 pixels on the left screen, 680 on the right one, so it
    // goes right, its left edge moved to 1920.
    QTest::newRow("nominal: mostly on the second screen goes there") << QRect(1800, 100, 800, 600)
                                                                   << QList<QRect>{left, right}
                                                                   << QRect(1920, 100, 800, 600);
    // A frame larger than every screen becomes exactly the screen it is put on.
    QTest::newRow("robustness: huge window shrinks to the screen") << QRect(0, 0, 32767, 32767) << QList<QRect>{left}
                                                                 << left;
    // Off every screen, the frame goes to the first rectangle in the list: x −40000 is brought to
    // 0 and y 90000 to 1080 − 600 = 480.
    QTest::newRow("robustness: off every screen comes to the primary") << QRect(-40000, 90000, 800, 600)
                                                                     << QList<QRect>{left, right}
                                                                     << QRect(0, 480, 800, 600);
    // With an empty screen list the frame comes back unchanged.
    QTest::newRow("robustness: no screens leaves it") << QRect(5, 5, 10, 10) << QList<QRect>{} << QRect(5, 5, 10, 10);
}
// clang-format on

void TestWindowResize::fitToScreens()
{
    QFETCH(QRect, frame);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, fitted);
    QCOMPARE(WindowResize::fit_to_screens(frame, screens), fitted);
}

// No QApplication is created; the functions get everything they use as arguments.
QTEST_APPLESS_MAIN(TestWindowResize)
#include "test_window_resize.moc"
