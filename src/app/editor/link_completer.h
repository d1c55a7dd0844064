#pragma once

#include "links/link_index.h"
#include "switcher/switcher_ranking.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QCompleter;
class QKeyEvent;
class QStandardItemModel;
class QTextEdit;

// The list of note titles that opens when "[[" is typed in the editor: the
// notes whose title (or path) holds what follows "[[", ranked as the quick
// switcher ranks them (case and accents forgiven), each with its folder
// greyed after it. Enter or Tab puts in "Título]]", Escape closes it. The
// editor keeps the focus; keys reach the list through Qt's completer.
class LinkCompleter : public QObject
{
    Q_OBJECT

public:
    using SnapshotSource = std::function<std::shared_ptr<const LinkIndex::Snapshot>()>;

    static constexpr int shown_limit = 50;
    static constexpr int folder_role = Qt::UserRole + 1;
    static constexpr int id_role = Qt::UserRole + 2;

    LinkCompleter(QTextEdit &editor, SnapshotSource notes, std::function<QString()> current_note);

    // Looks at the text before the cursor after an edit: opens, narrows or
    // closes the list.
    void refresh();
    bool is_open() const;
    // Whether `event` belongs to the open list (Enter, Tab, Escape): the
    // editor then leaves it to the list.
    bool takes(const QKeyEvent *event) const;
    QCompleter *completer() const { return m_completer; }

    // What follows "[[" before the cursor on `line_before_cursor`, or no
    // value when the cursor is not in an unclosed "[[".
    static std::optional<QString> typed_title(const QString &line_before_cursor);

private:
    void choose(const QModelIndex &index);
    void take_notes();

    QTextEdit &m_editor;
    SnapshotSource m_source;
    std::function<QString()> m_current_note;
    QCompleter *m_completer;
    QStandardItemModel *m_model;
    // The ranked list's notes, folded once per snapshot of the index.
    std::shared_ptr<const LinkIndex::Snapshot> m_snapshot;
    QList<SwitcherRanking::Note> m_notes;
};
