/*
 * Builds a long Markdown note from a seed, so every run and every bench gets the same text.
 * write() puts down an opening heading and paragraph, adds whole sections until the text reaches
 * the requested length, and ends on a plain closing line. section() chooses a heading and two to
 * five parts; each part is a code fence, a table, a bullet list or a paragraph, and these are
 * filled with words and inline pieces. Every random choice goes through pick() on one shared
 * engine, so the order of the calls fixes the text. m_text is never cleared, so a second write()
 * on the same object adds to the text the first one made.
 */
#pragma once

#include <QString>

#include <cstdint>
#include <random>

// A long note of the kind users keep: headings, paragraphs with inline
// Markdown, lists, tables and fenced code, drawn from a seed so every run
// and every bench gets the same text.

// Draws with `engine() % n` rather than std::uniform_int_distribution, whose
// output differs between standard libraries: the note must be the same text
// wherever the bench runs.
class NoteWriter
{
public:
    // The engine is std::mt19937, whose output sequence is fixed by the standard, so one seed
    // yields the same numbers in every standard library.
    explicit NoteWriter(std::uint32_t seed)
        : m_engine(seed)
    {
    }

    // Reserves 4096 more than the target because sections are added whole. The loop stops only
    // after the target is passed, so the text overshoots by up to one section plus the closing
    // line; a target of 0 still gives the opening and the closing.
    QString write(qsizetype target_chars)
    {
        m_text.reserve(target_chars + 4096);
        m_text += QStringLiteral("# Benchmark note\n\nOpening paragraph before everything else.\n\n");
        while (m_text.size() < target_chars)
            section();
        // Ends on a plain line so that typing at the end is typing in text.
        m_text += QStringLiteral("Closing paragraph of the note.");
        return m_text;
    }

private:
    // Takes the engine's next output modulo n; n must be nonzero.
    std::uint32_t pick(std::uint32_t n) { return m_engine() % n; }

    QString word()
    {
        static const char *const words[]
            = {"note",      "vault",  "editor", "layout", "marker", "heading", "block",  "cursor",
               "paragraph", "sample", "render", "quick",  "brown",  "lazy",    "window", "theme",
               "folder",    "search", "table",  "image",  "syntax", "line",    "text",   "value"};
        return QString::fromLatin1(words[pick(std::size(words))]);
    }

    QString words(int count)
    {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << word();
        return list.join(QLatin1Char(' '));
    }

    QString inline_piece()
    {
        // Eight cases, each drawn equally; case 7 falls to the default and gives three plain
        // words. Case 4, for example, gives "[[#layout 123]]".
        switch (pick(8)) {
        case 0:
            return QStringLiteral("**%1**").arg(words(2));
        case 1:
            return QStringLiteral("*%1*").arg(words(2));
        case 2:
            return QStringLiteral("`%1()`").arg(word());
        case 3:
            return QStringLiteral("==%1==").arg(words(2));
        case 4:
            return QStringLiteral("[[#%1 %2]]").arg(word()).arg(pick(500));
        case 5:
            return QStringLiteral("[%1](https://example.com/%2)").arg(word(), word());
        case 6:
            return QStringLiteral("![a](images/%1_%2.png)").arg(word()).arg(pick(100));
        default:
            return words(3);
        }
    }

    void paragraph()
    {
        // One to three lines; each holds 5 to 12 pieces, each piece either an inline piece or one
        // to four plain words, on a coin flip.
        const int lines = 1 + int(pick(3));
        for (int line = 0; line < lines; ++line) {
            QStringList parts;
            const int pieces = 5 + int(pick(8));
            for (int i = 0; i < pieces; ++i)
                parts << (pick(2) ? inline_piece() : words(1 + int(pick(4))));
            m_text += parts.join(QLatin1Char(' '));
            m_text += QStringLiteral(".\n");
        }
        m_text += QLatin1Char('\n');
    }

    void bullets()
    {
        // Two to five items, each three words followed by one inline piece.
        const int items = 2 + int(pick(4));
        for (int i = 0; i < items; ++i)
            m_text += QStringLiteral("- %1 %2\n").arg(words(3), inline_piece());
        m_text += QLatin1Char('\n');
    }

    void code_fence()
    {
        // A table of line patterns per language; "foo" is a fence language with no lexer of its
        // own.
        struct Language
        {
            const char *name;
            std::vector<const char *> lines;
        };
        static const Language languages[] = {
            {"python",
             {"def compute_%1(value):", "    return value * %1  # scaled",
              "class Holder%1:", "    items = [1, 2, 3, \"%1\"]", "print(f\"result {compute_%1(2)}\")"}},
            {"cpp",
             {"int compute_%1(int value) {", "    std::vector<int> items{1, 2, %1};",
              "    return value * %1; // scaled", "}", "#include <vector>"}},
            {"js",
             {"const compute%1 = (value) => value * %1;", "console.log(`result ${compute%1(2)}`);",
              "function holder%1() { return { id: %1 }; }", "// a comment about %1"}},
            {"sh",
             {"for f in *.md; do echo \"$f %1\"; done", "export COUNT=%1", "grep -rn 'note' . | head -%1",
              "if [ -f file%1 ]; then rm file%1; fi"}},
            {"json",
             {"{\"id\": %1, \"name\": \"item\", \"tags\": [\"a\", \"b\"]}", "  \"count\": %1,",
              "  \"nested\": {\"flag\": true, \"value\": null},"}},
            {"foo", {"unknown language line %1", "foo bar baz %1 qux"}},
        };
        const Language &language = languages[pick(std::size(languages))];
        m_text += QStringLiteral("```%1\n").arg(QLatin1String(language.name));
        // Three to twelve lines, each drawn from the language's patterns with replacement, so
        // lines can repeat.
        const int lines = 3 + int(pick(10));
        for (int i = 0; i < lines; ++i)
            m_text += QString::fromLatin1(language.lines[pick(std::uint32_t(language.lines.size()))])
                          .replace(QLatin1String("%1"), QString::number(pick(1000)))
                + QLatin1Char('\n');
        m_text += QStringLiteral("```\n\n");
    }

    void table()
    {
        // A three-column header and its delimiter row, then two to five rows of a number, a word
        // and an inline piece.
        m_text += QStringLiteral("| %1 | %2 | %3 |\n|---|---|---|\n").arg(word(), word(), word());
        const int rows = 2 + int(pick(4));
        for (int i = 0; i < rows; ++i)
            m_text += QStringLiteral("| %1 | %2 | %3 |\n").arg(pick(1000)).arg(word(), inline_piece());
        m_text += QLatin1Char('\n');
    }

    void section()
    {
        // Heading level 1 to 6: level 3 gives "### word 123".
        const int level = 1 + int(pick(6));
        m_text += QStringLiteral("%1 %2 %3\n\n").arg(QString(level, QLatin1Char('#')), word()).arg(pick(500));
        const int parts = 2 + int(pick(4));
        for (int i = 0; i < parts; ++i) {
            // Six cases: code fence, table, bullets, and three cases of paragraph, so paragraphs
            // make up about half the parts.
            switch (pick(6)) {
            case 0:
                code_fence();
                break;
            case 1:
                table();
                break;
            case 2:
                bullets();
                break;
            default:
                paragraph();
            }
        }
    }

    std::mt19937 m_engine;
    QString m_text;
};
