// Which mods' texture packs reach the texture cache, in which order, and when; on mods opened by
// the mod system from folders, and a texture cache that records what it is handed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mod_packages.hpp"
#include "scratch_folder.hpp"
#include "temp_folder.hpp"
#include "vexo/config/config.hpp"
#include "vexo/config/option.hpp"
#include "vexo/data_folder.hpp"
#include "vexo/games.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/mods/mod_context.hpp"
#include "vexo/mods/opened_mod.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/renderer/render_context.hpp"
#include "vexoui/renderer/texture_packs.hpp"

namespace {

namespace renderer = vexoui::renderer;
using nlohmann::json;

// Stands in for the texture cache by appending each load or clear that the pack actions perform to
// calls, so a test can read the cache's whole history in order. Every directory it is handed must
// have an empty zipBasePath; a non-empty one fails the test.
class RecordingCache final : public renderer::ReplacementTarget {
public:
    void load(const std::vector<Lumora::ReplacementDirectory>& directories) override {
        std::vector<std::filesystem::path> paths;
        for (const Lumora::ReplacementDirectory& directory : directories) {
            EXPECT_TRUE(directory.zipBasePath.empty());
            paths.push_back(directory.dirOrZipPath);
        }
        calls.push_back(paths);
    }
    // A clear is recorded as an empty entry, the same as a load of no directories, so a check for
    // an empty entry accepts either.
    void clear() override { calls.emplace_back(); }

    // One entry per call: the paths handed to a load, or none for a clear.
    std::vector<std::vector<std::filesystem::path>> calls;
};

// Builds one schema option that carries the texture-pack switch id. merge_patch then adds or
// overrides keys from extra, so switch_option("Bool", {{"default", true}}) yields the id, the
// name, type "Bool" and default true.
json switch_option(const char* type, const json& extra = json::object()) {
    json option = {{"id", std::string(renderer::texture_pack_option_id)}, {"name", "HD textures"}, {"type", type}};
    option.merge_patch(extra);
    return option;
}

class TexturePacks : public ::testing::Test {
protected:
    // Each test gets a fresh data folder. The mod folders are set up under it, and a game is
    // registered before any mod is written or scanned.
    void SetUp() override {
        vexoui::programconfig::set_program_name("Vexo test");
        vexo::set_data_folder(data.path());
        vexo::mods::init_mod_folders();
        vexo::register_game({.display_name = "Varkon 3", .game_id = "varkon3.n64.us", .mod_game_id = "varkon3"});
    }

    // A mod folder with an optional configuration schema.
    void add_mod(const std::string& id, const json& options = json()) {
        json changes = json::object();
        // A null options value, which is the default, leaves config_schema out, so the mod has no
        // switch and its pack follows enabling alone.
        if (!options.is_null()) changes["config_schema"] = {{"options", options}};
        write_folder(mods() / id, {{"mod.json", manifest_text(id, changes)}});
    }
    void scan(const std::vector<std::string>& order) {
        // mods.json fixes the load order and lists no enabled mods, and the scan then opens the
        // folders under mods(). Scanning again with another order reorders the same mods.
        write_file(data.path() / "mods.json", json{{"mod_order", order}, {"enabled_mods", json::array()}}.dump());
        vexo::mods::scan_mods();
    }
    // The mod system's callbacks name the mod by its opened record; only its id is read.
    static vexo::mods::OpenedMod opened(const std::string& id) {
        vexo::mods::ModManifest manifest;
        manifest.mod_id = id;
        // Everything but the manifest is left empty, because the pack functions only read the
        // mod's id.
        return vexo::mods::OpenedMod({}, std::move(manifest), vexo::config::Config::make_mod_config(), {}, {}, {});
    }
    static void enable(const std::string& id) {
        vexo::mods::OpenedMod mod = opened(id);
        // Enabling only queues an action in shared state. Nothing reaches a cache until apply
        // runs.
        renderer::enable_texture_pack(vexo::mods::mod_context(), mod);
    }
    static void disable(const std::string& id) {
        vexo::mods::OpenedMod mod = opened(id);
        renderer::disable_texture_pack(mod);
    }
    // Runs the queued actions against this fixture's sets and cache. It returns true when anything
    // was applied and false when nothing was queued.
    bool apply() { return renderer::apply_texture_pack_actions(sets, cache); }
    std::filesystem::path mods() const { return data.path() / "mods"; }

    vexoui_test::TempFolder data;
    renderer::TexturePackSets sets;
    RecordingCache cache;
};

TEST_F(TexturePacks, AModWithoutASwitchIsLoadedAtTheNextTaskAndClearedWhenDisabled) {
    add_mod("alpha");
    scan({"alpha"});
    EXPECT_FALSE(apply()) << "nothing queued: the cache is left alone";
    enable("alpha");
    EXPECT_TRUE(cache.calls.empty()) << "only queued until the Gfx thread applies it";
    EXPECT_TRUE(apply());
    ASSERT_EQ(cache.calls.size(), 1u);
    // A pack is the mod's own folder under mods().
    EXPECT_EQ(cache.calls[0], std::vector<std::filesystem::path>{mods() / "alpha"});

    disable("alpha");
    EXPECT_TRUE(apply());
    ASSERT_EQ(cache.calls.size(), 2u);
    EXPECT_TRUE(cache.calls[1].empty()) << "the last pack gone clears the cache";
}

TEST_F(TexturePacks, LatestInTheLoadOrderComesFirstAndReorderingReloads) {
    for (const char* id : {"zero", "two", "one"}) add_mod(id);
    scan({"zero", "one", "two"});
    for (const char* id : {"zero", "two", "one"}) enable(id);
    apply();
    ASSERT_EQ(cache.calls.size(), 1u);
    // The load order is zero, one, two, and the cache receives two, one, zero. The mod latest in
    // the order comes first, whatever order the mods were enabled in.
    EXPECT_EQ(cache.calls[0], (std::vector<std::filesystem::path>{mods() / "two", mods() / "one", mods() / "zero"}));

    // Rescanning changes the order, and trigger_texture_pack_update queues the reload. With the
    // order two, zero, one, the list becomes one, zero, two.
    scan({"two", "zero", "one"});
    renderer::trigger_texture_pack_update();
    EXPECT_TRUE(apply());
    ASSERT_EQ(cache.calls.size(), 2u);
    EXPECT_EQ(cache.calls[1], (std::vector<std::filesystem::path>{mods() / "one", mods() / "zero", mods() / "two"}));
}

TEST_F(TexturePacks, TenActionsBetweenTwoTasksReloadOnce) {
    add_mod("alpha");
    add_mod("beta");
    scan({"alpha", "beta"});
    // Three rounds of three actions, plus the trigger below, make ten actions, all queued before a
    // single apply.
    for (int round = 0; round < 3; ++round) {
        enable("alpha");
        enable("beta");
        disable("beta");
    }
    renderer::trigger_texture_pack_update();
    EXPECT_TRUE(apply());
    // The first apply drained the queue, so a second one finds nothing and touches no cache.
    EXPECT_FALSE(apply());
    ASSERT_EQ(cache.calls.size(), 1u);
    EXPECT_EQ(cache.calls[0], std::vector<std::filesystem::path>{mods() / "alpha"});
}

TEST_F(TexturePacks, AnUnknownModSortsFirstWithAnEmptyPath) {
    add_mod("alpha");
    scan({"alpha"});
    enable("alpha");
    // ghost was never scanned, so it has no folder. It still counts as enabled and lands first in
    // the list as an empty path.
    enable("ghost");
    apply();
    ASSERT_EQ(cache.calls.size(), 1u);
    EXPECT_EQ(cache.calls[0], (std::vector<std::filesystem::path>{std::filesystem::path(), mods() / "alpha"}));
}

TEST_F(TexturePacks, TheSwitchDecidesWhileTheModIsEnabled) {
    struct Case {
        const char* name;
        json option;
        bool loaded;
    };
    const Case cases[] = {
        {"bool_off", switch_option("Bool", {{"default", false}}), false},
        {"bool_on", switch_option("Bool", {{"default", true}}), true},
        {"enum_first", switch_option("Enum", {{"options", {"Off", "On"}}, {"default", "Off"}}), false},
        {"enum_second", switch_option("Enum", {{"options", {"Off", "On"}}, {"default", "On"}}), true},
        // No switch of this form: the pack follows enabling alone.
        {"enum_of_three", switch_option("Enum", {{"options", {"A", "B", "C"}}, {"default", "A"}}), true},
        {"number_option", switch_option("Number", {{"default", 0}}), true},
    };
    for (const Case& c : cases) {
        const std::string id = c.name;
        add_mod(id, json::array({c.option}));
        scan({id});
        // A fresh set and cache for each case keep earlier cases' enabled packs out of this case's
        // single call.
        renderer::TexturePackSets fresh;
        RecordingCache recorded;
        // Stdout is captured to show that enabling prints no report, even for a switch of the
        // wrong form such as a three-value enum or a number.
        testing::internal::CaptureStdout();
        enable(id);
        renderer::apply_texture_pack_actions(fresh, recorded);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name << ": enabling reports nothing";
        ASSERT_EQ(recorded.calls.size(), 1u) << c.name;
        // One path means the pack was loaded. Zero means the cache got a clear or an empty load.
        EXPECT_EQ(recorded.calls[0].size(), c.loaded ? 1u : 0u) << c.name;
    }
}

TEST_F(TexturePacks, SwitchingOnInTheMenuLoadsThePack) {
    add_mod("alpha", json::array({switch_option("Bool", {{"default", false}})}));
    scan({"alpha"});
    enable("alpha");
    apply();
    // The switch was off at enabling, so the first apply only cleared. Switching it on by mod id
    // queues a load of the folder.
    renderer::secondary_enable_texture_pack("alpha");
    apply();
    ASSERT_EQ(cache.calls.size(), 2u);
    EXPECT_TRUE(cache.calls[0].empty());
    EXPECT_EQ(cache.calls[1], std::vector<std::filesystem::path>{mods() / "alpha"});
}

TEST_F(TexturePacks, TheMenuCheckReportsASwitchOfTheWrongForm) {
    const std::string start =
        "[ERROR] Mod has the special config option id for enabling an HD texture pack "
        "(\"_vexo_texture_pack_enabled\"), but the config option ";
    // Builds an option with the switch id. Enum data with the given number of values is attached
    // only to Enum options, so the count does nothing for the other types.
    auto option = [](vexo::config::OptionType type, std::size_t values) {
        vexo::config::Option result;
        result.id = std::string(renderer::texture_pack_option_id);
        result.type = type;
        vexo::config::EnumOptionData data;
        data.enum_values.resize(values);
        if (type == vexo::config::OptionType::Enum) result.data = data;
        return result;
    };
    struct Case {
        vexo::config::Option option;
        bool report;
        bool usable;
        std::string printed;
    };
    vexo::config::Option other = option(vexo::config::OptionType::Bool, 0);
    other.id = "texture_pack_enabled";
    // The second field says whether problems are printed. The one-value enum is unusable yet
    // prints nothing because reporting is off. The option with another id is not the switch at
    // all, so it is unusable and prints no message.
    const Case cases[] = {
        {option(vexo::config::OptionType::Bool, 0), true, true, ""},
        {option(vexo::config::OptionType::Enum, 2), true, true, ""},
        {option(vexo::config::OptionType::Enum, 3), true, false, start + "doesn't have exactly 2 values.\n"},
        {option(vexo::config::OptionType::Enum, 1), false, false, ""},
        {option(vexo::config::OptionType::Number, 0), true, false, start + "is not an enum.\n"},
        {option(vexo::config::OptionType::String, 0), true, false, start + "is not an enum.\n"},
        {other, true, false, ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(renderer::check_texture_pack_option(c.option, c.report), c.usable);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    }
    EXPECT_FALSE(apply()) << "the check queues nothing";
}

}  // namespace
