#include "workspace/note_document.h"

#include "editor/markdown_serializer.h"
#include "storage/atomic_write.h"
#include "storage/file_manager.h"
#include "storage/note_file_watch.h"
#include "storage/note_title.h"
#include "storage/recovery_writer.h"
#include "workspace/workspace.h"

#include <QTextDocument>

NoteDocument::NoteDocument(Workspace &workspace, const QString &note_id, QTextDocument *text)
    : m_workspace(workspace)
    , m_note_id(note_id)
    , m_text(text)
    , m_watch(new NoteFileWatch(this))
{
    m_recovery_timer.setSingleShot(true);
    m_recovery_timer.setInterval(recovery_delay_ms);
    connect(&m_recovery_timer, &QTimer::timeout, this, &NoteDocument::write_recovery);
    connect(m_watch, &NoteFileWatch::changed_outside, this, &NoteDocument::on_changed_outside);
    connect(m_watch, &NoteFileWatch::deleted_outside, this, &NoteDocument::deleted_outside);
    if (m_text) {
        connect(m_text, &QTextDocument::contentsChanged, this, &NoteDocument::on_contents_changed);
        connect(m_text, &QTextDocument::modificationChanged, this, [this](bool modified) {
            if (!modified)
                drop_recovery();
        });
    }
}

NoteDocument::~NoteDocument()
{
    // Edits that never reached the file keep their recovery copy: the
    // document lets go of it instead of removing it with the text.
    m_recovery_timer.stop();
    if (m_text)
        disconnect(m_text, nullptr, this, nullptr);
}

QString NoteDocument::title() const
{
    return NoteTitle::of(m_note_id);
}

bool NoteDocument::is_modified() const
{
    return m_text && m_load_state != LoadState::Unreadable && m_text->isModified();
}

void NoteDocument::begin_load()
{
    m_load_state = LoadState::Loading;
    m_changed_outside = false;
    m_watch->stop();
    m_recovery_timer.stop();
    m_recovery_owned.reset();
    if (m_text)
        m_text->setModified(false);
}

void NoteDocument::finish_load(const QString &disk_text)
{
    m_load_state = LoadState::Ready;
    m_watch->watch(&m_workspace.store(), m_note_id, disk_text);
    // Typed while the rest of the note arrived: the copy can be taken now.
    if (is_modified() && m_workspace.recoveries())
        m_recovery_timer.start();
}

void NoteDocument::finish_recovered_load(const std::optional<QString> &disk_text)
{
    m_load_state = LoadState::Ready;
    if (disk_text)
        m_watch->watch(&m_workspace.store(), m_note_id, *disk_text);
    if (m_text)
        m_text->setModified(true);
    m_recovery_owned = m_note_id;
}

void NoteDocument::set_unreadable()
{
    m_load_state = LoadState::Unreadable;
    m_recovery_timer.stop();
    m_watch->watch(&m_workspace.store(), m_note_id, std::nullopt);
}

NoteDocument::SaveResult NoteDocument::save()
{
    if (!m_text)
        return {SaveOutcome::NoNote, {}};
    if (!is_modified())
        return {SaveOutcome::Unchanged, {}};
    // Typed into a note still loading: the rest of it goes in first, so
    // what is written is the whole note.
    if (m_load_state == LoadState::Loading && complete_load)
        complete_load();
    // The load may have found the note unreadable: nothing of it is saved.
    if (!is_modified() || m_load_state != LoadState::Ready)
        return {SaveOutcome::Unchanged, {}};
    if (m_changed_outside && !(confirm_replace && confirm_replace())) {
        Q_EMIT status_message(QStringLiteral("No se guardó «%1»: cambió fuera de Nodra.").arg(title()), 5000);
        return {SaveOutcome::Refused, QStringLiteral("cambió fuera de Nodra")};
    }
    const QString markdown = MarkdownSerializer::to_markdown(m_text);
    if (const Result<void> saved = m_workspace.store().save_note(m_note_id, markdown); !saved) {
        // A note kept read-only is refused on purpose: the user is told why.
        if (saved.message() == read_only_error())
            Q_EMIT status_message(
                QStringLiteral("No se guardó «%1»: el archivo es de solo lectura. Los cambios siguen en la pestaña.")
                    .arg(title()),
                8000);
        else
            Q_EMIT status_message(QStringLiteral("Error al guardar."), 2000);
        return {SaveOutcome::Failed, saved.message()};
    }
    m_text->setModified(false);
    m_changed_outside = false;
    if (m_watch->is_watching())
        m_watch->set_known_text(markdown);
    else
        m_watch->watch(&m_workspace.store(), m_note_id, markdown);
    Q_EMIT status_message(QStringLiteral("Guardado."), 2000);
    return {SaveOutcome::Saved, {}};
}

void NoteDocument::set_note_id(const QString &note_id)
{
    if (note_id == m_note_id)
        return;
    // The copy moves with the note: written under the new name before the
    // old one goes, so that no moment is without it.
    RecoveryWriter *writer = m_workspace.recoveries();
    if (writer && m_recovery_owned == m_note_id) {
        if (is_modified() && m_load_state == LoadState::Ready) {
            writer->write(m_workspace.store().root_path(), note_id, MarkdownSerializer::to_markdown(m_text));
            writer->remove(m_workspace.store().root_path(), m_note_id);
            m_recovery_owned = note_id;
        } else {
            drop_recovery();
        }
    }
    m_note_id = note_id;
    if (m_watch->is_watching())
        m_watch->follow(note_id);
    Q_EMIT note_id_changed(note_id);
}

void NoteDocument::discard_edits()
{
    m_recovery_timer.stop();
    if (m_workspace.recoveries())
        m_workspace.recoveries()->remove(m_workspace.store().root_path(), m_note_id);
    m_recovery_owned.reset();
}

void NoteDocument::on_changed_outside()
{
    if (m_load_state == LoadState::Loading)
        return;
    if (!is_modified()) {
        Q_EMIT reload_wanted();
        return;
    }
    m_changed_outside = true;
    Q_EMIT status_message(
        QStringLiteral("«%1» cambió fuera de Nodra. Al guardar se preguntará si reemplazar esa versión.").arg(title()),
        8000);
}

void NoteDocument::on_contents_changed()
{
    if (m_workspace.recoveries() && is_modified())
        m_recovery_timer.start();
}

// The copy is what a save would write, taken from the document here; the
// writer's thread puts it on disk.
void NoteDocument::write_recovery()
{
    RecoveryWriter *writer = m_workspace.recoveries();
    if (!writer || !is_modified())
        return;
    if (m_load_state == LoadState::Loading) {
        m_recovery_timer.start();
        return;
    }
    m_recovery_owned = m_note_id;
    writer->write(m_workspace.store().root_path(), m_note_id, MarkdownSerializer::to_markdown(m_text));
}

void NoteDocument::drop_recovery()
{
    m_recovery_timer.stop();
    if (m_workspace.recoveries() && m_recovery_owned)
        m_workspace.recoveries()->remove(m_workspace.store().root_path(), *m_recovery_owned);
    m_recovery_owned.reset();
}
