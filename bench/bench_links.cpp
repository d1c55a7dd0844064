// Times the links between notes on a 10,000-note vault, each against a
// reference measured in the same run: the index built from scratch against
// `rg -l '\[\['` over the same vault, and what the window does at a
// keystroke or a click against the 16 ms of a frame (the quick switcher's
// list, the "[[" list, the backlinks of a note, the plan of a rename).
//
// Usage: bench_links

#include "editor/link_completer.h"
#include "links/link_index.h"
#include "links/link_rewrite.h"
#include "ripgrep.h"
#include "storage/note_title.h"
#include "switcher/quick_switcher.h"
#include "switcher/switcher_ranking.h"
#include "vault_generator.h"

#include "bench_timing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrl>

#include <thread>

#include <cstdio>
#include <stdexcept>

namespace {

// Nine measured rounds; the loop runs one more, round 0, which is thrown away as a warm-up.
constexpr int rounds = 9;
constexpr double frame_ms = 16.0;

// Gives about two notes in three one to four links to other notes (titles,
// aliases, headings, Markdown paths), from a fixed seed; returns the note
// the most links name.
QString plant_links(const QString &root)
{
    // Gathers the vault-relative paths of all .md files under root and sorts them, so the seeded
    // choices do not depend on the order the folder is read in.
    QStringList ids;
    QDirIterator it(root, {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        ids << QDir(root).relativeFilePath(it.next());
    ids.sort();
    QRandomGenerator random(26);
    // The middle path of the sorted list becomes the note that receives the extra links.
    const QString popular = ids.at(ids.size() / 2);
    for (const QString &id : std::as_const(ids)) {
        // One note in three is skipped and gets no links.
        if (random.bounded(3) == 0)
            continue;
        QByteArray links = "\n\nVer ";
        const int count = 1 + int(random.bounded(4));
        for (int n = 0; n < count; ++n) {
            // One link in five targets the popular note, which makes it the most linked; the rest
            // go to notes drawn at random.
            const QString target = random.bounded(5) == 0 ? popular : ids.at(int(random.bounded(ids.size())));
            const QString title = NoteTitle::of(target);
            switch (random.bounded(4)) {
            case 0:
                links += "[[" + title.toUtf8() + "]] ";
                break;
            case 1:
                links += "[[" + title.toUtf8() + "|alias]] ";
                break;
            case 2:
                links += "[[" + title.toUtf8() + "#Sección]] ";
                break;
            default:
                // Percent-encodes the path but keeps "/", so the folders stay separate: "a b/c.md"
                // becomes "/a%20b/c.md".
                links += "[texto](/" + QUrl::toPercentEncoding(target, "/") + ") ";
            }
        }
        // Opens in append mode, so the links go after the note's existing text.
        QFile file(root + QLatin1Char('/') + id);
        if (!file.open(QIODevice::Append))
            throw std::runtime_error("cannot write a note");
        file.write(links + "\n");
    }
    return popular;
}

// The ratio is the measured time over the reference: 12 ms against the 16 ms frame gives 0.75,
// within a budget of 1.0.
void report(const char *label, double ms, double reference_ms, const char *reference, double budget)
{
    const double ratio = ms / reference_ms;
    std::printf("%-44s %8.2f ms  %s %8.2f ms  ratio %5.2f (budget <= %.2f)%s\n", label, ms, reference, reference_ms,
                ratio, budget, ratio > budget ? "  OVER BUDGET" : "");
}

int run()
{
    QTemporaryDir vault;
    if (!vault.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    generate_bench_vault(vault.path());
    const QString popular = plant_links(vault.path());
    // hardware_concurrency() may return 0 when the count is unknown; that value is passed to the
    // scan as it is.
    const int threads = int(std::thread::hardware_concurrency());
    // Nothing sets this flag, so every scan runs to completion.
    const std::atomic_bool stop{false};

    std::vector<double> scan, rescan, rg, backlinks, note_plan, folder_plan, switcher_keys, completer_keys;
    std::shared_ptr<const LinkIndex::Snapshot> snapshot;
    qsizetype rg_files = 0;
    int backlink_count = 0;
    int planned = 0;

    // The quick switcher and the "[[" list, as the window holds them.
    QWidget host;
    host.resize(900, 700);
    QuickSwitcher switcher(&host);
    QTextEdit editor(&host);
    // The snapshot is captured by reference, so the completer always reads the snapshot of the
    // latest scan. The current note it is given is "ninguna.md".
    LinkCompleter completer(
        editor, [&] { return snapshot; }, [] { return QStringLiteral("ninguna.md"); });
    const QString typed = QStringLiteral("proyecto");

    for (int round = 0; round <= rounds; ++round) {
        // Builds from scratch, with an empty previous snapshot, and then times ripgrep over the
        // same vault right after it.
        std::vector<double> scans{time_ms([&] { snapshot = LinkIndex::scan(vault.path(), {}, stop, threads); })};
        std::vector<double> rgs{time_ms([&] { rg_files = run_ripgrep({"-l", "\\[\\[", vault.path().toStdString()}); })};
        // Scans again from the snapshot just built, with no file changed in between.
        const double again = time_ms([&] { LinkIndex::scan(vault.path(), *snapshot, stop, threads); });
        LinkIndex index(vault.path());
        const double links_in = time_ms([&] {
            const QString key = NoteCatalog::loose_title_key(NoteTitle::of(popular));
            backlink_count = 0;
            // by_title holds each (source, link position) under a loose title key. That key can
            // match other notes too, so each link is resolved and only those that reach the
            // popular note are counted.
            for (const auto &[source, at] : snapshot->by_title.value(key)) {
                if (snapshot->catalog.resolve(snapshot->notes[source].links.at(at), source) == popular)
                    ++backlink_count;
            }
        });
        // Plans a rename of the popular note to Nuevo.md in its own folder; .links is the number
        // of links the rename would rewrite.
        const double plan_note = time_ms([&] {
            planned
                = LinkRewrite::plan(*snapshot, {popular, NoteCatalog::folder_of(popular) + QStringLiteral("/Nuevo.md")})
                      .links;
        });
        // Takes the first path component; for a note at the vault's root, that is its own file
        // name.
        const QString folder = popular.section(QLatin1Char('/'), 0, 0);
        const double plan_folder = time_ms([&] {
            LinkRewrite::plan(*snapshot, {folder, folder + QStringLiteral(" nuevo")});
        });

        // One keystroke at a time, as typed.
        QList<SwitcherRanking::Note> notes;
        for (const QString &id : snapshot->catalog.note_ids())
            notes.append(SwitcherRanking::note_for(id, NoteTitle::of(id)));
        switcher.open(notes, {});
        std::vector<double> keys;
        // Times each prefix of "proyecto" as the field's text, one more letter each time: eight
        // keystrokes in all.
        for (qsizetype n = 1; n <= typed.size(); ++n)
            keys.push_back(time_ms([&] { switcher.field()->setText(typed.left(n)); }));
        switcher.hide();
        editor.clear();
        editor.insertPlainText(QStringLiteral("[["));
        // This first refresh stays outside the timing; only the typed characters after "[[" are
        // timed.
        completer.refresh(); // the first list reads the snapshot's notes
        std::vector<double> completion;
        for (const QChar c : typed) {
            completion.push_back(time_ms([&] {
                editor.insertPlainText(QString(c));
                completer.refresh();
            }));
        }
        completer.completer()->popup()->hide();
        // Round 0 only warms up; its numbers are dropped.
        if (round == 0)
            continue; // warm-up: the page cache and the lazy parts of both programs
        scan.push_back(scans.front());
        rg.push_back(rgs.front());
        rescan.push_back(again);
        backlinks.push_back(links_in);
        note_plan.push_back(plan_note);
        folder_plan.push_back(plan_folder);
        // Each round keeps only its slowest keystroke, and the report takes the median of those.
        switcher_keys.push_back(*std::max_element(keys.begin(), keys.end()));
        completer_keys.push_back(*std::max_element(completion.begin(), completion.end()));
    }

    std::printf("vault: %lld notes, %lld holding \"[[\" (rg), medians of %d rounds after one warm-up\n",
                static_cast<long long>(snapshot->catalog.note_ids().size()), static_cast<long long>(rg_files), rounds);
    // The index may take up to 1.5 times as long as rg over the same files.
    report("index built from scratch", median(scan), median(rg), "rg -l '\\[\\['", 1.5);
    report("index scanned again, nothing changed", median(rescan), median(rg), "rg -l '\\[\\['", 1.5);
    std::printf("(%d links into \"%s\"; a rename of it rewrites %d)\n", backlink_count, popular.toUtf8().constData(),
                planned);
    report("backlinks of the most linked note", median(backlinks), frame_ms, "frame", 1.0);
    report("plan of a note's rename", median(note_plan), frame_ms, "frame", 1.0);
    report("plan of a folder's rename", median(folder_plan), frame_ms, "frame", 1.0);
    report("quick switcher, slowest keystroke", median(switcher_keys), frame_ms, "frame", 1.0);
    report("\"[[\" list, slowest keystroke", median(completer_keys), frame_ms, "frame", 1.0);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Sets the offscreen platform whatever QT_QPA_PLATFORM already holds.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Any exception from run() is printed to stderr and turns into exit status 1.
    try {
        return run();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_links: %s\n", error.what());
        return 1;
    }
}
