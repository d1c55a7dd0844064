#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The five theme settings, as they are kept in the settings, in config.json
// and in a theme file: the base theme's name and four colour strings
// (empty: no custom colour).
struct ThemeValues
{
    QString theme = QStringLiteral("Dark");
    QString editor_bg;
    QString sidebar_bg;
    QString text_color;
    QString global_bg;

    bool operator==(const ThemeValues &) const = default;
};

// A theme file: a JSON object with the five keys in a fixed order,
// indented by four spaces, without a final line break.
namespace ThemeFile {

QByteArray to_json(const ThemeValues &values);

// The file is checked whole before anything is taken from it: not JSON, not
// an object, a value that is not text or a colour that is not a colour
// gives no values and, in `error`, why. Other keys are ignored; a missing
// theme counts as "Dark" and a missing colour as none.
std::optional<ThemeValues> parse(const QByteArray &bytes, QString &error);

} // namespace ThemeFile
