#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "game/functions.hpp"
#include "game/tables.hpp"

namespace {

struct ExpectedSection {
    std::uint32_t rom_offset;
    std::uint32_t vram;
    std::uint32_t size;
    std::size_t functions;
    std::size_t natives;
};

constexpr ExpectedSection expected_sections[] = {
    {0x1000, 0x00200400, 0x114760, 3464, 49},
    {0x115760, 0x00400000, 0x4DF50, 815, 7},
};

TEST(SectionTables, DescribeTheTwoCartridgeSections) {
    const auto sections = game::sections();
    ASSERT_EQ(sections.size(), std::size(expected_sections));
    EXPECT_EQ(game::total_section_slots, 3u);

    for (std::size_t i = 0; i < sections.size(); ++i) {
        SCOPED_TRACE(i);
        const vexo::SectionRecord& section = sections[i];
        const ExpectedSection& expected = expected_sections[i];
        EXPECT_EQ(section.rom_offset, expected.rom_offset);
        EXPECT_EQ(section.vram, expected.vram);
        EXPECT_EQ(section.size, expected.size);
        EXPECT_EQ(section.index, i);
        EXPECT_EQ(section.relocations, nullptr);
        EXPECT_EQ(section.relocation_count, 0u);
        ASSERT_EQ(section.function_count, expected.functions);
        EXPECT_EQ(section.functions[0].offset, 0u);

        std::size_t natives = 0;
        for (std::size_t f = 0; f < section.function_count; ++f) {
            const vexo::FunctionRecord& record = section.functions[f];
            const std::uint32_t next = f + 1 < section.function_count ? section.functions[f + 1].offset : section.size;
            ASSERT_LT(record.offset, next) << "record " << f << " is out of order or repeated";
            ASSERT_LE(std::uint64_t{record.offset} + record.rom_size, next) << "record " << f << " overlaps the next";
            if (record.rom_size == 0) ++natives;
        }
        EXPECT_EQ(natives, expected.natives);
    }
}

const vexo::FunctionRecord* record_at(std::uint32_t address) {
    for (const vexo::SectionRecord& section : game::sections()) {
        for (std::size_t f = 0; f < section.function_count; ++f) {
            if (section.vram + section.functions[f].offset == address) return &section.functions[f];
        }
    }
    return nullptr;
}

TEST(SectionTables, RecordsCarryTheListedFunctionsAndSizes) {
    const vexo::FunctionRecord* translated = record_at(0x002023D0);
    ASSERT_NE(translated, nullptr);
    EXPECT_EQ(translated->function, &game::picmd_set_status);
    EXPECT_EQ(translated->rom_size, 12u);

    const vexo::FunctionRecord* native = record_at(0x00406B70);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->function, &game::varkon_pak_read_write_file);
    EXPECT_EQ(native->rom_size, 0u);
}

// The mod system's redirect writes 12 bytes over a function's entry: each entry must be
// 16-byte aligned and own at least 16 bytes, and no two functions may share code.
TEST(SectionTables, EveryFunctionHasAnAlignedEntryOfItsOwn) {
    std::vector<std::uintptr_t> entries;
    for (const vexo::SectionRecord& section : game::sections()) {
        for (std::size_t f = 0; f < section.function_count; ++f) {
            const auto entry = reinterpret_cast<std::uintptr_t>(section.functions[f].function);
            ASSERT_EQ(entry % 16, 0u) << "function at offset " << section.functions[f].offset;
            entries.push_back(entry);
        }
    }
    std::sort(entries.begin(), entries.end());
    ASSERT_EQ(std::adjacent_find(entries.begin(), entries.end()), entries.end()) << "two records share a function";
    for (std::size_t i = 1; i < entries.size(); ++i) ASSERT_GE(entries[i] - entries[i - 1], 16u);
    EXPECT_EQ(entries.size(), 3464u + 815u);
}

TEST(Coverage, ListsEveryTableFunctionOnce) {
    const auto coverage = game::coverage();
    ASSERT_EQ(coverage.size(), 3464u + 815u);
    std::set<std::uint32_t> addresses;
    for (const game::CoverageEntry& entry : coverage) {
        SCOPED_TRACE(entry.name);
        EXPECT_TRUE(addresses.insert(entry.address).second);
        ASSERT_LT(entry.section, game::section_count);
        const vexo::SectionRecord& section = game::sections()[entry.section];
        EXPECT_GE(entry.address, section.vram);
        EXPECT_LT(entry.address, section.vram + section.size);
        EXPECT_NE(record_at(entry.address), nullptr);
    }
    const auto set_status = std::find_if(coverage.begin(), coverage.end(),
                                         [](const game::CoverageEntry& e) { return e.address == 0x002023D0; });
    ASSERT_NE(set_status, coverage.end());
    EXPECT_STREQ(set_status->name, "picmd_set_status");
    EXPECT_TRUE(set_status->built);
}

}  // namespace
