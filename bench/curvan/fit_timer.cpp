// curvan_fit_timer FILE NEXP REPEATS: the fit alone, as curvan runs it. Loads FILE and prepares
// the fit exactly as curvan does (data type, bounds, scaling, starting values, NEXP exponentials,
// Marquardt), then calls ExpFit REPEATS times from the same start, timing each call. Prints four
// lines, so that a baseline can fit the same scaled problem from the same start:
//   scale XSCALE YSCALE DATATYPE    what X and Y were divided by, and T1_DATA (1) or T2_DATA (2)
//   start B0 B1 ... B2n             the starting values on the scaled data
//   ms T1 ... TREPEATS              the time of each call in milliseconds (wall clock)
//   cpu C1 ... CREPEATS             the processor time of each call in milliseconds (on a machine
//                                   that other work shares, what the call itself took)
//   fit B0 B1 ... B2n               the fitted parameters in the units of the data
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "curvan/curvan_app.h"
#include "curvan/curvan_state.h"
#include "curvan/estimates.h"
#include "curvan/load_data.h"
#include "curvan/run_error.h"

using namespace curvan;

namespace {

double process_ms()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

}  // namespace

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
    const std::vector<double> start(B, B + MAX_PARAMETERS + 1);
    std::vector<double> wall, cpu;
    for (int r = 0; r < repeats; ++r) {
        std::copy(start.begin(), start.end(), B);
        const double c0 = process_ms();
        const auto t0 = std::chrono::steady_clock::now();
        ExpFit(XValues, YValues, 0, NumValues - 1, NumExp, DCOffset, NumIter, Tol, B, V);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(process_ms() - c0);
    }
    std::printf("\nms");
    for (double t : wall) std::printf(" %.6f", t);
    std::printf("\ncpu");
    for (double t : cpu) std::printf(" %.6f", t);
    ScaleParametersBack();
    std::printf("\nfit");
    for (int i = 0; i <= 2 * NumExp; ++i) std::printf(" %.17g", B[i]);
    std::printf("\n");
    DestroyArrays();
    return 0;
}
