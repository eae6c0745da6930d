// relaxdist: distributions of T2, T1 and D, and T1-T2 or D-T2 maps, from relaxation and diffusion
// data, by Tikhonov-regularised non-negative least squares on the compressed kernel. Several data
// files are inverted on all cores and reported in the order given; one that fails is named and
// skipped, and the exit status is 1.
#include <atomic>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "curvan/data_text.h"
#include "inversion.h"
#include "measurement.h"
#include "output_files.h"
#include "report.h"
#include "report/json_writer.h"
#include "svg_plot.h"
#include "tessora/version.h"

namespace {

using namespace relaxdist;

struct FileResult {
    std::string report;  // text, or a JSON object
    std::string error;   // one line, or ""
};

Measurement read_measurement(const std::string &file, const Settings &settings, curvan::TextPages &pages)
{
    const std::string path = file == "-" ? std::string() : file;
    return settings.kernel.two_dimensional ? read_map_file(path, &pages) : read_decay_file(path, &pages);
}

std::string error_json(const std::string &file, const std::string &error)
{
    std::ostringstream text;
    report::JsonWriter json(text);
    json.begin_object().key("file").value(file).key("error").value(error).end_object();
    return text.str();
}

}  // namespace

int main(int argc, char **argv)
{
    CommandLine cl;
    try {
        cl = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError &e) {
        std::fprintf(stderr, "relaxdist: %s\n%s", e.what(), kUsage);
        return 2;
    }
    if (cl.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (cl.version) return tessora_print_version(argv[0]);
    if (const std::string problem = outputs_problem(cl); !problem.empty()) {
        std::fprintf(stderr, "relaxdist: %s\n", problem.c_str());
        return 2;
    }

    std::vector<FileResult> results(cl.files.size());
    std::atomic<std::size_t> next{0};
    // Each worker keeps the compressed kernel of its last file: a batch sampled alike compresses once
    // a worker. It keeps the pages its files' texts are read into, too, made present once.
    auto work = [&] {
        std::unique_ptr<CompressedKernel> kernel;
        std::unique_ptr<curvan::TextPages> pages;
        for (std::size_t i = next++; i < cl.files.size(); i = next++) {
            const std::string &file = cl.files[i];
            FileResult &result = results[i];
            try {
                if (!pages) pages = std::make_unique<curvan::TextPages>();
                const Measurement m = read_measurement(file, cl.settings, *pages);
                if (!kernel || !kernel_fits(*kernel, m, cl.settings))
                    kernel = std::make_unique<CompressedKernel>(compress_kernel(m, cl.settings));
                Settings settings = cl.settings;
                const Inversion inv = invert(m, settings, *kernel);
                if (cl.json) {
                    std::ostringstream text;
                    report::JsonWriter json(text);
                    report_json(json, file, inv);
                    result.report = text.str();
                } else {
                    result.report = report_text(file, inv);
                }
                std::vector<OutputFile> outputs;
                if (!cl.out.empty()) outputs.push_back({cl.out, distribution_text(inv)});
                if (!cl.svg.empty()) outputs.push_back({cl.svg, svg_plot(m, inv)});
                write_outputs(outputs);
            } catch (const InputError &e) {
                result.error = e.what();
            } catch (const std::invalid_argument &e) {
                result.error = e.what();
            } catch (const OutputError &e) {
                result.error = e.what();
            } catch (const std::bad_alloc &) {
                result.error = "the inversion needs more memory than this machine gives it";
            } catch (const std::exception &e) {
                // Whatever else stops one file must not stop the batch.
                result.error = e.what();
            }
        }
    };
    const std::size_t threads = std::min<std::size_t>(cl.files.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread &t : pool) t.join();

    int failed = 0;
    const bool array = cl.json && cl.files.size() > 1;
    if (array) std::fputs("[", stdout);
    for (std::size_t i = 0; i < results.size(); ++i) {
        const FileResult &r = results[i];
        if (!r.error.empty()) {
            ++failed;
            std::fprintf(stderr, "relaxdist: %s: %s\n", cl.files[i].c_str(), r.error.c_str());
        }
        if (cl.json) {
            if (array && i > 0) std::fputs(",\n", stdout);
            std::fputs(r.error.empty() ? r.report.c_str() : error_json(cl.files[i], r.error).c_str(), stdout);
        } else if (r.error.empty()) {
            std::fputs(r.report.c_str(), stdout);
        }
    }
    if (array) std::fputs("]", stdout);
    if (cl.json) std::fputs("\n", stdout);
    if (failed > 0 && cl.files.size() > 1)
        std::fprintf(stderr, "relaxdist: %d of %zu files failed\n", failed, cl.files.size());
    if (std::fflush(stdout) != 0) return 1;
    return failed > 0 ? 1 : 0;
}
