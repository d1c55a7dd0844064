// Times what the whole window does while the user types in the search box of
// a 10,000-note vault (the longest single event must stay under a frame), and
// a theme switch with three tabs of 1 MB notes open, next to what Qt itself
// spends on re-styling the same three editors in the same run.
//
// Usage: bench_window

#include "editor/note_editor.h"
#include "links/link_index.h"
#include "sidebar/search_manager.h"
#include "tabs/editor_area.h"
#include "tabs/tabbed_editor_area.h"
#include "window/main_window.h"
#include "workspace/workspace.h"

#include "bench_event_timing.h"
#include "bench_note_writer.h"
#include "bench_timing.h"
#include "vault_generator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double event_budget_ms = 16.0;
constexpr double theme_ratio_budget = 2.0; // against the plain re-style of the same run

void wait_loaded(EditorArea &pane)
{
    QSignalSpy loaded(&pane, &EditorArea::note_loaded);
    QElapsedTimer clock;
    clock.start();
    while (loaded.isEmpty() && clock.elapsed() < 30000)
        loaded.wait(50);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings of a throw-away user, never the real one's.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    EventTimingApp app(argc, argv);

    QTemporaryDir vault;
    generate_bench_vault(vault.path());
    const QString long_text = NoteWriter(20241216).write(1024 * 1024);
    for (const char *name : {"largo1.md", "largo2.md", "largo3.md"}) {
        QFile file(vault.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(long_text.toUtf8()) < 0)
            return 2;
    }

    MainWindow window(vault.path(), false, MainWindow::Tray::None);
    QSignalSpy ready(&window, &MainWindow::ready);
    window.preload_initial_state();
    if (!ready.wait(20000))
        return 3;
    window.resize(1200, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 4;

    // The index of links reads the vault once the window is ready, then
    // again when another program adds a note; the window only takes each
    // finished snapshot in (the tree and the backlinks panel follow it).
    {
        LinkIndex &links = window.workspace()->links();
        QSignalSpy indexed(&links, &LinkIndex::updated);
        const auto record_until_indexed = [&](const char *label, int timeout_ms) {
            app.longest_ms = 0;
            app.recording = true;
            indexed.wait(timeout_ms);
            QTest::qWait(100);
            app.recording = false;
            std::printf("%s: longest event %.1f ms (type %d to %s)  <= %.0f ms %s\n", label, app.longest_ms,
                        app.longest_type, app.longest_receiver.constData(), event_budget_ms,
                        verdict(app.longest_ms <= event_budget_ms));
        };
        record_until_indexed("the vault's index of links arriving", links.is_ready() ? 0 : 20000);
        QFile outside(vault.filePath(QStringLiteral("Nota de fuera.md")));
        if (!outside.open(QIODevice::WriteOnly) || outside.write("[[largo1]]\n") < 0)
            return 6;
        outside.close();
        record_until_indexed("a note added by another program, seen", 5000);
    }

    // Typing a word in the search box, a key every 120 ms, then waiting for
    // its results: the walk runs elsewhere, so no event may take long.
    QLineEdit *search_box = nullptr;
    for (QLineEdit *edit : window.findChildren<QLineEdit *>()) {
        if (edit->accessibleName() == QStringLiteral("Buscar en el texto de las notas"))
            search_box = edit;
    }
    if (!search_box)
        return 5;
    SearchManager *search = window.findChild<SearchManager *>();
    for (const QString &word : {QStringLiteral("quetzalcoatl"), QStringLiteral("proyecto")}) {
        QSignalSpy shown(search, &SearchManager::results_shown);
        search_box->setFocus();
        search_box->clear();
        QCoreApplication::processEvents();
        app.longest_ms = 0;
        app.recording = true;
        for (const QChar letter : word) {
            QTest::keyClicks(search_box, QString(letter));
            QTest::qWait(120);
        }
        shown.wait(5000);
        QTest::qWait(100);
        app.recording = false;
        std::printf("typing \"%s\" and showing its %d results: longest event %.1f ms (type %d to %s)  <= %.0f ms %s\n",
                    word.toUtf8().constData(), shown.isEmpty() ? -1 : shown.last().at(0).toInt(), app.longest_ms,
                    app.longest_type, app.longest_receiver.constData(), event_budget_ms,
                    verdict(app.longest_ms <= event_budget_ms));
    }
    search_box->clear();
    QTest::qWait(400);

    // Three tabs of 1 MB notes, each scrolled somewhere of its own. What
    // must stay is the line of the note at the top of each view (the scroll
    // bar's value may change as the lines above it settle).
    TabbedEditorArea *tabs = window.tabbed_editor();
    const auto top_of_view = [&] { return tabs->text_editor()->cursorForPosition(QPoint(0, 0)).blockNumber(); };
    std::vector<int> scrolls;
    for (int i = 1; i <= 3; ++i) {
        tabs->open_note_in_new_tab(QStringLiteral("largo%1.md").arg(i));
        wait_loaded(*tabs->get_current_editor());
        QScrollBar *bar = tabs->text_editor()->verticalScrollBar();
        bar->setValue(bar->maximum() * i / 4);
        QCoreApplication::processEvents();
        scrolls.push_back(top_of_view());
    }
    const int first_long_tab = tabs->tab_widget()->count() - 3;

    std::vector<double> switches;
    const QStringList themes{QStringLiteral("Dracula"), QStringLiteral("Light"), QStringLiteral("Dark")};
    for (int round = 0; round < 6; ++round) {
        switches.push_back(time_ms([&] {
            window.switch_theme(themes.at(round % themes.size()));
            tabs->text_editor()->viewport()->repaint();
            QCoreApplication::processEvents();
        }));
    }
    // The lines off screen are recoloured afterwards, a slice per pass.
    app.longest_ms = 0;
    app.recording = true;
    QTest::qWait(3000);
    app.recording = false;
    std::printf("recolouring the rest of the note afterwards: longest event %.1f ms (type %d to %s)  <= %.0f ms %s\n",
                app.longest_ms, app.longest_type, app.longest_receiver.constData(), event_budget_ms,
                verdict(app.longest_ms <= event_budget_ms));

    bool kept = true;
    for (int i = 0; i < 3; ++i) {
        tabs->tab_widget()->setCurrentIndex(first_long_tab + i);
        QCoreApplication::processEvents();
        const int now = top_of_view();
        if (now != scrolls.at(std::size_t(i)))
            std::printf("  tab %d: line %d at the top before, %d after\n", i + 1, scrolls.at(std::size_t(i)), now);
        kept = kept && now == scrolls.at(std::size_t(i));
    }

    // What Qt alone spends re-styling three plain editors holding the same text.
    std::vector<std::unique_ptr<QTextEdit>> plain;
    for (int i = 0; i < 3; ++i) {
        plain.push_back(std::make_unique<QTextEdit>());
        plain.back()->setPlainText(long_text);
        plain.back()->resize(900, 700);
        plain.back()->show();
    }
    QCoreApplication::processEvents();
    std::vector<double> reference;
    for (int round = 0; round < 6; ++round) {
        const QString color = round % 2 ? QStringLiteral("#282a36") : QStringLiteral("#ffffff");
        reference.push_back(time_ms([&] {
            for (auto &edit : plain)
                edit->setStyleSheet(QStringLiteral("QTextEdit { background: %1; }").arg(color));
            plain.back()->viewport()->repaint();
            QCoreApplication::processEvents();
        }));
    }

    std::printf("  each switch:");
    for (const double ms : switches)
        std::printf(" %.0f", ms);
    std::printf(" ms\n");
    const double switch_ms = median(switches);
    const double theme_ratio = switch_ms / median(reference);
    std::printf("theme switch, three 1 MB tabs: %.0f ms (longest %.0f; plain QTextEdit re-styled: %.0f ms)  %.2fx <= "
                "%.0fx %s; scroll positions kept: %s\n",
                switch_ms, *std::max_element(switches.begin(), switches.end()), median(reference), theme_ratio,
                theme_ratio_budget, verdict(theme_ratio <= theme_ratio_budget), kept ? "yes" : "NO");
    window.close();
    return 0;
}
