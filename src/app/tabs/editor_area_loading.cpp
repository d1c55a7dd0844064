// Loading a note into the pane: read on a worker, the first screen first,
// then the rest a piece per pass of the event loop, so a long note never
// freezes the window.
#include "tabs/editor_area.h"

#include "base/background.h"
#include "base/log_line.h"
#include "editor/markdown_line_styler.h"
#include "editor/note_editor.h"
#include "storage/file_manager.h"
#include "storage/note_title.h"
#include "tabs/title_editor.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>

void EditorArea::drop_load_under_way()
{
    ++m_load; // steps already queued find a newer number and stop
    m_first_step_pending = false;
    m_reading = false;
    m_pending = LoadSlices();
    stop_lexing_ahead();
    m_recovered_text.reset();
    m_read_text.reset();
    m_shown_head.reset();
}

void EditorArea::start_lexing_ahead(const QString &text)
{
    // The rest's code blocks are lexed on a worker, ahead of the pieces that
    // bring them: the lexers are the dearest part of styling a line. Not
    // before the first screen is in: the two processors of a small machine
    // may be halves of one core, and the worker would slow it.
    stop_lexing_ahead();
    if (m_pending.done())
        return;
    m_stop_lexing = std::make_shared<std::atomic_bool>(false);
    MarkdownLineStyler::start_lex_ahead(text, m_stop_lexing);
}

void EditorArea::stop_lexing_ahead()
{
    if (m_stop_lexing)
        m_stop_lexing->store(true);
    m_stop_lexing.reset();
}

void EditorArea::load_note(const QString &note_id, bool is_folder, const QString &title)
{
    log_line(QStringLiteral("DEBUG: load_note called for %1. Async=True").arg(note_id));
    drop_load_under_way();
    if (is_folder) {
        release_document();
        m_restore_view.reset();
        if (m_text_editor->is_loading())
            m_text_editor->set_loading_state(false);
        show_folder_placeholder(title);
        return;
    }
    take_document(note_id);
    m_workspace.remember_last_note(note_id);
    begin_loading(title);
}

void EditorArea::begin_loading(const QString &title)
{
    m_title_edit->setPlainText(NoteTitle::of(title));
    m_title_edit->setReadOnly(true);
    m_text_editor->setReadOnly(false);
    m_text_editor->setUpdatesEnabled(true);
    m_text_editor->setHtml(
        QStringLiteral("<div style='text-align: center; margin-top: 50px; color: #888;'><h2>Cargando...</h2></div>"));
    m_text_editor->set_loading_state(true);
    m_document->begin_load();
    m_first_step_pending = true;
    const quint64 load = m_load;
    // Deferred, so that a click answers at once; the first screen follows
    // in the next pass.
    QTimer::singleShot(0, this, [this, load] { perform_load(load); });
}

void EditorArea::perform_load(quint64 load)
{
    // The id is the document's own: a rename while the load waited is followed.
    if (load != m_load || !m_document)
        return;
    m_first_step_pending = false;
    m_reading = true;
    // A long note takes a while to read and decode: a worker does it, and
    // the window goes on answering meanwhile. The store is shared, so it
    // outlives a vault closed meanwhile; a newer load or a closed pane
    // finds the answer stale.
    const std::shared_ptr<const FileManager> store = m_workspace.shared_store();
    const QString note_id = m_document->note_id();
    const QPointer<EditorArea> pane(this);
    const bool show_head = !m_recovered_text;
    Background::run(Background::shared_pool(), [store, note_id, pane, load, show_head] {
        const auto answer = [&](auto show) {
            Background::deliver(pane, [load, show = std::move(show)](EditorArea &area) {
                if (load == area.m_load && area.m_reading && area.m_document)
                    show(area);
            });
        };
        // The top of a long note first: its first screen does not wait
        // for the whole file to be read and decoded.
        if (show_head) {
            if (std::optional<QString> head = store->read_note_head(note_id, head_bytes))
                answer([head = *std::move(head)](EditorArea &area) { area.show_head(head); });
        }
        NoteReadResult read = store->read_note_result(note_id);
        answer([read = std::move(read)](EditorArea &area) { area.show_read(read); });
    });
}

qsizetype EditorArea::first_screen_chars() const
{
    // Enough for the lines the editor shows, and no more: the rest follows
    // a piece per pass.
    const int lines = m_text_editor->viewport()->height() / std::max(1, m_text_editor->fontMetrics().lineSpacing());
    return LoadSlices::first_screen_chars(lines + 1);
}

void EditorArea::show_head(QString head)
{
    if (!m_pending.done() || m_shown_head)
        return;
    head.remove(QChar::ObjectReplacementCharacter);
    const qsizetype end = LoadSlices::cut_point(head, 0, first_screen_chars());
    // Only what the head holds whole: the piece must end where the note's
    // own text goes on.
    if (end >= head.size())
        return;
    m_text_editor->set_note_path(m_document->note_id());
    set_base_url(m_document->note_id());
    m_shown_head = head.left(end);
    show_first_screen(*m_shown_head);
}

void EditorArea::show_read(const NoteReadResult &read)
{
    m_reading = false;
    const std::optional<QString> head = std::exchange(m_shown_head, std::nullopt);
    const QString note_id = m_document->note_id();
    m_text_editor->set_note_path(note_id);
    set_base_url(note_id);

    if (read.status == NoteReadResult::Status::Unreadable) {
        // Nothing of it is shown, so nothing of it can be saved over it.
        m_recovered_text.reset();
        m_text_editor->setHtml(centred_notice(QStringLiteral("No se pudo leer esta nota"), read.error));
        m_text_editor->setReadOnly(true);
        m_text_editor->document()->setModified(false);
        m_document->set_unreadable();
        Q_EMIT status_message(QStringLiteral("No se pudo leer «%1»: %2. Se muestra en modo de solo lectura.")
                                  .arg(note_name(), read.error),
                              10000);
        _finish_loading();
        return;
    }
    if (read.status == NoteReadResult::Status::Ok)
        m_read_text = read.text;
    QString text = m_recovered_text ? *m_recovered_text : read.text;
    text.remove(QChar::ObjectReplacementCharacter);
    if (head && !m_recovered_text && text.startsWith(*head)) {
        // The top on screen is the note's own: the rest follows it.
        m_pending = LoadSlices(text, head->size());
        start_lexing_ahead(text);
        schedule_next_chunk();
        return;
    }
    _start_rendering(text);
}

void EditorArea::_start_rendering(const QString &text)
{
    m_pending = LoadSlices(text);
    show_first_screen(m_pending.take(first_screen_chars()));
    start_lexing_ahead(text);
    schedule_next_chunk();
}

void EditorArea::_load_next_chunk()
{
    if (m_pending.done() || !m_document) {
        _finish_loading();
        return;
    }
    append_piece(m_pending.take(m_pending.next_target()));
    schedule_next_chunk();
}

void EditorArea::append_piece(const QString &piece)
{
    QElapsedTimer clock;
    clock.start();
    m_text_editor->append_chunk(piece);
    m_pending.record(piece.size(), double(clock.nsecsElapsed()) / 1e6);
}

void EditorArea::show_first_screen(const QString &piece)
{
    // Like every later piece, the first is rendered on its own and goes in
    // whole: the text, its pictures and its tables are laid out once, not
    // once for each.
    m_text_editor->setUpdatesEnabled(false);
    m_text_editor->setPlainText(QString());
    m_text_editor->document()->setModified(false);
    if (!piece.isEmpty()) {
        append_piece(piece);
        m_text_editor->moveCursor(QTextCursor::Start); // a note opens at its top
    }
    m_text_editor->setUpdatesEnabled(true);
}

void EditorArea::schedule_next_chunk()
{
    if (m_pending.done()) {
        _finish_loading();
        return;
    }
    // One piece per pass of the event loop; a newer load or a clear ends the steps.
    const quint64 load = m_load;
    QTimer::singleShot(0, this, [this, load] {
        if (load == m_load)
            _load_next_chunk();
    });
}

void EditorArea::_finish_loading()
{
    if (m_text_editor->is_loading())
        m_text_editor->set_loading_state(false);
    stop_lexing_ahead();
    QTimer::singleShot(backgrounds_delay_ms, m_text_editor, &NoteEditor::update_extra_selections);
    const bool readable = m_document && m_document->load_state() != NoteDocument::LoadState::Unreadable;
    if (m_document && readable) {
        if (m_recovered_text)
            m_document->finish_recovered_load(m_read_text);
        else
            m_document->finish_load(m_read_text.value_or(QString()));
    }
    if (m_restore_view) {
        QTextCursor cursor(m_text_editor->document());
        cursor.setPosition(std::min(m_restore_view->first, m_text_editor->document()->characterCount() - 1));
        m_text_editor->setTextCursor(cursor);
        m_text_editor->verticalScrollBar()->setValue(m_restore_view->second);
        m_restore_view.reset();
        Q_EMIT status_message(QStringLiteral("«%1» cambió fuera de Nodra y se volvió a cargar.").arg(note_name()),
                              5000);
    } else if (m_recovered_text && readable) {
        Q_EMIT status_message(
            QStringLiteral("Se recuperaron los cambios sin guardar de «%1». Guárdala para conservarlos.")
                .arg(note_name()),
            8000);
    } else if (readable) {
        Q_EMIT status_message(QStringLiteral("Nota cargada (completa)."), 2000);
    }
    m_recovered_text.reset();
    m_read_text.reset();
    m_shown_head.reset();
    log_line(QStringLiteral("DEBUG: Loading finished. Emitting note_loaded(True)"));
    Q_EMIT note_loaded();
}

void EditorArea::complete_load_now()
{
    if (!is_loading() || !m_document)
        return;
    // The text is needed now: read here what the worker may not have read yet.
    if (m_first_step_pending || m_reading) {
        m_first_step_pending = false;
        show_read(m_workspace.store().read_note_result(m_document->note_id()));
    }
    if (!m_pending.done())
        m_text_editor->append_chunk(m_pending.take_rest());
    ++m_load; // the step already queued has nothing left to do
    if (is_loading())
        _finish_loading();
}

bool EditorArea::is_loading() const
{
    return m_text_editor->is_loading();
}
