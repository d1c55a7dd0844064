#pragma once

#include <QLineEdit>
#include <QMenuBar>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <initializer_list>

class QAction;
class QHBoxLayout;

// The strip that replaces the system decorations of the frameless main
// window: menu button, sidebar button, search, read/edit mode, and the
// window buttons. It also moves the window when dragged and maximises or
// restores it on a double-click. Themes style it by its class name and the
// window buttons by their object names, so neither may change.
class CustomTitleBar : public QWidget
{
    Q_OBJECT

public:
    // `parent_window` is the window that the bar moves, maximises and
    // restores; it is also the bar's initial Qt parent.
    explicit CustomTitleBar(QWidget *parent_window);

    // Puts the search button and `widget` (hidden until the button opens it)
    // into the bar. A previous field and its button leave the bar and are
    // deleted later.
    void add_search_widget(QLineEdit *widget);
    // Shows the search box with its text selected and the keys going to it (Ctrl+K).
    void focus_search();
    // Puts a tool button that mirrors `action` into the bar; a previous one is
    // deleted later.
    void add_toggle_button(QAction *action);
    // Keeps `menu_bar`, hidden, as the source of the menu button's pop-up; a
    // previous one is deleted later. The bar adopts a menu bar without a
    // parent. The first call creates the menu and sidebar buttons.
    void set_menu_bar(QMenuBar *menu_bar);
    void update_maximize_icon(bool is_maximized);
    // Styles the bar for `theme`, with the user's own background and text
    // colours when they are not empty.
    void apply_theme(const QString &theme, const QString &global_bg = QString(), const QString &text_color = QString());

    // What "restore the window" means while dragging the bar of a maximised
    // window. The main window installs its own toggle so that it keeps track
    // of the state; until then the bar toggles the window directly.
    void set_toggle_maximize_restore(std::function<void()> toggle);

    QWidget *parent_window() const { return m_parent_window; }
    QPushButton *search_btn() const { return m_search_btn; }
    QLineEdit *search_widget() const { return m_search_widget; }
    QToolButton *toggle_btn() const { return m_toggle_btn; }
    QMenuBar *menu_bar() const { return m_menu_bar; }
    QPushButton *hamburger_btn() const { return m_hamburger_btn; }
    QPushButton *sidebar_btn() const { return m_sidebar_btn; }
    QPushButton *minimize_btn() const { return m_minimize_btn; }
    QPushButton *maximize_btn() const { return m_maximize_btn; }
    QPushButton *close_btn() const { return m_close_btn; }
    // Whether the bar is moving the window itself (the platform refused to).
    bool is_dragging() const { return _dragging; }

Q_SIGNALS:
    void minimize_clicked();
    void maximize_clicked();
    void close_clicked();
    void sidebar_toggle_clicked();

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void _style_window_buttons();
    QWidget *_window() const;
    bool _start_system_move();
    void _toggle_search();
    void _show_menu_popup();
    void _on_maximize_clicked();
    void _remove_item(QWidget *widget);
    int _index_after(std::initializer_list<QWidget *> candidates) const;

    QPointer<QWidget> m_parent_window;
    QHBoxLayout *m_layout = nullptr;
    QPointer<QPushButton> m_search_btn;
    QPointer<QLineEdit> m_search_widget;
    QPointer<QToolButton> m_toggle_btn;
    QPointer<QMenuBar> m_menu_bar;
    QPointer<QPushButton> m_hamburger_btn;
    QPointer<QPushButton> m_sidebar_btn;
    QPushButton *m_minimize_btn = nullptr;
    QPushButton *m_maximize_btn = nullptr;
    QPushButton *m_close_btn = nullptr;
    std::function<void()> m_toggle_maximize_restore;

    bool _dragging = false;
    QPoint _drag_position{0, 0};
    QPoint _click_pos_local;
};
