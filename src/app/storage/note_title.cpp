/*
 * Derives the title a note shows from its id.
 */
#include "storage/note_title.h"

QString NoteTitle::of(QStringView id)
{
    const QStringView name = id.mid(id.lastIndexOf(QLatin1Char('/')) + 1);
    if (!name.endsWith(QLatin1String(".md"), Qt::CaseInsensitive))
        return name.toString();
    const QStringView stem = name.chopped(3);
    // A stem made only of dots, as in "..md", keeps the whole name.
    const bool only_dots = std::all_of(stem.begin(), stem.end(), [](QChar c) { return c == QLatin1Char('.'); });
    return (only_dots ? name : stem).toString();
}
