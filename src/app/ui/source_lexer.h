#pragma once

#include <QString>

#include <mutex>

// The one wrapper around GNU source-highlight, which both the editor's code
// colouring and the HTML renderer use. Building a language definition goes
// through a parser with global state that crashes when two threads use it at
// once: every construction holds definition_mutex(). Lexing with a built
// definition is safe in parallel.
class SourceLexer
{
public:
    SourceLexer() = delete;

    static std::mutex &definition_mutex();

    // Folder of the stock language definitions.
    static QString data_dir();

    // The definition file for a language name ("python", "py", "cpp", ...),
    // or an empty string when source-highlight knows no such language.
    static QString language_file(const QString &language);

    // Loads the language map and builds the Python definition, so the first
    // code block does not pay for it.
    static void warm_up();
};
