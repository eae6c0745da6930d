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

}  // namespace

void shapes_reset()
{
    for (Shape &builtin : builtins) builtin.count = 0;
}

void init_default_shapes()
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

const Shape *builtin_shape(const char *name)
{
    if (name == nullptr) return nullptr;
    for (int i = 0; i < kBuiltins; ++i) {
        if (strcasecmp(kBuiltinNames[i], name) == 0) return &builtins[i];
    }
    return nullptr;
}
