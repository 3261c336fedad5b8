/*
 * Covers how a Config is written to and read from its JSON file in the data folder. to_json turns
 * values into members by option type. save writes the document through the safe-write steps and
 * keeps the previous file as .bak. load reads the file, falls back to the backup when the file is
 * unusable, and notifies callbacks. General configurations sit in the data folder under their id
 * plus .json, while mod configurations go under mod_config inside an envelope with mod_id,
 * mod_version, storage and vexo_version. vexo::set_safe_write_hook is global and lets a test make
 * one step fail, so each test resets it to nullptr.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "scratch_folder.hpp"
#include "vexo/config/config.hpp"
#include "vexo/data_folder.hpp"
#include "vexo/safe_file_steps.hpp"
#include "vexo/version.hpp"

namespace {

using namespace vexo::config;
namespace fs = std::filesystem;

// The values are 0, 1 and 5, so the stored value of "off" differs from its index 2.
std::vector<EnumValue> speeds() { return {{0, "slow", "Slow"}, {1, "fast", "Fast"}, {5, "off", "Off"}}; }

// zeta (Number, precision 0), alpha (Enum), ratio (Number, precision 2), title (String),
// on (Bool).
void add_options(Config& config) {
    // Precision 0 with default 75.9 is why the file holds 75: integer-precision numbers are
    // written truncated.
    config.add_number_option("zeta", "Zeta", "", 0.0, 100.0, 1.0, 0, false, 75.9, false);
    config.add_enum_option("alpha", "Alpha", "", speeds(), 1, false);
    config.add_number_option("ratio", "Ratio", "", 0.0, 1000.0, 0.01, 2, false, 100.0, false);
    // String options have no helper here, so the Option is built directly with its default in
    // StringOptionData.
    config.add_option(Option{"title", "Title", "", false, OptionType::String, StringOptionData{"none"}});
    config.add_bool_option("on", "On", "", false, false);
}

// requires_apply decides whether set_option_value changes the value at once, or only the pending
// value that apply_changes later commits and saves.
Config general_config(bool requires_apply = false) {
    Config config("General", "general", requires_apply);
    add_options(config);
    return config;
}

Config mod_config(const std::string& id) {
    // A mod config is saved under mod_config with its id as the file name, and its full version
    // string, suffix included, goes into the envelope.
    Config config = Config::make_mod_config();
    config.set_id(id);
    config.set_mod_version("1.4.0-rc1");
    add_options(config);
    return config;
}

class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Both settings are global. The data folder decides where every file below goes, and the
        // project version is what the mod envelope records as vexo_version.
        vexo::set_data_folder(folder.path());
        vexo::set_project_version(vexo::Version{2, 0, 1, ""});
    }

    ScratchFolder folder;
    // Built from folder during member initialisation, so folder must stay declared before it.
    fs::path general_file = folder / "general.json";
};

// The file of general_config() with its defaults.
constexpr const char* default_general_text =
    "{\n"
    "    \"alpha\": \"fast\",\n"
    "    \"on\": false,\n"
    "    \"ratio\": 100.0,\n"
    "    \"title\": \"none\",\n"
    "    \"zeta\": 75\n"
    "}";

TEST_F(ConfigFile, AGeneralConfigurationIsWrittenSortedWithIndentFourAndNoFinalNewline) {
    Config config = general_config();
    // Keys come out sorted, not in the order the options were added.
    ASSERT_TRUE(config.save(config.to_json()));
    EXPECT_EQ(read_file(general_file), default_general_text);
}

TEST_F(ConfigFile, NumbersAreWrittenByPrecision) {
    Config config = general_config();
    config.set_option_value("ratio", Value(75.9));
    // Precision 0 writes an integer truncated toward zero, so -2.9 becomes -2, while precision 2
    // keeps a float.
    config.set_option_value("zeta", Value(-2.9));
    nlohmann::json document = config.to_json();
    EXPECT_TRUE(document["ratio"].is_number_float());
    EXPECT_EQ(document["ratio"].get<double>(), 75.9);
    EXPECT_TRUE(document["zeta"].is_number_integer());
    EXPECT_EQ(document["zeta"].get<int>(), -2);

    // NaN and values outside the 32-bit signed range are all written as -2147483648, even the
    // too-large 3e9.
    for (const double outside : {std::nan(""), 3e9, -2147483649.0}) {
        config.set_option_value("zeta", Value(outside));
        EXPECT_EQ(config.to_json()["zeta"].get<long long>(), -2147483648LL) << outside;
    }
    // 2147483647.5 truncates to 2147483647, which is still in range.
    config.set_option_value("zeta", Value(2147483647.5));
    EXPECT_EQ(config.to_json()["zeta"].get<long long>(), 2147483647LL);
}

TEST_F(ConfigFile, AnEnumValueWithoutEntryIsLeftOutAndReadsBackAsTheDefault) {
    Config config = general_config();
    // 3 is not a value in speeds(), so there is no key to write and the member is dropped; loading
    // then finds it missing and uses the default 1.
    config.set_option_value("alpha", Value(3u));
    ASSERT_TRUE(config.save(config.to_json()));
    EXPECT_FALSE(nlohmann::json::parse(read_file(general_file)).contains("alpha"));

    Config reread = general_config();
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.get_option_value("alpha"), Value(1u));
}

TEST_F(ConfigFile, ValuesRoundTripExactly) {
    Config config = general_config(true);
    // 0.1 + 0.2 has no short decimal form, so any lossy write would show up here.
    config.set_option_value("ratio", Value(0.1 + 0.2));
    config.set_option_value("alpha", Value(5u));
    config.set_option_value("title", Value("caf\xC3\xA9 \"quoted\""));
    config.set_option_value("on", Value(true));
    config.set_option_value("zeta", Value(12.0));
    // With requires_apply set, apply_changes commits the pending values and saves, leaving nothing
    // pending.
    ASSERT_TRUE(config.apply_changes());
    EXPECT_FALSE(config.has_pending_changes());

    Config reread = general_config(true);
    ASSERT_TRUE(reread.load());
    for (const char* id : {"ratio", "alpha", "title", "on", "zeta"}) {
        EXPECT_EQ(reread.get_option_value(id), config.get_option_value(id)) << id;
        // After the load, the pending values match the committed ones.
        EXPECT_EQ(reread.get_pending_value(id), config.get_option_value(id)) << id;
    }
    EXPECT_TRUE(reread.loaded);
}

TEST_F(ConfigFile, MembersOfTheWrongKindOrMissingGiveDefaults) {
    // Values set before load don't survive it. A member of the wrong kind, or a missing one, gives
    // the default, so title drops "changed" for "none". The integer 3 counts as a number and reads
    // as 3.0.
    write_file(general_file, R"({"zeta": "12", "on": 1, "alpha": "FAST", "ratio": 3, "extra": true})");
    Config config = general_config();
    config.set_option_value("alpha", Value(0u));
    config.set_option_value("title", Value("changed"));
    ASSERT_TRUE(config.load());
    EXPECT_EQ(config.get_option_value("zeta"), Value(75.9));
    EXPECT_EQ(config.get_option_value("on"), Value(false));
    EXPECT_EQ(config.get_option_value("alpha"), Value(1u));
    EXPECT_EQ(config.get_option_value("ratio"), Value(3.0));
    EXPECT_EQ(config.get_option_value("title"), Value("none"));

    // An unknown enum key gives the default, and an integer too large for a signed 64-bit value
    // still reads as a double.
    write_file(general_file, R"({"alpha": "medium", "ratio": 18446744073709551615})");
    ASSERT_TRUE(config.load());
    EXPECT_EQ(config.get_option_value("alpha"), Value(1u));
    EXPECT_EQ(config.get_option_value("ratio"), Value(18446744073709551615.0));
}

TEST_F(ConfigFile, AnUnreadableFileFallsBackToTheBackupWithoutRewritingIt) {
    const std::string backup = R"({"title": "from backup"})";
    // Torn JSON and documents that aren't objects are all unusable, so each load takes the
    // backup's values.
    for (const std::string broken : {"{\"title\": ", "[1, 2]", "\"text\"", "null", "42"}) {
        write_file(general_file, broken);
        write_file(folder / "general.json.bak", backup);
        Config config = general_config();
        ASSERT_TRUE(config.load());
        EXPECT_EQ(config.get_option_value("title"), Value("from backup")) << broken;
        // The unusable file stays as it was, so loading writes nothing.
        EXPECT_EQ(read_file(general_file), broken);
    }
}

TEST_F(ConfigFile, WithNeitherFileAGeneralConfigurationWritesItsDefaults) {
    Config config = general_config(true);
    config.set_option_value("title", Value("pending"));
    int saves = 0;
    config.on_save_callback = [&] { ++saves; };
    bool loaded_callback = false;
    config.on_load_callback = [&] { loaded_callback = true; };

    // With neither file present, load resets to the defaults, pending value included, and saves
    // them once. on_load_callback isn't called because nothing was read.
    ASSERT_TRUE(config.load());
    EXPECT_EQ(config.get_pending_value("title"), Value("none"));
    EXPECT_FALSE(config.has_pending_changes());
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(loaded_callback);
    EXPECT_TRUE(config.loaded);
    EXPECT_EQ(read_file(general_file), default_general_text);
}

TEST_F(ConfigFile, LoadingNotifiesEveryOptionEvaluatesRulesAndClearsUpdates) {
    write_file(general_file, R"({"on": true, "alpha": "off"})");
    Config config = general_config();
    // title (index 3) is disabled while on is true, and the file sets on to true.
    config.add_disabled_dependency("title", "on", {Value(true)});
    std::vector<OptionChangeContext> contexts;
    config.add_option_change_callback("zeta", [&](const Value& new_value, const Value& old_value,
                                                  OptionChangeContext context) {
        // A load reports each option once with context Load, passing the same new and old value.
        EXPECT_EQ(new_value, old_value);
        contexts.push_back(context);
    });
    bool loaded_callback = false;
    config.on_load_callback = [&] { loaded_callback = true; };

    ASSERT_TRUE(config.load());
    EXPECT_EQ(contexts, std::vector<OptionChangeContext>{OptionChangeContext::Load});
    EXPECT_TRUE(config.is_option_disabled(3));
    // Updates queued during the load are cleared before it returns.
    EXPECT_TRUE(config.queued_updates.empty());
    EXPECT_TRUE(loaded_callback);
    // The file's "off" loads as its value 5, not its index.
    EXPECT_EQ(config.get_option_value("alpha"), Value(5u));
}

TEST_F(ConfigFile, SavingKeepsThePreviousVersionAsBackup) {
    Config config = general_config();
    int saves = 0;
    config.on_save_callback = [&] { ++saves; };
    ASSERT_TRUE(config.apply_changes());
    // The first save has no earlier file, so it makes no backup.
    EXPECT_FALSE(fs::exists(folder / "general.json.bak"));
    const std::string first = read_file(general_file);

    config.set_option_value("on", Value(true));
    ASSERT_TRUE(config.apply_changes());
    // The second save keeps the first file's contents as .bak.
    EXPECT_EQ(read_file(folder / "general.json.bak"), first);
    EXPECT_NE(read_file(general_file), first);
    EXPECT_EQ(saves, 2);
}

TEST_F(ConfigFile, AFailedReplaceIsReportedAndKeepsTheSavedFile) {
    Config config = general_config();
    ASSERT_TRUE(config.apply_changes());
    const std::string saved = read_file(general_file);
    bool called = false;
    config.on_save_callback = [&] { called = true; };

    // The hook is asked before each step. Returning false for Replace stops the save before the
    // new file takes the old one's place.
    vexo::set_safe_write_hook([](vexo::SafeWriteStep step) { return step != vexo::SafeWriteStep::Replace; });
    config.set_option_value("title", Value("lost"));
    const bool result = config.apply_changes();
    vexo::set_safe_write_hook(nullptr);

    EXPECT_FALSE(result);
    // on_save_callback runs even when the save fails.
    EXPECT_TRUE(called);
    EXPECT_EQ(read_file(general_file), saved);
}

TEST_F(ConfigFile, ADamagedFileNeverReplacesTheGoodBackup) {
    // The user's settings survive only in the backup; the file itself is torn.
    const std::string torn = "{\"title\": \"tor";
    write_file(general_file, torn);
    write_file(folder / "general.json.bak", R"({"title": "kept"})");
    Config config = general_config();
    ASSERT_TRUE(config.load());
    ASSERT_EQ(config.get_option_value("title"), Value("kept"));

    // A save cut short right before its new file is installed ...
    vexo::set_safe_write_hook([](vexo::SafeWriteStep step) { return step != vexo::SafeWriteStep::Replace; });
    config.set_option_value("on", Value(true));
    // Stderr is captured to check the message that names where the damaged file was moved.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(config.apply_changes());
    vexo::set_safe_write_hook(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();

    // ... still leaves the settings readable, and the damaged file is kept aside.
    Config reread = general_config();
    // The reread finds the good values in the backup, while the torn contents sit aside as
    // .damaged.
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.get_option_value("title"), Value("kept"));
    EXPECT_EQ(read_file(folder / "general.json.damaged"), torn);
    EXPECT_NE(err.find("general.json.damaged"), std::string::npos) << err;

    // The next save that goes through keeps the good backup too.
    ASSERT_TRUE(reread.apply_changes());
    // A save that succeeds doesn't rotate the torn contents into .bak; the backup still holds the
    // good text.
    EXPECT_EQ(read_file(folder / "general.json.bak"), R"({"title": "kept"})");
}

TEST_F(ConfigFile, AConfigurationBehindALinkIsSavedAndBackedUpBesideItsTarget) {
    fs::create_directory(folder / "dotfiles");
    const fs::path target = folder / "dotfiles" / "general.json";
    write_file(target, R"({"title": "linked"})");
    // general.json is a relative link into dotfiles.
    fs::create_symlink("dotfiles/general.json", general_file);

    Config config = general_config();
    ASSERT_TRUE(config.load());
    config.set_option_value("on", Value(true));
    ASSERT_TRUE(config.apply_changes());
    // Saving writes into the target and leaves the link in place, with the backup beside the
    // target rather than beside the link.
    EXPECT_TRUE(fs::is_symlink(general_file));
    EXPECT_EQ(nlohmann::json::parse(read_file(target)).at("on"), true);
    EXPECT_EQ(read_file(folder / "dotfiles" / "general.json.bak"), R"({"title": "linked"})");

    // Tearing the target shows that load also looks for the backup next to the target.
    write_file(target, "torn");
    Config reread = general_config();
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.get_option_value("title"), Value("linked")) << "the backup is found through the link";
}

TEST_F(ConfigFile, SavingIntoAMissingFolderFailsAndStillCallsBack) {
    Config config = mod_config("my_mod");
    bool called = false;
    config.on_save_callback = [&] { called = true; };
    // mod_config doesn't exist here, so the save fails. It doesn't create the folder, but it still
    // calls back.
    EXPECT_FALSE(config.save(config.to_json()));
    EXPECT_TRUE(called);
    EXPECT_FALSE(fs::exists(folder / "mod_config"));
}

TEST_F(ConfigFile, AModConfigurationIsWrappedInItsEnvelope) {
    fs::create_directory(folder / "mod_config");
    Config config = mod_config("my_mod");
    config.set_option_value("title", Value("mine"));
    // The options sit inside storage, and vexo_version comes from set_project_version in SetUp.
    ASSERT_TRUE(config.save(config.to_json()));

    EXPECT_EQ(read_file(folder / "mod_config" / "my_mod.json"),
              "{\n"
              "    \"mod_id\": \"my_mod\",\n"
              "    \"mod_version\": \"1.4.0-rc1\",\n"
              "    \"storage\": {\n"
              "        \"alpha\": \"fast\",\n"
              "        \"on\": false,\n"
              "        \"ratio\": 100.0,\n"
              "        \"title\": \"mine\",\n"
              "        \"zeta\": 75\n"
              "    },\n"
              "    \"vexo_version\": \"2.0.1\"\n"
              "}");

    Config reread = mod_config("my_mod");
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.get_option_value("title"), Value("mine"));
}

// What the mod system passes when it loads a mod's configuration.
JsonValidator validator_for(const std::string& mod_id) {
    // Accepts a document only if mod_id is a string equal to the expected id and storage is an
    // object; other members, such as mod_version, may be present or missing.
    return [mod_id](nlohmann::json& document) {
        const auto id = document.find("mod_id");
        const auto storage = document.find("storage");
        return id != document.end() && id->is_string() && *id == mod_id && storage != document.end() &&
               storage->is_object();
    };
}

TEST_F(ConfigFile, AValidatorRefusalChangesNothing) {
    fs::create_directory(folder / "mod_config");
    write_file(folder / "mod_config" / "my_mod.json",
               R"({"mod_id": "other_mod", "mod_version": "1.0.0", "storage": {"title": "theirs"}})");
    Config config = mod_config("my_mod");
    // A refused document leaves the defaults in place and loaded false, and load reports failure.
    EXPECT_FALSE(config.load(validator_for("my_mod")));
    EXPECT_EQ(config.get_option_value("title"), Value("none"));
    EXPECT_FALSE(config.loaded);

    // The document still passes without mod_version.
    write_file(folder / "mod_config" / "my_mod.json", R"({"mod_id": "my_mod", "storage": {"title": "ours"}})");
    EXPECT_TRUE(config.load(validator_for("my_mod")));
    EXPECT_EQ(config.get_option_value("title"), Value("ours"));
}

TEST_F(ConfigFile, AModConfigurationWithoutAnObjectStorageFallsBackAndNeverWritesDefaults) {
    fs::create_directory(folder / "mod_config");
    const fs::path file = folder / "mod_config" / "my_mod.json";
    write_file(file, R"({"mod_id": "my_mod", "storage": [1]})");
    write_file(folder / "mod_config" / "my_mod.json.bak", R"({"mod_id": "my_mod", "storage": {"on": true}})");
    Config config = mod_config("my_mod");
    // storage as an array fails the validator, so load uses the backup.
    ASSERT_TRUE(config.load(validator_for("my_mod")));
    EXPECT_EQ(config.get_option_value("on"), Value(true));

    Config fresh = mod_config("fresh_mod");
    // A mod config with neither file loads its defaults but, unlike a general one, writes no file.
    ASSERT_TRUE(fresh.load(validator_for("fresh_mod")));
    EXPECT_TRUE(fresh.loaded);
    EXPECT_FALSE(fs::exists(folder / "mod_config" / "fresh_mod.json"));
}

TEST_F(ConfigFile, AnIdThatIsNotASafeFileNameTouchesNoFile) {
    fs::create_directory(folder / "mod_config");
    write_file(folder / "escaped.json", R"({"title": "outside"})");
    // An id with dots and a separator is not used as a file name. load succeeds with the defaults
    // without reading escaped.json, save fails, and file_path is empty.
    Config config = mod_config("../escaped");
    EXPECT_TRUE(config.load());
    EXPECT_EQ(config.get_option_value("title"), Value("none"));
    EXPECT_FALSE(config.save(config.to_json()));
    EXPECT_EQ(read_file(folder / "escaped.json"), R"({"title": "outside"})");
    EXPECT_TRUE(config.file_path().empty());
}

TEST_F(ConfigFile, PerOptionReadersAndWritersReplaceTheDefaultForms) {
    Config config = general_config();
    // The writer stores the bool as a string. It dereferences if_bool, so it relies on "on"
    // holding a Bool.
    config.set_option_json_writer("on", [](const Value& value) {
        return nlohmann::json(*value.if_bool() ? "yes" : "no");
    });
    config.set_option_json_reader("on", [](const nlohmann::json& member) {
        return Value(member.is_string() && member == "yes");
    });
    config.set_option_value("on", Value(true));
    EXPECT_EQ(config.to_json()["on"], "yes");
    ASSERT_TRUE(config.save(config.to_json()));

    // Setting false before the load proves that the true comes from the file, through the reader.
    config.set_option_value("on", Value(false));
    ASSERT_TRUE(config.load());
    EXPECT_EQ(config.get_option_value("on"), Value(true));
}

}  // namespace
