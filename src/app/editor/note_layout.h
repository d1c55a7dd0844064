#pragma once

#include "editor/block_heights.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTimer>

#include <optional>
#include <unordered_map>
#include <vector>

class QTextTable;

// The editor's document layout: its cost follows what is looked at, not the
// note's length. Qt's own layout places every block below a change again at
// each edit (a keystroke at the top of a long note moved the whole note) and
// lays a new text out whole. Here each block is laid out on its own and its
// height kept in an index (BlockHeights): an edit lays out the blocks it
// touched near the view and shifts the sums, a new text gets estimates, and
// the blocks are laid out when drawn, asked for, or by the slices that run
// once the document has been quiet a moment (≤ 4 ms each, from the top).
//
// Handles what notes hold: paragraphs in the root frame, pipe tables
// (QTextTable, one level, no spans) and image objects; frames of other kinds
// are laid out as their blocks. Rules under blocks are the editor's to draw.
class NoteLayout : public QAbstractTextDocumentLayout
{
    Q_OBJECT

public:
    explicit NoteLayout(QTextDocument *document);
    ~NoteLayout() override;

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    // The block at document height `y` (for a table, its first block).
    QTextBlock block_at(qreal y) const;
    // The table `block` is part of: one of its cells' blocks, or the line
    // that holds its opening or closing mark.
    QTextTable *table_of(const QTextBlock &block) const;
    // Whether every block has been laid out at the current width.
    bool is_complete() const { return m_heights.next_estimate(0) >= m_heights.size(); }
    // Lays out whatever is left, now.
    void complete();
    // The view's top, as a document height: when blocks above it change
    // height (laid out for the first time, or at a new width), the layout
    // says where that text went (view_top_moved), so the view stays on it.
    void set_view_top(qreal y);
    // The view's height: changed lines within it (and a margin) are laid
    // out as they change, the rest later.
    void set_view_height(qreal height);
    // The idle slices wait for the document to be quiet again, as after a change.
    void hold_slices();
    // Lays out block `first` and the blocks below it that fill `height`, now,
    // and announces the new size: a view put on that block finds the
    // scroll range reaching it, whatever the estimates above and below.
    void lay_out_from(int first, qreal height);

Q_SIGNALS:
    void view_top_moved(qreal y);

protected:
    void documentChanged(int from, int removed, int added) override;

private:
    // The slices wait for the document to be quiet this long: a note
    // arriving in pieces, or typing, goes first.
    static constexpr int quiet_ms = 40;
    static constexpr qreal unbounded = 1e7;

    struct Table
    {
        bool valid = false;
        int first_block = 0; // its first cell's block number when laid out
        std::vector<qreal> column_x; // columns + 1 edges, relative to the table
        std::vector<qreal> row_y; // rows + 1 edges
        std::vector<QPointF> block_at; // each cell block's place, by number - first_block
        qreal height = 0;
    };

    qreal text_width() const;
    QPointF origin() const;
    qreal estimate(const QTextBlock &block) const;
    // Lays out entry `index` (a block, or the whole table it opens or
    // belongs to) if it is an estimate; returns the first entry after it.
    int ensure(int index) const;
    qreal lay_out_block(const QTextBlock &block, qreal width,
                        std::optional<QTextOption::WrapMode> wrap = std::nullopt) const;
    const Table &lay_out_table(QTextTable *table) const;
    // The table entry's geometry, laid out if needed.
    const Table &table_geometry(QTextTable *table) const;
    void draw_block(QPainter *painter, const PaintContext &context, const QTextBlock &block, const QPointF &at) const;
    void draw_table(QPainter *painter, const PaintContext &context, QTextTable *table, const QPointF &at) const;
    int hit_block(const QTextBlock &block, const QPointF &at, const QPointF &point, Qt::HitTestAccuracy accuracy) const;
    void run_slice();
    // After heights changed: the new size, the view's anchor.
    void announce(qreal old_total) const;
    // Where the view's top belongs now.
    qreal anchor_y() const;
    // The block and line at document height `y` become the view's anchor.
    void place_anchor(qreal y) const;
    int first_table_block(QTextTable *table) const;
    int last_table_block(QTextTable *table) const;

    struct TableSpan
    {
        int first = 0; // the opening mark's position
        int last = 0; // the closing mark's
        QTextTable *table = nullptr;
    };

    mutable BlockHeights m_heights;
    mutable std::vector<TableSpan> m_table_spans;
    mutable bool m_table_spans_stale = true;
    mutable std::unordered_map<const QTextTable *, Table> m_tables;
    bool m_has_tables = false;
    qreal m_width = -1;
    QTimer m_slices;
    // The block at the view's top and how far into it the view starts.
    mutable int m_anchor_block = 0;
    mutable qreal m_anchor_offset = 0;
    mutable int m_anchor_char = -1; // the first character of the line at the view's top, in its block
    mutable qreal m_anchor_line_offset = 0; // how far into that line
    mutable qreal m_view_y = 0; // where the view was last said to be
    qreal m_view_height = 1e7; // all of it, until told
    mutable bool m_announcing = false;
    QObject *m_image_handler = nullptr;
};
