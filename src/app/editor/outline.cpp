/*
 * Builds a table of contents from the note's heading lines and finds the heading that a header
 * link names, each by scanning blocks from the first. The contents takes titles from
 * MarkdownPatterns::heading_command's captures, while the jump compares text with the leading
 * hashes removed, lower-cased and trimmed.
 */
#include "editor/outline.h"

#include "markdown/markdown_patterns.h"

#include <QTextDocument>

namespace Outline {

namespace {

// The text of a heading line as both the outline and the jump compare it:
// the hashes and the spaces after them removed, lower-cased, trimmed.
QString heading_text(const QString &trimmed_line)
{
    static const QRegularExpression hashes(QStringLiteral("^#+\\s*"));
    return QString(trimmed_line).remove(hashes).toLower().trimmed();
}

} // namespace

QString table_of_contents(const QTextDocument *document)
{
    QStringList lines{QStringLiteral("## Índice")};
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text().trimmed();
        if (!text.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch match = MarkdownPatterns::heading_command().match(text);
        if (!match.hasMatch())
            continue;
        const QString title = match.captured(2).trimmed();
        if (title.toLower() == QStringLiteral("índice"))
            continue;
        const int level = int(match.capturedLength(1));
        // Capture 1's length is the level. For example, "### Setup" gives four spaces and then "*
        // [[#Setup]]".
        lines << QString(2 * (level - 1), QLatin1Char(' ')) + QStringLiteral("* [[#") + title + QStringLiteral("]]");
    }
    // Only the title line is present, so no heading was found.
    if (lines.size() < 2)
        return QString();
    return lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
}

QTextBlock heading_for(const QTextDocument *document, const QString &target)
{
    static const QRegularExpression leading_hashes(QStringLiteral("^#+"));
    const QString wanted = QString(target).remove(leading_hashes).trimmed().toLower();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text().trimmed();
        // The first match is returned, so a later heading with the same text is never reached.
        if (text.startsWith(QLatin1Char('#')) && heading_text(text) == wanted)
            return block;
    }
    return QTextBlock();
}

QString header_link_at(const QString &text, int column)
{
    QRegularExpressionMatchIterator matches = MarkdownPatterns::header_link().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // The match's end is exclusive, so the column just after the closing brackets falls
        // outside the link.
        if (column >= match.capturedStart() && column < match.capturedEnd())
            return match.captured(2);
    }
    return QString();
}

} // namespace Outline
