#pragma once

#include "editor/find_matches.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

class NoteEditor;
class QLabel;
class QLineEdit;
class QToolButton;

// Find and replace in one note: the bar the tabs show over the current
// tab's editor. Every match is marked in the editor (its search marks), the
// current one selected in a stronger colour; the marks follow the query as
// it is typed and the note as it is edited. Replacing works on the text
// between pictures, never on them, and is off in read mode.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    enum class Mode { Find, Replace };

    // Notes longer than this are searched once typing pauses, so a keystroke
    // in the field never waits for a search of the whole note.
    static constexpr int debounce_from_chars = 100 * 1000;
    static constexpr int debounce_ms = 150;

    // F3 and Shift+F3 work anywhere in `scope` (the tabs).
    explicit FindBar(QWidget &scope, QWidget *parent = nullptr);

    // Shows the bar (with the replace row for Replace), the field filled
    // with the editor's selection when it is one line, and focused.
    void open(Mode mode);
    // Hides the bar and its marks; the editor takes the focus.
    void close_bar();
    bool is_open() const { return m_open; }
    Mode mode() const { return m_mode; }
    // The editor the bar acts on: the current tab's, or none.
    void set_editor(NoteEditor *editor);
    NoteEditor *editor() const { return m_editor; }

    void find_next();
    void find_previous();
    // Replaces the current match and moves on to the next one.
    void replace_current();
    // Replaces every match as one step of the undo history.
    void replace_all();

    int match_count() const { return int(m_matches.size()); }
    // The current match's index, or -1.
    int current_match() const { return m_current; }

    QLineEdit *query_field() const { return m_query; }
    QLineEdit *replacement_field() const { return m_replacement; }
    QLabel *count_label() const { return m_count; }
    QToolButton *match_case_button() const { return m_match_case; }

Q_SIGNALS:
    void status_message(const QString &text, int timeout);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Step { Next, Previous };

    QToolButton *make_button(const QString &text, const QString &name);
    void on_document_change(int from, int removed, int added);
    // Whether the document holds, from `from` on, the text searched.
    bool same_text(int from, int length) const;
    void schedule_search(bool select);
    // Searches the note now, if a search is due; the current match is the
    // first at or after `anchor` (by default where the editor's cursor is).
    void search_now(std::optional<int> anchor = std::nullopt);
    void flush_pending_search();
    void step(Step step);
    void select_current();
    void show_marks();
    void update_count();
    void update_replace_enabled();
    bool may_replace() const;
    QString query() const;

    QPointer<NoteEditor> m_editor;
    QMetaObject::Connection m_document_changed;
    QMetaObject::Connection m_read_only_changed;
    // The note's text as last searched (none once an edit made it stale),
    // and the document's revision then.
    std::optional<FindMatches::Searchable> m_text;
    int m_text_revision = -1;
    std::vector<FindMatches::Range> m_matches;
    int m_current = -1;
    QTimer m_search_timer;
    bool m_select_on_search = false; // the pending search brings its match into view
    bool m_open = false;
    Mode m_mode = Mode::Find;

    QLineEdit *m_query = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_match_case = nullptr;
    QToolButton *m_close = nullptr;
    QWidget *m_replace_row = nullptr;
    QLineEdit *m_replacement = nullptr;
    QToolButton *m_replace = nullptr;
    QToolButton *m_replace_all = nullptr;
};
