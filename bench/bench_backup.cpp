// Times the vault backups against the command-line tools doing the same work
// on the same 10,000-note vault in the same run: the tar.gz next to tar piped
// through gzip -9, the ZIP next to zip -r -9, so that a slowdown shows up as
// a ratio to a fixed reference rather than as a machine-dependent number.
// A ratio is the tool's time over ours: our throughput relative to theirs.
//
// Usage: bench_backup [vault_dir]   (needs the tar, gzip and zip commands)
// Without a folder a vault named "Notas" is generated first; a folder given
// is backed up as it is.

#include "storage/backup_manager.h"
#include "storage/utf8_locale.h"
#include "vault_generator.h"

#include "bench_timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

namespace {

constexpr double ratio_budget = 0.5;

void run_tool(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess tool;
    tool.setWorkingDirectory(folder);
    tool.start(program, arguments);
    if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("%1 failed: %2")
                                     .arg(program, QString::fromLocal8Bit(tool.readAllStandardError()))
                                     .toStdString());
}

void back_up(const BackupManager &backups, const QString &output, const QString &format, const QString &password = {})
{
    const Result<QString> result = backups.create_backup(output, format, password);
    if (!result)
        throw std::runtime_error(result.message().toStdString());
}

double megabytes(const QString &path)
{
    return double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

void report(const char *label, double ours_ms, const QString &ours, double theirs_ms, const QString &theirs,
            const char *tool)
{
    const double ratio = theirs_ms / ours_ms;
    std::printf("%s: nodra %.0f ms (%.1f MB), %s %.0f ms (%.1f MB), throughput ratio %.2f (budget >= %.2f)%s\n", label,
                ours_ms, megabytes(ours), tool, theirs_ms, megabytes(theirs), ratio, ratio_budget,
                ratio < ratio_budget ? "  OVER BUDGET" : "");
}

int run(const QStringList &arguments)
{
    QTemporaryDir work;
    if (!work.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    QString vault = work.filePath(QStringLiteral("Notas"));
    if (arguments.size() > 1) {
        vault = QDir(arguments.at(1)).absolutePath();
        std::printf("vault: %s (backed up as it is)\n", QFile::encodeName(vault).constData());
    } else {
        const double ms = time_ms([&] { generate_bench_vault(vault); });
        std::printf("vault: %s (generated in %.1f s)\n", QFile::encodeName(vault).constData(), ms / 1000.0);
    }
    const QString parent = QFileInfo(vault).absolutePath();
    const QString name = QFileInfo(vault).fileName();
    const QString out = work.filePath(QStringLiteral("salida"));
    QDir().mkpath(out);
    const BackupManager backups(vault);

    // Untimed: brings every note into the page cache for both sides.
    run_tool(QStringLiteral("tar"), {QStringLiteral("-cf"), QStringLiteral("/dev/null"), name}, parent);

    const QString ours_tar = out + QStringLiteral("/nodra.tar.gz");
    const QString tool_tar = out + QStringLiteral("/tar.tar.gz");
    const double ours_tar_ms = time_ms([&] { back_up(backups, ours_tar, QStringLiteral("tar")); });
    const double tool_tar_ms = time_ms([&] {
        run_tool(QStringLiteral("tar"),
                 {QStringLiteral("-I"), QStringLiteral("gzip -9"), QStringLiteral("-cf"), tool_tar, name}, parent);
    });

    const QString ours_zip = out + QStringLiteral("/nodra.zip");
    const QString tool_zip = out + QStringLiteral("/zip.zip");
    const double ours_zip_ms = time_ms([&] { back_up(backups, ours_zip, QStringLiteral("zip")); });
    const double tool_zip_ms = time_ms([&] {
        run_tool(QStringLiteral("zip"),
                 {QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("-9"), tool_zip, name}, parent);
    });

    // The password ZIP is zip itself: only our overhead around it shows.
    const QString ours_locked = out + QStringLiteral("/nodra-protegido.zip");
    const QString tool_locked = out + QStringLiteral("/zip-protegido.zip");
    const double ours_locked_ms
        = time_ms([&] { back_up(backups, ours_locked, QStringLiteral("zip"), QStringLiteral("contraseña")); });
    const double tool_locked_ms = time_ms([&] {
        run_tool(QStringLiteral("zip"),
                 {QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("contraseña"),
                  tool_locked, name, QStringLiteral("-x"), name + QStringLiteral("/.obsidian/*")},
                 parent);
    });

    std::printf("one run each, after one untimed read of the vault\n");
    report("tar.gz", ours_tar_ms, ours_tar, tool_tar_ms, tool_tar, "tar -I 'gzip -9'");
    report("zip", ours_zip_ms, ours_zip, tool_zip_ms, tool_zip, "zip -r -q -9");
    report("password zip", ours_locked_ms, ours_locked, tool_locked_ms, tool_locked, "zip -r -q -P");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // As the program does at start-up, for the tar writer's non-ASCII names.
    ensure_utf8_locale();
    const QStringList arguments = app.arguments();
    if (arguments.size() > 2) {
        std::fprintf(stderr, "usage: bench_backup [vault_dir]\n");
        return 2;
    }
    try {
        return run(arguments);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_backup: %s\n", error.what());
        return 1;
    }
}
