#pragma once

#include "spelling/word_splitter.h"

#include <QObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

class MarkdownHighlighter;
class QMenu;
class QPoint;
class QTextEdit;
class SpellingService;

// Spelling in one note editor. The highlighter asks it which words of a line
// it styles to underline: it only looks their answers up (unknown words are
// queued with the service, those on screen first) and keeps the line's words
// with the block. When answers arrive, the dictionary changes or spelling is
// turned on or off, it restyles the lines on screen whose underlines are no
// longer right, and lines scrolled into view later: restyling lines off
// screen would move the layout of the whole note for nothing. The word just
// typed (the cursor at its end) is not underlined until the cursor leaves it.
class EditorSpelling : public QObject
{
    Q_OBJECT

public:
    EditorSpelling(QTextEdit &editor, MarkdownHighlighter &highlighter, SpellingService &service);
    ~EditorSpelling() override;

    // The underlined word at `pos` of the viewport, selected, or a null cursor.
    QTextCursor misspelt_word_at(const QPoint &pos) const;
    // Puts the spelling entries for the word at `pos` on top of `menu`:
    // up to five replacements, "Añadir al diccionario" and "Ignorar". False
    // when no underlined word is there.
    bool add_menu_entries(QMenu *menu, const QPoint &pos);

private:
    QList<TextSpan> marks(const QTextBlock &block, const QString &text, const QList<TextSpan> &not_prose);
    // The words of a line that are to be underlined now.
    QList<TextSpan> expected_marks(const QTextBlock &block, const QList<TextSpan> &words, bool urgent) const;
    // Restyles the lines on screen whose underlines are not those expected.
    void reconcile_visible();
    // Queues the unknown words of the whole note (spelling was turned on).
    void request_all();
    void replace_word(QTextCursor word, const QString &replacement);

    QTextEdit &m_editor;
    MarkdownHighlighter &m_highlighter;
    SpellingService &m_service;
    QTimer m_reconcile_timer;
    // The lines on screen when last looked: their unknown words go first.
    // Before the first look, a note's first screen.
    int m_first_visible = 0;
    int m_last_visible = 80;
};
