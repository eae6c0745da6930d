/* Writes the sample compiled programs (fid.bin, cpmg.bin, gradient.bin) into a folder, for the
 * tests that run the seqdump program itself. */
#include "sample_programs.h"

#include <fstream>
#include <iostream>
#include <string>

namespace {

bool write(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: seqdump_write_samples FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = write(folder + "/fid.bin", binfile_test::fid_like().bytes()) &&
                    write(folder + "/cpmg.bin", binfile_test::cpmg_like().bytes()) &&
                    write(folder + "/gradient.bin", binfile_test::gradient_like().bytes());
    if (!ok) std::cerr << "seqdump_write_samples: cannot write into " << folder << "\n";
    return ok ? 0 : 1;
}
