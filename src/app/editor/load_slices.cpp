#include "editor/load_slices.h"

#include <algorithm>

LoadSlices::LoadSlices(QString text, qsizetype taken)
    : m_text(std::move(text))
    , m_at(std::clamp<qsizetype>(taken, 0, m_text.size()))
{
}

qsizetype LoadSlices::cut_point(const QString &text, qsizetype from, qsizetype target)
{
    const qsizetype size = text.size();
    const qsizetype want = std::max<qsizetype>(1, target);
    if (from + want >= size)
        return size;
    // The piece ends before a line break, so the last line it puts in is a
    // line of its own text: ending after one would leave an empty last line
    // that the layout of the piece does not reach.
    const qsizetype start = std::max(from + 1, from + want - 1);
    // A blank line close after the wanted size: the piece ends with a whole
    // paragraph, table or code block.
    const qsizetype blank = text.indexOf(QLatin1String("\n\n"), start);
    if (blank >= 0 && blank <= from + want + want / 4)
        return blank;
    const qsizetype line_end = text.indexOf(QLatin1Char('\n'), start);
    if (line_end >= 0)
        return line_end;
    // One very long last line: cut it, but not between the halves of a
    // character outside the Basic Multilingual Plane.
    qsizetype cut = from + want;
    if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        ++cut;
    return cut;
}

bool LoadSlices::holds_table(QStringView text)
{
    bool previous = false;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), at);
        if (end < 0)
            end = text.size();
        const QStringView line = text.mid(at, end - at).trimmed();
        const bool table_line = line.size() >= 2 && line.front() == QLatin1Char('|') && line.back() == QLatin1Char('|');
        if (table_line && previous)
            return true;
        previous = table_line;
        at = end + 1;
    }
    return false;
}

QString LoadSlices::take(qsizetype target_chars)
{
    const qsizetype end = cut_point(m_text, m_at, target_chars);
    QString piece = m_text.mid(m_at, end - m_at);
    m_last_had_table = holds_table(piece);
    m_at = end;
    if (done())
        m_text.clear();
    return piece;
}

QString LoadSlices::take_rest()
{
    QString rest = m_text.mid(m_at);
    m_at = 0;
    m_text.clear();
    return rest;
}

void LoadSlices::record(qsizetype chars, double ms)
{
    if (chars <= 0)
        return;
    ms = std::max(ms, 0.01);
    // Smoothed, but quick to learn that pieces got dearer: a slow piece
    // counts fully at once, a fast one only in part.
    const auto learn = [](double &estimate, double measured) {
        estimate = estimate <= 0 || measured > estimate ? measured : 0.7 * estimate + 0.3 * measured;
    };
    if (m_last_had_table && m_ms_per_char > 0)
        learn(m_table_ms, std::max(0.01, ms - m_ms_per_char * double(chars)));
    else
        learn(m_ms_per_char, ms / double(chars));
}

qsizetype LoadSlices::next_target() const
{
    if (m_ms_per_char <= 0)
        return first_piece_chars;
    const auto chars_for = [this](double ms) { return qsizetype(ms / m_ms_per_char); };
    qsizetype chars = std::clamp<qsizetype>(chars_for(slice_budget_ms), smallest_piece_chars, largest_piece_chars);
    if (m_table_ms > 0 && holds_table(QStringView(m_text).mid(m_at, chars)))
        chars = std::max(chars_for(slice_budget_ms - m_table_ms), chars_for(m_table_ms));
    return std::clamp<qsizetype>(chars, smallest_piece_chars, largest_piece_chars);
}
