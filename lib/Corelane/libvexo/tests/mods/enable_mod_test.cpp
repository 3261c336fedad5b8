/*
 * Tests ModContext::enable_mod on mods whose content is a kind registered by the fixture as
 * toggleable at run time, with callbacks that log each enable and disable into told. Each test
 * adds folder mods, scans them, sometimes starts a game, and then checks which mods are enabled by
 * hand (is_mod_enabled) and which are pulled in through required dependencies
 * (is_mod_auto_enabled), and what the content kind was told. The cases cover chains, cycles,
 * missing and incompatible dependencies, mods that may not change while a game runs, and writing
 * the mod list.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "mod_context_fixture.hpp"

namespace {

using vexo::mods::ModContext;
using vexo::mods::OpenedMod;
using Ids = std::vector<std::string>;
using IdSet = std::unordered_set<std::string>;

// What the texture-like content kind was told, in order.
std::vector<std::string> told;

// Entries are "+id" from on_enabled and "-id" from on_disabled.
void record_enabled(ModContext&, OpenedMod& mod) { told.push_back("+" + mod.manifest.mod_id); }
void record_disabled(ModContext&, OpenedMod& mod) { told.push_back("-" + mod.manifest.mod_id); }

class EnableMods : public ModContextTest {
protected:
    EnableMods() {
        // told is one global shared by every test, so each fixture starts by emptying it.
        told.clear();
        context.register_content_type({.content_filename = "pack.json",
                                       .allow_runtime_toggle = true,
                                       .on_enabled = record_enabled,
                                       .on_disabled = record_disabled});
    }

    // A mod holding the run-time content kind, with required and optional dependencies.
    void add(const std::string& id, const Ids& required = {}, const Ids& optional = {}) {
        // enabled_by_default false keeps each mod off after the scan, so only enable_mod changes
        // its state; pack.json is the file name of the registered content kind.
        add_folder_mod(id, id, {{"dependencies", required}, {"optional_dependencies", optional},
                                {"enabled_by_default", false}},
                       {{"pack.json", "{}"}});
    }

    // Collects which of ids are pulled in (auto_enabled true) or enabled by hand (false).
    IdSet active(bool auto_enabled, const Ids& ids) const {
        IdSet found;
        for (const std::string& id : ids) {
            if (auto_enabled ? context.is_mod_auto_enabled(id) : context.is_mod_enabled(id)) found.insert(id);
        }
        return found;
    }
};

const Ids all_ids = {"a", "b", "c", "d"};

TEST_F(EnableMods, RequiredDependenciesFollowAndOptionalOnesDoNot) {
    add("a", {"b"}, {"d"});
    add("b", {"c"});
    add("c");
    add("d");
    scan();
    // b and then c, through b, are pulled in as required dependencies; optional d stays off.
    context.enable_mod("a", true, false);
    EXPECT_EQ(active(false, all_ids), IdSet{"a"});
    EXPECT_EQ(active(true, all_ids), (IdSet{"b", "c"}));
    EXPECT_TRUE(told.empty()) << "no game runs";

    context.enable_mod("a", false, false);
    EXPECT_TRUE(active(false, all_ids).empty());
    EXPECT_TRUE(active(true, all_ids).empty());
}

TEST_F(EnableMods, WhileAGameRunsTheContentKindsAreToldAtOnce) {
    add("a", {"b"});
    add("b", {"c"});
    add("c");
    scan();
    start_game();
    context.enable_mod("a", true, false);
    EXPECT_EQ(told, (Ids{"+a", "+b", "+c"}));
    told.clear();
    context.enable_mod("a", true, false);
    EXPECT_TRUE(told.empty()) << "already enabled";
    context.enable_mod("a", false, false);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0], "-a");
    // Only "-a" must come first; b and c are compared as a set.
    EXPECT_EQ(IdSet(told.begin() + 1, told.end()), (IdSet{"-b", "-c"}));
}

TEST_F(EnableMods, AModEnabledByHandStaysWhenItsDependentGoes) {
    add("a", {"b"});
    add("b");
    scan();
    start_game();
    // b is enabled by hand and also pulled in once a needs it; the two states are kept apart.
    context.enable_mod("b", true, false);
    context.enable_mod("a", true, false);
    EXPECT_TRUE(context.is_mod_enabled("b"));
    EXPECT_TRUE(context.is_mod_auto_enabled("b"));
    told.clear();
    context.enable_mod("a", false, false);
    EXPECT_TRUE(context.is_mod_enabled("b"));
    EXPECT_FALSE(context.is_mod_auto_enabled("b"));
    EXPECT_EQ(told, (Ids{"-a", "-b"})) << "b's content is told it is no longer pulled in";

    told.clear();
    context.enable_mod("b", false, false);
    // Disabling b by hand tells "-b" once more; c was never added, so disabling it tells nothing.
    context.enable_mod("c", false, false);
    EXPECT_EQ(told, Ids{"-b"});
}

TEST_F(EnableMods, DependencyCyclesEnd) {
    add("a", {"b"});
    add("b", {"a"});
    scan();
    context.enable_mod("a", true, false);
    // The cycle a to b to a ends, with both pulled in and only a enabled by hand.
    EXPECT_EQ(active(false, all_ids), IdSet{"a"});
    EXPECT_EQ(active(true, all_ids), (IdSet{"a", "b"}));
    context.enable_mod("b", false, false);
    EXPECT_EQ(active(true, all_ids), (IdSet{"a", "b"})) << "b is only pulled in: disabling it changes nothing";
}

TEST_F(EnableMods, MissingDependenciesAreStillPulledInAndUnknownIdsChangeNothing) {
    add("a", {"absent"});
    scan();
    context.enable_mod("a", true, false);
    // A required id with no scanned mod is still marked as pulled in, while enabling an id never
    // added leaves it disabled.
    EXPECT_TRUE(context.is_mod_auto_enabled("absent"));
    context.enable_mod("nobody", true, false);
    EXPECT_FALSE(context.is_mod_enabled("nobody"));
}

TEST_F(EnableMods, IncompatibleModsAndDependenciesStayOff) {
    add("a", {"b:1.0.0", "c:2.0.0"});
    add("b");
    add("c");
    add("d");
    scan();
    // b and c get the same bound and differ only in the version a requires: 1.0.0 for b, which
    // stays off, and 2.0.0 for c, which is pulled in; d, marked with ModCausesIssues, stays off
    // even when asked for by hand.
    context.add_mod_compatibility("b", vexo::mods::IncompatibilityReason::VersionCausesIssues, {1, 5, 0, ""});
    context.add_mod_compatibility("c", vexo::mods::IncompatibilityReason::VersionCausesIssues, {1, 5, 0, ""});
    context.add_mod_compatibility("d", vexo::mods::IncompatibilityReason::ModCausesIssues, {-1, -1, -1, ""});
    context.enable_mod("a", true, false);
    EXPECT_FALSE(context.is_mod_auto_enabled("b")) << "the required 1.0.0 is within the bound";
    EXPECT_TRUE(context.is_mod_auto_enabled("c"));
    context.enable_mod("d", true, false);
    EXPECT_FALSE(context.is_mod_enabled("d"));
}

TEST_F(EnableMods, WhileAGameRunsCodeModsAndModsOfOtherGamesCannotChange) {
    // A second registered game lets "foreign" belong to a game other than the one started.
    context.register_game("other");
    add_folder_mod("code", "code", {{"enabled_by_default", false}}, {{"mod_syms.bin", "x"}, {"pack.json", "{}"}});
    add_folder_mod("patch", "patch", {{"enabled_by_default", false}}, {{"patch.bps", "x"}});
    add_folder_mod("foreign", "foreign", {{"game_id", "other"}, {"enabled_by_default", false}}, {{"pack.json", "{}"}});
    add("pack");
    scan();
    start_game();
    told.clear();
    // While the game runs, the mod holding mod_syms.bin, the mod holding patch.bps and the other
    // game's mod are refused, even though "code" also holds pack.json; only the plain content mod
    // changes and is told.
    context.enable_mod("code", true, false);
    context.enable_mod("patch", true, false);
    context.enable_mod("foreign", true, false);
    EXPECT_FALSE(context.is_mod_enabled("code"));
    EXPECT_FALSE(context.is_mod_enabled("patch"));
    EXPECT_FALSE(context.is_mod_enabled("foreign"));
    EXPECT_TRUE(told.empty());
    context.enable_mod("pack", true, false);
    EXPECT_TRUE(context.is_mod_enabled("pack"));
    EXPECT_EQ(told, Ids{"+pack"});
}

// Waits (without a limit that a slow machine could miss) for the mod list file.
bool mod_list_written(const std::filesystem::path& path) {
    // At most 1000 waits of 10 ms, about ten seconds.
    for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::filesystem::exists(path);
}

TEST_F(EnableMods, ASaveRequestIsPostedEvenWhenNothingChanges) {
    add("a");
    add("b", {"a"});
    scan();
    context.enable_mod("b", true, false);
    {
        // A separate context built with a one-millisecond duration and its own mod list file,
        // scoped to this block.
        vexo::mods::ModContext quick(std::chrono::milliseconds(1));
        scan_into(quick, data / "quick.json");
        quick.enable_mod("b", true, false);
        // a is only pulled in by b, so disabling it changes no state, yet with true as the last
        // argument the list is expected to be written.
        quick.enable_mod("a", false, true);
        EXPECT_TRUE(quick.is_mod_auto_enabled("a"));
        EXPECT_TRUE(mod_list_written(data / "quick.json")) << "disabling a mod that is only pulled in still saves";
        // Removing the file lets the next wait detect a fresh write.
        std::filesystem::remove(data / "quick.json");
        quick.enable_mod("b", true, true);
        EXPECT_TRUE(mod_list_written(data / "quick.json")) << "enabling an enabled mod still saves";
    }
}

}  // namespace
