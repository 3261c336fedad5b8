// The routine addresses in the game code's sources lead to built game functions: a table or
// constant naming a stand-in would end the player's game with "not built yet" when reached.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "address_literals.hpp"
#include "game/tables.hpp"
#include "routine_address_check.hpp"

namespace routine_addresses_test {
namespace {

using address_literals::HexLiteral;
using address_literals::SourceLiteral;

// Namespaces that hold nothing but game addresses of routines (flow steps and screen openers,
// state routines reached by lookup, option routines, audio pull routines, decoders, model
// callbacks): every literal in them must be the address of a game function.
constexpr std::string_view routine_scopes[] = {
    "game::ui_routine",     "game::singleton_type::address", "game::pakscreen::option",
    "game::al::fn",         "game::anim::decoder",           "game::model_callbacks",
};

TEST(AddressLiterals, FindsHexLiteralsOutsideCommentsAndStringsWithTheirNamespace) {
    struct Case {
        const char* name;
        const char* source;
        std::vector<HexLiteral> expected;
    };
    const Case cases[] = {
        {"constants in nested namespaces",
         "namespace game::ui {\ninline constexpr std::uint32_t a = 0x00419B80;\nnamespace step {\n"
         "constexpr auto b = 0X419a80u;\n}\nconstexpr int c = 0x10;\n}\nint d = 0xFF;",
         {{0x00419B80, 2, "game::ui"}, {0x00419A80, 4, "game::ui::step"}, {0x10, 6, "game::ui"}, {0xFF, 8, ""}}},
        {"unnamed namespaces add nothing, an alias opens no scope, other braces close none",
         "namespace game {\nnamespace {\nnamespace r = ui;\nvoid f() { if (x) { g({0x1, 0x2}); } }\n}\n"
         "int e = 0x3;\n}",
         {{0x1, 4, "game"}, {0x2, 4, "game"}, {0x3, 6, "game"}}},
        {"comments, strings, characters and raw strings hold none",
         "// 0x00419A80\n/* 0x00419A80\n 0x1 */ s = \"0x2 \\\" 0x3\"; c = '\\x4'; q = '\"';\n"
         "r = R\"d(0x5 )\" 0x6)d\"; t = u8R\"(0x7)\"; w = L'\\x8';\nint v = 0x9;",
         {{0x9, 5, ""}}},
        {"identifiers holding hex digits are no literals",
         "call(func_00419A80); x0x00419A80 = 1; int y = Ex0x1;", {}},
        {"digit separators, suffixes; no floats, no literals above 32 bits, no decimal literals",
         "a = 0x0041'9A80; b = 0xFFFFFFFFull; c = 0x1p3; d = 0x100000000; e = 4299392; f = 1e+5; g = 0x1.8p-2f;"
         " h = 0xABCDEFul; i = 0x0g;",
         {{0x00419A80, 1, ""}, {0xFFFFFFFF, 1, ""}, {0xABCDEF, 1, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<HexLiteral> found = address_literals::find_hex_literals(c.source);
        ASSERT_EQ(found.size(), c.expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(found[i].value, c.expected[i].value);
            EXPECT_EQ(found[i].line, c.expected[i].line);
            EXPECT_EQ(found[i].scope, c.expected[i].scope);
        }
    }
}

TEST(RoutineAddressCheck, ReportsStandInsAnywhereAndNonRoutinesInRoutineNamespaces) {
    const game::CoverageEntry functions[] = {
        {0x00200400, "boot_entry", 0, true},
        {0x00419A80, "func_00419A80", 1, false},
        {0x00419B80, "ui_step_clear_state_c4", 1, true},
    };
    const std::string_view scopes[] = {"game::ui_routine", "game::unused"};
    const SourceLiteral literals[] = {
        {"frontend/flow_routines.hpp", {0x00419B80, 3, "game::ui_routine"}},
        {"frontend/flow_routines.hpp", {0x00419A80, 4, "game::ui_routine"}},
        {"frontend/flow_routines.hpp", {0x00419A84, 5, "game::ui_routine"}},
        {"screens/entry_grid.cpp", {0x00419A80, 9, "game"}},
        {"screens/entry_grid.cpp", {0x00419A84, 10, "game"}},   // data or an instruction: not judged
        {"screens/entry_grid.cpp", {0x80165B60, 11, "game"}},   // a game word
        {"core/boot.cpp", {0x00200400, 12, "game::boot"}},
    };
    EXPECT_EQ(routine_address_check::faults(literals, functions, scopes),
              (std::vector<std::string>{
                  "frontend/flow_routines.hpp:4: 0x00419A80 names func_00419A80, which is not built (a generated stand-in)",
                  "frontend/flow_routines.hpp:5: 0x00419A84 in game::ui_routine is the address of no game function",
                  "screens/entry_grid.cpp:9: 0x00419A80 names func_00419A80, which is not built (a generated stand-in)",
                  "no routine address found in game::unused",
              }));
}

// Over the real sources and function tables: the tables, constant headers, lists and calls
// by address of every folder of the game code.
TEST(RoutineAddresses, EveryRoutineTheGameCodeNamesIsBuilt) {
    const std::vector<SourceLiteral> literals =
        address_literals::scan_game_sources(std::string(GAME_SOURCE_ROOT) + "/TranslatedFuncs");
    std::string report;
    for (const std::string& fault : routine_address_check::faults(literals, game::coverage(), routine_scopes))
        report += fault + "\n";
    EXPECT_EQ(report, "");
}

}  // namespace
}  // namespace routine_addresses_test
