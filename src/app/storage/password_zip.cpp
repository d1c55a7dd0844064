#include "storage/password_zip.h"

#include "storage/system_error_text.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// zip's questions, each at the start of a line of its terminal; a file name
// in a warning may well contain "password: ".
constexpr QByteArrayView prompt_texts[] = {"Enter password: ", "Verify password: "};
constexpr int prompts_expected = 2;
// How often the caller may cancel while zip works on without a word.
constexpr std::chrono::milliseconds progress_interval(200);

class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;

    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// The password as zip reads it: its UTF-8 bytes and a newline. Encoded
// straight into one buffer, so that no other copy of the bytes is left in
// freed memory, and wiped when it goes.
class Answer
{
public:
    explicit Answer(QStringView password)
        : m_bytes(password.size() * 3 + 1, Qt::Uninitialized)
    {
        QStringEncoder encoder(QStringEncoder::Utf8);
        char *end = encoder.appendToBuffer(m_bytes.data(), password);
        m_password_length = end - m_bytes.data();
        *end = '\n';
    }
    ~Answer() { ::explicit_bzero(m_bytes.data(), std::size_t(m_bytes.size())); }
    Answer(const Answer &) = delete;
    Answer &operator=(const Answer &) = delete;

    qsizetype password_length() const { return m_password_length; }
    bool has_line_break_or_nul() const
    {
        const char *begin = m_bytes.constData();
        const char *end = begin + m_password_length;
        return std::find_if(begin, end, [](char c) { return c == '\n' || c == '\0'; }) != end;
    }
    // Returns false when the terminal is gone.
    bool send(int fd) const
    {
        const char *next = m_bytes.constData();
        std::size_t left = std::size_t(m_password_length) + 1;
        while (left > 0) {
            const ssize_t written = ::write(fd, next, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            next += written;
            left -= std::size_t(written);
        }
        return true;
    }

private:
    QByteArray m_bytes;
    qsizetype m_password_length = 0;
};

// zip writes into a folder of ours; whatever is left there when the write
// does not succeed goes with it, including zip's own temporary files.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const QString &beside)
    {
        QByteArray pattern = QFile::encodeName(beside) + "/.nodra-backup-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_path = QFile::decodeName(pattern);
        else
            m_error = errno;
    }
    ~TemporaryFolder()
    {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
    }
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    const QString &path() const { return m_path; }
    int error() const { return m_error; }

private:
    QString m_path;
    int m_error = 0;
};

// A started zip: stopped and reaped on every early return.
class Child
{
public:
    explicit Child(pid_t pid)
        : m_pid(pid)
    {
    }
    ~Child() { stop(); }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            wait();
        }
    }
    // The wait status once zip has exited.
    int wait()
    {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
        m_pid = -1;
        return status;
    }

private:
    pid_t m_pid;
};

// What the child needs, built before the fork: after it, only
// async-signal-safe calls are allowed.
struct Launch
{
    std::string program;
    std::string working_folder;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::vector<char *> argv;
    std::vector<char *> envp;

    void seal()
    {
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (std::string &variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
    }
};

// ZIPOPT and ZIP add options of the user's to every zip run, "-q" silencing
// the progress or "-P" setting another password among them.
std::vector<std::string> environment_for_zip()
{
    std::vector<std::string> variables;
    for (char **variable = environ; variable && *variable; ++variable) {
        const std::string_view text(*variable);
        if (!text.starts_with("ZIPOPT=") && !text.starts_with("ZIP="))
            variables.emplace_back(text);
    }
    return variables;
}

[[noreturn]] void child_fails(int report_fd)
{
    const int error = errno;
    [[maybe_unused]] const ssize_t ignored = ::write(report_fd, &error, sizeof error);
    ::_exit(127);
}

// Runs in the child: the pseudo-terminal becomes its controlling terminal,
// which zip opens as /dev/tty for the password, and its standard error.
[[noreturn]] void exec_child(const Launch &launch, int terminal, int output, int report_fd)
{
    // The calling thread may block or ignore signals; a cancel must still
    // be able to stop zip.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction by_default = {};
    by_default.sa_handler = SIG_DFL;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
        ::sigaction(signal, &by_default, nullptr);

    if (::setsid() < 0 || ::ioctl(terminal, TIOCSCTTY, 0) < 0)
        child_fails(report_fd);
    if (::dup2(terminal, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 || ::dup2(terminal, STDERR_FILENO) < 0)
        child_fails(report_fd);
    if (::chdir(launch.working_folder.c_str()) != 0)
        child_fails(report_fd);
        // Descriptors another thread opened without O_CLOEXEC stay ours.
#ifdef CLOSE_RANGE_CLOEXEC
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
    ::execve(launch.program.c_str(), launch.argv.data(), launch.envp.data());
    child_fails(report_fd);
}

// Raw, so that every byte of the password reaches zip as it is (no line
// editing, no signal characters), but with echo on: zip turning echo off is
// how we know it is reading.
int prepare_terminal(int terminal)
{
    termios settings;
    if (::tcgetattr(terminal, &settings) != 0)
        return errno;
    ::cfmakeraw(&settings);
    settings.c_lflag |= ECHO;
    return ::tcsetattr(terminal, TCSANOW, &settings) == 0 ? 0 : errno;
}

// On Linux the master side reports the terminal settings of the slave side.
bool echo_is_off(int master)
{
    termios settings;
    return ::tcgetattr(master, &settings) == 0 && !(settings.c_lflag & ECHO);
}

// Appends what one read gives; returns its result: 0 at the end, -1 on an
// error, which on the master (EIO) means zip has closed its terminal.
ssize_t read_some(int fd, QByteArray &into)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got > 0)
            into.append(buffer, got);
        return got;
    }
}

// A line of zip's standard output such as "  adding: Notas/a.md (deflated 40%)"
// for a file; folders end in "/".
enum class Line { AddedFile, AddedFolder, Other };

Line classify(QByteArrayView line)
{
    line = line.trimmed();
    constexpr QByteArrayView adding("adding: ");
    if (!line.startsWith(adding))
        return Line::Other;
    QByteArrayView name = line.sliced(adding.size());
    const qsizetype method = name.lastIndexOf(QByteArrayView(" ("));
    if (method > 0)
        name = name.first(method);
    return name.endsWith('/') ? Line::AddedFolder : Line::AddedFile;
}

// Where `folder` lies below `root` ("" for the root itself, "/sub" below it).
std::optional<QString> relative_inside(const QString &folder, const QString &root)
{
    if (root.isEmpty() || folder.isEmpty())
        return std::nullopt;
    if (folder == root)
        return QString();
    if (folder.startsWith(root + QLatin1Char('/')))
        return folder.mid(root.size());
    return std::nullopt;
}

} // namespace

QString PasswordZip::literal_pattern(QStringView text)
{
    QString pattern;
    pattern.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[')
            || c == QLatin1Char(']'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern;
}

Result<void> PasswordZip::write(const Request &request, const QString &password,
                                const std::function<bool(int done, int total)> &progress)
{
    const int total = std::max(request.total, 0);
    const auto failed = [](const QString &error) { return Failure::failed(error); };
    const auto cannot_start
        = [&](int error) { return failed(QStringLiteral("Error ejecutando zip: %1").arg(system_error_text(error))); };
    const auto unwritable = [&](int error) {
        return failed(QStringLiteral("No se pudo escribir %1: %2").arg(request.output_path, system_error_text(error)));
    };

    const Answer answer(password);
    if (answer.password_length() > max_password_bytes)
        return failed(QStringLiteral("La contraseña es demasiado larga: zip admite como máximo %1 bytes.")
                          .arg(max_password_bytes));
    if (answer.has_line_break_or_nul())
        return failed(QStringLiteral("La contraseña no puede contener saltos de línea."));
    if (progress && !progress(0, total))
        return Failure::cancelled();

    const QFileInfo output(request.output_path);
    const QString output_folder = output.absolutePath();
    const TemporaryFolder temporary(output_folder);
    if (temporary.path().isEmpty())
        return unwritable(temporary.error());
    const QString archive = temporary.path() + QStringLiteral("/respaldo.zip");

    // Neither the archive being replaced nor the one being written may end
    // up inside the new archive when the backup is saved in the folder.
    QStringList excluded = request.excluded;
    const QString root = QFileInfo(request.working_folder + QLatin1Char('/') + request.folder_name).canonicalFilePath();
    const std::optional<QString> inside = relative_inside(QFileInfo(output_folder).canonicalFilePath(), root);
    if (inside) {
        const QString prefix = request.folder_name + *inside + QLatin1Char('/');
        excluded << literal_pattern(QString(prefix + output.fileName()))
                 << literal_pattern(QString(prefix + QFileInfo(temporary.path()).fileName())) + QStringLiteral("/*");
    }

    Launch launch;
    launch.program = QFile::encodeName(request.program).toStdString();
    launch.working_folder = QFile::encodeName(request.working_folder).toStdString();
    // zip would read a folder named "-P" or "--help" as an option, and "-"
    // as standard input; "./" keeps it a name, and zip drops that prefix from
    // the names it stores, so the archive and the exclusions are the same.
    const QString folder_argument = request.folder_name.startsWith(QLatin1Char('-'))
        ? QStringLiteral("./") + request.folder_name
        : request.folder_name;
    launch.arguments = {"zip", "-r", "-e", QFile::encodeName(archive).toStdString(),
                        QFile::encodeName(folder_argument).toStdString()};
    if (!excluded.isEmpty()) {
        launch.arguments.emplace_back("-x");
        for (const QString &pattern : std::as_const(excluded))
            launch.arguments.push_back(QFile::encodeName(pattern).toStdString());
    }
    launch.environment = environment_for_zip();
    launch.seal();

    const UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (master.get() < 0 || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0)
        return cannot_start(errno);
    char terminal_name[128];
    if (const int error = ::ptsname_r(master.get(), terminal_name, sizeof terminal_name); error != 0)
        return cannot_start(error);
    UniqueFd terminal(::open(terminal_name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (terminal.get() < 0)
        return cannot_start(errno);
    if (const int error = prepare_terminal(terminal.get()); error != 0)
        return cannot_start(error);

    int output_pipe[2];
    if (::pipe2(output_pipe, O_CLOEXEC) != 0)
        return cannot_start(errno);
    UniqueFd output_read(output_pipe[0]);
    UniqueFd output_write(output_pipe[1]);
    int report_pipe[2];
    if (::pipe2(report_pipe, O_CLOEXEC) != 0)
        return cannot_start(errno);
    const UniqueFd report_read(report_pipe[0]);
    UniqueFd report_write(report_pipe[1]);

    const pid_t pid = ::fork();
    if (pid < 0)
        return cannot_start(errno);
    if (pid == 0)
        exec_child(launch, terminal.get(), output_write.get(), report_write.get());
    Child child(pid);
    // Ours closed, zip's ends are the only ones left: their end is zip's end.
    terminal.reset();
    output_write.reset();
    report_write.reset();

    // The report pipe closes on exec; an errno on it means zip never ran.
    int exec_error = 0;
    ssize_t got = 0;
    while ((got = ::read(report_read.get(), &exec_error, sizeof exec_error)) < 0 && errno == EINTR) { }
    if (got == ssize_t(sizeof exec_error)) {
        child.wait();
        return cannot_start(exec_error);
    }

    QByteArray terminal_text; // what zip wrote to its terminal, less the prompts
    QByteArray pending_terminal; // not yet scanned for a prompt
    QByteArray pending_output; // zip's standard output up to a full line
    QByteArray output_text; // zip's standard output other than progress
    int prompts = 0;
    int answered = 0;
    int done = 0;
    bool reported_done = true;
    bool terminal_open = true;
    bool output_open = true;
    Clock::time_point next_progress = Clock::now() + progress_interval;

    // pending_terminal always starts at the start of a line.
    const auto scan_terminal = [&](bool at_end) {
        for (;;) {
            qsizetype prompt = -1;
            qsizetype prompt_size = 0;
            for (const QByteArrayView text : prompt_texts) {
                qsizetype at = -1;
                while ((at = pending_terminal.indexOf(text, at + 1)) > 0 && pending_terminal[at - 1] != '\n') { }
                if (at >= 0 && (prompt < 0 || at < prompt)) {
                    prompt = at;
                    prompt_size = text.size();
                }
            }
            if (prompt < 0)
                break;
            terminal_text += pending_terminal.left(prompt);
            pending_terminal.remove(0, prompt + prompt_size);
            ++prompts;
        }
        // A prompt may still be arriving after the last line break.
        const qsizetype keep_from = at_end ? pending_terminal.size() : pending_terminal.lastIndexOf('\n') + 1;
        terminal_text += pending_terminal.left(keep_from);
        pending_terminal.remove(0, keep_from);
    };
    const auto scan_output = [&](bool at_end) {
        qsizetype line_end = 0;
        while ((line_end = pending_output.indexOf('\n')) >= 0 || (at_end && !pending_output.isEmpty())) {
            const qsizetype length = line_end >= 0 ? line_end + 1 : pending_output.size();
            const QByteArrayView line = QByteArrayView(pending_output).first(length);
            const Line kind = classify(line);
            if (kind == Line::AddedFile && done < total) {
                ++done;
                reported_done = false;
            } else if (kind == Line::Other) {
                output_text += line;
            }
            pending_output.remove(0, length);
        }
    };

    while (terminal_open || output_open) {
        const bool awaiting_echo_off = terminal_open && answered < prompts && prompts <= prompts_expected;
        if (awaiting_echo_off && echo_is_off(master.get())) {
            if (!answer.send(master.get()))
                terminal_open = false;
            ++answered;
            continue;
        }
        // A third prompt means zip refused the answer and would ask for ever.
        if (prompts > prompts_expected) {
            child.stop();
            return failed(QStringLiteral("Error de zip: zip volvió a pedir la contraseña."));
        }

        pollfd watched[2]
            = {{terminal_open ? master.get() : -1, POLLIN, 0}, {output_open ? output_read.get() : -1, POLLIN, 0}};
        // zip turns echo off right after its prompt, with no output to wake us.
        const int ready = ::poll(watched, 2, awaiting_echo_off ? 1 : int(progress_interval.count()));
        if (ready < 0 && errno != EINTR)
            return cannot_start(errno);
        if (ready > 0 && watched[0].revents != 0) {
            if (read_some(master.get(), pending_terminal) <= 0)
                terminal_open = false;
            scan_terminal(!terminal_open);
        }
        if (ready > 0 && watched[1].revents != 0) {
            if (read_some(output_read.get(), pending_output) <= 0)
                output_open = false;
            scan_output(!output_open);
        }

        const Clock::time_point now = Clock::now();
        if (progress && (!reported_done || now >= next_progress)) {
            reported_done = true;
            next_progress = now + progress_interval;
            if (!progress(done, total)) {
                child.stop();
                return Failure::cancelled();
            }
        }
    }

    const int status = child.wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        QString details = QString::fromLocal8Bit(terminal_text + output_text).trimmed();
        details.replace(archive, request.output_path);
        if (details.isEmpty())
            details = WIFEXITED(status) ? QStringLiteral("código de salida %1").arg(WEXITSTATUS(status))
                                        : QStringLiteral("terminado por la señal %1").arg(WTERMSIG(status));
        return failed(QStringLiteral("Error de zip: %1").arg(details));
    }
    // Without both answers the archive would not be protected.
    if (answered < prompts_expected)
        return failed(QStringLiteral("Error de zip: zip no pidió la contraseña."));
    if (progress && !progress(total, total))
        return Failure::cancelled();

    const QByteArray written = QFile::encodeName(archive);
    const QByteArray target = QFile::encodeName(request.output_path);
    const UniqueFd archive_fd(::open(written.constData(), O_RDONLY | O_CLOEXEC));
    if (archive_fd.get() < 0)
        return failed(QStringLiteral("Error de zip: %1").arg(system_error_text(errno)));
    // A replaced archive keeps its permissions.
    struct stat existing;
    if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode)
        && ::fchmod(archive_fd.get(), existing.st_mode & 07777) != 0)
        return unwritable(errno);
    if (::fsync(archive_fd.get()) != 0)
        return unwritable(errno);
    if (::rename(written.constData(), target.constData()) != 0)
        return unwritable(errno);

    // The rename itself reaches the disk with the folder.
    const UniqueFd folder_fd(::open(QFile::encodeName(output_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder_fd.get() >= 0)
        ::fsync(folder_fd.get());
    return {};
}
