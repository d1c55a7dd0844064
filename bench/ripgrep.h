#pragma once

#include <QString>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

// Runs ripgrep with `arguments` (its own choice of threads, one per core)
// and returns how many lines it printed (files, with -l). posix_spawn rather
// than QProcess keeps our own overhead out of rg's time.
inline qsizetype run_ripgrep(const std::vector<std::string> &arguments)
{
    static const char *const rg_path = "/usr/bin/rg";
    std::vector<std::string> owned{"rg"};
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &argument : owned)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawn_error = posix_spawn(&pid, rg_path, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawn_error != 0) {
        ::close(pipe_fds[0]);
        throw std::runtime_error(std::string("cannot start ") + rg_path);
    }

    qsizetype lines = 0;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0) {
        if (got > 0)
            lines += std::count(buffer, buffer + got, '\n');
        else if (errno != EINTR)
            break;
    }
    ::close(pipe_fds[0]);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // rg exits with 1 when nothing matched, as on the empty folder.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        throw std::runtime_error("rg failed");
    return lines;
}
