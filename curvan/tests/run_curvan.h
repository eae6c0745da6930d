// Runs the curvan program for the tests: arguments, optional standard input, and the captured
// standard output and exit status. Data files are written into a fresh folder per test.
#ifndef TESSORA_CURVAN_TESTS_RUN_CURVAN_H
#define TESSORA_CURVAN_TESTS_RUN_CURVAN_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace run_curvan {

struct Outcome {
    std::string out;  // standard output
    int status;       // exit status, or -1 when the program did not exit normally
    std::vector<std::string> lines() const
    {
        std::vector<std::string> v;
        std::istringstream s(out);
        for (std::string l; std::getline(s, l);) v.push_back(l);
        return v;
    }
};

// Runs curvan with args in folder dir, feeding `input` on standard input.
inline Outcome RunCurvan(const std::vector<std::string> &args, const std::string &dir = ".",
                         const std::string &input = "")
{
    std::vector<std::string> all{CURVAN_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string in_path = dir + "/.stdin", out_path = dir + "/.stdout";
    std::ofstream(in_path, std::ios::binary) << input;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    Outcome o{"", -1};
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream f(out_path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    o.out = ss.str();
    return o;
}

// A fresh empty folder for one test's files.
inline std::string FreshDir(const std::string &name)
{
    const auto d =
        std::filesystem::temp_directory_path() / ("curvan_test_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d.string();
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
