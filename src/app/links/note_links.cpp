/*
 * Finds wiki links ("[[...]]") and Markdown links to ".md" files in a note's text. in_text walks
 * the text line by line, flipping a flag on each fence line and skipping every line between
 * fences. in_line scans each remaining line with hand-written matchers, skipping inline code spans
 * and images. It reports positions relative to the line, and in_text shifts them to offsets in the
 * whole text and adds a zero-based line number. Links come out in text order.
 */
#include "links/note_links.h"

#include <QUrl>

namespace NoteLinks {

namespace {

bool is_space(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == '\v';
}

// A Markdown link's parts, found at a "[".
struct MarkdownMatch
{
    qsizetype end = -1; // past the ")"; -1: no link starts here
    qsizetype label_end = 0;
    qsizetype destination_start = 0;
    qsizetype destination_end = 0;
};

// "[label](destination)", "[label](<destination>)", either with a
// "title" after the destination; the label holds no brackets.
MarkdownMatch markdown_at(QStringView line, qsizetype open)
{
    MarkdownMatch match;
    const qsizetype size = line.size();
    qsizetype at = open + 1;
    // The label runs to the first bracket of either kind, so a label holding "[" or "]" is no
    // link. "](" must follow it directly.
    while (at < size && line[at] != QLatin1Char('[') && line[at] != QLatin1Char(']'))
        ++at;
    if (at + 1 >= size || line[at] != QLatin1Char(']') || line[at + 1] != QLatin1Char('('))
        return match;
    match.label_end = at;
    at += 2;
    while (at < size && is_space(line[at]))
        ++at;
    // Angle-bracket form: anything but "<" or ">" up to a closing ">", which must exist; an empty
    // "<>" is no link.
    if (at < size && line[at] == QLatin1Char('<')) {
        qsizetype close = at + 1;
        while (close < size && line[close] != QLatin1Char('<') && line[close] != QLatin1Char('>'))
            ++close;
        if (close >= size || line[close] != QLatin1Char('>') || close == at + 1)
            return match;
        match.destination_start = at + 1;
        match.destination_end = close;
        at = close + 1;
    } else {
        // A bare destination ends at whitespace, a parenthesis or an angle bracket. So "(a b.md)"
        // stops at "a" and then fails for lack of ")".
        qsizetype end = at;
        while (end < size && !is_space(line[end]) && line[end] != QLatin1Char('(') && line[end] != QLatin1Char(')')
               && line[end] != QLatin1Char('<') && line[end] != QLatin1Char('>'))
            ++end;
        if (end == at)
            return match;
        match.destination_start = at;
        match.destination_end = end;
        at = end;
    }
    // An optional title, after at least one space.
    qsizetype after = at;
    while (after < size && is_space(line[after]))
        ++after;
    // A title is taken only after whitespace and up to a closing quote. Without a closing quote
    // `at` stays put, and the ")" check below fails the whole match.
    if (after > at && after < size && line[after] == QLatin1Char('"')) {
        const qsizetype quote = line.indexOf(QLatin1Char('"'), after + 1);
        if (quote >= 0)
            at = quote + 1;
    }
    while (at < size && is_space(line[at]))
        ++at;
    if (at >= size || line[at] != QLatin1Char(')'))
        return match;
    match.end = at + 1;
    return match;
}

// A destination's text with its escapes ("%20") decoded.
QString decoded(QStringView text)
{
    // Text without "%" is copied as is; otherwise its UTF-8 bytes are percent-decoded, so
    // "Mi%20plan.md" becomes "Mi plan.md".
    return text.contains(QLatin1Char('%')) ? QUrl::fromPercentEncoding(text.toUtf8()) : text.toString();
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
        // An opening run of backticks is closed by the next equal run, and the span covers both.
        // At an unclosed run the scan stops and the rest of the line counts as ordinary text.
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
    // Leading spaces are ignored, and any text after the three characters, such as a language
    // name, is allowed.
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
    // A "!" just before the "[" marks an image or embed, which is not taken as a link.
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
            // close stops at the first bracket after "[[", so "[[a]b]]" fails here because that
            // "]" is not followed by another.
            if (close + 1 >= line.size() || line[close] != QLatin1Char(']') || line[close + 1] != QLatin1Char(']')) {
                at = line.indexOf(QLatin1String("[["), at + 1);
                continue;
            }
            const qsizetype inner = at + 2;
            qsizetype target_end = inner;
            while (target_end < close && line[target_end] != QLatin1Char('|') && line[target_end] != QLatin1Char('#'))
                ++target_end;
            qsizetype heading_end = target_end;
            // A "#" ends the target and starts a heading that runs to "|" or the closing brackets.
            // A "#" after a "|" belongs to the alias.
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
                // With an alias, the label is the text after "|"; without one, it is everything
                // between the brackets, heading included.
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
        qsizetype open = line.indexOf(QLatin1Char('['));
        while (open >= 0) {
            const MarkdownMatch m = markdown_at(line, open);
            if (m.end < 0) {
                open = line.indexOf(QLatin1Char('['), open + 1);
                continue;
            }
            const QStringView destination = line.mid(m.destination_start, m.destination_end - m.destination_start);
            // Only the part before the first "#" must end in ".md", so "Plan.md#Meta" counts and
            // "Plan.md.txt" does not.
            const qsizetype hash = destination.indexOf(QLatin1Char('#'));
            const QStringView path_part = hash < 0 ? destination : destination.left(hash);
            if (!is_picture(open) && !inside(code, open) && !has_scheme(destination)
                && path_part.endsWith(QLatin1String(".md"), Qt::CaseInsensitive)) {
                NoteLink link;
                link.kind = NoteLink::Kind::Markdown;
                link.start = open;
                link.length = m.end - open;
                link.target_start = m.destination_start;
                // target_length covers the destination as written, escapes included, while target
                // holds it decoded: "Mi%20plan.md" spans 12 characters but targets "Mi plan.md".
                link.target_length = path_part.size();
                link.target = decoded(path_part);
                if (hash >= 0)
                    link.heading = decoded(destination.mid(hash + 1));
                link.label_start = open + 1;
                link.label_length = m.label_end - open - 1;
                links.append(link);
            }
            open = line.indexOf(QLatin1Char('['), m.end);
        }
        // All wiki links were collected before the Markdown pass, so sorting by start restores the
        // order of the line.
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
    // `<=` lets a last line with no "\n" be read, as well as the empty line after a trailing "\n";
    // end + 1 then passes size and ends the loop.
    while (at <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), at);
        if (end < 0)
            end = text.size();
        QStringView line = text.mid(at, end - at);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A fence line opens or closes a code block and is never scanned itself. Only the flag is
        // kept, so a "~~~" line also closes a block opened by "```".
        if (is_fence(line)) {
            in_code = !in_code;
        } else if (!in_code) {
            for (NoteLink link : in_line(line)) {
                // Line-relative offsets become offsets in the whole text, which is what edits on
                // the full note need.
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
