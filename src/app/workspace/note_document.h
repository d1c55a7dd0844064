#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextDocument>
#include <QTimer>

#include <functional>
#include <optional>

class NoteFileWatch;
class Workspace;

// One note open in the window, whatever shows it: the text the user edits,
// the note it belongs to (following renames and moves), whether it is
// loaded, readable and modified, the watch on its file and the copy of its
// unsaved edits kept against a crash. Every save of an open note goes
// through here, so a note has one writer.
//
// The text document is the one its editor view lays out and highlights; the
// view puts the note into it (in steps, for a long note) and tells the
// document how far it got. A note is open in at most one view.
class NoteDocument : public QObject
{
    Q_OBJECT

public:
    enum class LoadState {
        Loading, // the text document holds part of the note, or a notice
        Ready,
        Unreadable, // the file does not read as text: nothing of it is shown or saved
    };

    // What became of the document's text when it was asked to save.
    enum class SaveOutcome {
        NoNote, // nothing to save: no note, or a folder page
        Unchanged, // the file already holds what the editor shows, or nothing can be saved
        Saved,
        Failed, // the write failed; the edits are only in the editor
        Refused, // the user kept a change another program made
    };

    struct SaveResult
    {
        SaveOutcome outcome = SaveOutcome::NoNote;
        QString reason; // for Failed and Refused, a Spanish sentence part ("disco lleno")
    };

    // After such a save the user's edits exist only in the editor.
    static bool keeps_edits(SaveOutcome outcome)
    {
        return outcome == SaveOutcome::Failed || outcome == SaveOutcome::Refused;
    }

    // While typing pauses this long, the unsaved text is copied aside.
    static constexpr int recovery_delay_ms = 2000;

    NoteDocument(Workspace &workspace, const QString &note_id, QTextDocument *text);
    ~NoteDocument() override;

    const QString &note_id() const { return m_note_id; }
    // The note's own name: its id's last part without ".md".
    QString title() const;
    QTextDocument *text() const { return m_text; }
    LoadState load_state() const { return m_load_state; }
    // Whether the text holds edits that are not on disk.
    bool is_modified() const;
    bool changed_outside() const { return m_changed_outside; }

    // The view starts putting the note in; nothing is saved until it is whole.
    void begin_load();
    // The note is in the text document; the file held `disk_text`.
    void finish_load(const QString &disk_text);
    // The note was shown from a recovery copy: its text is unsaved edits.
    void finish_recovered_load(const std::optional<QString> &disk_text);
    // The file does not read as text: the document stays read-only and
    // waits for the file to come back readable.
    void set_unreadable();

    // Writes the text to the file when it holds edits. Asks `confirm_replace`
    // first when another program changed the file since it was read.
    SaveResult save();

    // The note was renamed or moved by this program: later saves go to `note_id`.
    void set_note_id(const QString &note_id);
    // The user chose to leave without these edits: their recovery copy goes.
    void discard_edits();

    // Puts the rest of a note still loading into the text document at once.
    std::function<void()> complete_load;
    // "Cambios externos": whether to write over a change another program made.
    std::function<bool()> confirm_replace;

Q_SIGNALS:
    void status_message(const QString &text, int timeout);
    void note_id_changed(const QString &note_id);
    // Another program changed the file and there are no edits to keep: the
    // view reads it again.
    void reload_wanted();
    // Another program deleted the file.
    void deleted_outside();

private:
    void on_changed_outside();
    void on_contents_changed();
    void write_recovery();
    void drop_recovery();

    Workspace &m_workspace;
    QString m_note_id;
    QPointer<QTextDocument> m_text;
    LoadState m_load_state = LoadState::Loading;
    bool m_changed_outside = false;
    NoteFileWatch *m_watch;
    QTimer m_recovery_timer;
    // The note whose recovery copy this document wrote or took over: the
    // only one it may remove.
    std::optional<QString> m_recovery_owned;
};
