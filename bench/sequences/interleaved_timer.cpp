// interleaved_timer REPEATS COMMAND... [:: COMMAND...]...: runs each command REPEATS times,
// the commands taking turns (one warm-up round first, and the order rotated every round so that
// no command always follows the same one), and prints for each command, one line each in the
// order given, the wall-clock time of one run (start to reaped) and its CPU time (user + system),
// both in milliseconds and both the mean of the middle half of the runs. The commands' output
// goes to /dev/null; a run that does not exit with status 0 stops the measurement (exit 1), so a
// failing program can never pass for a fast one.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Cost {
    double wall_ms;  // from start to reaped
    double cpu_ms;   // user + system time of the process
};

// Runs one command to its end and returns its cost.
Cost run_once(const std::vector<char *> &command)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, command[0], &actions, nullptr, command.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "interleaved_timer: cannot start %s: %s\n", command[0], std::strerror(spawned));
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        std::perror("interleaved_timer: waitpid");
        std::exit(1);
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (char *word : command)
            if (word != nullptr) line += std::string(word) + " ";
        std::fprintf(stderr, "interleaved_timer: %sfailed (status %d)\n", line.c_str(), status);
        std::exit(1);
    }
    const auto cpu_ms = [](const timeval &t) { return 1e3 * double(t.tv_sec) + 1e-3 * double(t.tv_usec); };
    return {ms, cpu_ms(usage.ru_utime) + cpu_ms(usage.ru_stime)};
}

// The mean of the middle half of the values (the interquartile mean): as robust against the
// runs that other work on the machine delayed as the median, and less bound to the scheduler's
// time slices than any single run.
double middle_mean(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t quarter = values.size() / 4;
    double sum = 0;
    for (size_t i = quarter; i < values.size() - quarter; ++i) sum += values[i];
    return sum / double(values.size() - 2 * quarter);
}

}  // namespace

int main(int argc, char **argv)
{
    const int repeats = argc > 2 ? std::atoi(argv[1]) : 0;
    std::vector<std::vector<char *>> commands(1);
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "::") == 0)
            commands.emplace_back();
        else
            commands.back().push_back(argv[i]);
    }
    const bool empty = std::any_of(commands.begin(), commands.end(), [](auto &c) { return c.empty(); });
    if (repeats < 1 || empty) {
        std::fprintf(stderr, "usage: interleaved_timer REPEATS COMMAND... [:: COMMAND...]...\n");
        return 2;
    }
    for (auto &command : commands) command.push_back(nullptr);

    const size_t n = commands.size();
    for (const auto &command : commands)  // warm-up: page cache, dynamic loader
        run_once(command);
    std::vector<std::vector<double>> wall(n), cpu(n);
    for (int round = 0; round < repeats; ++round)
        for (size_t k = 0; k < n; ++k) {
            const size_t c = (k + static_cast<size_t>(round)) % n;
            const Cost cost = run_once(commands[c]);
            wall[c].push_back(cost.wall_ms);
            cpu[c].push_back(cost.cpu_ms);
        }
    for (size_t c = 0; c < n; ++c) std::printf("%.4f %.4f\n", middle_mean(wall[c]), middle_mean(cpu[c]));
    return 0;
}
