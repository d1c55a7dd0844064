#include "markdown/source_lexer.h"

#include "base/asset_paths.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <srchilite/formatter.h>
#include <srchilite/formattermanager.h>
#include <srchilite/formatterparams.h>
#include <srchilite/highlightrule.h>
#include <srchilite/highlightstate.h>
#include <srchilite/langdefmanager.h>
#include <srchilite/langmap.h>
#include <srchilite/regexrulefactory.h>
#include <srchilite/sourcehighlighter.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// Fence names that source-highlight's lang.map lacks or maps differently
// from Markdown usage, to the lang.map name that serves them best. Only
// targets with a stock definition appear here.
const QHash<QString, QString> &aliases()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("c++"), QStringLiteral("cpp")},
        {QStringLiteral("cxx"), QStringLiteral("cpp")},
        {QStringLiteral("hpp"), QStringLiteral("cpp")},
        {QStringLiteral("c#"), QStringLiteral("csharp")},
        {QStringLiteral("rust"), QStringLiteral("rs")},
        {QStringLiteral("python3"), QStringLiteral("python")},
        {QStringLiteral("py3"), QStringLiteral("python")},
        // No TypeScript definition: JavaScript's covers most of its syntax.
        {QStringLiteral("ts"), QStringLiteral("javascript")},
        {QStringLiteral("typescript"), QStringLiteral("javascript")},
        {QStringLiteral("jsx"), QStringLiteral("javascript")},
        {QStringLiteral("tsx"), QStringLiteral("javascript")},
        {QStringLiteral("jsonc"), QStringLiteral("json")},
        {QStringLiteral("console"), QStringLiteral("sh")},
        {QStringLiteral("shell-session"), QStringLiteral("sh")},
        {QStringLiteral("cmd"), QStringLiteral("bat")},
        {QStringLiteral("golang"), QStringLiteral("go")},
        // lang.map gives "pl" to Prolog; in Markdown it almost always means Perl.
        {QStringLiteral("pl"), QStringLiteral("perl")},
        // No YAML or TOML definition: the generic configuration one colours
        // their comments, strings, numbers and [sections].
        {QStringLiteral("yaml"), QStringLiteral("conf")},
        {QStringLiteral("yml"), QStringLiteral("conf")},
        {QStringLiteral("toml"), QStringLiteral("conf")},
        {QStringLiteral("cfg"), QStringLiteral("conf")},
        {QStringLiteral("svg"), QStringLiteral("xml")},
        {QStringLiteral("xsl"), QStringLiteral("xml")},
        {QStringLiteral("xslt"), QStringLiteral("xml")},
        {QStringLiteral("mysql"), QStringLiteral("sql")},
        {QStringLiteral("postgresql"), QStringLiteral("sql")},
        {QStringLiteral("postgres"), QStringLiteral("sql")},
        {QStringLiteral("sqlite"), QStringLiteral("sql")},
        {QStringLiteral("plsql"), QStringLiteral("sql")},
        {QStringLiteral("scss"), QStringLiteral("css")},
        {QStringLiteral("less"), QStringLiteral("css")},
        {QStringLiteral("make"), QStringLiteral("makefile")},
        {QStringLiteral("mk"), QStringLiteral("makefile")},
        {QStringLiteral("ocaml"), QStringLiteral("caml")},
        {QStringLiteral("elisp"), QStringLiteral("lisp")},
        {QStringLiteral("emacs-lisp"), QStringLiteral("lisp")},
        {QStringLiteral("udiff"), QStringLiteral("diff")},
        // A lexer that finds nothing still gives the block the theme's
        // default token colour, as for any other fenced language.
        {QStringLiteral("text"), QStringLiteral("txt")},
        {QStringLiteral("plaintext"), QStringLiteral("txt")},
        {QStringLiteral("plain"), QStringLiteral("txt")},
    };
    return table;
}

// The one table from source-highlight element names to token kinds. Names
// missing here ("normal", "label", the exotic ones of single languages) are
// Other.
struct ElementKind
{
    std::string_view element;
    TokenKind kind;
};
constexpr ElementKind element_kinds[] = {
    {"keyword", TokenKind::Keyword},
    // Built-in type names (int, bool, void): keywords of the language, bold
    // like the others, as most highlighters show them.
    {"type", TokenKind::Keyword},
    // import/from, package, require, using: keywords. The C preprocessor's
    // directives are the exception, see preproc_kind().
    {"preproc", TokenKind::Keyword},
    // CSS property names.
    {"property", TokenKind::Keyword},
    {"string", TokenKind::String},
    {"valquote", TokenKind::String},
    {"keyquote", TokenKind::String},
    // JSON keys are quoted strings: colouring the quotes and not the text
    // between them would look broken.
    {"key", TokenKind::String},
    // Escape sequences, which only occur inside strings and characters.
    {"specialchar", TokenKind::String},
    {"regexp", TokenKind::String},
    {"regex", TokenKind::String},
    {"comment", TokenKind::Comment},
    {"todo", TokenKind::Comment},
    // The stock files only look for addresses inside comments.
    {"url", TokenKind::Comment},
    {"function", TokenKind::Function},
    {"classname", TokenKind::Class},
    {"usertype", TokenKind::Class},
    // CSS selectors (.name, #name).
    {"selector", TokenKind::Class},
    {"number", TokenKind::Number},
    {"symbol", TokenKind::Operator},
    {"cbracket", TokenKind::Operator},
    {"colon", TokenKind::Operator},
    {"paren", TokenKind::Operator},
    // No stock file reports these four; our own (assets/lang/*_nodra.lang) do.
    {"decorator", TokenKind::Decorator},
    {"pseudo", TokenKind::BuiltinPseudo},
    {"builtin", TokenKind::Builtin},
    {"namespace", TokenKind::Namespace},
    // The predefined functions and variables of GLSL, Erlang and Vim.
    {"predef_func", TokenKind::Builtin},
    {"predef_var", TokenKind::Builtin},
    // $HOME, $x: shells, Perl, PHP, makefiles.
    {"variable", TokenKind::Variable},
};

// "#include" and "#define" are not keywords of C but lines for another
// program; like an annotation they take the decorator colour, which keeps
// them apart from the control keywords around them.
TokenKind preproc_kind(const std::string &definition_file)
{
    if (definition_file == "c.lang" || definition_file == "cpp.lang")
        return TokenKind::Decorator;
    return TokenKind::Keyword;
}

TokenKind kind_of(const std::string &element, const std::string &definition_file)
{
    if (element == "preproc")
        return preproc_kind(definition_file);
    for (const ElementKind &entry : element_kinds) {
        if (entry.element == element)
            return entry.kind;
    }
    return TokenKind::Other;
}

// Every element name a definition can report: the default element of each
// state and the elements of each rule, following the rules into the states
// they enter.
void collect_elements(const srchilite::HighlightStatePtr &state, std::unordered_set<const void *> &seen,
                      std::unordered_set<std::string> &names)
{
    if (!state || !seen.insert(state.get()).second)
        return;
    names.insert(state->getDefaultElement());
    for (const srchilite::HighlightRulePtr &rule : state->getRuleList()) {
        for (const std::string &element : rule->getElemList())
            names.insert(element);
        collect_elements(rule->getNextState(), seen, names);
    }
}

// A stretch of the line as source-highlight reports it: in UTF-8 bytes.
struct Piece
{
    TokenKind kind;
    std::size_t bytes;
};

// source-highlight hands a formatter only the text of an element, not its
// name, so each element name gets a formatter of its own that knows its kind.
class RecordingFormatter final : public srchilite::Formatter
{
public:
    RecordingFormatter(std::vector<Piece> &pieces, TokenKind kind)
        : m_pieces(pieces)
        , m_kind(kind)
    {
    }

    void format(const std::string &text, const srchilite::FormatterParams *) override
    {
        if (!text.empty())
            m_pieces.push_back({m_kind, text.size()});
    }

private:
    std::vector<Piece> &m_pieces;
    TokenKind m_kind;
};

// A highlighter with its formatters. Building one takes about 2 µs, a few per
// cent of lexing a line, so sessions are kept and reused rather than built
// per call; a session serves one thread at a time.
struct Session
{
    Session(const srchilite::HighlightStatePtr &state, const std::vector<std::pair<std::string, TokenKind>> &elements)
        : formatters(srchilite::FormatterPtr(new RecordingFormatter(pieces, TokenKind::Other)))
        , highlighter(state)
    {
        for (const auto &[element, kind] : elements)
            formatters.addFormatter(element, srchilite::FormatterPtr(new RecordingFormatter(pieces, kind)));
        highlighter.setFormatterManager(&formatters);
        highlighter.setFormatterParams(&params);
        // Joins runs of one element; we merge equal kinds anyway.
        highlighter.setOptimize(true);
    }

    std::vector<Piece> pieces;
    srchilite::FormatterManager formatters;
    srchilite::FormatterParams params;
    srchilite::SourceHighlighter highlighter;
    std::string bytes;
    // units_at[i]: the UTF-16 position of byte i (see encode()).
    std::vector<int> units_at;
};

// Writes `line` as UTF-8 into `bytes`. When the line is not plain ASCII, also
// fills `units_at` with the UTF-16 position of every byte offset up to and
// including the end. An offset inside a multi-byte character counts as the
// end of that character, so a boundary there never splits it. A lone
// surrogate becomes U+FFFD, three bytes for its one unit. Returns whether
// `units_at` is needed.
bool encode(const QString &line, std::string &bytes, std::vector<int> &units_at)
{
    // constData, not utf16: for a string over static data (a literal) Qt's
    // utf16() reallocates it to add a terminator, a write that races with
    // any other thread reading the same shared string.
    const auto *units = reinterpret_cast<const char16_t *>(line.constData());
    const int size = int(line.size());
    bytes.clear();
    units_at.clear();
    if (std::all_of(units, units + size, [](char16_t unit) { return unit < 0x80; })) {
        bytes.assign(units, units + size); // every unit fits a char
        return false;
    }
    bytes.reserve(std::size_t(size) * 3);
    units_at.reserve(std::size_t(size) * 3 + 1);
    for (int i = 0; i < size;) {
        char32_t code_point = units[i];
        int width = 1;
        if (QChar::isHighSurrogate(code_point) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            code_point = QChar::surrogateToUcs4(units[i], units[i + 1]);
            width = 2;
        } else if (QChar::isSurrogate(code_point)) {
            code_point = 0xFFFD;
        }
        const std::size_t first = bytes.size();
        if (code_point < 0x80) {
            bytes.push_back(char(code_point));
        } else if (code_point < 0x800) {
            bytes.push_back(char(0xC0 | (code_point >> 6)));
            bytes.push_back(char(0x80 | (code_point & 0x3F)));
        } else if (code_point < 0x10000) {
            bytes.push_back(char(0xE0 | (code_point >> 12)));
            bytes.push_back(char(0x80 | ((code_point >> 6) & 0x3F)));
            bytes.push_back(char(0x80 | (code_point & 0x3F)));
        } else {
            bytes.push_back(char(0xF0 | (code_point >> 18)));
            bytes.push_back(char(0x80 | ((code_point >> 12) & 0x3F)));
            bytes.push_back(char(0x80 | ((code_point >> 6) & 0x3F)));
            bytes.push_back(char(0x80 | (code_point & 0x3F)));
        }
        units_at.push_back(i);
        units_at.insert(units_at.end(), bytes.size() - first - 1, i + width);
        i += width;
    }
    units_at.push_back(size);
    return true;
}

// Adds a token, joining it to the previous one of the same kind.
void append(QList<SourceLexer::Token> &tokens, TokenKind kind, int length)
{
    if (length <= 0)
        return;
    if (!tokens.isEmpty() && tokens.last().kind == kind)
        tokens.last().length += length;
    else
        tokens.append({kind, length});
}

// Where LangDefManager finds a definition.
struct Location
{
    std::string folder;
    std::string file;
};

// Both objects cache what they load; they are only touched under the mutex.
struct Definitions
{
    srchilite::RegexRuleFactory rule_factory;
    srchilite::LangDefManager manager{&rule_factory};
    std::unique_ptr<srchilite::LangMap> language_map;
    // Keyed by the definition's absolute path; nullptr for one that failed
    // to build, so a broken file is not parsed again for every line.
    std::map<std::string, std::shared_ptr<const SourceLexer>> lexers;
};

Definitions &definitions()
{
    static Definitions instance;
    return instance;
}

std::string stock_folder()
{
    return SourceLexer::data_dir().toStdString();
}

// Must be called with definition_mutex() held. Empty file when unknown.
Location locate(const QString &language)
{
    const QString lowered = language.toLower();
    const QString name = aliases().value(lowered, lowered);
    Definitions &defs = definitions();
    std::string file;
    try {
        if (!defs.language_map) {
            auto map = std::make_unique<srchilite::LangMap>(stock_folder(), "lang.map");
            map->open();
            defs.language_map = std::move(map);
        }
        // getMappedFileName, unlike getFileName, does not add unknown names to the map.
        file = defs.language_map->getMappedFileName(name.toStdString());
    } catch (...) {
        return {};
    }
    if (file.empty())
        return {};
    if (file == "python.lang") {
        // Ours adds what the stock one lacks; without the assets beside the
        // program the stock one still colours most of the code.
        const QFileInfo ours(asset_path(QStringLiteral("lang/python_nodra.lang")));
        if (ours.isFile())
            return {ours.absolutePath().toStdString(), ours.fileName().toStdString()};
    }
    if (!QFileInfo(QString::fromStdString(stock_folder() + '/' + file)).isFile())
        return {};
    return {stock_folder(), file};
}

std::string full_path(const Location &location)
{
    return location.folder + '/' + location.file;
}

} // namespace

struct SourceLexer::Private
{
    std::string definition_file;
    srchilite::HighlightStatePtr state;
    std::vector<std::pair<std::string, TokenKind>> elements;

    // Sessions not in use. A call takes one (or makes one) and gives it back,
    // so threads never share a highlighter and none is built per line.
    std::mutex idle_mutex;
    std::vector<std::unique_ptr<Session>> idle;

    // Lines already split, by their text: a note's code is lexed ahead on
    // a worker thread, and the editor, which styles a line again on every
    // edit and cursor move, finds it here; repeated lines cost one lexing.
    std::mutex memo_mutex;
    QHash<QString, QList<Token>> memo;
    qsizetype memo_chars = 0;

    std::optional<QList<Token>> remembered(const QString &line)
    {
        const std::lock_guard<std::mutex> lock(memo_mutex);
        const auto found = memo.constFind(line);
        if (found == memo.constEnd())
            return std::nullopt;
        return *found;
    }

    void remember(const QString &line, const QList<Token> &tokens)
    {
        if (line.size() > memo_line_limit)
            return;
        const std::lock_guard<std::mutex> lock(memo_mutex);
        // Bounded: past the budget, start again rather than grow for ever.
        if (memo_chars + line.size() > memo_chars_limit) {
            memo.clear();
            memo_chars = 0;
        }
        if (!memo.contains(line)) {
            memo.insert(line, tokens);
            memo_chars += line.size();
        }
    }

    std::unique_ptr<Session> take()
    {
        {
            const std::lock_guard<std::mutex> lock(idle_mutex);
            if (!idle.empty()) {
                std::unique_ptr<Session> session = std::move(idle.back());
                idle.pop_back();
                return session;
            }
        }
        return std::make_unique<Session>(state, elements);
    }

    void give_back(std::unique_ptr<Session> session)
    {
        const std::lock_guard<std::mutex> lock(idle_mutex);
        idle.push_back(std::move(session));
    }
};

SourceLexer::SourceLexer(std::unique_ptr<Private> data)
    : d(std::move(data))
{
}

SourceLexer::~SourceLexer() = default;

std::shared_ptr<const SourceLexer> SourceLexer::for_language(const QString &name)
{
    const std::lock_guard<std::mutex> lock(definition_mutex());
    const Location location = locate(name);
    if (location.file.empty())
        return nullptr;
    Definitions &defs = definitions();
    const std::string path = full_path(location);
    if (const auto known = defs.lexers.find(path); known != defs.lexers.end())
        return known->second;

    std::shared_ptr<const SourceLexer> lexer;
    try {
        auto data = std::make_unique<Private>();
        data->definition_file = path;
        data->state = defs.manager.getHighlightState(location.folder, location.file);
        if (data->state) {
            std::unordered_set<const void *> seen;
            std::unordered_set<std::string> names;
            collect_elements(data->state, seen, names);
            for (const std::string &element : names)
                data->elements.emplace_back(element, kind_of(element, location.file));
            lexer.reset(new SourceLexer(std::move(data)));
        }
    } catch (...) {
        // A definition that does not parse is a language we do not have.
    }
    defs.lexers.emplace(path, lexer);
    return lexer;
}

QList<SourceLexer::Token> SourceLexer::tokenize(const QString &line) const
{
    if (line.isEmpty())
        return {};
    if (std::optional<QList<Token>> known = d->remembered(line))
        return *std::move(known);
    QList<Token> tokens = lex(line);
    d->remember(line, tokens);
    return tokens;
}

QList<SourceLexer::Token> SourceLexer::lex(const QString &line) const
{
    QList<Token> tokens;
    std::unique_ptr<Session> session = d->take();
    const bool multi_byte = encode(line, session->bytes, session->units_at);
    session->pieces.clear();
    try {
        session->highlighter.clearStateStack();
        session->highlighter.setCurrentState(session->highlighter.getMainState());
        session->highlighter.highlightParagraph(session->bytes);
    } catch (...) {
        // boost::regex gives up on pathological input; the line stays plain.
        // The session may be half-way through a state: drop it.
        return {{TokenKind::Other, int(line.size())}};
    }

    const auto position = [&](std::size_t byte) { return multi_byte ? session->units_at[byte] : int(byte); };
    const std::size_t total = session->bytes.size();
    std::size_t done = 0;
    // FormatterParams::start is no column, so positions come from adding up
    // the lengths, which source-highlight reports in order.
    for (const Piece &piece : session->pieces) {
        const std::size_t end = std::min(done + piece.bytes, total);
        append(tokens, piece.kind, position(end) - position(done));
        done = end;
    }
    append(tokens, TokenKind::Other, position(total) - position(done));
    d->give_back(std::move(session));
    return tokens;
}

QString SourceLexer::definition_file() const
{
    return QString::fromStdString(d->definition_file);
}

std::mutex &SourceLexer::definition_mutex()
{
    static std::mutex mutex;
    return mutex;
}

QString SourceLexer::data_dir()
{
    return QStringLiteral("/usr/share/source-highlight");
}

QString SourceLexer::language_file(const QString &language)
{
    const std::lock_guard<std::mutex> lock(definition_mutex());
    const Location location = locate(language);
    return location.file.empty() ? QString() : QString::fromStdString(full_path(location));
}

namespace {

// An Emacs mode line's mode: "-*- mode: perl; coding: utf-8 -*-" or the
// single word of "-*- C++ -*-"; empty when it names none.
QString mode_in(const QString &line)
{
    static const QRegularExpression mode_line(QStringLiteral("-\\*-\\s*(.*?)\\s*-\\*-"));
    const QRegularExpressionMatch match = mode_line.match(line);
    if (!match.hasMatch())
        return {};
    const QString inside = match.captured(1);
    if (!inside.contains(QLatin1Char(':')))
        return inside.trimmed().toLower();
    for (const QString &setting : inside.split(QLatin1Char(';'))) {
        if (setting.section(QLatin1Char(':'), 0, 0).trimmed().compare(QLatin1String("mode"), Qt::CaseInsensitive) == 0)
            return setting.section(QLatin1Char(':'), 1).trimmed().toLower();
    }
    return {};
}

// The program of a "#!" line, through env: "#!/usr/bin/env python3" → "python3".
QString interpreter_in(const QString &line)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = line.mid(2).split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    QString program = words.first().section(QLatin1Char('/'), -1);
    if (program == QLatin1String("env")) {
        program.clear();
        for (const QString &word : words.mid(1)) {
            if (!word.startsWith(QLatin1Char('-')) && !word.contains(QLatin1Char('='))) {
                program = word.section(QLatin1Char('/'), -1);
                break;
            }
        }
    }
    return program.toLower();
}

} // namespace

// What source-highlight's LanguageInfer reads, read here: it leaks a buffer
// at each call.
QString SourceLexer::language_named_in(const QString &code)
{
    const QStringList lines = QStringView(code).left(4096).toString().split(QLatin1Char('\n'));
    const QString first = lines.value(0);
    const QString opening = first.trimmed();
    // A mode line under a "#!" line says more than the interpreter.
    if (const QString mode = mode_in(lines.value(1)); !mode.isEmpty())
        return mode;
    if (opening.startsWith(QLatin1String("#!")))
        return interpreter_in(opening);
    if (opening.startsWith(QLatin1String("<?php"), Qt::CaseInsensitive))
        return QStringLiteral("php");
    if (opening.startsWith(QLatin1String("<?xml"), Qt::CaseInsensitive)
        || opening.startsWith(QLatin1String("<!DOCTYPE"), Qt::CaseInsensitive))
        return QStringLiteral("xml");
    return mode_in(first);
}

void SourceLexer::warm_up()
{
    if (!for_language(QStringLiteral("python")))
        throw std::runtime_error("source-highlight could not build the Python definition");
}

void SourceLexer::warm_up_common()
{
    for (const char *language : {"javascript", "typescript", "bash", "sh", "c", "cpp", "java", "json", "sql", "html",
                                 "css", "rust", "go", "yaml", "xml"})
        for_language(QString::fromLatin1(language));
}
