// Shim check and the logical-to-physical gradient axis map.
#include "seqlib/gradients.h"

#include "seqlib/config.h"
#include "seqlib/error_codes.h"
#include "image.h"

#include <cstdlib>
#include <cstring>

GradientState seq_gradients;

namespace {

// Identity map: entry i is physical axis i with its amplitude opcode and table column, and
// set_gradient_axes picks entries by physical axis number.
const AxisMapping kPhysicalAxes[GRADIENT_AXES] = {{binfile::op::kGradientAmplitudeX, 0},
                                                  {binfile::op::kGradientAmplitudeY, 1},
                                                  {binfile::op::kGradientAmplitudeZ, 2}};

int physical_axis(char letter)
{
    switch (letter) {
    case 'x':
    case 'X': return 0;
    case 'y':
    case 'Y': return 1;
    case 'z':
    case 'Z': return 2;
    default: return -1;
    }
}

bool exceeds(int value, int limit)
{
    // Widening to long long before llabs keeps the magnitude of INT_MIN representable.
    return std::llabs(static_cast<long long>(value)) > static_cast<long long>(limit);
}

}  // namespace

void gradients_reset()
{
    // Value-initialising clears every selection to nullptr before the identity map is restored.
    seq_gradients = GradientState{};
    for (int i = 0; i < GRADIENT_AXES; ++i) seq_gradients.axis[i] = kPhysicalAxes[i];
}

void set_shims(int x, int y, int z)
{
    // One shim beyond its limit rejects all three, and no shim word is written.
    if (exceeds(x, seq_config.shim_max[0]) || exceeds(y, seq_config.shim_max[1]) ||
        exceeds(z, seq_config.shim_max[2])) {
        seq_error(SEQ_ERR_SHIM_TOO_LARGE);
        return;
    }
    set_image_word(binfile::word::kShimX, static_cast<uint32_t>(x));
    set_image_word(binfile::word::kShimY, static_cast<uint32_t>(y));
    set_image_word(binfile::word::kShimZ, static_cast<uint32_t>(z));
}

void set_gradient_axes(const char *axes)
{
    if (axes == nullptr || strlen(axes) != 3) return;
    int physical[GRADIENT_AXES];
    for (int i = 0; i < GRADIENT_AXES; ++i) physical[i] = physical_axis(axes[i]);
    // An unknown letter or a repeated axis, as in "xxz" giving {0,0,2}, is not distinct.
    const bool distinct = physical[0] >= 0 && physical[1] >= 0 && physical[2] >= 0 &&
                          physical[0] != physical[1] && physical[0] != physical[2] &&
                          physical[1] != physical[2];
    for (int i = 0; i < GRADIENT_AXES; ++i) {
        // For "zxy", physical is {2,0,1}, so logical X takes physical Z's opcode and column 2.
        seq_gradients.axis[i] = kPhysicalAxes[distinct ? physical[i] : i];
    }
}

void clear_gradient_selection()
{
    for (const GradientSpec *&spec : seq_gradients.selected) spec = nullptr;
}
