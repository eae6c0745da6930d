/* Reading a compiled program file from disk. */
#include "binfile/disk_file.h"

#include "binfile/errors.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace binfile {

std::vector<uint8_t> read_program_bytes(const std::string &path)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw FormatError("cannot open: it is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FormatError(std::string("cannot open: ") + std::strerror(errno));
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw FormatError("cannot read the file");
    return bytes;
}

}  // namespace binfile
