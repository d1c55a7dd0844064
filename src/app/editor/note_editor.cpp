#include "editor/note_editor.h"

#include "editor/attachments.h"
#include "editor/link_completer.h"
#include "links/note_links.h"

#include "base/log_line.h"
#include "editor/code_copy_buttons.h"
#include "editor/format_commands.h"
#include "editor/highlighter.h"
#include "editor/image_cache.h"
#include "editor/image_objects.h"
#include "editor/list_commands.h"
#include "editor/markdown_serializer.h"
#include "editor/note_layout.h"
#include "editor/outline.h"
#include "editor/rich_paste.h"
#include "editor/screen_lines.h"
#include "editor/table_objects.h"
#include "spelling/editor_spelling.h"
#include "spelling/spelling_service.h"
#include "storage/file_manager.h"
#include "theme/match_colors.h"
#include "theme/themes.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QAbstractUndoItem>
#include <QBuffer>
#include <QCompleter>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextTable>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <utility>

namespace {

// Rendering pictures and tables into the note is not an edit of the user's:
// it never empties the undo history and leaves the modified flag as it was.
// Qt empties the history when undo is turned off, so undo is turned off only
// while there is nothing to undo (a note just loaded). Otherwise the
// rendering is recorded, as one step: left out of the history, the objects
// it puts into the text would shift the text of the recorded steps away from
// the positions they name. Undoing that step only takes the rendering back;
// the note's Markdown is the same with or without it.
class RenderingEdit
{
public:
    explicit RenderingEdit(QTextDocument *document)
        : m_document(document)
        , m_cursor(document)
        , m_modified(document->isModified())
        , m_quiet(document->isUndoRedoEnabled() && document->availableUndoSteps() == 0)
    {
        if (m_quiet)
            document->setUndoRedoEnabled(false);
        else
            m_cursor.beginEditBlock();
    }
    ~RenderingEdit()
    {
        if (m_quiet)
            m_document->setUndoRedoEnabled(true);
        else
            m_cursor.endEditBlock();
        if (m_document->isModified() != m_modified)
            m_document->setModified(m_modified);
    }
    RenderingEdit(const RenderingEdit &) = delete;
    RenderingEdit &operator=(const RenderingEdit &) = delete;

private:
    QTextDocument *m_document;
    QTextCursor m_cursor;
    bool m_modified;
    bool m_quiet;
};

// An undo item whose undoing makes a change. Qt records nothing while it
// undoes, so pushing the item and undoing it at once puts the change into
// the document without an undo step, while the steps before it stay.
class UnrecordedChange : public QAbstractUndoItem
{
public:
    explicit UnrecordedChange(std::function<void()> change)
        : m_change(std::move(change))
    {
    }
    void undo() override
    {
        if (m_change)
            std::exchange(m_change, nullptr)();
    }
    void redo() override { }

private:
    std::function<void()> m_change;
};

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

bool ask_before_deleting_images(QWidget *parent)
{
    return QMessageBox::question(
               parent, QStringLiteral("Eliminar Imagen"),
               QStringLiteral("¿Estás seguro de que quieres eliminar la(s) imagen(es) seleccionada(s)?"),
               QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace

NoteEditor::NoteEditor(FileManager *file_manager, QWidget *parent)
    : QTextEdit(parent)
    , fm(file_manager)
    , confirm_image_deletion(&ask_before_deleting_images)
    , pasted_image_name([] { return QStringLiteral("image_%1.png").arg(QDateTime::currentMSecsSinceEpoch()); })
{
    setAccessibleName(QStringLiteral("Editor de la nota"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With nothing to scroll, the bar's handle is hidden (see the style).
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int maximum) { verticalScrollBar()->setEnabled(maximum > 0); });
    verticalScrollBar()->setEnabled(false);
    // Without a fixed direction Qt scans every following block for its first
    // strong character on each edit, about half the cost of a keystroke at
    // the start of a long note. Right-to-left text still reorders within a line.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    document()->setDefaultTextOption(option);
    // Every new text (setPlainText makes a new root frame) starts without
    // a margin, so applying a theme never has to change the frame. Setting
    // it changes the root frame, which Qt records as an undo step and a
    // change to save: a new editor has neither.
    document()->setUndoRedoEnabled(false);
    document()->setDocumentMargin(0);
    // Our own layout: each block on its own, laid out when looked at (see
    // NoteLayout); the view stays on its text as blocks above it settle.
    auto *layout = new NoteLayout(document());
    document()->setDocumentLayout(layout);
    // The layout keeps the view's place to a fraction of a pixel; the scroll
    // bar's whole pixels are not fed back to it, or each settling step would
    // round the place off a little more.
    connect(layout, &NoteLayout::view_top_moved, this, [this](qreal y) {
        m_following_layout = true;
        verticalScrollBar()->setValue(qRound(y));
        m_following_layout = false;
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, layout, [this, layout](int value) {
        if (!m_following_layout)
            layout->set_view_top(value);
    });
    document()->setUndoRedoEnabled(true);
    document()->setModified(false);
    m_active_line = QTextCursor(document());
    m_highlighter = std::make_unique<MarkdownHighlighter>(
        document(), [this](const QTextBlock &block) { return !isReadOnly() && m_active_line.block() == block; });
    m_spelling = std::make_unique<EditorSpelling>(*this, *m_highlighter, SpellingService::shared());
    connect(this, &QTextEdit::cursorPositionChanged, this, &NoteEditor::update_highlighting);
    connect(document(), &QTextDocument::contentsChange, this, &NoteEditor::on_contents_change);
    m_extra_selections_timer.setSingleShot(true);
    m_extra_selections_timer.setInterval(0);
    connect(&m_extra_selections_timer, &QTimer::timeout, this, &NoteEditor::update_extra_selections);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, &m_extra_selections_timer, qOverload<>(&QTimer::start));
    m_copy_buttons = new CodeCopyButtons(this);
    m_recolor_timer.setSingleShot(true);
    m_recolor_timer.setInterval(0);
    connect(&m_recolor_timer, &QTimer::timeout, this, &NoteEditor::recolor_next_slice);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &NoteEditor::recolor_visible);
    // Once per pass of the event loop, after the highlighter has given the
    // changed lines their code states.
    m_copy_buttons_timer.setSingleShot(true);
    m_copy_buttons_timer.setInterval(0);
    connect(&m_copy_buttons_timer, &QTimer::timeout, this, &NoteEditor::update_copy_buttons);
    connect(this, &QTextEdit::textChanged, &m_copy_buttons_timer, qOverload<>(&QTimer::start));
    // Lines also move without an edit: a picture arrives, the zoom changes.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, &m_copy_buttons_timer,
            qOverload<>(&QTimer::start));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &NoteEditor::update_copy_buttons_position);
    m_arrived_images_timer.setSingleShot(true);
    m_arrived_images_timer.setInterval(0);
    connect(&m_arrived_images_timer, &QTimer::timeout, this, &NoteEditor::lay_out_arrived_images);
    apply_theme(QStringLiteral("Light"));
}

NoteEditor::~NoteEditor()
{
    // Taking the highlighter off clears the document's formats, which would
    // call back into members that are already gone once the destructor ends.
    disconnect(document(), nullptr, this, nullptr);
    m_copy_buttons_timer.stop();
    disconnect(this, &QTextEdit::cursorPositionChanged, this, &NoteEditor::update_highlighting);
    // With no page size the layout ignores the formats being cleared: a
    // closing tab does not lay its whole note out once more on the way out.
    document()->setPageSize(QSizeF(0, 0));
    m_spelling.reset();
    m_highlighter.reset();
}

void NoteEditor::set_loading_state(bool loading)
{
    is_loading = loading;
    // The note's first screen goes before the idle layout of what is shown now.
    if (auto *layout = qobject_cast<NoteLayout *>(document()->documentLayout()); layout && loading)
        layout->hold_slices();
}

void NoteEditor::setReadOnly(bool read_only)
{
    if (read_only == isReadOnly())
        return;
    QTextEdit::setReadOnly(read_only);
    // Which markers are hidden depends on the mode.
    // The layout keeps the view on its text (see NoteLayout::set_view_top).
    m_highlighter->rehighlight_document();
    Q_EMIT read_only_changed(read_only);
}

void NoteEditor::recolor_visible()
{
    if (!m_recoloring)
        return;
    const QTextBlock first = cursorForPosition(QPoint(0, 0)).block();
    const QTextBlock last = cursorForPosition(QPoint(viewport()->width(), viewport()->height())).block();
    m_highlighter->recolor_blocks(first, last.blockNumber() - first.blockNumber() + 1);
}

void NoteEditor::recolor_next_slice()
{
    // A slice's layout stays well within a frame on a long note.
    constexpr int slice_blocks = 150;
    const QTextBlock next = m_highlighter->recolor_blocks(m_recolor_cursor.block(), slice_blocks);
    if (!next.isValid()) {
        m_recoloring = false;
        return;
    }
    m_recolor_cursor.setPosition(next.position());
    m_recolor_timer.start();
}

// ---- Changes of the user's -----------------------------------------------------

bool NoteEditor::may_edit()
{
    if (isReadOnly())
        return false;
    if (is_loading)
        complete_load_first();
    // The rest of the note may have turned out unreadable: then there is
    // nothing to change.
    return !isReadOnly();
}

void NoteEditor::complete_load_first()
{
    // Positions, not a cursor: a cursor would move with the text.
    const int end = document()->characterCount() - 1;
    const int anchor = textCursor().anchor();
    const int position = textCursor().position();
    Q_EMIT edit_while_loading();
    // A cursor at the end of the text that had arrived rides along with the
    // rest of the note to its very end; what the user types belongs after
    // the text the cursor was seen after.
    const int added = document()->characterCount() - 1 - end;
    const auto carried = [&](int at) { return at == end ? at + added : at; };
    QTextCursor cursor = textCursor();
    if (added <= 0 || (anchor != end && position != end) || cursor.anchor() != carried(anchor)
        || cursor.position() != carried(position))
        return;
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void NoteEditor::undo()
{
    if (may_edit())
        QTextEdit::undo();
}

void NoteEditor::redo()
{
    if (may_edit())
        QTextEdit::redo();
}

void NoteEditor::cut()
{
    if (may_edit())
        QTextEdit::cut();
}

void NoteEditor::paste()
{
    if (may_edit())
        QTextEdit::paste();
}

// ---- Formatting commands ------------------------------------------------------

void NoteEditor::_wrap_selection(const QString &start, const QString &end)
{
    if (!may_edit())
        return;
    QTextCursor cursor = textCursor();
    FormatCommands::wrap_selection(cursor, start, end);
    setTextCursor(cursor);
    setFocus();
}

void NoteEditor::toggle_bold()
{
    _wrap_selection(QStringLiteral("**"));
}

void NoteEditor::toggle_italic()
{
    _wrap_selection(QStringLiteral("*"));
}

void NoteEditor::toggle_underline()
{
    _wrap_selection(QStringLiteral("<u>"), QStringLiteral("</u>"));
}

void NoteEditor::toggle_strikethrough()
{
    _wrap_selection(QStringLiteral("~~"));
}

void NoteEditor::toggle_highlight()
{
    _wrap_selection(QStringLiteral("=="));
}

void NoteEditor::toggle_header(int level)
{
    if (!may_edit())
        return;
    QTextCursor cursor = textCursor();
    FormatCommands::toggle_header(cursor, level);
}

void NoteEditor::insert_table(int rows, int columns)
{
    if (!may_edit())
        return;
    QTextCursor cursor = textCursor();
    FormatCommands::insert_table(cursor, rows, columns);
    setTextCursor(cursor);
}

void NoteEditor::insert_code_block(const QString &language)
{
    if (!may_edit())
        return;
    QTextCursor cursor = textCursor();
    FormatCommands::insert_code_block(cursor, language);
    setTextCursor(cursor);
    setFocus();
}

// ---- Theme, zoom, margins, scrolling -------------------------------------------

void NoteEditor::apply_theme(const QString &theme, const std::optional<QString> &editor_bg,
                             const std::optional<QString> &text_color, const std::optional<QString> &global_bg)
{
    const bool new_look = theme != current_theme;
    current_theme = theme;
    if (new_look) {
        m_highlighter->set_theme(theme);
        m_recoloring = true;
        m_recolor_cursor = QTextCursor(document());
        recolor_visible();
        m_recolor_timer.start();
    }
    if (editor_bg)
        current_editor_bg = editor_bg;
    if (text_color)
        current_text_color = text_color;
    if (global_bg)
        current_global_bg = global_bg;
    setStyleSheet(ThemeManager::get_editor_style(theme, current_editor_bg.value_or(QString()),
                                                 current_text_color.value_or(QString()),
                                                 current_global_bg.value_or(QString())));
    code_bg_color = ThemeManager::get_code_bg_color(theme);
    m_rule_color
        = QColor(ThemeManager::syntax_color(ThemeManager::get_syntax_colors(theme), QStringLiteral("comment")));
    QFont editor_font = font();
    editor_font.setPointSize(current_font_size);
    setFont(editor_font);
    // Changing the root frame is an edit of the document (an undo step, the
    // modified flag): only when it is not as wanted already.
    QTextFrameFormat root = document()->rootFrame()->frameFormat();
    if (root.margin() != 0) {
        root.setMargin(0);
        document()->rootFrame()->setFrameFormat(root);
    }
    update_extra_selections();
}

void NoteEditor::textZoomIn()
{
    ++current_font_size;
    apply_theme(current_theme);
}

void NoteEditor::textZoomOut()
{
    current_font_size = std::max(minimum_font_size, current_font_size - 1);
    apply_theme(current_theme);
}

void NoteEditor::imageZoomIn()
{
    image_scale *= image_zoom_step;
    update_image_sizes();
}

void NoteEditor::imageZoomOut()
{
    image_scale /= image_zoom_step;
    update_image_sizes();
}

void NoteEditor::update_margins()
{
    const int side = width() > column_width ? (width() - column_width) / 2 : 30;
    const QMargins margins(side, 20, side, 20);
    if (viewportMargins() != margins)
        setViewportMargins(margins);
    // The text is as wide as the viewport; only a new width lays it out
    // again (setting the same one would too). The scroll bar always keeps
    // its room, so a note growing past the window's height does not change
    // that width and make Qt lay the whole note out again.
    const int text_width = std::max(1, viewport()->width());
    if (lineWrapMode() != FixedPixelWidth || lineWrapColumnOrWidth() != text_width) {
        setLineWrapColumnOrWidth(text_width);
        setLineWrapMode(FixedPixelWidth);
    }
}

void NoteEditor::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    if (auto *layout = qobject_cast<NoteLayout *>(document()->documentLayout()))
        layout->set_view_height(viewport()->height());
    update_margins();
    m_extra_selections_timer.start(); // other lines are on screen now
    update_copy_buttons_position();
}

void NoteEditor::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    // Qt draws a rule line in a colour its style sheet support derives from
    // the background (darker still on a dark theme, so it vanished there):
    // the line is drawn again over it, in the theme's muted colour.
    QPainter painter(viewport());
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QTextBlock first = first_on_screen();
    const QTextBlock last = last_on_screen();
    ScreenLines::paint_rules(painter, first, last, offset, m_rule_color);
    ScreenLines::paint_task_boxes(painter, ScreenLines::task_boxes(first, last), offset,
                                  palette().color(QPalette::Text));
}

QTextBlock NoteEditor::first_on_screen() const
{
    const int top = verticalScrollBar()->value();
    return ScreenLines::blocks_between(*document(), top, top).first;
}

QTextBlock NoteEditor::last_on_screen() const
{
    const int bottom = verticalScrollBar()->value() + viewport()->height();
    return ScreenLines::blocks_between(*document(), bottom, bottom).second;
}

void NoteEditor::showEvent(QShowEvent *event)
{
    QTextEdit::showEvent(event);
    update_margins();
}

void NoteEditor::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        event->accept(); // no zoom and no scroll
        return;
    }
    manual_scroll(event);
}

void NoteEditor::manual_scroll(QWheelEvent *event)
{
    const int distance = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 2;
    verticalScrollBar()->setValue(verticalScrollBar()->value() - distance);
    event->accept();
}

// ---- Keys, context menu, mouse -------------------------------------------------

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
    m_link_completer = new LinkCompleter(*this, source, [this] { return current_note_path; });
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
        if (is_loading && changes_text(event))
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
    if (is_loading && !isReadOnly())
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
    QPointer<QTextTable> target(table);
    auto add = [&](const QString &text, std::function<void(QTextTable *)> act) {
        menu->addAction(text, this, [this, target, act] {
            if (target && may_edit())
                act(target);
        });
    };
    menu->addSeparator();
    add(QStringLiteral("Insertar Fila Arriba"), [row](QTextTable *t) { t->insertRows(row, 1); });
    add(QStringLiteral("Insertar Fila Abajo"), [row](QTextTable *t) { t->insertRows(row + 1, 1); });
    menu->addSeparator();
    add(QStringLiteral("Insertar Columna Izquierda"), [column](QTextTable *t) { t->insertColumns(column, 1); });
    add(QStringLiteral("Insertar Columna Derecha"), [column](QTextTable *t) { t->insertColumns(column + 1, 1); });
    menu->addSeparator();
    add(QStringLiteral("Eliminar Fila"), [row](QTextTable *t) { t->removeRows(row, 1); });
    add(QStringLiteral("Eliminar Columna"), [column](QTextTable *t) { t->removeColumns(column, 1); });
    menu->addSeparator();
    add(QStringLiteral("Eliminar Tabla"), [](QTextTable *t) {
        QTextCursor whole = t->firstCursorPosition();
        whole.setPosition(t->firstCursorPosition().position() - 1);
        whole.setPosition(t->lastCursorPosition().position() + 1, QTextCursor::KeepAnchor);
        whole.removeSelectedText();
    });
    m_spelling->add_menu_entries(menu, pos);
    return menu;
}

void NoteEditor::contextMenuEvent(QContextMenuEvent *event)
{
    // Qt's own entries (Undo, Cut, Paste, Delete...) change the note without
    // coming through here: a note still loading is completed first.
    if (is_loading && !isReadOnly())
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

// ---- Pasting -------------------------------------------------------------------

bool NoteEditor::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasImage() || !Attachments::local_files(*source).isEmpty()
        || QTextEdit::canInsertFromMimeData(source);
}

void NoteEditor::insertFromMimeData(const QMimeData *source)
{
    // Every paste and drop ends here, the pane's own included.
    if (!may_edit())
        return;
    // Files from a file manager come in as files, never as their file:// text.
    if (const QStringList files = Attachments::local_files(*source); !files.isEmpty()) {
        insert_files(files);
        return;
    }
    // Text copied from an editor of ours (Qt marks its rich text) is already
    // the note's Markdown: converting it would escape its markers.
    if (!source->hasImage() && source->hasHtml() && source->html().contains(QLatin1String("qrichtext"))) {
        insert_pasted_markdown(source->text().remove(QChar::ObjectReplacementCharacter));
        return;
    }
    if (!source->hasImage() && source->hasHtml()) {
        insert_pasted_markdown(
            RichPaste::html_to_markdown(source->html(), [this](const QByteArray &bytes, const QString &file_name) {
                QString absolute;
                const QString target = store_picture(bytes, file_name, absolute);
                if (!target.isEmpty()) {
                    QImage image;
                    if (image.loadFromData(bytes))
                        ImageCache::instance().cache_image(absolute, ImageCache::process_image(image));
                }
                return target;
            }));
        return;
    }
    if (!source->hasImage()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    const QImage image = qvariant_cast<QImage>(source->imageData());
    if (!image.isNull())
        insert_pasted_image(image);
}

QString NoteEditor::store_picture(const QByteArray &bytes, const QString &file_name, QString &absolute)
{
    const Result<QString> stored = fm->save_image(bytes, file_name);
    if (!stored) {
        log_line(QStringLiteral("Error saving image: %1").arg(stored.message()));
        Q_EMIT status_message(QStringLiteral("No se pudo guardar la imagen: %1").arg(stored.message()));
        return QString();
    }
    const QString &relative = stored.value();
    absolute = QDir(fm->root_path()).filePath(relative);
    if (current_note_path.isEmpty())
        return relative;
    const QString note_folder = QFileInfo(QDir(fm->root_path()).filePath(current_note_path)).path();
    return QDir(note_folder).relativeFilePath(absolute);
}

void NoteEditor::insert_pasted_markdown(const QString &markdown)
{
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const int start = cursor.position();
    cursor.insertText(markdown);
    const int end = cursor.position();
    cursor.endEditBlock();
    // Its pictures and tables join the text's undo step: one Ctrl+Z takes
    // the whole paste back, and the history before it stays as it was.
    cursor.joinPreviousEditBlock();
    const int pictures = ImageObjects::insert_after_links(document(), start, end);
    TableObjects::render_tables(document(), start, end + pictures);
    cursor.endEditBlock();
    ensureCursorVisible();
}

void NoteEditor::insert_pasted_image(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QString absolute;
    const QString target = store_picture(png, pasted_image_name(), absolute);
    if (target.isEmpty())
        return;
    ImageCache::instance().cache_image(absolute, ImageCache::process_image(image));
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock(); // the link and its picture are one undo step
    cursor.insertText(QStringLiteral("![Image](%1)").arg(target));
    QTextImageFormat picture;
    picture.setName(absolute);
    cursor.insertImage(picture);
    cursor.endEditBlock();
    setTextCursor(cursor);
}

// ---- Pictures ------------------------------------------------------------------

QImage NoteEditor::_process_image_static(const QImage &image)
{
    return ImageCache::process_image(image);
}

void NoteEditor::clear_image_cache()
{
    ImageCache::instance().clear();
}

void NoteEditor::render_images(int start, int end)
{
    const RenderingEdit quiet(document());
    ImageObjects::insert_after_links(document(), start, end);
}

void NoteEditor::render_tables(int start, int end)
{
    const RenderingEdit quiet(document());
    TableObjects::render_tables(document(), start, end);
}

void NoteEditor::append_chunk(const QString &chunk)
{
    // The chunk is rendered in a document of its own, where no layout runs,
    // and goes in as one piece: every table made in the editor's document
    // would make Qt lay the text out again.
    QTextDocument chunk_document;
    chunk_document.setUndoRedoEnabled(false);
    QTextCursor(&chunk_document).insertText(chunk);
    ImageObjects::insert_after_links(&chunk_document);
    // A line the chunk boundary cut is no table line: its first part is
    // already text in the editor.
    if (document()->lastBlock().text().isEmpty())
        TableObjects::render_tables(&chunk_document);
    else if (chunk_document.blockCount() > 1)
        TableObjects::render_tables(&chunk_document, chunk_document.firstBlock().next().position());

    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    const QTextDocumentFragment fragment(&chunk_document);
    if (!document()->isUndoRedoEnabled() || document()->availableUndoSteps() == 0) {
        const RenderingEdit quiet(document());
        cursor.insertFragment(fragment);
        return;
    }
    // The user has edited the part loaded so far (the owner should have
    // completed the load first). The chunk must not become an undo step:
    // undoing it would take loaded text away, and a save would then cut the
    // note short; nor may the user's history be emptied. At the end of the
    // note it shifts no position a recorded step names, so it can go in
    // unrecorded. Only redo steps are lost, as with any change.
    const bool modified = document()->isModified();
    document()->appendUndoItem(new UnrecordedChange([&] { cursor.insertFragment(fragment); }));
    document()->undo();
    document()->clearUndoRedoStacks(QTextDocument::RedoStack);
    if (document()->isModified() != modified)
        document()->setModified(modified);
}

QString NoteEditor::to_markdown() const
{
    return MarkdownSerializer::to_markdown(document());
}

void NoteEditor::update_copy_buttons()
{
    m_copy_buttons->update_buttons();
}

void NoteEditor::update_copy_buttons_position()
{
    m_copy_buttons->update_buttons();
}

const QList<QToolButton *> &NoteEditor::copy_buttons() const
{
    return m_copy_buttons->buttons();
}

void NoteEditor::generate_toc()
{
    if (!may_edit())
        return;
    const QString outline = Outline::table_of_contents(document());
    if (!outline.isEmpty())
        textCursor().insertText(outline);
}

void NoteEditor::scroll_to_header(const QString &target)
{
    const QTextBlock heading = Outline::heading_for(document(), target);
    if (!heading.isValid())
        return;
    setTextCursor(QTextCursor(heading));
    ensureCursorVisible();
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

QVariant NoteEditor::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return QTextEdit::loadResource(type, name);
    const QString key = ImageObjects::image_key(name);
    ImageCache &cache = ImageCache::instance();
    if (cache.contains(key)) {
        if (!cache.image(key).isNull())
            return display_image(cache.image(key));
        // A picture that could not be read shows the small file icon Qt
        // shows for it; given nothing, Qt would look for the file and probe
        // every image plugin again at each layout of its line.
        static const QPixmap missing(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
        return missing;
    }
    // Every editor that asks is told when the picture arrives, also when
    // another editor started the load (the cache starts it only once).
    cache.request(key, fm ? fm->root_path() : QString(), this,
                  [this](const QString &path, const QImage &image) { _on_image_loaded(path, image); });
    // One pixmap per theme, shared by every picture still on its way (or missing).
    static QHash<QString, QPixmap> placeholders;
    auto found = placeholders.constFind(current_theme);
    if (found == placeholders.constEnd())
        found = placeholders.insert(current_theme, QPixmap::fromImage(ImageCache::placeholder(current_theme)));
    return *found;
}

QPixmap NoteEditor::display_image(const QImage &image) const
{
    // A pixmap: the layout asks for the picture's size at every pass over
    // its line, and would otherwise convert the image to a pixmap each time.
    if (image.isNull())
        return QPixmap();
    const int width = std::max(1, int(std::min(image.width(), column_width) * image_scale));
    return QPixmap::fromImage(width == image.width() ? image : image.scaledToWidth(width, Qt::SmoothTransformation));
}

void NoteEditor::_on_image_loaded(const QString &path, const QImage &image)
{
    // A picture that cannot be found keeps its placeholder: nothing to lay out.
    if (image.isNull())
        return;
    document()->addResource(QTextDocument::ImageResource, QUrl::fromLocalFile(path), display_image(image));
    document()->addResource(QTextDocument::ImageResource, QUrl(path), display_image(image));
    // Pictures arrive one by one from the loading threads: the lines that
    // show them are laid out again once per pass of the event loop.
    m_arrived_images.insert(path);
    m_arrived_images_timer.start();
}

void NoteEditor::lay_out_arrived_images()
{
    if (m_arrived_images.isEmpty())
        return;
    const ImageCache &cache = ImageCache::instance();
    int first = -1;
    int last = -1;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QUrl url = document()->baseUrl().resolved(QUrl(format.toImageFormat().name()));
            const QString key = ImageObjects::image_key(url);
            if (!m_arrived_images.contains(key) || !cache.contains(key))
                continue;
            document()->addResource(QTextDocument::ImageResource, url, display_image(cache.image(key)));
            first = first < 0 ? it.fragment().position() : first;
            last = it.fragment().position() + it.fragment().length();
        }
    }
    m_arrived_images.clear();
    if (first >= 0) {
        document()->markContentsDirty(first, last - first);
        viewport()->update();
    }
}

void NoteEditor::update_image_sizes()
{
    // Pictures are sized by the images the document holds, not by their
    // formats: resizing them is then no edit, never an undo step and never a
    // reason to save the note.
    const ImageCache &cache = ImageCache::instance();
    QSet<QString> names;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                names.insert(format.toImageFormat().name());
        }
    }
    for (const QString &name : std::as_const(names)) {
        // The document looks resources up by the name resolved against its base.
        const QUrl url = document()->baseUrl().resolved(QUrl(name));
        const QString key = ImageObjects::image_key(url);
        if (cache.contains(key))
            document()->addResource(QTextDocument::ImageResource, url, display_image(cache.image(key)));
    }
    document()->markContentsDirty(0, document()->characterCount());
}

// ---- Code-block backgrounds and the active line ----------------------------------

void NoteEditor::update_extra_selections()
{
    // Only the lines on screen get their background (the list is rebuilt on
    // scrolling and resizing): Qt walks every extra selection for every line
    // it paints, so one per code line of a long note made each repaint slow.
    // A selection's cursor follows the text by itself, so most edits leave
    // the list as it is; it is rebuilt when other lines are code, when a line
    // wraps differently, or when a cursor no longer sits where its line starts
    // (new text of the same shape).
    const QTextBlock first = first_on_screen();
    const QTextBlock last = last_on_screen();
    const QList<int> starts = ScreenLines::code_line_starts(first, last);
    QList<int> applied;
    for (const ExtraSelection &selection : extraSelections()) {
        if (selection.format.hasProperty(QTextFormat::FullWidthSelection))
            applied.append(selection.cursor.position());
    }
    if (starts == applied && m_code_bg_applied == code_bg_color && m_matches.empty() && !m_matches_shown)
        return;
    m_code_bg_applied = code_bg_color;

    QList<ExtraSelection> selections;
    selections.reserve(starts.size());
    for (const int start : std::as_const(starts)) {
        ExtraSelection selection;
        selection.format.setBackground(code_bg_color);
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        // Qt paints a full-width selection across the viewport only for a
        // collapsed cursor; over the line's text it would stop at the last character.
        selection.cursor = QTextCursor(document());
        selection.cursor.setPosition(start);
        selections.append(selection);
    }
    // The search's matches on screen, over the code backgrounds; they are
    // in order, so the first on screen is found by bisection.
    const int from = first.position();
    const int to = last.position() + last.length();
    const MatchColors colors = MatchColors::for_theme(current_theme);
    auto match = std::lower_bound(m_matches.begin(), m_matches.end(), from,
                                  [](const FindMatches::Range &range, int at) { return range.to < at; });
    for (; match != m_matches.end() && match->from <= to; ++match) {
        const bool current = match - m_matches.begin() == m_current_match;
        ExtraSelection selection;
        selection.format.setBackground(current ? colors.current_background : colors.background);
        selection.format.setForeground(current ? colors.current_text : colors.text);
        selection.cursor = QTextCursor(document());
        selection.cursor.setPosition(int(match->from));
        selection.cursor.setPosition(int(match->to), QTextCursor::KeepAnchor);
        selections.append(selection);
    }
    m_matches_shown = !m_matches.empty();
    setExtraSelections(selections);
    update_copy_buttons();
}

void NoteEditor::highlight_matches(const QString &query)
{
    // Found as the vault search finds them: case and accents folded. The
    // plain text has one character per document position.
    show_matches(FindMatches::find(document()->toPlainText(), query.trimmed(), false));
    if (!m_matches.empty()) {
        QTextCursor first(document());
        first.setPosition(int(m_matches.front().from));
        setTextCursor(first);
        ensureCursorVisible();
    }
}

void NoteEditor::show_matches(std::vector<FindMatches::Range> matches, int current)
{
    m_matches = std::move(matches);
    m_current_match = current;
    update_extra_selections();
}

void NoteEditor::clear_matches()
{
    show_matches({});
}

void NoteEditor::update_highlighting()
{
    const QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const QTextBlock old = m_active_line.block();
    m_active_line.setPosition(cursor.position());
    if (old == block)
        return;
    m_highlighter->restyle_lines(block, old);
}

void NoteEditor::on_contents_change(int, int removed, int added)
{
    if (is_loading)
        return;
    // The search's marks go with the next edit.
    if (!m_matches.empty() && (removed > 0 || added > 0))
        clear_matches();
    // One pending recomputation covers every change made before it runs.
    m_extra_selections_timer.start();
}
