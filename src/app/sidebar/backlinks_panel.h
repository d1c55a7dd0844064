#pragma once

#include "links/link_index.h"

#include <QWidget>

class QLabel;
class QTreeView;
class QStandardItemModel;
class SelectionMarkerDelegate;

// "Enlaces entrantes", under the tree: the notes that link to the note of
// the current tab, each with its title and the line holding the link (the
// link in bold). Choosing one asks for that note at that line.
class BacklinksPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int line_role = Qt::UserRole + 60;
    static constexpr int id_role = Qt::UserRole + 61;

    explicit BacklinksPanel(QWidget *parent = nullptr);

    // Shows the links into `note_id` (empty: no note, the panel says so).
    void show_backlinks(const QString &note_id, const QList<LinkIndex::Backlink> &links);
    const QString &note_id() const { return m_note_id; }
    QTreeView *list() const { return m_list; }
    // The tree's look: `style` is the sidebar's style sheet.
    void apply_theme(const QString &style, const QColor &marker);

Q_SIGNALS:
    void backlink_chosen(const QString &source_id, int line);

private:
    QString m_note_id;
    QLabel *m_heading;
    QTreeView *m_list;
    QStandardItemModel *m_model;
    SelectionMarkerDelegate *m_delegate;
};
