#include "tabs/editor_area.h"

#include "base/app_settings.h"
#include "base/background.h"
#include "base/log_line.h"
#include "dialogs/modern_alert.h"
#include "dialogs/modern_confirm.h"
#include "editor/attachments.h"
#include "editor/highlighter.h"
#include "editor/markdown_line_styler.h"
#include "editor/note_editor.h"
#include "storage/file_manager.h"
#include "storage/note_title.h"
#include "storage/vault_error.h"
#include "tabs/empty_pane_hint.h"
#include "tabs/title_editor.h"
#include "theme/themes.h"
#include "workspace/workspace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

QString centred_notice(const QString &heading, const QString &text = QString())
{
    QString html = QStringLiteral("<h1 style='color: gray; text-align: center; margin-top: 50px;'>%1</h1>")
                       .arg(heading.toHtmlEscaped());
    if (!text.isEmpty())
        html += QStringLiteral("<p style='color: gray; text-align: center;'>%1</p>").arg(text.toHtmlEscaped());
    return html;
}

} // namespace

EditorArea::EditorArea(Workspace &workspace, QWidget *parent)
    : QWidget(parent)
    , m_workspace(workspace)
{
    choose_attachment = [](QWidget *dialog_parent) {
        return QFileDialog::getOpenFileName(dialog_parent, QStringLiteral("Adjuntar Archivo"));
    };
    setup_ui();
    m_text_editor->document()->setBaseUrl(QUrl::fromLocalFile(workspace.store().root_path() + QLatin1Char('/')));
}

EditorArea::~EditorArea()
{
    // The workspace's record of the document goes with the view.
    release_document();
    stop_lexing_ahead();
}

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

void EditorArea::setup_ui()
{
    setAccessibleName(QStringLiteral("Panel de la nota"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_title_edit = new TitleEditor(this);
    m_title_edit->setObjectName(QStringLiteral("TitleEdit"));
    m_title_edit->setPlaceholderText(QStringLiteral("Título"));
    QFont title_font = m_title_edit->font();
    title_font.setPointSize(24);
    title_font.setBold(true);
    m_title_edit->setFont(title_font);
    m_title_edit->setReadOnly(true);
    m_title_edit->installEventFilter(this);

    m_text_editor = new NoteEditor(&m_workspace.store(), this);
    // Without a note there is nothing to type into: what is typed would
    // have nowhere to be saved.
    m_text_editor->setReadOnly(true);
    m_hint = new EmptyPaneHint(*m_text_editor);
    connect(m_title_edit, &TitleEditor::return_pressed, m_text_editor, qOverload<>(&QWidget::setFocus));
    connect(m_text_editor, &NoteEditor::status_message, this,
            [this](const QString &text) { Q_EMIT status_message(text, 4000); });
    // The user's first edit of a note still arriving: the rest of it goes
    // in first, so no loaded chunk ever lands after (or inside) an edit.
    connect(m_text_editor, &NoteEditor::edit_while_loading, this, &EditorArea::complete_load_now);
    apply_current_theme();

    layout->addWidget(m_title_edit);
    layout->addWidget(m_text_editor, 1);
}

MarkdownHighlighter *EditorArea::highlighter() const
{
    return m_text_editor->highlighter();
}

void EditorArea::apply_current_theme()
{
    switch_theme(AppSettings::theme());
}

void EditorArea::switch_theme(const QString &theme, const std::optional<QString> &text_color,
                              const std::optional<QString> &global_bg)
{
    // Re-styling a long note takes a while; a tab behind another one takes
    // its theme when it is shown, so that switching themes with many tabs
    // open costs one tab.
    m_pending_theme = PendingTheme{theme, AppSettings::custom_colors().editor_bg, text_color, global_bg};
    if (isVisible())
        apply_pending_theme();
    m_title_edit->setStyleSheet(
        ThemeManager::get_title_style(theme, global_bg.value_or(QString()), text_color.value_or(QString())));
}

void EditorArea::apply_pending_theme()
{
    if (!m_pending_theme)
        return;
    const PendingTheme look = std::move(*m_pending_theme);
    m_pending_theme.reset();
    m_text_editor->apply_theme(look.theme, look.editor_bg, look.text_color, look.global_bg);
}

void EditorArea::showEvent(QShowEvent *event)
{
    apply_pending_theme();
    QWidget::showEvent(event);
}

// ---- The document shown ------------------------------------------------------------

void EditorArea::take_document(const QString &note_id)
{
    if (m_document && m_document->note_id() == note_id)
        return;
    release_document();
    m_hint->hide();
    m_document = m_workspace.open_document(note_id, m_text_editor->document());
    m_document->complete_load = [this] { complete_load_now(); };
    m_document->confirm_replace = [this] { return confirm_replace_outside_change(); };
    connect(m_document, &NoteDocument::status_message, this, &EditorArea::status_message);
    connect(m_document, &NoteDocument::note_id_changed, this, &EditorArea::on_note_id_changed);
    connect(m_document, &NoteDocument::reload_wanted, this, &EditorArea::reload_from_disk);
    connect(m_document, &NoteDocument::deleted_outside, this, &EditorArea::on_deleted_outside);
}

void EditorArea::release_document()
{
    if (!m_document)
        return;
    NoteDocument *document = m_document;
    m_document = nullptr;
    disconnect(document, nullptr, this, nullptr);
    m_workspace.close_document(document);
}

std::optional<QString> EditorArea::current_note_id() const
{
    return m_document ? std::optional<QString>(m_document->note_id()) : std::nullopt;
}

bool EditorArea::can_edit() const
{
    return m_document && m_document->load_state() != NoteDocument::LoadState::Unreadable;
}

bool EditorArea::has_unsaved_changes() const
{
    return m_document && m_document->is_modified();
}

void EditorArea::on_note_id_changed(const QString &note_id)
{
    m_text_editor->current_note_path = note_id;
    m_title_edit->setPlainText(NoteTitle::of(note_id));
    set_base_url(note_id);
    Q_EMIT note_id_changed(note_id);
}

void EditorArea::set_base_url(const QString &note_id)
{
    const QString folder = QFileInfo(m_workspace.store().get_abs_path(note_id)).path();
    m_text_editor->document()->setBaseUrl(QUrl::fromLocalFile(folder + QLatin1Char('/')));
}

// ---- Loading -----------------------------------------------------------------------

void EditorArea::load_note(const QString &note_id, bool is_folder, const QString &title)
{
    log_line(QStringLiteral("DEBUG: load_note called for %1. Async=True").arg(note_id));
    drop_load_under_way();
    if (is_folder) {
        release_document();
        m_restore_view.reset();
        if (m_text_editor->is_loading)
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
    m_text_editor->current_note_path = m_document->note_id();
    set_base_url(m_document->note_id());
    m_shown_head = head.left(end);
    show_first_screen(*m_shown_head);
}

void EditorArea::show_read(const NoteReadResult &read)
{
    m_reading = false;
    const std::optional<QString> head = std::exchange(m_shown_head, std::nullopt);
    const QString note_id = m_document->note_id();
    m_text_editor->current_note_path = note_id;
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
    if (m_text_editor->is_loading)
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
    Q_EMIT note_loaded(true);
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
    return m_text_editor->is_loading;
}

// ---- Saving ------------------------------------------------------------------------

std::optional<QString> EditorArea::save_current_note()
{
    if (!m_document)
        return std::nullopt;
    const QString title = m_title_edit->toPlainText();
    save();
    return title;
}

EditorArea::SaveOutcome EditorArea::save()
{
    if (!m_document)
        return SaveOutcome::NoNote;
    const NoteDocument::SaveResult result = m_document->save();
    if (result.outcome == SaveOutcome::Unchanged)
        Q_EMIT status_message(QStringLiteral("Sin cambios que guardar."), 2000);
    return result.outcome;
}

bool EditorArea::confirm_replace_outside_change()
{
    return ModernConfirm::show(this, QStringLiteral("Cambios externos"),
                               QStringLiteral("«%1» cambió fuera de Nodra después de abrirla.\n"
                                              "¿Reemplazar esa versión con la que tienes abierta?")
                                   .arg(note_name()),
                               QStringLiteral("Reemplazar"), QStringLiteral("Cancelar"), ButtonRole::Danger);
}

// ---- Other states ------------------------------------------------------------------

void EditorArea::show_folder_placeholder(const QString &title)
{
    m_hint->hide();
    m_title_edit->setPlainText(title);
    m_title_edit->setReadOnly(true);
    m_text_editor->setHtml(
        centred_notice(QStringLiteral("Carpeta: %1").arg(title), QStringLiteral("Esta es una carpeta.")));
    m_text_editor->setReadOnly(true);
    m_text_editor->document()->setModified(false);
}

void EditorArea::clear()
{
    drop_load_under_way();
    m_restore_view.reset();
    release_document();
    if (m_text_editor->is_loading)
        m_text_editor->set_loading_state(false);
    m_title_edit->clear();
    m_text_editor->clear();
    m_text_editor->document()->setModified(false);
    m_text_editor->current_note_path.clear();
    m_text_editor->setReadOnly(true);
    m_hint->show();
}

void EditorArea::load_recovered(const QString &note_id, const QString &title, const QString &text)
{
    load_note(note_id, false, title);
    m_recovered_text = text;
}

QString EditorArea::note_name() const
{
    return m_document ? m_document->title() : QString();
}

// ---- Changes made by other programs ------------------------------------------------

void EditorArea::reload_from_disk()
{
    if (!m_document || has_unsaved_changes())
        return;
    m_restore_view
        = std::make_pair(m_text_editor->textCursor().position(), m_text_editor->verticalScrollBar()->value());
    drop_load_under_way();
    begin_loading(m_title_edit->toPlainText());
}

void EditorArea::on_deleted_outside()
{
    if (!m_document || m_document->load_state() == NoteDocument::LoadState::Unreadable)
        return;
    if (has_unsaved_changes()) {
        Q_EMIT status_message(
            QStringLiteral("«%1» se eliminó fuera de Nodra; al guardar se creará de nuevo.").arg(note_name()), 8000);
        return;
    }
    if (!ModernConfirm::show(
            this, QStringLiteral("Nota eliminada"),
            QStringLiteral("«%1» se eliminó fuera de Nodra.\n¿Guardarla de nuevo con el texto abierto?")
                .arg(note_name()),
            QStringLiteral("Guardar"), QStringLiteral("No guardar"))) {
        Q_EMIT status_message(QStringLiteral("«%1» ya no existe en el disco.").arg(note_name()), 5000);
        return;
    }
    // The dialog ran an event loop: the note may have been closed meanwhile.
    if (!m_document)
        return;
    m_text_editor->document()->setModified(true);
    save();
}

// ---- Attachments and the wheel ---------------------------------------------------------

void EditorArea::attach_file()
{
    if (!can_edit() || m_text_editor->isReadOnly()) {
        ModernAlert::show(this, QStringLiteral("Sin Selección"),
                          QStringLiteral("Por favor seleccione una nota para adjuntar el archivo."));
        return;
    }
    const QPointer<NoteDocument> document = m_document;
    const QString path = choose_attachment(this);
    // The dialog ran an event loop: the note may have been closed, reloaded
    // or put in read mode meanwhile, and a link needs the whole note.
    if (path.isEmpty() || !document || document != m_document || !can_edit() || m_text_editor->isReadOnly())
        return;
    complete_load_now();
    const Attachments::Outcome outcome = Attachments::attach(m_workspace.store(), path);
    if (outcome.link) {
        m_text_editor->textCursor().insertText(*outcome.link);
        return;
    }
    ModernAlert::show(this, QStringLiteral("Error"),
                      QStringLiteral("No se pudo adjuntar el archivo: %1").arg(outcome.error));
}

bool EditorArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_title_edit && event->type() == QEvent::Wheel) {
        m_text_editor->manual_scroll(static_cast<QWheelEvent *>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EditorArea::wheelEvent(QWheelEvent *event)
{
    m_text_editor->manual_scroll(event);
    event->accept();
}
