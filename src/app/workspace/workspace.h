#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class ConfigManager;
class FileManager;
class LinkIndex;
class NoteDocument;
class QTextDocument;
class RecoveryWriter;

// One open vault: its store, its config.json (one copy, one writer), the
// recovery copies of its unsaved edits and the notes open in it. Built when
// a vault opens; everything that uses it (the window's parts for that vault)
// is gone before it is destroyed. A note has at most one open document.
class Workspace : public QObject
{
    Q_OBJECT

public:
    // A note whose edits could not be saved, and why.
    struct Unsaved
    {
        QString note_id;
        QString title;
        QString reason;
    };

    // `recoveries` keeps the unsaved edits of its documents; null keeps none.
    explicit Workspace(const QString &vault_path, bool is_draft = false,
                       std::shared_ptr<RecoveryWriter> recoveries = nullptr);
    // Closes the documents first: their watches and timers stop with them.
    ~Workspace() override;

    const QString &vault_path() const { return m_vault_path; }
    // A draft lives in a temporary folder until it is saved as a vault.
    bool is_draft() const { return m_is_draft; }
    FileManager &store() const { return *m_store; }
    // For a user that may outlive the workspace (a worker thread).
    std::shared_ptr<FileManager> shared_store() const { return m_store; }
    ConfigManager &config() const { return *m_config; }
    RecoveryWriter *recoveries() const { return m_recoveries.get(); }
    // The vault's notes and the links between them; its first scan starts
    // with start_indexing, once the window shows the vault.
    LinkIndex &links() const { return *m_links; }
    void start_indexing();

    // The open document of `note_id`, or null.
    NoteDocument *document_for(const QString &note_id) const;
    // A new document for `note_id` over the view's `text`; the note must not
    // be open already.
    NoteDocument *open_document(const QString &note_id, QTextDocument *text);
    // The view lets go of the document. Unsaved edits keep their recovery copy.
    void close_document(NoteDocument *document);
    void close_all();
    QList<NoteDocument *> documents() const;

    // A note or folder got a new id (for a folder, every id below it too).
    void follow_rename(const QString &old_id, const QString &new_id);
    // A note or folder was deleted: its documents and those below it close
    // (note_forgotten tells their views first) and their recovery copies go.
    void forget(const QString &note_id);

    // Saves every document with edits; the ones that could not be saved.
    QList<Unsaved> save_all();
    // The user leaves without the unsaved edits: their recovery copies go.
    void discard_edits();

    // The note the next start opens.
    void remember_last_note(const QString &note_id);
    std::optional<QString> last_note() const;

    // `id` is `ancestor` itself or lies below it.
    static bool is_at_or_below(const QString &id, const QString &ancestor);

Q_SIGNALS:
    // `note_id` (and everything below it) no longer exists; views showing it empty themselves.
    void note_forgotten(const QString &note_id);

private:
    QString m_vault_path;
    bool m_is_draft;
    std::shared_ptr<FileManager> m_store;
    std::unique_ptr<ConfigManager> m_config;
    std::shared_ptr<RecoveryWriter> m_recoveries;
    std::unique_ptr<LinkIndex> m_links;
    std::vector<std::unique_ptr<NoteDocument>> m_documents;
    // Tells the removal of old temporaries, on a worker, to stop.
    std::shared_ptr<std::atomic_bool> m_stop_sweep = std::make_shared<std::atomic_bool>(false);
};
