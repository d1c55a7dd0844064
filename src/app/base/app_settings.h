#pragma once

#include <QString>

// The application-wide settings (QSettings under the organisation and
// application names): every key and its default in one place.
namespace AppSettings {

// The theme name put into effect at start-up; "Dark" until one is chosen.
QString theme();

// The vault opened at the next start, or an empty string.
QString last_vault_path();
void set_last_vault_path(const QString &path);

// The note last opened in `vault_path` ("last_note_" + the vault path).
QString last_note_for_vault(const QString &vault_path);
void set_last_note_for_vault(const QString &vault_path, const QString &note_id);

QString last_opened_note();

// Whether misspelt words are underlined; on until turned off.
bool spelling_enabled();
void set_spelling_enabled(bool enabled);

// The user's colours over the theme's own; an empty string means none.
struct CustomColors
{
    QString editor_bg;
    QString sidebar_bg;
    QString text_color;
    QString global_bg;
};
CustomColors custom_colors();
// The theme and the colours put into effect from now on.
void set_theme_settings(const QString &theme, const CustomColors &colors);

} // namespace AppSettings
