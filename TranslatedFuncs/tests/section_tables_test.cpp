/*
 * Checks the generated section tables against the function list from functions.tsv and against
 * themselves: layouts agree, records are sorted and disjoint, each listed function appears once
 * with its size, the runtime lookup returns the registered function, native replacements hold
 * their slots, and entries suit the redirect patch. listed parses the list once for all tests, and
 * record_at finds a record by linear search over every section.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "definition_locations.hpp"
#include "function_list.hpp"
#include "game/functions.hpp"
#include "game/tables.hpp"
#include "vexo/overlays.hpp"

namespace {

// The static local reads and parses the file on first call only.
const std::vector<ListedFunction>& listed() {
    static const std::vector<ListedFunction> functions = read_function_list();
    return functions;
}

// Compares section vram plus record offset with the address; returns null when no section has such
// a record.
const vexo::FunctionRecord* record_at(std::uint32_t address) {
    for (const vexo::SectionRecord& section : game::sections()) {
        for (std::size_t f = 0; f < section.function_count; ++f) {
            if (section.vram + section.functions[f].offset == address) return &section.functions[f];
        }
    }
    return nullptr;
}

TEST(SectionTables, SectionsMatchTheirLayoutsAndHoldSortedDisjointRecords) {
    const auto sections = game::sections();
    ASSERT_EQ(sections.size(), game::section_count);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        SCOPED_TRACE(i);
        const vexo::SectionRecord& section = sections[i];
        const game::SectionLayout& layout = game::section_layouts[i];
        EXPECT_EQ(section.rom_offset, layout.rom_offset);
        EXPECT_EQ(section.vram, layout.vram);
        EXPECT_EQ(section.size, layout.size);
        EXPECT_EQ(section.function_count, layout.function_count);
        EXPECT_EQ(section.index, i);
        EXPECT_EQ(section.relocations, nullptr);
        for (std::size_t f = 0; f < section.function_count; ++f) {
            const vexo::FunctionRecord& record = section.functions[f];
            // The last record is bounded by the section's size.
            const std::uint32_t next = f + 1 < section.function_count ? section.functions[f + 1].offset : section.size;
            ASSERT_LT(record.offset, next) << "record " << f << " is out of order or repeated";
            // Summed in 64 bits so an offset plus size that passes 2^32 cannot wrap and look in
            // range.
            ASSERT_LE(std::uint64_t{record.offset} + record.rom_size, next) << "record " << f << " overlaps the next";
        }
    }
}

TEST(SectionTables, HoldEveryListedFunctionOnceWithItsSize) {
    std::size_t records = 0;
    for (const vexo::SectionRecord& section : game::sections()) records += section.function_count;
    // Equal counts, distinct addresses and a record found for each listed address together make
    // the list and the records match one to one.
    ASSERT_EQ(records, listed().size());

    std::set<std::uint32_t> seen;
    for (const ListedFunction& function : listed()) {
        SCOPED_TRACE(function.name);
        ASSERT_TRUE(seen.insert(function.address).second) << "listed twice";
        const vexo::FunctionRecord* record = record_at(function.address);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->rom_size, function.size);
        // A zero rom_size must mean native, and native must mean zero.
        EXPECT_EQ(function.native, record->rom_size == 0) << "natives and only natives have no code in the image";
        // record_at searches all sections, so this checks that the record lies in the section the
        // list names.
        EXPECT_EQ(game::sections()[function.section].vram + record->offset, function.address);
    }
}

TEST(SectionTables, TheLookupFindsTheRegisteredFunctionAtEveryListedAddress) {
    // Registers the sections as load_game_section_0 does, but then maps every layout, not only
    // section 0.
    static constexpr std::int32_t overlay_indices[] = {-1};
    const auto sections = game::sections();
    vexo::overlays::register_sections({sections.data(), sections.size(), game::total_section_slots},
                                      {overlay_indices, 1});
    vexo::overlays::init_overlays();
    for (const game::SectionLayout& layout : game::section_layouts) {
        vexo::overlays::load_overlays(layout.rom_offset, layout.vram, layout.size);
    }
    for (const ListedFunction& function : listed()) {
        const vexo::FunctionRecord* record = record_at(function.address);
        ASSERT_NE(record, nullptr) << function.name;
        EXPECT_EQ(vexo::overlays::find_function(function.address), record->function) << function.name;
    }
}

// A native replacement defined in the runtime libraries or the port takes its function's
// slot in place of a stand-in.
TEST(SectionTables, NativeReplacementsOfEveryLayerWinTheirSlots) {
    struct Case {
        MipsFunction function;
        const char* name;
        const char* folder;
    };
    const Case cases[] = {
        {&game::osCreateMesgQueue, "osCreateMesgQueue", "lib/Corelane/ostrel/"},
        {&game::osPiStartDma, "osPiStartDma", "lib/Corelane/libvexo/"},
        {&game::varkon_pak_init, "varkon_pak_init", "src/main/"},
    };
    const auto coverage = game::coverage();
    const auto locations = game::definition_locations();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Found by name, as coverage is in list order, not keyed.
        const auto entry = std::find_if(coverage.begin(), coverage.end(),
                                        [&](const game::CoverageEntry& e) { return std::string(e.name) == c.name; });
        ASSERT_NE(entry, coverage.end());
        EXPECT_TRUE(entry->built);
        // definition_locations is indexed in step with coverage.
        const game::DefinitionLocation& location = locations[static_cast<std::size_t>(entry - coverage.begin())];
        ASSERT_NE(location.file, nullptr);
        // The folder prefix tells which layer defined the function.
        EXPECT_TRUE(std::string(location.file).starts_with(c.folder)) << location.file;
        const vexo::FunctionRecord* record = record_at(entry->address);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->function, c.function);
    }
}

// The mod system's redirect writes 12 bytes over a function's entry: each entry must be
// 16-byte aligned and own at least 16 bytes, and no two functions may share code.
TEST(SectionTables, EveryFunctionHasAnAlignedEntryOfItsOwn) {
    // The host addresses of every record's function.
    std::vector<std::uintptr_t> entries;
    for (const vexo::SectionRecord& section : game::sections()) {
        for (std::size_t f = 0; f < section.function_count; ++f) {
            const auto entry = reinterpret_cast<std::uintptr_t>(section.functions[f].function);
            ASSERT_EQ(entry % 16, 0u) << "function at offset " << section.functions[f].offset;
            entries.push_back(entry);
        }
    }
    std::sort(entries.begin(), entries.end());
    // Sorting first lets adjacent_find catch any two records sharing one function.
    ASSERT_EQ(std::adjacent_find(entries.begin(), entries.end()), entries.end()) << "two records share a function";
    // Sorted neighbours at least 16 bytes apart give each entry 16 bytes before the next.
    for (std::size_t i = 1; i < entries.size(); ++i) ASSERT_GE(entries[i] - entries[i - 1], 16u);
}

// Coverage must keep the list's order, since other code indexes it in step.
TEST(Coverage, NamesEveryListedFunctionInListOrder) {
    const auto coverage = game::coverage();
    ASSERT_EQ(coverage.size(), listed().size());
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        EXPECT_EQ(coverage[i].address, listed()[i].address);
        EXPECT_EQ(coverage[i].name, listed()[i].name);
        EXPECT_EQ(coverage[i].section, listed()[i].section);
    }
}

}  // namespace
