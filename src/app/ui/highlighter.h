#pragma once

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>

#include <memory>

class QTextEdit;
class SourceLexer;

// Dresses a note's Markdown source as almost-rendered text: headings, emphasis,
// header links, inline code, highlights and fenced code coloured by language,
// with the Markdown markers hidden on every line but the cursor's. Records in
// each block's user state whether it belongs to a code block (0 text, 1 code
// without language, 2+ code of languages[state - 2], 100 closing fence).
// Only display formats: the document's text and formats never change.
class MarkdownHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    static constexpr int text_state = 0;
    static constexpr int plain_code_state = 1;
    static constexpr int first_language_state = 2;
    static constexpr int closing_fence_state = 100;

    MarkdownHighlighter(QTextDocument *document, QTextEdit *editor);
    ~MarkdownHighlighter() override;

    void set_theme(const QString &theme_name);
    // rehighlight() for a whole document, without relayouting it once per block.
    void rehighlight_document();
    QString get_color(const QString &key) const;
    void highlight_with_lexer(const QString &text, int state);

    // The block holding the editor's cursor; its markers stay visible.
    QTextBlock active_block;
    QStringList languages;
    QHash<QString, std::shared_ptr<const SourceLexer>> lexer_cache;
    QString current_theme;
    QMap<QString, QString> syntax_colors;

    // How many blocks have been highlighted since construction (for tests and benches).
    qint64 highlighted_blocks() const { return m_highlighted_blocks; }

protected:
    void highlightBlock(const QString &text) override;

private:
    bool is_active_line() const;
    void rebuild_token_formats();
    void hide_or_gray(int start, int length, bool active, bool gray_when_active);

    QPointer<QTextEdit> m_editor;
    QTextCharFormat m_code_format;
    QTextCharFormat m_hidden_format;
    QTextCharFormat m_gray_format;
    QTextCharFormat m_fence_format;
    QList<QTextCharFormat> m_token_formats; // by token kind, for the current theme
    qint64 m_highlighted_blocks = 0;
};
