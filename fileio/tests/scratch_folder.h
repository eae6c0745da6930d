// A fresh folder under the system's temporary folder for one test, removed with its content.
#ifndef TESSORA_FILEIO_TESTS_SCRATCH_FOLDER_H
#define TESSORA_FILEIO_TESTS_SCRATCH_FOLDER_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessora-fileio-XXXXXX").string();
        // mkdtemp fills in the six X's in place, which is why the pattern is a writable string,
        // and makes a new folder that no other test shares.
        path_ = mkdtemp(pattern.data());
    }
    // remove_all deletes the folder with everything the test wrote into it, removing links
    // themselves rather than what they lead to.
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    // Copying is deleted so that only one object removes the folder.
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }
    const std::filesystem::path &path() const { return path_; }

    std::filesystem::path write(const std::string &name, const std::string &content) const
    {
        std::ofstream(path_ / name, std::ios::binary) << content;
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

#endif
