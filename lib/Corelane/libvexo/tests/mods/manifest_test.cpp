/*
 * Tests manifest parsing by calling vexo::mods::parse_manifest and vexo::mods::parse_dependency
 * directly. Most cases build text with manifest_text("my_mod", changes), parse it, and check three
 * things together: the returned ModOpenError, the parameter the parser reports, and the filled
 * ModManifest. The cases cover every field being read, defaults, text that is not JSON or not an
 * object, each bad field on its own, which field is reported first, dependency string syntax, ids
 * listed twice, and options from config_schema landing in a given Config.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mod_packages.hpp"
#include "vexo/config/config.hpp"
#include "vexo/mods/manifest.hpp"

namespace {

using nlohmann::json;
using vexo::mods::Dependency;
using vexo::mods::ModManifest;
using vexo::mods::ModOpenError;

// One parse's outcome: the code, the parameter reported with it, and the manifest that
// parse_manifest filled in.
struct Parsed {
    ModOpenError error;
    std::string error_param;
    ModManifest manifest;
};

Parsed parse_text(const std::string& text, vexo::config::Config* config = nullptr) {
    // error_param starts as "<unset>" so a test can see that a success, or a failure before any
    // field is checked, leaves it unwritten.
    Parsed parsed{ModOpenError::Good, "<unset>", {}};
    // config stays null unless a test passes one to receive the options declared by config_schema.
    parsed.error = vexo::mods::parse_manifest(parsed.manifest, bytes_of(text), parsed.error_param, config);
    return parsed;
}

// All cases share id "my_mod". As the cases below show, a change with a null value makes the field
// count as missing: {"id", nullptr} gives ManifestFieldMissing with "id".
Parsed parse_changed(const json& changes) { return parse_text(manifest_text("my_mod", changes)); }

// "unknown_key" shows that a key the parser does not know does not fail the parse.
TEST(ModManifest, ReadsEveryField) {
    const Parsed parsed = parse_changed({
        {"display_name", "My Mod"},
        {"description", "Long text"},
        {"short_description", "Short"},
        {"version", "1.2.3-rc1"},
        {"authors", {"Ann", "Bo"}},
        {"minimum_vexo_version", "0.4.0+build"},
        {"custom_gamemode", true},
        {"dependencies", {"lib_a:1.0.0", "lib_b"}},
        {"optional_dependencies", {"extra:2.1.0"}},
        {"native_libraries", {{"zlib", {"inflate", "deflate"}}, {"audio", json::array()}}},
        {"unknown_key", 5},
    });
    ASSERT_EQ(parsed.error, ModOpenError::Good);
    EXPECT_EQ(parsed.error_param, "<unset>");
    const ModManifest& m = parsed.manifest;
    // The changes do not set game_id, so "varkon3" comes from the text manifest_text builds.
    EXPECT_EQ(m.mod_game_ids, std::vector<std::string>{"varkon3"});
    EXPECT_EQ(m.mod_id, "my_mod");
    EXPECT_EQ(m.display_name, "My Mod");
    EXPECT_EQ(m.description, "Long text");
    EXPECT_EQ(m.short_description, "Short");
    EXPECT_EQ(m.version.to_string(), "1.2.3-rc1");
    EXPECT_EQ(m.authors, (std::vector<std::string>{"Ann", "Bo"}));
    EXPECT_EQ(m.minimum_vexo_version.to_string(), "0.4.0+build");
    EXPECT_TRUE(m.enabled_by_default) << "the default";
    EXPECT_TRUE(m.custom_gamemode);
    // Optional dependencies come after the required ones: lib_a is 0, lib_b is 1 and extra is 2.
    // That is why dependencies_by_id maps "extra" to 2.
    ASSERT_EQ(m.dependencies.size(), 3u);
    EXPECT_EQ(m.dependencies[0].mod_id, "lib_a");
    EXPECT_EQ(m.dependencies[0].version.to_string(), "1.0.0");
    EXPECT_FALSE(m.dependencies[0].optional);
    // "lib_b" has no ":version", so it gets 0.0.0.
    EXPECT_EQ(m.dependencies[1].version.to_string(), "0.0.0");
    EXPECT_TRUE(m.dependencies[2].optional);
    EXPECT_EQ(m.dependencies_by_id.at("extra"), 2u);
    ASSERT_EQ(m.native_libraries.size(), 2u);
    // nlohmann::json keeps object keys sorted, so "audio" comes before "zlib" even though "zlib"
    // is written first.
    EXPECT_EQ(m.native_libraries[0].name, "audio") << "in key order";
    EXPECT_TRUE(m.native_libraries[0].exports.empty());
    EXPECT_EQ(m.native_libraries[1].name, "zlib");
    EXPECT_EQ(m.native_libraries[1].exports, (std::vector<std::string>{"inflate", "deflate"}));
}

TEST(ModManifest, OptionalFieldsTakeTheirDefaults) {
    // The only change is an empty authors array, which is accepted; every other optional field
    // keeps its default.
    const Parsed parsed = parse_changed({{"authors", json::array()}});
    ASSERT_EQ(parsed.error, ModOpenError::Good);
    EXPECT_TRUE(parsed.manifest.enabled_by_default);
    EXPECT_FALSE(parsed.manifest.custom_gamemode);
    EXPECT_TRUE(parsed.manifest.description.empty());
    EXPECT_TRUE(parsed.manifest.dependencies.empty());
    EXPECT_TRUE(parsed.manifest.native_libraries.empty());
}

// A JSON comment makes the text fail to parse, and so does empty text. An array is valid JSON but
// fails the schema check. Neither failure writes error_param.
TEST(ModManifest, TheWholeDocumentMustBeAnObjectOfPlainJson) {
    const Parsed comment = parse_text("{\"id\": \"x\" /* note */}");
    EXPECT_EQ(comment.error, ModOpenError::ManifestParseFailed);
    EXPECT_EQ(comment.error_param, "<unset>");
    EXPECT_EQ(parse_text("").error, ModOpenError::ManifestParseFailed);
    const Parsed array = parse_text("[1, 2]");
    EXPECT_EQ(array.error, ModOpenError::ManifestSchemaInvalid);
    EXPECT_EQ(array.error_param, "<unset>");
}

// Each case changes one field. For a missing field or a field of the wrong type, the parameter is
// the field name. For VersionStringInvalid, MinimumVersionStringInvalid and
// DependencyStringInvalid, the parameter is the offending string, such as "1.2", which lacks a
// third part.
TEST(ModManifest, EachBadFieldGivesItsCodeAndNamesIt) {
    const struct {
        json changes;
        ModOpenError error;
        std::string param;
    } cases[] = {
        {{{"game_id", nullptr}}, ModOpenError::ManifestFieldMissing, "game_id"},
        {{{"game_id", {"varkon3"}}}, ModOpenError::ManifestFieldTypeIncorrect, "game_id"},
        {{{"id", nullptr}}, ModOpenError::ManifestFieldMissing, "id"},
        {{{"id", 7}}, ModOpenError::ManifestFieldTypeIncorrect, "id"},
        {{{"display_name", nullptr}}, ModOpenError::ManifestFieldMissing, "display_name"},
        {{{"description", false}}, ModOpenError::ManifestFieldTypeIncorrect, "description"},
        {{{"short_description", 1}}, ModOpenError::ManifestFieldTypeIncorrect, "short_description"},
        {{{"version", nullptr}}, ModOpenError::ManifestFieldMissing, "version"},
        {{{"version", 1}}, ModOpenError::ManifestFieldTypeIncorrect, "version"},
        {{{"version", "1.2"}}, ModOpenError::VersionStringInvalid, "1.2"},
        {{{"authors", nullptr}}, ModOpenError::ManifestFieldMissing, "authors"},
        {{{"authors", {"Ann", 3}}}, ModOpenError::ManifestFieldTypeIncorrect, "authors"},
        {{{"authors", "Ann"}}, ModOpenError::ManifestFieldTypeIncorrect, "authors"},
        {{{"minimum_vexo_version", nullptr}}, ModOpenError::ManifestFieldMissing, "minimum_vexo_version"},
        {{{"minimum_vexo_version", "x.1.2"}}, ModOpenError::MinimumVersionStringInvalid, "x.1.2"},
        {{{"enabled_by_default", 1}}, ModOpenError::ManifestFieldTypeIncorrect, "enabled_by_default"},
        {{{"custom_gamemode", "yes"}}, ModOpenError::ManifestFieldTypeIncorrect, "custom_gamemode"},
        {{{"dependencies", "lib"}}, ModOpenError::ManifestFieldTypeIncorrect, "dependencies"},
        {{{"dependencies", {"bad-id"}}}, ModOpenError::DependencyStringInvalid, "bad-id"},
        {{{"optional_dependencies", {"lib:1.0"}}}, ModOpenError::DependencyStringInvalid, "lib:1.0"},
        {{{"native_libraries", {"zlib"}}}, ModOpenError::ManifestFieldTypeIncorrect, "native_libraries"},
        {{{"native_libraries", {{"zlib", "inflate"}}}}, ModOpenError::ManifestFieldTypeIncorrect, "native_libraries"},
        {{{"config_schema", json::array()}}, ModOpenError::ManifestFieldTypeIncorrect, "config_schema"},
    };
    // The dumped changes label which case failed.
    for (const auto& c : cases) {
        const Parsed parsed = parse_changed(c.changes);
        EXPECT_EQ(parsed.error, c.error) << c.changes.dump();
        EXPECT_EQ(parsed.error_param, c.param) << c.changes.dump();
    }
}

// id is missing, authors is missing and version is bad, yet only id is reported. Checking stops at
// the first bad field, and id is checked before both of the others.
TEST(ModManifest, FieldsAreCheckedInTheirOrder) {
    const Parsed parsed = parse_changed({{"id", nullptr}, {"authors", nullptr}, {"version", "bad"}});
    EXPECT_EQ(parsed.error, ModOpenError::ManifestFieldMissing);
    EXPECT_EQ(parsed.error_param, "id");
}

// The valid cases show that an id may start with a letter or an underscore and may contain digits,
// and that "*" and "." are accepted as whole ids. The invalid cases reject an empty side of the
// colon, a leading digit, "-", non-ASCII text, "**", a short version and a second colon.
TEST(ModManifest, DependencyStrings) {
    const struct {
        const char* text;
        bool valid;
        const char* id;
        const char* version;
    } cases[] = {
        {"lib", true, "lib", "0.0.0"},
        {"_lib2:1.2.3", true, "_lib2", "1.2.3"},
        {"Lib:1.2.3-beta", true, "Lib", "1.2.3-beta"},
        {"*", true, "*", "0.0.0"},
        {".:2.0.0", true, ".", "2.0.0"},
        {"", false, "", ""},
        {"2lib", false, "", ""},
        {"my-lib", false, "", ""},
        {"lib:", false, "", ""},
        {":1.0.0", false, "", ""},
        {"**", false, "", ""},
        {"lib:1.0.0:2", false, "", ""},
        {"caf\xC3\xA9", false, "", ""},
    };
    for (const auto& c : cases) {
        // The Dependency starts with sentinel values, so a rejected string can be seen to leave
        // mod_id unchanged.
        Dependency dependency{"untouched", {9, 9, 9, ""}, true};
        EXPECT_EQ(vexo::mods::parse_dependency(c.text, dependency), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(dependency.mod_id, c.id) << c.text;
            EXPECT_EQ(dependency.version.to_string(), c.version) << c.text;
        } else {
            EXPECT_EQ(dependency.mod_id, "untouched") << c.text;
        }
    }
}

// The four entries are lib 1.0.0 (0), lib 2.0.0 (1), optional lib 3.0.0 (2) and opt (3). All four
// are kept, but "lib" maps to index 0, the first and required entry.
TEST(ModManifest, AnIdListedTwiceMapsToItsFirstEntry) {
    const Parsed parsed = parse_changed({{"dependencies", {"lib:1.0.0", "lib:2.0.0"}},
                                         {"optional_dependencies", {"lib:3.0.0", "opt"}}});
    ASSERT_EQ(parsed.error, ModOpenError::Good);
    ASSERT_EQ(parsed.manifest.dependencies.size(), 4u);
    EXPECT_EQ(parsed.manifest.dependencies[1].version.to_string(), "2.0.0");
    EXPECT_EQ(parsed.manifest.dependencies_by_id.at("lib"), 0u);
    EXPECT_FALSE(parsed.manifest.dependencies[parsed.manifest.dependencies_by_id.at("lib")].optional);
    EXPECT_EQ(parsed.manifest.dependencies_by_id.at("opt"), 3u);
}

// The schema declares one Number option, "speed", with default 3. Its value reads back as
// Value(3.0), so the integer default is held as a double.
TEST(ModManifest, DeclaredOptionsLandInTheGivenConfiguration) {
    vexo::config::Config config = vexo::config::Config::make_mod_config();
    const json schema = {{"options", {{{"id", "speed"}, {"name", "Speed"}, {"type", "Number"}, {"default", 3}}}}};
    const Parsed parsed = parse_text(manifest_text("my_mod", {{"config_schema", schema}}), &config);
    ASSERT_EQ(parsed.error, ModOpenError::Good);
    ASSERT_EQ(config.get_schema().options.size(), 1u);
    EXPECT_EQ(config.get_option_value("speed"), vexo::config::Value(3.0));

    // A manifest without config_schema leaves a fresh mod config with no options.
    vexo::config::Config untouched = vexo::config::Config::make_mod_config();
    EXPECT_EQ(parse_text(manifest_text("my_mod"), &untouched).error, ModOpenError::Good);
    EXPECT_TRUE(untouched.get_schema().options.empty()) << "no config_schema, no options";
}

}  // namespace
