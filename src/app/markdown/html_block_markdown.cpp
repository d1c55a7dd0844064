#include "markdown/html_block_markdown.h"

#include <QRegularExpression>
#include <QStringList>

#include <deque>
#include <vector>

namespace {

// A tag that opens Markdown, at the start of a line (up to three spaces in,
// as any HTML block). Captures: the tag's name, the attributes before and
// after the markdown attribute.
const QRegularExpression &opening_tag()
{
    static const QRegularExpression tag(
        QStringLiteral("^ {0,3}<([A-Za-z][A-Za-z0-9-]*)((?:\\s+[^>]*?)?)\\s+markdown\\s*=\\s*(?:\"(?:1|block)\"|'(?:"
                       "1|block)'|1|block)((?:\\s+[^>]*?)?)\\s*>"),
        QRegularExpression::CaseInsensitiveOption);
    return tag;
}

// The length of a fence that opens or closes on this line, with its
// character, or 0.
struct Fence
{
    QChar character;
    qsizetype length = 0;
};

Fence fence_of(const QString &line)
{
    static const QRegularExpression fence(QStringLiteral("^ {0,3}(`{3,}|~{3,})"));
    const QRegularExpressionMatch match = fence.match(line);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).front(), match.capturedLength(1)};
}

// Where the element opened as `name` closes in `line`, given how many
// elements of that name are open inside it: the closing tag's start and
// length, or -1. Updates `depth` when the line only opens or closes inner
// ones.
std::pair<qsizetype, qsizetype> closing_in(const QString &line, const QString &name, int &depth)
{
    const QRegularExpression tag(QStringLiteral("<(/?)%1(?=[\\s>/])[^>]*>").arg(QRegularExpression::escape(name)),
                                 QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatchIterator matches = tag.globalMatch(line);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.captured(1).isEmpty()) {
            if (!match.captured().endsWith(QLatin1String("/>")))
                ++depth;
        } else if (depth == 0) {
            return {match.capturedStart(), match.capturedLength()};
        } else {
            --depth;
        }
    }
    return {-1, 0};
}

struct OpenElement
{
    QString name;
    int depth = 0; // elements of the same name open inside it
};

} // namespace

QString HtmlBlockMarkdown::open_up(const QString &markdown)
{
    if (!markdown.contains(QLatin1String("markdown"), Qt::CaseInsensitive))
        return markdown;
    std::deque<QString> pending;
    for (const QString &line : markdown.split(QLatin1Char('\n')))
        pending.push_back(line);
    QStringList out;
    std::vector<OpenElement> open;
    Fence fence;
    while (!pending.empty()) {
        const QString line = pending.front();
        pending.pop_front();
        if (fence.length > 0) {
            const Fence closing = fence_of(line);
            if (closing.character == fence.character && closing.length >= fence.length
                && line.trimmed().size() == closing.length)
                fence = {};
            out << line;
            continue;
        }
        if (!open.empty()) {
            const auto [start, length] = closing_in(line, open.back().name, open.back().depth);
            if (start >= 0) {
                const QString before = line.left(start);
                const QString after = line.mid(start + length);
                if (!before.trimmed().isEmpty())
                    out << before;
                // A blank line after it too: text after an HTML block's
                // line would be more of the block.
                out << QString() << line.mid(start, length) << QString();
                open.pop_back();
                if (!after.trimmed().isEmpty())
                    pending.push_front(after);
                continue;
            }
        }
        const QRegularExpressionMatch tag = opening_tag().match(line);
        if (tag.hasMatch()) {
            out << QStringLiteral("<%1%2%3>").arg(tag.captured(1), tag.captured(2), tag.captured(3)) << QString();
            open.push_back({tag.captured(1), 0});
            const QString rest = line.mid(tag.capturedEnd());
            if (!rest.trimmed().isEmpty())
                pending.push_front(rest);
            continue;
        }
        fence = fence_of(line);
        out << line;
    }
    return out.join(QLatin1Char('\n'));
}
