#include "sidebar/selection_marker_delegate.h"

#include <QPainter>

void SelectionMarkerDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!(option.state & QStyle::State_Selected) || !m_color.isValid())
        return;
    const QRect &row = option.rect;
    painter->fillRect(QRect(row.left(), row.top(), bar_width, row.height()), m_color);
}
