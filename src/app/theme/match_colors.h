#pragma once

#include <QColor>
#include <QString>

// The colours of found text in the editor: every match, and the current one
// of the find bar in a stronger colour. Each carries its own text colour, so
// a match stays readable over any theme and any custom text colour.
struct MatchColors
{
    QColor background;
    QColor text;
    QColor current_background;
    QColor current_text;

    static MatchColors for_theme(const QString &theme);
};
