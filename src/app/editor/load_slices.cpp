#include "editor/load_slices.h"

#include <algorithm>

LoadSlices::LoadSlices(QString text)
    : m_text(std::move(text))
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

QString LoadSlices::take(qsizetype target_chars)
{
    const qsizetype end = cut_point(m_text, m_at, target_chars);
    QString piece = m_text.mid(m_at, end - m_at);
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
    const double measured = std::max(ms, 0.01) / double(chars);
    // Smoothed, but quick to learn that pieces got dearer (code, tables):
    // a slow piece counts fully at once, a fast one only in part.
    m_ms_per_char = m_ms_per_char <= 0 || measured > m_ms_per_char ? measured : 0.7 * m_ms_per_char + 0.3 * measured;
}

qsizetype LoadSlices::next_target() const
{
    if (m_ms_per_char <= 0)
        return first_piece_chars;
    const auto chars = qsizetype(slice_budget_ms / m_ms_per_char);
    return std::clamp<qsizetype>(chars, smallest_piece_chars, largest_piece_chars);
}
