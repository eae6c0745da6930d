// Times building and saving the MAT-file image of the largest data set the data link can deliver
// (262,144 points) against writing the same number of bytes with a plain fwrite (with and without
// fsync, since mat_save syncs before it renames), and prints ratios and BENCH lines. The three
// writers take turns; each repetition gives one ratio per baseline, and the ratio reported is
// their median, with the quartiles as the spread. Times are the medians of the repetitions.
//
// Usage: matexport_bench folder [repetitions]
#include "matexport/mat_image.h"
#include "matexport/mat_save.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The largest data set the data link delivers; every repetition builds and writes a file for this
// many points.
constexpr uint32_t kPoints = 262144;

// Rebuilds the whole image from a reset each call, so each repetition times the full build as well
// as the save.
void build_image(MatImage &image, const std::vector<double> &re, const std::vector<double> &im)
{
    mat_reset(image);
    mat_put_header(image);
    // The size counts 16 bytes per point, one real and one imaginary double, plus a fixed part;
    // 262,144 points give 4,194,304 bytes plus 1728.
    mat_put_tag(image, miMATRIX, 1728 + 16 * kPoints);
    const uint32_t flags[2] = {mxSTRUCT_CLASS, 0};
    mat_put_element(image, miUINT32, 8, flags);
    const int32_t dimensions[2] = {1, 1};
    mat_put_element(image, miINT32, 8, dimensions);
    mat_put_element(image, miINT8, 9, "spectrum1");
    mat_put_small_element(image, miINT32, 4, 32);
    // 17 names of 32 bytes each, matching the name length declared above and the 17 fields written
    // below: one complex row, 8 + 5 doubles and three text fields.
    mat_put_tag(image, miINT8, 17 * 32);
    for (int i = 0; i < 17; ++i) mat_put_field_name(image, "field");
    mat_put_complex_row(image, re.data(), im.data(), kPoints);
    for (int i = 0; i < 8; ++i) mat_put_double_field(image, 1.0);
    mat_put_text_field(image, "Zyr NMR Data");
    mat_put_text_field(image, "pulse1");
    mat_put_empty_text_field(image);
    for (int i = 0; i < 5; ++i) mat_put_double_field(image, 1.0);
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// fflush comes before fsync so that the stdio buffer reaches the kernel; fsync alone would miss
// the bytes still buffered.
void plain_fwrite(const std::string &path, const std::vector<uint8_t> &bytes, bool sync)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        perror(path.c_str());
        exit(1);
    }
    fwrite(bytes.data(), 1, bytes.size(), file);
    fflush(file);
    if (sync) fsync(fileno(file));
    fclose(file);
}

// Takes a copy to sort; with an even count it picks the upper middle value, and with the default
// 21 values it picks index 10.
double median_ms(std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    return 1e3 * seconds[seconds.size() / 2];
}

// The value below which the fraction q of the sorted values lie (linear between neighbours).
double quantile(const std::vector<double> &sorted, double q)
{
    // Example: four sorted values and q = 0.5 give at = 1.5, so the result lies halfway between
    // sorted[1] and sorted[2].
    const double at = q * double(sorted.size() - 1);
    const size_t below = static_cast<size_t>(at);
    // When at falls on the last index (q = 1, or a single value), there is no upper neighbour to
    // interpolate with.
    if (below + 1 >= sorted.size()) return sorted.back();
    return sorted[below] + (at - double(below)) * (sorted[below + 1] - sorted[below]);
}

struct Spread {
    double median, q1, q3;
};

// The median and quartiles of measured[i] / baseline[i] over the repetitions.
Spread ratio_spread(const std::vector<double> &measured, const std::vector<double> &baseline)
{
    // Pairs times from the same repetition, so each ratio compares writers that met the same load
    // on the machine.
    std::vector<double> ratios;
    for (size_t i = 0; i < measured.size(); ++i) ratios.push_back(measured[i] / baseline[i]);
    std::sort(ratios.begin(), ratios.end());
    return {quantile(ratios, 0.5), quantile(ratios, 0.25), quantile(ratios, 0.75)};
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: matexport_bench folder [repetitions]\n");
        return 2;
    }
    const std::string folder = argv[1];
    // Clamped to at least 1, so a non-numeric count (atoi gives 0) still runs once; the default is
    // 21.
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 21;
    std::vector<double> re(kPoints), im(kPoints);
    // A decaying rotating signal: amplitude 8000 at k = 0, falling by a factor e every 800 points.
    for (uint32_t k = 0; k < kPoints; ++k) {
        re[k] = 8000.0 * std::exp(-double(k) / 800.0) * std::cos(0.04 * k);
        im[k] = 8000.0 * std::exp(-double(k) / 800.0) * std::sin(0.04 * k);
    }

    MatImage image;
    std::vector<double> build_save_s, fwrite_s, fwrite_sync_s;
    const std::string mat_path = folder + "/bench.mat";
    const std::string raw_path = folder + "/bench.raw";
    // Each repetition runs the three writers in a fixed order: build + mat_save, then fwrite, then
    // fwrite + fsync.
    for (int r = 0; r < repetitions; ++r) {
        auto start = std::chrono::steady_clock::now();
        build_image(image, re, im);
        if (const char *failure = mat_save(image, mat_path.c_str()); failure != nullptr) {
            fprintf(stderr, "mat_save: %s\n", failure);
            return 1;
        }
        build_save_s.push_back(seconds_since(start));

        // The baselines write exactly the bytes of the image just saved; copying them out happens
        // outside the timed spans.
        const std::vector<uint8_t> bytes = mat_file_bytes(image);
        start = std::chrono::steady_clock::now();
        plain_fwrite(raw_path, bytes, false);
        fwrite_s.push_back(seconds_since(start));
        start = std::chrono::steady_clock::now();
        plain_fwrite(raw_path, bytes, true);
        fwrite_sync_s.push_back(seconds_since(start));
    }
    const double mat_ms = median_ms(build_save_s), plain_ms = median_ms(fwrite_s),
                 sync_ms = median_ms(fwrite_sync_s);
    const Spread plain = ratio_spread(build_save_s, fwrite_s),
                 sync = ratio_spread(build_save_s, fwrite_sync_s);
    // image.position after the last build is the byte count of the file.
    printf("file of %u points, %u bytes, %d repetitions (medians; ratio quartiles in brackets)\n", kPoints,
           image.position, repetitions);
    printf("  build image + mat_save %8.3f ms  (write beside, fsync, rename)\n", mat_ms);
    printf("  plain fwrite           %8.3f ms\n", plain_ms);
    printf("  plain fwrite + fsync   %8.3f ms\n", sync_ms);
    printf("ratio (build + mat_save) / plain fwrite:         %.2f [%.2f, %.2f]\n", plain.median, plain.q1,
           plain.q3);
    printf("ratio (build + mat_save) / plain fwrite + fsync: %.2f [%.2f, %.2f]\n", sync.median, sync.q1,
           sync.q3);
    // Tab-separated fields: suite, case, both times in ms, unit, ratio with its quartiles and run
    // count, and the baseline.
    printf("BENCH\tmatexport\tbuild + save image, %u points\t%.3f\t%.3f\tms\t%.2f (IQR %.2f-%.2f, %d "
           "runs)\tfwrite "
           "of the same bytes\n",
           kPoints, mat_ms, plain_ms, plain.median, plain.q1, plain.q3, repetitions);
    printf("BENCH\tmatexport\tbuild + save image, %u points\t%.3f\t%.3f\tms\t%.2f (IQR %.2f-%.2f, %d "
           "runs)\tfwrite "
           "+ fsync of the same bytes\n",
           kPoints, mat_ms, sync_ms, sync.median, sync.q1, sync.q3, repetitions);
    return 0;
}
