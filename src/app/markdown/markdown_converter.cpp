/*
 * Converts Markdown to HTML through a MarkdownTree and holds the one mutex that every cmark-gfm
 * parse locks.
 */
#include "markdown/markdown_converter.h"

#include "markdown/markdown_tree.h"

#include <stdexcept>

std::mutex &MarkdownConverter::parser_mutex()
{
    static std::mutex mutex;
    return mutex;
}

void MarkdownConverter::warm_up()
{
    // A table with inline marks shows that the extensions were attached, not just that parsing
    // works.
    if (!to_html(QStringLiteral("# Nodra\n\n| a | b |\n|---|---|\n| *1* | ~~2~~ |\n"))
             .contains(QLatin1String("<table>")))
        throw std::runtime_error("the Markdown converter produced no table");
}

QString MarkdownConverter::to_html(const QString &markdown)
{
    return MarkdownTree(markdown).render_html();
}
