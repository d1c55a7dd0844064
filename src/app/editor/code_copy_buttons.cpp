#include "editor/code_copy_buttons.h"

#include "editor/highlighter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace {

const char *const position_property = "block_position";

bool is_code_state(int state)
{
    return state > MarkdownHighlighter::text_state && state != MarkdownHighlighter::closing_fence_state;
}

} // namespace

CodeCopyButtons::CodeCopyButtons(QTextEdit *editor)
    : QObject(editor)
    , m_editor(editor)
{
}

QList<QTextBlock> CodeCopyButtons::opening_fences(const QTextDocument *document)
{
    // Runs on every edit of long notes: a fence can only be the first code
    // line after a line that is not code, so the text is read only there.
    QList<QTextBlock> fences;
    int previous = MarkdownHighlighter::text_state;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const int state = block.userState();
        if (is_code_state(state) && !is_code_state(previous) && block.text().trimmed().startsWith(QLatin1String("```")))
            fences << block;
        previous = state;
    }
    return fences;
}

QString CodeCopyButtons::code_after(const QTextDocument *document, int fence_position)
{
    const QTextBlock fence = document->findBlock(fence_position);
    if (!fence.isValid() || fence.position() != fence_position)
        return QString();
    QStringList lines;
    for (QTextBlock block = fence.next(); block.isValid(); block = block.next()) {
        const int state = block.userState();
        if (block.text().trimmed() == QLatin1String("```") || state == MarkdownHighlighter::closing_fence_state
            || state == MarkdownHighlighter::text_state)
            break;
        lines << block.text().remove(QChar::ObjectReplacementCharacter);
    }
    return lines.join(QLatin1Char('\n'));
}

void CodeCopyButtons::update_buttons()
{
    m_fences = opening_fences(m_editor->document());
    const QList<QTextBlock> &fences = m_fences;
    while (m_buttons.size() < fences.size()) {
        auto *button = new QToolButton(m_editor->viewport());
        button->setText(QStringLiteral("Copy"));
        button->setAccessibleName(QStringLiteral("Copiar el bloque de código"));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QToolButton::clicked, this, [this, button] { copy_code_block(button); });
        m_buttons << button;
    }
    // A long note has thousands of buttons: only what changes is touched.
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        QToolButton *button = m_buttons.at(i);
        const bool wanted = i < fences.size();
        if (button->isHidden() == wanted)
            button->setVisible(wanted);
    }
    update_positions(fences);
}

void CodeCopyButtons::update_positions()
{
    // Scrolling and resizing move no fence: the list of the last update
    // serves, less any block an edit since then removed (the edit's own
    // update follows on the next pass of the event loop).
    m_fences.removeIf([](const QTextBlock &fence) { return !fence.isValid(); });
    update_positions(m_fences);
}

void CodeCopyButtons::update_positions(const QList<QTextBlock> &fences)
{
    const int x = m_editor->viewport()->width() - button_width - right_margin;
    // Only fences on screen are measured: asking where a line far below is
    // would make Qt lay out the whole note down to it. The others wait above
    // the viewport until scrolling brings their line into view.
    const int first = m_editor->cursorForPosition(QPoint(0, 0)).block().blockNumber();
    const int last = m_editor->cursorForPosition(QPoint(0, m_editor->viewport()->height())).block().blockNumber();
    for (qsizetype i = 0; i < fences.size() && i < m_buttons.size(); ++i) {
        const QTextBlock &fence = fences.at(i);
        QToolButton *button = m_buttons.at(i);
        if (button->size() != QSize(button_width, button_height))
            button->resize(button_width, button_height);
        if (button->property(position_property).toInt() != fence.position())
            button->setProperty(position_property, fence.position());
        QPoint place(x, -2 * button_height);
        if (fence.blockNumber() >= first && fence.blockNumber() <= last) {
            const QRect line = m_editor->cursorRect(QTextCursor(fence));
            place.setY(line.top() + (line.height() - button_height) / 2);
        }
        if (button->pos() != place)
            button->move(place);
    }
}

void CodeCopyButtons::copy_code_block(QToolButton *button)
{
    const QTextDocument *document = m_editor->document();
    const int position = button->property(position_property).toInt();
    const QTextBlock fence = document->findBlock(position);
    if (!fence.isValid() || fence.position() != position)
        return;
    QGuiApplication::clipboard()->setText(code_after(document, position));
    button->setText(QStringLiteral("Copied!"));
    const QPointer<QToolButton> guard(button);
    QTimer::singleShot(copied_ms, button, [guard] {
        if (guard)
            guard->setText(QStringLiteral("Copy"));
    });
}
