#pragma once

#include <QString>

// Style sheets that give the dialog kit's buttons, text fields and lists
// their shape. The dark values apply to the dark themes ("Dark", "Dracula",
// "AnuPpuccin"), the light values to every other theme name.

// A QPushButton sheet for `role`: "primary", "danger" or "normal"; any other
// role reads as "normal".
QString button_style(const QString &theme, const QString &role = QStringLiteral("normal"));

// A QLineEdit sheet; the same for every theme, the colours come from the palette.
QString input_style(const QString &theme);

// A sheet for the items of a QListWidget.
QString list_style(const QString &theme);
