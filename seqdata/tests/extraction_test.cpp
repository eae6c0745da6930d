// The phase, the noise deviation and the points of an extraction, on data made in closed form:
// a train of echoes or one FID at a known phase with Gaussian noise of a known deviation.
#include "extraction.h"
#include "series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// windows x points, the echo top at point `top` of each window, echo n at n x 1 ms.
seqdata::ProgramWindows train(int windows, int points, int top)
{
    seqdata::ProgramWindows w;
    for (int n = 0; n < windows; ++n) {
        seqdata::Window window;
        window.data_offset = static_cast<std::size_t>(n * points);
        window.points = points;
        window.dwell_s = 2e-6;
        window.top = top;
        window.first_point_s = (n + 1) * 1e-3 - top * window.dwell_s;
        window.top_s = (n + 1) * 1e-3;
        window.echo = true;
        w.windows.push_back(window);
    }
    w.points_per_scan = static_cast<std::size_t>(windows * points);
    return w;
}

// Signal amplitude(n) at the given phase on every point of window n, with noise of deviation
// sigma on each part.
seqdata::DataSet data_of(const seqdata::ProgramWindows &w, double phase_deg, double sigma, unsigned seed,
                         const std::function<double(int)> &amplitude)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    seqdata::DataSet data(w.points_per_scan);
    for (std::size_t n = 0; n < w.windows.size(); ++n)
        for (int j = 0; j < w.windows[n].points; ++j)
            data[w.windows[n].data_offset + static_cast<std::size_t>(j)] =
                // A signed amplitude (an inversion recovery's is negative at first): std::polar takes
                // only a magnitude.
                amplitude(static_cast<int>(n)) * std::polar(1.0, phase_deg * kDeg) +
                std::complex<double>(noise(random), noise(random));
    return data;
}

double unit(int) { return 1.0; }
double decay(int n) { return std::exp(-n / 50.0); }

TEST(Extraction, PhaseToOneDegreeAndNoiseToTenPercentAtASignalToNoiseOf100)
{
    struct Case {
        const char *what;
        int windows, points, top;
        double (*amplitude)(int);
    };
    const Case cases[] = {{"a CPMG train", 200, 32, 18, decay}, {"one window", 1, 512, 240, unit},
                          {"one FID", 1, 1024, 0, unit}};
    for (const Case &c : cases)
        for (double phase : {0.0, 37.0, -150.0, 179.0})
            for (unsigned seed = 1; seed <= 5; ++seed) {
                const seqdata::ProgramWindows w = train(c.windows, c.points, c.top);
                const seqdata::DataSet data = data_of(w, phase, 0.01, seed, c.amplitude);
                const seqdata::Extraction e = seqdata::extract(data, w, {});
                const double error = std::remainder(e.phase_deg - phase, 360.0);
                EXPECT_LT(std::abs(error), 1.0) << c.what << " at " << phase << " degrees, seed " << seed;
                EXPECT_NEAR(e.noise / 0.01, 1.0, 0.1) << c.what << ", seed " << seed;
                EXPECT_GT(e.y.front(), 0.9) << c.what;  // the signal reads positive, in the real part
            }
}

TEST(Extraction, PointsOfAWindow)
{
    const seqdata::ProgramWindows w = train(2, 8, 5);
    seqdata::DataSet data(16);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = {static_cast<double>(i), -1.0};
    seqdata::ExtractOptions o;
    o.phase_none = true;
    auto run = [&](seqdata::PointChoice p, int n = 1) {
        o.points = p;
        o.mean_points = n;
        return seqdata::extract(data, w, o);
    };
    EXPECT_EQ(run(seqdata::PointChoice::Top).y, (std::vector<double>{5, 13}));
    EXPECT_EQ(run(seqdata::PointChoice::First).y, (std::vector<double>{0, 8}));
    EXPECT_EQ(run(seqdata::PointChoice::All).y.size(), 16u);
    EXPECT_EQ(run(seqdata::PointChoice::Mean, 3).y, (std::vector<double>{5, 13}));  // points 4, 5, 6
    EXPECT_EQ(run(seqdata::PointChoice::Mean, 4).y, (std::vector<double>{5.5, 13.5}));  // 4 to 7
    EXPECT_EQ(run(seqdata::PointChoice::Mean, 8).y, (std::vector<double>{3.5, 11.5}));  // kept in the window
    EXPECT_THROW(run(seqdata::PointChoice::Mean, 9), std::invalid_argument);
    EXPECT_DOUBLE_EQ(run(seqdata::PointChoice::Top).x[1], 2e-3);
    EXPECT_DOUBLE_EQ(run(seqdata::PointChoice::Mean, 4).x[0], 1e-3 + 1e-6);
    o.part = seqdata::Part::Magnitude;
    EXPECT_DOUBLE_EQ(run(seqdata::PointChoice::Top).y[0], std::hypot(5.0, 1.0));

    EXPECT_THROW(seqdata::extract(seqdata::DataSet(15), w, o), seqdata::DataError);
    EXPECT_THROW(seqdata::extract(data, seqdata::ProgramWindows{{}, 16}, o), seqdata::DataError);
}

// An inversion-recovery series keeps its sign: M0 (1 - 2 exp(-t/T1)) at an unknown receiver
// phase, the shortest delay the strongest run.
TEST(Series, OnePhaseForTheSeriesKeepsTheSignOfInversionRecovery)
{
    const double t1 = 0.15, phase = 63.0;
    std::vector<seqdata::Run> runs;
    for (double t : {0.001, 0.05, 0.1, 0.2, 0.5}) {
        seqdata::Run run;
        run.value_text = std::to_string(t);
        run.value = t;
        run.windows = train(1, 256, 0);
        const double m = 1 - 2 * std::exp(-t / t1);
        run.data = data_of(run.windows, phase, 0.01, static_cast<unsigned>(t * 1000) + 1, [m](int) { return m; });
        runs.push_back(std::move(run));
    }
    const seqdata::SeriesTable table = seqdata::assemble_series(runs, seqdata::XKind::Value, {}, {});
    ASSERT_EQ(table.y.size(), 5u);
    EXPECT_FALSE(table.train);
    for (std::size_t r = 0; r < runs.size(); ++r)
        EXPECT_NEAR(table.y[r][0], 1 - 2 * std::exp(-runs[r].value / t1), 0.05) << "run " << r;
}

}  // namespace
