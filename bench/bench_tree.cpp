// Times expanding a folder of 10,000 notes in the sidebar's tree against the
// store's listing of the same folder, in the same run: the tree may add
// items, icons and view updates, but must stay within a small factor.
//
// Usage: bench_tree [rounds]

#include "models/note_item.h"
#include "models/note_model.h"
#include "sidebar/sidebar.h"
#include "storage/file_manager.h"
#include "vault_generator.h"

#include "bench_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int note_count = 10000;
constexpr double ratio_budget = 3.0;

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    QTemporaryDir vault;
    generate_flat_folder(vault.filePath(QStringLiteral("flat")), note_count);
    FileManager fm(vault.path());

    std::vector<double> listing;
    std::vector<double> model_only;
    std::vector<double> sidebar;
    qsizetype listed = 0;
    for (int round = 0; round < rounds; ++round) {
        listing.push_back(time_ms([&] { listed = fm.get_children(QStringLiteral("flat")).size(); }));

        NoteTreeModel model(&fm, QIcon(), QIcon());
        model.load_notes();
        const QModelIndex folder = model.note_items().value(QStringLiteral("flat"))->index();
        model_only.push_back(time_ms([&] { model.fetch_children(folder); }));

        Sidebar panel(&fm);
        panel.resize(300, 800);
        panel.show();
        QCoreApplication::processEvents();
        const QModelIndex row = panel.model()->note_items().value(QStringLiteral("flat"))->index();
        sidebar.push_back(time_ms([&] {
            panel.tree_view()->expand(row);
            QCoreApplication::processEvents(); // the view lays out and paints the new rows
        }));
    }

    const double base = median(listing);
    std::printf("folder of %lld notes, median of %d rounds:\n", static_cast<long long>(listed), rounds);
    std::printf("  get_children:                 %.1f ms\n", base);
    std::printf("  fetch_children (model):       %.1f ms  ratio %.2f\n", median(model_only), median(model_only) / base);
    std::printf("  expand in the sidebar's view: %.1f ms  ratio %.2f (budget <= %.1f)%s\n", median(sidebar),
                median(sidebar) / base, ratio_budget, median(sidebar) / base > ratio_budget ? "  OVER BUDGET" : "");
    return 0;
}
