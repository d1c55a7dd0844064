#pragma once

#include <QtGlobal>

#include <vector>

// The heights of a document's blocks by block number, and where each one
// starts: the index behind a layout that lays out only what is looked at.
// Each entry is either measured (its block was laid out at the current
// width) or an estimate waiting for its layout. Sums are kept per chunk of
// blocks, so finding the block at a height or the height of a block costs
// a walk over the chunks and one chunk, not over the note; a splice moves
// the entries after it once (a memmove), whatever the note's length.
class BlockHeights
{
public:
    int size() const { return int(m_heights.size()); }
    qreal total() const;

    // Replaces `removed` entries from `first` with `added` estimates of
    // `height` each.
    void splice(int first, int removed, int added, qreal height);
    void set_estimate(int index, qreal height);
    void set_measured(int index, qreal height);
    // Marks `count` entries from `first` as estimates, keeping their heights
    // as the estimate (a new width or new formats: the old height is the
    // best guess until the layout runs again).
    void invalidate(int first, int count);

    qreal height(int index) const { return m_heights[std::size_t(index)]; }
    bool measured(int index) const { return m_measured[std::size_t(index)] != 0; }
    // The height at which entry `index` starts (the total for size()).
    qreal top(int index) const;
    // The entry whose span holds `y`: the last one starting at or above it,
    // skipping empty entries; 0 above the first, the last one below the end.
    int at(qreal y) const;
    // The first estimate at or after `from`, or size().
    int next_estimate(int from) const;

private:
    static constexpr int chunk = 256;
    void refresh_sums() const;
    void set(int index, qreal height, bool measured);

    std::vector<qreal> m_heights;
    std::vector<unsigned char> m_measured;
    mutable std::vector<qreal> m_sums; // per chunk
    mutable std::size_t m_sums_valid = 0; // chunks whose sums are current
    int m_estimates = 0;
    mutable int m_first_estimate_hint = 0; // no estimate before it
};
