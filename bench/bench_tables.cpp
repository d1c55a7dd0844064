// Times loading a note full of pipe tables into the note editor, against the
// same note with its tables as plain text (every "|" replaced), through the
// chunked load path in the same run: the ratio is what turning tables into
// real tables costs. Also reports the longest single step of the load (one
// chunk appended and rendered), which is how long the window stays frozen.
//
// Usage: bench_tables [kilobytes] [rounds]

#include "editor/note_editor.h"
#include "storage/file_manager.h"

#include "bench_timing.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int chunk_size = 10000;

QString note_with_tables(int kilobytes)
{
    QString text;
    int n = 0;
    while (text.size() < kilobytes * 1024) {
        text += QStringLiteral("## Sección %1\n\n").arg(n);
        // About 1.9 KB per section: 556 tables in 1 MB, as in the notes that were measured.
        for (int line = 0; line < 20; ++line)
            text += QStringLiteral("Un párrafo de texto normal con **negrita** y `código` para rellenar.\n");
        text += QLatin1Char('\n');
        text += QStringLiteral("| Nombre | Valor | Nota |\n|:---|---:|:---:|\n");
        for (int row = 0; row < 3; ++row)
            text += QStringLiteral("| fila %1 | %2 | *ok* |\n").arg(row).arg(n * 10 + row);
        text += QLatin1Char('\n');
        ++n;
    }
    return text;
}

struct Load
{
    double total_ms = 0;
    double longest_step_ms = 0;
    qsizetype longest_step_at = 0; // the chunk's first character
};

Load load(const QString &text)
{
    QTemporaryDir vault;
    FileManager fm(vault.path());
    NoteEditor editor(&fm);
    editor.resize(900, 700);
    editor.show();
    QCoreApplication::processEvents();
    Load result;
    result.total_ms = time_ms([&] {
        result.longest_step_ms = time_ms([&] {
            editor.clear();
            editor.append_chunk(text.left(chunk_size));
        });
        for (qsizetype at = chunk_size; at < text.size(); at += chunk_size) {
            const double step = time_ms([&] {
                editor.append_chunk(text.mid(at, chunk_size));
                QCoreApplication::processEvents();
            });
            if (step > result.longest_step_ms) {
                result.longest_step_ms = step;
                result.longest_step_at = at;
            }
        }
    });
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int kilobytes = argc > 1 ? std::atoi(argv[1]) : 1024;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const QString tables = note_with_tables(kilobytes);
    const QString plain = QString(tables).replace(QLatin1Char('|'), QChar(0x00A6));
    std::printf("note: %lld characters, %lld tables\n", static_cast<long long>(tables.size()),
                static_cast<long long>(tables.count(QStringLiteral("|:---|"))));

    std::vector<double> with_tables;
    std::vector<double> as_text;
    Load longest;
    double longest_as_text = 0;
    for (int round = 0; round < rounds; ++round) {
        const Load t = load(tables);
        std::printf("round %d: longest step %.1f ms at %lld\n", round, t.longest_step_ms,
                    static_cast<long long>(t.longest_step_at));
        with_tables.push_back(t.total_ms);
        if (t.longest_step_ms > longest.longest_step_ms)
            longest = t;
        const Load p = load(plain);
        as_text.push_back(p.total_ms);
        longest_as_text = std::max(longest_as_text, p.longest_step_ms);
    }
    const double ratio = median(with_tables) / median(as_text);
    std::printf("load with tables: %.0f ms, as text: %.0f ms, ratio %.2f (budget 2.0)\n", median(with_tables),
                median(as_text), ratio);
    std::printf("longest load step with tables: %.1f ms at character %lld (budget 50); as text: %.1f ms\n",
                longest.longest_step_ms, static_cast<long long>(longest.longest_step_at), longest_as_text);
    return 0;
}
