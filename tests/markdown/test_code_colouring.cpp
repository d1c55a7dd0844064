/*
 * Tests the colouring of fenced code in Markdown. It covers parsing a fence's info string into
 * language, id and classes; guessing a language from the code alone; the size-limited cache of
 * coloured HTML; and long blocks coloured in pieces. Pages are produced by parsing into a
 * MarkdownTree, running CodeColouring::apply and rendering HTML. Expected blocks are built from
 * CodeColouring::highlighted_html of the whole code, so any difference from caching or piecing
 * shows up. Tests that use the shared cache clear it first, so earlier tests cannot change what
 * they see.
 */
#include "markdown/code_colouring.h"
#include "markdown/coloured_code_cache.h"
#include "markdown/fence_info.h"
#include "markdown/language_guess.h"
#include "markdown/markdown_tree.h"
#include "markdown/source_lexer.h"

#include <QtTest>

namespace {

QString coloured(const QString &markdown)
{
    MarkdownTree tree(markdown);
    CodeColouring::apply(tree);
    return tree.render_html();
}

QString fenced(const QString &language, const QString &code)
{
    // The code must end in a newline so the closing fence starts its own line, as every caller's
    // code does.
    return QStringLiteral("```%1\n%2```\n").arg(language, code);
}

QString expected_block(const QString &language, const QString &code)
{
    // The class keeps the language exactly as written in the fence, while the contents are the
    // fresh colouring of the whole code.
    return QStringLiteral("<pre><code class=\"language-%1\">%2</code></pre>\n")
        .arg(language, CodeColouring::highlighted_html(code, language));
}

} // namespace

class TestCodeColouring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fence_info_data();
    void fence_info();
    void language_guess_data();
    void language_guess();
    void cached_blocks_are_the_fresh_colouring_per_language();
    void cache_stays_within_its_limit_dropping_the_least_recently_used();
    void long_blocks_coloured_in_pieces_read_as_one_data();
    void long_blocks_coloured_in_pieces_read_as_one();
};

// clang-format off
void TestCodeColouring::fence_info_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("classes");
    QTest::addColumn<bool>("has_attributes");

    // A bare word becomes the language, lower-cased, and it sets no attributes.
    QTest::newRow("nominal: a plain word, lower-cased")
        << "Python" << "python" << "" << QStringList{} << false;
    // Inside braces, the first class becomes the language and leaves the class list, and
    // surrounding blanks are ignored.
    QTest::newRow("nominal: first class names the language, id and the other classes kept")
        << " { .Python #ejemplo .numerada .ancha } " << "python" << "ejemplo"
        << QStringList{"numerada", "ancha"} << true;
    QTest::newRow("nominal: braces right after the fence")
        << "{.python}" << "python" << "" << QStringList{} << true;
    // A word before the braces is the language, so the braces' first class ("x") stays a class.
    QTest::newRow("nominal: a word before the braces wins over their classes")
        << "python {#otro .x}" << "python" << "otro" << QStringList{"x"} << true;
    QTest::newRow("nominal: word glued to its braces")
        << "sh{.x}" << "sh" << "" << QStringList{"x"} << true;
    QTest::newRow("nominal: key=value words dropped, quoted blanks included")
        << "{.js title=\"dos palabras\" #a .b}" << "js" << "a" << QStringList{"b"} << true;
    QTest::newRow("nominal: only an id, no language")
        << "{#solo}" << "" << "solo" << QStringList{} << true;
    // Without a closing brace nothing is an attribute list, and the first word, "{", is taken as
    // the language.
    QTest::newRow("robustness: unclosed braces read as a plain word")
        << "{ .python #id" << "{" << "" << QStringList{} << false;
    // Bare "." and "#" are skipped, so ".c" is the first class and becomes the language, leaving
    // no classes.
    QTest::newRow("robustness: bare marks are no class nor id")
        << "{ . # .c }" << "c" << "" << QStringList{} << true;
    QTest::newRow("robustness: empty info")
        << "" << "" << "" << QStringList{} << false;
}
// clang-format on

void TestCodeColouring::fence_info()
{
    QFETCH(QString, info);
    const FenceInfo parsed = FenceInfo::parse(info);
    QTEST(parsed.language, "language");
    QTEST(parsed.id, "id");
    QTEST(parsed.classes, "classes");
    QTEST(parsed.has_attributes, "has_attributes");
}

// clang-format off
void TestCodeColouring::language_guess_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("language");

    // With env, the program named after it gives the language.
    QTest::newRow("nominal: shebang through env")
        << "#!/usr/bin/env python3\nprint(1)\n" << "python3";
    QTest::newRow("nominal: shebang with a path")
        << "#! /bin/bash\necho hola\n" << "bash";
    // A mode line outranks a shebang even when it sits on the second line.
    QTest::newRow("nominal: Emacs mode line on the second line wins over the shebang")
        << "#!/bin/sh\n# -*- mode: perl; coding: utf-8 -*-\nprint 1;\n" << "perl";
    // A mode line that holds a single word names the mode, lower-cased.
    QTest::newRow("nominal: Emacs mode line as a single word")
        << "// -*- C++ -*-\nint x;\n" << "c++";
    QTest::newRow("nominal: PHP opening tag")
        << "<?php echo 1; ?>\n" << "php";
    QTest::newRow("nominal: XML declaration")
        << "<?xml version=\"1.0\"?>\n<a/>\n" << "xml";
    QTest::newRow("nominal: a whole JSON object")
        << "{\n  \"id\": 3,\n  \"tags\": [\"a\"]\n}\n" << "json";
    QTest::newRow("nominal: a JSON array")
        << "[1, 2, {\"a\": null}]\n" << "json";
    QTest::newRow("nominal: unified diff headers")
        << "--- a/nota.md\n+++ b/nota.md\n@@ -1 +1 @@\n-uno\n+dos\n" << "diff";
    QTest::newRow("nominal: git diff")
        << "diff --git a/x b/x\nindex 1..2\n" << "diff";
    QTest::newRow("nominal: C include first")
        << "#include <stdio.h>\nint main(void) { return 0; }\n" << "cpp";
    // Keywords alone are not a sign: only the marks the nominal rows show are used.
    QTest::newRow("robustness: keywords alone are no sign")
        << "def saludo():\n    return \"hola\"\n" << "";
    QTest::newRow("robustness: prose with a #! in mid line")
        << "Ojo con esto #!importante\ny más texto\n" << "";
    QTest::newRow("robustness: a mode line that names no mode")
        << "# -*- coding: utf-8 -*-\nx = 1\n" << "";
    // A shebang naming a program with no matching definition gives no language rather than the
    // program's name.
    QTest::newRow("robustness: shebang of a program no definition serves")
        << "#!/usr/bin/awkward\nfoo\n" << "";
    QTest::newRow("robustness: braces that are not JSON")
        << "{ nombre: pan, precio: 2 }\n" << "";
    // Only an object or an array counts as JSON.
    QTest::newRow("robustness: a JSON scalar is no block of data")
        << "\"hola\"\n" << "";
    // The "---" and "+++" lines alone are not enough to count as a diff.
    QTest::newRow("robustness: a dash list is no diff")
        << "--- separador\n+++ otro\nnada más\n" << "";
    // Like the shebang, an include counts only at the start of a line.
    QTest::newRow("robustness: include in mid text")
        << "Pon #include <x> arriba\n" << "";
    QTest::newRow("robustness: empty block")
        << "" << "";
}
// clang-format on

void TestCodeColouring::language_guess()
{
    QFETCH(QString, code);
    QTEST(LanguageGuess::guess(code), "language");
}

// The same text as Python and as shell must not share an entry, whichever
// comes first, and what the cache gives back is what colouring afresh gives.
void TestCodeColouring::cached_blocks_are_the_fresh_colouring_per_language()
{
    ColouredCodeCache &cache = ColouredCodeCache::shared();
    // Clearing makes the first render below start from an empty cache, as its comment states.
    cache.clear();
    // The code is chosen to read plausibly as both Python and shell.
    const QString code = QStringLiteral("print(\"$HOME\")  # uno\nexport X=1 if True else 2\n");
    const QString as_python = expected_block(QStringLiteral("python"), code);
    const QString as_shell = expected_block(QStringLiteral("sh"), code);
    // If the two colourings were equal, a wrongly shared entry could not be detected.
    QVERIFY(CodeColouring::highlighted_html(code, QStringLiteral("python"))
            != CodeColouring::highlighted_html(code, QStringLiteral("sh")));

    const QString note = fenced(QStringLiteral("python"), code) + u'\n' + fenced(QStringLiteral("sh"), code);
    QCOMPARE(coloured(note), as_python + as_shell); // cache empty
    QCOMPARE(coloured(note), as_python + as_shell); // both from the cache
    const QString swapped = fenced(QStringLiteral("sh"), code) + u'\n' + fenced(QStringLiteral("python"), code);
    // Swapping the order shows the entry is chosen by language, not by which block was coloured
    // first.
    QCOMPARE(coloured(swapped), as_shell + as_python);

    const QString python_file = SourceLexer::language_file(QStringLiteral("python"));
    // Entries are keyed by the language's definition file from SourceLexer and by the code.
    QCOMPARE(cache.find(python_file, code), CodeColouring::highlighted_html(code, QStringLiteral("python")));
    // Another name of the same language is served by the same entry.
    QCOMPARE(coloured(fenced(QStringLiteral("py"), code)),
             QStringLiteral("<pre><code class=\"language-py\">%1</code></pre>\n")
                 .arg(CodeColouring::highlighted_html(code, QStringLiteral("python"))));
    // Repeats within one note, and a repeat colouring of the cached block.
    QCOMPARE(coloured(note + u'\n' + note), as_python + as_shell + as_python + as_shell);
}

void TestCodeColouring::cache_stays_within_its_limit_dropping_the_least_recently_used()
{
    const QString file = QStringLiteral("/x.lang");
    // With "/x.lang" being 7 characters, each entry costs 7 + 1 + 10 + 20 = 38, so the limit is
    // 114: room for three entries exactly.
    const qsizetype entry = file.size() + 1 + 10 + 20; // key and HTML of each entry below
    ColouredCodeCache cache(3 * entry);
    const auto code = [](char c) { return QString(10, QLatin1Char(c)); };
    const auto html = [](char c) { return QString(20, QLatin1Char(c)); };
    for (char c : {'a', 'b', 'c'})
        cache.insert(file, code(c), html(c));
    QCOMPARE(cache.chars(), 3 * entry);
    QCOMPARE(cache.find(file, code('a')), html('a')); // 'a' now the most recent
    // The cache is full, so the least recently used entry, 'b', is dropped. Because 'a' was just
    // looked up, it is no longer the oldest.
    cache.insert(file, code('d'), html('d'));
    QCOMPARE(cache.chars(), 3 * entry);
    QCOMPARE(cache.find(file, code('b')), std::nullopt);
    QCOMPARE(cache.find(file, code('a')), html('a'));
    QCOMPARE(cache.find(file, code('c')), html('c'));
    QCOMPARE(cache.find(file, code('d')), html('d'));
    // The file is part of the key, so the same code under another definition misses.
    QCOMPARE(cache.find(QStringLiteral("/y.lang"), code('d')), std::nullopt);

    // An HTML of 114 characters alone exceeds the limit, so it is not kept and nothing is evicted
    // to make room. The total stays at 114.
    cache.insert(file, code('e'), QString(3 * entry, QLatin1Char('e'))); // larger than the whole cache
    QCOMPARE(cache.find(file, code('e')), std::nullopt);
    QCOMPARE(cache.chars(), 3 * entry);
}

void TestCodeColouring::long_blocks_coloured_in_pieces_read_as_one_data()
{
    // Every row renders one Python block of that many lines.
    QTest::addColumn<int>("lines");
    // Pieces of 64 lines: the blocks end just before, on and after a piece's
    // end, and span several.
    QTest::newRow("nominal: one line short of a piece") << 63;
    QTest::newRow("nominal: exactly one piece") << 64;
    QTest::newRow("nominal: one line into the second piece") << 65;
    QTest::newRow("nominal: several pieces") << 300;
}

void TestCodeColouring::long_blocks_coloured_in_pieces_read_as_one()
{
    QFETCH(int, lines);
    // Clearing keeps earlier rows from serving this block from the cache, so it is coloured
    // afresh.
    ColouredCodeCache::shared().clear();
    QString code;
    for (int i = 0; i < lines; ++i)
        code += i % 7 == 0 ? QStringLiteral("\n") : QStringLiteral("valor_%1 = \"%1\"  # línea %1\n").arg(i);
    // The expected block colours the whole code in one call, so any seam between pieces would
    // show.
    QCOMPARE(coloured(fenced(QStringLiteral("python"), code)), expected_block(QStringLiteral("python"), code));
}

QTEST_GUILESS_MAIN(TestCodeColouring)
#include "test_code_colouring.moc"
