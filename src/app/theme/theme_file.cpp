/*
 * Converts ThemeValues to JSON text and back. Both directions walk the same parallel arrays,
 * colour_keys and the pointers from colours_of, so the nth key always pairs with the nth field.
 * to_json writes the theme first and then the colours in that order. parse checks each value in
 * turn and returns the struct only after every value has passed.
 */
#include "theme/theme_file.h"

#include <QColor>

#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <utility>

using Json = nlohmann::ordered_json;

namespace ThemeFile {

namespace {

// Must stay in the order of colours_of; both loops take their bound from this array's size.
constexpr std::array<const char *, 4> colour_keys{"theme_custom_editor_bg", "theme_custom_sidebar_bg",
                                                  "theme_custom_text_color", "theme_custom_global_bg"};

// The colours in the order of their keys; `Values` is ThemeValues, const or not.
template <typename Values> auto colours_of(Values &values)
{
    return std::array{&values.editor_bg, &values.sidebar_bg, &values.text_color, &values.global_bg};
}

} // namespace

QByteArray to_json(const ThemeValues &values)
{
    Json json;
    json["theme"] = values.theme.toStdString();
    const auto colours = colours_of(values);
    for (std::size_t i = 0; i < colour_keys.size(); ++i)
        json[colour_keys[i]] = colours[i]->toStdString();
    return QByteArray::fromStdString(json.dump(4));
}

std::optional<ThemeValues> parse(const QByteArray &bytes, QString &error)
{
    // Passing false as the last argument makes the parser return a discarded value on bad input
    // instead of throwing.
    const Json json = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (json.is_discarded()) {
        error = QStringLiteral("el archivo no es JSON válido");
        return std::nullopt;
    }
    if (!json.is_object()) {
        error = QStringLiteral("el archivo no contiene un objeto JSON");
        return std::nullopt;
    }
    // An absent key leaves the field at its default and counts as success; only a present value
    // that is not a string fails.
    auto text_of = [&](const char *key, QString &out) {
        const auto found = json.find(key);
        if (found == json.end())
            return true;
        if (!found->is_string()) {
            error = QStringLiteral("el valor de «%1» no es un texto").arg(QLatin1String(key));
            return false;
        }
        out = QString::fromStdString(found->get<std::string>());
        return true;
    };
    ThemeValues values;
    if (!text_of("theme", values.theme))
        return std::nullopt;
    const auto colours = colours_of(values);
    for (std::size_t i = 0; i < colour_keys.size(); ++i) {
        if (!text_of(colour_keys[i], *colours[i]))
            return std::nullopt;
        // An empty string passes because it means no custom colour; "#12345" is rejected, while
        // "#123456" and "red" are accepted.
        if (!colours[i]->isEmpty() && !QColor::isValidColor(*colours[i])) {
            error = QStringLiteral("«%1» no es un color válido (%2)").arg(*colours[i], QLatin1String(colour_keys[i]));
            return std::nullopt;
        }
    }
    return values;
}

} // namespace ThemeFile
