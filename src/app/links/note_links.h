#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// A link from one note to another, as written in the note's Markdown:
// "[[Título]]", "[[Título|texto]]", "[[Título#Encabezado]]",
// "[[carpeta/Título]]", or a Markdown link whose destination is a note
// ("[texto](carpeta/Otra%20nota.md#Sección)"). Positions are UTF-16 offsets
// into the text the link was found in.
struct NoteLink
{
    enum class Kind { Wiki, Markdown };

    Kind kind = Kind::Wiki;
    qsizetype start = 0; // the whole link, markers included
    qsizetype length = 0;
    // The part that names the note: a wiki link's title or path (before "#"
    // and "|"), a Markdown link's destination (before "#"). A rename
    // rewrites exactly these characters.
    qsizetype target_start = 0;
    qsizetype target_length = 0;
    // The text the link shows: the alias, a Markdown link's text, or the title.
    qsizetype label_start = 0;
    qsizetype label_length = 0;
    // The note named, as written (a Markdown destination percent-decoded),
    // and the heading after "#", if any.
    QString target;
    QString heading;
    // For links found in a whole text: the line they are on (from 0).
    int line = 0;

    bool operator==(const NoteLink &) const = default;
};

// Finding note links in Markdown. Links inside inline code, fenced code
// blocks, picture links ("![[…]]", "![…](…)") and links to a heading of the
// same note ("[[#…]]") are no note links; neither is a Markdown link with a
// scheme ("https:") or whose destination is not a ".md" file.
namespace NoteLinks {

// The links on one line (no line breaks in `line`), in order.
QList<NoteLink> in_line(QStringView line);

// The links of a whole note, with their line numbers; positions count from
// the start of `text`. Lines inside fenced code blocks are passed over.
QList<NoteLink> in_text(QStringView text);

// Whether a line opens or closes a fenced code block ("```", "~~~").
bool is_fence(QStringView line);

} // namespace NoteLinks
