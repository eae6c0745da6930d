/* Fuzz target for the receiver-gain table "system/rg.tab": each input is the table; gains across
 * and beyond the table's range (and ones that are not numbers) are looked up, and one is set for
 * all four receivers. A gain within 0 to 100 percent lies between the codes of its two table lines. */
#include "install_tree.h"
#include "seqlib/seqlib.h"

#include <cmath>
#include <limits>

namespace {

void look_up_gains(void *)
{
    const char *argv[] = {"gain", nullptr};
    seq_init(1, argv);
    const double inf = std::numeric_limits<double>::infinity();
    for (double gain : {-inf, -1e300, -1.0, 0.0, 0.5, 9.999, 10.0, 45.0, 55.5, 99.99, 100.0, 250.0, 1e300,
                        inf, std::nan("")}) {
        const int code = rg_lookup(gain);
        if (gain > 0 && gain < 100 && !(gain != gain)) {
            // Between its neighbours' codes, whichever way the table runs.
            const int below = rg_lookup(10 * std::floor(gain / 10));
            const int above = rg_lookup(10 * std::floor(gain / 10) + 10);
            const int low = below < above ? below : above, high = below < above ? above : below;
            seqfuzz::require(code >= low && code <= high);
        }
    }
    set_receiver_gain(55.5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    seqfuzz::write_install_file("system/rg.tab", data, size);
    seqfuzz::guarded_run(look_up_gains, nullptr);
    return 0;
}
