// Times FileManager's content search against ripgrep on the same vault in the
// same run, and the listing of a 10,000-note folder, so that a slowdown shows
// up as a ratio to a fixed reference rather than as a machine-dependent number.
//
// Usage: bench_search [vault_dir]
// Without a folder, or with an empty one, a vault is generated first; a
// non-empty folder is searched as it is.

#include "ripgrep.h"
#include "storage/file_manager.h"
#include "vault_generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int rounds = 9;
constexpr int flat_note_count = 10000;
constexpr double ratio_budget = 1.0;

using Clock = std::chrono::steady_clock;

struct Timing
{
    std::vector<double> ms;
    qsizetype found = 0;

    template <typename Run> void measure(const Run &run)
    {
        const Clock::time_point start = Clock::now();
        found = run();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }

    double median() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

qsizetype run_rg(const QString &query, const QString &folder)
{
    return run_ripgrep({"-i", "-l", query.toStdString(), QFile::encodeName(folder).toStdString()});
}

void print_comparison(const char *label, const QString &query, const Timing &ours, const Timing &rg)
{
    const double ratio = ours.median() / rg.median();
    std::printf("%s query \"%s\": nodra %.1f ms (%lld hits), rg %.1f ms (%lld files), "
                "ratio %.2f (budget <= %.2f)%s\n",
                label, query.toUtf8().constData(), ours.median(), static_cast<long long>(ours.found), rg.median(),
                static_cast<long long>(rg.found), ratio, ratio_budget, ratio > ratio_budget ? "  OVER BUDGET" : "");
}

int run(const QStringList &arguments)
{
    QTemporaryDir generated_vault;
    QTemporaryDir flat_vault;
    QTemporaryDir empty_folder;
    if (!generated_vault.isValid() || !flat_vault.isValid() || !empty_folder.isValid())
        throw std::runtime_error("cannot create a temporary folder");

    const QString vault_path = arguments.size() > 1 ? QDir(arguments.at(1)).absolutePath() : generated_vault.path();
    if (QDir(vault_path).exists() && !QDir(vault_path).isEmpty()) {
        std::printf("vault: %s (reused as it is)\n", QFile::encodeName(vault_path).constData());
    } else {
        const Clock::time_point start = Clock::now();
        generate_bench_vault(vault_path);
        std::printf("vault: %s (generated in %.1f s)\n", QFile::encodeName(vault_path).constData(),
                    std::chrono::duration<double>(Clock::now() - start).count());
    }

    // A vault of its own, so that the flat folder does not change what the search walks.
    generate_flat_folder(flat_vault.path() + QStringLiteral("/flat"), flat_note_count);

    const FileManager fm(vault_path);
    const FileManager flat_fm(flat_vault.path());
    const QString rare = QStringLiteral("quetzalcoatl");
    const QString common = QStringLiteral("proyecto");

    Timing ours_rare, rg_rare, ours_common, rg_common, rg_start_up, listing;
    auto round = [&] {
        ours_rare.measure([&] { return fm.search_content(rare).size(); });
        rg_rare.measure([&] { return run_rg(rare, vault_path); });
        ours_common.measure([&] { return fm.search_content(common).size(); });
        rg_common.measure([&] { return run_rg(common, vault_path); });
        rg_start_up.measure([&] { return run_rg(rare, empty_folder.path()); });
        listing.measure([&] { return flat_fm.get_children(QStringLiteral("flat")).size(); });
    };
    round(); // untimed: fills the page cache and the lazy parts of both programs
    for (Timing *timing : {&ours_rare, &rg_rare, &ours_common, &rg_common, &rg_start_up, &listing})
        timing->ms.clear();
    for (int i = 0; i < rounds; ++i)
        round();

    std::printf("medians of %d interleaved rounds after one warm-up round\n", rounds);
    print_comparison("rare", rare, ours_rare, rg_rare);
    print_comparison("common", common, ours_common, rg_common);
    std::printf("rg start-up (empty folder): %.1f ms, included in the rg times above\n", rg_start_up.median());
    std::printf("get_children(\"flat\"): %.1f ms (%lld children)\n", listing.median(),
                static_cast<long long>(listing.found));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() > 2) {
        std::fprintf(stderr, "usage: bench_search [vault_dir]\n");
        return 2;
    }
    try {
        return run(arguments);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_search: %s\n", error.what());
        return 1;
    }
}
