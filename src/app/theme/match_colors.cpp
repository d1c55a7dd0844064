#include "theme/match_colors.h"

#include "theme/themes.h"

MatchColors MatchColors::for_theme(const QString &theme)
{
    // On a dark page a pale yellow would glare and hide light text: the
    // matches there are a dim amber under light text, the current one a
    // bright amber under dark text, so it stands out from both the page and
    // the other matches.
    if (ThemeManager::is_dark_theme(theme))
        return {QColor(0x6b, 0x55, 0x00), QColor(0xf5, 0xf5, 0xf5), QColor(0xff, 0xb0, 0x20), QColor(0x11, 0x11, 0x11)};
    return {QColor(0xff, 0xe9, 0x8a), QColor(0x1f, 0x1f, 0x1f), QColor(0xf0, 0x8a, 0x24), QColor(0x00, 0x00, 0x00)};
}
