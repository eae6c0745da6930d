// Temporary installation trees and program runs for the end-to-end tests.
#include "sequence_run.h"

#include "write_faults.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TempInstall::TempInstall()
{
    // base_ is already set here: scratch_ is declared before it, so its initialiser runs first.
    root_ = base_ / "root";
    work_ = base_ / "work";
    // !!data is made too, beyond the folders the header names.
    for (const char *folder : {"system", "filters", "shapes", "!!data"})
        fs::create_directories(root_ / folder);
    fs::create_directories(work_);
}

TempInstall::~TempInstall() = default;

void TempInstall::use_sample_installation()
{
    // Removed first so that files written earlier do not survive alongside the copy.
    fs::remove_all(root_);
    fs::copy(TESSORA_SAMPLE_ROOT, root_, fs::copy_options::recursive);
}

void TempInstall::write_root_file(const std::string &relative, const std::string &text)
{
    // Parent folders are made as needed, so deeper paths work; an existing file is replaced.
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << text;
}

fs::path TempInstall::write_work_file(const std::string &name, const std::string &text)
{
    // Unlike write_root_file, this creates no folders, so a name in a missing subfolder writes
    // nothing.
    std::ofstream(work_ / name, std::ios::binary) << text;
    return work_ / name;
}

std::string TempInstall::read_work_file(const std::string &name) const
{
    std::ifstream in(work_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

RunResult TempInstall::run(const std::string &program, const std::vector<std::string> &args,
                           const RunOptions &options) const
{
    // A name with a slash is used as given; a bare name is looked up in the build's bin folder.
    const std::string path =
        program.find('/') != std::string::npos ? program : std::string(TESSORA_BIN_DIR) + "/" + program;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {-1, "pipe failed"};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], STDOUT_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        // Exit codes 126 (no work folder), 125 (override kept) and 127 (exec failed) mark failures
        // in the setup before the program runs.
        if (chdir(work_.c_str()) != 0) _exit(126);
        alarm(60);  // a program that hangs fails its test (killed by SIGALRM) instead of holding it up
        const std::string root = options.installation.value_or(root_.string());
        if (root.empty())
            unsetenv("TESSORA_ROOT");
        else
            setenv("TESSORA_ROOT", root.c_str(), 1);
        // The program itself must turn a write beyond the limit into its error, not die of SIGXFSZ.
        if (options.file_size_limit_bytes >= 0) {
            write_faults::limit_file_size(static_cast<size_t>(options.file_size_limit_bytes));
        }
        if (options.without_permission_override && !write_faults::give_up_permission_override()) _exit(125);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(path.c_str()));
        for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    // The parent's write end must be closed, or read would never see end of file while the parent
    // itself holds the pipe open.
    close(pipe_fds[1]);
    RunResult result{-1, ""};
    char buffer[4096];
    ssize_t n;
    // The output is drained before waitpid, so a child that fills the pipe is never left waiting
    // for a reader.
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, static_cast<size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal, SIGALRM included, leaves exit_code at -1.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}
