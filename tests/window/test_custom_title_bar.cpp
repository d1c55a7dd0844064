/*
 * Tests CustomTitleBar inside a frameless top-level window built by make_host. It checks that the
 * bar's layout ends in one fixed order whatever order the search field, mode action and menu bar
 * are added or replaced in, and that replaced widgets are freed. It also checks the search toggle,
 * the menu pop-up, button signals and names, the maximise glyph, and double-click handling.
 * Dragging is tested too, including pulling a maximised window back to its normal size, along with
 * the colours its theme style sheet paints. Mouse events go straight to the bar with explicit
 * positions, and colours are read from grabbed images.
 */
#include "base/asset_paths.h"
#include "theme/themes.h"
#include "window/custom_title_bar.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "support/parse_warnings.h"

#include <memory>

namespace {

// A frameless top-level window with the bar along its top, as the main
// window lays it out.
struct Host
{
    // Owns the whole host. The bar and the layout are its children and are deleted with it.
    std::unique_ptr<QWidget> window;
    CustomTitleBar *bar = nullptr;
};

Host make_host(QSize size = QSize(600, 300))
{
    Host host;
    // No parent, so this is a top-level window.
    host.window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    host.bar = new CustomTitleBar(host.window.get());
    auto *column = new QVBoxLayout(host.window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(host.bar);
    // The stretch below keeps the bar at its own height along the top.
    column->addStretch();
    host.window->resize(size);
    return host;
}

bool show_host(const Host &host, QPoint pos = QPoint(40, 50))
{
    // Moved before showing, so the dragging test can expect the window to start at this position.
    host.window->move(pos);
    host.window->show();
    return QTest::qWaitForWindowExposed(host.window.get());
}

// Sends one mouse event with explicit positions, so that a window moved by an
// earlier event does not shift the global position of the next one.
void send_mouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button, QPoint local, QPoint global)
{
    // A move reports no changed button but still holds the pressed one, as a real drag does. A
    // release holds nothing.
    const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : button;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(local), QPointF(global), changed, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The bar's layout items, by role.
QStringList item_names(CustomTitleBar *bar)
{
    // Layout items are matched to roles by widget identity.
    const QList<std::pair<QWidget *, QString>> roles{
        {bar->hamburger_btn(), QStringLiteral("menu")},       {bar->sidebar_btn(), QStringLiteral("sidebar")},
        {bar->search_btn(), QStringLiteral("search button")}, {bar->search_widget(), QStringLiteral("search field")},
        {bar->toggle_btn(), QStringLiteral("mode")},          {bar->minimize_btn(), QStringLiteral("minimise")},
        {bar->maximize_btn(), QStringLiteral("maximise")},    {bar->close_btn(), QStringLiteral("close")},
    };
    QStringList names;
    QLayout *layout = bar->layout();
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // Spacer items have no widget, so they are named before the role lookup.
        if (item->spacerItem()) {
            names << QStringLiteral("stretch");
            continue;
        }
        // Any widget left over from an earlier add matches no role and shows up as "unknown" in
        // the comparison.
        QString name = QStringLiteral("unknown");
        for (const auto &[widget, role] : roles) {
            // The null check stops a role whose widget is not created yet from matching a layout
            // item that has no widget.
            if (widget && item->widget() == widget)
                name = role;
        }
        names << name;
    }
    return names;
}

// `over` painted with its alpha onto the opaque `under`.
QColor blend(const QColor &over, const QColor &under)
{
    // For example, white at alpha 26 (0.102) over a channel of 24 gives 26.0 + 21.6, which rounds
    // to 48.
    const auto channel
        = [&](int top, int bottom) { return qRound(top * over.alphaF() + bottom * (1 - over.alphaF())); };
    return QColor(channel(over.red(), under.red()), channel(over.green(), under.green()),
                  channel(over.blue(), under.blue()));
}

bool near(const QColor &a, const QColor &b)
{
    // Allows up to 2 per channel, for the difference between this rounding and the painted result.
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}

} // namespace

class TestCustomTitleBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void itemOrder_data();
    void itemOrder();
    void searchToggle();
    void menuPopup();
    void buttonsEmitSignals_data();
    void buttonsEmitSignals();
    void maximizeIcon();
    void doubleClickMaximizes();
    void dragging_data();
    void dragging();
    void dragRestoresMaximizedWindow_data();
    void dragRestoresMaximizedWindow();
    void modeButtonFollowsAction();
    void themeStylesTheBar_data();
    void themeStylesTheBar();
    void hoverColours_data();
    void hoverColours();
};

// clang-format off
void TestCustomTitleBar::itemOrder_data()
{
    // Each call: "search" add_search_widget, "mode" add_toggle_button,
    // "menu" set_menu_bar, each with a fresh object.
    QTest::addColumn<QStringList>("calls");
    // Every order and every repeat must end with the same full layout checked below.
    QTest::newRow("nominal: main window order") << QStringList {"search", "mode", "menu"};
    QTest::newRow("nominal: menu bar first") << QStringList {"menu", "search", "mode"};
    QTest::newRow("nominal: menu bar between") << QStringList {"search", "menu", "mode"};
    QTest::newRow("nominal: mode first") << QStringList {"mode", "search", "menu"};
    QTest::newRow("nominal: mode, menu, search") << QStringList {"mode", "menu", "search"};
    QTest::newRow("nominal: menu, mode, search") << QStringList {"menu", "mode", "search"};
    QTest::newRow("robustness: search field replaced") << QStringList {"search", "mode", "menu", "search"};
    QTest::newRow("robustness: mode action replaced") << QStringList {"search", "mode", "menu", "mode"};
    QTest::newRow("robustness: menu bar replaced") << QStringList {"search", "mode", "menu", "menu"};
    QTest::newRow("robustness: everything replaced twice")
        << QStringList {"search", "mode", "menu", "search", "mode", "menu", "search", "mode", "menu"};
}
// clang-format on

void TestCustomTitleBar::itemOrder()
{
    QFETCH(QStringList, calls);
    Host host = make_host();
    CustomTitleBar *bar = host.bar;
    // A fresh bar holds only the stretch and the three window buttons.
    QCOMPARE(item_names(bar), (QStringList{"stretch", "minimise", "maximise", "close"}));

    // A QPointer becomes null when its object is deleted, which shows that the bar released what
    // it replaced.
    QList<QPointer<QObject>> replaced;
    for (const QString &call : calls) {
        if (call == QLatin1String("search")) {
            // Each search call records the current button and field before replacing them, so a
            // new search button comes with every field.
            replaced << bar->search_btn() << bar->search_widget();
            bar->add_search_widget(new QLineEdit);
        } else if (call == QLatin1String("mode")) {
            replaced << bar->toggle_btn();
            // Each object recorded before a call must be gone after the loop; the latest objects
            // are never recorded.
            bar->add_toggle_button(
                new QAction(QIcon(asset_path(QStringLiteral("icons/edit.svg"))), QString(), host.window.get()));
        } else {
            replaced << bar->menu_bar();
            bar->set_menu_bar(new QMenuBar);
        }
    }

    QCOMPARE(item_names(bar),
             (QStringList{"menu", "sidebar", "search button", "search field", "mode", "stretch", "minimise", "maximise",
                          "close"}));
    // Whatever was replaced is released, not left behind in the bar.
    for (const QPointer<QObject> &old : replaced)
        QTRY_VERIFY(old.isNull());
    QCOMPARE(bar->findChildren<QMenuBar *>().size(), 1);
    QCOMPARE(bar->findChildren<QLineEdit *>().size(), 1);
    // Exactly one direct QToolButton child remains: the current mode button.
    QCOMPARE(bar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly).size(), 1);

    // The icons come from the installed assets.
    for (QPushButton *button : {bar->hamburger_btn(), bar->sidebar_btn(), bar->search_btn()}) {
        QVERIFY(!button->icon().isNull());
        // The same 20×20 size is checked on all three buttons.
        QCOMPARE(button->iconSize(), QSize(20, 20));
    }
}

void TestCustomTitleBar::searchToggle()
{
    Host host = make_host();
    auto *field = new QLineEdit;
    host.bar->add_search_widget(field);
    QVERIFY(show_host(host));
    // The window must be active before the field can take keyboard focus.
    host.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host.window.get()));
    QVERIFY(field->isHidden());

    QTest::mouseClick(host.bar->search_btn(), Qt::LeftButton);
    QVERIFY(field->isVisible());
    // Focus arrives after the field is shown, so it is polled.
    QTRY_VERIFY(field->hasFocus());

    QTest::mouseClick(host.bar->search_btn(), Qt::LeftButton);
    QVERIFY(field->isHidden());
    // Hiding the field also takes focus away from it.
    QVERIFY(!field->hasFocus());

    QTest::mouseClick(host.bar->search_btn(), Qt::LeftButton);
    QTRY_VERIFY(field->hasFocus());
}

void TestCustomTitleBar::menuPopup()
{
    Host host = make_host();
    auto *menu_bar = new QMenuBar;
    host.bar->set_menu_bar(menu_bar);
    QAction *file_entry = menu_bar->addMenu(QStringLiteral("Archivo"))->menuAction();
    QAction *view_entry = menu_bar->addMenu(QStringLiteral("Ver"))->menuAction();
    QVERIFY(show_host(host));
    // The menu bar is never shown itself; its menus are reached through the menu button.
    QVERIFY(!menu_bar->isVisible());

    QPushButton *button = host.bar->hamburger_btn();
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<QMenu> popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(popup);
    // The pop-up holds the menu bar's own menu actions, in order.
    QCOMPARE(popup->actions(), (QList<QAction *>{file_entry, view_entry}));
    // The pop-up opens at the button's bottom-left corner, in global coordinates.
    QCOMPARE(popup->pos(), button->mapToGlobal(button->rect().bottomLeft()));

    popup->hide();
    // A hidden pop-up is deleted, so the next click has to build a new one.
    QTRY_VERIFY(popup.isNull());
    // Building the pop-up did not take any actions away from the menu bar.
    QVERIFY(menu_bar->actions().size() == 2 && !menu_bar->isVisible());

    // A later click builds a fresh pop-up that sees the current menus.
    QAction *help_entry = menu_bar->addMenu(QStringLiteral("Ayuda"))->menuAction();
    QTest::mouseClick(button, Qt::LeftButton);
    popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(popup);
    QCOMPARE(popup->actions(), (QList<QAction *>{file_entry, view_entry, help_entry}));
    popup->hide();
    QTRY_VERIFY(popup.isNull());
}

// clang-format off
void TestCustomTitleBar::buttonsEmitSignals_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("object_name");
    QTest::addColumn<QString>("accessible_name");
    // signal_index is the position in the spies list that must fire.
    QTest::addColumn<int>("signal_index"); // into minimize, maximize, close, sidebar_toggle
    QTest::newRow("nominal: minimise") << "minimise"
                                       << "minimizeButton"
                                       << "Minimizar" << 0;
    QTest::newRow("nominal: maximise") << "maximise"
                                       << "maximizeButton"
                                       << "Maximizar" << 1;
    QTest::newRow("nominal: close") << "close"
                                    << "closeButton"
                                    << "Cerrar" << 2;
    QTest::newRow("nominal: sidebar") << "sidebar"
                                      << ""
                                      << "Mostrar u ocultar barra lateral" << 3;
}
// clang-format on

void TestCustomTitleBar::buttonsEmitSignals()
{
    QFETCH(QString, button);
    QFETCH(QString, object_name);
    QFETCH(QString, accessible_name);
    QFETCH(int, signal_index);

    Host host = make_host();
    host.bar->set_menu_bar(new QMenuBar);
    QSignalSpy minimize(host.bar, &CustomTitleBar::minimize_clicked);
    QSignalSpy maximize(host.bar, &CustomTitleBar::maximize_clicked);
    QSignalSpy close(host.bar, &CustomTitleBar::close_clicked);
    QSignalSpy sidebar(host.bar, &CustomTitleBar::sidebar_toggle_clicked);
    const QList<QSignalSpy *> spies{&minimize, &maximize, &close, &sidebar};

    // Any name not listed selects the sidebar button.
    QPushButton *target = button == QLatin1String("minimise") ? host.bar->minimize_btn()
        : button == QLatin1String("maximise")                 ? host.bar->maximize_btn()
        : button == QLatin1String("close")                    ? host.bar->close_btn()
                                                              : host.bar->sidebar_btn();
    QCOMPARE(target->objectName(), object_name);
    QCOMPARE(target->accessibleName(), accessible_name);
    QCOMPARE(target->cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseClick(target, Qt::LeftButton);
    // Exactly one spy fires, the one at signal_index; the others stay at zero.
    for (int i = 0; i < spies.size(); ++i)
        QCOMPARE(spies[i]->count(), i == signal_index ? 1 : 0);
}

void TestCustomTitleBar::maximizeIcon()
{
    Host host = make_host();
    QPushButton *button = host.bar->maximize_btn();
    QCOMPARE(button->text(), QStringLiteral("\u25A1"));
    // There is no tooltip until the first update_maximize_icon call.
    QVERIFY(button->toolTip().isEmpty());

    host.bar->update_maximize_icon(true);
    QCOMPARE(button->text(), QStringLiteral("\u2750"));
    QCOMPARE(button->toolTip(), QStringLiteral("Restaurar"));
    QCOMPARE(button->accessibleName(), QStringLiteral("Restaurar"));

    host.bar->update_maximize_icon(false);
    QCOMPARE(button->text(), QStringLiteral("\u25A1"));
    QCOMPARE(button->toolTip(), QStringLiteral("Maximizar"));
    QCOMPARE(button->accessibleName(), QStringLiteral("Maximizar"));

    // The button itself reads the state back after its signal, so it stays
    // right whatever the receiver did.
    QVERIFY(show_host(host));
    // The receiver really maximises the window. The test never calls update_maximize_icon after
    // the click.
    connect(host.bar, &CustomTitleBar::maximize_clicked, host.window.get(), [&host] { host.window->showMaximized(); });
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->text(), QStringLiteral("\u2750"));
    QCOMPARE(button->toolTip(), QStringLiteral("Restaurar"));
}

void TestCustomTitleBar::doubleClickMaximizes()
{
    Host host = make_host();
    QWidget *window = host.window.get();
    connect(host.bar, &CustomTitleBar::maximize_clicked, window,
            [window] { window->isMaximized() ? window->showNormal() : window->showMaximized(); });
    QSignalSpy maximize(host.bar, &CustomTitleBar::maximize_clicked);
    QVERIFY(show_host(host));
    // In a 600-wide bar, x 300 falls on the stretch, away from every button.
    const QPoint empty_spot(300, 20); // over the stretch

    // A double click on empty bar space emits maximize_clicked. The connected lambda toggles the
    // window, and the glyph follows.
    QTest::mouseDClick(host.bar, Qt::LeftButton, Qt::NoModifier, empty_spot);
    QCOMPARE(maximize.count(), 1);
    QVERIFY(window->isMaximized());
    QCOMPARE(host.bar->maximize_btn()->text(), QStringLiteral("\u2750"));
    QCOMPARE(host.bar->maximize_btn()->toolTip(), QStringLiteral("Restaurar"));

    QTest::mouseDClick(host.bar, Qt::LeftButton, Qt::NoModifier, empty_spot);
    QCOMPARE(maximize.count(), 2);
    QVERIFY(!window->isMaximized());
    QCOMPARE(host.bar->maximize_btn()->text(), QStringLiteral("\u25A1"));
    QCOMPARE(host.bar->maximize_btn()->toolTip(), QStringLiteral("Maximizar"));
}

// clang-format off
void TestCustomTitleBar::dragging_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("drags");
    QTest::newRow("nominal: left button drags") << Qt::LeftButton << true;
    QTest::newRow("robustness: right button neither drags nor maximises") << Qt::RightButton << false;
    QTest::newRow("robustness: middle button neither drags nor maximises") << Qt::MiddleButton << false;
}
// clang-format on

void TestCustomTitleBar::dragging()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, drags);

    // The offscreen platform refuses a system move, so the bar moves the
    // window itself.
    Host host = make_host();
    QWidget *window = host.window.get();
    QSignalSpy maximize(host.bar, &CustomTitleBar::maximize_clicked);
    QVERIFY(show_host(host, QPoint(40, 50)));
    QTRY_COMPARE(window->pos(), QPoint(40, 50));

    // The press point and its global position are taken once, before anything moves.
    const QPoint press(300, 20);
    const QPoint global = host.bar->mapToGlobal(press);
    send_mouse(host.bar, QEvent::MouseButtonPress, button, press, global);
    // Only the left button starts a drag.
    QCOMPARE(host.bar->is_dragging(), drags);
    // The two moves total (40, 15), so a dragging window ends at (40, 50) + (40, 15) = (80, 65).
    send_mouse(host.bar, QEvent::MouseMove, button, press + QPoint(25, 10), global + QPoint(25, 10));
    send_mouse(host.bar, QEvent::MouseMove, button, press + QPoint(40, 15), global + QPoint(40, 15));
    send_mouse(host.bar, QEvent::MouseButtonRelease, button, press + QPoint(40, 15), global + QPoint(40, 15));
    QVERIFY(!host.bar->is_dragging());

    if (drags) {
        QTRY_COMPARE(window->pos(), QPoint(80, 65));
    } else {
        QCoreApplication::processEvents();
        QCOMPARE(window->pos(), QPoint(40, 50));
        // A double click with a non-left button must not maximise either.
        send_mouse(host.bar, QEvent::MouseButtonDblClick, button, press, global);
        QCoreApplication::processEvents();
        QCOMPARE(maximize.count(), 0);
        QVERIFY(!window->isMaximized());
    }
}

// clang-format off
void TestCustomTitleBar::dragRestoresMaximizedWindow_data()
{
    QTest::addColumn<bool>("window_hook");
    QTest::newRow("nominal: through the main window's toggle") << true;
    QTest::newRow("nominal: through the bar's own toggle") << false;
}
// clang-format on

void TestCustomTitleBar::dragRestoresMaximizedWindow()
{
    QFETCH(bool, window_hook);
    Host host = make_host(QSize(400, 300));
    QWidget *window = host.window.get();
    int hook_calls = 0;
    if (window_hook) {
        // With a hook set, the drag restores the window through the hook instead of the bar's own
        // toggle. The hook is counted to prove it is called exactly once.
        host.bar->set_toggle_maximize_restore([&] {
            ++hook_calls;
            window->isMaximized() ? window->showNormal() : window->showMaximized();
            host.bar->update_maximize_icon(window->isMaximized());
        });
    }
    QVERIFY(show_host(host, QPoint(40, 50)));
    window->showMaximized();
    // showMaximized alone does not change the glyph, so it is set by hand to match.
    host.bar->update_maximize_icon(true);
    QTRY_VERIFY(window->isMaximized() && window->width() > 400);
    const int maximized_width = window->width();

    // Grab the bar a quarter of the way along, then pull it down a little.
    const QPoint press(maximized_width / 4, 12);
    const QPoint pointer(press.x() + 20, 18);
    const QPoint global_press = host.bar->mapToGlobal(press);
    const QPoint global_pointer = host.bar->mapToGlobal(pointer);
    send_mouse(host.bar, QEvent::MouseButtonPress, Qt::LeftButton, press, global_press);
    QVERIFY(host.bar->is_dragging());
    send_mouse(host.bar, QEvent::MouseMove, Qt::LeftButton, pointer, global_pointer);

    // The first move of the drag already restores the window; the press alone does not.
    QVERIFY(!window->isMaximized());
    QCOMPARE(hook_calls, window_hook ? 1 : 0);
    QCOMPARE(host.bar->maximize_btn()->text(), QStringLiteral("\u25A1"));
    QTRY_COMPARE(window->size(), QSize(400, 300));
    // The pointer keeps its relative place along the bar and its height
    // within it.
    const QPoint offset(400 * pointer.x() / maximized_width, press.y());
    QTRY_COMPARE(window->pos(), global_pointer - offset);

    // From here on the drag is an ordinary one.
    send_mouse(host.bar, QEvent::MouseMove, Qt::LeftButton, pointer, global_pointer + QPoint(30, 40));
    QTRY_COMPARE(window->pos(), global_pointer + QPoint(30, 40) - offset);
    QCOMPARE(hook_calls, window_hook ? 1 : 0);
    send_mouse(host.bar, QEvent::MouseButtonRelease, Qt::LeftButton, pointer, global_pointer + QPoint(30, 40));
    QVERIFY(!host.bar->is_dragging());
}

void TestCustomTitleBar::modeButtonFollowsAction()
{
    Host host = make_host();
    const QIcon edit_icon(asset_path(QStringLiteral("icons/edit.svg")));
    const QIcon read_icon(asset_path(QStringLiteral("icons/read.svg")));
    auto *action = new QAction(edit_icon, QString(), host.window.get());
    action->setToolTip(QStringLiteral("Modo Edición (Clic para Leer)"));
    host.bar->add_toggle_button(action);
    QToolButton *button = host.bar->toggle_btn();
    // autoRaise gives the button no frame until it is hovered.
    QVERIFY(button->autoRaise());
    // cacheKey compares icon identity, so the button must carry this exact icon, not just a
    // similar one.
    QCOMPARE(button->icon().cacheKey(), edit_icon.cacheKey());
    QCOMPARE(button->toolTip(), QStringLiteral("Modo Edición (Clic para Leer)"));
    QCOMPARE(button->accessibleName(), QStringLiteral("Modo Edición (Clic para Leer)"));

    // The button follows later changes to the action without being added again.
    action->setIcon(read_icon);
    action->setToolTip(QStringLiteral("Modo Lectura (Clic para Editar)"));
    QCOMPARE(button->icon().cacheKey(), read_icon.cacheKey());
    QCOMPARE(button->toolTip(), QStringLiteral("Modo Lectura (Clic para Editar)"));
    QCOMPARE(button->accessibleName(), QStringLiteral("Modo Lectura (Clic para Editar)"));

    QVERIFY(show_host(host));
    QSignalSpy triggered(action, &QAction::triggered);
    QTest::mouseClick(button, Qt::LeftButton);
    // A click on the button triggers the action exactly once.
    QCOMPARE(triggered.count(), 1);
}

// clang-format off
void TestCustomTitleBar::themeStylesTheBar_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("global_bg");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("border");
    QTest::newRow("nominal: Dark") << "Dark"
                                   << "" << QColor("#18181b") << QColor("#3f3f46");
    QTest::newRow("nominal: Light") << "Light"
                                    << "" << QColor("#f4f4f5") << QColor("#e4e4e7");
    // A non-empty global_bg overrides only the background; the border keeps the theme's colour.
    QTest::newRow("nominal: custom background") << "Dark"
                                                << "#123456" << QColor("#123456") << QColor("#3f3f46");
}
// clang-format on

void TestCustomTitleBar::themeStylesTheBar()
{
    QFETCH(QString, theme);
    QFETCH(QString, global_bg);
    QFETCH(QColor, background);
    QFETCH(QColor, border);

    Host host = make_host();
    host.bar->add_search_widget(new QLineEdit);
    host.bar->set_menu_bar(new QMenuBar);
    QCOMPARE(host.bar->metaObject()->className(), "CustomTitleBar");
    QCOMPARE(host.bar->accessibleName(), QStringLiteral("Barra de título"));

    parse_warnings.clear();
    // Collects style-sheet parse warnings during setStyleSheet, show and grab. The old handler is
    // restored before any check, since a failing QVERIFY returns early.
    const QtMessageHandler previous = qInstallMessageHandler(record_parse_warnings);
    host.bar->setStyleSheet(ThemeManager::get_title_bar_style(theme, global_bg));
    const bool shown = show_host(host);
    const QImage image = host.bar->grab().toImage();
    qInstallMessageHandler(previous);
    QVERIFY(shown);
    QVERIFY2(parse_warnings.isEmpty(), qPrintable(parse_warnings.join(u'\n')));

    const qreal ratio = image.devicePixelRatio();
    // The grabbed image is in device pixels, so logical coordinates are scaled by its pixel ratio.
    // Halving the bar's width is integer division and happens before scaling.
    const int x = qRound(host.bar->width() / 2 * ratio); // over the stretch
    QCOMPARE(image.pixelColor(x, qRound(20 * ratio)), background);
    // The bottom row of the image is the bar's border.
    QCOMPARE(image.pixelColor(x, image.height() - 1), border);
}

// clang-format off
void TestCustomTitleBar::hoverColours_data()
{
    QTest::addColumn<QString>("theme"); // empty: no theme applied yet
    QTest::addColumn<QColor>("minimize_hover");
    QTest::addColumn<QColor>("close_hover");
    const QColor red("#c42b1c");
    // Close stays the same red in every row; only the minimise hover depends on the theme.
    QTest::newRow("nominal: built-in look") << "" << QColor("#e5e5e5") << red;
    // The glyphs are light in a dark theme, so the hover must stay dark.
    QTest::newRow("nominal: Dark theme")
        << "Dark" << blend(QColor(255, 255, 255, 26), QColor("#18181b")) << red;
    QTest::newRow("nominal: Light theme") << "Light" << blend(QColor(0, 0, 0, 13), QColor("#f4f4f5")) << red;
}
// clang-format on

void TestCustomTitleBar::hoverColours()
{
    QFETCH(QString, theme);
    QFETCH(QColor, minimize_hover);
    QFETCH(QColor, close_hover);

    Host host = make_host();
    // An empty theme sets no style sheet at all.
    if (!theme.isEmpty())
        host.bar->setStyleSheet(ThemeManager::get_title_bar_style(theme));
    QVERIFY(show_host(host));

    const auto hovered_colour = [&host](QPushButton *button) {
        // Grabs only the button's rectangle. Pixel (2, 2) sits near its corner, clear of the
        // glyph.
        const QImage image = host.bar->grab(button->geometry()).toImage();
        return image.pixelColor(2, 2);
    };
    // The pointer may still rest where an earlier window had this button.
    QTest::mouseMove(host.bar, QPoint(300, 20));
    QTest::mouseMove(host.bar->minimize_btn());
    // Polled because the hover repaint follows the move event. On failure the message shows the
    // colour read.
    QTRY_VERIFY2(near(hovered_colour(host.bar->minimize_btn()), minimize_hover),
                 qPrintable(hovered_colour(host.bar->minimize_btn()).name()));
    QTest::mouseMove(host.bar->close_btn());
    QTRY_VERIFY2(near(hovered_colour(host.bar->close_btn()), close_hover),
                 qPrintable(hovered_colour(host.bar->close_btn()).name()));

    // Switching back to no theme brings the built-in hover back.
    if (!theme.isEmpty()) {
        host.bar->setStyleSheet(QString());
        // Moves off the button first, so entering it again under the cleared style sheet repaints
        // the hover.
        QTest::mouseMove(host.bar, QPoint(300, 20));
        QTest::mouseMove(host.bar->minimize_btn());
        QTRY_VERIFY2(near(hovered_colour(host.bar->minimize_btn()), QColor("#e5e5e5")),
                     qPrintable(hovered_colour(host.bar->minimize_btn()).name()));
    }
}

QTEST_MAIN(TestCustomTitleBar)
#include "test_custom_title_bar.moc"
