/* The event listing of the text report: loops opened with their passes and cells, bodies indented. */
#include "seqdump/program_dump.h"
#include "sample_programs.h"
#include "seqdump/text_report.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace seqdump;
using namespace binfile_test;

// Checks three lines of the CPMG-like sample's event listing. Each EXPECT streams the whole
// listing, so a failure shows everything that was printed.
TEST(TextReport, LoopsOpenWithTheirPassesAndIndentTheirBodies)
{
    std::ostringstream listing;
    print_events(listing, dump_program(cpmg_like().bytes(), "cpmg.bin"));
    const std::string text = listing.str();
    EXPECT_NE(text.find("  + scan loop, 8 scans: cells 264 to 310\n"), std::string::npos) << text;
    // The slot 0 loop opens inside the scan loop, so its header carries one bar. The cell 292 row
    // carries two bars, one for each enclosing loop, and shows its loop start, 282, as the
    // argument.
    EXPECT_NE(text.find("  | + loop slot 0, 8 passes: cells 282 to 292\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  | |   292          5.000            500      4 loop end (slot 0)                 "
                        "282  TX enable 1\n"),
              std::string::npos)
        << text;
}
