/*
 * Each editor pattern is a function that returns a function-local static, so it is compiled and
 * optimized on its first call and then shared. warm_up calls all thirteen at once and checks that
 * each one compiled.
 */
#include "markdown/markdown_patterns.h"

#include <initializer_list>
#include <stdexcept>

namespace MarkdownPatterns {

namespace {

// Compiled inside the static's initialiser, so no caller ever triggers the
// lazy compilation (a hidden write) on a shared object.
QRegularExpression compiled(const QString &source)
{
    QRegularExpression pattern(source);
    // optimize() compiles the pattern now, inside the static's initialiser, which C++ runs once
    // even when threads make their first calls at the same moment.
    pattern.optimize();
    return pattern;
}

} // namespace

// One line per pattern gives its name and source; the #undef below keeps the macro out of the rest
// of the file.
#define NODRA_PATTERN(name, source)                                                                                    \
    const QRegularExpression &name()                                                                                   \
    {                                                                                                                  \
        static const QRegularExpression pattern = compiled(QStringLiteral(source));                                    \
        return pattern;                                                                                                \
    }

// clang-format off
NODRA_PATTERN(heading,         "^(#+)\\s+(.+)")
NODRA_PATTERN(heading_command, "^(#+)\\s+(.*)")
NODRA_PATTERN(bold,            "(\\*\\*)(.*?)(\\*\\*)")
NODRA_PATTERN(italic,          "(\\*)(.*?)(\\*)")
NODRA_PATTERN(image_link,      "!\\[.*?\\]\\((.*?)\\)")
NODRA_PATTERN(wiki_image_link, "!\\[\\[(.*?)\\]\\]")
NODRA_PATTERN(header_link,     "(\\[\\[)(#.*?)(]])")
NODRA_PATTERN(inline_code,     "(`)([^`\\n]+)(`)")
NODRA_PATTERN(highlight,       "(==)(.*?)(==)")
NODRA_PATTERN(rule_line,       "^[-*_]{3,}$")
NODRA_PATTERN(strikethrough,   "(~~)(.+?)(~~)")
NODRA_PATTERN(underline,       "(<u>)(.*?)(</u>)")
NODRA_PATTERN(task_item,       "^([ \\t]*)([-*+]|\\d{1,9}[.)])[ \\t]+(\\[[ xX]\\])(?=[ \\t]|$)")
// clang-format on

#undef NODRA_PATTERN

void warm_up()
{
    for (const QRegularExpression *pattern :
         {&heading(), &heading_command(), &bold(), &italic(), &image_link(), &wiki_image_link(), &header_link(),
          &inline_code(), &highlight(), &rule_line(), &strikethrough(), &underline(), &task_item()}) {
        // A syntax error in a pattern's source shows up here as an exception carrying the regex
        // error text, instead of as a pattern that silently never matches.
        if (!pattern->isValid())
            throw std::runtime_error(pattern->errorString().toStdString());
    }
}

} // namespace MarkdownPatterns
