// Times rendering a 1 MB note to the HTML the exports lay out, next to
// cmark-gfm's own command line converting the same file in the same run, and
// where our time goes: parsing, each pass, writing the HTML, and the
// renderer's own preparation (the rest).
//
// Rows: the budgeted one renders a note whose code blocks were coloured
// before (an export run again, a ZIP sharing snippets); the others show the
// same render with the block cache emptied first, and the first render of
// the note in the process, which lexes every code line for the first time.
// The lexers are built before it, as the program builds them at its start.
//
// Usage: bench_render   (run from the build folder, needs the cmark-gfm
//                        command)

#include "markdown/abbreviations.h"
#include "markdown/attribute_lists.h"
#include "markdown/code_colouring.h"
#include "markdown/coloured_code_cache.h"
#include "markdown/definition_lists.h"
#include "markdown/editor_marks.h"
#include "markdown/heading_anchors.h"
#include "markdown/markdown_renderer.h"
#include "markdown/markdown_tree.h"
#include "markdown/source_lexer.h"

#include "bench_note_writer.h"
#include "bench_timing.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

constexpr double render_budget_ratio = 2.0;
constexpr int rounds = 7;

const char *verdict(bool ok)
{
    return ok ? "OK" : "OVER BUDGET";
}

double cmark_cli_ms(const QString &path)
{
    return time_ms([&] {
        QProcess cli;
        cli.setStandardInputFile(path);
        cli.setStandardOutputFile(QProcess::nullDevice());
        // The same extensions and options as MarkdownTree's parser.
        cli.start(QStringLiteral("cmark-gfm"),
                  {QStringLiteral("--hardbreaks"), QStringLiteral("--unsafe"), QStringLiteral("-e"),
                   QStringLiteral("table"), QStringLiteral("-e"), QStringLiteral("strikethrough"), QStringLiteral("-e"),
                   QStringLiteral("autolink"), QStringLiteral("-e"), QStringLiteral("tagfilter"), QStringLiteral("-e"),
                   QStringLiteral("tasklist")});
        cli.waitForFinished(-1);
    });
}

// Median milliseconds of each step of the renderer's conversion, run on
// fresh trees; returns their sum. Dropping <style> and <script> blocks, a
// walk of the tree private to the renderer, is in the total only.
double print_steps(const QString &note)
{
    using Pass = std::function<void(MarkdownTree &)>;
    const std::vector<std::pair<const char *, Pass>> passes{
        {"definition list continuations", &DefinitionLists::read_continuations},
        {"attribute lists", &AttributeLists::apply},
        {"editor marks", &EditorMarks::apply},
        {"abbreviations", &Abbreviations::apply},
        {"definition lists", &DefinitionLists::apply},
        {"heading anchors", &HeadingAnchors::apply},
        {"code colouring", &CodeColouring::apply},
    };
    std::vector<double> parse;
    std::vector<std::vector<double>> pass_ms(passes.size());
    std::vector<double> render;
    std::vector<double> bare_render;
    std::vector<double> coloured_render;
    for (int round = 0; round < rounds; ++round) {
        std::unique_ptr<MarkdownTree> tree;
        parse.push_back(time_ms([&] { tree = std::make_unique<MarkdownTree>(note); }));
        for (std::size_t i = 0; i < passes.size(); ++i)
            pass_ms[i].push_back(time_ms([&] { passes[i].second(*tree); }));
        render.push_back(time_ms([&] { tree->render_html(); }));
        // No pass ran: no attribute markers to fold, nothing coloured.
        const MarkdownTree bare(note);
        bare_render.push_back(time_ms([&] { bare.render_html(); }));
        MarkdownTree coloured(note);
        CodeColouring::apply(coloured);
        coloured_render.push_back(time_ms([&] { coloured.render_html(); }));
    }
    double sum = median(parse) + median(render);
    std::printf("  parse (cmark-gfm in process): %.1f ms\n", median(parse));
    for (std::size_t i = 0; i < passes.size(); ++i) {
        std::printf("  %s: %.1f ms\n", passes[i].first, median(pass_ms[i]));
        sum += median(pass_ms[i]);
    }
    std::printf("  write HTML (cmark-gfm renderer, attribute markers): %.1f ms; of a tree no pass touched: %.1f ms, "
                "with only its code coloured: %.1f ms\n",
                median(render), median(bare_render), median(coloured_render));
    return sum;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    const QString note = NoteWriter(20241217).write(1024 * 1024);
    const QString path = work.filePath(QStringLiteral("nota.md"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(note.toUtf8()) < 0)
        return 2;
    file.close();

    SourceLexer::warm_up();
    SourceLexer::warm_up_common();
    const double first_ms = time_ms([&] { MarkdownRenderer::process_markdown_content(note); });

    std::vector<double> ours;
    std::vector<double> uncached;
    std::vector<double> reference;
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(time_ms([&] { MarkdownRenderer::process_markdown_content(note); }));
        reference.push_back(cmark_cli_ms(path));
        ColouredCodeCache::shared().clear();
        uncached.push_back(time_ms([&] { MarkdownRenderer::process_markdown_content(note); }));
    }
    const double cli = median(reference);
    const double ratio = median(ours) / cli;
    std::printf("render 1 MB note to HTML: %.1f ms, cmark-gfm's command line %.1f ms: %.2fx  <= %.1fx %s\n",
                median(ours), cli, ratio, render_budget_ratio, verdict(ratio <= render_budget_ratio));
    std::printf("render 1 MB note to HTML, block cache emptied first: %.1f ms, %.2fx\n", median(uncached),
                median(uncached) / cli);
    std::printf("render 1 MB note to HTML, its first time, every code line lexed: %.1f ms, %.2fx\n", first_ms,
                first_ms / cli);
    std::printf("block cache holding the note's coloured code: %.1f MB\n",
                double(ColouredCodeCache::shared().chars()) * 2 / (1024 * 1024));
    std::printf("steps of the render (block cache warm):\n");
    const double steps = print_steps(note);
    std::vector<double> preparation;
    for (int round = 0; round < rounds; ++round) {
        preparation.push_back(time_ms([&] {
            MarkdownRenderer::process_markdown_content(note, [](const QString &markdown) { return markdown; });
        }));
    }
    std::printf("  the renderer's own text preparation and placeholders (no conversion): %.1f ms\n"
                "  sum of the steps: %.1f ms\n",
                median(preparation), steps + median(preparation));
    return 0;
}
