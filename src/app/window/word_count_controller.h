#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

class NoteEditor;
class QLabel;
class QStatusBar;
class TabbedEditorArea;

// The status bar's count of words and characters: of the current tab's
// note, or of its selection when there is one. A long note is counted at
// most once per 300 ms, so typing in it never waits for a count.
class WordCountController : public QObject
{
    Q_OBJECT

public:
    static constexpr int long_note_characters = 20000;
    static constexpr int long_note_interval_ms = 300;

    WordCountController(QStatusBar &status_bar, TabbedEditorArea &tabs, QObject *parent = nullptr);
    // The label leaves the status bar with the vault it counted for.
    ~WordCountController() override;

    QLabel *label() const { return m_label; }
    // "{n} palabras · {m} caracteres".
    static QString text_for(int words, int characters);

private:
    void follow_current_editor();
    void schedule();
    void update_now();

    TabbedEditorArea &m_tabs;
    QPointer<QLabel> m_label;
    QPointer<NoteEditor> m_editor;
    QList<QMetaObject::Connection> m_connections;
    QTimer m_throttle;
};
