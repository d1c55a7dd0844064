/*
 * Keeps heights in one vector with a parallel measured flag, and caches one sum per 256-entry
 * chunk. Edits either lower `m_sums_valid` or patch a current sum in place. Queries call
 * `refresh_sums` first, which rebuilds only the stale chunks. An estimate count and a
 * lowest-estimate hint let `next_estimate` skip the measured prefix.
 */
#include "editor/block_heights.h"

#include <algorithm>

void BlockHeights::refresh_sums() const
{
    // Ceiling division: 600 entries give 3 chunks (256, 256, 88). Only chunks from `m_sums_valid`
    // on are summed again.
    const std::size_t chunks = (m_heights.size() + chunk - 1) / chunk;
    m_sums.resize(chunks);
    for (std::size_t c = m_sums_valid; c < chunks; ++c) {
        const std::size_t begin = c * chunk;
        const std::size_t end = std::min(begin + chunk, m_heights.size());
        qreal sum = 0;
        for (std::size_t i = begin; i < end; ++i)
            sum += m_heights[i];
        m_sums[c] = sum;
    }
    m_sums_valid = chunks;
}

qreal BlockHeights::total() const
{
    refresh_sums();
    qreal sum = 0;
    for (const qreal value : m_sums)
        sum += value;
    return sum;
}

void BlockHeights::splice(int first, int removed, int added, qreal height)
{
    const auto at = m_heights.begin() + first;
    const auto flag = m_measured.begin() + first;
    // Estimates among the removed entries leave the count before they go. Every added entry is an
    // estimate.
    m_estimates -= int(std::count(flag, flag + removed, 0));
    m_heights.erase(at, at + removed);
    m_measured.erase(flag, flag + removed);
    m_heights.insert(m_heights.begin() + first, std::size_t(added), height);
    m_measured.insert(m_measured.begin() + first, std::size_t(added), 0);
    m_estimates += added;
    // Chunks from the one holding `first` onward have shifted contents, so their sums go stale.
    // With `first` = 300, only chunk 0 stays current.
    m_sums_valid = std::min(m_sums_valid, std::size_t(first / chunk));
    m_first_estimate_hint = std::min(m_first_estimate_hint, first);
}

void BlockHeights::set_estimate(int index, qreal height)
{
    set(index, height, false);
}

void BlockHeights::set_measured(int index, qreal height)
{
    set(index, height, true);
}

void BlockHeights::set(int index, qreal height, bool measured)
{
    const std::size_t i = std::size_t(index);
    // A current chunk sum takes the difference, so a single height change needs no rebuild.
    if (i / chunk < m_sums_valid)
        m_sums[i / chunk] += height - m_heights[i];
    m_heights[i] = height;
    if (bool(m_measured[i]) == measured)
        return;
    m_measured[i] = measured ? 1 : 0;
    m_estimates += measured ? -1 : 1;
    // An entry turning back into an estimate may lie before the hint, so the hint is pulled down.
    if (!measured)
        m_first_estimate_hint = std::min(m_first_estimate_hint, index);
}

void BlockHeights::invalidate(int first, int count)
{
    const auto flag = m_measured.begin() + first;
    const auto end = flag + count;
    // Only entries that were measured (flag 1) add to the estimate count, so estimates are not
    // counted twice.
    m_estimates += int(std::count(flag, end, 1));
    std::fill(flag, end, 0);
    m_first_estimate_hint = std::min(m_first_estimate_hint, first);
}

qreal BlockHeights::top(int index) const
{
    refresh_sums();
    const std::size_t i = std::size_t(index);
    qreal sum = 0;
    // Whole chunks before the index's chunk come from cached sums, then the rest of its own chunk
    // entry by entry.
    for (std::size_t c = 0; c < i / chunk; ++c)
        sum += m_sums[c];
    for (std::size_t j = i / chunk * chunk; j < i; ++j)
        sum += m_heights[j];
    return sum;
}

int BlockHeights::at(qreal y) const
{
    if (m_heights.empty())
        return 0;
    refresh_sums();
    std::size_t c = 0;
    qreal sum = 0;
    // The walk stops at the last chunk even when `y` exceeds the total, so `y` below the end lands
    // on the final entry.
    while (c + 1 < m_sums.size() && sum + m_sums[c] <= y)
        sum += m_sums[c++];
    std::size_t i = c * chunk;
    const std::size_t end = std::min(i + chunk, m_heights.size());
    while (i + 1 < end && sum + m_heights[i] <= y)
        sum += m_heights[i++];
    // An empty entry (a table's inner block) never holds a height: step back
    // to the entry it follows.
    while (i > 0 && m_heights[i] == 0)
        --i;
    return int(i);
}

int BlockHeights::next_estimate(int from) const
{
    if (m_estimates == 0)
        return size();
    const int start = std::max(from, m_first_estimate_hint);
    const auto found = std::find(m_measured.begin() + start, m_measured.end(), 0);
    const int index = int(found - m_measured.begin());
    // Only a search that started at or before the hint proves there is no estimate before `index`,
    // so only then may the hint move forward.
    if (from <= m_first_estimate_hint)
        m_first_estimate_hint = index;
    return index;
}
