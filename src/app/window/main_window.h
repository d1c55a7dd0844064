#pragma once

#include "window/ui_setup.h"

#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSystemTrayIcon>

#include <memory>

class ConfigManager;
class FileManager;
class FormatToolbar;
class TabbedEditorArea;
class UiActionsMixin;
class UiBackupMixin;
class UiExportMixin;
class UiStateMixin;
class UiThemeMixin;

// The program's one top-level window: frameless, with its own title bar,
// resized from a thin band along its edges, living on in the system tray
// when closed. Owns everything that belongs to the open vault; its memory,
// theme and commands are parts of their own (UiStateMixin, UiThemeMixin,
// UiActionsMixin) and its layout is built by UiSetupMixin.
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

    void setWindowTitle(const QString &title);
    // Re-points the open components to the vault at `path` in place.
    void load_vault(const QString &path);
    // Rebuilds the whole central widget on the vault at `new_path`.
    void switch_vault(const QString &new_path);

    // Creates the tray icon when `tray_available` (the system's answer by default).
    void setup_tray_icon(bool tray_available);
    void setup_tray_icon();

    void preload_initial_state();
    void switch_theme(const QString &theme_name);

    const QString &vault_path() const { return m_vault_path; }
    bool is_draft() const { return m_is_draft; }
    FileManager *file_manager() const { return m_fm.get(); }
    // For a user that may outlive a vault switch (a worker thread): the
    // store stays alive while the user holds it.
    std::shared_ptr<FileManager> shared_file_manager() const { return m_fm; }
    ConfigManager *config_manager() const { return m_config_manager.get(); }
    CustomTitleBar *title_bar() const { return m_parts.title_bar; }
    QSplitter *splitter() const { return m_parts.splitter; }
    Sidebar *sidebar() const { return m_parts.sidebar; }
    TabbedEditorArea *tabbed_editor() const { return m_parts.tabbed_editor; }
    FormatToolbar *editor_toolbar() const { return m_parts.editor_toolbar; }
    // Saves every tab's edits; false when some could not be saved.
    bool save_all_tabs();
    // Offers the unsaved edits that a session of this vault left behind.
    void offer_recovery();
    UiActionsMixin *actions() const { return m_actions; }
    UiExportMixin *exports() const { return m_export; }
    UiBackupMixin *backups() const { return m_backup; }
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
    void on_open_in_new_tab(const QString &note_id, bool is_folder, const QString &title);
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
    // Edits left behind in the vault just opened are offered once the
    // window is on screen.
    void offer_recovery_soon();
    void offer_recovery_when_shown();
    void open_vault_store(const QString &path);
    // Saves every tab; when some edit cannot be saved, says so and returns false.
    bool save_before_quitting();
    void build_ui();
    QString remembered_theme() const;

    QString m_vault_path;
    bool m_is_draft = false;
    // Shared: a vault switch must not destroy the store under a component
    // (old widgets deleted later, running threads) that still uses it.
    std::shared_ptr<FileManager> m_fm;
    std::unique_ptr<ConfigManager> m_config_manager;

    UiStateMixin *m_state = nullptr;
    UiThemeMixin *m_theme = nullptr;
    UiActionsMixin *m_actions = nullptr;
    UiExportMixin *m_export = nullptr;
    UiBackupMixin *m_backup = nullptr;
    WindowParts m_parts;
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
