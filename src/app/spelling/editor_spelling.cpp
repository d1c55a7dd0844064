/*
 * Underlines misspelt words in a text editor by hooking into the highlighter's per-line styling.
 * Each time a line is styled, `marks` splits it into words, asks the spelling service about each
 * one, and stores the words and the marked spans in the block's user data. When answers arrive,
 * the dictionary changes, the view scrolls or the cursor moves, a zero-delay timer runs
 * `reconcile_visible`. It compares the on-screen lines against fresh answers and restyles only
 * those whose marks differ. The stored marks also decide which word a right click offers
 * suggestions, "add" and "ignore" for.
 */
#include "spelling/editor_spelling.h"

#include "editor/highlighter.h"
#include "spelling/spelling_service.h"

#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// What the last styling of a line found, kept with its block.
class BlockWords : public QTextBlockUserData
{
public:
    // Spans of every word on the line, prose only.
    QList<TextSpan> words;
    // The subset of `words` underlined at the last styling; reconciling compares against this.
    QList<TextSpan> marked;
};

// Null for a block the spelling hook has not styled yet.
BlockWords *words_of(const QTextBlock &block)
{
    return dynamic_cast<BlockWords *>(block.userData());
}

} // namespace

EditorSpelling::EditorSpelling(QTextEdit &editor, MarkdownHighlighter &highlighter, SpellingService &service)
    : m_editor(editor)
    , m_highlighter(highlighter)
    , m_service(service)
{
    // The highlighter calls back into this object for every line it styles, so the destructor must
    // unhook it.
    m_highlighter.set_spelling_marks(
        [this](const QTextBlock &block, const QString &text, const QList<TextSpan> &not_prose) {
            return marks(block, text, not_prose);
        });
    // Once per pass of the event loop, however many reasons arrive in it.
    m_reconcile_timer.setSingleShot(true);
    // Timeouts while the timer runs only restart it, so a burst of signals yields one reconcile.
    m_reconcile_timer.setInterval(0);
    connect(&m_reconcile_timer, &QTimer::timeout, this, &EditorSpelling::reconcile_visible);
    auto reconcile_soon = [this] { m_reconcile_timer.start(); };
    connect(&m_service, &SpellingService::words_checked, this, reconcile_soon);
    connect(&m_service, &SpellingService::dictionary_changed, this, reconcile_soon);
    // Turning spelling on queues every styled line's unknown words; turning it off still
    // reconciles, clearing the underlines.
    connect(&m_service, &SpellingService::enabled_changed, this, [this](bool enabled) {
        if (enabled)
            request_all();
        m_reconcile_timer.start();
    });
    connect(m_editor.verticalScrollBar(), &QScrollBar::valueChanged, this, reconcile_soon);
    // The word the cursor leaves gets its underline.
    connect(&m_editor, &QTextEdit::cursorPositionChanged, this, reconcile_soon);
}

EditorSpelling::~EditorSpelling()
{
    // Without this the highlighter would keep calling a lambda holding a dangling `this`.
    m_highlighter.set_spelling_marks({});
}

QList<TextSpan> EditorSpelling::marks(const QTextBlock &block, const QString &text, const QList<TextSpan> &not_prose)
{
    auto *data = new BlockWords;
    data->words = WordSplitter::words(text, not_prose);
    // A line styled off screen (a long note loading) waits behind the lines
    // on screen and the line being edited.
    const int number = block.blockNumber();
    // The range is the one noted by the last `reconcile_visible`.
    const bool urgent
        = (number >= m_first_visible && number <= m_last_visible) || m_editor.textCursor().block() == block;
    data->marked = expected_marks(block, data->words, urgent);
    const QList<TextSpan> marked = data->marked;
    // The block takes ownership of `data`, replacing the line's previous record.
    QTextBlock(block).setUserData(data);
    return marked;
}

QList<TextSpan> EditorSpelling::expected_marks(const QTextBlock &block, const QList<TextSpan> &words, bool urgent) const
{
    QList<TextSpan> found;
    // Empty marks here make a disabled or read-only editor show no underlines.
    if (!m_service.enabled() || m_editor.isReadOnly())
        return found;
    const QTextCursor cursor = m_editor.textCursor();
    // A word ending exactly at an unselected cursor is the one being typed and stays unmarked,
    // e.g. "helo|" with the cursor at offset 4.
    const bool cursor_here = !cursor.hasSelection() && cursor.block() == block;
    const QString text = block.text();
    for (const TextSpan &word : words) {
        const QString spelt = text.mid(word.start, word.length);
        const SpellingService::Answer answer = m_service.answer(spelt);
        // An unknown word is queued, not marked. When its answer comes back, `words_checked`
        // triggers a reconcile that underlines it if needed.
        if (answer == SpellingService::Answer::Unknown)
            m_service.request(spelt, urgent);
        else if (answer == SpellingService::Answer::Misspelt
                 && !(cursor_here && cursor.positionInBlock() == word.end()))
            found.append(word);
    }
    return found;
}

void EditorSpelling::reconcile_visible()
{
    // The blocks under the viewport's top-left and bottom-right corners bound the visible lines.
    QTextBlock block = m_editor.cursorForPosition(QPoint(0, 0)).block();
    const QTextBlock last
        = m_editor.cursorForPosition(QPoint(m_editor.viewport()->width(), m_editor.viewport()->height())).block();
    m_first_visible = block.blockNumber();
    m_last_visible = last.blockNumber();
    QList<QTextBlock> wrong;
    for (; block.isValid(); block = block.next()) {
        if (BlockWords *data = words_of(block)) {
            // Lines never styled have no record and are skipped. Only lines whose marks would
            // change are restyled.
            if (expected_marks(block, data->words, true) != data->marked)
                wrong.append(block);
        }
        if (block == last)
            break;
    }
    // The cursor's line may be above or below the screen (a scroll by wheel).
    const QTextBlock cursor_block = m_editor.textCursor().block();
    if (BlockWords *data = words_of(cursor_block);
        data && !wrong.contains(cursor_block) && expected_marks(cursor_block, data->words, true) != data->marked)
        wrong.append(cursor_block);
    if (!wrong.isEmpty())
        m_highlighter.restyle_blocks(wrong);
}

// Only queues requests; the returned marks are dropped, and later `words_checked` signals do the
// restyling.
void EditorSpelling::request_all()
{
    for (QTextBlock block = m_editor.document()->begin(); block.isValid(); block = block.next()) {
        if (BlockWords *data = words_of(block))
            expected_marks(block, data->words, false);
    }
}

QTextCursor EditorSpelling::misspelt_word_at(const QPoint &pos) const
{
    const QTextCursor at = m_editor.cursorForPosition(pos);
    const BlockWords *data = words_of(at.block());
    if (!data || m_editor.isReadOnly())
        return {};
    // Searches the marked spans, so only an underlined word is found. A zero length means the
    // click was not on one.
    const TextSpan word = WordSplitter::word_at(data->marked, at.positionInBlock());
    if (word.length == 0)
        return {};
    QTextCursor selected(at.block());
    selected.setPosition(at.block().position() + word.start);
    selected.setPosition(at.block().position() + word.end(), QTextCursor::KeepAnchor);
    return selected;
}

bool EditorSpelling::add_menu_entries(QMenu *menu, const QPoint &pos)
{
    const QTextCursor word = misspelt_word_at(pos);
    if (word.isNull())
        return false;
    const QString spelt = word.selectedText();
    // Null when the menu is empty, and `insertActions` then appends.
    QAction *before = menu->actions().value(0);
    QList<QAction *> entries;
    for (const QString &suggestion : m_service.suggest(spelt)) {
        auto *action = new QAction(suggestion, menu);
        connect(action, &QAction::triggered, this, [this, word, suggestion] { replace_word(word, suggestion); });
        entries.append(action);
    }
    auto *add = new QAction(QStringLiteral("Añadir al diccionario"), menu);
    connect(add, &QAction::triggered, this, [this, spelt] { m_service.add_to_dictionary(spelt); });
    auto *ignore = new QAction(QStringLiteral("Ignorar"), menu);
    connect(ignore, &QAction::triggered, this, [this, spelt] { m_service.ignore(spelt); });
    auto separator = [menu] {
        auto *line = new QAction(menu);
        line->setSeparator(true);
        return line;
    };
    // With suggestions "a", "b" and an existing "Copy": a, b, separator, add, ignore, separator,
    // Copy.
    if (!entries.isEmpty())
        entries.append(separator());
    entries << add << ignore;
    if (before)
        entries.append(separator());
    menu->insertActions(before, entries);
    return true;
}

void EditorSpelling::replace_word(QTextCursor word, const QString &replacement)
{
    if (m_editor.isReadOnly())
        return;
    // The cursor followed any change made since the menu opened; the word
    // must still be there as it was offered.
    if (m_service.answer(word.selectedText()) != SpellingService::Answer::Misspelt)
        return;
    // The replacement is undone in a single step.
    word.beginEditBlock();
    word.insertText(replacement);
    word.endEditBlock();
    // After the insertion the cursor sits just after the new word, with no selection.
    m_editor.setTextCursor(word);
}
