// Running a program of the suite and collecting what it says (child_process.h).
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The child gets this process's environment.
extern char **environ;

namespace seqdata {

std::string ProcessResult::describe() const
{
    // A failed start is reported before any signal or status, since neither is set then.
    if (!started) return "could not be started (" + why + ")";
    if (signal != 0) return "was ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    return "exited with status " + std::to_string(status);
}

// Example: "a\n\n  \nb \r\n" gives "a / b". Blank lines and lines of spaces neither show nor count
// toward the three.
std::string ProcessResult::said() const
{
    std::string text;
    int lines = 0;
    std::size_t at = 0;
    while (at < output.size() && lines < 3) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) {
            text += (lines++ ? " / " : "") + line;
        }
        at = end + 1;
    }
    return text;
}

ProcessResult run_process(const std::vector<std::string> &argv, const std::string &folder)
{
    ProcessResult result;
    int pipe_ends[2];
    // Both ends close on exec; the dup2 copies onto 1 and 2 do not, so the child keeps only those.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        result.why = std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input reads from /dev/null, so a child that reads it sees end of file at once.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
    // addchdir_np is a GNU extension.
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char *> args;
    // posix_spawn takes char *const[]; the strings in argv outlive the call.
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // args[0] is used as a path; PATH is not searched.
    const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or read below would never see end of file.
    close(pipe_ends[1]);
    if (error != 0) {
        close(pipe_ends[0]);
        result.why = std::strerror(error);
        return result;
    }
    result.started = true;
    char buffer[4096];
    // Reading to end of file before waitpid keeps a child that fills the pipe from blocking
    // forever. EINTR retries; any other error stops the reading.
    for (;;) {
        const ssize_t n = read(pipe_ends[0], buffer, sizeof buffer);
        if (n > 0) {
            result.output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipe_ends[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // After a signal, status keeps -1 and signal is set.
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

std::string own_folder()
{
    char path[4096];
    // readlink does not add a terminating zero; the length n is used instead. On failure, "." is
    // returned.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string p(path, static_cast<std::size_t>(n));
    const std::size_t slash = p.find_last_of('/');
    // A program at the root gives "/", not "".
    return slash == std::string::npos ? "." : p.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace seqdata
