#include "editor/find_matches.h"

#include <algorithm>
#include <utility>

namespace FindMatches {

namespace {

constexpr QChar object_replacement(0xFFFC);

bool is_line_break(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
        || c == QChar::ParagraphSeparator;
}

// Matches of `query` (already folded) in the folded text, mapped back to the
// original through `origin`.
//
// Why the mapped ranges are right: TextFold folds one original character
// at a time, and every folded unit records where its character starts, so
// the origins never decrease and the units of one character (none for a
// dropped mark, two for "ß" or a surrogate pair) sit together. A folded
// match that starts on the first unit of a character and ends after the
// last unit of one therefore covers whole characters, from origin[at] up to
// where the next folded unit's character starts: that range is the match
// in the original, its dropped marks included (the accent right after the
// last letter belongs to it, and the U+0303 that turned "n" into "ñ" sits
// inside it). A candidate cut through a character ("s" against the second
// half of "ß" → "ss", half of a surrogate pair) stands for no piece of the
// original and is passed over, and the search goes on one unit further,
// so a later match that overlaps it is still found.
std::vector<Range> find_folded(const TextFold::Folded &folded, QStringView query)
{
    std::vector<Range> found;
    const std::vector<qsizetype> &origin = folded.origin;
    const qsizetype length = query.size();
    for (qsizetype at = folded.text.indexOf(query); at >= 0;) {
        const auto start = std::size_t(at);
        const auto end = std::size_t(at + length);
        const bool starts_character = at == 0 || origin[start - 1] != origin[start];
        const bool ends_character = origin[end - 1] != origin[end];
        if (starts_character && ends_character) {
            found.push_back({origin[start], origin[end]});
            at = folded.text.indexOf(query, at + length);
        } else {
            at = folded.text.indexOf(query, at + 1);
        }
    }
    return found;
}

std::vector<Range> find_exact(QStringView text, QStringView query)
{
    std::vector<Range> found;
    for (qsizetype at = text.indexOf(query); at >= 0; at = text.indexOf(query, at + query.size()))
        found.push_back({at, at + query.size()});
    return found;
}

} // namespace

TextFold::Folded fold_with_origin(QStringView text)
{
    // ASCII folds to one unit of its own (lower case) with the identity as
    // its origin. Every other character goes through TextFold in runs, each
    // with the character before it, because U+0303 reaches back to the
    // unit before it ("n" + U+0303 is "ñ"): that character is ASCII (or the
    // run would have started earlier), so it gave exactly one unit, which
    // the run's fold replaces. The result is TextFold's, unit for unit.
    TextFold::Folded out;
    out.text.resize(text.size());
    out.origin.resize(std::size_t(text.size()) + 1);
    QChar *units = out.text.data();
    qsizetype length = 0;
    for (qsizetype at = 0; at < text.size();) {
        const char16_t unit = text.at(at).unicode();
        if (unit < 0x80) {
            units[length] = QChar(char16_t(unit >= 'A' && unit <= 'Z' ? unit + 32 : unit));
            out.origin[std::size_t(length++)] = at++;
            continue;
        }
        qsizetype end = at;
        while (end < text.size() && text.at(end).unicode() >= 0x80)
            ++end;
        const qsizetype from = at > 0 ? at - 1 : at;
        if (from < at)
            --length;
        const TextFold::Folded run = TextFold::fold_with_origin(text.mid(from, end - from));
        // "ß" and decompositions may grow the text: room for the run and
        // for the rest as ASCII.
        const qsizetype needed = length + run.text.size() + (text.size() - end);
        if (needed > out.text.size()) {
            out.text.resize(std::max(out.text.size() * 2, needed));
            out.origin.resize(std::size_t(out.text.size()) + 1);
            units = out.text.data();
        }
        for (qsizetype i = 0; i < run.text.size(); ++i) {
            units[length] = run.text.at(i);
            out.origin[std::size_t(length++)] = from + run.origin[std::size_t(i)];
        }
        at = end;
    }
    out.text.truncate(length);
    out.origin.resize(std::size_t(length) + 1);
    out.origin.back() = text.size();
    return out;
}

QString single_line(QStringView typed)
{
    qsizetype end = 0;
    while (end < typed.size() && !is_line_break(typed.at(end)))
        ++end;
    QString line = typed.left(end).toString();
    line.remove(object_replacement);
    return line;
}

Searchable::Searchable(QString text)
    : m_text(std::move(text))
{
}

void Searchable::replace(qsizetype from, qsizetype removed, QStringView inserted)
{
    const qsizetype old_size = m_text.size();
    m_text.replace(from, removed, inserted.toString());
    if (!m_folded)
        return;
    // Folding never looks across a line break (a combining mark belongs to
    // the letter before it, on its own line), so the lines the edit touched
    // are folded again and the rest of the folded text is kept: the units
    // before them as they are, those after them with their origins moved by
    // the change in length.
    const qsizetype start = from == 0 ? 0 : m_text.lastIndexOf(QLatin1Char('\n'), from - 1) + 1;
    qsizetype new_end = m_text.indexOf(QLatin1Char('\n'), from + inserted.size());
    if (new_end < 0)
        new_end = m_text.size();
    const qsizetype delta = m_text.size() - old_size;
    const qsizetype old_end = new_end - delta;
    std::vector<qsizetype> &origin = m_folded->origin;
    const auto first = std::lower_bound(origin.begin(), origin.end(), start);
    const auto last = std::lower_bound(first, origin.end(), old_end);
    const qsizetype folded_from = first - origin.begin();
    const qsizetype folded_to = last - origin.begin();
    const TextFold::Folded lines = FindMatches::fold_with_origin(QStringView(m_text).mid(start, new_end - start));

    std::vector<qsizetype> spliced;
    spliced.reserve(origin.size() + lines.text.size() - std::size_t(folded_to - folded_from));
    spliced.insert(spliced.end(), origin.begin(), first);
    for (qsizetype unit = 0; unit < lines.text.size(); ++unit)
        spliced.push_back(lines.origin[std::size_t(unit)] + start);
    for (auto at = last; at != origin.end(); ++at)
        spliced.push_back(*at + delta);
    origin = std::move(spliced);
    m_folded->text.replace(folded_from, folded_to - folded_from, lines.text);
}

std::vector<Range> Searchable::find(QStringView query, bool match_case) const
{
    // U+FFFC folds to itself and is never dropped, so a match holds one only
    // when the query does: refusing such queries keeps pictures out of every
    // match.
    if (query.isEmpty() || query.contains(object_replacement))
        return {};
    if (match_case)
        return find_exact(m_text, query);
    const QString folded_query = TextFold::fold(query);
    if (folded_query.isEmpty())
        return {};
    if (!m_folded)
        m_folded = FindMatches::fold_with_origin(m_text);
    return find_folded(*m_folded, folded_query);
}

std::vector<Range> find(QStringView text, QStringView query, bool match_case)
{
    return Searchable(text.toString()).find(query, match_case);
}

} // namespace FindMatches
