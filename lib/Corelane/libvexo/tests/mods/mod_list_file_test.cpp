/*
 * Tests the mod list file, a JSON object with enabled_mods, latest_game_mode and mod_order, at two
 * levels. read_mod_list_config and write_mod_list_config are tested on their own, and a ModContext
 * is tested applying a saved list when it scans mods. Reading adds the enabled ids to the set it
 * is given, replaces the game mode and order, and turns to the .bak file when the main file will
 * not parse. Writing goes through a .temp file and keeps the previous file as .bak.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "mod_context_fixture.hpp"
#include "vexo/mods/mod_list_file.hpp"

namespace {

using nlohmann::json;
using Ids = std::vector<std::string>;
using IdSet = std::unordered_set<std::string>;

// Outputs start from fixed values, so a test can tell outputs the reader left alone from ones it
// set or cleared.
struct ReadBack {
    bool result;
    std::string game_mode = "before";
    IdSet enabled = {"kept"};
    Ids order = {"old"};
};

ReadBack read_list(const std::filesystem::path& path) {
    // result starts false, and the other members keep their defaults until the read.
    ReadBack back{false};
    back.result = vexo::mods::read_mod_list_config(path, back.game_mode, back.enabled, back.order);
    return back;
}

TEST(ModListFile, WrittenFilesReadBackTheSame) {
    ScratchFolder scratch;
    const auto path = scratch / "mods.json";
    ASSERT_TRUE(vexo::mods::write_mod_list_config(path, "horde", {"b", "a"}, {"a", "c", "b"}));
    const ReadBack back = read_list(path);
    EXPECT_TRUE(back.result);
    EXPECT_EQ(back.game_mode, "horde");
    // "kept" stays because the enabled ids are added to the set passed in rather than put in its
    // place.
    EXPECT_EQ(back.enabled, (IdSet{"a", "b", "kept"}));
    EXPECT_EQ(back.order, (Ids{"a", "c", "b"}));
}

TEST(ModListFile, IsWrittenInItsLayoutAndKeepsThePreviousFileAsBackup) {
    ScratchFolder scratch;
    const auto path = scratch / "mods.json";
    // Members come out in alphabetical order with four-space indentation, whatever the order of
    // the arguments.
    ASSERT_TRUE(vexo::mods::write_mod_list_config(path, "", {}, {"one"}));
    EXPECT_EQ(read_file(path),
              "{\n"
              "    \"enabled_mods\": [],\n"
              "    \"latest_game_mode\": \"\",\n"
              "    \"mod_order\": [\n"
              "        \"one\"\n"
              "    ]\n"
              "}");
    ASSERT_TRUE(vexo::mods::write_mod_list_config(path, "mode", {}, {}));
    // The second write moved the first file's contents to mods.json.bak and left no .temp file
    // behind.
    EXPECT_EQ(json::parse(read_file(scratch / "mods.json.bak"))["mod_order"], json({"one"}));
    EXPECT_EQ(json::parse(read_file(path))["latest_game_mode"], "mode");
    EXPECT_FALSE(std::filesystem::exists(scratch / "mods.json.temp"));
}

TEST(ModListFile, AFailedWriteLeavesTheFileAlone) {
    ScratchFolder scratch;
    // A folder standing where the .temp file goes makes the write fail before mods.json is
    // touched.
    std::filesystem::create_directory(scratch / "mods.json.temp");
    write_file(scratch / "mods.json", "previous");
    EXPECT_FALSE(vexo::mods::write_mod_list_config(scratch / "mods.json", "", {}, {}));
    EXPECT_EQ(read_file(scratch / "mods.json"), "previous");
}

// Each case starts from the ReadBack defaults. A game mode or order of the wrong type, or null, is
// emptied, while an enabled list holding a non-string adds nothing. A missing member leaves its
// output as it was. A top-level array changes nothing but still counts as read, and text after the
// object is ignored.
TEST(ModListFile, MembersOfTheWrongTypeAndMissingMembers) {
    ScratchFolder scratch;
    const auto path = scratch / "mods.json";
    const struct {
        const char* text;
        const char* game_mode;
        IdSet enabled;
        Ids order;
    } cases[] = {
        {R"({"latest_game_mode": 5, "enabled_mods": ["a", 1], "mod_order": "a"})", "", {"kept"}, {}},
        {R"({"latest_game_mode": null, "mod_order": ["x", "y"]})", "", {"kept"}, {"x", "y"}},
        {R"({"enabled_mods": ["a"], "other": true})", "before", {"kept", "a"}, {"old"}},
        {R"([1, 2])", "before", {"kept"}, {"old"}},
        {R"({"mod_order": []} trailing)", "before", {"kept"}, {}},
    };
    for (const auto& c : cases) {
        write_file(path, c.text);
        const ReadBack back = read_list(path);
        EXPECT_TRUE(back.result) << c.text;
        EXPECT_EQ(back.game_mode, c.game_mode) << c.text;
        EXPECT_EQ(back.enabled, c.enabled) << c.text;
        EXPECT_EQ(back.order, c.order) << c.text;
    }
}

TEST(ModListFile, FallsBackToTheBackupAndOtherwiseChangesNothing) {
    ScratchFolder scratch;
    const auto path = scratch / "mods.json";
    // With neither file present the read fails and every output stays as it was.
    EXPECT_FALSE(read_list(path).result);
    EXPECT_EQ(read_list(path).order, Ids{"old"});

    write_file(path, "{ not json");
    write_file(scratch / "mods.json.bak", R"({"mod_order": ["from_backup"]})");
    // The main file does not parse, so the .bak is read instead.
    EXPECT_EQ(read_list(path).order, Ids{"from_backup"});
    write_file(path, R"({"mod_order": /* comment */ []})");
    EXPECT_EQ(read_list(path).order, Ids{"from_backup"}) << "comments are not JSON";
}

// On any failure the output is emptied rather than left stale or half filled.
TEST(ModListFile, StringArraysHoldOnlyStrings) {
    std::vector<std::string> out = {"stale"};
    EXPECT_TRUE(vexo::mods::get_json_string_array(json::array({"a", "b"}), out));
    EXPECT_EQ(out, (Ids{"a", "b"}));
    EXPECT_FALSE(vexo::mods::get_json_string_array(json::array({"a", 2}), out));
    EXPECT_TRUE(out.empty());
    out = {"stale"};
    EXPECT_FALSE(vexo::mods::get_json_string_array(json("a"), out));
    EXPECT_TRUE(out.empty());
}

using SavedModList = ModContextTest;

// With no list file, mods keep the scan order and their own enabled_by_default, the game mode is
// empty, and no file is written.
TEST_F(SavedModList, WithoutAFileModsKeepTheirScanOrderAndTheirDefaults) {
    add_folder_mod("a", "alpha");
    add_folder_mod("b", "beta", {{"enabled_by_default", false}});
    scan();
    EXPECT_TRUE(context.is_mod_enabled("alpha"));
    EXPECT_FALSE(context.is_mod_enabled("beta"));
    EXPECT_EQ(context.get_latest_game_mode(), "");
    EXPECT_EQ(order().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(data / "mods.json")) << "nothing is written at start-up";
}

// Ids missing from the saved order, such as gamma, come first. Saved ids with no mod, such as
// gone, are dropped and report the largest uint64 as their index.
TEST_F(SavedModList, NewModsComeFirstThenTheSavedOrder) {
    add_folder_mod("a", "alpha");
    add_folder_mod("b", "beta");
    add_folder_mod("c", "gamma");
    write_file(data / "mods.json", R"({"mod_order": ["beta", "gone", "alpha"], "enabled_mods": ["alpha", "gone"],
                                      "latest_game_mode": "horde"})");
    scan();
    EXPECT_EQ(order(), (Ids{"gamma", "beta", "alpha"}));
    EXPECT_EQ(context.get_mod_order_index("gamma"), 0u);
    EXPECT_EQ(context.get_mod_order_index("alpha"), 2u);
    EXPECT_EQ(context.get_mod_order_index("gone"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(context.is_mod_enabled("alpha"));
    EXPECT_FALSE(context.is_mod_enabled("beta")) << "listed but not enabled, whatever its default";
    EXPECT_TRUE(context.is_mod_enabled("gamma")) << "new, enabled by default";
    EXPECT_FALSE(context.is_mod_enabled("gone"));
    EXPECT_EQ(context.get_latest_game_mode(), "horde");
}

// alpha is listed at positions 0 and 2, so it takes the later one and beta moves ahead of it.
TEST_F(SavedModList, AnIdListedTwiceTakesItsLaterPlace) {
    add_folder_mod("a", "alpha");
    add_folder_mod("b", "beta");
    write_file(data / "mods.json", R"({"mod_order": ["alpha", "beta", "alpha"]})");
    scan();
    EXPECT_EQ(order(), (Ids{"beta", "alpha"}));
}

// The enabled list holds a non-string, so none of its ids count. alpha, listed in the order, ends
// up disabled, while beta, absent from the order and so new, gets its default.
TEST_F(SavedModList, ABadEnabledListEnablesOnlyNewModsByDefault) {
    add_folder_mod("a", "alpha");
    add_folder_mod("b", "beta");
    write_file(data / "mods.json", R"({"mod_order": ["alpha"], "enabled_mods": ["alpha", 3]})");
    scan();
    EXPECT_FALSE(context.is_mod_enabled("alpha"));
    EXPECT_TRUE(context.is_mod_enabled("beta"));
}

}  // namespace
