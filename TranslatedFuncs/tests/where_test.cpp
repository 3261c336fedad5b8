/*
 * Tests game::where_defined on a two-entry table. It then checks that the generated locations line
 * up with the coverage list entry by entry, and that each recorded file line holds GAME_FUNCTION(
 * followed by that function's name.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "where.hpp"

namespace {

constexpr game::CoverageEntry where_entries[] = {
    {0x00200400, "boot_entry", 0, true},
    {0x00200488, "boot_entry_empty", 0, false},
};
constexpr game::DefinitionLocation locations[] = {
    {0x00200400, "TranslatedFuncs/boot/entry.cpp", 12},
    {0x00200488, nullptr, 0},
};

TEST(Where, FindsAFunctionByNameOrAddress) {
    struct Case {
        const char* query;
        const char* answer;  // null: no function matches
    };
    // Hex queries match with or without 0x or 0X and leading zeros. A name prefix, a bare 0x, an
    // empty query or any other address finds nothing.
    const Case cases[] = {
        {"boot_entry", "TranslatedFuncs/boot/entry.cpp:12: boot_entry (0x00200400)"},
        {"0x00200400", "TranslatedFuncs/boot/entry.cpp:12: boot_entry (0x00200400)"},
        {"200400", "TranslatedFuncs/boot/entry.cpp:12: boot_entry (0x00200400)"},
        {"0X200488", "boot_entry_empty (0x00200488) is not built yet: a generated stand-in"},
        {"boot_entry_empty", "boot_entry_empty (0x00200488) is not built yet: a generated stand-in"},
        {"0x00200404", nullptr},
        {"boot", nullptr},
        {"0x", nullptr},
        {"", nullptr},
        {"0x1200400", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto found = game::where_defined(c.query, where_entries, locations);
        if (c.answer == nullptr) {
            // The streamed *found is evaluated only when the expectation fails, that is when a
            // value exists.
            EXPECT_FALSE(found.has_value()) << *found;
        } else {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(*found, c.answer);
        }
    }
}

// Every built function's recorded line holds its definition.
TEST(Where, TheGeneratedLocationsPointAtTheDefinitions) {
    const auto coverage = game::coverage();
    const auto recorded = game::definition_locations();
    ASSERT_EQ(recorded.size(), coverage.size());
    std::map<std::string, std::vector<std::string>> files;
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        SCOPED_TRACE(coverage[i].name);
        EXPECT_EQ(recorded[i].address, coverage[i].address);
        EXPECT_EQ(recorded[i].file != nullptr, coverage[i].built);
        if (recorded[i].file == nullptr) continue;
        // Each file is read once, when a location first names it; later entries reuse its cached
        // lines.
        auto [file, added] = files.try_emplace(recorded[i].file);
        if (added) {
            std::ifstream in(std::string(GAME_SOURCE_ROOT) + "/" + recorded[i].file);
            for (std::string line; std::getline(in, line);) file->second.push_back(line);
        }
        ASSERT_GE(recorded[i].line, 1u);
        // Lines are 1-based, so the index used below is line - 1.
        ASSERT_LE(recorded[i].line, file->second.size());
        EXPECT_NE(file->second[recorded[i].line - 1].find(std::string("GAME_FUNCTION(") + coverage[i].name),
                  std::string::npos)
            << recorded[i].file << ":" << recorded[i].line;
    }
}

}  // namespace
