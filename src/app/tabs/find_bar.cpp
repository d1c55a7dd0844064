/*
 * A find-and-replace bar that works on one note editor at a time. set_editor swaps which editor it
 * searches and listens to. The query is searched in a cached plain text of the document (m_text):
 * small edits are spliced into it, and anything larger drops it so it is taken again. Searches run
 * from a single-shot timer that waits on long notes, and flush_pending_search runs a waiting one
 * at once before stepping or replacing. Matches are kept in document order, which the binary
 * searches rely on; m_current indexes the one shown, or is -1.
 */
#include "tabs/find_bar.h"

#include "editor/link_completer.h"
#include "editor/note_editor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Return on the main keyboard and Enter on the keypad both count.
bool is_enter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Only a bare Escape closes the bar; Escape with any modifier goes on as usual.
bool plain_escape(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
}

// A document's character as toPlainText() gives it: line and frame breaks
// as line feeds, a no-break space as a space.
QChar plain_character(QChar c)
{
    // Each character maps to exactly one, so a position in the plain text is the same position in
    // the document.
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1))
        return QLatin1Char('\n');
    if (c == QChar::Nbsp)
        return QLatin1Char(' ');
    return c;
}

// The anchor is at range.from and the position at range.to, so selectionStart and selectionEnd
// equal the range; both are narrowed to int, as QTextCursor takes.
QTextCursor cursor_over(QTextDocument *document, const FindMatches::Range &range)
{
    QTextCursor cursor(document);
    cursor.setPosition(int(range.from));
    cursor.setPosition(int(range.to), QTextCursor::KeepAnchor);
    return cursor;
}

} // namespace

// Builds the find row, and a replace row that shows only in replace mode; the F3 shortcuts are
// made on scope, so they act anywhere inside it.
FindBar::FindBar(QWidget &scope, QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Buscar en la nota"));
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(8, 4, 8, 4);
    rows->setSpacing(4);

    auto *find_row = new QHBoxLayout;
    m_query = new QLineEdit(this);
    m_query->setAccessibleName(QStringLiteral("Buscar en la nota"));
    m_query->setPlaceholderText(QStringLiteral("Buscar en la nota"));
    m_query->setClearButtonEnabled(true);
    // The clear button QLineEdit makes is a child tool button; naming it gives screen readers a
    // label for it.
    for (QToolButton *button : m_query->findChildren<QToolButton *>())
        button->setAccessibleName(QStringLiteral("Borrar la búsqueda"));
    // Filtered so Enter steps and Escape closes from the query field; see eventFilter.
    m_query->installEventFilter(this);
    m_count = new QLabel(this);
    m_count->setAccessibleName(QStringLiteral("Coincidencias"));
    m_count->setMinimumWidth(90);
    m_previous = make_button(QStringLiteral("↑"), QStringLiteral("Anterior"));
    m_next = make_button(QStringLiteral("↓"), QStringLiteral("Siguiente"));
    m_match_case = make_button(QStringLiteral("Aa"), QStringLiteral("Coincidir mayúsculas y acentos"));
    m_match_case->setCheckable(true);
    m_close = make_button(QStringLiteral("×"), QStringLiteral("Cerrar búsqueda"));
    find_row->addWidget(m_query, 1);
    find_row->addWidget(m_count);
    for (QToolButton *button : {m_previous, m_next, m_match_case, m_close})
        find_row->addWidget(button);
    rows->addLayout(find_row);

    // The replace row is a widget of its own so open can show or hide it whole.
    m_replace_row = new QWidget(this);
    auto *replace_row = new QHBoxLayout(m_replace_row);
    replace_row->setContentsMargins(0, 0, 0, 0);
    m_replacement = new QLineEdit(m_replace_row);
    m_replacement->setAccessibleName(QStringLiteral("Reemplazar con"));
    m_replacement->setPlaceholderText(QStringLiteral("Reemplazar con"));
    m_replacement->installEventFilter(this);
    m_replace = make_button(QStringLiteral("Reemplazar"), QStringLiteral("Reemplazar"));
    m_replace_all = make_button(QStringLiteral("Reemplazar todo"), QStringLiteral("Reemplazar todo"));
    // make_button parents every button to the bar; moving these two into the replace row makes
    // them hide with it.
    m_replace->setParent(m_replace_row);
    m_replace_all->setParent(m_replace_row);
    replace_row->addWidget(m_replacement, 1);
    replace_row->addWidget(m_replace);
    replace_row->addWidget(m_replace_all);
    rows->addWidget(m_replace_row);

    // Typing or toggling case searches again and selects the match found.
    connect(m_query, &QLineEdit::textChanged, this, [this] { schedule_search(true); });
    connect(m_match_case, &QToolButton::toggled, this, [this] { schedule_search(true); });
    connect(m_previous, &QToolButton::clicked, this, &FindBar::find_previous);
    connect(m_next, &QToolButton::clicked, this, &FindBar::find_next);
    connect(m_close, &QToolButton::clicked, this, &FindBar::close_bar);
    connect(m_replace, &QToolButton::clicked, this, &FindBar::replace_current);
    connect(m_replace_all, &QToolButton::clicked, this, &FindBar::replace_all);

    m_search_timer.setSingleShot(true);
    connect(&m_search_timer, &QTimer::timeout, this, [this] { search_now(); });

    // F3 also works from the editor; with the bar closed, it opens it on
    // the first match from the cursor on.
    const auto on_key = [this, &scope](const QKeySequence &keys, void (FindBar::*go)()) {
        auto *shortcut = new QShortcut(keys, &scope);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, go] {
            if (m_open)
                (this->*go)();
            else
                open(m_mode);
        });
    };
    on_key(QKeySequence(Qt::Key_F3), &FindBar::find_next);
    on_key(QKeySequence(Qt::SHIFT | Qt::Key_F3), &FindBar::find_previous);

    // The bar starts hidden and closed (m_open false) until open is called.
    m_replace_row->hide();
    hide();
}

QToolButton *FindBar::make_button(const QString &text, const QString &name)
{
    auto *button = new QToolButton(this);
    button->setText(text);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Shows the bar in `mode`, fills the query from a one-line selection, and focuses and selects the
// query so typing replaces it. The search it schedules selects its match.
void FindBar::open(Mode mode)
{
    m_mode = mode;
    m_replace_row->setVisible(mode == Mode::Replace);
    update_replace_enabled();
    if (m_editor) {
        // A selection of one line is what the user wants to find.
        const QString selected = m_editor->textCursor().selectedText();
        // selectedText marks line breaks with ParagraphSeparator, so a selection over several
        // lines leaves the query as it was.
        if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) {
            const QString line = FindMatches::single_line(selected);
            if (!line.isEmpty())
                m_query->setText(line);
        }
    }
    m_open = true;
    show();
    m_query->setFocus(Qt::ShortcutFocusReason);
    m_query->selectAll();
    schedule_search(true);
}

// Stops a waiting search and forgets the matches, so the next open searches afresh; focus goes
// back to the editor.
void FindBar::close_bar()
{
    m_open = false;
    m_search_timer.stop();
    m_matches.clear();
    m_current = -1;
    hide();
    if (m_editor) {
        m_editor->clear_matches();
        m_editor->setFocus(Qt::OtherFocusReason);
    }
}

// Moves the bar to another editor, or to none. The old editor's filter, connections and marks go,
// and the cached text is dropped. The new editor's content changes and read-only changes are then
// followed. While open, the search scheduled does not select, so the new editor's cursor stays
// where it was.
void FindBar::set_editor(NoteEditor *editor)
{
    if (editor == m_editor)
        return;
    if (m_editor) {
        disconnect(m_document_changed);
        disconnect(m_read_only_changed);
        m_editor->removeEventFilter(this);
        m_editor->clear_matches();
    }
    m_editor = editor;
    m_text.reset();
    m_matches.clear();
    m_current = -1;
    if (m_editor) {
        m_editor->installEventFilter(this);
        m_document_changed
            = connect(m_editor->document(), &QTextDocument::contentsChange, this, &FindBar::on_document_change);
        m_read_only_changed = connect(m_editor, &NoteEditor::read_only_changed, this, &FindBar::update_replace_enabled);
    }
    update_replace_enabled();
    if (m_open)
        schedule_search(false);
    else
        update_count();
}

void FindBar::on_document_change(int from, int removed, int added)
{
    if (!m_open || !m_editor)
        return;
    // Equal removed and added counts, at the revision the text was taken at, over characters that
    // still read the same: only formatting changed.
    if (m_text && removed == added && m_text_revision == m_editor->document()->revision() && same_text(from, added)) {
        return; // formats alone: the matches stand
    }
    // An edit (the user's, a replacement, undo, another note loaded): a
    // small one is taken into the text searched, which folds again only the
    // lines it touched; anything else, or a text that no longer adds up to
    // the document's length, is taken again whole at the next search.
    const QTextDocument *document = m_editor->document();
    // For example, typing one letter at 10 gives from 10, removed 0, added 1: one character is
    // read from the document and spliced in at 10. A paste of more than 4096 characters drops the
    // text instead.
    constexpr int largest_spliced_edit = 4096;
    if (m_text && added <= largest_spliced_edit && from >= 0 && from + removed <= m_text->text().size()) {
        QString inserted;
        inserted.reserve(added);
        for (int at = from; at < from + added; ++at)
            inserted += plain_character(document->characterAt(at));
        m_text->replace(from, removed, inserted);
        // characterCount is one more than the plain text's length, so any other difference means
        // the splice lost step, and the text is taken again.
        if (m_text->text().size() != document->characterCount() - 1)
            m_text.reset();
    } else {
        m_text.reset();
    }
    // Recorded so that a later change that only touches formatting at this revision is recognised.
    m_text_revision = document->revision();
    // An edit never moves the cursor onto a match.
    schedule_search(false);
}

// True when the document's characters from `from`, read through plain_character, still equal the
// cached text; a range reaching past the cached text is never the same.
bool FindBar::same_text(int from, int length) const
{
    const QString &searched = m_text->text();
    if (from < 0 || from + length > searched.size())
        return false;
    const QTextDocument *document = m_editor->document();
    for (int at = from; at < from + length; ++at) {
        if (plain_character(document->characterAt(at)) != searched.at(at))
            return false;
    }
    return true;
}

QString FindBar::query() const
{
    return FindMatches::single_line(m_query->text());
}

void FindBar::schedule_search(bool select)
{
    // A request to select is kept until a search runs, so a later request that does not select
    // cannot cancel it during the wait.
    m_select_on_search = m_select_on_search || select;
    const bool long_note = m_editor && m_editor->document()->characterCount() > debounce_from_chars;
    // Restarting the timer restarts the wait. Notes over debounce_from_chars wait debounce_ms
    // after the last keystroke; shorter ones search on the next pass of the event loop.
    m_search_timer.start(long_note ? debounce_ms : 0);
}

void FindBar::flush_pending_search()
{
    if (m_search_timer.isActive()) {
        m_search_timer.stop();
        search_now();
    }
}

// Finds every match of the query, then makes current the first one starting at or after `anchor`
// (by default the selection's start), wrapping to the first match. With matches at 5, 20 and 40
// and the cursor at 25, the one at 40 (index 2) becomes current; with the cursor at 50, the one at
// 5 does.
void FindBar::search_now(std::optional<int> anchor)
{
    m_search_timer.stop();
    const bool select = std::exchange(m_select_on_search, false);
    // Closed, or without an editor, only the count and the buttons are refreshed.
    if (!m_editor || !m_open) {
        update_count();
        return;
    }
    QTextDocument *document = m_editor->document();
    if (!m_text) {
        // The plain text has one character per document position: a table's
        // cell and frame boundaries become line breaks, a picture U+FFFC.
        m_text.emplace(document->toPlainText());
        m_text_revision = document->revision();
    }
    m_matches = m_text->find(query(), m_match_case->isChecked());
    const int from = anchor.value_or(m_editor->textCursor().selectionStart());
    const auto at
        = std::lower_bound(m_matches.begin(), m_matches.end(), from,
                           [](const FindMatches::Range &range, int position) { return range.from < position; });
    m_current = m_matches.empty() ? -1 : (at == m_matches.end() ? 0 : int(at - m_matches.begin()));
    // Only a search asked to select moves the cursor; otherwise the marks are redrawn around the
    // new current one.
    if (select && m_current >= 0)
        select_current();
    else
        show_marks();
    update_count();
}

void FindBar::show_marks()
{
    if (m_editor)
        m_editor->show_matches(m_matches, m_current);
}

void FindBar::select_current()
{
    if (!m_editor || m_current < 0)
        return;
    m_editor->setTextCursor(cursor_over(m_editor->document(), m_matches[std::size_t(m_current)]));
    m_editor->ensureCursorVisible();
    show_marks();
}

void FindBar::step(Step step)
{
    // A search still waiting runs first, so the step goes through the matches of the query as
    // typed.
    flush_pending_search();
    if (!m_editor || m_matches.empty())
        return;
    const int count = match_count();
    const QTextCursor cursor = m_editor->textCursor();
    const bool on_current = m_current >= 0 && cursor.selectionStart() == m_matches[std::size_t(m_current)].from
        && cursor.selectionEnd() == m_matches[std::size_t(m_current)].to;
    // On the current match the index moves by one and wraps: count - 1 steps back without going
    // negative. Otherwise the cursor has moved. Previous takes the last match ending at or before
    // the selection's start. With matches 5–8, 20–23 and 40–43 and the cursor at 30, Next gives
    // 40–43 and Previous gives 20–23.
    if (on_current) {
        m_current = (m_current + (step == Step::Next ? 1 : count - 1)) % count;
    } else if (step == Step::Next) {
        // The cursor moved since: the next match is the one after it.
        const auto at
            = std::lower_bound(m_matches.begin(), m_matches.end(), cursor.selectionEnd(),
                               [](const FindMatches::Range &range, int position) { return range.from < position; });
        m_current = at == m_matches.end() ? 0 : int(at - m_matches.begin());
    } else {
        const auto at
            = std::lower_bound(m_matches.begin(), m_matches.end(), cursor.selectionStart(),
                               [](const FindMatches::Range &range, int position) { return range.to <= position; });
        m_current = at == m_matches.begin() ? count - 1 : int(at - m_matches.begin()) - 1;
    }
    select_current();
    update_count();
}

void FindBar::find_next()
{
    step(Step::Next);
}

void FindBar::find_previous()
{
    step(Step::Previous);
}

bool FindBar::may_replace() const
{
    return m_editor && !m_editor->isReadOnly();
}

// Replaces the current match with the replacement, made a single line, as one step to undo. It
// then searches from the end of the inserted text, so the match after it becomes current.
void FindBar::replace_current()
{
    if (!may_replace())
        return;
    if (m_editor->is_loading()) {
        // The owner completes the load first, so the replacement is made
        // to the whole note.
        Q_EMIT m_editor->edit_while_loading();
    }
    flush_pending_search();
    // Without the cached text the matches may no longer fit the document, so they are found afresh
    // before one is replaced.
    if (!m_text)
        search_now();
    if (m_current < 0)
        return;
    QTextCursor cursor = cursor_over(m_editor->document(), m_matches[std::size_t(m_current)]);
    cursor.beginEditBlock();
    cursor.insertText(FindMatches::single_line(m_replacement->text()));
    cursor.endEditBlock();
    // The next match is the first after the replacement.
    search_now(cursor.position());
    // The new current match is selected and scrolled to, whether or not the search itself selected
    // it.
    select_current();
}

void FindBar::replace_all()
{
    if (!may_replace())
        return;
    if (m_editor->is_loading())
        Q_EMIT m_editor->edit_while_loading();
    flush_pending_search();
    if (!m_text)
        search_now();
    // The count is taken before replacing: the search afterwards finds only what is left, which
    // can include matches the replacement itself made.
    const int replaced = match_count();
    if (replaced > 0) {
        const QString replacement = FindMatches::single_line(m_replacement->text());
        QTextCursor cursor(m_editor->document());
        // From the last to the first, so every match still lies where it
        // was found; one edit block is one step to undo.
        cursor.beginEditBlock();
        for (auto match = m_matches.rbegin(); match != m_matches.rend(); ++match) {
            cursor.setPosition(int(match->from));
            cursor.setPosition(int(match->to), QTextCursor::KeepAnchor);
            cursor.insertText(replacement);
        }
        cursor.endEditBlock();
        search_now();
    }
    // Reported even when nothing was replaced, as zero matches.
    const QString done = replaced == 1 ? QStringLiteral("Se reemplazó 1 coincidencia")
                                       : QStringLiteral("Se reemplazaron %1 coincidencias").arg(replaced);
    m_count->setText(done);
    Q_EMIT status_message(done, 5000);
}

// Shows "n de m" with the current match counted from one, nothing for an empty query, and enables
// stepping only while there are matches.
void FindBar::update_count()
{
    if (query().isEmpty())
        m_count->clear();
    else if (m_matches.empty())
        m_count->setText(QStringLiteral("Sin resultados"));
    else
        m_count->setText(QStringLiteral("%1 de %2").arg(m_current + 1).arg(m_matches.size()));
    m_previous->setEnabled(!m_matches.empty());
    m_next->setEnabled(!m_matches.empty());
}

void FindBar::update_replace_enabled()
{
    // Read mode keeps the note as it is: finding still works.
    const bool editable = may_replace();
    m_replacement->setEnabled(editable);
    m_replace->setEnabled(editable);
    m_replace_all->setEnabled(editable);
}

// Handles key presses in the editor, the query field and the replacement field; every other event
// goes on to QWidget.
bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_editor.data()) {
        // Escape in the editor closes the bar, unless it closes the list
        // of notes to link first.
        const LinkCompleter *completer = m_editor->link_completer();
        if (m_open && plain_escape(key) && !(completer && completer->is_open())) {
            close_bar();
            return true;
        }
        // Every other key reaches the editor unchanged.
        return false;
    }
    if (plain_escape(key)) {
        close_bar();
        return true;
    }
    // Enter steps forward and Shift+Enter steps back; the key is consumed so the field does
    // nothing more with it.
    if (is_enter(key) && watched == m_query) {
        if (key->modifiers() & Qt::ShiftModifier)
            find_previous();
        else
            find_next();
        return true;
    }
    // Enter in the replacement field replaces only the current match.
    if (is_enter(key) && watched == m_replacement) {
        replace_current();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::keyPressEvent(QKeyEvent *event)
{
    // Escape on one of the bar's buttons.
    if (plain_escape(event)) {
        close_bar();
        return;
    }
    QWidget::keyPressEvent(event);
}
