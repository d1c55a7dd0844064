#pragma once

#include <QString>

// Style sheets that give the dialog kit's buttons, text fields and lists
// their shape. The dark values apply to the dark themes ("Dark", "Dracula",
// "AnuPpuccin"), the light values to every other theme name.

// What a button does, which decides its colours: the affirmative choice, a
// destructive or warning one, or any other.
enum class ButtonRole { Normal, Primary, Danger };

// A QPushButton sheet for a button of `role`.
QString button_style(const QString &theme, ButtonRole role = ButtonRole::Normal);

// A QLineEdit sheet; the same for every theme, the colours come from the palette.
QString input_style(const QString &theme);

// A sheet for the items of a QListWidget.
QString list_style(const QString &theme);
