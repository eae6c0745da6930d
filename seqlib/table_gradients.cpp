// Gradient value tables.
#include "seqlib/table_gradients.h"

#include "seqlib/error_codes.h"

TableGradientList seq_table_gradients;

void table_gradients_reset()
{
    // Each spec is written whole before count takes it in, so the count alone is the list's
    // state; clearing the specs would touch 2.4 KB of memory a program without tables never needs.
    seq_table_gradients.count = 0;
}

int add_table_gradient(int value)
{
    TableGradientList &list = seq_table_gradients;
    if (list.count >= TABLE_GRADIENTS) {
        seq_error(SEQ_ERR_TOO_MANY_GRADIENTS);
        return -1;
    }
    list.specs[list.count] = GradientSpec{GRADIENT_SPEC_MARKER, -1, value, builtin_shape("square_up")};
    return list.count++;
}

void gradient_table(int *values, int n, int step)
{
    const long long first = -static_cast<long long>(n / 2) * step;
    if (first < -32768 || first > 32767) {
        seq_error(SEQ_ERR_TABLE_GRADIENT_TOO_LARGE);
        return;
    }
    for (int i = 0; i < n; ++i) values[i] = static_cast<int>(first + static_cast<long long>(i) * step);
}
