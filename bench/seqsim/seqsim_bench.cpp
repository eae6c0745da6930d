// seqsim_bench REPEATS LABEL PROGRAM.bin SAMPLE [LABEL PROGRAM.bin SAMPLE]...: simulates each
// experiment REPEATS times in this process (the program and the sample read once) and prints, per
// case, the median computing time against the time the experiment lasts on the instrument (every
// pass, dummy scans included), with the largest number of coherence states the spins held and the
// cost per acquisition window simulated (all scans); then one BENCH line per case.
#include "seqsim/sample_file.h"
#include "seqsim/simulation.h"

#include "binfile/program.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 5 || (argc - 2) % 3 != 0) {
        std::fprintf(stderr,
                     "usage: seqsim_bench REPEATS LABEL PROGRAM.bin SAMPLE [LABEL PROGRAM.bin SAMPLE]...\n");
        return 2;
    }
    const int repeats = std::max(1, std::atoi(argv[1]));
    std::printf("%-52s %11s %12s %10s %8s %12s\n", "case", "compute ms", "experiment s", "ratio", "states",
                "us per window");
    std::vector<std::string> bench_lines;
    for (int i = 2; i + 2 < argc; i += 3) {
        const std::string label = argv[i];
        try {
            const binfile::Program program = binfile::read_program(argv[i + 1]);
            const seqsim::Sample sample = seqsim::read_sample_file(argv[i + 2], nullptr);
            std::vector<double> ms;
            seqsim::Simulation sim;
            for (int r = 0; r < repeats; ++r) {
                const auto start = std::chrono::steady_clock::now();
                sim = seqsim::simulate(program, argv[i + 1], sample, {});
                ms.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count());
            }
            std::sort(ms.begin(), ms.end());
            const double median = ms[ms.size() / 2];
            const double experiment_ms = sim.simulated_s * 1e3;
            const double echoes = static_cast<double>(sim.windows.size()) * sim.passes;
            std::printf("%-52s %11.2f %12.3f %10.6f %8zu %12.3f\n", label.c_str(), median, sim.simulated_s,
                        median / experiment_ms, sim.largest_state_count,
                        echoes > 0 ? median * 1e3 / echoes : 0.0);
            char line[512];
            std::snprintf(line, sizeof line,
                          "BENCH\tseqsim\t%s\t%.2f\t%.1f\tms\t%.6f\tthe experiment's own duration",
                          label.c_str(), median, experiment_ms, median / experiment_ms);
            bench_lines.push_back(line);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s: %s\n", label.c_str(), e.what());
            return 1;
        }
    }
    for (const std::string &line : bench_lines) std::printf("%s\n", line.c_str());
    return 0;
}
