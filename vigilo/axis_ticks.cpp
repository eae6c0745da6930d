// The tick marks of the chart's value axes.
#include "axis_ticks.h"

#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vigilo {

double RoundTickInterval(double span, int marks)
{
    if (!(span > 0) || !std::isfinite(span) || marks < 1) return 1.0;
    const double raw = span / marks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double normal = raw / magnitude;
    const double step = normal < 1.5 ? 1 : normal < 3 ? 2 : normal < 7 ? 5 : 10;
    return step * magnitude;
}

void SetValueAxisRange(QValueAxis *axis, double min, double max, int marks)
{
    if (!std::isfinite(min) || !std::isfinite(max)) return;
    if (min > max) std::swap(min, max);
    // An empty range is widened to 1, or for values far from 0 to a billionth of their size, so
    // that every mark lies apart from the next in doubles.
    const double least = 1e-9 * std::max(std::abs(min), std::abs(max));
    if (!(max - min > least)) max = min + std::max(1.0, least);
    const double span = max - min;
    if (!std::isfinite(span)) return;
    const double interval = std::max(RoundTickInterval(span, marks), span / kMaxAxisTicks);

    if (interval >= axis->tickInterval()) {
        // Coarser marks first: the old range at the new interval has fewer marks than before.
        axis->setTickInterval(interval);
        axis->setRange(min, max);
    } else {
        // The new range first: at the old, coarser interval it has fewer marks than it will have.
        axis->setRange(min, max);
        axis->setTickInterval(interval);
    }
}

void UseRoundTicks(QValueAxis *axis)
{
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0.0);
    axis->setMinorTickCount(0);
    axis->setTickInterval(RoundTickInterval(axis->max() - axis->min(), 5));
}

}  // namespace vigilo
