// The tick marks of the chart's value axes: a range and a round interval between marks, set so
// that an axis never holds more than a few dozen marks, whatever the range.
#ifndef VIGILO_AXIS_TICKS_H
#define VIGILO_AXIS_TICKS_H

class QValueAxis;

namespace vigilo {

// The most tick marks (each with its label) an axis is given.
constexpr int kMaxAxisTicks = 25;

// A round interval (1, 2 or 5 times a power of ten) giving about `marks` marks over span; 1 for a
// span that is not a positive number.
double RoundTickInterval(double span, int marks);

// Shows min .. max on axis (swapped when reversed, widened when empty) with about `marks` marks at
// round values from 0. The chart lays out an axis's labels as soon as its range or interval
// changes, one label per mark, so the two are changed in the order in which the axis never holds
// a range at an interval finer than the one that range is given: a wide range at the narrow
// interval of the last one would ask for millions of labels. A range that is not finite, or wider
// than a double holds, leaves the axis as it is.
void SetValueAxisRange(QValueAxis *axis, double min, double max, int marks);

// Prepares a new axis for SetValueAxisRange: marks at round values from 0, no minor marks, and an
// interval fitting its initial range.
void UseRoundTicks(QValueAxis *axis);

}  // namespace vigilo

#endif
