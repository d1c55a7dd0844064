#pragma once

#include "dialogs/modern_dialog.h"
#include "theme/theme_file.h"

#include <QColor>

#include <functional>

class ConfigManager;
class QComboBox;
class QPushButton;

// "Configuración de Tema": the base theme and four custom colours of the
// vault, edited as copies until "Guardar y Aplicar" writes them to the
// vault's config.json and to the settings; theme files in and out.
class ThemeSettingsDialog : public ModernDialog
{
    Q_OBJECT

public:
    ThemeSettingsDialog(ConfigManager *config_manager, QWidget *parent = nullptr);

    // Runs the dialog; true when the user saved.
    static bool show_dialog(QWidget *parent, ConfigManager *config_manager,
                            const std::function<void(const QString &, int)> &status = {});

    static bool is_light(const QString &colour);
    void update_btn_style(QPushButton *button, const QString &colour);

    void pick_editor_bg();
    void pick_sidebar_bg();
    void pick_text_color();
    void pick_global_bg();
    void reset_defaults();
    void save_settings();
    void export_theme();
    void import_theme();

    // The values as the dialog holds them now.
    ThemeValues values() const;
    QComboBox *theme_combo() const { return m_combo; }

    // Replaceable so tests need no real colour or file dialogs: the chosen
    // colour (invalid when cancelled) and the chosen file (empty when cancelled).
    std::function<QColor(QWidget *parent, const QColor &initial, const QString &title)> choose_color;
    std::function<QString(QWidget *parent, const QString &caption)> choose_save_file;
    std::function<QString(QWidget *parent, const QString &caption)> choose_open_file;

Q_SIGNALS:
    // Why a theme file could not be read or written, for the status bar.
    void status_message(const QString &text, int timeout);

private:
    enum class Colour { EditorBg, SidebarBg, TextColor, GlobalBg };
    void pick(Colour which, const QString &title, const QColor &fallback);
    QString &value(Colour which);
    QPushButton *button(Colour which) const;
    void set_values(const ThemeValues &values);

    ConfigManager *m_config_manager;
    QComboBox *m_combo = nullptr;
    QString m_current_editor_bg;
    QString m_current_sidebar_bg;
    QString m_current_text_color;
    QString m_current_global_bg;
    QPushButton *m_buttons[4] = {};
};
