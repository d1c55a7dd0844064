/*
 * Formats style sheet text: rule writes one selector block with each declaration on its own
 * indented line, and px appends the pixel unit to a number.
 */
#include "theme/style_sheet.h"

namespace StyleSheet {

QString rule(QAnyStringView selector, Declarations declarations)
{
    QString text = selector.toString() + QStringLiteral(" {\n");
    for (const auto &[property, value] : declarations)
        text += QStringLiteral("    ") + QLatin1String(property) + QStringLiteral(": ") + value + QStringLiteral(";\n");
    text += QStringLiteral("}\n");
    return text;
}

QString px(int value)
{
    return QString::number(value) + QStringLiteral("px");
}

} // namespace StyleSheet
