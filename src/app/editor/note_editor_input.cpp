// The editor's keys, mouse and context menu: the rules that change how
// Enter, Tab, Backspace and clicks edit a note, the table entries of the
// context menu, and following links.
#include "editor/note_editor.h"

#include "editor/format_commands.h"
#include "editor/highlighter.h"
#include "editor/image_objects.h"
#include "editor/link_completer.h"
#include "editor/list_commands.h"
#include "editor/outline.h"
#include "editor/table_objects.h"
#include "links/note_links.h"
#include "spelling/editor_spelling.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QCompleter>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextTable>

#include <utility>

namespace {

// Whether Qt changes the text for this key (as QWidgetTextControl handles
// keys); any doubt counts as a change.
bool changes_text(const QKeyEvent *event)
{
    static const QKeySequence::StandardKey edits[] = {
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::Cut,
        QKeySequence::Paste,
        QKeySequence::Delete,
        QKeySequence::Backspace,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
        QKeySequence::InsertParagraphSeparator,
        QKeySequence::InsertLineSeparator,
    };
    for (const QKeySequence::StandardKey edit : edits) {
        if (event->matches(edit))
            return true;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Direction_L:
    case Qt::Key_Direction_R:
        return true;
    default:
        break;
    }
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).category() != QChar::Other_Control;
}

} // namespace

bool NoteEditor::handle_image_deletion(QKeyEvent *event)
{
    QTextCursor range = textCursor();
    if (!range.hasSelection()) {
        if (event->key() == Qt::Key_Backspace && !range.atStart())
            range.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        else if (event->key() == Qt::Key_Delete && !range.atEnd())
            range.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    }
    if (!range.hasSelection() || !ImageObjects::cursor_contains_image(range))
        return false;
    if (confirm_image_deletion && confirm_image_deletion(this))
        return false;
    event->accept();
    return true; // swallowed: the pictures stay
}

bool NoteEditor::handle_rule_line(QKeyEvent *event)
{
    QTextCursor cursor = textCursor();
    if (!FormatCommands::replace_rule_line(cursor))
        return false;
    setTextCursor(cursor);
    ensureCursorVisible();
    event->accept();
    return true;
}

bool NoteEditor::event(QEvent *event)
{
    // Ctrl+K is the window's key for the vault search; Qt's text editing
    // would take it as "delete to the end of the line".
    if (event->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent *>(event)->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_K)) {
        event->ignore();
        return true;
    }
    return QTextEdit::event(event);
}

void NoteEditor::set_link_source(const std::function<std::shared_ptr<const LinkIndex::Snapshot>()> &source)
{
    delete m_link_completer;
    m_link_completer = new LinkCompleter(*this, source, [this] { return m_note_path; });
}

void NoteEditor::keyPressEvent(QKeyEvent *event)
{
    // Enter, Tab and Escape choose from or close the list of notes to link.
    if (m_link_completer && m_link_completer->takes(event)) {
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !m_matches.empty()) {
        clear_matches();
        return;
    }
    // In read-only mode nothing may change the note, so these rules stand down.
    if (!isReadOnly()) {
        if (m_loading && changes_text(event))
            complete_load_first();
        const int key = event->key();
        if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && handle_image_deletion(event))
            return;
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && handle_rule_line(event))
            return;
        if (handle_structure_key(event))
            return;
    }
    QTextEdit::keyPressEvent(event);
    if (m_link_completer && !isReadOnly()) {
        // Typing narrows the list; moving the cursor away closes it.
        const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint();
        if (typed || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
            m_link_completer->refresh();
        else if (m_link_completer->is_open())
            m_link_completer->completer()->popup()->hide();
    }
}

bool NoteEditor::handle_structure_key(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    QTextCursor cursor = textCursor();
    // Inside fenced code every key is the code's own.
    const QTextBlock before = cursor.block().previous();
    const int state = before.isValid() ? before.userState() : -1;
    if (state > 0 && state != MarkdownHighlighter::closing_fence_state)
        return false;
    bool handled = false;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier)
        handled = ListCommands::continue_item(cursor);
    else if ((key == Qt::Key_Tab && modifiers == Qt::NoModifier) || key == Qt::Key_Backtab
             || (key == Qt::Key_Tab && modifiers == Qt::ShiftModifier)) {
        const bool backwards = key == Qt::Key_Backtab || modifiers == Qt::ShiftModifier;
        // In a table Tab moves between cells: a tab character never lands in one.
        handled = FormatCommands::move_between_cells(cursor, backwards) || ListCommands::shift_items(cursor, backwards);
    }
    if (handled) {
        setTextCursor(cursor);
        ensureCursorVisible();
    }
    return handled;
}

std::optional<int> NoteEditor::task_box_at(const QPoint &point) const
{
    const QTextBlock block = cursorForPosition(point).block();
    const std::optional<ListCommands::Item> item = ListCommands::item_of(block.text());
    const QTextLayout *layout = block.layout();
    if (!item || item->box_start < 0 || !layout)
        return std::nullopt;
    const QTextLine line = layout->lineForTextPosition(item->box_start);
    if (!line.isValid())
        return std::nullopt;
    const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
    const QPointF at = QPointF(point) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const qreal left = rect.left() + line.cursorToX(item->box_start);
    const qreal right = rect.left() + line.cursorToX(item->box_start + 3);
    const qreal top = rect.top() + line.y();
    if (at.x() < left || at.x() > right || at.y() < top || at.y() > top + line.height())
        return std::nullopt;
    return block.position() + item->box_start;
}

void NoteEditor::mousePressEvent(QMouseEvent *event)
{
    // A click on a task's box ticks it without moving the cursor there.
    m_pressed_task_box.reset();
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && !isReadOnly()) {
        m_pressed_task_box = task_box_at(event->position().toPoint());
        if (m_pressed_task_box) {
            event->accept();
            return;
        }
    }
    QTextEdit::mousePressEvent(event);
}

void NoteEditor::inputMethodEvent(QInputMethodEvent *event)
{
    // Qt lets text composed through the input method (accents, for one)
    // into a read-only editor.
    const bool edits = !event->commitString().isEmpty() || event->replacementLength() > 0;
    if (edits && !may_edit()) {
        event->ignore();
        return;
    }
    QTextEdit::inputMethodEvent(event);
}

void NoteEditor::dropEvent(QDropEvent *event)
{
    // Moving text within the note removes it before the insertion reaches
    // insertFromMimeData. Qt itself refuses drops in read-only mode.
    if (m_loading && !isReadOnly())
        complete_load_first();
    QTextEdit::dropEvent(event);
}

QMenu *NoteEditor::build_context_menu(const QPoint &pos)
{
    const QTextCursor cursor = cursorForPosition(pos);
    QTextTable *table = cursor.currentTable();
    if (!table || isReadOnly()) {
        // A misspelt word's replacements and commands, over Qt's own entries.
        QMenu *menu = isReadOnly() ? nullptr : createStandardContextMenu(pos);
        if (menu && !m_spelling->add_menu_entries(menu, pos)) {
            delete menu;
            menu = nullptr;
        }
        return menu;
    }
    const QTextTableCell cell = table->cellAt(cursor);
    const int row = cell.row();
    const int column = cell.column();
    QMenu *menu = createStandardContextMenu(pos);
    const QPointer<QTextTable> target(table);
    using Edit = TableObjects::Edit;
    // In groups, a separator before each.
    const QList<QList<std::pair<QString, Edit>>> groups = {
        {{QStringLiteral("Insertar Fila Arriba"), Edit::InsertRowAbove},
         {QStringLiteral("Insertar Fila Abajo"), Edit::InsertRowBelow}},
        {{QStringLiteral("Insertar Columna Izquierda"), Edit::InsertColumnLeft},
         {QStringLiteral("Insertar Columna Derecha"), Edit::InsertColumnRight}},
        {{QStringLiteral("Eliminar Fila"), Edit::RemoveRow}, {QStringLiteral("Eliminar Columna"), Edit::RemoveColumn}},
        {{QStringLiteral("Eliminar Tabla"), Edit::RemoveTable}},
    };
    for (const auto &group : groups) {
        menu->addSeparator();
        for (const auto &entry : group) {
            const Edit edit = entry.second;
            menu->addAction(entry.first, this, [this, target, row, column, edit] {
                if (target && may_edit())
                    TableObjects::apply(target, row, column, edit);
            });
        }
    }
    m_spelling->add_menu_entries(menu, pos);
    return menu;
}

void NoteEditor::contextMenuEvent(QContextMenuEvent *event)
{
    // Qt's own entries (Undo, Cut, Paste, Delete...) change the note without
    // coming through here: a note still loading is completed first.
    if (m_loading && !isReadOnly())
        complete_load_first();
    QMenu *menu = build_context_menu(event->pos());
    if (!menu) {
        QTextEdit::contextMenuEvent(event);
        return;
    }
    menu->exec(event->globalPos());
    delete menu;
}

void NoteEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (anchorAt(event->position().toPoint()).startsWith(QLatin1String("attachment://"))) {
        event->accept();
        return;
    }
    QTextEdit::mouseDoubleClickEvent(event);
}

void NoteEditor::mouseReleaseEvent(QMouseEvent *event)
{
    if (const std::optional<int> pressed = std::exchange(m_pressed_task_box, std::nullopt)) {
        if (event->button() == Qt::LeftButton && task_box_at(event->position().toPoint()) == pressed && may_edit())
            ListCommands::toggle_task(*document(), *pressed);
        event->accept();
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
    // A plain click on a header link follows it; a drag that selects text does not.
    if (event->button() != Qt::LeftButton || textCursor().hasSelection())
        return;
    const QTextCursor at = cursorForPosition(event->position().toPoint());
    const QString target = Outline::header_link_at(at.block().text(), at.positionInBlock());
    if (!target.isEmpty()) {
        scroll_to_header(target);
        return;
    }
    // A link to another note is followed with Ctrl held (a plain click
    // places the cursor to edit it), or by any click in read mode.
    if (!(event->modifiers() & Qt::ControlModifier) && !isReadOnly())
        return;
    if (const std::optional<NoteLink> link = note_link_at(event->position().toPoint()))
        Q_EMIT note_link_activated(*link);
}

std::optional<NoteLink> NoteEditor::note_link_at(const QPoint &point) const
{
    const QTextCursor at = cursorForPosition(point);
    for (const NoteLink &link : NoteLinks::in_line(at.block().text())) {
        if (at.positionInBlock() >= link.start && at.positionInBlock() <= link.start + link.length)
            return link;
    }
    return std::nullopt;
}

void NoteEditor::mouseMoveEvent(QMouseEvent *event)
{
    QTextEdit::mouseMoveEvent(event);
    // The hand says a click will follow the link.
    const bool follows = event->buttons() == Qt::NoButton
        && ((event->modifiers() & Qt::ControlModifier) || isReadOnly()) && note_link_at(event->position().toPoint());
    viewport()->setCursor(follows ? Qt::PointingHandCursor : Qt::IBeamCursor);
}
