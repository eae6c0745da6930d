// curvan_fit_timer FILE NEXP REPEATS: the fit alone, as curvan runs it. Loads FILE and prepares
// the fit exactly as curvan does (data type, bounds, scaling, starting values, NEXP exponentials,
// Marquardt), then calls ExpFit REPEATS times from the same start, timing each call. Prints four
// lines, so that a baseline can fit the same scaled problem from the same start:
//   scale XSCALE YSCALE DATATYPE    what X and Y were divided by, and T1_DATA (1) or T2_DATA (2)
//   start B0 B1 ... B2n             the starting values on the scaled data
//   ms T1 ... TREPEATS              the time of each call in milliseconds
//   fit B0 B1 ... B2n               the fitted parameters in the units of the data
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "curvan/curvan_app.h"
#include "curvan/curvan_state.h"
#include "curvan/estimates.h"
#include "curvan/load_data.h"
#include "curvan/run_error.h"

using namespace curvan;

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: curvan_fit_timer FILE NEXP REPEATS\n");
        return 2;
    }
    const int repeats = std::atoi(argv[3]);
    try {
        NumExp = std::atoi(argv[2]);
        DCOffset = false;
        OptAlgo = NL_MARQ;
        NumIter = 1000;
        Tol = 1e-20;
        PrepareFit(argv[1]);
    } catch (const RunError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("scale %.17g %.17g %d\nstart", XScale, YScale, static_cast<int>(DataType));
    for (int i = 0; i <= 2 * NumExp; ++i) std::printf(" %.17g", B[i]);
    std::printf("\nms");
    const std::vector<double> start(B, B + MAX_PARAMETERS + 1);
    for (int r = 0; r < repeats; ++r) {
        std::copy(start.begin(), start.end(), B);
        const auto t0 = std::chrono::steady_clock::now();
        ExpFit(XValues, YValues, 0, NumValues - 1, NumExp, DCOffset, NumIter, Tol, B, V);
        std::printf(" %.6f",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    ScaleParametersBack();
    std::printf("\nfit");
    for (int i = 0; i <= 2 * NumExp; ++i) std::printf(" %.17g", B[i]);
    std::printf("\n");
    DestroyArrays();
    return 0;
}
