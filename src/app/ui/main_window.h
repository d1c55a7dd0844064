#pragma once

#include "ui/ui_actions.h"
#include "ui/ui_setup.h"
#include "ui/ui_state.h"
#include "ui/ui_theme.h"

#include <QMainWindow>
#include <QPoint>
#include <QRect>

#include <memory>

class ConfigManager;
class CustomTitleBar;
class FileManager;
class QLabel;
class QSplitter;
class QSystemTrayIcon;
class Sidebar;

// The program's one top-level window: frameless, with its own title bar,
// resized from a thin band along its edges, living on in the system tray
// when closed. Owns everything that belongs to the open vault.
class MainWindow : public QMainWindow,
                   public UiStateMixin,
                   public UiThemeMixin,
                   public UiActionsMixin,
                   public UiSetupMixin
{
    Q_OBJECT

public:
    explicit MainWindow(const QString &vault_path, bool is_draft = false, QWidget *parent = nullptr);
    ~MainWindow() override;

    // "Nodra - " + "Borrador" for a draft, else the vault folder's name.
    static QString title_for(const QString &vault_path, bool is_draft);

    void setWindowTitle(const QString &title);
    void load_vault(const QString &path);
    void switch_vault(const QString &new_path);
    void toggle_maximize_restore();

    // Creates the tray icon when `tray_available` (the system's answer by default).
    void setup_tray_icon(bool tray_available);
    void setup_tray_icon();
    void on_tray_icon_activated(int reason);
    void show_normal_and_raise();
    void force_quit();

    void on_open_in_new_tab(const QString &note_id, bool is_folder, const QString &title);

    QString vault_path;
    bool is_draft = false;
    std::unique_ptr<FileManager> fm;
    std::unique_ptr<ConfigManager> config_manager;

    CustomTitleBar *title_bar = nullptr;
    QSplitter *splitter = nullptr;
    Sidebar *sidebar = nullptr;
    QWidget *tabbed_editor = nullptr; // the editor tabs go here
    QLabel *editor_placeholder = nullptr;
    QSystemTrayIcon *tray_icon = nullptr;

    bool _force_quit = false;
    bool _is_maximized = false;
    bool _is_resizing = false;
    QString _resize_direction;
    int _resize_margin = 5;
    QRect _resize_start_geometry;
    QPoint _resize_start_pos;

Q_SIGNALS:
    void ready();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void open_vault_store(const QString &path);
};
