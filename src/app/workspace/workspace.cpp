#include "workspace/workspace.h"

#include "base/background.h"
#include "base/log_line.h"
#include "links/link_index.h"
#include "storage/config_manager.h"
#include "storage/file_manager.h"
#include "storage/leftover_temporaries.h"
#include "storage/recovery_writer.h"
#include "workspace/note_document.h"

#include <QSet>
#include <QTextDocument>

#include <algorithm>

namespace {

// When the first vault was opened: every write of this run is younger.
const QDateTime &program_start()
{
    static const QDateTime start = QDateTime::currentDateTimeUtc();
    return start;
}

} // namespace

Workspace::Workspace(const QString &vault_path, bool is_draft, std::shared_ptr<RecoveryWriter> recoveries)
    : m_vault_path(vault_path)
    , m_is_draft(is_draft)
    , m_store(std::make_shared<FileManager>(vault_path))
    , m_config(std::make_unique<ConfigManager>(m_store->root_path()))
    , m_recoveries(std::move(recoveries))
    , m_links(std::make_unique<LinkIndex>(m_store->root_path()))
{
    // Saves cut short by a kill in an earlier run left their temporaries
    // (a whole note each) beside the notes; a big vault is walked off the
    // window's thread.
    const QString root = m_store->root_path();
    const QDateTime before = program_start();
    std::shared_ptr<std::atomic_bool> stop = m_stop_sweep;
    Background::run(Background::shared_pool(),
                    [root, before, stop] { LeftoverTemporaries::remove_below(root, before, stop.get()); });
}

Workspace::~Workspace()
{
    // Quitting never waits for a walk of a big vault.
    m_stop_sweep->store(true);
    close_all();
}

void Workspace::start_indexing()
{
    m_links->start();
}

bool Workspace::is_at_or_below(const QString &id, const QString &ancestor)
{
    return id == ancestor || id.startsWith(ancestor + QLatin1Char('/'));
}

NoteDocument *Workspace::document_for(const QString &note_id) const
{
    for (const std::unique_ptr<NoteDocument> &document : m_documents) {
        if (document->note_id() == note_id)
            return document.get();
    }
    return nullptr;
}

NoteDocument *Workspace::open_document(const QString &note_id, QTextDocument *text)
{
    Q_ASSERT(!document_for(note_id));
    m_documents.push_back(std::make_unique<NoteDocument>(*this, note_id, text));
    return m_documents.back().get();
}

void Workspace::close_document(NoteDocument *document)
{
    const auto found
        = std::find_if(m_documents.begin(), m_documents.end(),
                       [document](const std::unique_ptr<NoteDocument> &open) { return open.get() == document; });
    if (found == m_documents.end())
        return;
    // Out of the list first: what the document's end sets off finds it gone.
    std::unique_ptr<NoteDocument> closing = std::move(*found);
    m_documents.erase(found);
}

void Workspace::close_all()
{
    while (!m_documents.empty())
        close_document(m_documents.back().get());
}

QList<NoteDocument *> Workspace::documents() const
{
    QList<NoteDocument *> open;
    for (const std::unique_ptr<NoteDocument> &document : m_documents)
        open << document.get();
    return open;
}

void Workspace::follow_rename(const QString &old_id, const QString &new_id)
{
    QSet<QString> moved_open;
    for (const std::unique_ptr<NoteDocument> &document : m_documents) {
        if (is_at_or_below(document->note_id(), old_id)) {
            moved_open << document->note_id();
            document->set_note_id(new_id + document->note_id().mid(old_id.size()));
        }
    }
    // Copies left by an earlier session for notes that moved with a folder
    // follow them: offered under the old name, they would bring the note
    // back there, beside its moved self.
    if (!m_recoveries)
        return;
    m_recoveries->flush();
    const QString root = m_store->root_path();
    for (const RecoveryStore::Entry &entry : m_recoveries->store().entries_for(root)) {
        if (!is_at_or_below(entry.note_id, old_id) || moved_open.contains(entry.note_id))
            continue;
        m_recoveries->write(root, new_id + entry.note_id.mid(old_id.size()), entry.text);
        m_recoveries->remove(root, entry.note_id);
    }
}

void Workspace::forget(const QString &note_id)
{
    QList<NoteDocument *> gone;
    for (NoteDocument *document : documents()) {
        if (is_at_or_below(document->note_id(), note_id))
            gone << document;
    }
    // Removals are queued behind any copy still being written.
    for (NoteDocument *document : std::as_const(gone))
        document->discard_edits();
    Q_EMIT note_forgotten(note_id);
    for (NoteDocument *document : documents()) {
        if (is_at_or_below(document->note_id(), note_id))
            close_document(document);
    }
    // Copies of notes below a deleted folder that are not open go too: the
    // next start must not offer to bring back what the user deleted.
    if (m_recoveries) {
        m_recoveries->flush();
        for (const RecoveryStore::Entry &entry : m_recoveries->store().entries_for(m_store->root_path())) {
            if (is_at_or_below(entry.note_id, note_id))
                m_recoveries->remove(m_store->root_path(), entry.note_id);
        }
    }
}

QList<Workspace::Unsaved> Workspace::save_all()
{
    QList<Unsaved> unsaved;
    for (NoteDocument *document : documents()) {
        const NoteDocument::SaveResult result = document->save();
        if (NoteDocument::keeps_edits(result.outcome))
            unsaved << Unsaved{document->note_id(), document->title(), result.reason};
    }
    return unsaved;
}

void Workspace::discard_edits()
{
    for (NoteDocument *document : documents()) {
        if (document->is_modified())
            document->discard_edits();
    }
}

void Workspace::remember_last_note(const QString &note_id)
{
    if (m_config->get(QStringLiteral("last_opened_note")) == note_id)
        return;
    if (!m_config->save_config(QStringLiteral("last_opened_note"), note_id))
        log_line(QStringLiteral("Error saving last opened note: %1").arg(m_config->config_path()));
}

std::optional<QString> Workspace::last_note() const
{
    // The file may name anything: only an id of this vault is opened.
    const std::optional<QString> note = m_config->get(QStringLiteral("last_opened_note"));
    return note && m_store->is_vault_id(*note) ? note : std::nullopt;
}
