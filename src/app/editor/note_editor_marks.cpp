// What the editor paints over the text besides it: the code lines'
// backgrounds, the search's marks and the "Copy" buttons of code blocks.
#include "editor/note_editor.h"

#include "editor/code_copy_buttons.h"
#include "editor/screen_lines.h"
#include "theme/match_colors.h"

#include <QTextBlock>

#include <algorithm>
#include <utility>

void NoteEditor::update_copy_buttons()
{
    m_copy_buttons->update_buttons();
}

const QList<QToolButton *> &NoteEditor::copy_buttons() const
{
    return m_copy_buttons->buttons();
}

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
    if (starts == applied && m_code_bg_applied == m_code_bg_color && m_matches.empty() && !m_matches_shown)
        return;
    m_code_bg_applied = m_code_bg_color;

    QList<ExtraSelection> selections;
    selections.reserve(starts.size());
    for (const int start : std::as_const(starts)) {
        ExtraSelection selection;
        selection.format.setBackground(m_code_bg_color);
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
    const MatchColors colors = MatchColors::for_theme(m_theme);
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
