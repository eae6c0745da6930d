/* Fuzz target for the hardware configuration file "system/system.cfg": each input is the
 * configuration of a whole run of fid on the sample parameter file, so every configured value
 * reaches what the library builds from it (clocks, shims, RF lines and channels, mixers, the
 * transmitter-enable lead, maxpulse), and a program it writes must be read by binfile. Then every
 * section and key the input names is looked up directly with buffers of several sizes: a value is
 * always terminated, fits its buffer, and its length is the count returned. */
#include "install_tree.h"
#include "profile/profile.h"
#include "seqlib/seqlib.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

int fid_main(int argc, char *argv[]);

namespace {

void run_fid(void *)
{
    static std::string path = seqfuzz::install_file("work/fid.par");
    char program[] = "fid";
    char *argv[] = {program, path.data(), nullptr};
    fid_main(2, argv);
}

// "[name]" lines give sections, "name=" lines keys (a handful of each is enough).
void names_in(const std::string &text, std::set<std::string> &sections, std::set<std::string> &keys)
{
    size_t at = 0;
    while (at < text.size() && sections.size() + keys.size() < 8) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        const size_t open = line.find('['), close = line.find(']');
        if (open != std::string::npos && close != std::string::npos && close > open) {
            sections.insert(line.substr(open + 1, close - open - 1));
        }
        const size_t equals = line.find('=');
        if (equals != std::string::npos) keys.insert(line.substr(0, equals));
        at = end + 1;
    }
}

void look_up(const std::string &path, const std::string &section, const std::string &key)
{
    for (uint32_t size : {0u, 1u, 9u, 128u}) {
        char out[129];
        memset(out, 'x', sizeof out);
        const uint32_t n =
            GetPrivateProfileStringA(section.c_str(), key.c_str(), "fallback", out, size, path.c_str());
        if (size == 0) {
            seqfuzz::require(n == 0 && out[0] == 'x');
        } else {
            seqfuzz::require(n < size && strlen(out) == n);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool seeded = false;
    if (!seeded) {
        std::ifstream sample(TESSORA_FID_PAR, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
        seqfuzz::write_install_file("work/fid.par", reinterpret_cast<const uint8_t *>(text.data()),
                                    text.size());
        seeded = true;
    }
    seqfuzz::write_install_file("system/system.cfg", data, size);
    const std::string program = seqfuzz::install_file("work/fid.bin");
    remove(program.c_str());
    if (seqfuzz::guarded_run(run_fid, nullptr) == 0) seqfuzz::require_readable_program(program);

    const std::string path = seqfuzz::install_file("system/system.cfg");
    std::set<std::string> sections{"Hardware", "sequence"}, keys{"Type", "TXE"};
    names_in(std::string(reinterpret_cast<const char *>(data), size), sections, keys);
    for (const std::string &section : sections) {
        for (const std::string &key : keys) look_up(path, section, key);
    }
    return 0;
}
