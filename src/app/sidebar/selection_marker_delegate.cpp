/*
 * Draws rows that carry context text as two lines: the styled title row on top and, below it, the
 * context in a dimmed pen with the MatchRole span in bold. Rows without context are drawn as
 * usual. sizeHint adds one font line of height to context rows so both lines fit. Selected rows
 * also get a bar_width-wide bar in m_color at their left edge when a valid color is set.
 */
#include "sidebar/selection_marker_delegate.h"

#include <QApplication>
#include <QPainter>

void SelectionMarkerDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const QString context = index.data(ContextRole).toString();
    if (context.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
    } else {
        // The title on the first line (the style draws the row, its icon and
        // its selection), the context on the second.
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        // Top alignment keeps the title on the first line of the taller row.
        row.displayAlignment = Qt::AlignLeft | Qt::AlignTop;
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);
        QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &row, widget);
        const QFontMetrics metrics(row.font);
        // The context line starts one font height below the top of the text rectangle.
        text.setTop(text.top() + metrics.height());
        // The point holds the start in x and the length in y. For "the cat sat" with (4, 3), the
        // parts are "the ", "cat" and " sat". A null point leaves nothing in bold.
        const QPoint match = index.data(MatchRole).toPoint();
        const QString before = context.left(match.x());
        const QString matched = context.mid(match.x(), match.y());
        const QString after = context.mid(match.x() + match.y());
        QFont bold = row.font;
        bold.setBold(true);
        const QFontMetrics bold_metrics(bold);
        painter->save();
        QColor color
            = row.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
        // Drawn at 75% opacity so the context reads as secondary to the title.
        color.setAlphaF(0.75);
        painter->setPen(color);
        painter->setClipRect(text);
        // The match stays in view: what comes before it gives way first.
        const int room = text.width() - bold_metrics.horizontalAdvance(matched);
        // The text before the match gets at most three quarters of the width left after the bold
        // match, and is elided from the left. For example, a width of 200 and a match of 40 give
        // 160 left, so up to 120 pixels of preceding text.
        const QString shown_before = metrics.elidedText(before, Qt::ElideLeft, std::max(0, room / 2 + room / 4));
        int x = text.left();
        painter->setFont(row.font);
        painter->drawText(QRect(x, text.top(), text.right() - x, metrics.height()), Qt::AlignLeft, shown_before);
        x += metrics.horizontalAdvance(shown_before);
        painter->setFont(bold);
        painter->drawText(QRect(x, text.top(), text.right() - x, metrics.height()), Qt::AlignLeft, matched);
        x += bold_metrics.horizontalAdvance(matched);
        painter->setFont(row.font);
        painter->drawText(QRect(x, text.top(), text.right() - x, metrics.height()), Qt::AlignLeft,
                          metrics.elidedText(after, Qt::ElideRight, std::max(0, text.right() - x)));
        painter->restore();
    }
    // Drawn after the content, so the bar sits on top of the row's left edge.
    if (!(option.state & QStyle::State_Selected) || !m_color.isValid())
        return;
    const QRect &row = option.rect;
    painter->fillRect(QRect(row.left(), row.top(), bar_width, row.height()), m_color);
}

QSize SelectionMarkerDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Matches the extra context line that paint draws below the title.
    if (!index.data(ContextRole).toString().isEmpty())
        size.setHeight(size.height() + QFontMetrics(option.font).height());
    return size;
}
