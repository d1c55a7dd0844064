// Times start-up from process start to the main window's `ready` on an empty
// vault and on the 10,000-note benchmark vault, in the same run, so the
// ratio shows whether start-up grows with the vault (it must not).
//
// Usage: bench_startup [rounds]
// The program is started headless with settings of its own; `ready` is
// recognised by the line the splash prints when it starts its final wait.

#include "vault_generator.h"

#include "bench_timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double ratio_budget = 1.1;

// Milliseconds from starting `nodra` to its ready line, or -1.
double time_to_ready(const QString &program, const QString &vault, const QString &home)
{
    const QString config_home = home + QStringLiteral("/config");
    {
        QSettings settings(config_home + QStringLiteral("/NodraApp/Nodra.conf"), QSettings::IniFormat);
        settings.clear();
        settings.setValue(QStringLiteral("last_vault_path"), vault);
    }
    // The note it opened last time would change what it loads: start clean.
    QFile::remove(vault + QStringLiteral("/config.json"));

    QProcess nodra;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    nodra.setProcessEnvironment(env);

    QElapsedTimer clock;
    clock.start();
    nodra.start(program);
    QByteArray output;
    double elapsed = -1;
    while (clock.elapsed() < 30000 && nodra.state() != QProcess::NotRunning) {
        nodra.waitForReadyRead(5);
        output += nodra.readAllStandardOutput();
        if (output.contains("DEBUG: Splash load fast")) {
            elapsed = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    nodra.kill();
    nodra.waitForFinished();
    return elapsed;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/nodra");

    QTemporaryDir home;
    const QString empty_vault = home.filePath(QStringLiteral("vacia"));
    const QString large_vault = home.filePath(QStringLiteral("grande"));
    QDir().mkpath(empty_vault);
    generate_bench_vault(large_vault);

    std::vector<double> empty_times;
    std::vector<double> large_times;
    time_to_ready(program, empty_vault, home.path()); // warm the caches
    time_to_ready(program, large_vault, home.path());
    for (int round = 0; round < rounds; ++round) {
        empty_times.push_back(time_to_ready(program, empty_vault, home.path()));
        large_times.push_back(time_to_ready(program, large_vault, home.path()));
    }
    if (std::count(empty_times.begin(), empty_times.end(), -1.0)
        + std::count(large_times.begin(), large_times.end(), -1.0)) {
        std::printf("some runs never reported ready (or took longer than the splash's minimum time)\n");
        return 1;
    }
    const double empty = median(empty_times);
    const double large = median(large_times);
    std::printf("start-up to ready, median of %d interleaved runs after one warm-up run each:\n", rounds);
    std::printf("  empty vault:        %.1f ms\n", empty);
    std::printf("  10,000-note vault:  %.1f ms\n", large);
    std::printf("  ratio %.2f (budget <= %.2f)%s\n", large / empty, ratio_budget,
                large / empty > ratio_budget ? "  OVER BUDGET" : "");
    return 0;
}
