#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>

#include <atomic>
#include <functional>
#include <memory>

class QThreadPool;
class SourceLexer;

// The styling engine behind the editor's highlighter, independent of any
// widget and of QSyntaxHighlighter: it dresses one line of a note's Markdown
// source as almost-rendered text from the line, the previous line's
// code-block state and whether the line's markers stay visible. Headings,
// emphasis, header links, inline code, highlights and fenced code coloured
// by language; markers are hidden unless visible. The state it returns for a
// line says whether it belongs to a code block (0 text, 1 code without
// language, 2+ code of languages()[state - 2], 100 closing fence).
class MarkdownLineStyler
{
public:
    static constexpr int text_state = 0;
    static constexpr int plain_code_state = 1;
    static constexpr int first_language_state = 2;
    static constexpr int closing_fence_state = 100;

    // Receives the formats in order; a later one overrides an earlier one
    // where they overlap, as QSyntaxHighlighter::setFormat does.
    using FormatSink = std::function<void(int start, int length, const QTextCharFormat &format)>;
    // Receives the spans that are no prose (code, links, pictures, markers),
    // the same whether the markers show or not: spelling leaves them alone.
    using SpanSink = std::function<void(int start, int length)>;

    MarkdownLineStyler();
    ~MarkdownLineStyler();

    void set_theme(const QString &theme_name);
    const QString &theme() const { return m_theme; }
    // The theme's colour for `key`, or its "default" colour.
    QString get_color(const QString &key) const;

    // Formats whose colours come from the theme name their colour keys in
    // these properties, so that a theme change can recolour styled text
    // without styling it again (the lexers are most of a long note's cost).
    static constexpr int foreground_key_property = QTextFormat::UserProperty + 1;
    static constexpr int background_key_property = QTextFormat::UserProperty + 2;
    // On a task's "[ ]" or "[x]" where markers are hidden: the text is
    // invisible and the editor draws a box in its place; true when done.
    static constexpr int task_box_property = QTextFormat::UserProperty + 3;
    // Gives `format` the current theme's colours for its keys; false when it
    // has none (its look does not depend on the theme).
    bool recolor(QTextCharFormat &format) const;

    // Styles `text` through `set_format` and returns the line's state. A
    // previous state below zero means the first line of the document.
    int style_line(const QString &text, int previous_state, bool markers_visible, const FormatSink &set_format,
                   const SpanSink &not_prose = {});

    // Languages seen in fences so far, in order of first appearance; a
    // language keeps its state for the life of the styler.
    const QStringList &languages() const { return m_languages; }

    // Lexes the fenced code of a note's text (its lines taken as style_line
    // takes them), so that the lexers are built and remember the lines
    // before the editor styles them: meant for a worker thread, it stops
    // early once `stop` is set. Returns how many code lines it lexed.
    static int lex_ahead(const QString &text, const std::atomic_bool &stop);
    // lex_ahead on a worker thread of its own, which runs when the
    // processors have nothing else to do; setting `stop` ends it early.
    static void start_lex_ahead(QString text, std::shared_ptr<std::atomic_bool> stop);
    // SourceLexer::warm_up_common on that worker.
    static void start_warming_lexers();

private:
    static QThreadPool &lexing_worker();
    void rebuild_token_formats();
    void style_code(const QString &text, int state, const FormatSink &set_format);

    QString m_theme;
    QMap<QString, QString> m_syntax_colors;
    QStringList m_languages;
    QHash<QString, std::shared_ptr<const SourceLexer>> m_lexers;
    QTextCharFormat m_code_format;
    QTextCharFormat m_hidden_format;
    QTextCharFormat m_gray_format;
    QTextCharFormat m_fence_format;
    QTextCharFormat m_task_box_formats[2]; // open, done
    QList<QTextCharFormat> m_token_formats; // by token kind, for the current theme
};
