/*
 * Lays out a QTextDocument lazily, keeping one height per block in m_heights, either an estimate
 * or a measured value. documentChanged maps each edit onto a run of blocks, splices or invalidates
 * their heights, and lays out at once only the part near the view. run_slice measures the
 * remaining estimates in short timer slices until is_complete(). Tables are laid out as whole
 * grids whose geometry is cached per table, with the table's full height on its first block and
 * zero on the others. A scroll anchor, tied to a block and where possible to a character, is
 * recomputed after each change, and announce then emits the new size and view top.
 */
#include "editor/note_layout.h"

#include "editor/image_object_handler.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace {

// Short, so a key or a note's first screen waits for one at most briefly.
constexpr qint64 slice_nanoseconds = 4'000'000;
// Changed lines this near the view are laid out at once, so the cursor's
// place and the repainted area are exact when Qt asks right after a change.
constexpr qreal eager_margin = 600;
// Where a frame (a table) begins and ends in the document's text.
constexpr char16_t frame_start_mark = 0xfdd0;
constexpr char16_t frame_end_mark = 0xfdd1;

} // namespace

// The timer is single-shot, so each slice must restart it. The final call treats the whole
// document as added text, so every block gets an estimate; if the height list starts empty,
// old_blocks works out to 0 and the splice branch fills it.
NoteLayout::NoteLayout(QTextDocument *document)
    : QAbstractTextDocumentLayout(document)
{
    m_image_handler = new ImageObjectHandler(this);
    registerHandler(QTextFormat::ImageObject, m_image_handler);
    m_slices.setSingleShot(true);
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &NoteLayout::run_slice);
    documentChanged(0, 0, document->characterCount());
}

NoteLayout::~NoteLayout() = default;

// A page width of 0 or less gives 0, and every layout path checks m_width <= 0 and then does
// nothing. Otherwise the result is at least 1. For example, page 500 with margins of 4 on each
// side and no padding or border gives 492.
qreal NoteLayout::text_width() const
{
    const QTextFrameFormat root = document()->rootFrame()->frameFormat();
    const qreal page = document()->pageSize().width();
    const qreal sides = root.leftMargin() + root.rightMargin() + 2 * (root.padding() + root.border());
    return page > 0 ? std::max<qreal>(1, page - sides) : 0;
}

QPointF NoteLayout::origin() const
{
    const QTextFrameFormat root = document()->rootFrame()->frameFormat();
    return QPointF(root.leftMargin() + root.padding() + root.border(),
                   root.topMargin() + root.padding() + root.border());
}

// The height sums all block heights, estimates included, so the scroll range follows the estimates
// until the slices have measured every block.
QSizeF NoteLayout::documentSize() const
{
    const QTextFrameFormat root = document()->rootFrame()->frameFormat();
    const QPointF at = origin();
    const qreal bottom = root.bottomMargin() + root.padding() + root.border();
    return QSizeF(std::max<qreal>(0, document()->pageSize().width()), at.y() + m_heights.total() + bottom);
}

QTextTable *NoteLayout::table_of(const QTextBlock &block) const
{
    if (!m_has_tables)
        return nullptr;
    // The tables' spans, marks included (the lines that hold a table's
    // opening and closing marks belong to it: Qt gives them no place of
    // their own), in document order; found by halving rather than with a
    // cursor per line, which registers itself with the document.
    if (m_table_spans_stale) {
        // The spans are rebuilt lazily from the root frame's direct child frames, in document
        // order, so they stay sorted for the halving search below.
        m_table_spans.clear();
        const QList<QTextFrame *> frames = document()->rootFrame()->childFrames();
        for (QTextFrame *frame : frames) {
            if (auto *table = qobject_cast<QTextTable *>(frame))
                m_table_spans.push_back({table->firstPosition() - 1, table->lastPosition() + 1, table});
        }
        m_table_spans_stale = false;
    }
    const int position = block.position();
    // upper_bound finds the first span that starts after the block, and the span before it is the
    // only candidate. With spans [10,40] and [60,90] and a block at 50, the candidate is [10,40],
    // and 50 > 40 gives nullptr.
    const auto after = std::upper_bound(m_table_spans.begin(), m_table_spans.end(), position,
                                        [](int at, const TableSpan &span) { return at < span.first; });
    if (after == m_table_spans.begin())
        return nullptr;
    const TableSpan &span = *std::prev(after);
    return position <= span.last ? span.table : nullptr;
}

// Positions, never cursors: a cursor made on a frame asks the layout where
// its line is, which would come back here.
int NoteLayout::first_table_block(QTextTable *table) const
{
    // The block before the first cell holds the table's opening mark, which is one position before
    // firstPosition.
    return document()->findBlock(table->firstPosition() - 1).blockNumber();
}

int NoteLayout::last_table_block(QTextTable *table) const
{
    return document()->findBlock(table->lastPosition() + 1).blockNumber();
}

// Assumes each line holds width divided by the average character width, at least one. At width 400
// with an average of 8 that is 50 characters, so a block of length 120 estimates 3 lines times the
// line spacing.
qreal NoteLayout::estimate(const QTextBlock &block) const
{
    const QFontMetricsF metrics(document()->defaultFont());
    const qreal per_line = std::max<qreal>(1, std::floor(m_width / std::max<qreal>(1, metrics.averageCharWidth())));
    const qreal lines = std::max<qreal>(1, std::ceil(qreal(block.length()) / per_line));
    return lines * metrics.lineSpacing();
}

// The changed run in the new text is blocks f to last. The number of blocks it replaced follows
// from how much the block count grew against the old height list.
void NoteLayout::documentChanged(int from, int removed, int added)
{
    QTextDocument *doc = document();
    const qreal old_total = m_heights.total();
    const QPointF at = origin();
    m_has_tables = !doc->rootFrame()->childFrames().isEmpty();
    m_table_spans_stale = true;
    const qreal width = text_width();
    if (width != m_width) {
        // The old heights are the best guesses until each block is laid out
        // at the new width.
        m_width = width;
        m_heights.invalidate(0, m_heights.size());
        m_tables.clear();
    }
    const int count = doc->blockCount();
    QTextBlock first = doc->findBlock(from);
    if (!first.isValid())
        first = doc->lastBlock();
    QTextBlock last = doc->findBlock(std::min(from + added, doc->characterCount() - 1));
    if (!last.isValid())
        last = doc->lastBlock();
    const int f = first.blockNumber();
    const int new_blocks = last.blockNumber() - f + 1;
    // Splitting one block with Enter, say f=5 and last=6, makes new_blocks 2; the count grew by 1,
    // so old_blocks is 1 and one height becomes two estimates.
    const int old_blocks = new_blocks - (count - m_heights.size());
    Q_UNUSED(removed);

    // The anchor follows its text.
    const qreal view_y = anchor_y();
    if (old_blocks < 0 || f + old_blocks > m_heights.size()) {
        // Never expected; start over rather than index past the end.
        m_heights.splice(0, m_heights.size(), count, 0);
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
            m_heights.set_estimate(block.blockNumber(), estimate(block));
        m_tables.clear();
        m_anchor_block = 0;
        m_anchor_offset = 0;
        m_anchor_char = -1;
    } else if (old_blocks == new_blocks) {
        // With the same number of blocks the old heights remain as estimates and no anchor moves.
        m_heights.invalidate(f, new_blocks);
    } else {
        m_heights.splice(f, old_blocks, new_blocks, 0);
        int index = f;
        for (QTextBlock block = first; block.isValid() && index <= last.blockNumber(); block = block.next(), ++index)
            m_heights.set_estimate(index, table_of(block) ? 0 : estimate(block));
        // An anchor below the run shifts by the change in block count. An anchor inside the run
        // moves to the run's first block, with an offset that keeps the same pixel position.
        if (m_anchor_block >= f + old_blocks) {
            m_anchor_block += new_blocks - old_blocks;
        } else if (m_anchor_block >= f) {
            m_anchor_block = f;
            m_anchor_offset = view_y - at.y() - m_heights.top(f);
            m_anchor_char = -1;
        }
    }
    // A change inside a table lays the whole table out again.
    if (m_has_tables) {
        QTextTable *seen = nullptr;
        int index = f;
        for (QTextBlock block = first; block.isValid() && index <= last.blockNumber(); block = block.next(), ++index) {
            QTextTable *table = table_of(block);
            if (!table || table == seen)
                continue;
            seen = table;
            // Invalid geometry makes table_geometry lay the table out again. A table whose head
            // block still has 0 height is given an estimate of rows plus one line spacings, so 3
            // rows give 4.
            m_tables[table].valid = false;
            const int head = first_table_block(table);
            if (head < m_heights.size() && m_heights.height(head) == 0)
                m_heights.set_estimate(head, (table->rows() + 1) * QFontMetricsF(doc->defaultFont()).lineSpacing());
            m_heights.invalidate(head, 1);
        }
    }
    if (m_width > 0) {
        // What changed near the view now; the rest when the slices come.
        const int from_index = std::max(f, m_heights.at(m_view_y - at.y() - eager_margin));
        const int to_index
            = std::min(last.blockNumber(), m_heights.at(m_view_y + m_view_height - at.y() + eager_margin));
        for (int index = from_index; index <= to_index;)
            index = ensure(index);
    }
    if (m_width > 0 && !is_complete())
        m_slices.start(quiet_ms);
    Q_EMIT update(QRectF(0, at.y() + m_heights.top(f), unbounded, unbounded));
    announce(old_total);
}

// Returns the next block index to visit. A block is laid out again when its height is only an
// estimate, or when its layout has no lines left.
int NoteLayout::ensure(int index) const
{
    if (m_width <= 0 || index >= m_heights.size())
        return index + 1;
    const QTextBlock block = document()->findBlockByNumber(index);
    if (QTextTable *table = table_of(block)) {
        const int head = first_table_block(table);
        const int tail = last_table_block(table);
        const Table &geometry = table_geometry(table);
        // The head block carries the table's full height and every other table block gets 0, so
        // the sum of heights stays right.
        m_heights.set_measured(head, geometry.height);
        for (int i = head + 1; i <= tail && i < m_heights.size(); ++i)
            m_heights.set_measured(i, 0);
        return tail + 1;
    }
    if (!m_heights.measured(index) || block.layout()->lineCount() == 0)
        m_heights.set_measured(index, lay_out_block(block, m_width));
    return index + 1;
}

// Stacks the lines from the block's top margin at x 0, each at the full width, and returns their
// height plus both margins. Table code passes its own wrap mode to measure cells.
qreal NoteLayout::lay_out_block(const QTextBlock &block, qreal width, std::optional<QTextOption::WrapMode> wrap) const
{
    QTextLayout *layout = block.layout();
    QTextOption option = document()->defaultTextOption();
    if (wrap)
        option.setWrapMode(*wrap);
    const QTextBlockFormat format = block.blockFormat();
    if (format.hasProperty(QTextFormat::BlockAlignment))
        option.setAlignment(format.alignment());
    if (format.layoutDirection() != Qt::LayoutDirectionAuto)
        option.setTextDirection(format.layoutDirection());
    if (format.hasProperty(QTextFormat::TabPositions))
        option.setTabs(format.tabPositions());
    layout->setTextOption(option);
    qreal y = format.topMargin();
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return y + format.bottomMargin();
}

const NoteLayout::Table &NoteLayout::table_geometry(QTextTable *table) const
{
    // Places are kept relative to the table's first block, so lines added
    // or removed above it leave them as they are.
    const auto found = m_tables.find(table);
    // A valid entry is reused and only its first block number is refreshed. Positions inside it
    // are relative to that block, so edits above the table change nothing else.
    if (found == m_tables.end() || !found->second.valid)
        return lay_out_table(table);
    found->second.first_block = first_table_block(table);
    return found->second;
}

const NoteLayout::Table &NoteLayout::lay_out_table(QTextTable *table) const
{
    Table &geometry = m_tables[table];
    geometry = Table{};
    const QTextTableFormat format = table->format();
    const int rows = table->rows();
    const int columns = table->columns();
    const qreal border = format.border();
    const qreal padding = format.cellPadding();
    const auto cell_blocks = [](const QTextTableCell &cell) {
        QList<QTextBlock> blocks;
        for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
            if (it.currentBlock().isValid())
                blocks.append(it.currentBlock());
        }
        return blocks;
    };

    // Each column gets what its text needs, its longest word at least; the
    // room left is shared by what the columns would take unwrapped.
    const auto widest = [&](const QTextBlock &block, qreal width) {
        lay_out_block(block, width, QTextOption::WordWrap);
        const QTextLayout *layout = block.layout();
        qreal natural = 0;
        for (int i = 0; i < layout->lineCount(); ++i)
            natural = std::max(natural, layout->lineAt(i).naturalTextWidth());
        return natural;
    };
    // Unwrapped, or a word per line.
    const auto column_needs = [&](qreal width) {
        std::vector<qreal> needs(std::size_t(columns), 0);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                for (const QTextBlock &block : cell_blocks(table->cellAt(row, column)))
                    needs[std::size_t(column)] = std::max(needs[std::size_t(column)], widest(block, width));
            }
        }
        return needs;
    };
    const std::vector<qreal> most = column_needs(unbounded);
    // The room excludes one border per column plus one, and twice the padding per column, and
    // never drops below 1 per column.
    const qreal room = std::max<qreal>(columns, m_width - (columns + 1) * border - columns * 2 * padding);
    qreal sum_most = 0;
    for (const qreal need : most)
        sum_most += need;
    std::vector<qreal> widths(std::size_t(columns), room / std::max(1, columns));
    // If the unwrapped widths fit, each column is scaled up in proportion to its need.
    if (sum_most > 0 && sum_most <= room) {
        for (std::size_t c = 0; c < widths.size(); ++c)
            widths[c] = most[c] * room / sum_most;
    } else if (sum_most > 0) {
        // Width 0 wraps at every word, so the result is each column's longest word.
        const std::vector<qreal> least = column_needs(0);
        qreal sum_least = 0;
        for (const qreal need : least)
            sum_least += need;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            // With room 100, unwrapped needs 80 and 120, and longest words 20 and 30, the columns
            // get 20 plus 50 times 60/150, which is 40, and 30 plus 50 times 90/150, which is 60.
            // If even the words do not fit, they shrink in proportion.
            widths[c] = sum_least >= room
                ? least[c] * room / sum_least
                : least[c] + (room - sum_least) * (most[c] - least[c]) / (sum_most - sum_least);
        }
    }

    geometry.first_block = first_table_block(table);
    // column_x holds each column's left edge, and each column spans one border, two paddings and
    // its width. Text starts one border and one padding inside.
    geometry.column_x.assign(std::size_t(columns) + 1, 0);
    for (int column = 0; column < columns; ++column)
        geometry.column_x[std::size_t(column) + 1]
            = geometry.column_x[std::size_t(column)] + border + 2 * padding + widths[std::size_t(column)];
    const int last_block = last_table_block(table);
    // Each table block's text origin is kept relative to the table, indexed by block number minus
    // the first block. The mark blocks keep (0,0).
    geometry.block_at.assign(std::size_t(std::max(0, last_block - geometry.first_block + 1)), QPointF());
    geometry.row_y.assign(std::size_t(rows) + 1, 0);
    for (int row = 0; row < rows; ++row) {
        qreal tallest = 0;
        for (int column = 0; column < columns; ++column) {
            const qreal x = geometry.column_x[std::size_t(column)] + border + padding;
            const qreal top = geometry.row_y[std::size_t(row)] + border + padding;
            qreal y = 0;
            for (const QTextBlock &block : cell_blocks(table->cellAt(row, column))) {
                const std::size_t slot = std::size_t(block.blockNumber() - geometry.first_block);
                if (slot < geometry.block_at.size())
                    geometry.block_at[slot] = QPointF(x, top + y);
                // Measuring with widest left the cells laid out at other widths, so this pass lays
                // them out again at their final column width.
                y += lay_out_block(block, widths[std::size_t(column)]);
            }
            tallest = std::max(tallest, y);
        }
        // A row is as tall as its tallest cell, plus one border and two paddings. The table adds a
        // final border below its last row.
        geometry.row_y[std::size_t(row) + 1] = geometry.row_y[std::size_t(row)] + border + 2 * padding + tallest;
    }
    geometry.height = geometry.row_y.back() + border;
    geometry.valid = true;
    return geometry;
}

QTextBlock NoteLayout::block_at(qreal y) const
{
    // y is in document coordinates, so the root frame's origin is taken off first.
    return document()->findBlockByNumber(m_heights.at(y - origin().y()));
}

void NoteLayout::complete()
{
    const qreal old_total = m_heights.total();
    // Measures every remaining estimate at once; next_estimate skips blocks that are already
    // measured.
    for (int index = m_heights.next_estimate(0); index < m_heights.size(); index = m_heights.next_estimate(index))
        index = ensure(index);
    announce(old_total);
}

void NoteLayout::hold_slices()
{
    // Only a pending slice is postponed; when none is pending, nothing starts.
    if (m_slices.isActive())
        m_slices.start(quiet_ms);
}

void NoteLayout::lay_out_from(int first, qreal height)
{
    if (m_width <= 0 || first < 0)
        return;
    const qreal old_total = m_heights.total();
    qreal below = 0;
    // Measures blocks from first until at least height pixels of measured blocks lie below it. A
    // table counts its full height in one step.
    for (int index = first; index < m_heights.size() && below < height;) {
        const int next = ensure(index);
        below += m_heights.top(next) - m_heights.top(index);
        index = next;
    }
    announce(old_total);
}

void NoteLayout::set_view_height(qreal height)
{
    m_view_height = height;
}

void NoteLayout::set_view_top(qreal y)
{
    m_view_y = y;
    place_anchor(y);
}

// Finds the block under y and the offset into it, then ties the anchor to a line where the block
// is measured.
void NoteLayout::place_anchor(qreal y) const
{
    const qreal local = y - origin().y();
    m_anchor_block = m_heights.at(local);
    m_anchor_offset = local - m_heights.top(m_anchor_block);
    // Inside a laid-out line: that line is the anchor, so a new layout of
    // the block itself (new fonts, a new width) keeps the same words on top.
    m_anchor_char = -1;
    const QTextBlock block = document()->findBlockByNumber(m_anchor_block);
    if (block.isValid() && m_heights.measured(m_anchor_block) && !table_of(block)) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // Takes the first line whose bottom is below the offset. If the offset lies past every
            // line, for example in the bottom margin, the last line is taken.
            if (line.y() + line.height() > m_anchor_offset || i + 1 == layout->lineCount()) {
                m_anchor_char = line.textStart();
                m_anchor_line_offset = m_anchor_offset - line.y();
                break;
            }
        }
    }
}

qreal NoteLayout::anchor_y() const
{
    // An anchor past the last block is clamped to the end of the height list.
    const int index = std::min(m_anchor_block, m_heights.size());
    const qreal top = origin().y() + m_heights.top(index);
    if (m_anchor_char >= 0 && index < m_heights.size() && m_heights.measured(index)) {
        const QTextBlock block = document()->findBlockByNumber(index);
        const QTextLayout *layout = block.layout();
        if (layout->lineCount() > 0 && !table_of(block)) {
            // The character is clamped to the block's last position, so a block that shrank still
            // yields a line.
            const QTextLine line = layout->lineForTextPosition(std::min(m_anchor_char, block.length() - 1));
            if (line.isValid())
                return top + line.y() + m_anchor_line_offset;
        }
    }
    return top + m_anchor_offset;
}

void NoteLayout::announce(qreal old_total) const
{
    // A slot reached from these signals that calls back into the layout returns here at once
    // instead of emitting again. The cast is there because const methods such as
    // complete-by-ensure announce.
    if (m_announcing)
        return;
    m_announcing = true;
    auto *self = const_cast<NoteLayout *>(this);
    const qreal view_y = anchor_y();
    // An anchor placed while its line had only an estimate is pinned to
    // the line that holds its place now that it is laid out.
    if (m_anchor_char < 0)
        place_anchor(view_y);
    if (m_heights.total() != old_total)
        Q_EMIT self->documentSizeChanged(documentSize());
    // Moves smaller than half a pixel are not reported.
    if (std::abs(view_y - m_view_y) >= 0.5) {
        m_view_y = view_y;
        Q_EMIT self->view_top_moved(view_y);
    }
    m_announcing = false;
}

void NoteLayout::run_slice()
{
    if (m_width <= 0)
        return;
    QElapsedTimer clock;
    clock.start();
    const qreal old_total = m_heights.total();
    const int first = m_heights.next_estimate(0);
    int index = first;
    // The clock is checked before each block, so every slice measures at least one. Restarting at
    // 0 lets the event loop run between slices.
    while (index < m_heights.size() && clock.nsecsElapsed() < slice_nanoseconds)
        index = m_heights.next_estimate(ensure(index));
    if (first < m_heights.size())
        Q_EMIT update(QRectF(0, origin().y() + m_heights.top(first), unbounded, unbounded));
    announce(old_total);
    if (!is_complete())
        m_slices.start(0);
}
