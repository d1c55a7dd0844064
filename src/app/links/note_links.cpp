#include "links/note_links.h"

#include <QRegularExpression>
#include <QUrl>

namespace NoteLinks {

namespace {

const QRegularExpression &markdown_pattern()
{
    // "[text](destination)" or "[text](<destination with spaces>)", an
    // optional title after the destination.
    static const QRegularExpression pattern = [] {
        QRegularExpression p(
            QStringLiteral("\\[([^\\[\\]]*)\\]\\(\\s*(?:<([^<>]+)>|([^\\s()<>]+))(?:\\s+\"[^\"]*\")?\\s*\\)"));
        p.optimize();
        return p;
    }();
    return pattern;
}

// Whether a destination starts with a scheme ("https:", "mailto:").
bool has_scheme(QStringView destination)
{
    if (destination.isEmpty() || !(destination[0].isLetter() && destination[0].unicode() < 0x80))
        return false;
    for (const QChar c : destination.mid(1)) {
        if (c == QLatin1Char(':'))
            return true;
        const bool allowed = (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == QLatin1Char('+')
            || c == QLatin1Char('.') || c == QLatin1Char('-');
        if (!allowed)
            return false;
    }
    return false;
}

// The spans of inline code on a line, where nothing is a link.
QList<std::pair<qsizetype, qsizetype>> code_spans(QStringView line)
{
    QList<std::pair<qsizetype, qsizetype>> spans;
    qsizetype at = 0;
    while (true) {
        const qsizetype open = line.indexOf(QLatin1Char('`'), at);
        if (open < 0)
            break;
        qsizetype run = open;
        while (run < line.size() && line[run] == QLatin1Char('`'))
            ++run;
        const QStringView ticks = line.mid(open, run - open);
        const qsizetype close = line.indexOf(ticks, run);
        if (close < 0)
            break;
        spans.append({open, close + ticks.size()});
        at = close + ticks.size();
    }
    return spans;
}

bool inside(const QList<std::pair<qsizetype, qsizetype>> &spans, qsizetype position)
{
    for (const auto &[from, to] : spans) {
        if (position >= from && position < to)
            return true;
    }
    return false;
}

} // namespace

bool is_fence(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    return trimmed.startsWith(QLatin1String("```")) || trimmed.startsWith(QLatin1String("~~~"));
}

QList<NoteLink> in_line(QStringView line)
{
    QList<NoteLink> links;
    // Most lines hold no link: one scan for each opener before any pattern runs.
    const bool may_wiki = line.contains(QLatin1String("[["));
    const bool may_markdown = line.contains(QLatin1String("]("));
    if (!may_wiki && !may_markdown)
        return links;
    const QList<std::pair<qsizetype, qsizetype>> code
        = line.contains(QLatin1Char('`')) ? code_spans(line) : QList<std::pair<qsizetype, qsizetype>>();
    auto is_picture = [&](qsizetype start) { return start > 0 && line[start - 1] == QLatin1Char('!'); };

    if (may_wiki) {
        // "[[target#heading|alias]]": from each "[[", the text up to the
        // first bracket must end in "]]"; the target holds no "#" or "|",
        // the heading no "|". A failed start moves on by one character, a
        // link past its end, as a leftmost regular-expression search would.
        qsizetype at = line.indexOf(QLatin1String("[["));
        while (at >= 0) {
            qsizetype close = at + 2;
            while (close < line.size() && line[close] != QLatin1Char('[') && line[close] != QLatin1Char(']'))
                ++close;
            if (close + 1 >= line.size() || line[close] != QLatin1Char(']') || line[close + 1] != QLatin1Char(']')) {
                at = line.indexOf(QLatin1String("[["), at + 1);
                continue;
            }
            const qsizetype inner = at + 2;
            qsizetype target_end = inner;
            while (target_end < close && line[target_end] != QLatin1Char('|') && line[target_end] != QLatin1Char('#'))
                ++target_end;
            qsizetype heading_end = target_end;
            if (target_end < close && line[target_end] == QLatin1Char('#')) {
                while (heading_end < close && line[heading_end] != QLatin1Char('|'))
                    ++heading_end;
            }
            const QStringView raw_target = line.mid(inner, target_end - inner);
            const QStringView target = raw_target.trimmed();
            if (target_end > inner && !target.isEmpty() && !is_picture(at) && !inside(code, at)) {
                NoteLink link;
                link.kind = NoteLink::Kind::Wiki;
                link.start = at;
                link.length = close + 2 - at;
                // Spaces around the title belong to the markers, not to the name.
                link.target_start = inner + (target.data() - raw_target.data());
                link.target_length = target.size();
                link.target = target.toString();
                if (heading_end > target_end)
                    link.heading = line.mid(target_end + 1, heading_end - target_end - 1).trimmed().toString();
                if (heading_end < close) {
                    link.label_start = heading_end + 1;
                    link.label_length = close - heading_end - 1;
                } else {
                    link.label_start = inner;
                    link.label_length = close - inner;
                }
                links.append(link);
            }
            at = line.indexOf(QLatin1String("[["), close + 2);
        }
    }
    if (may_markdown) {
        QRegularExpressionMatchIterator it = markdown_pattern().globalMatch(line);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const qsizetype start = m.capturedStart();
            if (is_picture(start) || inside(code, start))
                continue;
            const int group = m.capturedStart(2) >= 0 ? 2 : 3;
            const QString destination = m.captured(group);
            if (has_scheme(destination))
                continue;
            const qsizetype hash = destination.indexOf(QLatin1Char('#'));
            const QString path_part = hash < 0 ? destination : destination.left(hash);
            if (!path_part.endsWith(QLatin1String(".md"), Qt::CaseInsensitive))
                continue;
            NoteLink link;
            link.kind = NoteLink::Kind::Markdown;
            link.start = start;
            link.length = m.capturedLength();
            link.target_start = m.capturedStart(group);
            link.target_length = path_part.size();
            link.target = QUrl::fromPercentEncoding(path_part.toUtf8());
            if (hash >= 0)
                link.heading = QUrl::fromPercentEncoding(destination.mid(hash + 1).toUtf8());
            link.label_start = m.capturedStart(1);
            link.label_length = m.capturedLength(1);
            links.append(link);
        }
        std::sort(links.begin(), links.end(), [](const NoteLink &a, const NoteLink &b) { return a.start < b.start; });
    }
    return links;
}

QList<NoteLink> in_text(QStringView text)
{
    QList<NoteLink> links;
    bool in_code = false;
    int line_number = 0;
    qsizetype at = 0;
    while (at <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), at);
        if (end < 0)
            end = text.size();
        QStringView line = text.mid(at, end - at);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (is_fence(line)) {
            in_code = !in_code;
        } else if (!in_code) {
            for (NoteLink link : in_line(line)) {
                link.start += at;
                link.target_start += at;
                link.label_start += at;
                link.line = line_number;
                links.append(link);
            }
        }
        at = end + 1;
        ++line_number;
    }
    return links;
}

} // namespace NoteLinks
