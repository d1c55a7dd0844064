#pragma once

#include "window/window_layout.h"

#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSystemTrayIcon>

#include <memory>

class ActionRegistry;
class BackupController;
class ExportController;
class FormatToolbar;
class LinkController;
class QLabel;
class RecoveryWriter;
class TabbedEditorArea;
class ThemeController;
class VaultCommands;
class WindowState;
class Workspace;

// The program's one top-level window: frameless, with its own title bar,
// resized from a thin band along its edges, living on in the system tray
// when closed. Shows one vault at a time: its Workspace, and the parts made
// for it (layout, state, theme, commands, exports, backups), all made anew
// when another vault is opened. There is one way out of a vault, whether
// quitting or opening another: every edit saved, or the user's word to drop
// what could not be.
class QuickSwitcher;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int recovery_days_kept = 30;

    // Whether the window gets a tray icon: when the system offers a tray, or never.
    enum class Tray { FromSystem, None };

    explicit MainWindow(const QString &vault_path, bool is_draft = false, Tray tray = Tray::FromSystem,
                        QWidget *parent = nullptr);
    ~MainWindow() override;

    // "Nodra - " + "Borrador" for a draft, else the vault folder's name.
    static QString title_for(const QString &vault_path, bool is_draft);
    // The status bar's lasting notice while a draft is open.
    static QString draft_notice();

    // Also the window's accessible name: a screen reader says which vault is open.
    void setWindowTitle(const QString &title);

    // Leaves the open vault (see prepare_to_leave) and opens the one at
    // `path`; false when the user chose to stay.
    bool open_vault(const QString &path);
    // Saves every edit of the open vault. When some cannot be saved, asks
    // "Cambios sin guardar": false to stay, true to go on without them (their
    // recovery copies removed). A draft that holds notes first asks whether
    // to save it as a vault. Nothing is closed here.
    bool prepare_to_leave();
    // Saves every edit; when some cannot be saved, asks whether to go on
    // without them. True when nothing is left unsaved or the user let it go.
    bool save_all_or_ask();
    // Opens the vault at `path` in place of the open one, whose edits must
    // have been dealt with (prepare_to_leave).
    void enter_vault(const QString &path, bool is_draft);

    // Creates the tray icon when `tray_available` (the system's answer by default).
    void setup_tray_icon(bool tray_available);
    void setup_tray_icon();

    void preload_initial_state();
    void switch_theme(const QString &theme_name);

    Workspace *workspace() const { return m_workspace.get(); }
    const QString &vault_path() const;
    bool is_draft() const;
    CustomTitleBar *title_bar() const { return m_parts.title_bar; }
    QSplitter *splitter() const { return m_parts.splitter; }
    Sidebar *sidebar() const { return m_parts.sidebar; }
    TabbedEditorArea *tabbed_editor() const { return m_parts.tabbed_editor; }
    FormatToolbar *editor_toolbar() const { return m_parts.editor_toolbar; }
    SearchManager *search() const { return m_parts.search_manager; }
    QuickSwitcher *quick_switcher() const { return m_switcher; }
    QLabel *draft_label() const { return m_draft_label; }
    // Offers the unsaved edits that a session of this vault left behind.
    void offer_recovery();
    ActionRegistry *actions() const { return m_actions; }
    VaultCommands *vault_commands() const { return m_vault_commands; }
    ExportController *exports() const { return m_export; }
    BackupController *backups() const { return m_backup; }
    LinkController *links() const { return m_links; }
    QSystemTrayIcon *tray_icon() const { return m_tray_icon; }
    // Whether quitting was asked for, so closing must not hide to the tray.
    bool is_force_quitting() const { return m_force_quit; }
    bool is_resizing() const { return m_resize_edges != Qt::Edges(); }
    bool is_maximized_state() const { return m_is_maximized; }

public Q_SLOTS:
    void toggle_maximize_restore();
    void toggle_sidebar();
    void on_tray_icon_activated(QSystemTrayIcon::ActivationReason reason);
    void show_normal_and_raise();
    void force_quit();
    void on_tab_switched(int index);

Q_SIGNALS:
    void ready();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Ctrl+O: the vault's notes are listed off the GUI thread, then the
    // quick switcher opens over the editor.
    void open_quick_switcher();
    void open_chosen_note(const QString &note_id, bool new_tab);

    // Edits left behind in the vault just opened are offered once the
    // window is on screen.
    void offer_recovery_soon();
    void offer_recovery_when_shown();
    // The parts made for the open vault go; the workspace goes after them.
    void tear_down_vault();
    void build_ui();
    QString remembered_theme() const;

    // Shared by every vault the window opens: its thread keeps the copies.
    std::shared_ptr<RecoveryWriter> m_recoveries;
    std::unique_ptr<Workspace> m_workspace;
    VaultCommands *m_vault_commands = nullptr;
    // Made for the open vault, children of its central widget.
    WindowState *m_state = nullptr;
    ThemeController *m_theme = nullptr;
    ActionRegistry *m_actions = nullptr;
    ExportController *m_export = nullptr;
    BackupController *m_backup = nullptr;
    LinkController *m_links = nullptr;
    WindowParts m_parts;
    QuickSwitcher *m_switcher = nullptr;
    QStringList m_recent_notes; // opened through the switcher, latest first
    QLabel *m_draft_label = nullptr;
    QSystemTrayIcon *m_tray_icon = nullptr;

    bool m_force_quit = false;
    bool m_is_maximized = false;
    bool m_recovery_due = false; // the vault is loaded; the offer waits for the window
    static constexpr int resize_margin = 5;
    static constexpr QSize minimum_size{640, 420};
    Qt::Edges m_resize_edges;
    QRect m_resize_start_geometry;
    QPoint m_resize_start_pos;
};
