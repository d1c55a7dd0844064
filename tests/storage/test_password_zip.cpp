/*
 * Checks PasswordZip::write by pointing it at a shell script, written for each case in place of
 * zip, that asks for the password on /dev/tty with echo off and logs its working folder,
 * arguments, environment and every answer it reads. The cases check what write sends (the password
 * once per prompt, and an argument list whose archive is first written in a hidden .nodra-backup-
 * folder beside the output), how it reports zip's failures, a prompt too many or none at all, and
 * cancellation through the progress callback. Whenever write fails, the output folder and the
 * older archive must be exactly as before. literal_pattern, which escapes zip wildcards, is
 * checked on its own.
 */
#include "support/disk_snapshot.h"
#include "support/scoped_env.h"

#include "storage/password_zip.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>

using Kind = Failure::Kind;

namespace {

// A stand-in for zip that asks for the password as zip does (prompt on its
// terminal, then echo off, read a line, echo back on) and records what it
// was given in the folder "registro": working folder, arguments,
// environment and the answers it read. `body` runs after that setup; "ask"
// asks once.
QByteArray fake_zip(const QString &log_folder, const QByteArray &body)
{
    // The log folder goes inside single quotes. ask writes its prompt to stderr, reads one line
    // from /dev/tty with echo off and appends the answer to the log, so write must give zip a
    // terminal and answer there; "$3" in the bodies is the archive path.
    return "#!/bin/sh\n"
           "log='"
        + QFile::encodeName(log_folder)
        + "'\n"
          "pwd > \"$log/cwd\"\n"
          "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \"$log/args\"\n"
          "env > \"$log/env\"\n"
          "ask() {\n"
          "    printf '%s' \"$1\" >&2\n"
          "    stty -echo < /dev/tty\n"
          "    IFS= read -r answer < /dev/tty\n"
          "    stty echo < /dev/tty\n"
          "    printf '\\n' >&2\n"
          "    printf '%s\\n' \"$answer\" >> \"$log/answers\"\n"
          "}\n"
        + body;
}

// Enter then Verify, the two prompts zip makes when encrypting; most bodies begin with them.
const QByteArray asks_twice = "ask 'Enter password: '\n"
                              "ask 'Verify password: '\n";

QByteArray read_file(const QString &path)
{
    QFile file(path);
    // A missing file reads as "<missing>", so it cannot pass for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void write_file(const QString &path, const QByteArray &bytes, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    // Permissions are set only when given, so a script written without them cannot be run, which
    // the cannot-run case relies on.
    if (permissions)
        QVERIFY(file.setPermissions(permissions));
}

const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// A vault "Notas" with one note, an older archive at "salida/respaldo.zip"
// and room for the stand-in's records.
class Setup
{
public:
    Setup()
    {
        write_file(path(QStringLiteral("Notas/a.md")), "# a\n");
        write_file(path(QStringLiteral("salida/respaldo.zip")), "respaldo anterior");
        QDir().mkpath(log());
    }
    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    QString log() const { return path(QStringLiteral("registro")); }
    QString log_file(const char *name) const { return log() + QLatin1Char('/') + QLatin1String(name); }

    PasswordZip::Request request(const QString &output = QStringLiteral("salida/respaldo.zip")) const
    {
        PasswordZip::Request request;
        request.program = path(QStringLiteral("bin/zip"));
        request.working_folder = m_dir.path();
        request.folder_name = QStringLiteral("Notas");
        request.excluded = {QStringLiteral("Notas/.obsidian/*")};
        request.output_path = path(output);
        // The total that progress must end at.
        request.total = 3;
        return request;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

class TestPasswordZip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersAndArguments_data();
    void answersAndArguments();

    void zipOutcome_data();
    void zipOutcome();

    void environmentLeavesOutZipOptions();

    void literalPattern_data();
    void literalPattern();
};

// clang-format off
void TestPasswordZip::answersAndArguments_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("output"); // relative to the vault's parent
    // A regular expression over the arguments joined with "|"; {out} is the output's folder.
    QTest::addColumn<QString>("arguments");

    // -r recurses and -e makes zip ask for a password; the archive goes to a .nodra-backup- folder
    // with a six-character suffix beside the output, and -x lists the exclusions.
    const QString beside = R"(-r|-e|{out}/\.nodra-backup-\w{6}/respaldo\.zip|Notas|-x|Notas/\.obsidian/\*)";
    QTest::newRow("nominal: both prompts answered, arguments as zip expects them")
        << "secreto" << "salida/respaldo.zip" << beside;
    QTest::newRow("nominal: spaces only") << "   " << "salida/respaldo.zip" << beside;
    // A password exactly max_password_bytes long must still reach zip whole.
    QTest::newRow("nominal: the longest password zip reads")
        << QString(PasswordZip::max_password_bytes, QLatin1Char('x')) << "salida/respaldo.zip" << beside;
    // Bytes a terminal would treat as line editing, signals or end of input must reach zip
    // unchanged, which the logged answers check.
    QTest::newRow("robustness: editing, signal and end-of-file keys reach zip as bytes")
        << QString::fromLatin1("a\x03" "b\x15" "c\x7f" "d\x1a" "e\x04" "f\x1c" "\t\r\\") << "salida/respaldo.zip"
        << beside;
    QTest::newRow("robustness: non-ASCII password sent as UTF-8") << "contraseña ñandú €" << "salida/respaldo.zip"
        << beside;
    // With the output inside the zipped folder, write also excludes the archive and its hidden
    // backup folder; \1 requires the same suffix in both.
    QTest::newRow("robustness: output inside the folder leaves out itself and the hidden folder")
        << "secreto" << "Notas/respaldo.zip"
        << R"(-r|-e|{out}/\.nodra-backup-(\w{6})/respaldo\.zip|Notas|-x|Notas/\.obsidian/\*|Notas/respaldo\.zip|)"
           R"(Notas/\.nodra-backup-\1/\*)";
    // The output folder's wildcards are escaped for zip with backslashes, then escaped again for
    // this regular expression, hence the triple backslashes.
    QTest::newRow("robustness: output in a sub-folder with wildcard characters in its name")
        << "secreto" << "Notas/c[1]*/respaldo.zip"
        << R"(-r|-e|{out}/\.nodra-backup-(\w{6})/respaldo\.zip|Notas|-x|Notas/\.obsidian/\*|)"
           R"(Notas/c\\\[1\\\]\\\*/respaldo\.zip|Notas/c\\\[1\\\]\\\*/\.nodra-backup-\1/\*)";
}
// clang-format on

void TestPasswordZip::answersAndArguments()
{
    QFETCH(QString, password);
    QFETCH(QString, output);
    QFETCH(QString, arguments);
    Setup setup;
    QDir().mkpath(QFileInfo(setup.path(output)).path());
    // The echoes imitate zip's progress lines: two folders and two files, with spaces and
    // parentheses in their names.
    write_file(setup.path(QStringLiteral("bin/zip")),
               fake_zip(setup.log(),
                        asks_twice
                            + "echo '  adding: Notas/ (stored 0%)'\n"
                              "echo '  adding: Notas/a.md (deflated 10%)'\n"
                              "echo '  adding: Notas/sub (1)/ (stored 0%)'\n"
                              "echo '  adding: Notas/sub (1)/b (2).md (deflated 10%)'\n"
                              "printf 'archivo nuevo' > \"$3\"\n"),
               executable);

    QList<int> done_calls;
    // Progress returns true only while total is 3, so a wrong total cancels the run and fails the
    // test.
    const Result<void> result = PasswordZip::write(setup.request(output), password, [&](int done, int total) {
        done_calls << done;
        return total == 3;
    });

    QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.message()));
    QCOMPARE(read_file(setup.path(output)), QByteArray("archivo nuevo"));
    const QByteArray answer = password.toUtf8() + '\n';
    QCOMPARE(read_file(setup.log_file("answers")), answer + answer);
    // The working folder is the vault's parent: path("") ends in '/', which is chopped off.
    QCOMPARE(read_file(setup.log_file("cwd")), QFile::encodeName(setup.path(QString()).chopped(1)) + '\n');
    const QString given = QString::fromUtf8(read_file(setup.log_file("args"))).trimmed().replace('\n', '|');
    const QString out_folder = QRegularExpression::escape(QFileInfo(setup.path(output)).path());
    const QRegularExpression expected(
        QRegularExpression::anchoredPattern(QString(arguments)
                                                .replace(QLatin1Char('|'), QLatin1String("\\|"))
                                                .replace(QLatin1String("{out}"), out_folder)));
    QVERIFY2(expected.match(given).hasMatch(), qPrintable(given));
    // The password must not travel in zip's environment.
    QVERIFY(!read_file(setup.log_file("env")).contains(password.toUtf8()));
    // Progress counts the files zip reports, not its folders, then ends at
    // the total it was given.
    QCOMPARE(done_calls.first(), 0);
    QCOMPARE(done_calls.last(), 3);
    QVERIFY(std::is_sorted(done_calls.begin(), done_calls.end()));
    // Before the final call the highest count is 2, the files among the four adding lines; the
    // folders are not counted.
    QCOMPARE(*std::max_element(done_calls.begin(), done_calls.end() - 1), 2);
    // Nothing of ours is left beside the output.
    for (const QString &name : QDir(QFileInfo(setup.path(output)).path()).entryList(QDir::Hidden | QDir::AllEntries))
        QVERIFY2(!name.startsWith(QLatin1String(".nodra")), qPrintable(name));
}

// clang-format off
void TestPasswordZip::zipOutcome_data()
{
    QTest::addColumn<QByteArray>("body"); // the stand-in's script after its setup; "" for no program at all
    QTest::addColumn<int>("cancel_at"); // progress returns false once done reaches it; -1 never
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("error"); // {out}: the output path

    QTest::newRow("robustness: zip fails, its messages from both outputs shown")
        << asks_twice + "printf 'zip warning: aviso\\n' >&2\n"
                        "printf 'zip error: Nothing to do! (%s)\\n' \"$3\"\n"
                        "exit 12\n"
        << -1 << Kind::Failed << "Error de zip: zip warning: aviso\nzip error: Nothing to do! ({out})";
    // A warning that names a file containing the prompt text must not count as a third prompt; the
    // exit code makes it a plain failure.
    QTest::newRow("robustness: a warning naming a file like a prompt is no prompt")
        << asks_twice + "printf 'zip warning: could not open Notas/Enter password: x.md\\n' >&2\n"
                        "exit 18\n"
        << -1 << Kind::Failed << "Error de zip: zip warning: could not open Notas/Enter password: x.md";
    QTest::newRow("robustness: zip fails without a word")
        << asks_twice + "exit 18\n" << -1 << Kind::Failed << "Error de zip: código de salida 18";
    QTest::newRow("robustness: zip killed")
        << asks_twice + "kill -9 $$\n" << -1 << Kind::Failed << "Error de zip: terminado por la señal 9";
    // A third prompt after both were answered is a failure even though zip wrote an archive.
    QTest::newRow("robustness: zip asks a third time, as for a password it refuses")
        << asks_twice + "ask 'Enter password: '\nprintf 'x' > \"$3\"\n" << -1 << Kind::Failed
        << "Error de zip: zip volvió a pedir la contraseña.";
    // A script that never prompts would leave the archive unencrypted, so write reports a failure.
    QTest::newRow("robustness: zip that never asks would leave the archive unprotected")
        << QByteArray("printf 'x' > \"$3\"\n") << -1 << Kind::Failed
        << "Error de zip: zip no pidió la contraseña.";
    // The callback returns false at the first file while zip blocks reading the terminal; write
    // must stop it and remove the partial archive.
    QTest::newRow("robustness: cancelled while zip waits, stopped and cleaned up")
        << asks_twice + "echo '  adding: Notas/a.md (deflated 10%)'\n"
                        "printf 'parcial' > \"$3\"\n"
                        "read never < /dev/tty\n"
        << 1 << Kind::Cancelled << "";
    QTest::newRow("robustness: cancelled once zip has finished")
        << asks_twice + "printf 'x' > \"$3\"\n" << 3 << Kind::Cancelled << "";
    QTest::newRow("robustness: cancelled before zip starts")
        << asks_twice + "printf 'x' > \"$3\"\n" << 0 << Kind::Cancelled << "";
    // This body tells zipOutcome to write the script without execute permission.
    QTest::newRow("robustness: program cannot be run")
        << QByteArray("not executable") << -1 << Kind::Failed << "Error ejecutando zip: Permiso denegado";
    // Empty body: no program file is written at all.
    QTest::newRow("robustness: program missing")
        << QByteArray() << -1 << Kind::Failed << "Error ejecutando zip: No existe el archivo o la carpeta";
}
// clang-format on

void TestPasswordZip::zipOutcome()
{
    QFETCH(QByteArray, body);
    QFETCH(int, cancel_at);
    QFETCH(Kind, kind);
    QFETCH(QString, error);
    Setup setup;
    if (body == "not executable")
        write_file(setup.path(QStringLiteral("bin/zip")), fake_zip(setup.log(), asks_twice));
    else if (!body.isEmpty())
        write_file(setup.path(QStringLiteral("bin/zip")), fake_zip(setup.log(), body), executable);
    const QStringList before = snapshot(setup.path(QStringLiteral("salida")));
    const PasswordZip::Request request = setup.request();

    const Result<void> result = PasswordZip::write(request, QStringLiteral("secreto"),
                                                   [&](int done, int) { return done < cancel_at || cancel_at < 0; });

    QVERIFY(!result.ok());
    QCOMPARE(result.message(), QString(error).replace(QLatin1String("{out}"), request.output_path));
    QCOMPARE(result.kind(), kind);
    // Every row fails, so salida must list exactly as before and the old archive keep its bytes.
    QCOMPARE(snapshot(setup.path(QStringLiteral("salida"))), before);
    QCOMPARE(read_file(request.output_path), QByteArray("respaldo anterior"));
}

void TestPasswordZip::environmentLeavesOutZipOptions()
{
    Setup setup;
    write_file(setup.path(QStringLiteral("bin/zip")), fake_zip(setup.log(), asks_twice + "printf 'x' > \"$3\"\n"),
               executable);
    // zip reads options from ZIPOPT and ZIP, so both must be left out of its environment; the
    // unrelated variable shows the rest is passed on.
    const ScopedEnv options("ZIPOPT", "-q -P otra");
    const ScopedEnv other("ZIP", "-y");
    const ScopedEnv kept("NODRA_PRUEBA", "sigue");

    const Result<void> result = PasswordZip::write(setup.request(), QStringLiteral("secreto"));

    QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.message()));
    const QList<QByteArray> environment = read_file(setup.log_file("env")).split('\n');
    QVERIFY(environment.contains("NODRA_PRUEBA=sigue"));
    for (const QByteArray &variable : environment)
        QVERIFY2(!variable.startsWith("ZIPOPT=") && !variable.startsWith("ZIP="), variable.constData());
}

// clang-format off
void TestPasswordZip::literalPattern_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");

    QTest::newRow("nominal: plain name unchanged") << "Notas/sub carpeta/ñandú.md" << "Notas/sub carpeta/ñandú.md";
    // *, ?, [ and ] each get a backslash, and so does the backslash itself.
    QTest::newRow("robustness: wildcards and the escape itself")
        << "a*b?c[1]d\\e" << "a\\*b\\?c\\[1\\]d\\\\e";
}
// clang-format on

void TestPasswordZip::literalPattern()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QCOMPARE(PasswordZip::literal_pattern(text), pattern);
}

QTEST_GUILESS_MAIN(TestPasswordZip)
#include "test_password_zip.moc"
