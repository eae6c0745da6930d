// Test support: a temporary installation folder and experiment folder, and running a sequence
// program in them as the host does (TESSORA_ROOT pointing at the installation).
#ifndef SEQLIB_TEST_SEQUENCE_RUN_H
#define SEQLIB_TEST_SEQUENCE_RUN_H

#include "scratch_folder.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct RunResult {
    int exit_code;    // -1 when the program did not exit normally
    std::string out;  // standard output
};

struct RunOptions {
    long file_size_limit_bytes = -1;  // limit on files the program writes (-1: none)
    // Run without root's way past permission bits, so that a folder of mode 0555 refuses the
    // program's files (see tests/support/write_faults.h); the run ends with status 125 when that
    // cannot be arranged.
    bool without_permission_override = false;
    // The installation folder the program is given in place of root(); "" leaves TESSORA_ROOT
    // unset, so the program looks for its fixed folder.
    std::optional<std::string> installation;
};

class TempInstall {
public:
    // An empty installation ("root", with system/, filters/, shapes/) and an experiment folder
    // ("work") under a fresh temporary folder.
    TempInstall();
    ~TempInstall();
    TempInstall(const TempInstall &) = delete;
    TempInstall &operator=(const TempInstall &) = delete;

    const std::filesystem::path &root() const { return root_; }
    const std::filesystem::path &work() const { return work_; }

    // Replaces the installation with a copy of the sample installation share/tessora.
    void use_sample_installation();
    // Writes text to a file under the installation ("system/system.cfg", "filters/1MHz").
    void write_root_file(const std::string &relative, const std::string &text);
    // Writes text to a file in the experiment folder and returns its path.
    std::filesystem::path write_work_file(const std::string &name, const std::string &text);
    // Reads a file of the experiment folder ("" when it is missing).
    std::string read_work_file(const std::string &name) const;

    // Runs build/bin/<program> (or the program at a path) with the arguments in the experiment
    // folder.
    RunResult run(const std::string &program, const std::vector<std::string> &args,
                  const RunOptions &options = {}) const;

private:
    ScratchFolder scratch_;
    std::filesystem::path base_ = scratch_.path(), root_, work_;
};

#endif
