#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// Paints the sidebar's rows as the style sheet says, plus a bar of the
// theme's accent colour on the selected row's left edge, beside the item
// only (a style-sheet border would repeat in every indentation level).
// A row that carries a line of context (a search result) shows it under
// its title, the matched words in bold.
class SelectionMarkerDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int bar_width = 3;
    enum Role {
        ContextRole = Qt::UserRole + 40, // QString: the line shown under the title
        MatchRole, // QPoint: start and length of the match in that line
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    void set_color(const QColor &color) { m_color = color; }
    const QColor &color() const { return m_color; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QColor m_color;
};
