#include "markdown/markdown_converter.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr int parser_options = CMARK_OPT_FOOTNOTES | CMARK_OPT_HARDBREAKS | CMARK_OPT_UNSAFE;
const char *const extension_names[] = {"table", "strikethrough", "autolink", "tagfilter", "tasklist"};

void ensure_extensions_registered()
{
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
}

struct ParserDeleter
{
    void operator()(cmark_parser *parser) const { cmark_parser_free(parser); }
};
struct NodeDeleter
{
    void operator()(cmark_node *node) const { cmark_node_free(node); }
};

} // namespace

std::mutex &MarkdownConverter::parser_mutex()
{
    static std::mutex mutex;
    return mutex;
}

void MarkdownConverter::warm_up()
{
    if (!to_html(QStringLiteral("# Nodra\n\n| a | b |\n|---|---|\n| *1* | ~~2~~ |\n"))
             .contains(QLatin1String("<table>")))
        throw std::runtime_error("the Markdown converter produced no table");
}

QString MarkdownConverter::to_html(const QString &markdown)
{
    ensure_extensions_registered();
    const QByteArray utf8 = markdown.toUtf8();

    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(parser_options));
    std::unique_ptr<cmark_node, NodeDeleter> document;
    {
        const std::lock_guard<std::mutex> lock(parser_mutex());
        for (const char *name : extension_names) {
            if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
                cmark_parser_attach_syntax_extension(parser.get(), extension);
        }
        cmark_parser_feed(parser.get(), utf8.constData(), std::size_t(utf8.size()));
        document.reset(cmark_parser_finish(parser.get()));
    }
    if (!document)
        throw std::runtime_error("the Markdown converter produced no document");

    char *html = cmark_render_html(document.get(), parser_options, cmark_parser_get_syntax_extensions(parser.get()));
    const QString result = QString::fromUtf8(html);
    cmark_get_default_mem_allocator()->free(html);
    return result;
}
