#include "editor/note_editor.h"

#include "editor/code_copy_buttons.h"
#include "editor/format_commands.h"
#include "editor/highlighter.h"
#include "editor/link_completer.h"
#include "editor/markdown_serializer.h"
#include "editor/note_layout.h"
#include "editor/outline.h"
#include "editor/screen_lines.h"
#include "spelling/editor_spelling.h"
#include "spelling/spelling_service.h"
#include "theme/themes.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QWheelEvent>

#include <algorithm>

// What the other concerns of the editor are, apart from this file to keep
// it short: keys and the mouse (note_editor_input.cpp), pasting and
// dropping (note_editor_paste.cpp), pictures, tables and loading in chunks
// (note_editor_objects.cpp), code backgrounds, search marks and the copy
// buttons (note_editor_marks.cpp).

namespace {

bool ask_before_deleting_images(QWidget *parent)
{
    return QMessageBox::question(
               parent, QStringLiteral("Eliminar Imagen"),
               QStringLiteral("¿Estás seguro de que quieres eliminar la(s) imagen(es) seleccionada(s)?"),
               QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace

NoteEditor::NoteEditor(FileManager *store, QWidget *parent)
    : QTextEdit(parent)
    , confirm_image_deletion(&ask_before_deleting_images)
    , pasted_image_name([] { return QStringLiteral("image_%1.png").arg(QDateTime::currentMSecsSinceEpoch()); })
    , m_store(store)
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
    // The buttons ride along with their fences.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &NoteEditor::update_copy_buttons);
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
    m_loading = loading;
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
    if (m_loading)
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

void NoteEditor::edit_if_allowed(void (QTextEdit::*edit)())
{
    if (may_edit())
        (this->*edit)();
}

void NoteEditor::undo()
{
    edit_if_allowed(&QTextEdit::undo);
}

void NoteEditor::redo()
{
    edit_if_allowed(&QTextEdit::redo);
}

void NoteEditor::cut()
{
    edit_if_allowed(&QTextEdit::cut);
}

void NoteEditor::paste()
{
    edit_if_allowed(&QTextEdit::paste);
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
    const bool new_look = theme != m_theme;
    m_theme = theme;
    if (new_look) {
        m_highlighter->set_theme(theme);
        m_recoloring = true;
        m_recolor_cursor = QTextCursor(document());
        recolor_visible();
        m_recolor_timer.start();
    }
    if (editor_bg)
        m_editor_bg = editor_bg;
    if (text_color)
        m_text_color = text_color;
    if (global_bg)
        m_global_bg = global_bg;
    setStyleSheet(ThemeManager::get_editor_style(theme, m_editor_bg.value_or(QString()),
                                                 m_text_color.value_or(QString()), m_global_bg.value_or(QString())));
    m_code_bg_color = ThemeManager::get_code_bg_color(theme);
    m_rule_color
        = QColor(ThemeManager::syntax_color(ThemeManager::get_syntax_colors(theme), QStringLiteral("comment")));
    QFont editor_font = font();
    editor_font.setPointSize(m_font_size);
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
    ++m_font_size;
    apply_theme(m_theme);
}

void NoteEditor::textZoomOut()
{
    m_font_size = std::max(minimum_font_size, m_font_size - 1);
    apply_theme(m_theme);
}

void NoteEditor::imageZoomIn()
{
    m_image_scale *= image_zoom_step;
    update_image_sizes();
}

void NoteEditor::imageZoomOut()
{
    m_image_scale /= image_zoom_step;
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
    update_copy_buttons();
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

QString NoteEditor::to_markdown() const
{
    return MarkdownSerializer::to_markdown(document());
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
    if (m_loading)
        return;
    // The search's marks go with the next edit.
    if (!m_matches.empty() && (removed > 0 || added > 0))
        clear_matches();
    // One pending recomputation covers every change made before it runs.
    m_extra_selections_timer.start();
}
