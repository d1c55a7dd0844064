/*
 * Places copy buttons over fenced code blocks using only the visible blocks. `update_buttons` gets
 * the screen's blocks from ScreenLines and picks opening fences from the highlighter's block
 * states. It then reuses or creates viewport-child buttons to match. Each shown button keeps its
 * fence's document position as a property. A click finds the fence again from that position,
 * gathers the code after it, and copies it. If the stored position no longer starts a block,
 * nothing is copied.
 */
#include "editor/code_copy_buttons.h"

#include "editor/highlighter.h"
#include "editor/screen_lines.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// Dynamic property holding the document position of the fence a button currently serves.
const char *const position_property = "block_position";

bool is_code_state(int state)
{
    // States above `text_state` are code, except the closing fence's own state, so the closing
    // line never counts as code.
    return state > MarkdownHighlighter::text_state && state != MarkdownHighlighter::closing_fence_state;
}

} // namespace

CodeCopyButtons::CodeCopyButtons(QTextEdit *editor)
    : QObject(editor)
    , m_editor(editor)
{
}

QList<QTextBlock> CodeCopyButtons::opening_fences(const QTextBlock &first, const QTextBlock &last)
{
    QList<QTextBlock> fences;
    const QTextBlock before = first.previous();
    // Seeding from the block before `first` keeps the first visible line of a block that began
    // above the screen from looking like an opening fence. At the top of the note, the previous
    // state counts as text.
    int previous = before.isValid() ? before.userState() : MarkdownHighlighter::text_state;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        const int state = block.userState();
        if (is_code_state(state) && !is_code_state(previous) && block.text().trimmed().startsWith(QLatin1String("```")))
            fences << block;
        previous = state;
        // Checked after the block is handled, so `last` itself is included.
        if (block == last)
            break;
    }
    return fences;
}

QString CodeCopyButtons::code_after(const QTextDocument *document, int fence_position)
{
    const QTextBlock fence = document->findBlock(fence_position);
    // A position that does not start a block gives an empty string rather than code from mid-line.
    if (!fence.isValid() || fence.position() != fence_position)
        return QString();
    QStringList lines;
    for (QTextBlock block = fence.next(); block.isValid(); block = block.next()) {
        const int state = block.userState();
        // Code ends at a bare fence line, a block marked as a closing fence, or a plain text
        // block.
        if (block.text().trimmed() == QLatin1String("```") || state == MarkdownHighlighter::closing_fence_state
            || state == MarkdownHighlighter::text_state)
            break;
        // Picture objects are stripped, so the clipboard gets only characters.
        lines << block.text().remove(QChar::ObjectReplacementCharacter);
    }
    return lines.join(QLatin1Char('\n'));
}

void CodeCopyButtons::update_buttons()
{
    // Asking where a line far off screen is would make Qt lay out the whole
    // note down to it; the lines on screen are laid out already.
    const int top = m_editor->verticalScrollBar()->value();
    const auto [first, last]
        = ScreenLines::blocks_between(*m_editor->document(), top, top + m_editor->viewport()->height());
    const QList<QTextBlock> fences = opening_fences(first, last);
    while (m_buttons.size() < fences.size()) {
        auto *button = new QToolButton(m_editor->viewport());
        button->setText(QStringLiteral("Copy"));
        button->setAccessibleName(QStringLiteral("Copiar el bloque de código"));
        button->setCursor(Qt::PointingHandCursor);
        // Wide enough for "Copied!" in the theme's font: the text never clips.
        button->ensurePolished();
        button->setText(QStringLiteral("Copied!"));
        const int wide = button->sizeHint().width();
        button->setText(QStringLiteral("Copy"));
        button->resize(std::max(button_width, wide), button_height);
        // The lambda captures the button, not a fence, so a click acts on whatever fence the
        // button was last given.
        connect(button, &QToolButton::clicked, this, [this, button] { copy_code_block(button); });
        m_buttons << button;
    }
    const int right = m_editor->viewport()->width() - right_margin;
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        QToolButton *button = m_buttons.at(i);
        const bool wanted = i < fences.size();
        // Visibility and position change only when they differ, sparing repaints and move events
        // while scrolling.
        if (button->isHidden() == wanted)
            button->setVisible(wanted);
        if (!wanted)
            continue;
        const QTextBlock &fence = fences.at(i);
        button->setProperty(position_property, fence.position());
        const QRect line = m_editor->cursorRect(QTextCursor(fence));
        // Centred on the fence line: a 30-pixel line and the 20-pixel button give `line.top()` +
        // 5.
        const QPoint place(right - button->width(), line.top() + (line.height() - button_height) / 2);
        if (button->pos() != place)
            button->move(place);
    }
}

void CodeCopyButtons::copy_code_block(QToolButton *button)
{
    const QTextDocument *document = m_editor->document();
    const int position = button->property(position_property).toInt();
    const QTextBlock fence = document->findBlock(position);
    // A position that no longer starts a block makes the click do nothing.
    if (!fence.isValid() || fence.position() != position)
        return;
    QGuiApplication::clipboard()->setText(code_after(document, position));
    button->setText(QStringLiteral("Copied!"));
    // The timer uses the button as its context, and the guard checks the button again before the
    // label goes back to "Copy".
    const QPointer<QToolButton> guard(button);
    QTimer::singleShot(copied_ms, button, [guard] {
        if (guard)
            guard->setText(QStringLiteral("Copy"));
    });
}
