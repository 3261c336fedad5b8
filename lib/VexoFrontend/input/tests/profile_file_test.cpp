/*
 * Exercises loading and saving the controls file through load_input_profiles and
 * save_input_profiles, then checks the profile table, the bindings and the controller entries that
 * result. The ProfileFile fixture gives every case a fresh folder named after the case. Its
 * helpers write and read files and compare slots 0 and 1 of a profile with the device defaults or
 * with empty bindings. The cases cover a missing file, unversioned forms, versioned files with bad
 * elements, falling back to the .bak backup, a byte-exact round trip, a profile table filled past
 * its capacity, and a failed write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "vexoinput/controller_identity.hpp"
#include "vexoinput/controller_profiles.hpp"
#include "vexoinput/default_mappings.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/profile_file.hpp"
#include "vexoinput/profiles.hpp"

// CTest runs each case in a process of its own: every case loads into empty tables.
namespace {

using nlohmann::json;
using vexoinput::DeviceKind;
using vexoinput::GameInput;
using vexoinput::InputBinding;
using vexoinput::InputType;

// Indices the single-player keyboard and controller profiles are expected to hold after any load;
// profiles listed in a file start at index 2.
constexpr std::int32_t profile_keyboard_sp = 0;
constexpr std::int32_t profile_controller_sp = 1;

// Fixture giving each case its own folder and controls.json path. Nothing is written until a case
// calls write, so a load first sees a missing file.
class ProfileFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the running case's name so cases never share files; remove_all
        // first clears anything left from an earlier run of the same case.
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("controls_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        path = folder / "controls.json";
    }

    void TearDown() override { std::filesystem::remove_all(folder); }

    // The temporary ofstream truncates the file and closes it at the end of the statement, so the
    // text is on disk before the next call reads it.
    static void write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

    static std::string read(const std::filesystem::path& file) {
        std::ostringstream text;
        // Copies the whole file buffer into the string; a file that cannot be opened yields an
        // empty string.
        text << std::ifstream(file).rdbuf();
        return text.str();
    }

    static InputBinding binding(std::int32_t profile, GameInput input, std::uint32_t index) {
        return vexoinput::get_input_binding(profile, input, index);
    }

    // The first two defaults of every input, empty where there are fewer.
    static bool holds_defaults(std::int32_t profile, DeviceKind kind) {
        // Walks every GameInput by index up to game_input_count; only slots 0 and 1 are compared.
        for (std::size_t input = 0; input < vexoinput::game_input_count; ++input) {
            const auto game_input = static_cast<GameInput>(input);
            const auto& defaults = vexoinput::get_default_mapping(kind, game_input);
            for (std::uint32_t index = 0; index < 2; ++index) {
                // Example: an input with one default expects that default in slot 0 and an empty
                // binding in slot 1; an input with no defaults expects both slots empty.
                const InputBinding expected = index < defaults.size() ? defaults[index] : InputBinding{};
                if (binding(profile, game_input, index) != expected) return false;
            }
        }
        return true;
    }

    // True when slots 0 and 1 of every input equal the default-constructed InputBinding; used for
    // profiles a load is expected not to fill.
    static bool is_empty(std::int32_t profile) {
        for (std::size_t input = 0; input < vexoinput::game_input_count; ++input) {
            for (std::uint32_t index = 0; index < 2; ++index) {
                if (binding(profile, static_cast<GameInput>(input), index) != InputBinding{}) return false;
            }
        }
        return true;
    }

    // A versioned file with one custom controller profile "pad" of the given mappings.
    static std::string versioned(const json& mappings, const json& controllers = json::array()) {
        // Version 3 marks the versioned form; the single profile is a custom Controller profile,
        // and the controllers list is empty unless one is passed.
        return json{{"version", 3},
                    {"profiles", {{{"key", "pad"}, {"name", "Pad"}, {"device", "Controller"}, {"custom", true}, {"mappings", mappings}}}},
                    {"controllers", controllers}}
            .dump();
    }

    // The backup sits beside the file, with .bak appended to the full file name.
    std::filesystem::path backup() const { return folder / "controls.json.bak"; }

    std::filesystem::path folder;
    std::filesystem::path path;
};

// A case per process: each form is loaded into empty tables.
class UnversionedProfileFile : public ProfileFile, public ::testing::WithParamInterface<const char*> {};

// With nothing on disk, the load reports false but still builds the two single-player profiles
// with their defaults and points player 0 at them.
TEST_F(ProfileFile, WithoutFileOrBackupTheSinglePlayerProfilesTakeTheirDefaults) {
    EXPECT_FALSE(vexoinput::load_input_profiles(path));
    EXPECT_EQ(vexoinput::get_sp_keyboard_profile(), profile_keyboard_sp);
    EXPECT_EQ(vexoinput::get_sp_controller_profile(), profile_controller_sp);
    EXPECT_EQ(vexoinput::get_player_profile(0, DeviceKind::Keyboard), profile_keyboard_sp);
    EXPECT_EQ(vexoinput::get_player_profile(0, DeviceKind::Controller), profile_controller_sp);
    EXPECT_TRUE(holds_defaults(profile_keyboard_sp, DeviceKind::Keyboard));
    EXPECT_TRUE(holds_defaults(profile_controller_sp, DeviceKind::Controller));
    EXPECT_EQ(vexoinput::get_input_profile_count(), 2);
}

// Every unversioned form loads as a success and leaves both single-player profiles on their full
// defaults, with no extra profiles.
TEST_P(UnversionedProfileFile, FillsBothSinglePlayerProfilesWithDefaults) {
    write(path, GetParam());
    EXPECT_TRUE(vexoinput::load_input_profiles(path));
    EXPECT_TRUE(holds_defaults(profile_keyboard_sp, DeviceKind::Keyboard));
    EXPECT_TRUE(holds_defaults(profile_controller_sp, DeviceKind::Controller));
    EXPECT_EQ(vexoinput::get_input_profile_count(), 2);
}

// A JSON array, an empty object, and an object with wrongly typed members followed by more text.
INSTANTIATE_TEST_SUITE_P(Forms, UnversionedProfileFile,
                         ::testing::Values("[1, 2]", "{}", R"({"keyboard": {}, "controller": 5} {"version": 3})"));

// Only the keyboard member is given. A takes the file's binding, B's empty array leaves B empty
// rather than defaulted, the unlisted Z keeps its default, and the controller profile keeps full
// defaults.
TEST_F(ProfileFile, AnUnversionedKeyboardMemberFillsPartly) {
    write(path, R"({"keyboard": {"A": [{"input_type": 1, "input_id": 4}], "B": []}})");
    EXPECT_TRUE(vexoinput::load_input_profiles(path));
    // An input_type of 1 is expected to load as InputType::Keyboard.
    EXPECT_EQ(binding(profile_keyboard_sp, GameInput::A, 0), (InputBinding{InputType::Keyboard, 4}));
    EXPECT_EQ(binding(profile_keyboard_sp, GameInput::B, 0), InputBinding{}) << "[] leaves the bindings as they were";
    EXPECT_EQ(binding(profile_keyboard_sp, GameInput::Z, 0), vexoinput::get_default_mapping(DeviceKind::Keyboard, GameInput::Z)[0]);
    EXPECT_TRUE(holds_defaults(profile_controller_sp, DeviceKind::Controller));
}

// Binding fields are read as numbers. For A, input_type 3.9 with input_id true loads as
// ControllerButton with id 1, and the third element is dropped because only two slots exist. For
// L, a boolean input_type empties the binding, while a boolean input_id counts as 1.
TEST_F(ProfileFile, VersionedBindingsAreReadAsNumbers) {
    const json mappings = {
        {"A", {{{"input_type", 3.9}, {"input_id", true}}, {{"input_type", 4}, {"input_id", -6}}, {{"input_type", 1}, {"input_id", 9}}}},
        {"B", 5},
        {"Z", json::array()},
        {"L", {{{"input_type", true}, {"input_id", 2}}}},
    };
    write(path, versioned(mappings));
    EXPECT_TRUE(vexoinput::load_input_profiles(path));
    // pad is the first profile from the file, so it follows the two single-player profiles at
    // index 2.
    const std::int32_t pad = vexoinput::find_input_profile("pad");
    ASSERT_EQ(pad, 2);
    EXPECT_EQ(vexoinput::get_input_profile_name(pad), "Pad");
    EXPECT_TRUE(vexoinput::is_input_profile_custom(pad));
    EXPECT_EQ(binding(pad, GameInput::A, 0), (InputBinding{InputType::ControllerButton, 1}));
    EXPECT_EQ(binding(pad, GameInput::A, 1), (InputBinding{InputType::ControllerAxis, -6})) << "a third element is ignored";
    const auto& b_defaults = vexoinput::get_default_mapping(DeviceKind::Controller, GameInput::B);
    // B holds 5 instead of an array, so B takes the controller defaults; Z's empty array gives
    // empty slots; START is absent, so it also takes the defaults.
    EXPECT_EQ(binding(pad, GameInput::B, 0), b_defaults[0]) << "a value that is not an array gives the defaults";
    EXPECT_EQ(binding(pad, GameInput::Z, 0), InputBinding{});
    EXPECT_EQ(binding(pad, GameInput::L, 0), InputBinding{}) << "a boolean type is not a number";
    EXPECT_EQ(binding(pad, GameInput::START, 0), vexoinput::get_default_mapping(DeviceKind::Controller, GameInput::START)[0])
        << "a missing identifier gives the defaults";
    // Unlike an unversioned file, a versioned file leaves profiles it does not list empty rather
    // than defaulted.
    EXPECT_TRUE(is_empty(profile_keyboard_sp)) << "a versioned file fills only the profiles it lists";
}

// A version other than 3 still loads as versioned. The expectations: a repeated key keeps the
// first entry's name but takes the later entry's bindings and kind. Entries without a device or
// without a name create no profile. A built-in key keeps its built-in name but takes the file's
// bindings. A profile with no mappings gets full defaults.
TEST_F(ProfileFile, ProfileElementsVersionsAndControllers) {
    const json a_binding = {{"A", {{{"input_type", 1}, {"input_id", 4}}}}};
    const json document = {
        {"version", 99},
        {"profiles",
         {
             {{"key", "mouse"}, {"name", "Mouse"}, {"device", "Mouse"}, {"mappings", a_binding}},
             {{"key", "kindless"}, {"name", "Kindless"}, {"mappings", a_binding}},
             {{"key", "nameless"}, {"device", "Keyboard"}},
             {{"key", "profile_keyboard_sp"}, {"name", "Renamed"}, {"device", "Keyboard"}, {"mappings", a_binding}},
             {{"key", "mouse"}, {"name", "Again"}, {"device", "Controller"}, {"mappings", {{"A", {{{"input_type", 3}, {"input_id", 2}}}}}}},
             {{"key", "whole"}, {"name", "Whole"}, {"device", "Keyboard"}},
         }},
        {"controllers",
         {
             {{"guid", {{"serial", "S"}, {"vendor", 1}, {"product", 2}, {"version", 3}, {"crc16", 4}}}, {"profile", "nowhere"}},
             {{"guid", {{"serial", ""}, {"vendor", 5}, {"product", 6}, {"version", 7}, {"crc16", 8}}}, {"profile", "profile_controller_sp"}},
         }},
    };
    write(path, document.dump());
    EXPECT_TRUE(vexoinput::load_input_profiles(path));

    const std::int32_t mouse = vexoinput::find_input_profile("mouse");
    // The first "mouse" entry names a Mouse device, yet the profile is expected to end as a
    // Controller profile named "Mouse" with the second entry's binding.
    EXPECT_EQ(vexoinput::get_input_profile_kind(mouse), DeviceKind::Controller);
    EXPECT_EQ(vexoinput::get_input_profile_name(mouse), "Mouse") << "a repeated key keeps the first name";
    EXPECT_EQ(binding(mouse, GameInput::A, 0), (InputBinding{InputType::ControllerButton, 2})) << "and takes the bindings";
    EXPECT_EQ(vexoinput::find_input_profile("kindless"), vexoinput::no_profile);
    EXPECT_EQ(vexoinput::find_input_profile("nameless"), vexoinput::no_profile);
    EXPECT_EQ(vexoinput::get_input_profile_name(profile_keyboard_sp), "Keyboard (SP)");
    EXPECT_EQ(binding(profile_keyboard_sp, GameInput::A, 0), (InputBinding{InputType::Keyboard, 4}));
    EXPECT_TRUE(holds_defaults(vexoinput::find_input_profile("whole"), DeviceKind::Keyboard)) << "no mappings: full defaults";

    const auto entries = vexoinput::get_controller_profile_entries();
    ASSERT_EQ(entries.size(), 1u) << "a profile key the file does not define is skipped";
    EXPECT_EQ(entries[0].profile, profile_controller_sp);
    // The stored entry's hash is derived from vendor, product, version and crc16, here
    // controller_guid_hash(5, 6, 7, 8); the entry pointing at the undefined key "nowhere" is
    // dropped.
    EXPECT_EQ(entries[0].guid.hash, vexoinput::controller_guid_hash(5, 6, 7, 8));
}

// Wrongly typed or out-of-range elements are skipped one by one. These include a non-object
// profile, a numeric key, and a custom flag given as a string. The pad's bindings hold a string
// element, an id beyond the 32-bit range, a negative type, a missing field, a string type and a
// type of 1e12. The controllers include a bare string, a guid without crc16, a numeric serial and
// a negative vendor.
TEST_F(ProfileFile, ElementsOfAWrongTypeOrRangeAreSkipped) {
    const json good = {{"input_type", 1}, {"input_id", 4}};
    const json document = {
        {"version", 3},
        {"profiles",
         {
             7,
             {{"key", 12}, {"name", "Number key"}, {"device", "Keyboard"}},
             {{"key", "flagged"}, {"name", "Flag"}, {"device", "Keyboard"}, {"custom", "yes"}},
             {{"key", "pad"},
              {"name", "Pad"},
              {"device", "Controller"},
              {"mappings",
               {{"A", {"not a binding", good}},
                {"B", {{{"input_type", 1}, {"input_id", 4294967296LL}}, {{"input_type", -1}, {"input_id", 3}}}},
                {"Z", {{{"input_type", 1}}, {{"input_id", 3}}}},
                {"L", {{{"input_type", "1"}, {"input_id", 3}}, {{"input_type", 1e12}, {"input_id", 3}}}}}}},
         }},
        {"controllers",
         {
             "pad",
             {{"guid", {{"serial", "S"}, {"vendor", 1}, {"product", 2}, {"version", 3}}}, {"profile", "pad"}},
             {{"guid", {{"serial", 5}, {"vendor", 1}, {"product", 2}, {"version", 3}, {"crc16", 4}}}, {"profile", "pad"}},
             {{"guid", {{"serial", ""}, {"vendor", -1}, {"product", 2}, {"version", 3}, {"crc16", 4}}}, {"profile", "pad"}},
             {{"guid", {{"serial", ""}, {"vendor", 1}, {"product", 2}, {"version", 3}, {"crc16", 4}}}, {"profile", "pad"}},
         }},
    };
    write(path, document.dump());
    EXPECT_TRUE(vexoinput::load_input_profiles(path));
    EXPECT_EQ(vexoinput::find_input_profile("flagged"), vexoinput::no_profile);
    EXPECT_EQ(vexoinput::get_input_profile_count(), 3) << "only pad joins the built-in profiles";
    const std::int32_t pad = vexoinput::find_input_profile("pad");
    // A string in slot 0 leaves that slot empty while the good element keeps its position in slot
    // 1.
    EXPECT_EQ(binding(pad, GameInput::A, 0), InputBinding{});
    EXPECT_EQ(binding(pad, GameInput::A, 1), (InputBinding{InputType::Keyboard, 4}));
    for (const GameInput input : {GameInput::B, GameInput::Z, GameInput::L}) {
        for (std::uint32_t index : {0u, 1u}) EXPECT_EQ(binding(pad, input, index), InputBinding{});
    }
    const auto entries = vexoinput::get_controller_profile_entries();
    ASSERT_EQ(entries.size(), 1u);
    // Only the last controller entry is complete and in range, so it is the one entry kept, with
    // hash controller_guid_hash(1, 2, 3, 4).
    EXPECT_EQ(entries[0].guid.hash, vexoinput::controller_guid_hash(1, 2, 3, 4));
}

// The main file has a version but no profiles, so the load reads the backup instead and reports
// success with the backup's pad binding.
TEST_F(ProfileFile, AVersionedFileWithoutProfilesFallsBackToItsBackup) {
    write(backup(), versioned({{"A", {{{"input_type", 3}, {"input_id", 7}}}}}));
    write(path, R"({"version": 3, "controllers": []})");
    EXPECT_TRUE(vexoinput::load_input_profiles(path));
    EXPECT_EQ(binding(vexoinput::find_input_profile("pad"), GameInput::A, 0), (InputBinding{InputType::ControllerButton, 7}));

    const std::string good_backup = read(backup());
    // Saving then writes a complete file with profiles, and the backup keeps its earlier content
    // instead of receiving the damaged file.
    EXPECT_TRUE(vexoinput::save_input_profiles(path));
    EXPECT_EQ(read(backup()), good_backup) << "the damaged file does not replace the good backup";
    EXPECT_TRUE(json::parse(read(path)).contains("profiles"));
}

// Here profiles is an object rather than an array and no backup exists. The load fails, and both
// single-player profiles fall back to defaults, unlike the empty keyboard profile in a versioned
// load that succeeds.
TEST_F(ProfileFile, AVersionedFileWithoutProfilesAndNoBackupGivesTheDefaults) {
    write(path, R"({"version": 3, "profiles": {}})");
    EXPECT_FALSE(vexoinput::load_input_profiles(path));
    EXPECT_TRUE(holds_defaults(profile_keyboard_sp, DeviceKind::Keyboard));
    EXPECT_TRUE(holds_defaults(profile_controller_sp, DeviceKind::Controller));
}

// The document is built with dump(4), which uses nlohmann's sorted object keys and four-space
// indentation. Saving must reproduce it byte for byte, and the backup must equal the file as it
// was before the save.
TEST_F(ProfileFile, SavingAfterLoadingWritesTheSameFileSortedAndIndented) {
    json profiles = json::array();
    const auto profile = [](const std::string& key, const std::string& name, const char* device, bool custom, std::int32_t shift) {
        json mappings = json::object();
        for (std::size_t input = 0; input < vexoinput::game_input_count; ++input) {
            // The shifts 1, 30 and 60 give each profile distinct ids; for example, input 0 of
            // "mine" gets input_type 4 with input_id -60, and slot 1 is written as type 0, id 0.
            const auto id = static_cast<std::int32_t>(input) + shift;
            mappings[vexoinput::game_input_identifier(static_cast<GameInput>(input))] = {
                {{"input_type", 4}, {"input_id", -id}}, {{"input_type", 0}, {"input_id", 0}}};
        }
        return json{{"key", key}, {"name", name}, {"device", device}, {"custom", custom}, {"mappings", mappings}};
    };
    profiles.push_back(profile("profile_keyboard_sp", "Keyboard (SP)", "Keyboard", false, 1));
    profiles.push_back(profile("profile_controller_sp", "Controller (SP)", "Controller", false, 30));
    profiles.push_back(profile("mine", "Mine", "Keyboard", true, 60));
    const auto controller = [](std::uint32_t vendor, const char* profile_key) {
        return json{{"guid", {{"serial", "X"}, {"vendor", vendor}, {"product", 2}, {"version", 3}, {"crc16", 4}}},
                    {"profile", profile_key}};
    };
    const json document = {{"version", 3},
                           {"profiles", profiles},
                           {"controllers", {controller(10, "mine"), controller(11, "profile_controller_sp")}}};
    const std::string original = document.dump(4);
    write(path, original);

    ASSERT_TRUE(vexoinput::load_input_profiles(path));
    ASSERT_TRUE(vexoinput::save_input_profiles(path));
    EXPECT_EQ(read(path), original);
    EXPECT_EQ(read(backup()), original);
    // Confirms the expected text nests with four-space indentation, so the byte comparison above
    // covers that layout.
    EXPECT_NE(original.find("\n    \"controllers\": [\n        {\n            \"guid\""), std::string::npos);
}

// The profile table holds 65,536 profiles, the two single-player profiles among them. Each
// case lists this many profiles of its own in the file.
constexpr std::int32_t profile_table_capacity = 65536;

// Parameter: how many custom profiles the file lists ahead of the trailing built-in entry.
class CrowdedProfileFile : public ProfileFile, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(CrowdedProfileFile, KeepsTheProfilesThatFitAndSaysOnceThatOthersWereLeftOut) {
    const std::int32_t listed = GetParam();
    json profiles = json::array();
    // Keys p0, p1, and so on; each fitted profile p(n) lands at index n + 2.
    for (std::int32_t n = 0; n < listed; ++n) {
        profiles.push_back(
            {{"key", "p" + std::to_string(n)}, {"name", "P"}, {"device", "Controller"}, {"custom", true}});
    }
    // Bindings for a profile that exists already still apply once the table is full.
    profiles.push_back({{"key", "profile_keyboard_sp"},
                        {"name", "Keyboard (SP)"},
                        {"device", "Keyboard"},
                        {"mappings", {{"A", {{{"input_type", 1}, {"input_id", 4}}}}}}});
    const auto controller = [](std::uint32_t vendor, const std::string& profile_key) {
        return json{{"guid", {{"serial", ""}, {"vendor", vendor}, {"product", 2}, {"version", 3}, {"crc16", 4}}},
                    {"profile", profile_key}};
    };
    // The second controller entry points at the last listed profile, which exists only if every
    // listed profile fit.
    const std::string last_key = "p" + std::to_string(listed - 1);
    write(path,
          json{{"version", 3}, {"profiles", profiles}, {"controllers", {controller(1, "p0"), controller(2, last_key)}}}
              .dump());

    // Stderr is captured so the "[input] " messages can be counted.
    testing::internal::CaptureStderr();
    bool loaded = false;
    EXPECT_NO_THROW(loaded = vexoinput::load_input_profiles(path));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(loaded);

    // Two slots go to the single-player profiles. Example: listed 65537 gives kept 65534 and a
    // count of 65536, p65533 sits at index 65535, and p65534 is absent.
    const std::int32_t kept = std::min(listed, profile_table_capacity - 2);
    EXPECT_EQ(vexoinput::get_input_profile_count(), 2 + kept);
    EXPECT_EQ(vexoinput::find_input_profile("p" + std::to_string(kept - 1)), 1 + kept);
    EXPECT_EQ(vexoinput::find_input_profile("p" + std::to_string(kept)), vexoinput::no_profile);
    EXPECT_EQ(binding(profile_keyboard_sp, GameInput::A, 0), (InputBinding{InputType::Keyboard, 4}));

    const auto entries = vexoinput::get_controller_profile_entries();
    // When profiles were left out, the controller pointing at last_key refers to a missing
    // profile, so only p0's entry remains.
    ASSERT_EQ(entries.size(), listed == kept ? 2u : 1u) << "a controller of a profile left out keeps none";
    EXPECT_EQ(entries[0].profile, vexoinput::find_input_profile("p0"));

    std::size_t messages = 0;
    for (std::size_t at = err.find("[input] "); at != std::string::npos; at = err.find("[input] ", at + 1)) ++messages;
    // Leaving out any profiles produces exactly one message, on one line, naming the file's path;
    // a load where all profiles fit prints none.
    EXPECT_EQ(messages, listed == kept ? 0u : 1u) << err;
    if (listed != kept) {
        EXPECT_NE(err.find(path.string()), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }

    // A controller or keyboard player met once the table is full reads the single-player profile.
    vexoinput::ControllerGuid fresh;
    fresh.hash = 0xC0FFEE;
    fresh.serial = "new";
    fresh.vendor = 77;
    const std::int32_t before_controller = vexoinput::get_input_profile_count();
    std::int32_t controller_profile = vexoinput::no_profile;
    EXPECT_NO_THROW(controller_profile = vexoinput::get_or_create_controller_profile(fresh));
    // A table with room gives the new controller the next index, equal to the count before the
    // call; a full table returns the single-player controller profile.
    EXPECT_EQ(controller_profile, before_controller == profile_table_capacity ? vexoinput::get_sp_controller_profile()
                                                                              : before_controller);
    const std::int32_t before_keyboard = vexoinput::get_input_profile_count();
    std::int32_t keyboard_profile = vexoinput::no_profile;
    EXPECT_NO_THROW(keyboard_profile = vexoinput::get_keyboard_player_profile(1));
    // Example: listed 65533 leaves the count at 65535. The controller takes index 65535 and fills
    // the table, so the keyboard player then gets the single-player keyboard profile.
    EXPECT_EQ(keyboard_profile,
              before_keyboard == profile_table_capacity ? vexoinput::get_sp_keyboard_profile() : before_keyboard);
}

// The table one short of full, full, one past and three past.
INSTANTIATE_TEST_SUITE_P(AroundTheCapacity, CrowdedProfileFile,
                         ::testing::Values(profile_table_capacity - 3, profile_table_capacity - 2,
                                           profile_table_capacity - 1, profile_table_capacity + 1));

// A directory occupying the controls.json.temp name makes the save fail, and the existing file
// must still hold "{}". The load of a missing file beforehand only builds the tables.
TEST_F(ProfileFile, AFailedWriteLeavesTheFileAlone) {
    write(path, "{}");
    std::filesystem::create_directory(folder / "controls.json.temp");
    ASSERT_FALSE(vexoinput::load_input_profiles(folder / "missing.json"));
    EXPECT_FALSE(vexoinput::save_input_profiles(path));
    EXPECT_EQ(read(path), "{}");
}

}  // namespace
