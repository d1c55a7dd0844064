#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class FileManager;
class MarkdownHighlighter;
class NoteEditor;
class NoteFileWatch;
class RecoveryWriter;
class TitleEditor;

// The pane that shows one note: its title above the note editor. Loads a
// note in chunks, one per pass of the event loop, so a long note never
// freezes the window; writes the note back only when the user changed it;
// never writes over a note it could not read, nor over a change another
// program made without asking.
class EditorArea : public QWidget
{
    Q_OBJECT

public:
    static constexpr int chunk_size = 10000;
    static constexpr int load_delay_ms = 10;
    static constexpr int backgrounds_delay_ms = 100;

    // What became of the pane's text when it was asked to save.
    enum class SaveOutcome {
        NoNote, // nothing to save: no note, or a folder page
        Unchanged, // the file already holds what the editor shows
        Saved,
        Failed, // the write failed; the edits are only in the editor
        Refused, // a note that could not be read, or the user kept an outside change
    };

    // After such a save the user's edits exist only in the editor.
    static bool keeps_edits(SaveOutcome outcome)
    {
        return outcome == SaveOutcome::Failed || outcome == SaveOutcome::Refused;
    }

    explicit EditorArea(FileManager *file_manager, QWidget *parent = nullptr);
    ~EditorArea() override;

    void set_file_manager(FileManager *file_manager);
    void apply_current_theme();
    void switch_theme(const QString &theme, const std::optional<QString> &text_color = std::nullopt,
                      const std::optional<QString> &global_bg = std::nullopt);

    void load_note(const QString &note_id, bool is_folder = false, const QString &title = QString());
    void show_folder_placeholder(const QString &title);
    // The title, or nothing when the pane shows no note.
    std::optional<QString> save_current_note();
    SaveOutcome save();
    void clear();
    void attach_file();

    // The note was renamed or moved: later saves go to `note_id`.
    void follow_note_id(const QString &note_id);

    // While the note holds unsaved edits, its text goes to `writer` once
    // typing pauses for recovery_delay_ms; saving it, or undoing back to
    // what is on disk, removes that copy. Null turns this off.
    static constexpr int recovery_delay_ms = 2000;
    void set_recovery_writer(std::shared_ptr<RecoveryWriter> writer);
    // Opens `note_id` showing `text`, kept from a session that ended
    // without saving it, instead of the file: as unsaved edits, so the user
    // decides whether to save. A note deleted since then is created only
    // when saved.
    void load_recovered(const QString &note_id, const QString &title, const QString &text);

    const std::optional<QString> &current_note_id() const { return m_current_note_id; }
    bool is_loading() const;
    // Whether the pane shows a note the user may edit (not a folder page,
    // nothing, or a note that could not be read).
    bool can_edit() const { return m_current_note_id.has_value() && !m_unreadable; }
    // Whether the editor holds edits that are not on disk.
    bool has_unsaved_changes() const;
    TitleEditor *title_edit() const { return m_title_edit; }
    NoteEditor *text_editor() const { return m_text_editor; }
    MarkdownHighlighter *highlighter() const;

    // The file to attach, or an empty string; replaceable so tests need no
    // real file dialog.
    std::function<QString(QWidget *parent)> choose_attachment;

Q_SIGNALS:
    void status_message(const QString &text, int timeout);
    void note_loaded(bool success);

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
    void on_contents_changed();
    void write_recovery();
    void drop_recovery();
    void apply_pending_theme();
    void perform_load(quint64 load, const QString &note_id);
    void _start_rendering(const QString &text);
    void _load_next_chunk();
    void schedule_next_chunk();
    void _finish_loading();
    // Appends every chunk still pending at once.
    void complete_load_now();
    void on_changed_outside(const QString &text);
    void on_deleted_outside();
    QString note_name() const;

    FileManager *m_fm;
    std::shared_ptr<RecoveryWriter> m_recovery;
    QTimer m_recovery_timer;
    // The note whose recovery copy this pane wrote or took over: the only
    // one it may remove.
    std::optional<QString> m_recovery_owned;
    std::optional<QString> m_recovered_text; // shown instead of the file by the load under way
    std::optional<QString> m_current_note_id;
    TitleEditor *m_title_edit = nullptr;
    NoteEditor *m_text_editor = nullptr;
    NoteFileWatch *m_watch = nullptr;
    QStringList m_pending_chunks;
    // Each load takes the next number; a deferred step of an older load
    // finds a newer number and stops.
    quint64 m_load = 0;
    bool m_first_step_pending = false;
    bool m_unreadable = false;
    bool m_changed_outside = false;
    // Where the view was when a note changed outside is read again.
    std::optional<std::pair<int, int>> m_restore_view;
    // The editor's look, waiting for the pane to be shown.
    std::optional<PendingTheme> m_pending_theme;
};
