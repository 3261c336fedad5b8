/*
 * Tests of reading a mod's stored configuration. is_stored_config_of judges whether a parsed
 * document belongs to a mod. parse_mod_config_storage reads the mod's JSON file from the data
 * folder's mod_config directory into a Config, turning to the .bak file when the main file is
 * missing or damaged. The fixture points the data folder at a scratch folder and builds a config
 * with enum, number, string and bool options. The cases show that each stored value of the wrong
 * type leaves its option at the default.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "scratch_folder.hpp"
#include "vexo/config/config.hpp"
#include "vexo/data_folder.hpp"
#include "vexo/mods/stored_config.hpp"

namespace {

using nlohmann::json;
using vexo::config::Value;

// A document is accepted only when it is an object, its mod_id is a string equal to the id with
// matching case, and storage is an object. Extra fields such as the version strings are allowed.
TEST(StoredModConfig, BelongsToTheModOnlyWithItsExactIdAndAStorageObject) {
    const struct {
        const char* document;
        bool accepted;
    } cases[] = {
        {R"({"mod_id": "my_mod", "storage": {}})", true},
        {R"({"mod_id": "my_mod", "storage": {"a": 1}, "mod_version": "9.9.9", "vexo_version": "0.0.1"})", true},
        {R"({"mod_id": "My_Mod", "storage": {}})", false},
        {R"({"mod_id": "other", "storage": {}})", false},
        {R"({"mod_id": 5, "storage": {}})", false},
        {R"({"storage": {}})", false},
        {R"({"mod_id": "my_mod"})", false},
        {R"({"mod_id": "my_mod", "storage": []})", false},
        {R"(["my_mod"])", false},
        {R"("my_mod")", false},
        {R"(7)", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vexo::mods::is_stored_config_of(json::parse(c.document), "my_mod"), c.accepted) << c.document;
    }
}

class StoredModConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The data folder is set before mod_config is created, so each test's files land inside
        // its own scratch folder.
        vexo::set_data_folder(data.path());
        std::filesystem::create_directories(data / "mod_config");
        config.set_id("my_mod");
        config.add_option({"mode", "Mode", "", false, vexo::config::OptionType::Enum,
                           vexo::config::EnumOptionData{{{0, "Off", "Off"}, {1, "On", "On"}}, 0}});
        config.add_number_option("speed", "Speed", "", 0, 10, 1, 0, false, 2.0, false);
        config.add_option({"title", "Title", "", false, vexo::config::OptionType::String,
                           vexo::config::StringOptionData{"none"}});
        config.add_bool_option("flag", "Flag", "", true, false);
    }

    void store(const std::string& name, const std::string& text) { write_file(data / "mod_config" / name, text); }

    ScratchFolder data;
    vexo::config::Config config = vexo::config::Config::make_mod_config();
};

// "on" matches the enum entry "On" ignoring case, giving 1. The string "7" and the number 1 are of
// the wrong type, so speed keeps 2.0 and flag keeps true. The call still succeeds.
TEST_F(StoredModConfigFile, GoodValuesAreReadAndBadOnesFallBackToTheirDefault) {
    store("my_mod.json", R"({"mod_id": "my_mod", "storage": {"mode": "on", "speed": "7", "title": "hi", "flag": 1}})");
    EXPECT_TRUE(vexo::mods::parse_mod_config_storage("my_mod", config));
    EXPECT_EQ(config.get_option_value("mode"), Value(1u)) << "keys match without case";
    EXPECT_EQ(config.get_option_value("speed"), Value(2.0)) << "digits in a string are no number";
    EXPECT_EQ(config.get_option_value("title"), Value("hi"));
    EXPECT_EQ(config.get_option_value("flag"), Value(true)) << "1 is no boolean";
}

TEST_F(StoredModConfigFile, AFileOfAnotherModChangesNothing) {
    // The file names another mod, so the call fails and speed keeps its default of 2.0.
    store("my_mod.json", R"({"mod_id": "someone_else", "storage": {"speed": 9}})");
    EXPECT_FALSE(vexo::mods::parse_mod_config_storage("my_mod", config));
    EXPECT_EQ(config.get_option_value("speed"), Value(2.0));
}

TEST_F(StoredModConfigFile, TheBackupIsReadWhenTheFileIsMissingOrDamaged) {
    // Only the backup exists, so its speed of 4 is read.
    store("my_mod.json.bak", R"({"mod_id": "my_mod", "storage": {"speed": 4}})");
    EXPECT_TRUE(vexo::mods::parse_mod_config_storage("my_mod", config));
    EXPECT_EQ(config.get_option_value("speed"), Value(4.0));

    store("my_mod.json", "{ damaged");
    // Speed is reset to 1.0 first, so reading 4.0 again proves that the backup replaced the
    // damaged main file.
    config.set_option_value("speed", Value(1.0));
    EXPECT_TRUE(vexo::mods::parse_mod_config_storage("my_mod", config));
    EXPECT_EQ(config.get_option_value("speed"), Value(4.0));
}

TEST_F(StoredModConfigFile, NoFileKeepsTheDefaults) {
    // With neither file present, the call succeeds, the defaults stay, and the config is marked
    // loaded.
    EXPECT_TRUE(vexo::mods::parse_mod_config_storage("my_mod", config));
    EXPECT_EQ(config.get_option_value("title"), Value("none"));
    EXPECT_TRUE(config.loaded);
}

}  // namespace
