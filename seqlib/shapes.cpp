// The built-in shapes.
#include "shapes.h"

#include <strings.h>

namespace {

struct NamedShape {
    const char *name;
    Shape shape;
};

NamedShape builtins[] = {
    {"square_up", {}},
    {"square_down", {}},
    {"ramp_up", {}},
    {"ramp_down", {}},
};

constexpr int kRampSamples = 32;

}  // namespace

void shapes_reset()
{
    for (NamedShape &builtin : builtins) builtin.shape.count = 0;
}

void init_default_shapes()
{
    Shape &square_up = builtins[0].shape;
    square_up.samples[0] = SHAPE_FULL_SCALE;
    square_up.count = 1;

    Shape &square_down = builtins[1].shape;
    square_down.samples[0] = 0;
    square_down.count = 1;

    Shape &ramp_up = builtins[2].shape;
    Shape &ramp_down = builtins[3].shape;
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
    for (const NamedShape &builtin : builtins) {
        if (strcasecmp(builtin.name, name) == 0) return &builtin.shape;
    }
    return nullptr;
}
