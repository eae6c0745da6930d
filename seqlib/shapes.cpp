// The built-in shapes.
#include "seqlib/shapes.h"

#include <strings.h>

namespace {

// The names apart from the samples, so that the samples take no room in the program file and
// only the pages a shape uses are ever touched.
const char *const kBuiltinNames[] = {"square_up", "square_down", "ramp_up", "ramp_down"};
constexpr int kBuiltins = sizeof kBuiltinNames / sizeof kBuiltinNames[0];
Shape builtins[kBuiltins];

constexpr int kRampSamples = 32;

// What the built-in shapes are to hold (the defaults from init_default_shapes until the next
// reset) and what their memory holds now. The memory is brought in line when a shape is asked
// for, so that a program that uses no built-in shape never touches their pages (four 16 KB
// shapes: four pages, each a page fault at start-up).
bool defaults_wanted = false;
bool defaults_held = false;

void fill_defaults()
{
    Shape &square_up = builtins[0];
    square_up.samples[0] = SHAPE_FULL_SCALE;
    square_up.count = 1;

    Shape &square_down = builtins[1];
    square_down.samples[0] = 0;
    square_down.count = 1;

    Shape &ramp_up = builtins[2];
    Shape &ramp_down = builtins[3];
    for (int i = 0; i < kRampSamples; ++i) {
        const int32_t value =
            static_cast<int32_t>(static_cast<double>(i) / (kRampSamples - 1) * SHAPE_FULL_SCALE);
        ramp_up.samples[i] = value;
        ramp_down.samples[kRampSamples - 1 - i] = value;
    }
    ramp_up.count = kRampSamples;
    ramp_down.count = kRampSamples;
}

}  // namespace

void shapes_reset()
{
    defaults_wanted = false;
}

void init_default_shapes()
{
    defaults_wanted = true;
}

const Shape *builtin_shape(const char *name)
{
    if (name == nullptr) return nullptr;
    if (defaults_wanted != defaults_held) {
        if (defaults_wanted) {
            fill_defaults();
        } else {
            for (Shape &builtin : builtins) builtin.count = 0;
        }
        defaults_held = defaults_wanted;
    }
    for (int i = 0; i < kBuiltins; ++i) {
        if (strcasecmp(kBuiltinNames[i], name) == 0) return &builtins[i];
    }
    return nullptr;
}
