#include "tabs/editor_area.h"

#include "storage/recovery_writer.h"

#include "base/app_settings.h"
#include "base/log_line.h"
#include "dialogs/modern_alert.h"
#include "dialogs/modern_confirm.h"
#include "editor/highlighter.h"
#include "editor/note_editor.h"
#include "storage/config_manager.h"
#include "storage/file_manager.h"
#include "storage/note_file_watch.h"
#include "storage/vault_error.h"
#include "tabs/title_editor.h"
#include "theme/themes.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

QString without_md(const QString &title)
{
    return title.endsWith(QLatin1String(".md")) ? title.chopped(3) : title;
}

QString centred_notice(const QString &heading, const QString &text = QString())
{
    QString html = QStringLiteral("<h1 style='color: gray; text-align: center; margin-top: 50px;'>%1</h1>")
                       .arg(heading.toHtmlEscaped());
    if (!text.isEmpty())
        html += QStringLiteral("<p style='color: gray; text-align: center;'>%1</p>").arg(text.toHtmlEscaped());
    return html;
}

} // namespace

EditorArea::EditorArea(FileManager *file_manager, QWidget *parent)
    : QWidget(parent)
    , m_fm(file_manager)
{
    choose_attachment = [](QWidget *dialog_parent) {
        return QFileDialog::getOpenFileName(dialog_parent, QStringLiteral("Adjuntar Archivo"));
    };
    setup_ui();
    m_recovery_timer.setSingleShot(true);
    m_recovery_timer.setInterval(recovery_delay_ms);
    connect(&m_recovery_timer, &QTimer::timeout, this, &EditorArea::write_recovery);
    connect(m_text_editor->document(), &QTextDocument::contentsChanged, this, &EditorArea::on_contents_changed);
    connect(m_text_editor->document(), &QTextDocument::modificationChanged, this, [this](bool modified) {
        if (!modified)
            drop_recovery();
    });
    m_watch = new NoteFileWatch(this);
    connect(m_watch, &NoteFileWatch::changed_outside, this, &EditorArea::on_changed_outside);
    connect(m_watch, &NoteFileWatch::deleted_outside, this, &EditorArea::on_deleted_outside);
}

EditorArea::~EditorArea()
{
    // The editor, a child, goes later and its document still reports
    // changes while it is taken down.
    disconnect(m_text_editor->document(), nullptr, this, nullptr);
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

    m_text_editor = new NoteEditor(m_fm, this);
    // Without a note there is nothing to type into: what is typed would
    // have nowhere to be saved.
    m_text_editor->setReadOnly(true);
    connect(m_title_edit, &TitleEditor::return_pressed, m_text_editor, qOverload<>(&QWidget::setFocus));
    connect(m_text_editor, &NoteEditor::status_message, this,
            [this](const QString &text) { Q_EMIT status_message(text, 4000); });
    apply_current_theme();

    layout->addWidget(m_title_edit);
    layout->addWidget(m_text_editor, 1);
}

MarkdownHighlighter *EditorArea::highlighter() const
{
    return m_text_editor->highlighter();
}

void EditorArea::set_file_manager(FileManager *file_manager)
{
    m_fm = file_manager;
    m_text_editor->fm = file_manager;
    clear();
    m_text_editor->document()->setBaseUrl(QUrl::fromLocalFile(file_manager->root_path() + QLatin1Char('/')));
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

// ---- Loading -----------------------------------------------------------------------

void EditorArea::load_note(const QString &note_id, bool is_folder, const QString &title)
{
    log_line(QStringLiteral("DEBUG: load_note called for %1. Async=True").arg(note_id));
    ++m_load;
    m_watch->stop();
    m_pending_chunks.clear();
    // Edits that never reached the file keep their recovery copy: the pane
    // lets go of it instead of removing it with the text it replaces.
    m_recovery_timer.stop();
    m_recovery_owned.reset();
    m_recovered_text.reset();
    m_unreadable = false;
    m_changed_outside = false;
    if (is_folder) {
        m_first_step_pending = false;
        m_restore_view.reset();
        m_current_note_id.reset();
        if (m_text_editor->is_loading)
            m_text_editor->set_loading_state(false);
        show_folder_placeholder(title);
        return;
    }
    m_current_note_id = note_id;
    ConfigManager config(m_fm->root_path());
    if (!config.save_config(QStringLiteral("last_opened_note"), note_id))
        log_line(QStringLiteral("Error saving last opened note: %1").arg(config.config_path()));

    m_title_edit->setPlainText(without_md(title));
    m_title_edit->setReadOnly(true);
    m_text_editor->setReadOnly(false);
    m_text_editor->setUpdatesEnabled(true);
    m_text_editor->setHtml(
        QStringLiteral("<div style='text-align: center; margin-top: 50px; color: #888;'><h2>Cargando...</h2></div>"));
    m_text_editor->set_loading_state(true);
    m_first_step_pending = true;
    const quint64 load = m_load;
    QTimer::singleShot(load_delay_ms, this, [this, load, note_id] { perform_load(load, note_id); });
}

void EditorArea::perform_load(quint64 load, const QString &note_id)
{
    if (load != m_load || m_current_note_id != note_id)
        return;
    m_first_step_pending = false;
    m_text_editor->current_note_path = note_id;
    const NoteReadResult read = m_fm->read_note_result(note_id);
    const QString folder = QFileInfo(m_fm->get_abs_path(note_id)).path();
    m_text_editor->document()->setBaseUrl(QUrl::fromLocalFile(folder + QLatin1Char('/')));

    if (read.status == NoteReadResult::Status::Unreadable) {
        // Nothing of it is shown, so nothing of it can be saved over it.
        m_unreadable = true;
        m_text_editor->setHtml(centred_notice(QStringLiteral("No se pudo leer esta nota"), read.error));
        m_text_editor->setReadOnly(true);
        Q_EMIT status_message(QStringLiteral("No se pudo leer «%1»: %2. Se muestra en modo de solo lectura.")
                                  .arg(note_name(), read.error),
                              10000);
        _finish_loading();
        return;
    }
    m_watch->watch(m_fm, note_id, read.text);
    QString text = m_recovered_text ? *m_recovered_text : read.text;
    text.remove(QChar::ObjectReplacementCharacter);
    log_line(QStringLiteral("DEBUG: No images to preload or list empty. Starting rendering directly."));
    _start_rendering(text);
}

void EditorArea::_start_rendering(const QString &text)
{
    m_text_editor->setUpdatesEnabled(false);
    m_pending_chunks.clear();
    for (qsizetype at = 0; at < text.size(); at += chunk_size)
        m_pending_chunks << text.mid(at, chunk_size);
    if (m_pending_chunks.isEmpty()) {
        m_text_editor->setPlainText(QString());
    } else {
        // Like every later chunk, the first is rendered on its own and goes
        // in as one piece: the text, its pictures and its tables are laid
        // out once, not once for each.
        m_text_editor->setPlainText(QString());
        m_text_editor->append_chunk(m_pending_chunks.takeFirst());
        m_text_editor->moveCursor(QTextCursor::Start); // a note opens at its top
    }
    m_text_editor->setUpdatesEnabled(true);
    schedule_next_chunk();
}

void EditorArea::_load_next_chunk()
{
    if (m_pending_chunks.isEmpty() || !m_current_note_id) {
        _finish_loading();
        return;
    }
    m_text_editor->append_chunk(m_pending_chunks.takeFirst());
    schedule_next_chunk();
}

void EditorArea::schedule_next_chunk()
{
    if (m_pending_chunks.isEmpty()) {
        _finish_loading();
        return;
    }
    // One chunk per pass of the event loop; a newer load or a clear ends the steps.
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
    QTimer::singleShot(backgrounds_delay_ms, m_text_editor, &NoteEditor::update_extra_selections);
    if (m_restore_view) {
        QTextCursor cursor(m_text_editor->document());
        cursor.setPosition(std::min(m_restore_view->first, m_text_editor->document()->characterCount() - 1));
        m_text_editor->setTextCursor(cursor);
        m_text_editor->verticalScrollBar()->setValue(m_restore_view->second);
        m_restore_view.reset();
        Q_EMIT status_message(QStringLiteral("«%1» cambió fuera de Nodra y se volvió a cargar.").arg(note_name()),
                              5000);
    } else if (m_recovered_text && !m_unreadable) {
        m_text_editor->document()->setModified(true);
        m_recovery_owned = m_current_note_id;
        Q_EMIT status_message(
            QStringLiteral("Se recuperaron los cambios sin guardar de «%1». Guárdala para conservarlos.")
                .arg(note_name()),
            8000);
    } else if (!m_unreadable) {
        Q_EMIT status_message(QStringLiteral("Nota cargada (completa)."), 2000);
    }
    m_recovered_text.reset();
    log_line(QStringLiteral("DEBUG: Loading finished. Emitting note_loaded(True)"));
    Q_EMIT note_loaded(true);
}

void EditorArea::complete_load_now()
{
    if (!is_loading() || !m_current_note_id)
        return;
    if (m_first_step_pending)
        perform_load(m_load, *m_current_note_id);
    while (!m_pending_chunks.isEmpty())
        m_text_editor->append_chunk(m_pending_chunks.takeFirst());
    ++m_load; // the step already queued has nothing left to do
    if (is_loading())
        _finish_loading();
}

bool EditorArea::is_loading() const
{
    return m_text_editor->is_loading;
}

// ---- Saving ------------------------------------------------------------------------

bool EditorArea::has_unsaved_changes() const
{
    return m_current_note_id && !m_unreadable && m_text_editor->document()->isModified();
}

std::optional<QString> EditorArea::save_current_note()
{
    if (!m_current_note_id)
        return std::nullopt;
    const QString title = m_title_edit->toPlainText();
    save();
    return title;
}

EditorArea::SaveOutcome EditorArea::save()
{
    if (!m_current_note_id)
        return SaveOutcome::NoNote;
    if (m_unreadable) {
        Q_EMIT status_message(QStringLiteral("«%1» no se pudo leer: no se guarda, para no dañarla.").arg(note_name()),
                              4000);
        return SaveOutcome::Refused;
    }
    if (!m_text_editor->document()->isModified()) {
        // Also while loading: the file is the whole note, the editor only part of it.
        Q_EMIT status_message(QStringLiteral("Sin cambios que guardar."), 2000);
        return SaveOutcome::Unchanged;
    }
    // Typed into a note still loading: the rest of it goes in first, so
    // what is written is the whole note.
    complete_load_now();
    if (m_changed_outside
        && !ModernConfirm::show(this, QStringLiteral("Cambios externos"),
                                QStringLiteral("«%1» cambió fuera de Nodra después de abrirla.\n"
                                               "¿Reemplazar esa versión con la que tienes abierta?")
                                    .arg(note_name()),
                                QStringLiteral("Reemplazar"), QStringLiteral("Cancelar"), ButtonRole::Danger)) {
        Q_EMIT status_message(QStringLiteral("No se guardó «%1»: cambió fuera de Nodra.").arg(note_name()), 5000);
        return SaveOutcome::Refused;
    }
    const QString text = m_text_editor->to_markdown();
    if (!m_fm->save_note(*m_current_note_id, text)) {
        Q_EMIT status_message(QStringLiteral("Error al guardar."), 2000);
        return SaveOutcome::Failed;
    }
    m_text_editor->document()->setModified(false);
    m_changed_outside = false;
    m_watch->set_known_text(text);
    Q_EMIT status_message(QStringLiteral("Guardado."), 2000);
    return SaveOutcome::Saved;
}

// ---- Other states ------------------------------------------------------------------

void EditorArea::show_folder_placeholder(const QString &title)
{
    m_title_edit->setPlainText(title);
    m_title_edit->setReadOnly(true);
    m_text_editor->setHtml(
        centred_notice(QStringLiteral("Carpeta: %1").arg(title), QStringLiteral("Esta es una carpeta.")));
    m_text_editor->setReadOnly(true);
}

void EditorArea::clear()
{
    ++m_load;
    m_first_step_pending = false;
    m_watch->stop();
    m_pending_chunks.clear();
    m_current_note_id.reset();
    m_restore_view.reset();
    m_unreadable = false;
    m_changed_outside = false;
    if (m_text_editor->is_loading)
        m_text_editor->set_loading_state(false);
    m_title_edit->clear();
    m_text_editor->clear();
    m_text_editor->current_note_path.clear();
    m_text_editor->setReadOnly(true);
}

void EditorArea::set_recovery_writer(std::shared_ptr<RecoveryWriter> writer)
{
    m_recovery = std::move(writer);
    if (!m_recovery)
        m_recovery_timer.stop();
}

void EditorArea::drop_recovery()
{
    m_recovery_timer.stop();
    if (m_recovery && m_recovery_owned)
        m_recovery->remove(m_fm->root_path(), *m_recovery_owned);
    m_recovery_owned.reset();
}

void EditorArea::load_recovered(const QString &note_id, const QString &title, const QString &text)
{
    load_note(note_id, false, title);
    m_recovered_text = text;
}

void EditorArea::on_contents_changed()
{
    if (m_recovery && has_unsaved_changes())
        m_recovery_timer.start();
}

// The copy is what a save would write, taken from the document here; the
// writer's thread puts it on disk.
void EditorArea::write_recovery()
{
    if (!m_recovery || !has_unsaved_changes())
        return;
    if (is_loading()) {
        m_recovery_timer.start();
        return;
    }
    m_recovery_owned = m_current_note_id;
    m_recovery->write(m_fm->root_path(), *m_current_note_id, m_text_editor->to_markdown());
}

void EditorArea::follow_note_id(const QString &note_id)
{
    if (!m_current_note_id || *m_current_note_id == note_id)
        return;
    if (m_recovery_owned == m_current_note_id) {
        drop_recovery();
        if (has_unsaved_changes())
            m_recovery_timer.start();
    }
    m_current_note_id = note_id;
    m_text_editor->current_note_path = note_id;
    m_title_edit->setPlainText(without_md(note_id.section(QLatin1Char('/'), -1)));
    const QString folder = QFileInfo(m_fm->get_abs_path(note_id)).path();
    m_text_editor->document()->setBaseUrl(QUrl::fromLocalFile(folder + QLatin1Char('/')));
    if (m_watch->is_watching())
        m_watch->follow(note_id);
}

QString EditorArea::note_name() const
{
    return m_current_note_id ? without_md(m_current_note_id->section(QLatin1Char('/'), -1)) : QString();
}

// ---- Changes made by other programs ------------------------------------------------

void EditorArea::on_changed_outside(const QString &)
{
    if (!m_current_note_id)
        return;
    if (!has_unsaved_changes()) {
        m_restore_view
            = std::make_pair(m_text_editor->textCursor().position(), m_text_editor->verticalScrollBar()->value());
        const QString title = m_title_edit->toPlainText();
        load_note(*m_current_note_id, false, title);
        return;
    }
    m_changed_outside = true;
    Q_EMIT status_message(
        QStringLiteral("«%1» cambió fuera de Nodra. Al guardar se preguntará si reemplazar esa versión.")
            .arg(note_name()),
        8000);
}

void EditorArea::on_deleted_outside()
{
    if (!m_current_note_id)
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
    m_text_editor->document()->setModified(true);
    save();
}

// ---- Attachments and the wheel ---------------------------------------------------------

void EditorArea::attach_file()
{
    if (!m_current_note_id || m_unreadable) {
        ModernAlert::show(this, QStringLiteral("Sin Selección"),
                          QStringLiteral("Por favor seleccione una nota para adjuntar el archivo."));
        return;
    }
    const QString path = choose_attachment(this);
    if (path.isEmpty())
        return;
    QString error;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
    } else {
        const QByteArray bytes = file.readAll();
        const QString name = QFileInfo(path).fileName();
        try {
            const QString stored = QDir::fromNativeSeparators(m_fm->save_image(bytes, name));
            m_text_editor->textCursor().insertText(QStringLiteral("[%1](%2)").arg(name, stored));
            return;
        } catch (const VaultError &failure) {
            error = failure.message();
        }
    }
    ModernAlert::show(this, QStringLiteral("Error"), QStringLiteral("No se pudo adjuntar el archivo: %1").arg(error));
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
