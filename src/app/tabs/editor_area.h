#pragma once

#include "editor/load_slices.h"
#include "storage/file_manager.h"
#include "workspace/note_document.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class EmptyPaneHint;
class MarkdownHighlighter;
class NoteEditor;
class TitleEditor;
class Workspace;

// The view of one note: its title above the note editor, over the note's
// document in the vault's workspace (or a folder page, or nothing). Loads a
// note in pieces, one per pass of the event loop, the first screen first, so
// a long note never freezes the window; saving, the watch on the file and the recovery copy
// belong to the document.
class EditorArea : public QWidget
{
    Q_OBJECT

public:
    static constexpr int backgrounds_delay_ms = 100;
    // How much of a note's top is read first, for its first screen.
    static constexpr qsizetype head_bytes = 32 * 1024;
    static constexpr int recovery_delay_ms = NoteDocument::recovery_delay_ms;

    using SaveOutcome = NoteDocument::SaveOutcome;

    // After such a save the user's edits exist only in the editor.
    static bool keeps_edits(SaveOutcome outcome) { return NoteDocument::keeps_edits(outcome); }

    explicit EditorArea(Workspace &workspace, QWidget *parent = nullptr);
    ~EditorArea() override;

    void apply_current_theme();
    void switch_theme(const QString &theme, const std::optional<QString> &text_color = std::nullopt,
                      const std::optional<QString> &global_bg = std::nullopt);

    // Shows `note_id` (its document is opened; the one shown before is let
    // go: the caller saved it, or its edits keep their recovery copy).
    void load_note(const QString &note_id, bool is_folder = false, const QString &title = QString());
    void show_folder_placeholder(const QString &title);
    // The title, or nothing when the pane shows no note.
    std::optional<QString> save_current_note();
    // Saves the note shown (a note still loading is completed first) and
    // says what came of it; the status bar is told. Shows no dialog itself:
    // over a change another program made, it asks confirm_replace.
    SaveOutcome save();
    // Shows nothing; the document is let go.
    void clear();
    void attach_file();

    // Opens `note_id` showing `text`, kept from a session that ended
    // without saving it, instead of the file: as unsaved edits, so the user
    // decides whether to save. A note deleted since then is created only
    // when saved.
    void load_recovered(const QString &note_id, const QString &title, const QString &text);

    NoteDocument *document() const { return m_document; }
    std::optional<QString> current_note_id() const;
    bool is_loading() const;
    // Whether the pane shows a note the user may edit (not a folder page,
    // nothing, or a note that could not be read).
    bool can_edit() const;
    // Whether the editor holds edits that are not on disk.
    bool has_unsaved_changes() const;
    TitleEditor *title_edit() const { return m_title_edit; }
    NoteEditor *text_editor() const { return m_text_editor; }
    MarkdownHighlighter *highlighter() const;

    // The file to attach, or an empty string; replaceable so tests need no
    // real file dialog.
    std::function<QString(QWidget *parent)> choose_attachment;
    // Whether a save may write over the change another program made to the
    // note named `title`; the owner asks the user. Unset, such a save is
    // refused and the file keeps the other program's text.
    std::function<bool(const QString &title)> confirm_replace;

Q_SIGNALS:
    void status_message(const QString &text, int timeout);
    void note_loaded();
    // The note shown got a new id (a rename or move by this program).
    void note_id_changed(const QString &note_id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct PendingTheme
    {
        QString theme;
        std::optional<QString> editor_bg;
        std::optional<QString> text_color;
        std::optional<QString> global_bg;
    };

    void setup_ui();
    void apply_pending_theme();
    void take_document(const QString &note_id);
    void release_document();
    void on_note_id_changed(const QString &note_id);
    void begin_loading(const QString &title);
    // Reads the note on a worker; the pieces follow when the text arrives.
    void perform_load(quint64 load);
    qsizetype first_screen_chars() const;
    // Shows the first screen of the note's top, read before the rest.
    void show_head(QString head);
    // Shows what the read gave: the first screen (unless the top shown is
    // the note's own), then the rest in pieces.
    void show_read(const NoteReadResult &read);
    void _start_rendering(const QString &text);
    void _load_next_chunk();
    // Appends `piece`, timed for sizing the next ones.
    void append_piece(const QString &piece);
    // The editor emptied, then `piece` (the top of the note) in it.
    void show_first_screen(const QString &piece);
    // Forgets the load under way: its queued steps, what it read, its lexing.
    void drop_load_under_way();
    void schedule_next_chunk();
    void _finish_loading();
    // Appends every chunk still pending at once.
    void complete_load_now();
    void start_lexing_ahead(const QString &text);
    // Stops the lexing ahead of the load under way, if any.
    void stop_lexing_ahead();
    void reload_from_disk();
    void on_deleted_outside();
    void set_base_url(const QString &note_id);
    QString note_name() const;
    // A gray centred heading, and `text` under it, in place of a note.
    static QString centred_notice(const QString &heading, const QString &text = QString());

    Workspace &m_workspace;
    QPointer<NoteDocument> m_document;
    std::optional<QString> m_recovered_text; // shown instead of the file by the load under way
    std::optional<QString> m_read_text; // what the file held when the load under way read it
    TitleEditor *m_title_edit = nullptr;
    NoteEditor *m_text_editor = nullptr;
    EmptyPaneHint *m_hint = nullptr; // shown while the pane has no note
    LoadSlices m_pending; // what the load under way has not put in yet
    std::shared_ptr<std::atomic_bool> m_stop_lexing; // of the load under way
    // Each load takes the next number; a deferred step of an older load
    // finds a newer number and stops.
    quint64 m_load = 0;
    bool m_first_step_pending = false;
    bool m_reading = false; // the load under way waits for its text
    std::optional<QString> m_shown_head; // the top shown before the whole note was read
    // Where the view was when a note changed outside is read again.
    std::optional<std::pair<int, int>> m_restore_view;
    // The editor's look, waiting for the pane to be shown.
    std::optional<PendingTheme> m_pending_theme;
};
