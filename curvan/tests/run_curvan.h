// Runs the curvan program for the tests: arguments, optional standard input, and the captured
// standard output, standard error and exit status. Data files are written into a fresh folder per
// test. A run that may never end (endless input) is fed through a pipe and killed at a deadline.
#ifndef TESSORA_CURVAN_TESTS_RUN_CURVAN_H
#define TESSORA_CURVAN_TESTS_RUN_CURVAN_H

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace run_curvan {

inline std::string ReadWhole(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

constexpr int kTimedOut = -2;

struct Outcome {
    std::string out;  // standard output
    int status;       // exit status, -1 when the program did not exit normally, kTimedOut when killed
    std::string err;  // standard error
    std::vector<std::string> lines() const
    {
        std::vector<std::string> v;
        std::istringstream s(out);
        for (std::string l; std::getline(s, l);) v.push_back(l);
        return v;
    }
};

// Spawns curvan with args in folder dir, standard input from the descriptor input, standard output
// and error into files there; -1 when it cannot be started.
inline pid_t SpawnCurvan(const std::vector<std::string> &args, const std::string &dir, int input)
{
    std::vector<std::string> all{CURVAN_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir + "/.stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir + "/.stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    // The test ignores SIGPIPE while it feeds a pipe; the program gets the usual default.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : -1;
}

inline Outcome Collect(const std::string &dir, int status)
{
    return {ReadWhole(dir + "/.stdout"), status, ReadWhole(dir + "/.stderr")};
}

inline int ExitStatus(int st)
{
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Runs curvan with args in folder dir, feeding `input` on standard input.
inline Outcome RunCurvan(const std::vector<std::string> &args, const std::string &dir = ".",
                         const std::string &input = "")
{
    const std::string in_path = dir + "/.stdin";
    std::ofstream(in_path, std::ios::binary) << input;
    const int in = open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
    const pid_t pid = SpawnCurvan(args, dir, in);
    close(in);
    int st = 0;
    if (pid < 0 || waitpid(pid, &st, 0) != pid) return Collect(dir, -1);
    return Collect(dir, ExitStatus(st));
}

// Runs curvan with args in folder dir, standard input a pipe that feed fills: feed is called again
// and again for the next bytes to write and returns "" when it has no more. Feeding stops when the
// program closes the pipe; the program is killed at the deadline (status kTimedOut), so that a run
// that never ends fails its test instead of hanging it. *fed is set to the bytes the pipe took.
inline Outcome RunCurvanFed(const std::vector<std::string> &args, const std::string &dir,
                            const std::function<std::string()> &feed, std::chrono::seconds deadline,
                            std::size_t *fed = nullptr)
{
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return {"", -1, ""};
    signal(SIGPIPE, SIG_IGN);
    const pid_t pid = SpawnCurvan(args, dir, pipe_ends[0]);
    close(pipe_ends[0]);
    std::atomic<std::size_t> written{0};
    // The feeder closes its end when it has no more (the program then sees the end of its input)
    // or when the program has closed the other (the write fails).
    std::thread feeder([&] {
        for (std::string piece = feed(); !piece.empty(); piece = feed()) {
            for (std::size_t at = 0; at < piece.size();) {
                const ssize_t n = write(pipe_ends[1], piece.data() + at, piece.size() - at);
                if (n <= 0) {
                    close(pipe_ends[1]);
                    return;
                }
                at += static_cast<std::size_t>(n);
                written += static_cast<std::size_t>(n);
            }
        }
        close(pipe_ends[1]);
    });
    int st = 0, status = -1;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (pid > 0) {
        const pid_t done = waitpid(pid, &st, WNOHANG);
        if (done == pid) {
            status = ExitStatus(st);
            break;
        }
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            status = kTimedOut;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    feeder.join();  // the program has ended, so its end of the pipe is closed
    if (fed) *fed = written;
    return Collect(dir, status);
}

inline void WriteFile(const std::string &path, const std::string &content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// The printed values of a successful run.
inline std::vector<double> Values(const Outcome &o)
{
    std::vector<double> v;
    for (const auto &l : o.lines()) v.push_back(std::stod(l));
    return v;
}

}  // namespace run_curvan

#endif
