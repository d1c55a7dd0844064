/*
 * Styles a Markdown note one line at a time through callbacks, and colours the code inside fenced
 * blocks. style_line applies heading, emphasis, link, inline-code and highlight formats, hides or
 * grays their markers depending on whether the line is the active one, reports the spans that are
 * not prose, and returns the state the next line starts from: prose, a closing fence, or a code
 * state naming the block's language. Formats that take theme colours carry the colour's key, so
 * recolor can repaint them after set_theme. lex_ahead runs on a background pool, tokenizing every
 * code block of a whole text and discarding the tokens.
 */
#include "editor/markdown_line_styler.h"

#include "links/note_links.h"

#include "base/background.h"
#include "markdown/markdown_patterns.h"
#include "markdown/source_lexer.h"
#include "theme/themes.h"

#include <QColor>
#include <QFont>
#include <QRegularExpression>
#include <QThreadPool>

namespace {

// A heading level's point size and colour.
struct HeadingLook
{
    int point_size;
    const char *color;
};
// Levels 1, 2, 3, and 4 or more; the same in every theme.
constexpr HeadingLook heading_looks[] = {{26, "#3b82f6"}, {20, "#60a5fa"}, {16, "#93c5fd"}, {14, "#a1a1aa"}};

// Font families shared by fence lines, inline code and code tokens.
const QStringList &code_fonts()
{
    static const QStringList fonts{QStringLiteral("Consolas"), QStringLiteral("Monospace"),
                                   QStringLiteral("JetBrains Mono")};
    return fonts;
}

// Colour key of each token kind, in the order of TokenKind.
struct KindColor
{
    TokenKind kind;
    const char *key;
};
// clang-format off
constexpr KindColor kind_colors[] = {
    {TokenKind::Keyword,       "keyword"},        {TokenKind::String,    "string"},
    {TokenKind::Comment,       "comment"},        {TokenKind::Function,  "function"},
    {TokenKind::Class,         "class"},          {TokenKind::Number,    "number"},
    {TokenKind::Operator,      "operator"},       {TokenKind::Decorator, "decorator"},
    {TokenKind::BuiltinPseudo, "keyword_pseudo"}, {TokenKind::Builtin,   "function"},
    {TokenKind::Namespace,     "class"},          {TokenKind::Variable,  "default"},
    {TokenKind::Other,         "default"},
};
// clang-format on

template <typename Visit> void for_each_match(const QRegularExpression &pattern, const QString &text, Visit visit)
{
    // Visits each match of `pattern` in `text`, in order.
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext())
        visit(matches.next());
}

const QString &fence()
{
    static const QString marker = QStringLiteral("```");
    return marker;
}

// The language a code fence names ("```Python " gives "python"; a bare
// fence, nothing).
QString fence_language(const QString &line)
{
    // Every "```" on the line is removed, not only the opening one, before lowercasing.
    QString language = line.trimmed();
    language.remove(fence());
    return language.toLower().trimmed();
}

} // namespace

MarkdownLineStyler::MarkdownLineStyler()
{
    m_code_format.setFontFamilies(
        {QStringLiteral("Consolas"), QStringLiteral("Monospace"), QStringLiteral("Courier New")});
    m_code_format.setForeground(QColor(QStringLiteral("#D0D0D0")));

    // Invisible and almost without width: the marker stays in the text. A
    // 0.1 pt size rounds to 0 px, and font matching then falls back to a
    // bitmap emoji font whose glyphs are decoded again on every layout and
    // paint (most of the time of loading a long note); 1 px with negative
    // spacing keeps an ordinary font and still takes no room.
    m_hidden_format.setForeground(QColor(Qt::transparent));
    m_hidden_format.setProperty(QTextFormat::FontPixelSize, 1);
    m_hidden_format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    m_hidden_format.setFontLetterSpacing(-0.5);
    m_hidden_format.setFontStretch(0);

    m_gray_format.setForeground(QColor(QStringLiteral("gray")));

    // Both formats hide the box's text; they differ only in the task_box_property value, which
    // records whether the box is ticked.
    for (bool done : {false, true}) {
        m_task_box_formats[done].setForeground(QColor(Qt::transparent));
        m_task_box_formats[done].setProperty(task_box_property, done);
    }

    m_fence_format.setForeground(QColor(QStringLiteral("#808080")));
    m_fence_format.setFontFamilies(code_fonts());

    // set_theme also builds the token formats, so they exist before any line is styled.
    set_theme(QStringLiteral("Light"));
}

MarkdownLineStyler::~MarkdownLineStyler() = default;

void MarkdownLineStyler::set_theme(const QString &theme_name)
{
    m_theme = theme_name;
    // Token formats hold their colours, so they are rebuilt; formats already in the text are
    // repainted through recolor.
    m_syntax_colors = ThemeManager::get_syntax_colors(theme_name);
    rebuild_token_formats();
}

QString MarkdownLineStyler::get_color(const QString &key) const
{
    return ThemeManager::syntax_color(m_syntax_colors, key);
}

void MarkdownLineStyler::rebuild_token_formats()
{
    m_token_formats.clear();
    // Appended in the table's order, so the index int(token.kind) used by style_code finds each
    // kind's format only while the table follows TokenKind's order.
    for (const KindColor &entry : kind_colors) {
        QTextCharFormat format;
        format.setFontFamilies(code_fonts());
        format.setForeground(QColor(get_color(QLatin1String(entry.key))));
        // The key travels with the format so recolor can look the colour up again under another
        // theme.
        format.setProperty(foreground_key_property, QString::fromLatin1(entry.key));
        if (entry.kind == TokenKind::Keyword)
            format.setFontWeight(QFont::Bold);
        m_token_formats.append(format);
    }
}

bool MarkdownLineStyler::recolor(QTextCharFormat &format) const
{
    // Only formats carrying a key change; any other, such as a heading's fixed colour, is left
    // alone and gives false.
    const QString foreground = format.stringProperty(foreground_key_property);
    const QString background = format.stringProperty(background_key_property);
    if (!foreground.isEmpty())
        format.setForeground(QColor(get_color(foreground)));
    if (!background.isEmpty())
        format.setBackground(QColor(get_color(background)));
    return !foreground.isEmpty() || !background.isEmpty();
}

int MarkdownLineStyler::style_line(const QString &text, int previous_state, bool markers_visible,
                                   const FormatSink &set_format, const SpanSink &not_prose)
{
    // Reports a span as not prose when a sink was given; empty spans are dropped.
    auto skip = [&](qsizetype start, qsizetype length) {
        if (not_prose && length > 0)
            not_prose(int(start), int(length));
    };
    // Off the active line a marker vanishes; on it, some markers stay as they
    // are and others turn gray.
    auto hide_or_gray = [&](qsizetype start, int length, bool gray_when_visible) {
        skip(start, length);
        if (!markers_visible)
            set_format(int(start), length, m_hidden_format);
        else if (gray_when_visible)
            set_format(int(start), length, m_gray_format);
    };
    const int length = int(text.size());

    const QRegularExpressionMatch heading = MarkdownPatterns::heading().match(text);
    if (heading.hasMatch()) {
        // Capture 1's length, capped at 4, picks the look: 3 gives index 2, and 6 gives index 3.
        const HeadingLook &look = heading_looks[std::min<int>(int(heading.capturedLength(1)), 4) - 1];
        QTextCharFormat format;
        format.setFontWeight(QFont::Bold);
        format.setFontPointSize(look.point_size);
        format.setForeground(QColor(QLatin1String(look.color)));
        set_format(0, length, format);
        // The heading marker hides off the active line and stays as typed on it.
        hide_or_gray(0, int(heading.capturedLength(1)), false);
    }

    // Text between an opening and a closing marker (captures 1 and 3 of
    // `pattern`, `opening` and `closing` characters long), markers included,
    // takes `format`; the markers hide off the active line.
    const auto style_enclosed
        = [&](const QRegularExpression &pattern, const QTextCharFormat &format, int opening, int closing) {
              for_each_match(pattern, text, [&](const QRegularExpressionMatch &m) {
                  // The whole match, markers included, takes the format first; the markers then
                  // hide off the active line.
                  set_format(int(m.capturedStart()), int(m.capturedLength()), format);
                  hide_or_gray(m.capturedStart(1), opening, false);
                  hide_or_gray(m.capturedStart(3), closing, false);
              });
          };
    // Before bold and italic, which take their place where they overlap.
    QTextCharFormat struck;
    struck.setFontStrikeOut(true);
    style_enclosed(MarkdownPatterns::strikethrough(), struck, 2, 2);
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    // Underline's markers differ in size: 3 characters opening, 4 closing.
    style_enclosed(MarkdownPatterns::underline(), underlined, 3, 4);

    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    style_enclosed(MarkdownPatterns::bold(), bold, 2, 2);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    style_enclosed(MarkdownPatterns::italic(), italic, 1, 1);

    // Image links vanish entirely: the picture shows after them.
    for (const QRegularExpression *pattern : {&MarkdownPatterns::image_link(), &MarkdownPatterns::wiki_image_link()}) {
        for_each_match(*pattern, text, [&](const QRegularExpressionMatch &m) {
            // The whole link is treated as a marker: hidden off the active line, left as typed on
            // it.
            hide_or_gray(m.capturedStart(), int(m.capturedLength()), false);
        });
    }

    QTextCharFormat link;
    link.setForeground(QColor(QStringLiteral("#4A90E2")));
    link.setFontUnderline(true);
    for_each_match(MarkdownPatterns::header_link(), text, [&](const QRegularExpressionMatch &m) {
        // Only capture 2, the link's text, looks like a link; the two-character markers of
        // captures 1 and 3 turn gray on the active line.
        set_format(int(m.capturedStart(2)), int(m.capturedLength(2)), link);
        skip(m.capturedStart(), m.capturedLength());
        hide_or_gray(m.capturedStart(1), 2, true);
        hide_or_gray(m.capturedStart(3), 2, true);
    });
    // Links to other notes show their text; the markers, the target behind
    // an alias and a Markdown link's destination hide like other marks.
    for (const NoteLink &note_link : NoteLinks::in_line(text)) {
        // For a link at 0, 12 long, whose label starts at 2 and is 5 long, the marks are 0 to 2
        // and 7 to 12.
        const qsizetype label_end = note_link.label_start + note_link.label_length;
        set_format(int(note_link.label_start), int(note_link.label_length), link);
        skip(note_link.start, note_link.length);
        hide_or_gray(note_link.start, int(note_link.label_start - note_link.start), true);
        hide_or_gray(label_end, int(note_link.start + note_link.length - label_end), true);
    }

    QTextCharFormat code;
    code.setFontItalic(true);
    code.setFontFamilies(code_fonts());
    // The key lets a theme change recolor inline code.
    code.setForeground(QColor(get_color(QStringLiteral("inline_code"))));
    code.setProperty(foreground_key_property, QStringLiteral("inline_code"));
    for_each_match(MarkdownPatterns::inline_code(), text, [&](const QRegularExpressionMatch &m) {
        set_format(int(m.capturedStart(2)), int(m.capturedLength(2)), code);
        skip(m.capturedStart(), m.capturedLength());
        hide_or_gray(m.capturedStart(1), 1, true);
        hide_or_gray(m.capturedStart(3), 1, true);
    });

    QTextCharFormat marked;
    marked.setBackground(QColor(get_color(QStringLiteral("highlight_bg"))));
    marked.setForeground(QColor(get_color(QStringLiteral("highlight_text"))));
    marked.setProperty(background_key_property, QStringLiteral("highlight_bg"));
    marked.setProperty(foreground_key_property, QStringLiteral("highlight_text"));
    marked.setFontWeight(QFont::Bold);
    // Only capture 2 is highlighted; both its colours carry keys so a theme change repaints them.
    for_each_match(MarkdownPatterns::highlight(), text, [&](const QRegularExpressionMatch &m) {
        set_format(int(m.capturedStart(2)), int(m.capturedLength(2)), marked);
        hide_or_gray(m.capturedStart(1), 2, true);
        hide_or_gray(m.capturedStart(3), 2, true);
    });

    // Fenced code blocks.
    const int current = previous_state > 0 && previous_state != closing_fence_state ? previous_state : text_state;
    // A fence opens a block only after prose or a closing fence; inside a block only a bare "```"
    // ends it, so "```js" there is a code line.
    if (text.startsWith(fence()) && (previous_state <= 0 || previous_state == closing_fence_state)) {
        const QString language = fence_language(text);
        // A bare fence gives plain_code_state, which style_code leaves uncoloured.
        int state = plain_code_state;
        if (!language.isEmpty()) {
            if (!m_languages.contains(language))
                m_languages.append(language);
            // Languages are numbered in order of first sight and never forgotten, so the first one
            // gets first_language_state and the second one more, and every line of the block
            // carries that state.
            state = int(m_languages.indexOf(language)) + first_language_state;
        }
        set_format(0, length, m_fence_format);
        skip(0, length);
        return state;
    }
    if (current == text_state) {
        // A rule's marker ("***", "---") is no emphasis: it stays as typed, gray.
        if (MarkdownPatterns::rule_line().match(text.trimmed()).hasMatch())
            set_format(0, length, m_gray_format);
        // Off the active line a task's box takes the hidden task format, picked by whether the
        // character after "[" is a space.
        if (!markers_visible) {
            const QRegularExpressionMatch task = MarkdownPatterns::task_item().match(text);
            if (task.hasMatch())
                set_format(int(task.capturedStart(3)), 3,
                           m_task_box_formats[task.captured(3).at(1) != QLatin1Char(' ')]);
        }
        return text_state;
    }
    // A bare fence inside a block closes it; its state makes the next line prose again.
    if (text.trimmed() == fence()) {
        set_format(0, length, m_fence_format);
        skip(0, length);
        return closing_fence_state;
    }
    // A code line takes the code format and is reported whole as not prose before tokens colour
    // it.
    set_format(0, length, m_code_format);
    skip(0, length);
    style_code(text, current, set_format);
    return current;
}

int MarkdownLineStyler::lex_ahead(const QString &text, const std::atomic_bool &stop)
{
    // Follows fences as style_line does, tokenizing each line of a block whose language has a
    // lexer; the result is the count of lines tokenized.
    std::shared_ptr<const SourceLexer> lexer; // of the block we are in, if any
    bool in_code = false;
    int lexed = 0;
    qsizetype at = 0;
    // Looping while at <= size lets a text ending in "\n" yield its empty last line; the flag is
    // read before each line, so a stopped run ends within one line.
    while (at <= text.size() && !stop.load(std::memory_order_relaxed)) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), at);
        if (end < 0)
            end = text.size();
        const QString line = text.mid(at, end - at);
        at = end + 1;
        if (!in_code) {
            if (!line.startsWith(fence()))
                continue;
            const QString language = fence_language(line);
            // A bare fence, or a language with no lexer, leaves the lexer null, so the block's
            // lines are skipped until its closing fence.
            lexer = language.isEmpty() ? nullptr : SourceLexer::for_language(language);
            in_code = true;
        } else if (line.trimmed() == fence()) {
            in_code = false;
        } else if (lexer) {
            lexer->tokenize(line);
            ++lexed;
        }
    }
    return lexed;
}

QThreadPool &MarkdownLineStyler::lexing_worker()
{
    // A task still running when the program ends is waited for; each stops
    // at its next line once told to.
    static QThreadPool &pool = Background::make_pool(1, QThread::IdlePriority);
    return pool;
}

void MarkdownLineStyler::start_lex_ahead(QString text, std::shared_ptr<std::atomic_bool> stop)
{
    // The text moves into the task; the stop flag is shared with the caller, who sets it to end
    // the run early.
    Background::run(lexing_worker(), [text = std::move(text), stop = std::move(stop)] { lex_ahead(text, *stop); });
}

void MarkdownLineStyler::start_warming_lexers()
{
    // Queued on the same pool as lex_ahead.
    Background::run(lexing_worker(), &SourceLexer::warm_up_common);
}

void MarkdownLineStyler::style_code(const QString &text, int state, const FormatSink &set_format)
{
    // A state below first_language_state, or beyond the languages known, gets no token colours, so
    // plain code keeps the code format.
    const int position = state - first_language_state;
    if (position < 0 || position >= m_languages.size())
        return;
    const QString &language = m_languages.at(position);
    std::shared_ptr<const SourceLexer> lexer = m_lexers.value(language);
    // Lexers are kept per language in m_lexers; a language with no lexer is asked for again on
    // each of its lines.
    if (!lexer) {
        lexer = SourceLexer::for_language(language);
        if (!lexer)
            return;
        m_lexers.insert(language, lexer);
    }
    int index = 0;
    // Tokens are laid end to end from index 0, each starting where the previous one ended.
    for (const SourceLexer::Token &token : lexer->tokenize(text)) {
        set_format(index, token.length, m_token_formats.at(int(token.kind)));
        index += token.length;
    }
}
