#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include "editor/find_matches.h"
#include "links/link_index.h"

#include <functional>
#include <memory>
#include <optional>

class FileManager;
class LinkCompleter;
struct NoteLink;
class MarkdownHighlighter;
class CodeCopyButtons;
class EditorSpelling;
class QMenu;
class QToolButton;

// The widget in which a note is read and edited. Its document is the note's
// Markdown source, one block per line; pictures (image objects right after
// their links), tables and rules live in it beside the text, and saving
// writes its plain text less the image objects. Highlighting and code-block
// backgrounds are display-only.
class NoteEditor : public QTextEdit
{
    Q_OBJECT

public:
    // Pasted and dropped pictures and files are stored in `store`, which
    // outlives the editor; null stores nothing.
    explicit NoteEditor(FileManager *store, QWidget *parent = nullptr);
    ~NoteEditor() override;

    static constexpr int column_width = 800;
    static constexpr int minimum_font_size = 8;
    static constexpr double image_zoom_step = 1.1;

    // The theme's name ("Light", "Dracula"...) and the text's point size.
    const QString &theme() const { return m_theme; }
    int font_size() const { return m_font_size; }
    // The background of the code lines, as the theme gives it.
    const QColor &code_bg_color() const { return m_code_bg_color; }
    // How much the pictures are zoomed (1: as wide as the column allows).
    double image_scale() const { return m_image_scale; }
    // Whether the note is still arriving in chunks (see set_loading_state).
    bool is_loading() const { return m_loading; }
    // The id of the note shown: links to the pictures stored for it are
    // relative to its folder; empty for none.
    const QString &note_path() const { return m_note_path; }
    void set_note_path(const QString &note_path) { m_note_path = note_path; }

    // Asks before a key deletes pictures; true means go ahead. Replaceable so
    // tests need no real message box.
    std::function<bool(QWidget *parent)> confirm_image_deletion;
    // File name for a pasted picture: "image_" + milliseconds since the epoch + ".png".
    std::function<QString()> pasted_image_name;

    void set_loading_state(bool loading);
    void setReadOnly(bool read_only);
    MarkdownHighlighter *highlighter() const { return m_highlighter.get(); }
    EditorSpelling *spelling() const { return m_spelling.get(); }
    // Typing "[[" offers the notes `source` lists (the vault's index).
    void set_link_source(const std::function<std::shared_ptr<const LinkIndex::Snapshot>()> &source);
    LinkCompleter *link_completer() const { return m_link_completer; }
    // Whether lines off screen still wait for the new theme's colours.
    bool is_recoloring() const { return m_recoloring; }

    void _wrap_selection(const QString &start, const QString &end = QString());
    void toggle_bold();
    void toggle_italic();
    void toggle_underline();
    void toggle_strikethrough();
    void toggle_highlight();
    void toggle_header(int level);
    void insert_table(int rows = 2, int columns = 2);
    void insert_code_block(const QString &language = QStringLiteral("python"));

    void apply_theme(const QString &theme, const std::optional<QString> &editor_bg = std::nullopt,
                     const std::optional<QString> &text_color = std::nullopt,
                     const std::optional<QString> &global_bg = std::nullopt);
    void textZoomIn();
    void textZoomOut();
    void imageZoomIn();
    void imageZoomOut();
    void update_margins();
    void manual_scroll(QWheelEvent *event);

    // Pictures.
    void render_images(int start = 0, int end = -1);

    // Tables and loading in chunks.
    void render_tables(int start = 0, int end = -1);
    // Appends `chunk` as plain text and renders the pictures and tables that
    // lie wholly inside it. A chunk never becomes an undo step of its own and
    // never empties the undo history.
    void append_chunk(const QString &chunk);

    // The note as Markdown, as it is to be saved.
    QString to_markdown() const;

    // The "Copy" buttons over the code blocks.
    void update_copy_buttons();
    const QList<QToolButton *> &copy_buttons() const;

    // The outline: inserts the table of contents at the cursor; jumps to
    // the heading a header link names ("#Intro").
    void generate_toc();
    void scroll_to_header(const QString &target);
    void update_image_sizes();

    // Code-block backgrounds and the highlighter's active line.
    void update_extra_selections();
    // Marks every place the vault search's query is found (case and accents
    // folded) and brings the cursor to the first; the marks go with Escape
    // or the next edit.
    void highlight_matches(const QString &query);
    // Marks `matches` (document positions, in order), `current` (an index
    // into them, or -1) in a stronger colour; they go as above.
    void show_matches(std::vector<FindMatches::Range> matches, int current = -1);
    void clear_matches();
    const std::vector<FindMatches::Range> &matches() const { return m_matches; }
    void update_highlighting();
    void on_contents_change(int position, int removed, int added);

    // The table entries and a misspelt word's entries added to the standard
    // context menu at `pos`, or nothing when there are none (or the note is
    // read-only).
    QMenu *build_context_menu(const QPoint &pos);

    // Public: the pane's drop and paste paths call them too.
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

public Q_SLOTS:
    // Hide QTextEdit's slots of the same names, which the window's actions
    // and the toolbar call through a NoteEditor: QTextEdit undoes, redoes
    // and pastes into a read-only document, and the note must stay as it is
    // in read mode.
    void undo();
    void redo();
    void cut();
    void paste();

Q_SIGNALS:
    // A message for the status bar (the pane forwards it).
    void status_message(const QString &text);
    void read_only_changed(bool read_only);
    // The user is about to change the note while it is still loading
    // (is_loading()): a key, a paste or a drop, cut, undo or redo, a format or
    // insert command. Emitted before the change is made, so the owner can
    // complete the load first and the change is made to the whole note.
    void edit_while_loading();
    // A link to another note was followed: Ctrl+click, or a click in read mode.
    void note_link_activated(const NoteLink &link);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // The blocks at the top and the bottom of the viewport, or a line
    // beyond (see ScreenLines::block_at).
    QTextBlock first_on_screen() const;
    QTextBlock last_on_screen() const;
    void showEvent(QShowEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    QVariant loadResource(int type, const QUrl &name) override;

private:
    // Whether a change of the user's may go ahead: not in read mode. While
    // the note is loading, the owner completes the load first.
    bool may_edit();
    // Runs QTextEdit's own `edit` (undo, cut...) when may_edit allows it.
    void edit_if_allowed(void (QTextEdit::*edit)());
    // The link to another note at `point` of the viewport, if any.
    std::optional<NoteLink> note_link_at(const QPoint &point) const;
    // Emits edit_while_loading, and keeps the cursor on the text it was on.
    void complete_load_first();
    void _on_image_loaded(const QString &path, const QImage &image);
    void lay_out_arrived_images();
    // A picture as shown: at most the column's width, times the image zoom.
    QPixmap display_image(const QImage &image) const;
    bool handle_image_deletion(QKeyEvent *event);
    bool handle_rule_line(QKeyEvent *event);
    // Enter in a list item, Tab and Shift+Tab in a table or on list items.
    bool handle_structure_key(QKeyEvent *event);
    // The document position of the "[" of the task box at `point`, if any.
    std::optional<int> task_box_at(const QPoint &point) const;
    void recolor_visible();
    void recolor_next_slice();
    void insert_pasted_image(const QImage &image);
    // Converted rich text, with its pictures and tables rendered.
    void insert_pasted_markdown(const QString &markdown);
    // Local files dropped or pasted: a link for each, one per line, at the
    // cursor (see note_editor_paste.cpp).
    void insert_files(const QStringList &paths);
    // Saves a picture into the vault; returns the link target for the current
    // note and sets `absolute`, or an empty string after telling the user.
    QString store_picture(const QByteArray &bytes, const QString &file_name, QString &absolute);

    FileManager *m_store = nullptr;
    QString m_theme = QStringLiteral("Light");
    int m_font_size = 14;
    std::optional<QString> m_editor_bg;
    std::optional<QString> m_text_color;
    std::optional<QString> m_global_bg;
    QColor m_code_bg_color;
    bool m_loading = false;
    QString m_note_path;
    double m_image_scale = 1.0;

    // Owned here rather than by the document, so it goes before the members
    // its marker rule reads.
    std::unique_ptr<MarkdownHighlighter> m_highlighter;
    // After the highlighter, so it goes first: it unhooks itself from it.
    std::unique_ptr<EditorSpelling> m_spelling;
    LinkCompleter *m_link_completer = nullptr;
    // Where the cursor was last seen; the line holding it keeps its markers
    // visible. A cursor rather than a QTextBlock: Qt moves a cursor along
    // with every change, also when the whole text is replaced, whereas a kept
    // block then points into lines that are gone.
    QTextCursor m_active_line;
    QTimer m_extra_selections_timer;
    QTimer m_arrived_images_timer;
    QSet<QString> m_arrived_images; // loaded since the last layout of pictures
    QTimer m_copy_buttons_timer;
    // After a theme change, the lines on screen are recoloured at once and
    // the rest a slice per pass of the event loop, from this cursor on (a
    // cursor, so a text replaced meanwhile only sends it back to the start).
    QTimer m_recolor_timer;
    QTextCursor m_recolor_cursor;
    bool m_recoloring = false;
    bool m_following_layout = false; // the view moves where the layout says
    // The search's, while shown: positions rather than cursors, as a common
    // word gives tens of thousands and every edit clears them anyway.
    std::vector<FindMatches::Range> m_matches;
    int m_current_match = -1;
    bool m_matches_shown = false;
    std::optional<int> m_pressed_task_box; // a press on a task's box, until its release
    CodeCopyButtons *m_copy_buttons = nullptr;
    QColor m_code_bg_applied;
    QColor m_rule_color;
};
