/*
 * Builds the window's 40-pixel title bar: menu and sidebar buttons, a search button and field, and
 * the mode button on the left, then a stretch and the minimize, maximize and close buttons on the
 * right. Left items are inserted by position relative to those already present, so they keep that
 * order whichever is added first. Dragging moves the host window, preferring the platform's own
 * move and restoring a maximized window under the cursor. A style sheet set on the bar triggers
 * changeEvent, which restyles the three window buttons.
 */
#include "window/custom_title_bar.h"

#include "base/asset_paths.h"
#include "theme/themes.h"
#include "window/window_resize.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

namespace {

// Flat with a faint hover, for the icon buttons on the left.
const QString nav_button_style
    = QStringLiteral("QPushButton { border: none; background-color: transparent; border-radius: 4px; }\n"
                     "QPushButton:hover { background-color: rgba(0, 0, 0, 0.1); }\n");

// The same look for the QToolButton that shows the mode action.
const QString mode_button_style
    = QStringLiteral("QToolButton { border: none; background-color: transparent; border-radius: 4px; }\n"
                     "QToolButton:hover { background-color: rgba(0, 0, 0, 0.1); }\n");

// The window buttons' look. A widget's own style sheet beats any inherited
// one whatever the selectors, so while a theme sheet sits on the bar the
// buttons keep only their shape and font: any background or colour of their
// own would hide the theme's hover and pressed colours (and leave a
// light-grey hover behind light glyphs in the dark themes).
struct WindowButtonStyle
{
    QString font;
    QString hover;
    QString pressed;

    // Unthemed, the button gets a transparent background plus its own hover and pressed colours;
    // themed, only the border and font are kept.
    QString sheet(bool themed) const
    {
        if (themed)
            return QStringLiteral("QPushButton { border: none; %1 }\n").arg(font);
        return QStringLiteral("QPushButton { border: none; background-color: transparent; %1 }\n"
                              "QPushButton:hover { %2 }\n"
                              "QPushButton:pressed { %3 }\n")
            .arg(font, hover, pressed);
    }
};

const WindowButtonStyle minimize_button_style{QStringLiteral("font-size: 16px; font-weight: bold;"),
                                              QStringLiteral("background-color: #e5e5e5;"),
                                              QStringLiteral("background-color: #cccccc;")};

const WindowButtonStyle maximize_button_style{QStringLiteral("font-size: 14px;"),
                                              QStringLiteral("background-color: #e5e5e5;"),
                                              QStringLiteral("background-color: #cccccc;")};

const WindowButtonStyle close_button_style{QStringLiteral("font-size: 16px;"),
                                           QStringLiteral("background-color: #c42b1c; color: white;"),
                                           QStringLiteral("background-color: #a52313; color: white;")};

// Until a theme is applied the field must still read as a field on any
// background, hence the translucent fill and border.
const QString search_field_style
    = QStringLiteral("QLineEdit { border: 1px solid rgba(128, 128, 128, 0.3); border-radius: 4px; padding: 4px 8px;"
                     " background-color: rgba(255, 255, 255, 0.1); }\n"
                     "QLineEdit:focus { border: 1px solid #3b82f6; background-color: rgba(255, 255, 255, 0.2); }\n");

const QString maximize_glyph = QStringLiteral("\u25A1");
const QString restore_glyph = QStringLiteral("\u2750");

// Common setup for every bar button: flat, fixed size, pointing-hand cursor and an accessible
// name.
QPushButton *make_button(QWidget *parent, QSize size, const QString &accessible_name)
{
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setFixedSize(size);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(accessible_name);
    return button;
}

QPushButton *make_icon_button(QWidget *parent, QSize size, const QString &icon, const QString &accessible_name)
{
    QPushButton *button = make_button(parent, size, accessible_name);
    button->setStyleSheet(nav_button_style);
    // A missing icon file leaves the button blank rather than failing.
    const QString path = asset_path(icon);
    if (QFileInfo::exists(path))
        button->setIcon(QIcon(path));
    // Icons are drawn at 20 by 20 pixels whatever the button's size.
    button->setIconSize(QSize(20, 20));
    return button;
}

QString accessible_name_of(const QAction *action)
{
    // The mode action carries only an icon and a tooltip.
    return action->iconText().isEmpty() ? action->toolTip() : action->iconText();
}

} // namespace

// Only the window buttons are made here; set_menu_bar, add_search_widget and add_toggle_button add
// the left-side items later.
CustomTitleBar::CustomTitleBar(QWidget *parent_window)
    : QWidget(parent_window)
    , m_parent_window(parent_window)
{
    setObjectName(QStringLiteral("CustomTitleBar"));
    // A plain QWidget subclass paints a style-sheet background only with this.
    setAttribute(Qt::WA_StyledBackground);
    setAccessibleName(QStringLiteral("Barra de título"));
    setFixedHeight(40);

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(8, 0, 0, 0);
    m_layout->setSpacing(4);
    // The stretch starts at index 0, so the window buttons go to its right and every left-side
    // item is inserted in front of it.
    m_layout->addStretch();

    m_minimize_btn = make_button(this, QSize(46, 40), QStringLiteral("Minimizar"));
    m_minimize_btn->setObjectName(QStringLiteral("minimizeButton"));
    m_minimize_btn->setText(QStringLiteral("\u2212"));
    connect(m_minimize_btn, &QPushButton::clicked, this, &CustomTitleBar::minimize_clicked);

    m_maximize_btn = make_button(this, QSize(46, 40), QStringLiteral("Maximizar"));
    m_maximize_btn->setObjectName(QStringLiteral("maximizeButton"));
    m_maximize_btn->setText(maximize_glyph);
    connect(m_maximize_btn, &QPushButton::clicked, this, &CustomTitleBar::_on_maximize_clicked);

    m_close_btn = make_button(this, QSize(46, 40), QStringLiteral("Cerrar"));
    m_close_btn->setObjectName(QStringLiteral("closeButton"));
    m_close_btn->setText(QStringLiteral("\u2715"));
    connect(m_close_btn, &QPushButton::clicked, this, &CustomTitleBar::close_clicked);

    m_layout->addWidget(m_minimize_btn);
    m_layout->addWidget(m_maximize_btn);
    m_layout->addWidget(m_close_btn);
    // Initial unthemed look; a later theme sheet restyles the buttons through changeEvent.
    _style_window_buttons();
}

// Replaces any search button and field already present; the same field passed again is kept, not
// deleted, and nullptr only removes them.
void CustomTitleBar::add_search_widget(QLineEdit *widget)
{
    if (m_search_btn) {
        _remove_item(m_search_btn);
        m_search_btn->deleteLater();
    }
    if (m_search_widget) {
        _remove_item(m_search_widget);
        if (m_search_widget != widget)
            m_search_widget->deleteLater();
    }
    m_search_btn = nullptr;
    m_search_widget = nullptr;
    if (!widget)
        return;

    m_search_btn = make_icon_button(this, QSize(32, 30), QStringLiteral("icons/search.svg"), QStringLiteral("Buscar"));
    m_search_btn->setToolTip(QStringLiteral("Buscar (Ctrl+K)"));
    connect(m_search_btn, &QPushButton::clicked, this, &CustomTitleBar::_toggle_search);

    // After the sidebar button if present, else after the menu button, else at the start; with
    // both present the button goes to 2 and the field to 3.
    const int index = _index_after({m_sidebar_btn, m_hamburger_btn});
    m_layout->insertWidget(index, m_search_btn);
    m_layout->insertWidget(index + 1, widget);
    widget->setFixedWidth(250);
    widget->setStyleSheet(search_field_style);
    // The field starts hidden; the search button or focus_search shows it.
    widget->hide();
    m_search_widget = widget;
}

// Replaces any earlier mode button; nullptr only removes it.
void CustomTitleBar::add_toggle_button(QAction *action)
{
    if (m_toggle_btn) {
        _remove_item(m_toggle_btn);
        m_toggle_btn->deleteLater();
        m_toggle_btn = nullptr;
    }
    if (!action)
        return;

    auto *button = new QToolButton(this);
    // The default action keeps icon, tooltip and enabled state in step with
    // the action; only the accessible name needs following by hand.
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setFixedSize(32, 30);
    button->setIconSize(QSize(20, 20));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(mode_button_style);
    button->setAccessibleName(accessible_name_of(action));
    // Follows later changes to the action, such as the tooltip that update_mode_action_icon sets.
    connect(action, &QAction::changed, button,
            [button, action] { button->setAccessibleName(accessible_name_of(action)); });

    // Candidates run from rightmost to leftmost, so the button lands right of the search field
    // when there is one, else right of the first item found.
    m_layout->insertWidget(_index_after({m_search_widget, m_search_btn, m_sidebar_btn, m_hamburger_btn}), button);
    m_toggle_btn = button;
}

void CustomTitleBar::set_menu_bar(QMenuBar *menu_bar)
{
    // A different earlier bar is deleted; passing the same bar again keeps it.
    if (m_menu_bar && m_menu_bar != menu_bar)
        m_menu_bar->deleteLater();
    m_menu_bar = menu_bar;
    if (menu_bar) {
        // Its menus appear only through the menu button, never as a bar of
        // their own nor in a desktop-wide global menu.
        menu_bar->setNativeMenuBar(false);
        // A bar that already has a parent, such as the window, keeps it.
        if (!menu_bar->parent())
            menu_bar->setParent(this);
        menu_bar->hide();
    }

    // The menu and sidebar buttons are made on the first call only; later calls just swap the bar.
    if (!m_hamburger_btn) {
        m_hamburger_btn
            = make_icon_button(this, QSize(40, 40), QStringLiteral("icons/menu.svg"), QStringLiteral("Menú"));
        connect(m_hamburger_btn, &QPushButton::clicked, this, &CustomTitleBar::_show_menu_popup);
        m_layout->insertWidget(0, m_hamburger_btn);
    }
    if (!m_sidebar_btn) {
        m_sidebar_btn = make_icon_button(this, QSize(40, 40), QStringLiteral("icons/sidebar.svg"),
                                         QStringLiteral("Mostrar u ocultar barra lateral"));
        m_sidebar_btn->setToolTip(QStringLiteral("Mostrar/Ocultar Barra Lateral"));
        connect(m_sidebar_btn, &QPushButton::clicked, this, &CustomTitleBar::sidebar_toggle_clicked);
        // Index 1 puts the sidebar button right after the menu button.
        m_layout->insertWidget(1, m_sidebar_btn);
    }
}

void CustomTitleBar::apply_theme(const QString &theme, const QString &global_bg, const QString &text_color)
{
    // Setting the sheet raises StyleChange, and changeEvent then switches the window buttons to
    // their themed look.
    setStyleSheet(ThemeManager::get_title_bar_style(theme, global_bg, text_color));
}

// Glyph, tooltip and accessible name all follow the state passed in.
void CustomTitleBar::update_maximize_icon(bool is_maximized)
{
    const QString label = is_maximized ? QStringLiteral("Restaurar") : QStringLiteral("Maximizar");
    m_maximize_btn->setText(is_maximized ? restore_glyph : maximize_glyph);
    m_maximize_btn->setToolTip(label);
    m_maximize_btn->setAccessibleName(label);
}

void CustomTitleBar::set_toggle_maximize_restore(std::function<void()> toggle)
{
    // Used when a drag starts on a maximized window; without it the window is restored with
    // showNormal.
    m_toggle_maximize_restore = std::move(toggle);
}

void CustomTitleBar::changeEvent(QEvent *event)
{
    // Setting or replacing the bar's style sheet arrives here.
    if (event->type() == QEvent::StyleChange)
        _style_window_buttons();
    QWidget::changeEvent(event);
}

void CustomTitleBar::mousePressEvent(QMouseEvent *event)
{
    // Only the left button drags; other buttons keep the default handling.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    QWidget *host = _window();
    // A maximized window is never moved by the platform here; it is restored on the first move
    // instead.
    if (!host->isMaximized() && _start_system_move()) {
        event->accept();
        return;
    }
    _click_pos_local = event->position().toPoint();
    // The cursor's offset from the frame's top-left corner, kept so the window moves without
    // jumping.
    _drag_position = event->globalPosition().toPoint() - host->frameGeometry().topLeft();
    _dragging = true;
    event->accept();
}

void CustomTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    // Nothing happens unless a press on the bar started a manual drag.
    if (!_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    QWidget *host = _window();
    const QPoint global = event->globalPosition().toPoint();

    if (host->isMaximized()) {
        const int maximized_width = host->width();
        // Read before restoring: the platform may report the restored size
        // only later, while the normal geometry is already known.
        const QRect normal = host->normalGeometry();
        if (m_toggle_maximize_restore) {
            m_toggle_maximize_restore();
        } else {
            host->showNormal();
            update_maximize_icon(host->isMaximized());
        }
        // Without a valid normal geometry, the current width is used after restoring.
        const int restored_width = normal.isValid() ? normal.width() : host->width();
        // The offset is computed from the click's x and y, the maximized width and the restored
        // width.
        const QPoint offset = WindowResize::restored_drag_offset(event->position().toPoint().x(), _click_pos_local.y(),
                                                                 maximized_width, restored_width);
        host->move(global - offset);
        // Once the platform takes over, the manual drag ends and further moves are ignored.
        if (_start_system_move()) {
            _dragging = false;
            event->accept();
            return;
        }
        // Later moves keep this offset, so the cursor stays at the same place on the restored
        // window.
        _drag_position = offset;
    }

    host->move(global - _drag_position);
    event->accept();
}

void CustomTitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    // Ends a manual drag; a platform move never set the flag.
    _dragging = false;
    event->accept();
}

void CustomTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    Q_EMIT maximize_clicked();
    // Reads the state after the signal, which is correct only if the receiver acts at once.
    update_maximize_icon(_window()->isMaximized());
    event->accept();
}

void CustomTitleBar::_style_window_buttons()
{
    // A StyleChange can arrive before the constructor has made all three buttons.
    if (!m_minimize_btn || !m_maximize_btn || !m_close_btn)
        return;
    // Any style sheet on the bar counts as a theme; an empty one means unthemed.
    const bool themed = !styleSheet().isEmpty();
    const auto apply = [themed](QPushButton *button, const WindowButtonStyle &style) {
        const QString sheet = style.sheet(themed);
        // Skipped when unchanged, so the button is not restyled on every style change of the bar.
        if (button->styleSheet() != sheet)
            button->setStyleSheet(sheet);
    };
    apply(m_minimize_btn, minimize_button_style);
    apply(m_maximize_btn, maximize_button_style);
    apply(m_close_btn, close_button_style);
}

QWidget *CustomTitleBar::_window() const
{
    // The window given at construction, or the top-level window if that one is gone or was null.
    return m_parent_window ? m_parent_window.data() : window();
}

bool CustomTitleBar::_start_system_move()
{
    QWindow *handle = window()->windowHandle();
    // False when there is no native window yet or the platform does not support a system move; the
    // caller then drags by hand.
    return handle && handle->startSystemMove();
}

void CustomTitleBar::focus_search()
{
    if (!m_search_widget)
        return;
    m_search_widget->show();
    m_search_widget->setFocus(Qt::ShortcutFocusReason);
    // Selecting the whole text lets the next typing replace the previous query.
    m_search_widget->selectAll();
}

void CustomTitleBar::_toggle_search()
{
    if (!m_search_widget)
        return;
    // Each click flips the field's visibility; focus moves to it only when it is shown.
    const bool show = m_search_widget->isHidden();
    m_search_widget->setVisible(show);
    if (show)
        m_search_widget->setFocus(Qt::OtherFocusReason);
}

void CustomTitleBar::_show_menu_popup()
{
    if (!m_menu_bar)
        return;
    auto *popup = new QMenu(this);
    // The pop-up reuses the bar's top-level menu actions, so it shows the same submenus.
    popup->addActions(m_menu_bar->actions());
    // A fresh pop-up per click keeps it in step with the menus; each one goes
    // once it closes. Deferred, because the chosen entry triggers after the hide.
    connect(popup, &QMenu::aboutToHide, popup, &QObject::deleteLater);
    // Opens below the menu button's bottom-left corner.
    popup->popup(m_hamburger_btn->mapToGlobal(m_hamburger_btn->rect().bottomLeft()));
}

void CustomTitleBar::_on_maximize_clicked()
{
    Q_EMIT maximize_clicked();
    update_maximize_icon(_window()->isMaximized());
}

void CustomTitleBar::_remove_item(QWidget *widget)
{
    m_layout->removeWidget(widget);
    // Hidden as well, since a widget taken out of the layout stays a visible child of the bar.
    widget->hide();
}

// Returns one past the first candidate that is non-null and found in the layout, or 0 when none
// is.
int CustomTitleBar::_index_after(std::initializer_list<QWidget *> candidates) const
{
    for (QWidget *candidate : candidates) {
        if (candidate) {
            const int index = m_layout->indexOf(candidate);
            if (index >= 0)
                return index + 1;
        }
    }
    return 0;
}
