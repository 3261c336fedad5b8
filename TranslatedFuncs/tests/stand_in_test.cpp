/*
 * Checks that running a function the coverage table marks unbuilt prints its name and hex address
 * and exits with status 1, and skips when no entry is unbuilt.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "game/tables.hpp"

namespace {

// Scans each section's functions for one whose section vram plus offset equals the address, and
// returns null when none does.
MipsFunction table_function(std::uint32_t address) {
    for (const vexo::SectionRecord& section : game::sections()) {
        for (std::size_t f = 0; f < section.function_count; ++f) {
            if (section.vram + section.functions[f].offset == address) return section.functions[f].function;
        }
    }
    return nullptr;
}

TEST(StandInDeathTest, SaysWhichFunctionIsMissingAndExitsWithStatus1) {
    const game::CoverageEntry* missing = nullptr;
    for (const game::CoverageEntry& entry : game::coverage()) {
        if (!entry.built) {
            missing = &entry;
            break;
        }
    }
    if (missing == nullptr) GTEST_SKIP() << "every game function is built";

    const MipsFunction stand_in = table_function(missing->address);
    ASSERT_NE(stand_in, nullptr);
    char address[16];
    // Eight uppercase hex digits, e.g. 0x00200488, which the exit message must show after the
    // name.
    std::snprintf(address, sizeof address, "0x%08X", missing->address);

    MipsContext ctx;
    vexo::reset_context(ctx);
    EXPECT_EXIT(stand_in(nullptr, &ctx), testing::ExitedWithCode(1),
                std::string(missing->name) + ".*" + address);
}

}  // namespace
