/*
 * Shows a bold heading and a flat, read-only list of the notes that link to the current note. Each
 * row stores the source id and line in its own roles, and the line text and mark for
 * SelectionMarkerDelegate to draw on a second line. show_backlinks rebuilds the model on every
 * call, and when there are no links it adds one disabled row that says why. Clicking or activating
 * a row emits backlink_chosen with that row's source id and line.
 */
#include "sidebar/backlinks_panel.h"

#include "links/note_catalog.h"
#include "sidebar/selection_marker_delegate.h"
#include "storage/note_title.h"

#include <QLabel>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

BacklinksPanel::BacklinksPanel(QWidget *parent)
    : QWidget(parent)
    , m_heading(new QLabel(QStringLiteral("Enlaces entrantes"), this))
    , m_list(new QTreeView(this))
    , m_model(new QStandardItemModel(this))
    , m_delegate(new SelectionMarkerDelegate(m_list))
{
    setObjectName(QStringLiteral("backlinks_panel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 0, 0);
    layout->setSpacing(4);
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    layout->addWidget(m_heading);
    m_list->setAccessibleName(QStringLiteral("Enlaces entrantes"));
    // A flat tree rather than a list: it takes the sidebar tree's style as it is.
    m_list->setRootIsDecorated(false);
    m_list->setHeaderHidden(true);
    m_list->setIndentation(0);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    m_list->setTextElideMode(Qt::ElideRight);
    layout->addWidget(m_list, 1);
    // A click, or Enter on the row the keyboard reached.
    auto choose = [this](const QModelIndex &index) {
        // The disabled message row carries no id_role data, so its empty source emits nothing.
        const QString source = index.data(id_role).toString();
        if (!source.isEmpty())
            Q_EMIT backlink_chosen(source, index.data(line_role).toInt());
    };
    connect(m_list, &QTreeView::clicked, this, choose);
    connect(m_list, &QTreeView::activated, this, choose);
    // Starts in the no-note state, which shows "Sin nota abierta".
    show_backlinks(QString(), {});
}

void BacklinksPanel::apply_theme(const QString &style, const QColor &marker)
{
    m_list->setStyleSheet(style);
    m_delegate->set_color(marker);
    // Repaints at once so the new marker color shows without waiting for the next update.
    m_list->viewport()->update();
}

void BacklinksPanel::show_backlinks(const QString &note_id, const QList<LinkIndex::Backlink> &links)
{
    m_note_id = note_id;
    // Drops every old row before the new list is built.
    m_model->clear();
    m_heading->setText(links.isEmpty() ? QStringLiteral("Enlaces entrantes")
                                       : QStringLiteral("Enlaces entrantes (%1)").arg(links.size()));
    for (const LinkIndex::Backlink &link : links) {
        auto *row = new QStandardItem(NoteTitle::of(link.source_id));
        row->setData(link.source_id, id_role);
        row->setData(link.line, line_role);
        row->setData(link.line_text, SelectionMarkerDelegate::ContextRole);
        row->setData(link.mark, SelectionMarkerDelegate::MatchRole);
        row->setToolTip(QStringLiteral("%1, línea %2").arg(link.source_id).arg(link.line + 1));
        row->setEditable(false);
        m_model->appendRow(row);
    }
    if (links.isEmpty()) {
        auto *none = new QStandardItem(note_id.isEmpty() ? QStringLiteral("Sin nota abierta")
                                                         : QStringLiteral("Ninguna nota enlaza aquí"));
        // With no flags, the row cannot be selected or clicked.
        none->setFlags(Qt::NoItemFlags);
        m_model->appendRow(none);
    }
}
