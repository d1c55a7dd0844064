#pragma once

#include <QString>

#include <functional>

// Turns one note's Markdown into the HTML fragment that the PDF and ODT
// exports lay out. Before conversion it repairs escaped fences and image
// brackets, rewrites wiki image links ("![[a.png|400]]") as standard ones and
// hides attachment anchors, paper-clip markers and "&nbsp;" behind tokens
// the converter passes through as plain text, so that they come out byte for
// byte, even inside code. The program's internal pictures
// (<img src="image://db/N"/>) become a framed picture. It never fails: when
// the converter does, the prepared text is returned as it is.
class MarkdownRenderer
{
public:
    MarkdownRenderer() = delete;

    static QString process_markdown_content(const QString &text);

    // The same with another converter in place of cmark-gfm and its passes.
    using Converter = std::function<QString(const QString &markdown)>;
    static QString process_markdown_content(const QString &text, const Converter &convert);
};
