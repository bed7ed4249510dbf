/*
 * Spawns the program with its standard output redirected, waits for it, and fills an Outcome from
 * the steady clock and from the usage record of wait4. A run that fails part way returns with the
 * defaults still in the fields it did not reach.
 */
#include "child_process.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

ChildProcess::Outcome ChildProcess::run(const QStringList& argv, const QString& outputPath)
{
    Outcome outcome;
    std::vector<std::string> texts;
    for (const QString& a : argv)
        texts.push_back(a.toStdString());
    // Pointers are taken only once texts is complete: a growing vector moves its strings, which
    // could leave earlier pointers dangling.
    std::vector<char*> pointers;
    for (std::string& t : texts)
        pointers.push_back(t.data());
    pointers.push_back(nullptr);
    const std::string output = outputPath.toStdString();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return outcome;
    outcome.started = true;
    int status = 0;
    rusage usage {};
    // A signal to this process can interrupt the wait while the child still runs, so EINTR waits
    // again.
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return outcome;
    }
    outcome.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.maxRssKb = usage.ru_maxrss;
    outcome.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}
