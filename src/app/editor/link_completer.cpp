/*
 * Offers a popup of note titles while a wiki link is typed after "[[", and writes the chosen one
 * into the text. refresh reads the line before the cursor through typed_title, reloads the note
 * list only when the index snapshot has changed (take_notes), ranks it with SwitcherRanking and
 * fills the model. The QCompleter shows the model under the cursor, and its activated signal
 * reaches choose, which replaces the typed text with a link target and closes the brackets. A
 * delegate paints each row's folder after its title.
 */
#include "editor/link_completer.h"

#include "storage/note_title.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextEdit>

namespace {

// Draws the title, then its folder in the placeholder colour.
class TitleAndFolderDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The copy filled by initStyleOption gives the font and text the title is drawn with, so
        // the folder can begin after the measured title.
        QStyleOptionViewItem title_option = option;
        initStyleOption(&title_option, index);
        const QString folder = index.data(LinkCompleter::folder_role).toString();
        QStyledItemDelegate::paint(painter, option, index);
        if (folder.isEmpty())
            return;
        const QFontMetrics metrics(title_option.font);
        const int title_width = metrics.horizontalAdvance(title_option.text);
        // The folder starts 16 px past the title and stops 4 px before the row's edge: a 200 px
        // row with a 120 px title leaves 60 px, and a title of 180 px or more leaves none, so
        // nothing is drawn.
        QRect area = option.rect.adjusted(title_width + 16, 0, -4, 0);
        if (area.width() <= 0)
            return;
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        QColor colour = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        colour.setAlphaF(0.55f);
        painter->setPen(colour);
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                          metrics.elidedText(folder, Qt::ElideLeft, area.width()));
        painter->restore();
    }
};

} // namespace

LinkCompleter::LinkCompleter(QTextEdit &editor, SnapshotSource notes, std::function<QString()> current_note)
    : QObject(&editor)
    , m_editor(editor)
    , m_source(std::move(notes))
    , m_current_note(std::move(current_note))
    , m_completer(new QCompleter(this))
    , m_model(new QStandardItemModel(this))
{
    m_completer->setWidget(&editor);
    m_completer->setModel(m_model);
    // The list is ranked here; the completer only shows it.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setMaxVisibleItems(10);
    QAbstractItemView *popup = m_completer->popup();
    popup->setItemDelegate(new TitleAndFolderDelegate(popup));
    popup->setAccessibleName(QStringLiteral("Notas para enlazar"));
    connect(m_completer, qOverload<const QModelIndex &>(&QCompleter::activated), this, &LinkCompleter::choose);
}

std::optional<QString> LinkCompleter::typed_title(const QString &line_before_cursor)
{
    const qsizetype open = line_before_cursor.lastIndexOf(QLatin1String("[["));
    // Only the last "[[" on the line counts; one preceded by "!" opens an image link, so no list.
    if (open < 0 || (open > 0 && line_before_cursor[open - 1] == QLatin1Char('!')))
        return std::nullopt;
    const QString typed = line_before_cursor.mid(open + 2);
    // A bracket, "|" or "#" after "[[" means the link is closed or has moved on to an alias or
    // heading, so no list.
    for (const QChar c : typed) {
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('|') || c == QLatin1Char('#'))
            return std::nullopt;
    }
    // Only spaces after "[[" give no list, e.g. "[[  "; a bare "[[" gives an empty text, which
    // still opens the list.
    if (typed.startsWith(QLatin1Char(' ')) && typed.trimmed().isEmpty() && !typed.isEmpty())
        return std::nullopt;
    return typed;
}

bool LinkCompleter::is_open() const
{
    return m_completer->popup()->isVisible();
}

bool LinkCompleter::takes(const QKeyEvent *event) const
{
    if (!is_open())
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

void LinkCompleter::take_notes()
{
    // With no source the snapshot is null; the same pointer as last time keeps the list already
    // built.
    std::shared_ptr<const LinkIndex::Snapshot> snapshot = m_source ? m_source() : nullptr;
    if (snapshot == m_snapshot)
        return;
    m_snapshot = std::move(snapshot);
    m_notes.clear();
    if (!m_snapshot)
        return;
    m_notes.reserve(m_snapshot->catalog.note_ids().size());
    for (const QString &id : m_snapshot->catalog.note_ids())
        m_notes.append(SwitcherRanking::note_for(id, NoteTitle::of(id)));
}

void LinkCompleter::refresh()
{
    const QTextCursor cursor = m_editor.textCursor();
    const QTextBlock block = cursor.block();
    // No list inside code: state above zero is a code line (see MarkdownLineStyler).
    const int state = block.previous().isValid() ? block.previous().userState() : -1;
    const bool in_code = state > 0 && state != 100;
    const std::optional<QString> typed
        = cursor.hasSelection() || in_code ? std::nullopt : typed_title(block.text().left(cursor.positionInBlock()));
    if (!typed) {
        m_completer->popup()->hide();
        return;
    }
    take_notes();
    const QString current = m_current_note ? m_current_note() : QString();
    m_model->clear();
    // One more than shown_limit is asked for, so that after skipping the current note the model
    // can still reach shown_limit rows, where the loop stops.
    for (const int index : SwitcherRanking::rank(m_notes, *typed, {}, shown_limit + 1)) {
        const SwitcherRanking::Note &note = m_notes.at(index);
        // The note being edited is never offered as a link to itself.
        if (note.id == current)
            continue;
        auto *item = new QStandardItem(note.title);
        item->setData(NoteCatalog::folder_of(note.id), folder_role);
        item->setData(note.id, id_role);
        item->setToolTip(note.id);
        item->setEditable(false);
        m_model->appendRow(item);
        if (m_model->rowCount() == shown_limit)
            break;
    }
    if (m_model->rowCount() == 0) {
        m_completer->popup()->hide();
        return;
    }
    QRect at = m_editor.cursorRect();
    // At least 320 px wide, or the widest title plus 160 px of room for the folder.
    at.setWidth(std::max(320, m_completer->popup()->sizeHintForColumn(0) + 160));
    m_completer->complete(at);
    // The first row is selected so Enter takes the best match at once.
    m_completer->popup()->setCurrentIndex(m_model->index(0, 0));
}

void LinkCompleter::choose(const QModelIndex &index)
{
    const QString id = index.data(id_role).toString();
    if (id.isEmpty())
        return;
    QTextCursor cursor = m_editor.textCursor();
    const QString before = cursor.block().text().left(cursor.positionInBlock());
    // The line is read again at the moment of choosing; if the cursor has left the unclosed "[[",
    // nothing is written.
    const std::optional<QString> typed = typed_title(before);
    if (!typed)
        return;
    // The title when it finds this note from here, else its path.
    QString target = NoteTitle::of(id);
    if (m_snapshot) {
        NoteLink probe;
        probe.target = target;
        // When the bare title resolves from the current note to another note, the id is written
        // instead, with its last three characters cut and a "/" put before it when it has no
        // folder: "a/b.md" gives "a/b", "b.md" gives "/b".
        if (m_snapshot->catalog.resolve(probe, m_current_note ? m_current_note() : QString()) != id)
            target = id.contains(QLatin1Char('/')) ? id.left(id.size() - 3) : QLatin1Char('/') + id.left(id.size() - 3);
    }
    // When "]]" already follows the cursor, only the target is written and the cursor then steps
    // over both brackets; otherwise "]]" is added.
    const bool closed = cursor.block().text().mid(cursor.positionInBlock()).startsWith(QLatin1String("]]"));
    cursor.beginEditBlock();
    // The selection reaches back over the typed text, so insertText replaces it, all in one undo
    // step.
    cursor.setPosition(cursor.position() - int(typed->size()), QTextCursor::KeepAnchor);
    cursor.insertText(closed ? target : target + QStringLiteral("]]"));
    if (closed)
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 2);
    cursor.endEditBlock();
    m_editor.setTextCursor(cursor);
}
