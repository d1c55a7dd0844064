/*
 * Edits the base theme and four custom colours as copies held in the dialog, and writes them only
 * on save. The constructor builds the form, installs the default colour and file pickers, and
 * loads the stored values through set_values. The colour buttons go through pick, which uses value
 * and button to reach the string and the button for one Colour. set_values and update_btn_style
 * keep each button showing its colour or "Por Defecto". save_settings writes the vault config
 * first and only then updates AppSettings and accepts; export and import go through ThemeFile and
 * report failures by status_message.
 */
#include "dialogs/theme_settings_dialog.h"

#include "dialogs/modern_alert.h"

#include "base/app_settings.h"
#include "base/log_line.h"
#include "storage/atomic_write.h"
#include "storage/config_manager.h"
#include "theme/style_sheet.h"
#include "theme/themes.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// These are the combo box entries; the same list also decides which loaded or imported theme names
// can be selected.
const QStringList theme_names{QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("Dracula"),
                              QStringLiteral("AnuPpuccin")};

const char *const json_filter = "JSON Files (*.json)";

// Styles a colour button that has no custom colour, matching the panel's dark or light look.
QString neutral_button_style(bool dark)
{
    return dark ? QStringLiteral("QPushButton { background-color: #27272a; color: #e4e4e7; border: 1px solid #3f3f46; "
                                 "border-radius: 6px; padding: 6px; }")
                : QStringLiteral("QPushButton { background-color: #ffffff; color: #18181b; border: 1px solid #e4e4e7; "
                                 "border-radius: 6px; padding: 6px; }");
}

} // namespace

ThemeSettingsDialog::ThemeSettingsDialog(ConfigManager *config_manager, QWidget *parent)
    : ModernDialog(QStringLiteral("Configuración de Tema"), QString(), parent)
    , m_config_manager(config_manager)
{
    // The default pickers open the Qt colour and file dialogs, and the JSON filter limits both
    // file dialogs to .json files.
    choose_color = [](QWidget *dialog_parent, const QColor &initial, const QString &title) {
        return QColorDialog::getColor(initial, dialog_parent, title);
    };
    choose_save_file = [](QWidget *dialog_parent, const QString &caption) {
        return QFileDialog::getSaveFileName(dialog_parent, caption, QString(), QString::fromLatin1(json_filter));
    };
    choose_open_file = [](QWidget *dialog_parent, const QString &caption) {
        return QFileDialog::getOpenFileName(dialog_parent, caption, QString(), QString::fromLatin1(json_filter));
    };

    // The theme is read once when the panel is built, so these colours do not follow later theme
    // changes while the dialog is open.
    const bool dark = ThemeManager::is_dark_theme(current_theme());
    const QString label_colour = dark ? QStringLiteral("#e4e4e7") : QStringLiteral("#18181b");
    auto *rows = new QWidget(container());
    auto *form = new QFormLayout(rows);
    form->setContentsMargins(0, 0, 0, 0);
    auto label = [&](const QString &text) {
        auto *row_label = new QLabel(text, rows);
        // A label is a frame: without its own rule it would take the panel's border.
        row_label->setStyleSheet(
            QStringLiteral("QLabel { color: %1; border: none; background: transparent; }").arg(label_colour));
        return row_label;
    };

    m_combo = new QComboBox(rows);
    m_combo->addItems(theme_names);
    m_combo->setAccessibleName(QStringLiteral("Tema base"));
    m_combo->setCursor(Qt::PointingHandCursor);
    m_combo->setStyleSheet(
        dark ? QStringLiteral("QComboBox { background-color: #27272a; color: #e4e4e7; border: 1px solid #3f3f46; "
                              "border-radius: 6px; padding: 6px; } QComboBox::drop-down { border: none; }")
             : QStringLiteral("QComboBox { background-color: #ffffff; color: #18181b; border: 1px solid #e4e4e7; "
                              "border-radius: 6px; padding: 6px; } QComboBox::drop-down { border: none; }"));
    form->addRow(label(QStringLiteral("Tema Base:")), m_combo);

    // The rows, the pickers and m_buttons all follow the Colour enum's order (editor, sidebar,
    // text, global). button() indexes m_buttons by that enum, so reordering one without the others
    // pairs a button with the wrong colour.
    const std::array<std::pair<QString, QString>, 4> colour_rows{{
        {QStringLiteral("Fondo del Editor:"), QStringLiteral("Fondo del editor")},
        {QStringLiteral("Fondo de la Barra Lateral:"), QStringLiteral("Fondo de la barra lateral")},
        {QStringLiteral("Color de Texto:"), QStringLiteral("Color de texto")},
        {QStringLiteral("Color Global (Ventana):"), QStringLiteral("Color global de la ventana")},
    }};
    const std::array<void (ThemeSettingsDialog::*)(), 4> pickers{
        &ThemeSettingsDialog::pick_editor_bg, &ThemeSettingsDialog::pick_sidebar_bg,
        &ThemeSettingsDialog::pick_text_color, &ThemeSettingsDialog::pick_global_bg};
    for (std::size_t i = 0; i < colour_rows.size(); ++i) {
        auto *colour_button = new QPushButton(QStringLiteral("Elegir Color"), rows);
        colour_button->setAccessibleName(colour_rows[i].second);
        colour_button->setCursor(Qt::PointingHandCursor);
        connect(colour_button, &QPushButton::clicked, this, pickers[i]);
        m_buttons[i] = colour_button;
        form->addRow(label(colour_rows[i].first), colour_button);
    }

    auto *files = new QHBoxLayout;
    const QString file_button_style = QStringLiteral(
        "QPushButton { background-color: #52525b; color: white; border: none; padding: 6px 12px; border-radius: 4px; }"
        "QPushButton:hover { background-color: #71717a; }");
    // The import and export buttons share one look, and each connects to its own slot.
    for (const auto &[text, slot] : {std::pair{QStringLiteral("Importar Tema"), &ThemeSettingsDialog::import_theme},
                                     std::pair{QStringLiteral("Exportar Tema"), &ThemeSettingsDialog::export_theme}}) {
        auto *file_button = new QPushButton(text, rows);
        file_button->setAccessibleName(text);
        file_button->setCursor(Qt::PointingHandCursor);
        file_button->setStyleSheet(file_button_style);
        connect(file_button, &QPushButton::clicked, this, slot);
        files->addWidget(file_button);
    }
    form->addRow(files);
    auto *reset = new QPushButton(QStringLiteral("Restaurar Valores por Defecto"), rows);
    reset->setAccessibleName(reset->text());
    reset->setCursor(Qt::PointingHandCursor);
    reset->setStyleSheet(
        dark ? QStringLiteral("QPushButton { background-color: #27272a; color: #e4e4e7; border: 1px solid #3f3f46; "
                              "border-radius: 6px; padding: 8px; margin-top: 10px; }"
                              "QPushButton:hover { background-color: #3f3f46; }")
             : QStringLiteral("QPushButton { background-color: #ffffff; color: #18181b; border: 1px solid #e4e4e7; "
                              "border-radius: 6px; padding: 8px; margin-top: 10px; }"
                              "QPushButton:hover { background-color: #f4f4f5; }"));
    connect(reset, &QPushButton::clicked, this, &ThemeSettingsDialog::reset_defaults);
    form->addRow(reset);
    add_content(rows);

    // "Cancelar" has no callback, so it rejects. The save button has one, so it does not accept by
    // itself: save_settings decides whether the dialog closes.
    add_button(QStringLiteral("Cancelar"), ButtonRole::Normal);
    add_button(QStringLiteral("Guardar y Aplicar"), ButtonRole::Primary, [this] { save_settings(); });

    // Without a config manager, the dialog starts from a default ThemeValues.
    ThemeValues initial;
    if (m_config_manager) {
        auto get = [this](const char *key, const QString &fallback) {
            // An empty optional from get becomes the fallback: "Dark" for the theme, and an empty
            // string (shown as "Por Defecto") for each colour.
            return m_config_manager->get(QString::fromLatin1(key), fallback).value_or(fallback);
        };
        initial.theme = get("theme", QStringLiteral("Dark"));
        initial.editor_bg = get("theme_custom_editor_bg", QString());
        initial.sidebar_bg = get("theme_custom_sidebar_bg", QString());
        initial.text_color = get("theme_custom_text_color", QString());
        initial.global_bg = get("theme_custom_global_bg", QString());
    }
    // A name not in the list leaves the first entry selected.
    m_combo->setCurrentIndex(std::max(0, int(theme_names.indexOf(initial.theme))));
    // Fills the four copies and paints the four colour buttons from the loaded values.
    set_values(initial);
}

bool ThemeSettingsDialog::show_dialog(QWidget *parent, ConfigManager *config_manager,
                                      const std::function<void(const QString &, int)> &status)
{
    // Without a config manager nothing is shown, and the answer is false, the same as a cancel.
    if (!config_manager) {
        log_line(QStringLiteral("Error: Parent does not have config_manager"));
        return false;
    }
    auto *dialog = new ThemeSettingsDialog(config_manager, parent);
    // The dialog is the connection's context, so the status callback stops being called once the
    // dialog is deleted.
    if (status)
        connect(dialog, &ThemeSettingsDialog::status_message, dialog, status);
    // A dialog deleted along with its parent during exec yields false.
    return run_modal(dialog, [](ThemeSettingsDialog &, bool accepted) { return accepted; });
}

bool ThemeSettingsDialog::is_light(const QString &colour)
{
    // Lightness runs from 0 to 255, and anything above 128 counts as light. For example, #808080
    // has lightness 128, so it is not light and gets white text.
    return QColor(colour).lightness() > 128;
}

void ThemeSettingsDialog::update_btn_style(QPushButton *colour_button, const QString &colour)
{
    // An empty value means no custom colour, so the button shows "Por Defecto" in the neutral
    // style.
    if (colour.isEmpty()) {
        colour_button->setStyleSheet(neutral_button_style(ThemeManager::is_dark_theme(current_theme())));
        colour_button->setText(QStringLiteral("Por Defecto"));
        return;
    }
    // The button is painted in the colour itself, with black or white text chosen by is_light so
    // the colour name stays readable on it.
    colour_button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid #555555; border-radius: 6px; "
                       "padding: 6px; }")
            .arg(colour, is_light(colour) ? QStringLiteral("black") : QStringLiteral("white")));
    colour_button->setText(colour);
}

QString &ThemeSettingsDialog::value(Colour which)
{
    switch (which) {
    case Colour::EditorBg:
        return m_current_editor_bg;
    case Colour::SidebarBg:
        return m_current_sidebar_bg;
    case Colour::TextColor:
        return m_current_text_color;
    case Colour::GlobalBg:
        // Returning after the switch gives every path a result; GlobalBg is the only case that
        // reaches that return.
        break;
    }
    return m_current_global_bg;
}

QPushButton *ThemeSettingsDialog::button(Colour which) const
{
    // This indexes by the enum's value, which matches because the constructor fills m_buttons in
    // enum order.
    return m_buttons[int(which)];
}

void ThemeSettingsDialog::pick(Colour which, const QString &title, const QColor &fallback)
{
    // An empty value opens the chooser on the fallback colour: white for the backgrounds, black
    // for the text.
    const QString current = value(which);
    const QColor chosen = choose_color(this, current.isEmpty() ? fallback : QColor(current), title);
    // A cancelled chooser returns an invalid colour, and nothing changes.
    if (!chosen.isValid())
        return;
    // The colour is stored as its #rrggbb name, which update_btn_style also shows as the button
    // text.
    value(which) = chosen.name();
    update_btn_style(button(which), value(which));
}

void ThemeSettingsDialog::pick_editor_bg()
{
    pick(Colour::EditorBg, QStringLiteral("Seleccionar Fondo del Editor"), Qt::white);
}

void ThemeSettingsDialog::pick_sidebar_bg()
{
    pick(Colour::SidebarBg, QStringLiteral("Seleccionar Fondo de la Barra Lateral"), Qt::white);
}

void ThemeSettingsDialog::pick_text_color()
{
    pick(Colour::TextColor, QStringLiteral("Seleccionar Color de Texto"), Qt::black);
}

void ThemeSettingsDialog::pick_global_bg()
{
    pick(Colour::GlobalBg, QStringLiteral("Seleccionar Color Global"), Qt::white);
}

void ThemeSettingsDialog::set_values(const ThemeValues &values)
{
    // Only the four colours change here. The combo box is left alone, so reset_defaults and
    // import_theme set it themselves.
    m_current_editor_bg = values.editor_bg;
    m_current_sidebar_bg = values.sidebar_bg;
    m_current_text_color = values.text_color;
    m_current_global_bg = values.global_bg;
    for (const Colour which : {Colour::EditorBg, Colour::SidebarBg, Colour::TextColor, Colour::GlobalBg})
        update_btn_style(button(which), value(which));
}

ThemeValues ThemeSettingsDialog::values() const
{
    // The theme comes from the combo's current text, and the colours are the held copies, unsaved
    // edits included.
    return {m_combo->currentText(), m_current_editor_bg, m_current_sidebar_bg, m_current_text_color,
            m_current_global_bg};
}

void ThemeSettingsDialog::reset_defaults()
{
    ThemeValues none;
    // A default ThemeValues resets the colours. set_values leaves the combo alone, so the theme is
    // set back to "Dark" on the next line.
    set_values(none);
    m_combo->setCurrentText(QStringLiteral("Dark"));
}

void ThemeSettingsDialog::save_settings()
{
    const ThemeValues chosen = values();
    // The vault config is written first, and AppSettings changes and the dialog accepts only after
    // that write succeeds. Without a config manager the write is skipped and the values go
    // straight to AppSettings.
    if (m_config_manager
        && !m_config_manager->save_config({{QStringLiteral("theme"), chosen.theme},
                                           {QStringLiteral("theme_custom_editor_bg"), chosen.editor_bg},
                                           {QStringLiteral("theme_custom_sidebar_bg"), chosen.sidebar_bg},
                                           {QStringLiteral("theme_custom_text_color"), chosen.text_color},
                                           {QStringLiteral("theme_custom_global_bg"), chosen.global_bg}})) {
        // Nothing changes: the dialog stays, so the user can try again or cancel.
        ModernAlert::show(
            this, QStringLiteral("Error"),
            QStringLiteral("No se pudo guardar el tema: no se pudo escribir %1.").arg(m_config_manager->config_path()));
        return;
    }
    AppSettings::set_theme_settings(chosen.theme,
                                    {chosen.editor_bg, chosen.sidebar_bg, chosen.text_color, chosen.global_bg});
    accept();
}

void ThemeSettingsDialog::export_theme()
{
    // An empty path means the save dialog was cancelled.
    const QString path = choose_save_file(this, QStringLiteral("Exportar Tema"));
    if (path.isEmpty())
        return;
    // Exports the values as the dialog holds them now, including edits not yet saved.
    if (const Result<void> written = write_file_atomically(path, ThemeFile::to_json(values())); !written) {
        // A failure is logged and sent out through status_message with a timeout of 5000, and the
        // dialog stays open.
        log_line(QStringLiteral("Error exporting theme: %1").arg(written.message()));
        Q_EMIT status_message(QStringLiteral("No se pudo exportar el tema: %1").arg(written.message()), 5000);
    }
}

void ThemeSettingsDialog::import_theme()
{
    const QString path = choose_open_file(this, QStringLiteral("Importar Tema"));
    if (path.isEmpty())
        return;
    QString error;
    std::optional<ThemeValues> read;
    QFile file(path);
    // error takes either the open failure or whatever ThemeFile::parse reports, and an empty read
    // from either step is treated as a failure below.
    if (!file.open(QIODevice::ReadOnly))
        error = file.errorString();
    else
        read = ThemeFile::parse(file.readAll(), error);
    if (!read) {
        log_line(QStringLiteral("Error importing theme: %1").arg(error));
        Q_EMIT status_message(QStringLiteral("No se pudo importar el tema: %1").arg(error), 5000);
        return;
    }
    // An unknown theme name leaves the combo box as it is.
    if (theme_names.contains(read->theme))
        m_combo->setCurrentText(read->theme);
    // The colours from the file are taken as they are, and nothing is saved until "Guardar y
    // Aplicar" is clicked.
    set_values(*read);
}
