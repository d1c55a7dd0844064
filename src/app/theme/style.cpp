/*
 * Turns a theme name and a button role into style sheets for QPushButton, QLineEdit and
 * QListWidget. Button colours come from six fixed looks, chosen by whether the theme is dark and
 * by the role. Each sheet is a series of selector blocks built with StyleSheet::rule and
 * concatenated in order.
 */
#include "theme/style.h"

#include "theme/style_sheet.h"
#include "theme/themes.h"

namespace {

using StyleSheet::rule;

// One button's colours and font weight as CSS value strings, passed into the sheet as they are;
// the pointers refer to string literals in the constexpr tables below.
struct ButtonLook
{
    const char *background;
    const char *text;
    const char *border;
    const char *weight;
    const char *hover;
    const char *pressed;
    const char *pressed_border; // only where pressing also changes the border colour
};

// clang-format off
//                                  background text       border                weight hover      pressed    pressed border
constexpr ButtonLook dark_primary  {"#3b82f6", "white",   "none",               "600", "#2563eb", "#1d4ed8", nullptr};
constexpr ButtonLook dark_danger   {"#ef4444", "white",   "none",               "600", "#dc2626", "#b91c1c", nullptr};
constexpr ButtonLook dark_normal   {"#27272a", "#e4e4e7", "1px solid #3f3f46",  "500", "#3f3f46", "#52525b", nullptr};
constexpr ButtonLook light_primary {"#2563eb", "white",   "none",               "600", "#1d4ed8", "#1e40af", nullptr};
constexpr ButtonLook light_danger  {"#dc2626", "white",   "none",               "600", "#b91c1c", "#991b1b", nullptr};
// light_normal's pressed background equals its border colour (#e4e4e7), so its pressed border is
// darkened to #d4d4d8 and the edge stays visible; the other looks have no border or a border that
// differs from their pressed colour.
constexpr ButtonLook light_normal  {"#ffffff", "#18181b", "1px solid #e4e4e7",  "500", "#f4f4f5", "#e4e4e7", "#d4d4d8"};
// clang-format on

const ButtonLook &button_look(bool dark, ButtonRole role)
{
    // Normal breaks out instead of returning, so the fallback after the switch covers both Normal
    // and any role value outside the three enumerators.
    switch (role) {
    case ButtonRole::Primary:
        return dark ? dark_primary : light_primary;
    case ButtonRole::Danger:
        return dark ? dark_danger : light_danger;
    case ButtonRole::Normal:
        break;
    }
    return dark ? dark_normal : light_normal;
}

} // namespace

QString button_style(const QString &theme, ButtonRole role)
{
    // For example, "Dracula" counts as dark, so a Danger button gets the background #ef4444, hover
    // #dc2626 and pressed #b91c1c.
    const ButtonLook &look = button_look(ThemeManager::is_dark_theme(theme), role);
    QString sheet = rule(QStringLiteral("QPushButton"),
                         {{"background-color", QLatin1String(look.background)},
                          {"color", QLatin1String(look.text)},
                          {"border", QLatin1String(look.border)},
                          {"border-radius", QStringLiteral("10px")},
                          {"padding", QStringLiteral("0 18px")},
                          {"min-height", QStringLiteral("36px")},
                          {"font-weight", QLatin1String(look.weight)}});
    sheet += rule(QStringLiteral("QPushButton:hover"), {{"background-color", QLatin1String(look.hover)}});
    // A null pressed_border gives a pressed rule with only a background colour, and the border
    // keeps what the base rule set.
    if (look.pressed_border) {
        sheet += rule(
            QStringLiteral("QPushButton:pressed"),
            {{"background-color", QLatin1String(look.pressed)}, {"border-color", QLatin1String(look.pressed_border)}});
    } else {
        sheet += rule(QStringLiteral("QPushButton:pressed"), {{"background-color", QLatin1String(look.pressed)}});
    }
    return sheet;
}

QString input_style(const QString &)
{
    // The field takes its colours from the application palette, which follows
    // the theme. A half-transparent grey border keeps it visible in both
    // looks: the light panel and the light field are both white.
    return rule(QStringLiteral("QLineEdit"),
                {{"border", QStringLiteral("1px solid rgba(127, 127, 127, 90)")},
                 {"border-radius", QStringLiteral("10px")},
                 {"padding", QStringLiteral("10px")},
                 {"font-size", QStringLiteral("14px")}})
        + rule(QStringLiteral("QLineEdit:focus"),
               {{"outline", QStringLiteral("none")}, {"border-color", QStringLiteral("palette(highlight)")}});
}

QString list_style(const QString &theme)
{
    // The selection uses the same blue as the primary buttons: #3b82f6 in the dark themes and
    // #2563eb in every other theme.
    const bool dark = ThemeManager::is_dark_theme(theme);
    return rule(QStringLiteral("QListWidget::item"),
                {{"padding", QStringLiteral("10px")}, {"border-radius", QStringLiteral("8px")}})
        + rule(QStringLiteral("QListWidget::item:selected"),
               {{"background-color", dark ? QStringLiteral("#3b82f6") : QStringLiteral("#2563eb")},
                {"color", QStringLiteral("white")}});
}
