/* Fuzz target for the shape files in "shapes": each input is a shape file, loaded by name as a
 * gradient shape (one real a line) and played as a gradient pulse, then loaded as a shaped RF
 * pulse (amplitude and phase a line). A gradient shape holds 1 to 4095 samples within
 * -32767 to 32767, the largest magnitude exactly 32767 unless all are 0. */
#include "install_tree.h"
#include "seqlib/seqlib.h"

#include <cstdlib>
#include <dirent.h>
#include <set>
#include <unistd.h>

namespace {

// The library raises a bad-line error (28) while it holds the shape file open; in a fuzz run the
// error leaves the run by an exception, and the file must be closed on the way out (the readers
// hold their files as objects that close themselves). A run that leaves a descriptor open fails.
std::set<int> open_descriptors()
{
    std::set<int> fds;
    if (DIR *dir = opendir("/proc/self/fd")) {
        while (const dirent *entry = readdir(dir)) {
            const int fd = atoi(entry->d_name);
            if (entry->d_name[0] != '.' && fd != dirfd(dir)) fds.insert(fd);  // not the listing's own
        }
        closedir(dir);
    }
    return fds;
}

void require_no_descriptor_left_open(const std::set<int> &before)
{
    seqfuzz::require(open_descriptors() == before);
}

void gradient_from_shape(void *)
{
    static Shape shape;
    static GradientSpec spec;
    const char *argv[] = {"shape", nullptr};
    seq_init(1, argv);
    load_shape(&shape, "FuzzShape");
    seqfuzz::require(shape.count >= 1 && shape.count < SHAPE_MAX_SAMPLES);
    bool full_scale = false, all_zero = true;
    for (int i = 0; i < shape.count; ++i) {
        const int32_t s = shape.samples[i];
        seqfuzz::require(s >= -SHAPE_FULL_SCALE && s <= SHAPE_FULL_SCALE);
        full_scale = full_scale || s == SHAPE_FULL_SCALE || s == -SHAPE_FULL_SCALE;
        all_zero = all_zero && s == 0;
    }
    seqfuzz::require(full_scale || all_zero);

    make_gradient(&spec, &shape, 20000);
    seq_begin(1);
    gradient_x(&spec);
    gradient_pulse(shape.count * 5.0 + 20);
}

void rf_pulse_from_shape(void *)
{
    const char *argv[] = {"shape", nullptr};
    seq_init(1, argv);
    RfShape rf;
    load_rf_shape(&rf, "fuzzshape");
    seq_begin(1);
    set_shaped_pulse(rf.table_address, rf.points);
    add_event(rf.points * 5.0 + 60, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    seqfuzz::write_install_file("shapes/FuzzShape.txt", data, size);
    const std::set<int> before = open_descriptors();
    seqfuzz::guarded_run(gradient_from_shape, nullptr);
    require_no_descriptor_left_open(before);
    seqfuzz::guarded_run(rf_pulse_from_shape, nullptr);
    require_no_descriptor_left_open(before);
    return 0;
}
