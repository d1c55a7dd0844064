#pragma once

#include <QString>

#include <mutex>

// The one wrapper around cmark-gfm. Its parser keeps a process-wide table of
// special characters, so two threads parsing at once produce wrong output:
// every parse goes through parser_mutex(). Rendering a parsed tree is safe
// outside it.
class MarkdownConverter
{
public:
    MarkdownConverter() = delete;

    static std::mutex &parser_mutex();

    // Registers the extensions (once per process) and converts a tiny
    // document, so the first real conversion pays no start-up cost.
    static void warm_up();

    // Plain GitHub-flavoured conversion with tables, strikethrough, autolinks,
    // task lists, footnotes and single line breaks as <br>. Throws
    // std::runtime_error when the converter fails.
    static QString to_html(const QString &markdown);
};
