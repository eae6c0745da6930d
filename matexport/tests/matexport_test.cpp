// Runs the matexport program against data sets served by the data-link stand-in from a scratch
// installation folder, and checks its files byte for byte, its messages and its exit status.
#include "write_faults.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// ---- The expected file, built by hand from the format's layout ----

struct ByteWriter {
    Bytes out;
    void u8s(const std::string &s) { out.insert(out.end(), s.begin(), s.end()); }
    // Shifts give little-endian bytes whatever the host order, so the expected file does not come
    // from the writers' own code.
    void u16(uint16_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); }
    void u32(uint32_t v)
    {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    // Raw IEEE bits through memcpy, low 32-bit word first.
    void f64(double v)
    {
        uint64_t bits;
        memcpy(&bits, &v, 8);
        u32(uint32_t(bits));
        u32(uint32_t(bits >> 32));
    }
    void zeros(size_t n) { out.insert(out.end(), n, 0); }
    // The same 48 bytes as mat_put_matrix_head with one row and `columns` columns; `count`
    // excludes the 8-byte miMATRIX tag.
    void field_head(uint32_t count, uint32_t flags, uint32_t columns)
    {
        u32(14);
        u32(count);
        u32(6);
        u32(8);
        u32(flags);
        u32(0);
        u32(5);
        u32(8);
        u32(1);
        u32(columns);
        u32(1);
        u32(0);
    }
    // A whole 64-byte 1 x 1 double field.
    void scalar(double v)
    {
        field_head(56, 6, 1);
        u32(9);
        u32(8);
        f64(v);
    }
};

// In file order: the 128-byte header, the structure's tag, flags, dimensions, name, field-name
// length, names, then the 17 fields, 128 + 8 + 1728 + 16n = 1864 + 16n bytes.
Bytes expected_file(const std::vector<double> &re, const std::vector<double> &im, double sw, double sf)
{
    const uint32_t n = static_cast<uint32_t>(re.size());
    ByteWriter w;
    w.u8s("MATLAB 5.0 MAT-file. Written by Tessora.");
    // 84 zeros: the text field's remaining 76 bytes and the 8-byte subsystem offset.
    w.zeros(116 - 40 + 8);
    // Stored as 00 01, then "IM".
    w.u16(0x0100);
    w.u8s("IM");
    w.u32(14);
    // structure_bytes(n): 1728 with no points, 16 more per point.
    w.u32(1728 + 16 * n);
    w.u32(6);
    w.u32(8);
    // Flags word 2 marks the structure class.
    w.u32(2);
    w.u32(0);
    w.u32(5);
    w.u32(8);
    w.u32(1);
    w.u32(1);
    w.u32(1);
    // miINT8 name element: count 9, "spectrum1", then 7 zeros up to 16.
    w.u32(9);
    w.u8s("spectrum1");
    w.zeros(7);
    // Small miINT32 element holding the field-name length 32.
    w.u16(5);
    w.u16(4);
    w.u32(32);
    w.u32(1);
    // miINT8 tag over 17 slots of 32 bytes, 544 in all.
    w.u32(544);
    for (const char *name :
         {"data", "sw", "type", "sfrq", "ref", "ph0", "ph1", "scale", "shift", "title", "pulprog",
          "processing", "spinrate", "temperature", "is_real", "is_visible", "has_peaks"}) {
        w.u8s(name);
        w.zeros(32 - strlen(name));
    }
    // 0x806 is the double class with the complex flag; count 56 + 16n is the row's 64 + 16n less
    // its tag.
    w.field_head(56 + 16 * n, 0x806, n);
    w.u32(9);
    w.u32(8 * n);
    for (double v : re) w.f64(v);
    w.u32(9);
    w.u32(8 * n);
    for (double v : im) w.f64(v);
    // sw, type, sfrq, ref, ph0, ph1, scale and shift, in field order.
    for (double v : {sw, 0.0, sf, 0.0, 0.0, 0.0, 1.0, 0.0}) w.scalar(v);
    // "Zyr NMR Data": 13 characters with the 0, 26 bytes padded to 32, count 56 + 32 - 8 = 80.
    w.field_head(80, 4, 13);
    w.u32(4);
    w.u32(26);
    // uint16_t(c) matches the writer's signed widening only for ASCII, which both texts are.
    for (char c : std::string("Zyr NMR Data")) w.u16(uint16_t(c));
    w.u16(0);
    w.zeros(6);
    // "pulse1": 7 characters, 14 bytes padded to 16, count 64.
    w.field_head(64, 4, 7);
    w.u32(4);
    w.u32(14);
    for (char c : std::string("pulse1")) w.u16(uint16_t(c));
    w.u16(0);
    w.zeros(2);
    // Empty "processing": count 48 covers the head's 40 bytes after its tag and the 8-byte small
    // element.
    w.field_head(48, 4, 1);
    w.u16(4);
    w.u16(2);
    w.u32(0);
    // spinrate, temperature, is_real, is_visible and has_peaks.
    for (double v : {0.0, 300.0, 1.0, 1.0, 0.0}) w.scalar(v);
    return w.out;
}

// File offsets of the "sw" and "sfrq" values for N points.
size_t sw_offset(size_t n)
{
    // The data field ends at 816 + 16n: 128 header, 8 tag, 616 of structure head and names, 64 +
    // 16n of data; the value comes 56 bytes into the sw field, after its 48-byte head and 8-byte
    // tag.
    return 816 + 16 * n + 56;
}
size_t sf_offset(size_t n)
{
    // Two 64-byte fields (sw and type) further on.
    return 816 + 16 * n + 2 * 64 + 56;
}

double double_at(const Bytes &bytes, size_t offset)
{
    // Read in host order, which matches the file on the little-endian hosts the writer requires.
    double v;
    memcpy(&v, bytes.data() + offset, 8);
    return v;
}

// ---- Running the program ----

struct ProgramRun {
    std::string out;
    std::string err;  // what the data-link stand-in says
    // Stays -1 when the pipe or the temporary file cannot be made.
    int status = -1;
};

// file_size_limit: RLIMIT_FSIZE of the run; without_permission_override: the run has no way past
// permission bits even as root (status 125 when that cannot be arranged).
ProgramRun run_matexport(const std::vector<std::string> &args, rlim_t file_size_limit = RLIM_INFINITY,
                         bool without_permission_override = false)
{
    // Runs the program in a child with stdout on a pipe and stderr in a temporary file, so the
    // child cannot block on a second pipe that would only be read after the first one ends.
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    FILE *err = tmpfile();
    if (err == nullptr) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        // The limit is set in the child only, so the test process itself stays unbounded.
        if (file_size_limit != RLIM_INFINITY) {
            const rlimit limit = {file_size_limit, file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // 125 tells the caller that the override could not be given up.
        if (without_permission_override && !write_faults::give_up_permission_override()) _exit(125);
        std::vector<char *> argv{const_cast<char *>(MATEXPORT_PATH)};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(MATEXPORT_PATH, argv.data());
        // Reached only when execv fails.
        _exit(127);
    }
    // The parent closes its own write end so that read() sees end of file once the child's copies
    // are closed.
    close(pipe_fds[1]);
    ProgramRun run;
    char buffer[4096];
    for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        run.out.append(buffer, size_t(got));
    close(pipe_fds[0]);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    // Death by a signal is reported as 128 plus its number, apart from the program's own statuses
    // 0 to 2.
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    // Read after the child has ended, from the start of the shared file.
    rewind(err);
    for (int c; (c = fgetc(err)) != EOF;) run.err += char(c);
    fclose(err);
    return run;
}

Bytes read_bytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string repr(double v)
{
    char text[64];
    // %.17g writes enough digits for each value to read back to the same bits, which the
    // byte-for-byte checks need, as with 6.02214076e23 and -4.9e-324.
    snprintf(text, sizeof text, "%.17g", v);
    return text;
}

class MatexportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A scratch installation with a data folder "!!data" and a "filters" folder, found through
        // TESSORA_ROOT, which each run inherits.
        fs::create_directories(root_ / "!!data");
        fs::create_directories(root_ / "filters");
        setenv("TESSORA_ROOT", root_.c_str(), 1);
    }
    void TearDown() override
    {
        // Removed so that later tests in the process start without it.
        unsetenv("TESSORA_ROOT");
    }

    fs::path data() const { return root_ / "!!data"; }
    void write(const fs::path &path, const std::string &text)
    {
        // Creates or truncates the file; the stream closes at the end of the statement.
        std::ofstream(path, std::ios::binary) << text;
    }
    void write_filter(const std::string &name, const std::string &text)
    {
        write(root_ / "filters" / name, text);
    }
    void write_parameters(const std::string &text) { write(data() / "current.par", text); }
    void write_points(const std::vector<double> &re, const std::vector<double> &im)
    {
        // A header line, then one "real imaginary" pair per line, which the data link reads as the
        // data set.
        std::string text = "# real imaginary\n";
        for (size_t i = 0; i < re.size(); ++i) text += repr(re[i]) + " " + repr(im[i]) + "\n";
        write(data() / "current.dat", text);
    }
    // Names of everything in the data folder apart from the data set itself.
    std::vector<std::string> outputs() const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(data())) {
            // The data set's own files are left out, so an empty list means the program wrote
            // nothing.
            const std::string name = entry.path().filename();
            if (name != "current.dat" && name != "current.par") names.push_back(name);
        }
        return names;
    }

    // Declared before root_, so it exists when root_ takes its path; the order of these two
    // members must stay.
    ScratchFolder scratch_;
    const fs::path root_ = scratch_.path();
};

}  // namespace

TEST_F(MatexportTest, FileMatchesTheLayoutByteForByte)
{
    write_filter("200kHz",
                 "CIC 250\nFilterControl 3\nDropPoints 8\nGroupDelay 40\nSW 200000\nOverhead 12.5\n");
    write_parameters("sf 20.00135\nfilter 200kHz\n");

    // No points give the 1864-byte file with an empty data row; the filter's other lines do not
    // disturb SW.
    write_points({}, {});
    ProgramRun run = run_matexport({"empty"});
    // No output, since both the filter and "sf" were found and no default applied.
    EXPECT_EQ("", run.out);
    EXPECT_EQ(0, run.status);
    Bytes file = read_bytes(data() / "empty.mat");
    EXPECT_EQ(1864u, file.size());
    EXPECT_EQ(expected_file({}, {}, 200000.0, 20.00135), file);

    // -0.0, 1e-300 and the subnormal -4.9e-324 check that values pass unchanged; 3 points add 48
    // bytes, 1912 in all.
    const std::vector<double> re{1.5, -0.0, 1e-300}, im{-2.25, 6.02214076e23, -4.9e-324};
    write_points(re, im);
    run = run_matexport({"three"});
    EXPECT_EQ(0, run.status);
    file = read_bytes(data() / "three.mat");
    EXPECT_EQ(1912u, file.size());
    EXPECT_EQ(expected_file(re, im, 200000.0, 20.00135), file);
}

TEST_F(MatexportTest, NoDataSetGivesAnEmptyDataField)
{
    const ProgramRun run = run_matexport({"nothing"});  // no points, no parameters, no filters
    // With nothing to read, the sweep-width message comes before the frequency one, in the order
    // main reads them.
    EXPECT_EQ("Using default SW of 1MHz\nUsing default SF of 20.0\n", run.out);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(expected_file({}, {}, 1e6, 20.0), read_bytes(data() / "nothing.mat"));
}

TEST_F(MatexportTest, MissingNameIsTheOnlyStatusOneAndDoesNothingElse)
{
    write_points({1.0}, {2.0});
    const ProgramRun run = run_matexport({});
    EXPECT_EQ("missing filename\n", run.out);
    EXPECT_EQ(1, run.status);
    // No file at all: the name is checked before anything is written.
    EXPECT_TRUE(outputs().empty());
}

TEST_F(MatexportTest, ArgumentNamesTheFileInTheDataFolderAndFurtherArgumentsAreIgnored)
{
    write(data() / "RUN7.MAT", "an older export");  // the data folder ignores letter case
    const ProgramRun run = run_matexport({"run7", "extra", "words"});
    EXPECT_EQ(0, run.status);
    // The older file is replaced under its own spelling, and no second file appears.
    EXPECT_EQ(std::vector<std::string>{"RUN7.MAT"}, outputs());
    // No data set was written, so zero points and 1864 bytes.
    EXPECT_EQ(1864u, fs::file_size(data() / "RUN7.MAT"));
}

TEST_F(MatexportTest, MessagesComeSweepWidthFirstAndDefaultsApply)
{
    write_filter("1MHz", "SW 1000000\n");
    write_filter("narrow", "SW 50000\n");
    struct Case {
        const char *parameters;
        const char *out;
        double sw_hz;
        double sf_mhz;
    };
    // "sf x20" has no leading number and gives 0 without a default message; only a missing
    // parameter brings one.
    const Case cases[] = {
        {"filter narrow\nsf 19.5\n", "", 50000, 19.5},
        {"FILTER NARROW\nSF 19.5abc\n", "", 50000,
         19.5},                    // names and filter file ignore case; leading number
        {"sf 21\n", "", 1e6, 21},  // no "filter": "1MHZ" finds the file "1MHz"
        {"filter wide\n", "Using default SW of 1MHz\nUsing default SF of 20.0\n", 1e6, 20},
        {"filter narrow\nsf x20\n", "", 50000, 0},
        {"filter narrow\n", "Using default SF of 20.0\n", 50000, 20},
    };
    for (const Case &c : cases) {
        write_parameters(c.parameters);
        // Each case overwrites out.mat; with no data set the offsets for 0 points apply.
        const ProgramRun run = run_matexport({"out"});
        EXPECT_EQ(c.out, run.out) << c.parameters;
        EXPECT_EQ(0, run.status) << c.parameters;
        const Bytes file = read_bytes(data() / "out.mat");
        ASSERT_EQ(1864u, file.size());
        EXPECT_EQ(c.sw_hz, double_at(file, sw_offset(0))) << c.parameters;
        EXPECT_EQ(c.sf_mhz, double_at(file, sf_offset(0))) << c.parameters;
    }
}

TEST_F(MatexportTest, SweepWidthComesFromTheLastSwLineWithASpace)
{
    write_parameters("filter f\nsf 20\n");
    struct Case {
        std::string filter;
        double sw_hz;
    };
    // Every case reads filter "f" and has "sf 20", so no default message is expected.
    const Case cases[] = {
        {"SW 50000\nsw 100000\n", 100000},              // case ignored, last one wins
        {"SW 50000\nSW=70000\n", 50000},                // no space: skipped
        {"SW     2.5e5\n", 250000},                     // extra blanks skipped
        {"SW\t80000\n", 0},                             // a tab does not separate
        {"CIC 250\nDropPoints 8\nOverhead 12.5\n", 0},  // no "SW" line
        {"SW fast\n", 0},                               // value without a number
        {"SW 1.5e5Hz\n", 150000},                       // leading number only
        {"SW 0x10\n", 0},                               // decimal only
        {"SW 30000", 30000},                            // no newline at the end
        {"SW 30000\r\n", 30000},                        // written on the instrument PC
        {std::string(127, '#') + "SW 777\n", 777},      // a long line arrives in pieces
        {"SW 40000\n" + std::string(200, 'x') + " 1\n", 40000},
    };
    for (const Case &c : cases) {
        write_filter("f", c.filter);
        const ProgramRun run = run_matexport({"out"});
        EXPECT_EQ("", run.out) << c.filter;
        EXPECT_EQ(c.sw_hz, double_at(read_bytes(data() / "out.mat"), sw_offset(0))) << c.filter;
    }
}

TEST_F(MatexportTest, NamesThatWouldLeaveTheDataFolderAreRefused)
{
    fs::create_directories(root_ / "elsewhere");
    write_points({1.0}, {2.0});
    // Relative escapes, both separators, an absolute path, ".", ".." and the empty name.
    const std::vector<std::string> names{
        "../elsewhere/x", "../x", "a/b", "a\\b", (root_ / "elsewhere" / "y").string(), "..", ".", ""};
    for (const std::string &name : names) {
        const ProgramRun run = run_matexport({name});
        EXPECT_EQ(2, run.status) << name;
        // One line each: the refusal, with nothing after it.
        EXPECT_EQ(1, std::count(run.out.begin(), run.out.end(), '\n')) << name;
        EXPECT_NE(std::string::npos, run.out.find("invalid filename")) << name;
    }
    // Nothing in the data folder, in "elsewhere", or at the installation root.
    EXPECT_TRUE(outputs().empty());
    EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
    EXPECT_FALSE(fs::exists(root_ / "x.mat"));
}

TEST_F(MatexportTest, FilterNameThatWouldLeaveTheFiltersFolderCannotBeOpened)
{
    fs::create_directories(root_ / "system");
    write(root_ / "system" / "narrow", "SW 5000\n");
    // "sub" first exists as an empty file and later as a folder; neither gives a sweep width.
    write_filter("sub", "");
    for (const char *filter : {"../system/narrow", "..", ".", "sub/../../system/narrow"}) {
        write_parameters(std::string("sf 20\nfilter ") + filter + "\n");
        const ProgramRun run = run_matexport({"out"});
        // "sf" is set, so the sweep-width message is the only line.
        EXPECT_EQ("Using default SW of 1MHz\n", run.out) << filter;
        EXPECT_EQ(1e6, double_at(read_bytes(data() / "out.mat"), sw_offset(0))) << filter;
    }
    fs::remove(root_ / "filters" / "sub");
    fs::create_directories(root_ / "filters" / "sub");  // a folder is not a filter file
    write_parameters("sf 20\nfilter sub\n");
    EXPECT_EQ("Using default SW of 1MHz\n", run_matexport({"out"}).out);
}

TEST_F(MatexportTest, DataSetsLargerThanTheFixedImageAreExportedWhole)
{
    const size_t n = 131979 + 5000;
    std::vector<double> re(n), im(n);
    // Smoothly varying real and distinct imaginary values, so misplaced or repeated points change
    // the bytes.
    for (size_t i = 0; i < n; ++i) {
        re[i] = std::cos(0.001 * double(i)) * std::exp(-1e-5 * double(i));
        im[i] = -double(i) / 3.0;
    }
    write_points(re, im);
    write_parameters("sf 20\n");
    write_filter("1MHz", "SW 1000000\n");
    const ProgramRun run = run_matexport({"big"});
    EXPECT_EQ("", run.out);
    EXPECT_EQ(0, run.status);
    const Bytes file = read_bytes(data() / "big.mat");
    // 16 bytes per point over the 1864 of an empty export.
    EXPECT_EQ(1864u + 16u * n, file.size());
    // EXPECT_TRUE keeps a failure from printing both multi-megabyte vectors, as EXPECT_EQ would.
    EXPECT_TRUE(file == expected_file(re, im, 1e6, 20.0));
}

TEST_F(MatexportTest, ImpossiblePointCountFromTheLinkIsRefused)
{
    write(data() / "current.dat", "1 2\n3 four\n");  // the stand-in cannot read it and answers -1
    const ProgramRun run = run_matexport({"bad"});
    // The -1 is reported, the link closed and nothing written; the data link's own message goes to
    // stderr.
    EXPECT_EQ("Data link returned an invalid number of points (-1)\n", run.out);
    EXPECT_EQ("data link: " + (data() / "current.dat").string() +
                  " line 2: \"3 four\" is not a pair of numbers\n",
              run.err);
    EXPECT_EQ(2, run.status);
    EXPECT_TRUE(outputs().empty());
}

TEST_F(MatexportTest, MissingInstallationFolderIsAnErrorNamingIt)
{
    write(root_ / "file", "not a folder");
    struct Case {
        std::optional<fs::path> root;  // TESSORA_ROOT, or not set
        std::string out;
    };
    std::vector<Case> cases = {
        {root_ / "none",
         "installation folder " + (root_ / "none").string() + " does not exist (from TESSORA_ROOT)\n"},
        {root_ / "file",
         "installation folder " + (root_ / "file").string() + " is not a folder (from TESSORA_ROOT)\n"},
    };
    // The default-folder case runs only where /opt/tessora is absent on the machine.
    if (!fs::exists("/opt/tessora"))
        cases.push_back(
            {std::nullopt, "installation folder /opt/tessora does not exist (TESSORA_ROOT is not set)\n"});
    for (const Case &c : cases) {
        if (c.root)
            setenv("TESSORA_ROOT", c.root->c_str(), 1);
        else
            unsetenv("TESSORA_ROOT");
        const ProgramRun run = run_matexport({"run7"});
        EXPECT_EQ(c.out, run.out);
        EXPECT_EQ("", run.err);  // the data link is never opened
        EXPECT_EQ(2, run.status);
        EXPECT_EQ("missing filename\n", run_matexport({}).out);  // the argument is checked first
    }
    // The check does not create the folder it looks for.
    EXPECT_FALSE(fs::exists(root_ / "none"));
    EXPECT_TRUE(outputs().empty());
}

TEST_F(MatexportTest, EveryNameTheFileSystemTakesCanBeWritten)
{
    write_points({1.0}, {2.0});
    for (size_t length : {240, 251}) {  // with ".mat", 255 bytes is the longest name
        const std::string name(length, 'n');
        // Both lengths succeed, since the bytes go first to a short hidden name beside the target.
        const ProgramRun run = run_matexport({name});
        EXPECT_EQ("Using default SW of 1MHz\nUsing default SF of 20.0\n", run.out) << length;
        EXPECT_EQ(0, run.status) << length;
        EXPECT_EQ(expected_file({1.0}, {2.0}, 1e6, 20.0), read_bytes(data() / (name + ".mat"))) << length;
        fs::remove(data() / (name + ".mat"));
    }
    // 252 + 4 = 256 bytes fails at the save, after both default messages, as "File name too long".
    const std::string name(252, 'n');
    const ProgramRun run = run_matexport({name});
    EXPECT_EQ("Using default SW of 1MHz\nUsing default SF of 20.0\ncannot write " + (data() / name).string() +
                  ".mat: File name too long\n",
              run.out);
    EXPECT_EQ(2, run.status);
    // Nothing is left behind after the failure.
    EXPECT_TRUE(outputs().empty());
}

TEST_F(MatexportTest, LeftoversOfExportsThatNoLongerRunAreRemoved)
{
    const pid_t ended = fork();  // a process id that no process has any more
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    // Reaped, so this pid now belongs to no process.
    waitpid(ended, nullptr, 0);
    // The test's own pid, alive during the run.
    const std::string gone = std::to_string(ended), running = std::to_string(getpid());
    const std::vector<std::string> removed = {
        ".big.mat.partial-" + gone,         // as earlier exports named them
        ".big.mat.partial-" + gone + "-3",  //
        ".run7.mat.partial-" + gone + "-Ab12Cd",
    };
    const std::vector<std::string> kept = {
        ".run7.mat.partial-" + running + "-xYz123",  // an export still writing
        ".notes",
        "big.mat.partial-" + gone,  // not hidden: not one of ours
    };
    for (const std::string &name : removed) write(data() / name, "cut");
    for (const std::string &name : kept) write(data() / name, "kept");
    // One export cleans the folder: the removed names go, while the kept ones and the new run7.mat
    // stay.
    ASSERT_EQ(0, run_matexport({"run7"}).status);
    std::vector<std::string> want = kept;
    want.push_back("run7.mat");
    std::sort(want.begin(), want.end());
    std::vector<std::string> left = outputs();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(want, left);
}

TEST_F(MatexportTest, FileThatCannotBeWrittenIsReportedAndLeavesTheOldOneInPlace)
{
    // 1000 points give a 17864-byte file, well past the 4096-byte limit below.
    std::vector<double> re(1000, 1.0), im(1000, -1.0);
    write_points(re, im);
    write_parameters("sf 20\nfilter f\n");
    write_filter("f", "SW 100000\n");
    ASSERT_EQ(0, run_matexport({"good"}).status);
    const Bytes good = read_bytes(data() / "good.mat");

    // The file system refuses the bytes past 4096: the write fails part-way.
    ProgramRun run = run_matexport({"good"}, 4096);
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.out.find("cannot write ")) << run.out;
    // The earlier file is kept byte for byte.
    EXPECT_EQ(good, read_bytes(data() / "good.mat"));
    EXPECT_EQ(std::vector<std::string>{"good.mat"}, outputs());  // no partial file left behind

    fs::create_directories(data() / "folder.mat");  // a folder stands where the file should go
    run = run_matexport({"folder"});
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.out.find("cannot write ")) << run.out;

    // 300 bytes plus ".mat" is over the name limit.
    const std::string too_long(300, 'n');
    run = run_matexport({too_long});
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.out.find("cannot write ")) << run.out;

    fs::rename(data() / "current.dat", root_ / "current.dat");
    fs::remove_all(data());  // no data folder at all
    run = run_matexport({"good"});
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.out.find("cannot write ")) << run.out;
}

TEST_F(MatexportTest, WhatStandsInTheFilesPlaceDecidesHowItIsWritten)
{
    write_points({1.0}, {2.0});
    write_parameters("sf 20\nfilter f\n");
    write_filter("f", "SW 100000\n");
    struct Case {
        const char *name;
        const char *device;  // a link to this device, or a FIFO when null
        int status;
        const char *reason;  // after "cannot write <path>: ", "" when it is written
    };
    const Case cases[] = {
        {"null", "/dev/null", 0, ""},
        {"full", "/dev/full", 2, "No space left on device"},
        {"fifo", nullptr, 2, "it is a FIFO (a named pipe), not a regular file"},
    };
    for (const Case &c : cases) {
        const fs::path path = data() / (std::string(c.name) + ".mat");
        // A symbolic link to a character device: the device is written into, never replaced by a
        // file.
        if (c.device != nullptr)
            fs::create_symlink(c.device, path);
        else
            ASSERT_EQ(0, mkfifo(path.c_str(), 0644));
        const ProgramRun run = run_matexport({c.name});
        EXPECT_EQ(c.status, run.status) << c.name;
        // Status 0 prints nothing; each failure prints one line with the system's reason or the
        // refusal's.
        EXPECT_EQ(c.status == 0 ? "" : "cannot write " + path.string() + ": " + c.reason + "\n", run.out);
        if (c.device != nullptr) {
            // The link itself survives, so the program wrote through it instead of renaming over
            // it.
            EXPECT_TRUE(fs::is_symlink(path)) << c.name;
            EXPECT_TRUE(fs::is_character_file(fs::symlink_status(c.device))) << c.device << " was replaced";
        } else {
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(path)));
        }
    }
    std::vector<std::string> left = outputs();
    std::sort(left.begin(), left.end());
    EXPECT_EQ((std::vector<std::string>{"fifo.mat", "full.mat", "null.mat"}), left) << "no partial file left";
}

// ---- Write faults: each case keeps the earlier MAT-file byte for byte and leaves nothing else ----

namespace {

// The kinds of write failure that each case arranges before its second run.
enum class WriteFault { ReadOnlyFolder, FullDisk, FullDiskPartWay, SizeLimit, NameIsAFolder };

struct WriteFaultCase {
    const char *name;
    WriteFault fault;
    const char *reason;  // strerror text after "cannot write <path>: "
};

// googletest prints a parameter with this, so failures name the case.
void PrintTo(const WriteFaultCase &c, std::ostream *out)
{
    *out << c.name;
}

class MatexportWriteFaults : public MatexportTest, public ::testing::WithParamInterface<WriteFaultCase> {
protected:
    // Both fault helpers are undone before the base TearDown unsets TESSORA_ROOT.
    void TearDown() override
    {
        read_only_.reset();
        disk_.reset();  // unmounted before the scratch folder is removed
        MatexportTest::TearDown();
    }
    std::optional<write_faults::TinyDisk> disk_;
    std::optional<write_faults::ReadOnlyFolder> read_only_;
};

}  // namespace

TEST_P(MatexportWriteFaults, ReportedWithStatus2AndTheEarlierFileKept)
{
    const WriteFaultCase &c = GetParam();
    if (c.fault == WriteFault::ReadOnlyFolder) {
        std::string reason;
        // Skipped where a folder without write permission cannot be made to refuse writes.
        if (!write_faults::permission_denial_works(&reason))
            GTEST_SKIP() << "no folder without write permission: " << reason;
    }
    if (c.fault == WriteFault::FullDisk || c.fault == WriteFault::FullDiskPartWay) {
        disk_.emplace(data(), 128 * 1024);  // the data folder on 32 pages
        if (!disk_->mounted()) GTEST_SKIP() << "no full disk: " << disk_->error();
    }
    write_parameters("sf 20\nfilter f\n");
    write_filter("f", "SW 100000\n");
    write_points(std::vector<double>(1000, 1.0), std::vector<double>(1000, -1.0));
    // A first export makes the file that the fault must leave untouched.
    ASSERT_EQ(0, run_matexport({"good"}).status);
    const Bytes earlier = read_bytes(data() / "good.mat");
    ASSERT_EQ(17864u, earlier.size());                                              // 5 pages
    write_points(std::vector<double>(1000, 2.0), std::vector<double>(1000, -2.0));  // a different export

    rlim_t limit = RLIM_INFINITY;
    switch (c.fault) {
    // Each fault is set up only after the earlier file exists.
    case WriteFault::ReadOnlyFolder: read_only_.emplace(data()); break;
    case WriteFault::FullDisk: EXPECT_GT(disk_->fill(".filler"), 0u); break;
    case WriteFault::FullDiskPartWay: EXPECT_GT(disk_->fill(".filler", 8192), 0u); break;
    // A size limit below the 17864 bytes, so the write fails part-way.
    case WriteFault::SizeLimit: limit = 4096; break;
    case WriteFault::NameIsAFolder:
        // The file gives way to a folder holding an entry that must survive.
        fs::remove(data() / "good.mat");
        fs::create_directories(data() / "good.mat" / "kept");
        break;
    }
    // Taken after the fault is set up, so a filler file counts as already there.
    const std::vector<std::string> before = write_faults::folder_entries(data());
    // Only the read-only case gives up root's permission override.
    const ProgramRun run = run_matexport({"good"}, limit, c.fault == WriteFault::ReadOnlyFolder);
    ASSERT_NE(125, run.status) << "the run could not give up root's permission override";
    EXPECT_EQ("cannot write " + (data() / "good.mat").string() + ": " + c.reason + "\n", run.out);
    EXPECT_EQ(2, run.status);
    if (c.fault == WriteFault::NameIsAFolder) {
        EXPECT_EQ(std::vector<std::string>{"kept"}, write_faults::folder_entries(data() / "good.mat"));
    } else {
        EXPECT_EQ(earlier, read_bytes(data() / "good.mat"));
    }
    EXPECT_EQ(before, write_faults::folder_entries(data())) << "no partial file left behind";
}

// Test names are the case names, from the last argument.
INSTANTIATE_TEST_SUITE_P(
    MatFile, MatexportWriteFaults,
    ::testing::Values(
        WriteFaultCase{"FolderWithoutWritePermission", WriteFault::ReadOnlyFolder, "Permission denied"},
        WriteFaultCase{"FullDisk", WriteFault::FullDisk, "No space left on device"},
        WriteFaultCase{"FullDiskPartWay", WriteFault::FullDiskPartWay, "No space left on device"},
        WriteFaultCase{"FileSizeLimit", WriteFault::SizeLimit, "File too large"},
        WriteFaultCase{"NameIsAFolder", WriteFault::NameIsAFolder, "Is a directory"}),
    [](const ::testing::TestParamInfo<WriteFaultCase> &test) { return std::string(test.param.name); });
