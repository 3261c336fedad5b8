/*
 * Tests of the mod context's registration and query methods and of load_mods. Most cases build
 * mods with the fixture's add_folder_mod, open them with scan, and only then query. Table-driven
 * cases rebuild the mods folder and mods.json on every round, so one case cannot leak into the
 * next. The load tests capture stdout around load_mods, either to check the lines it prints or to
 * keep them out of the test log. They also check the `used` value that load_mods writes back.
 */
#include <gtest/gtest.h>

#include <limits>

#include "mod_context_fixture.hpp"
#include "vexo/games.hpp"
#include "vexo/version.hpp"

namespace {

using vexo::Version;
using vexo::mods::DependencyStatus;
using vexo::mods::IncompatibilityReason;
using vexo::mods::ModContext;
using vexo::mods::ModLoadError;
using Ids = std::vector<std::string>;

using ModQueries = ModContextTest;

// Registering "varkon3" a second time takes no new number, so "other" gets 1 and not 2. A game
// that was never registered answers -1.
TEST(ModRegistration, GamesAreNumberedInRegistrationOrder) {
    ModContext context;
    context.register_game("varkon3");
    context.register_game("varkon3");
    context.register_game("other");
    EXPECT_EQ(context.game_index("varkon3"), 0);
    EXPECT_EQ(context.game_index("other"), 1);
    EXPECT_EQ(context.game_index("unknown"), -1);
}

// The first content type a test registers receives 2, which follows the built-in ones. A container
// type is refused when it names an unregistered content type, for "tar.gz", for "vxm", and for a
// second "lmz". An empty extension is accepted.
TEST(ModRegistration, ContentTypesFollowTheBuiltInOnesAndContainerTypesAreChecked) {
    ModContext context;
    const std::uint64_t texture_pack = context.register_content_type({.content_filename = "lumora.json"});
    EXPECT_EQ(texture_pack, 2u);
    EXPECT_FALSE(context.register_container_type("lmz", {3}, false)) << "content type 3 is not registered";
    EXPECT_FALSE(context.register_container_type("tar.gz", {}, true));
    EXPECT_FALSE(context.register_container_type("vxm", {}, true)) << "registered by the context itself";
    EXPECT_TRUE(context.register_container_type("lmz", {texture_pack}, false));
    EXPECT_FALSE(context.register_container_type("lmz", {texture_pack}, false));
    EXPECT_TRUE(context.register_container_type("", {}, true));
}

// With nothing opened, each query gives its empty answer: the largest uint64 as the order index,
// no details, a null config, none values, an empty path or id, Undeclared and an empty import
// pair.
TEST_F(ModQueries, AnswersForModsItDoesNotHave) {
    EXPECT_EQ(context.get_mod_order_index("anything"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_FALSE(context.get_details_for_mod("anything").has_value());
    EXPECT_TRUE(context.get_mod_details("").empty());
    EXPECT_EQ(context.get_mod_config("anything"), nullptr);
    EXPECT_TRUE(context.get_mod_config_value(0, "option").is_none());
    EXPECT_TRUE(context.get_mod_config_value_by_id("anything", "option").is_none());
    EXPECT_EQ(context.get_mod_path_by_id("anything"), std::filesystem::path());
    EXPECT_EQ(context.get_mod_id(3), "");
    EXPECT_EQ(context.is_dependency_met(0, "other"), DependencyStatus::Undeclared);
    EXPECT_EQ(context.get_mod_import_info(0, 0), (std::pair<std::string, std::string>{}));
}

TEST_F(ModQueries, DetailsCopyTheManifest) {
    add_folder_mod("a", "alpha", {{"display_name", "Alpha"}, {"description", "long"}, {"short_description", "short"},
                                  {"version", "2.1.0+x"}, {"authors", {"Ann"}}, {"dependencies", {"beta:1.0.0"}},
                                  {"optional_dependencies", {"gamma"}}, {"enabled_by_default", false},
                                  {"custom_gamemode", true}});
    // The manifest lists one required and one optional dependency. The optional one comes back
    // second in `dependencies`. The mod holds no code file, so it is runtime toggleable. Alpha is
    // the only mod, so its index is 0.
    scan();
    const auto details = context.get_details_for_mod("alpha");
    ASSERT_TRUE(details.has_value());
    EXPECT_EQ(details->display_name, "Alpha");
    EXPECT_EQ(details->description, "long");
    EXPECT_EQ(details->short_description, "short");
    EXPECT_EQ(details->version.to_string(), "2.1.0+x");
    EXPECT_EQ(details->authors, Ids{"Ann"});
    ASSERT_EQ(details->dependencies.size(), 2u);
    EXPECT_TRUE(details->dependencies[1].optional);
    EXPECT_TRUE(details->runtime_toggleable);
    EXPECT_FALSE(details->enabled_by_default);
    EXPECT_TRUE(details->custom_gamemode);
    EXPECT_EQ(context.get_mod_display_name(0), "Alpha");
    EXPECT_EQ(context.get_mod_version(0).to_string(), "2.1.0+x");
}

// Beta belongs to "other" but still takes its place in the overall order written in mods.json. The
// per-game query keeps that order and drops mods of other games.
TEST_F(ModQueries, DetailsPerGameFollowTheOrder) {
    context.register_game("other");
    add_folder_mod("a", "alpha");
    add_folder_mod("b", "beta", {{"game_id", "other"}});
    add_folder_mod("c", "gamma");
    write_file(data / "mods.json", R"({"mod_order": ["gamma", "beta", "alpha"]})");
    scan();
    EXPECT_EQ(order(), (Ids{"gamma", "beta", "alpha"}));
    std::vector<std::string> of_game;
    for (const auto& details : context.get_mod_details("varkon3")) of_game.push_back(details.mod_id);
    EXPECT_EQ(of_game, (Ids{"gamma", "alpha"}));
    EXPECT_TRUE(context.get_mod_details("unregistered").empty());
}

// set_mod_index counts `index` among the mods of `game` only. Case {"A","X","B","C"} with varkon3
// moving A to 1: the varkon3 mods A,B,C become B,A,C, and X keeps its slot, giving X,B,A,C. With
// game "" every mod counts, giving X,A,B,C. An index past the end, such as 10, puts the mod last.
// An unknown id leaves the order unchanged.
TEST_F(ModQueries, SetModIndexMovesAmongTheGamesMods) {
    context.register_game("other");
    const struct {
        Ids start;
        const char* game;
        const char* moved;
        std::size_t index;
        Ids result;
    } cases[] = {
        {{"A", "B", "C", "D"}, "varkon3", "A", 2, {"B", "C", "A", "D"}},
        {{"A", "B", "C", "D"}, "varkon3", "D", 1, {"A", "D", "B", "C"}},
        {{"A", "B", "C", "D"}, "varkon3", "B", 1, {"A", "B", "C", "D"}},
        {{"A", "B", "C", "D"}, "varkon3", "B", 10, {"A", "C", "D", "B"}},
        {{"A", "X", "B", "C"}, "varkon3", "A", 1, {"X", "B", "A", "C"}},
        {{"A", "X", "B", "C"}, "", "A", 1, {"X", "A", "B", "C"}},
        {{"A", "B", "C", "D"}, "varkon3", "nobody", 0, {"A", "B", "C", "D"}},
    };
    for (const auto& c : cases) {
        // Clears the previous case's mods, so the scan sees exactly c.start.
        std::filesystem::remove_all(mods_folder());
        for (const std::string& id : c.start) {
            // X is the only mod of "other", so the varkon3 cases step over it.
            add_folder_mod(id, id, id == "X" ? nlohmann::json{{"game_id", "other"}} : nlohmann::json::object());
        }
        // Writing c.start as mod_order fixes the starting order that the ASSERT below confirms.
        write_file(data / "mods.json", nlohmann::json({{"mod_order", c.start}}).dump());
        scan();
        ASSERT_EQ(order(), c.start);
        context.set_mod_index(c.game, c.moved, c.index);
        EXPECT_EQ(order(), c.result) << c.moved << " to " << c.index;
        // After a move, get_mod_order_index must agree with the order for every mod, not only the
        // moved one.
        for (const std::string& id : c.result) EXPECT_EQ(order()[context.get_mod_order_index(id)], id);
    }
}

// The callback receives only the context, so it records into this global. The test clears it
// first.
std::vector<std::string> reordered;
void record_reorder(ModContext&) { reordered.push_back("reordered"); }

// Moving B, which has no pack.json, to the front fires no callback. Moving A, which holds the
// registered content type's file, fires on_reordered exactly once.
TEST_F(ModQueries, MovingAModTellsItsContentKinds) {
    reordered.clear();
    context.register_content_type({.content_filename = "pack.json", .allow_runtime_toggle = true,
                                   .on_reordered = record_reorder});
    add_folder_mod("a", "A", {}, {{"pack.json", "{}"}});
    add_folder_mod("b", "B");
    scan();
    context.set_mod_index("varkon3", "B", 0);
    EXPECT_TRUE(reordered.empty());
    context.set_mod_index("varkon3", "A", 0);
    EXPECT_EQ(reordered.size(), 1u);
}

// horde and rush are varkon3 game-mode mods, so counting all gives 2. Counting active ones gives
// 1, since rush is disabled by default. An empty game counts across games and adds foreign, giving
// 3. An unregistered game gives 0.
TEST_F(ModQueries, GameModeModsAreCountedAllOrActive) {
    context.register_game("other");
    add_folder_mod("a", "horde", {{"custom_gamemode", true}});
    add_folder_mod("b", "rush", {{"custom_gamemode", true}, {"enabled_by_default", false}});
    add_folder_mod("c", "plain");
    add_folder_mod("d", "foreign", {{"custom_gamemode", true}, {"game_id", "other"}});
    scan();
    EXPECT_EQ(context.num_game_mode_mods("varkon3", true), 2u);
    EXPECT_EQ(context.num_game_mode_mods("varkon3", false), 1u);
    EXPECT_EQ(context.num_game_mode_mods("", true), 3u);
    EXPECT_EQ(context.num_game_mode_mods("unregistered", true), 0u);
}

// Before any entry, no mod is incompatible. For "m" the recorded version is the highest
// incompatible one: 1.0.5 and 1.0.5-beta (suffix ignored) and 0.9.9 are incompatible, while 1.0.6,
// 1.1.0 and 2.0.0 are not. For "n", -1 parts match every version. For "z", reason None is never
// incompatible even with that bound.
TEST_F(ModQueries, IncompatibilityBounds) {
    EXPECT_FALSE(context.is_mod_incompatible("m", {0, 0, 1, ""}));
    context.add_mod_compatibility("m", IncompatibilityReason::VersionCausesIssues, {1, 0, 5, ""});
    context.add_mod_compatibility("n", IncompatibilityReason::ModCausesIssues, {-1, -1, -1, ""});
    context.add_mod_compatibility("z", IncompatibilityReason::None, {-1, -1, -1, ""});
    const struct {
        const char* id;
        Version version;
        bool incompatible;
    } cases[] = {
        {"m", {1, 0, 5, ""}, true},   {"m", {1, 0, 5, "-beta"}, true}, {"m", {1, 0, 6, ""}, false},
        {"m", {0, 9, 9, ""}, true},   {"m", {1, 1, 0, ""}, false},     {"m", {2, 0, 0, ""}, false},
        {"n", {99, 0, 0, ""}, true},  {"z", {0, 0, 0, ""}, false},     {"other", {0, 0, 0, ""}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(context.is_mod_incompatible(c.id, c.version), c.incompatible) << c.id << " " << c.version.to_string();
    }
    EXPECT_EQ(context.get_mod_incompatibility_reason("m"), IncompatibilityReason::VersionCausesIssues);
    EXPECT_EQ(context.get_mod_incompatibility_reason("other"), IncompatibilityReason::None);
}

// Outcomes: beta 1.2.3-beta meets the 1.2.3 requirement, since its suffix is not compared. older
// 1.1.9 is below 1.2.0. absent does not exist. extra exists but is disabled. undeclared is loaded
// but not declared by main.
TEST_F(ModQueries, DependencyStatusOfTheLoadedMods) {
    add_folder_mod("main", "main", {{"dependencies", {"beta:1.2.3"}},
                                    {"optional_dependencies", {"older:1.2.0", "absent", "extra"}}});
    add_folder_mod("beta", "beta", {{"version", "1.2.3-beta"}});
    add_folder_mod("older", "older", {{"version", "1.1.9"}});
    add_folder_mod("extra", "extra", {{"enabled_by_default", false}});
    add_folder_mod("undeclared", "undeclared");
    scan();
    start_game();
    // num_opened_mods serves as the not-found value until the loop finds main's index, because
    // scan order is not fixed.
    std::size_t index = context.num_opened_mods();
    for (std::size_t i = 0; i < context.num_opened_mods(); ++i) {
        if (context.get_mod_id(i) == "main") index = i;
    }
    EXPECT_EQ(context.is_dependency_met(index, "beta"), DependencyStatus::Met) << "the suffix is not compared";
    EXPECT_EQ(context.is_dependency_met(index, "older"), DependencyStatus::VersionTooOld);
    EXPECT_EQ(context.is_dependency_met(index, "absent"), DependencyStatus::NotLoaded);
    EXPECT_EQ(context.is_dependency_met(index, "extra"), DependencyStatus::NotLoaded) << "declared, not enabled";
    EXPECT_EQ(context.is_dependency_met(index, "undeclared"), DependencyStatus::Undeclared) << "loaded, not declared";
}

TEST_F(ModQueries, ConfigValuesAreReadByIndexAndById) {
    const nlohmann::json schema = {{"options", {{{"id", "speed"}, {"name", "Speed"}, {"type", "Number"},
                                                 {"default", 3}}}}};
    add_folder_mod("a", "alpha", {{"config_schema", schema}});
    scan();
    // The schema default 3 is stored as the number 3.0. Index 1 equals the mod count, so it is out
    // of range and gives none.
    EXPECT_EQ(context.get_mod_config_value(0, "speed"), vexo::config::Value(3.0));
    EXPECT_TRUE(context.get_mod_config_value(0, "unknown").is_none());
    EXPECT_TRUE(context.get_mod_config_value(1, "speed").is_none()) << "index equal to the number of mods";
    // Changing the option through the pointer from get_mod_config shows up in the by-id read, so
    // that pointer reaches the context's own config.
    context.get_mod_config("alpha")->set_option_value("speed", vexo::config::Value(8.0));
    EXPECT_EQ(context.get_mod_config_value_by_id("alpha", "speed"), vexo::config::Value(8.0));
}

using LoadMods = ModContextTest;

// Only the mod game id is set; every other field stays value-initialised.
vexo::GameRegistration varkon3() {
    vexo::GameRegistration game{};
    game.mod_game_id = "varkon3";
    return game;
}

// The program is at 1.4.2-dev. "same" asks for 1.4.2+other and passes. "newer" asks for 1.4.3-rc
// and fails, and the error's details carry that required version string.
TEST_F(LoadMods, AModNeedingANewerProgramFailsWithTheVersionItNeeds) {
    vexo::set_project_version({1, 4, 2, "-dev"});
    add_folder_mod("same", "same", {{"minimum_vexo_version", "1.4.2+other"}});
    add_folder_mod("newer", "newer", {{"minimum_vexo_version", "1.4.3-rc"}});
    scan();
    std::uint32_t used = 7;
    testing::internal::CaptureStdout();
    const auto errors = context.load_mods(varkon3(), "", nullptr, 0x81000000, used);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].mod_id, "newer");
    EXPECT_EQ(errors[0].error, ModLoadError::RequiresNewerVersion);
    EXPECT_EQ(errors[0].details, "1.4.3-rc");
    // On failure `used` drops from 7 to 0, and the context reports no mods loaded.
    EXPECT_EQ(used, 0u);
    EXPECT_FALSE(context.mods_loaded()) << "a failed load is undone";
}

// code requires lib, so lib is loaded even though it is disabled by default. horde is a game-mode
// mod and stays out under mode "normal". off is disabled, and foreign belongs to "other".
TEST_F(LoadMods, SelectsTheActiveModsOfTheGameAndItsMode) {
    context.register_game("other");
    vexo::set_project_version({1, 0, 0, ""});
    add_folder_mod("a", "code", {{"dependencies", {"lib"}}}, no_code_files());
    add_folder_mod("b", "lib", {{"enabled_by_default", false}}, no_code_files());
    add_folder_mod("c", "horde", {{"custom_gamemode", true}}, no_code_files());
    add_folder_mod("d", "off", {{"enabled_by_default", false}}, no_code_files());
    add_folder_mod("e", "foreign", {{"game_id", "other"}}, no_code_files());
    scan();

    std::uint32_t used = 0;
    testing::internal::CaptureStdout();
    const auto errors = context.load_mods(varkon3(), "normal", nullptr, 0x81000000, used);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].mod_id + " " + errors[0].details);
    EXPECT_TRUE(context.mods_loaded());
    std::vector<std::string> loaded;
    for (std::size_t index : context.loaded_code_mods()) loaded.push_back(context.get_mod_id(index));
    // The order of loaded_code_mods is not part of the check, so the ids are sorted first.
    std::sort(loaded.begin(), loaded.end());
    EXPECT_EQ(loaded, (Ids{"code", "lib"}));
    EXPECT_NE(out.find("Loading mod lib\n"), std::string::npos) << out;

    testing::internal::CaptureStdout();
    // A second load while mods are loaded returns no errors and only prints a notice.
    EXPECT_TRUE(context.load_mods(varkon3(), "horde", nullptr, 0x81000000, used).empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mods already loaded!\n");
    context.unload_mods();
    testing::internal::CaptureStdout();
    // After unload_mods, loading under mode "horde" brings in horde as well, giving three code
    // mods.
    EXPECT_TRUE(context.load_mods(varkon3(), "horde", nullptr, 0x81000000, used).empty());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(context.loaded_code_mods().size(), 3u) << "the game mode's own mod joins";
}

// An unregistered game id yields one InvalidGame error carrying the game id as mod_id, and `used`
// is reset from 0x1234 to 0.
TEST_F(LoadMods, AGameTheModSystemDoesNotKnowIsReported) {
    vexo::GameRegistration game{};
    game.mod_game_id = "stranger";
    std::uint32_t used = 0x1234;
    const auto errors = context.load_mods(game, "", nullptr, 0x81000000, used);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].mod_id, "stranger");
    EXPECT_EQ(errors[0].error, ModLoadError::InvalidGame);
    EXPECT_EQ(used, 0u);
}

}  // namespace
