// Test support: an event table written out by hand (cell, ticks, control, opcode, argument) and
// the check that a compiled program holds exactly those events at those cells.
#ifndef SEQLIB_TESTS_EXPECTED_EVENTS_H
#define SEQLIB_TESTS_EXPECTED_EVENTS_H

#include "binfile/file_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

struct ExpectedEvent {
    int cell;
    int32_t ticks;
    uint32_t control;
    uint32_t opcode;
    uint32_t argument;
};

inline void expect_events(const binfile::FileWords &image, const std::vector<ExpectedEvent> &table)
{
    ASSERT_FALSE(image.empty()) << "no program file";
    for (const ExpectedEvent &e : table) {
        const binfile::EventWords actual = image.event(e.cell);
        EXPECT_EQ(e.ticks, actual.ticks) << "cell " << e.cell;
        EXPECT_EQ(e.control, actual.control) << "cell " << e.cell;
        EXPECT_EQ(e.opcode, actual.opcode) << "cell " << e.cell;
        EXPECT_EQ(e.argument, actual.argument) << "cell " << e.cell;
    }
}

#endif
