/* Fuzz target for the shape files in "shapes": each input is a shape file, loaded by name as a
 * gradient shape (one real a line) and played as a gradient pulse, then loaded as a shaped RF
 * pulse (amplitude and phase a line). A gradient shape holds 1 to 4095 samples within
 * -32767 to 32767, the largest magnitude exactly 32767 unless all are 0. */
#include "install_tree.h"
#include "seqlib.h"

#include <cstdio>
#include <set>

namespace {

// The library raises a bad-line error (28) while it holds the shape file open; a sequence
// program ends there, which closes the file, but a fuzz run goes on. The target is linked with
// fdopen (by which the library's input files are opened) and fclose wrapped (-Wl,--wrap), so that
// files the library left open are closed after each run: nothing leaks, and the runs never run
// out of descriptors.
std::set<FILE *> &files_open()
{
    static std::set<FILE *> files;
    return files;
}
bool tracking = false;  // only files opened during a run are the library's

void close_files_left_open()
{
    const std::set<FILE *> left = files_open();
    for (FILE *file : left) fclose(file);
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

extern "C" FILE *__real_fdopen(int fd, const char *mode);
extern "C" int __real_fclose(FILE *file);

extern "C" FILE *__wrap_fdopen(int fd, const char *mode)
{
    FILE *file = __real_fdopen(fd, mode);
    if (file != nullptr && tracking) files_open().insert(file);
    return file;
}

extern "C" int __wrap_fclose(FILE *file)
{
    files_open().erase(file);
    return __real_fclose(file);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    seqfuzz::write_install_file("shapes/FuzzShape.txt", data, size);
    tracking = true;
    seqfuzz::guarded_run(gradient_from_shape, nullptr);
    close_files_left_open();
    seqfuzz::guarded_run(rf_pulse_from_shape, nullptr);
    close_files_left_open();
    tracking = false;
    return 0;
}
