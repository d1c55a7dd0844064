// Times the source-code lexer on typical Python lines: what one line of a
// code block costs the highlighter each time it is styled.
//
// Usage: bench_lexer   (run from the build folder: the lexer reads its
//                       language files from the assets beside the binary)

#include "markdown/source_lexer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList samples{
        QStringLiteral("    def load(self, path: str, retries: int = 3) -> dict:"),
        QStringLiteral("        with open(path, encoding=\"utf-8\") as handle:  # read"),
        QStringLiteral("            data = json.loads(handle.read()) or {}  # parse"),
        QStringLiteral("        for key, value in sorted(data.items()):  # 2 loops"),
        QStringLiteral("            print(f\"{key}: {value!r}\", len(value), 0x1F)"),
        QStringLiteral("@functools.lru_cache(maxsize=128)  # cached ñandú 😀 ok"),
    };
    const auto lexer = SourceLexer::for_language(QStringLiteral("python"));
    if (!lexer) {
        std::fprintf(stderr, "no Python lexer\n");
        return 1;
    }
    constexpr int line_count = 10000;
    qsizetype characters = 0;
    qsizetype token_count = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < line_count; ++i) {
        const QString &line = samples.at(i % samples.size());
        characters += line.size();
        token_count += lexer->tokenize(line).size();
    }
    const qint64 nanoseconds = timer.nsecsElapsed();
    std::printf("%d Python lines (%.1f characters each, %.1f tokens each): %.1f ms, %.1f µs per line, %.0f lines/s\n",
                line_count, double(characters) / line_count, double(token_count) / line_count,
                double(nanoseconds) / 1e6, double(nanoseconds) / 1e3 / line_count,
                line_count / (double(nanoseconds) / 1e9));
    return 0;
}
