/*
 * Keeps a permanent status-bar label showing the word and character count of the current tab's
 * note, or of its selection. The controller follows the current editor as the note or tab changes,
 * reconnecting to its document and selection. Edits only schedule a recount on a single-shot
 * timer: zero delay for short notes, long_note_interval_ms from long_note_characters on.
 */
#include "window/word_count_controller.h"

#include "editor/note_editor.h"
#include "editor/text_count.h"
#include "tabs/tabbed_editor_area.h"

#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextDocument>

WordCountController::WordCountController(QStatusBar &status_bar, TabbedEditorArea &tabs, QObject *parent)
    : QObject(parent)
    , m_tabs(tabs)
{
    // Parented to the status bar; m_label is a QPointer, so the destructor's delete is harmless if
    // the bar has already deleted it.
    m_label = new QLabel(&status_bar);
    m_label->setAccessibleName(QStringLiteral("Recuento de palabras"));
    status_bar.addPermanentWidget(m_label);
    m_throttle.setSingleShot(true);
    connect(&m_throttle, &QTimer::timeout, this, &WordCountController::update_now);
    // Both signals lead here, because a tab switch and a new note in the same tab each change the
    // editor or the text.
    connect(&tabs, &TabbedEditorArea::current_note_changed, this, &WordCountController::follow_current_editor);
    connect(tabs.tab_widget(), &QTabWidget::currentChanged, this, &WordCountController::follow_current_editor);
    follow_current_editor();
}

WordCountController::~WordCountController()
{
    delete m_label;
}

QString WordCountController::text_for(int words, int characters)
{
    return QStringLiteral("%1 %2 · %3 %4")
        .arg(words)
        .arg(words == 1 ? QStringLiteral("palabra") : QStringLiteral("palabras"))
        .arg(characters)
        .arg(characters == 1 ? QStringLiteral("carácter") : QStringLiteral("caracteres"));
}

void WordCountController::follow_current_editor()
{
    NoteEditor *editor = m_tabs.text_editor();
    // Connections are replaced only when the editor itself changes, so a repeated signal does not
    // stack up duplicate connections.
    if (editor != m_editor) {
        for (const QMetaObject::Connection &connection : std::as_const(m_connections))
            disconnect(connection);
        m_connections.clear();
        m_editor = editor;
        if (editor) {
            m_connections << connect(editor->document(), &QTextDocument::contentsChanged, this,
                                     &WordCountController::schedule)
                          << connect(editor, &QTextEdit::selectionChanged, this, &WordCountController::schedule);
        }
    }
    // A pending recount is dropped, because the count below is already fresh.
    m_throttle.stop();
    update_now();
}

void WordCountController::schedule()
{
    // Counted from the event loop, never inside the change: a document also
    // changes while its tab is being torn down.
    if (m_throttle.isActive())
        return;
    // Example: a note with 25000 characters waits 300 ms; a short one gets 0 ms, which still runs
    // from the event loop.
    const bool long_note = !m_editor || m_editor->document()->characterCount() >= long_note_characters;
    m_throttle.start(long_note ? long_note_interval_ms : 0);
}

void WordCountController::update_now()
{
    // The label is hidden for an empty tab or a page without a note id.
    const bool shows_note
        = m_editor && m_tabs.get_current_editor() && m_tabs.get_current_editor()->current_note_id().has_value();
    m_label->setVisible(shows_note);
    if (!shows_note)
        return;
    const QTextCursor cursor = m_editor->textCursor();
    const TextCount count
        = TextCount::of(cursor.hasSelection() ? cursor.selectedText() : m_editor->document()->toPlainText());
    m_label->setText(text_for(count.words, count.characters));
}
