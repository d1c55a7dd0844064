/*
 * Tests SourceLexer's lookup from language name to definition file, its splitting of one line into
 * tokens, and its behaviour when several threads first ask for lexers at once. A token holds only
 * a kind and a length, so the helpers rebuild each token's text by summing lengths from the start
 * of the line. describe turns that into Kind«text» strings, so expectations read as lists of
 * coloured runs. Several tests also require the lengths to add up to the line's UTF-16 size, so
 * tokens cover the line with no gap or overlap.
 */
#include "markdown/source_lexer.h"

#include <QFileInfo>
#include <QtTest>

#include <latch>
#include <thread>
#include <vector>

namespace {

using Token = SourceLexer::Token;

// Gives describe a readable name for each TokenKind; "?" appears only for a value that none of the
// cases lists.
QString kind_name(TokenKind kind)
{
    switch (kind) {
    case TokenKind::Keyword:
        return QStringLiteral("Keyword");
    case TokenKind::String:
        return QStringLiteral("String");
    case TokenKind::Comment:
        return QStringLiteral("Comment");
    case TokenKind::Function:
        return QStringLiteral("Function");
    case TokenKind::Class:
        return QStringLiteral("Class");
    case TokenKind::Number:
        return QStringLiteral("Number");
    case TokenKind::Operator:
        return QStringLiteral("Operator");
    case TokenKind::Decorator:
        return QStringLiteral("Decorator");
    case TokenKind::BuiltinPseudo:
        return QStringLiteral("BuiltinPseudo");
    case TokenKind::Builtin:
        return QStringLiteral("Builtin");
    case TokenKind::Namespace:
        return QStringLiteral("Namespace");
    case TokenKind::Variable:
        return QStringLiteral("Variable");
    case TokenKind::Other:
        return QStringLiteral("Other");
    }
    return QStringLiteral("?");
}

// Each token as Kind«text», the text cut from the line by the running sum of
// lengths: a failure shows exactly where a boundary went wrong.
QStringList describe(const QString &line, const QList<Token> &tokens)
{
    QStringList out;
    qsizetype index = 0;
    for (const Token &token : tokens) {
        out << kind_name(token.kind) + QStringLiteral("«") + line.mid(index, token.length) + QStringLiteral("»");
        index += token.length;
    }
    return out;
}

// Compared with line.size() to show that the tokens cover the whole line, counted in UTF-16 units
// like QString.
qsizetype total_length(const QList<Token> &tokens)
{
    qsizetype sum = 0;
    for (const Token &token : tokens)
        sum += token.length;
    return sum;
}

} // namespace

class TestSourceLexer : public QObject
{
    Q_OBJECT

private slots:
    // First, so that the lexers are built for the first time while racing.
    void concurrent_first_use_matches_single_thread();
    // Qt Test fills each *_data slot's table first, then runs the matching slot once per row,
    // which reads the columns with QFETCH.
    void resolves_language_names_data();
    void resolves_language_names();
    void python_uses_our_definition();
    void tokenizes_lines_data();
    void tokenizes_lines();
    void lengths_are_utf16_units_data();
    void lengths_are_utf16_units();
};

void TestSourceLexer::concurrent_first_use_matches_single_thread()
{
    const QStringList languages{QStringLiteral("python"), QStringLiteral("go"), QStringLiteral("java"),
                                QStringLiteral("ruby")};
    // Every line is tokenized by every language's lexer, so a line need not match the language.
    // The mix of non-ASCII text, an emoji and an empty line exercises several code paths per
    // lexer.
    const QStringList lines{
        QStringLiteral("def f(x): return \"hola\" # c"),
        QStringLiteral("@app.route(\"/ñ\")  // 😀"),
        QStringLiteral("func main() { fmt.Println(\"hi\", 42) }"),
        QStringLiteral("public static void main(String[] args) {"),
        QStringLiteral("x = [1, 2, 3].map { |n| n * 2 } # ok"),
        QString(),
    };
    constexpr int thread_count = 4;
    constexpr int rounds = 50;
    struct Result
    {
        std::vector<std::shared_ptr<const SourceLexer>> lexers;
        std::vector<QList<Token>> tokens; // by round, language, line
    };
    // Sized before any thread starts, so the vector never reallocates while threads hold
    // references into it.
    std::vector<Result> results(thread_count);
    std::latch start(thread_count);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            Result &result = results[std::size_t(t)];
            // Sized to four up front, so the loop below can fill the language slots in any order.
            result.lexers.resize(std::size_t(languages.size()));
            // No thread calls for_language until all four have arrived here, which makes the first
            // constructions overlap as much as possible.
            start.arrive_and_wait();
            // Each thread starts with a different language, so that all four
            // constructions are under way at once.
            for (int i = 0; i < languages.size(); ++i) {
                // Thread 1, for example, asks for go, java, ruby and then python.
                const int language = (t + i) % int(languages.size());
                result.lexers[std::size_t(language)] = SourceLexer::for_language(languages.at(language));
            }
            for (int round = 0; round < rounds; ++round) {
                // Iterates over the slots in language order, not request order, so every thread's
                // token order matches expected. A null lexer records an empty list, so the failure
                // shows up in the comparison instead of as a crash.
                for (const auto &lexer : result.lexers) {
                    for (const QString &line : lines)
                        result.tokens.push_back(lexer ? lexer->tokenize(line) : QList<Token>());
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    // Built on this thread after the join, by language and then line, so it holds one round of 4*6
    // = 24 lists.
    std::vector<QList<Token>> expected;
    for (const QString &language : languages) {
        const auto lexer = SourceLexer::for_language(language);
        QVERIFY2(lexer, qPrintable(language));
        for (const QString &line : lines)
            expected.push_back(lexer->tokenize(line));
    }
    for (int t = 0; t < thread_count; ++t) {
        const Result &result = results[std::size_t(t)];
        for (int language = 0; language < languages.size(); ++language)
            QCOMPARE(result.lexers[std::size_t(language)], SourceLexer::for_language(languages.at(language)));
        // 24 lists per round times 50 rounds is 1200 entries per thread.
        QCOMPARE(result.tokens.size(), expected.size() * rounds);
        for (std::size_t i = 0; i < result.tokens.size(); ++i) {
            const QList<Token> &want = expected[i % expected.size()];
            // Compared element by element, and through describe only when they differ, so the
            // failure message shows the faulty token boundaries as text.
            if (result.tokens[i] != want) {
                const QString &line = lines.at(qsizetype(i % std::size_t(lines.size())));
                QCOMPARE(describe(line, result.tokens[i]), describe(line, want));
            }
        }
    }
}

// clang-format off
void TestSourceLexer::resolves_language_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("definition"); // file name, empty when there is no lexer

    const QString python = QStringLiteral("python_nodra.lang");
    QTest::newRow("nominal: python") << QStringLiteral("python") << python;
    // The row passes a name that is already lower-case, so it covers the convention that callers
    // lower-case names, not any case folding inside for_language.
    QTest::newRow("nominal: Python, lower-cased by the caller") << QStringLiteral("Python").toLower() << python;
    QTest::newRow("nominal: py") << QStringLiteral("py") << python;
    QTest::newRow("nominal: python3") << QStringLiteral("python3") << python;
    QTest::newRow("nominal: cpp") << QStringLiteral("cpp") << QStringLiteral("cpp.lang");
    QTest::newRow("nominal: c++") << QStringLiteral("c++") << QStringLiteral("cpp.lang");
    QTest::newRow("nominal: cxx") << QStringLiteral("cxx") << QStringLiteral("cpp.lang");
    QTest::newRow("nominal: hpp") << QStringLiteral("hpp") << QStringLiteral("cpp.lang");
    QTest::newRow("nominal: c") << QStringLiteral("c") << QStringLiteral("c.lang");
    QTest::newRow("nominal: js") << QStringLiteral("js") << QStringLiteral("javascript.lang");
    QTest::newRow("nominal: javascript") << QStringLiteral("javascript") << QStringLiteral("javascript.lang");
    QTest::newRow("nominal: typescript falls back to javascript")
        << QStringLiteral("typescript") << QStringLiteral("javascript.lang");
    QTest::newRow("nominal: ts") << QStringLiteral("ts") << QStringLiteral("javascript.lang");
    QTest::newRow("nominal: bash") << QStringLiteral("bash") << QStringLiteral("sh.lang");
    QTest::newRow("nominal: sh") << QStringLiteral("sh") << QStringLiteral("sh.lang");
    QTest::newRow("nominal: shell") << QStringLiteral("shell") << QStringLiteral("sh.lang");
    QTest::newRow("nominal: zsh has its own") << QStringLiteral("zsh") << QStringLiteral("zsh.lang");
    QTest::newRow("nominal: rust") << QStringLiteral("rust") << QStringLiteral("rust.lang");
    QTest::newRow("nominal: rs") << QStringLiteral("rs") << QStringLiteral("rust.lang");
    QTest::newRow("nominal: json") << QStringLiteral("json") << QStringLiteral("json.lang");
    QTest::newRow("nominal: yaml falls back to conf") << QStringLiteral("yaml") << QStringLiteral("conf.lang");
    QTest::newRow("nominal: yml") << QStringLiteral("yml") << QStringLiteral("conf.lang");
    QTest::newRow("nominal: html") << QStringLiteral("html") << QStringLiteral("html.lang");
    QTest::newRow("nominal: xml") << QStringLiteral("xml") << QStringLiteral("xml.lang");
    QTest::newRow("nominal: sql") << QStringLiteral("sql") << QStringLiteral("sql.lang");
    QTest::newRow("nominal: go") << QStringLiteral("go") << QStringLiteral("go.lang");
    QTest::newRow("nominal: java") << QStringLiteral("java") << QStringLiteral("java.lang");
    QTest::newRow("nominal: css") << QStringLiteral("css") << QStringLiteral("css.lang");
    QTest::newRow("nominal: ruby") << QStringLiteral("ruby") << QStringLiteral("ruby.lang");
    QTest::newRow("nominal: rb") << QStringLiteral("rb") << QStringLiteral("ruby.lang");
    QTest::newRow("nominal: perl") << QStringLiteral("perl") << QStringLiteral("perl.lang");
    QTest::newRow("nominal: pl is perl, not prolog") << QStringLiteral("pl") << QStringLiteral("perl.lang");
    QTest::newRow("nominal: php") << QStringLiteral("php") << QStringLiteral("php.lang");
    QTest::newRow("nominal: lua") << QStringLiteral("lua") << QStringLiteral("lua.lang");
    QTest::newRow("nominal: haskell") << QStringLiteral("haskell") << QStringLiteral("haskell.lang");
    QTest::newRow("nominal: diff") << QStringLiteral("diff") << QStringLiteral("diff.lang");
    QTest::newRow("nominal: text has a lexer that colours nothing")
        << QStringLiteral("text") << QStringLiteral("nohilite.lang");
    // Each robustness row expects no lexer and no file. Names are matched as given: no trimming,
    // no path and no definition file name.
    QTest::newRow("robustness: unknown name") << QStringLiteral("brainfuck-x") << QString();
    QTest::newRow("robustness: empty name") << QString() << QString();
    QTest::newRow("robustness: white space is not stripped") << QStringLiteral(" python") << QString();
    QTest::newRow("robustness: a path is no name") << QStringLiteral("../python.lang") << QString();
    QTest::newRow("robustness: a definition file is no name") << QStringLiteral("python.lang") << QString();
}
// clang-format on

void TestSourceLexer::resolves_language_names()
{
    QFETCH(QString, name);
    QFETCH(QString, definition);

    const std::shared_ptr<const SourceLexer> lexer = SourceLexer::for_language(name);
    // Both lookups are checked, so the two must agree on which names have a lexer and on the file
    // they point to.
    const QString file = SourceLexer::language_file(name);
    if (definition.isEmpty()) {
        QVERIFY(!lexer);
        QVERIFY(file.isEmpty());
        return;
    }
    QVERIFY(lexer);
    // The file name must match the row, the full path must equal language_file's result, and that
    // path must be absolute.
    QCOMPARE(QFileInfo(lexer->definition_file()).fileName(), definition);
    QCOMPARE(lexer->definition_file(), file);
    QVERIFY(QFileInfo(file).isAbsolute());
    // Names of one definition share one lexer.
    QCOMPARE(SourceLexer::for_language(name), lexer);
}

void TestSourceLexer::python_uses_our_definition()
{
    // Called before the lookups, so the checks below must also hold once warm_up has run.
    SourceLexer::warm_up();
    const auto python = SourceLexer::for_language(QStringLiteral("python"));
    QVERIFY(python);
    // The Python definition must come from the project's assets directory, unlike cpp, which the
    // last check expects under data_dir().
    QVERIFY2(python->definition_file().endsWith(QLatin1String("/assets/lang/python_nodra.lang")),
             qPrintable(python->definition_file()));
    QCOMPARE(SourceLexer::for_language(QStringLiteral("py")), python);
    // The stock file for the other languages.
    QCOMPARE(SourceLexer::language_file(QStringLiteral("cpp")), SourceLexer::data_dir() + QStringLiteral("/cpp.lang"));
}

// clang-format off
void TestSourceLexer::tokenizes_lines_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("expected");

    const QString python = QStringLiteral("python");
    QTest::newRow("nominal: python function, string and comment")
        << python << QStringLiteral("def f(x): return \"hola\" # c")
        << QStringList{"Keyword«def»", "Other« »",      "Function«f»",       "Operator«(»",
                       "Other«x»",     "Operator«):»",  "Other« »",          "Keyword«return»",
                       "Other« »",     "String«\"hola\"»", "Other« »",       "Comment«# c»"};
    QTest::newRow("nominal: python decorator") << python << QStringLiteral("@decorator")
                                               << QStringList{"Decorator«@decorator»"};
    QTest::newRow("nominal: python dotted decorator with arguments")
        << python << QStringLiteral("    @app.route(\"/\")")
        << QStringList{"Other«    »", "Decorator«@app.route»", "Operator«(»", "String«\"/\"»", "Operator«)»"};
    QTest::newRow("nominal: python built-in and pseudo name")
        << python << QStringLiteral("print(self)")
        << QStringList{"Builtin«print»", "Operator«(»", "BuiltinPseudo«self»", "Operator«)»"};
    // Plain names are not a kind of their own, so they merge with the blanks around them into one
    // Other run, as in "Other«x »".
    QTest::newRow("nominal: python constants are pseudo names")
        << python << QStringLiteral("x = None if ok else True")
        << QStringList{"Other«x »",   "Operator«=»", "Other« »",    "BuiltinPseudo«None»", "Other« »",
                       "Keyword«if»", "Other« ok »", "Keyword«else»", "Other« »",        "BuiltinPseudo«True»"};
    QTest::newRow("nominal: python numbers")
        << python << QStringLiteral("n = 3.14 + 0x1F - 10")
        << QStringList{"Other«n »",  "Operator«=»", "Other« »",  "Number«3.14»", "Other« »",  "Operator«+»",
                       "Other« »",   "Number«0x1F»", "Other« »", "Operator«-»",  "Other« »",  "Number«10»"};
    // Only the name after class is a Class token. The base inside the parentheses stays Other, and
    // "):" is one Operator run.
    QTest::newRow("nominal: python class name, not a call")
        << python << QStringLiteral("class Foo(Base):")
        << QStringList{"Keyword«class»", "Other« »", "Class«Foo»", "Operator«(»", "Other«Base»", "Operator«):»"};
    // A dotted module name is a single Namespace token, while the name after import stays plain
    // text merged with its leading space.
    QTest::newRow("nominal: python module names")
        << python << QStringLiteral("from os.path import join")
        << QStringList{"Keyword«from»", "Other« »", "Namespace«os.path»", "Other« »", "Keyword«import»",
                       "Other« join»"};
    // After a dot, "type" is a Function call, not the built-in; "id" stays Other, and ")." merges
    // into one Operator.
    QTest::newRow("nominal: python attributes are not built-ins")
        << python << QStringLiteral("x.type(y).id")
        << QStringList{"Other«x»", "Operator«.»", "Function«type»", "Operator«(»", "Other«y»", "Operator«).»",
                       "Other«id»"};
    QTest::newRow("nominal: python names inside strings and comments stay there")
        << python << QStringLiteral("s = \"print(self)\"  # len(x)")
        << QStringList{"Other«s »", "Operator«=»", "Other« »", "String«\"print(self)\"»", "Other«  »",
                       "Comment«# len(x)»"};
    QTest::newRow("nominal: cpp include is a directive")
        << QStringLiteral("cpp") << QStringLiteral("#include <vector>")
        << QStringList{"Decorator«#include»", "Other« »", "String«<vector>»"};
    QTest::newRow("nominal: cpp types are keywords")
        << QStringLiteral("c++") << QStringLiteral("static int add(int a) { return a + 1; } // sum")
        << QStringList{"Keyword«static»", "Other« »",    "Keyword«int»",    "Other« »",    "Function«add»",
                       "Operator«(»",     "Keyword«int»", "Other« a»",       "Operator«)»", "Other« »",
                       "Operator«{»",     "Other« »",     "Keyword«return»", "Other« a »",  "Operator«+»",
                       "Other« »",        "Number«1»",    "Operator«;»",     "Other« »",    "Operator«}»",
                       "Other« »",        "Comment«// sum»"};
    QTest::newRow("nominal: cpp class name")
        << QStringLiteral("cpp") << QStringLiteral("class Foo : public Bar {")
        << QStringList{"Keyword«class»", "Other« »", "Class«Foo»", "Other« »", "Operator«:»", "Other« »",
                       "Keyword«public»", "Other« Bar »", "Operator«{»"};
    // Unlike the other languages here, the JSON lexer folds the space after a colon into the
    // Operator token ": ".
    QTest::newRow("nominal: json keys and values are strings")
        << QStringLiteral("json") << QStringLiteral("{\"n\": 1, \"ok\": true}")
        << QStringList{"Operator«{»", "String«\"n\"»",  "Operator«: »", "Number«1»",       "Operator«,»",
                       "Other« »",    "String«\"ok\"»", "Operator«: »", "Keyword«true»", "Operator«}»"};
    QTest::newRow("nominal: shell variables")
        << QStringLiteral("bash") << QStringLiteral("export PATH=\"$HOME/bin:$PATH\"  # add")
        << QStringList{"Keyword«export»", "Other« »", "Variable«PATH»", "Operator«=»",
                       "String«\"$HOME/bin:$PATH\"»", "Other«  »", "Comment«# add»"};
    // An empty line gives an empty list, which also meets the length check, since 0 equals 0.
    QTest::newRow("robustness: empty line gives no tokens") << python << QString() << QStringList{};
    QTest::newRow("robustness: blanks only") << python << QStringLiteral(" \t ") << QStringList{"Other« \t »"};
    // Without a closing quote, the opening quote and the rest of the line join the preceding blank
    // as one Other run, not a String.
    QTest::newRow("robustness: unterminated string keeps the default colour")
        << python << QStringLiteral("x = \"abc")
        << QStringList{"Other«x »", "Operator«=»", "Other« \"abc»"};
    QTest::newRow("robustness: non-ASCII string and comment")
        << python << QStringLiteral("s = \"ñandú😀\"  # ok")
        << QStringList{"Other«s »", "Operator«=»", "Other« »", "String«\"ñandú😀\"»", "Other«  »", "Comment«# ok»"};
    // The triple quote is reported as Comment, and it runs to the end of the line.
    QTest::newRow("robustness: a triple quote opens a string that runs to the end of the line")
        << python << QStringLiteral("\"\"\"Docstring, ñ")
        << QStringList{"Comment«\"\"\"Docstring, ñ»"};
    QTest::newRow("robustness: plain text colours nothing")
        << QStringLiteral("text") << QStringLiteral("def f(): pass")
        << QStringList{"Other«def f(): pass»"};
}
// clang-format on

void TestSourceLexer::tokenizes_lines()
{
    QFETCH(QString, language);
    QFETCH(QString, line);
    QFETCH(QStringList, expected);

    const auto lexer = SourceLexer::for_language(language);
    QVERIFY(lexer);
    const QList<Token> tokens = lexer->tokenize(line);
    // Joined, so that a failure prints both sequences whole.
    QCOMPARE(describe(line, tokens).join(QLatin1Char(' ')), expected.join(QLatin1Char(' ')));
    // The lengths must add up to the line's size, so no character is dropped or counted twice.
    QCOMPARE(total_length(tokens), line.size());
    // Lexing is per line: the same line gives the same tokens whatever came before.
    lexer->tokenize(QStringLiteral("\"\"\" an open string"));
    QCOMPARE(lexer->tokenize(line), tokens);
}

// clang-format off
void TestSourceLexer::lengths_are_utf16_units_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("string_token"); // the one String token expected, empty for none

    const QString python = QStringLiteral("python");
    // ñ and ú are one UTF-16 unit each and 😀 is two, so the String token must be 1 + 5 + 2 + 1 = 9
    // units long.
    QTest::newRow("nominal: two-byte letters and an emoji")
        << python << QStringLiteral("s = \"ñandú😀\"  # ok") << QStringLiteral("\"ñandú😀\"");
    QTest::newRow("nominal: emoji in a name and a comment")
        << python << QStringLiteral("café😀 = len(\"x\")  # 🎉🎉 ünïcödé") << QStringLiteral("\"x\"");
    // Each of these CJK characters is one UTF-16 unit, although each takes three bytes in UTF-8.
    QTest::newRow("nominal: three-byte characters")
        << QStringLiteral("cpp") << QStringLiteral("auto s = \"日本語\"; // 注釈") << QStringLiteral("\"日本語\"");
    // The letter e and the combining accent are two units, and both must stay inside the quoted
    // String token.
    QTest::newRow("nominal: combining accent")
        << QStringLiteral("js") << QStringLiteral("let e = 'e\u0301' + x; // ok") << QStringLiteral("'e\u0301'");
    QTest::newRow("robustness: only non-ASCII") << python << QStringLiteral("😀😀ñ") << QString();
    // An unpaired high surrogate inside the quotes must neither shift the token lengths nor end
    // the String token early.
    QTest::newRow("robustness: lone high surrogate")
        << python << QStringLiteral("x = \"a") + QChar(0xD800) + QStringLiteral("b\" # ok")
        << QStringLiteral("\"a") + QChar(0xD800) + QStringLiteral("b\"");
    // A low surrogate with no partner at the end of the line gives no String token, but the
    // lengths must still add up.
    QTest::newRow("robustness: lone low surrogate at the end")
        << python << QStringLiteral("x = 1 ") + QChar(0xDC00) << QString();
}
// clang-format on

void TestSourceLexer::lengths_are_utf16_units()
{
    QFETCH(QString, language);
    QFETCH(QString, line);
    QFETCH(QString, string_token);

    const auto lexer = SourceLexer::for_language(language);
    QVERIFY(lexer);
    const QList<Token> tokens = lexer->tokenize(line);
    QCOMPARE(total_length(tokens), line.size());
    QString rebuilt;
    QStringList strings;
    qsizetype index = 0;
    for (const Token &token : tokens) {
        // A zero-length token would still pass the sum check, so each token is also required to be
        // at least one unit long.
        QVERIFY(token.length > 0);
        const QString text = line.mid(index, token.length);
        // A surrogate pair is never cut in two.
        if (index > 0)
            QVERIFY(!(line.at(index - 1).isHighSurrogate() && line.at(index).isLowSurrogate()));
        if (token.kind == TokenKind::String)
            strings << text;
        rebuilt += text;
        index += token.length;
    }
    // Rebuilding the line from the slices confirms that the summed offsets line up with the
    // original text.
    QCOMPARE(rebuilt, line);
    // Expects exactly one String token with this text, or no String token at all when the column
    // is empty.
    QCOMPARE(strings, string_token.isEmpty() ? QStringList() : QStringList{string_token});
}

QTEST_GUILESS_MAIN(TestSourceLexer)
#include "test_source_lexer.moc"
