/*
 * Checks the text of game::coverage_report for four entries in two sections: built counts per
 * section, and with the second argument true, each unbuilt entry listed by eight-digit hex address
 * and name.
 */
#include <gtest/gtest.h>

#include "report.hpp"

namespace {

// Section 0 has two of its three entries built and section 1 none.
constexpr game::CoverageEntry entries[] = {
    {0x00200400, "boot_entry", 0, true},
    {0x00200488, "boot_entry_empty", 0, false},
    {0x002DDA10, "osStartThread", 0, true},
    {0x00400000, "pak_first", 1, false},
};

TEST(CoverageReport, CountsBuiltFunctionsPerSection) {
    EXPECT_EQ(game::coverage_report(entries, false),
              "section 0: 2 of 3 game functions built\n"
              "section 1: 0 of 1 game functions built\n");
}

TEST(CoverageReport, ListsStandInsWithTheirAddresses) {
    EXPECT_EQ(game::coverage_report(entries, true),
              "section 0: 2 of 3 game functions built\n"
              "section 1: 0 of 1 game functions built\n"
              "0x00200488 boot_entry_empty\n"
              "0x00400000 pak_first\n");
}

}  // namespace
