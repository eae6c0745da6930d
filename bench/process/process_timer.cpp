// process_timer ROUNDS COMMAND... :: BASELINE... [:: BASELINE...]...: times a whole program run
// against baselines, the commands taking turns (one warm-up round first, the order rotated every
// round so that no command always follows the same one). Each round gives one ratio per baseline,
// the command's time over the baseline's in that round, so that both met the same conditions of a
// shared machine; wall-clock time (start to reaped) and CPU time (user + system) each give their
// own. Prints, in milliseconds, for the command and each baseline:
//   TIME k wall cpu               the mean of the middle half of the rounds (k = 0 is the command)
//   SPREAD k kind median q1 q3 min max   of the rounds' own times, kind "wall" or "cpu"
// and for each baseline k >= 1 and each of "wall" and "cpu":
//   RATIO k kind median q1 q3 min max   of the rounds' ratios (q1, q3: the quartiles)
// The commands' output goes to /dev/null; a run that does not exit with status 0 stops the
// measurement (exit 1), so that a failing program can never pass for a fast one.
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
#include <utility>
#include <vector>

extern char **environ;

namespace {

struct Cost {
    double wall_ms;  // from start to reaped
    double cpu_ms;   // user + system time of the process
};

Cost run_once(const std::vector<char *> &command)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, command[0], &actions, nullptr, command.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "process_timer: cannot start %s: %s\n", command[0], std::strerror(spawned));
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        std::perror("process_timer: wait4");
        std::exit(1);
    }
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "process_timer: %s failed (status %d)\n", command[0], status);
        std::exit(1);
    }
    const auto ms = [](const timeval &t) { return 1e3 * double(t.tv_sec) + 1e-3 * double(t.tv_usec); };
    return {wall, ms(usage.ru_utime) + ms(usage.ru_stime)};
}

double middle_mean(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t quarter = values.size() / 4;
    double sum = 0;
    for (size_t i = quarter; i < values.size() - quarter; ++i) sum += values[i];
    return sum / double(values.size() - 2 * quarter);
}

// The value below which the fraction q of the sorted values lie (linear between neighbours).
double quantile(const std::vector<double> &sorted, double q)
{
    const double at = q * double(sorted.size() - 1);
    const size_t below = static_cast<size_t>(at);
    if (below + 1 >= sorted.size()) return sorted.back();
    return sorted[below] + (at - double(below)) * (sorted[below + 1] - sorted[below]);
}

}  // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 2 ? std::atoi(argv[1]) : 0;
    std::vector<std::vector<char *>> commands(1);
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "::") == 0)
            commands.emplace_back();
        else
            commands.back().push_back(argv[i]);
    }
    const bool empty = std::any_of(commands.begin(), commands.end(), [](auto &c) { return c.empty(); });
    if (rounds < 1 || commands.size() < 2 || empty) {
        std::fprintf(stderr, "usage: process_timer ROUNDS COMMAND... :: BASELINE... [:: BASELINE...]...\n");
        return 2;
    }
    for (auto &command : commands) command.push_back(nullptr);

    const size_t n = commands.size();
    for (const auto &command : commands) run_once(command);  // warm-up: page cache, dynamic loader
    std::vector<std::vector<double>> wall(n), cpu(n);
    for (int round = 0; round < rounds; ++round)
        for (size_t k = 0; k < n; ++k) {
            const size_t c = (k + static_cast<size_t>(round)) % n;
            const Cost cost = run_once(commands[c]);
            wall[c].push_back(cost.wall_ms);
            cpu[c].push_back(cost.cpu_ms);
        }
    for (size_t c = 0; c < n; ++c)
        std::printf("TIME %zu %.4f %.4f\n", c, middle_mean(wall[c]), middle_mean(cpu[c]));
    for (size_t c = 0; c < n; ++c)
        for (const auto &[kind, times] : {std::pair{"wall", &wall}, std::pair{"cpu", &cpu}}) {
            std::vector<double> sorted = (*times)[c];
            std::sort(sorted.begin(), sorted.end());
            std::printf("SPREAD %zu %s %.4f %.4f %.4f %.4f %.4f\n", c, kind, quantile(sorted, 0.5),
                        quantile(sorted, 0.25), quantile(sorted, 0.75), sorted.front(), sorted.back());
        }
    for (size_t c = 1; c < n; ++c) {
        for (const auto &[kind, times] : {std::pair{"wall", &wall}, std::pair{"cpu", &cpu}}) {
            std::vector<double> ratios;
            for (int round = 0; round < rounds; ++round)
                ratios.push_back((*times)[0][round] / (*times)[c][round]);
            std::sort(ratios.begin(), ratios.end());
            std::printf("RATIO %zu %s %.4f %.4f %.4f %.4f %.4f\n", c, kind, quantile(ratios, 0.5),
                        quantile(ratios, 0.25), quantile(ratios, 0.75), ratios.front(), ratios.back());
        }
    }
    return 0;
}
