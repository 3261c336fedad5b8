/*
 * Tests of opening mods, both by scanning a folder with scan_mod_folder and one package at a time
 * with open_mod_from_path and open_mod_from_memory. Packages come from the mod_packages helpers:
 * libzip archives, archives with a damaged entry field, folders, and manifests with chosen
 * changes. Each case checks the returned ModOpenError and its parameter, what the scan printed,
 * and which mods stay opened. scan_printing calls scan_mod_folder directly, so that the failures
 * and the printed lines can both be inspected.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "mod_context_fixture.hpp"
#include "vexo/version.hpp"

namespace {

namespace fs = std::filesystem;
using vexo::mods::ModOpenError;
using vexo::mods::ModOpenErrorDetails;

using ScanMods = ModContextTest;
using OpenMod = ModContextTest;

// Scans without applying the mod list file and keeps what it printed.
std::vector<ModOpenErrorDetails> scan_printing(vexo::mods::ModContext& context, const fs::path& folder,
                                               std::string& out) {
    // Each CaptureStdout is closed by GetCapturedStdout before the function returns, so callers
    // may capture again afterwards.
    testing::internal::CaptureStdout();
    std::vector<ModOpenErrorDetails> failures = context.scan_mod_folder(folder);
    out = testing::internal::GetCapturedStdout();
    return failures;
}

// By default only folders and ".vxm" packages open. "plain.zip" and "SHOUT.VXM", whose extension
// is uppercase, are skipped with a message, as is the text file.
TEST_F(ScanMods, OpensPackagesAndFoldersAndSkipsOtherFiles) {
    write_zip(mods_folder() / "zipped.vxm", {{"mod.json", manifest_text("zipped")}});
    add_folder_mod("loose", "loose");
    write_zip(mods_folder() / "plain.zip", {{"mod.json", manifest_text("plain")}});
    write_zip(mods_folder() / "SHOUT.VXM", {{"mod.json", manifest_text("shout")}});
    write_file(mods_folder() / "notes.txt", "text");

    std::string out;
    EXPECT_TRUE(scan_printing(context, mods_folder(), out).empty());
    EXPECT_EQ(context.num_opened_mods(), 2u);
    for (const char* line : {"Opening mod zipped\n", "Opening mod loose\n", "Skipping non-mod plain.zip\n",
                             "Skipping non-mod SHOUT.VXM\n", "Skipping non-mod notes.txt\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    }
    EXPECT_EQ(context.get_mod_path_by_id("zipped"), mods_folder() / "zipped.vxm");
    // A package's id is looked up by its file name with the extension; a folder's id by its bare
    // name. An unknown file gives "".
    EXPECT_EQ(context.get_mod_id_from_filename("zipped.vxm"), "zipped");
    EXPECT_EQ(context.get_mod_id_from_filename("loose"), "loose");
    EXPECT_EQ(context.get_mod_id_from_filename("other.vxm"), "");

    ASSERT_TRUE(context.register_container_type("zip", {}, true));
    // The rescan reports no DuplicateMod for mods already open, and it adds plain.zip, so the
    // count goes from 2 to 3.
    EXPECT_TRUE(scan_printing(context, mods_folder(), out).empty());
    EXPECT_EQ(context.num_opened_mods(), 3u) << "a registered extension is opened";
}

// Both an empty folder and a missing one give no failures.
TEST_F(ScanMods, AnEmptyOrMissingFolderOpensNothingAndRescansKeepTheIndices) {
    std::string out;
    EXPECT_TRUE(scan_printing(context, mods_folder(), out).empty());
    EXPECT_TRUE(scan_printing(context, data / "missing", out).empty());
    EXPECT_EQ(context.num_opened_mods(), 0u);

    add_folder_mod("a", "alpha");
    add_folder_mod("b", "beta");
    add_folder_mod("c", "gamma");
    scan_printing(context, mods_folder(), out);
    std::vector<std::string> first;
    for (std::size_t i = 0; i < context.num_opened_mods(); ++i) first.push_back(context.get_mod_id(i));
    // Scanning the same three folders again must keep each id at the index it had after the first
    // scan.
    scan_printing(context, mods_folder(), out);
    ASSERT_EQ(context.num_opened_mods(), 3u);
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(context.get_mod_id(i), first[i]);
}

// Expected failures: the folder without mod.json gives MissingManifest, the text file named ".vxm"
// gives InvalidZipFile, and "elsewhere" gives DifferentGame naming its game. Two folders both
// declare id "same", and the loser reports DuplicateMod.
TEST_F(ScanMods, ReportsEachFailedPackageAndGoesOn) {
    fs::create_directory(mods_folder() / "no_manifest");
    write_file(mods_folder() / "broken.vxm", "not a zip archive at all, not at all");
    add_folder_mod("first", "same");
    add_folder_mod("second", "same");
    add_folder_mod("elsewhere", "elsewhere", {{"game_id", "other_game"}});
    add_folder_mod("good", "good");

    std::string out;
    const auto failures = scan_printing(context, mods_folder(), out);
    std::map<fs::path, std::pair<ModOpenError, std::string>> by_path;
    for (const ModOpenErrorDetails& failure : failures) by_path[failure.mod_path] = {failure.error, failure.error_param};
    EXPECT_EQ(by_path.size(), 4u);
    EXPECT_EQ(by_path[mods_folder() / "no_manifest"], std::make_pair(ModOpenError::MissingManifest, std::string()));
    EXPECT_EQ(by_path[mods_folder() / "broken.vxm"], std::make_pair(ModOpenError::InvalidZipFile, std::string()));
    EXPECT_EQ(by_path[mods_folder() / "elsewhere"],
              std::make_pair(ModOpenError::DifferentGame, std::string("other_game")));
    // Which of the two "same" folders opens first depends on directory iteration order, so the
    // test asks which one won and expects the error on the other.
    const bool first_won = context.get_mod_path_by_id("same") == mods_folder() / "first";
    const fs::path loser = mods_folder() / (first_won ? "second" : "first");
    EXPECT_EQ(by_path[loser], std::make_pair(ModOpenError::DuplicateMod, std::string("same")));
    EXPECT_EQ(context.num_opened_mods(), 2u);
    EXPECT_TRUE(context.get_details_for_mod("good").has_value());
}

TEST_F(ScanMods, AnEntryWhoseKindCannotBeReadIsSkippedWithAMessage) {
    // The link points at itself, so its file kind cannot be read. The scan prints a skip line for
    // it, does not count it as a failure, and still opens the good mod.
    fs::create_symlink("loop.vxm", mods_folder() / "loop.vxm");
    add_folder_mod("good", "good");
    std::string out;
    EXPECT_TRUE(scan_printing(context, mods_folder(), out).empty());
    EXPECT_NE(out.find("Skipping mod folder entry loop.vxm: "), std::string::npos) << out;
    EXPECT_EQ(context.num_opened_mods(), 1u);
}

// A failed open leaves the parameter empty even when it held text before. /dev/null exists but is
// neither a regular file nor a folder. Ten zero bytes are no zip archive.
TEST_F(OpenMod, ReportsPathsThatAreNotPackages) {
    std::string param = "stale";
    EXPECT_EQ(context.open_mod_from_path(data / "missing.vxm", param, {}, true), ModOpenError::ModDoesNotExist);
    EXPECT_EQ(param, "");
    fs::create_directory(mods_folder() / "empty");
    EXPECT_EQ(context.open_mod_from_path(mods_folder() / "empty", param, {}, true), ModOpenError::MissingManifest);
    EXPECT_EQ(context.open_mod_from_path("/dev/null", param, {}, true), ModOpenError::NotFileOrFolder);
    const std::vector<std::uint8_t> junk(10, 0);
    EXPECT_EQ(context.open_mod_from_memory(junk, param, {}, true), ModOpenError::InvalidZipFile);
}

// "1.2" has no patch part, so the manifest is refused and the bad string comes back as the
// parameter.
TEST_F(OpenMod, ManifestFailuresArePassedOnWithTheirParameter) {
    add_folder_mod("bad", "bad", {{"version", "1.2"}});
    std::string param;
    EXPECT_EQ(context.open_mod_from_path(mods_folder() / "bad", param, {}, true), ModOpenError::VersionStringInvalid);
    EXPECT_EQ(param, "1.2");
    EXPECT_EQ(context.num_opened_mods(), 0u);
}

// Every id containing a path separator, "..", a space or a non-ASCII byte, as well as the empty
// id, is refused as a wrong "id" field.
TEST_F(OpenMod, AnIdThatCannotNameAFileIsRefused) {
    for (const char* id : {"../escape", "a/b", "..", "two words", "caf\xC3\xA9", ""}) {
        const std::vector<std::uint8_t> package = zip_bytes({{"mod.json", manifest_text(id)}});
        std::string param;
        EXPECT_EQ(context.open_mod_from_memory(package, param, {}, true), ModOpenError::ManifestFieldTypeIncorrect)
            << id;
        EXPECT_EQ(param, "id") << id;
    }
    EXPECT_EQ(context.num_opened_mods(), 0u);
    // A config file named after "../escape" would land at data/escape.json. Its absence shows that
    // the refused id touched no file.
    EXPECT_FALSE(fs::exists(data / "escape.json"));
}

// The "lmz" container lists lumora.json as its content kind and needs no manifest. "My Pack.lmz"
// therefore opens with id and display name taken from the stem, author "Unknown", version 0.0.0,
// and enabled by default. It is listed under every registered game.
TEST_F(OpenMod, ATexturePackWithoutManifestStandsForItself) {
    context.register_game("other_game");
    const std::uint64_t texture_type = context.register_content_type({.content_filename = "lumora.json",
                                                                      .allow_runtime_toggle = true});
    ASSERT_TRUE(context.register_container_type("lmz", {texture_type}, false));
    write_zip(mods_folder() / "My Pack.lmz", {{"lumora.json", "{}"}, {"mod_syms.bin", "x"}});
    write_zip(mods_folder() / "caf\xE9.lmz", {{"lumora.json", "{}"}});
    // A ".vxm" needs a manifest, so this one fails with MissingManifest even though it holds
    // lumora.json.
    write_zip(mods_folder() / "needs.vxm", {{"lumora.json", "{}"}});

    std::string out;
    const auto failures = scan_printing(context, mods_folder(), out);
    ASSERT_EQ(failures.size(), 2u);
    for (const ModOpenErrorDetails& failure : failures) {
        if (failure.mod_path.filename() == "needs.vxm") {
            EXPECT_EQ(failure.error, ModOpenError::MissingManifest);
        } else {
            EXPECT_EQ(failure.mod_path.filename(), "caf\xE9.lmz");
            EXPECT_EQ(failure.error, ModOpenError::ManifestFieldTypeIncorrect) << "a stem that is not UTF-8";
            EXPECT_EQ(failure.error_param, "id");
        }
    }

    const auto details = context.get_details_for_mod("My Pack");
    ASSERT_TRUE(details.has_value());
    EXPECT_EQ(details->display_name, "My Pack");
    EXPECT_EQ(details->authors, std::vector<std::string>{"Unknown"});
    EXPECT_EQ(details->version.to_string(), "0.0.0");
    EXPECT_TRUE(details->enabled_by_default);
    // The pack also contains mod_syms.bin, but only lumora.json is looked for in an "lmz", so the
    // pack stays toggleable.
    EXPECT_TRUE(details->runtime_toggleable) << "only the listed content kinds are looked for";
    EXPECT_EQ(context.get_mod_details("varkon3").size(), 1u);
    EXPECT_EQ(context.get_mod_details("other_game").size(), 1u) << "for every registered game";
}

// A damaged file the opener reads refuses the package, where a missing one would not: a
// texture pack with a damaged manifest must not open as a made-up one.
TEST_F(OpenMod, APackageWithADamagedFileItReadsIsRefused) {
    // In every case both opening from the file and opening from memory must report FileReadError.
    // The manifest needs to be present only for ".vxm".
    ASSERT_TRUE(context.register_container_type("lmz", {}, false));
    const struct {
        const char* package;
        PackageFiles files;
        const char* damaged;
        ZipEntryField field;
    } cases[] = {
        {"crc.vxm", {{"mod.json", manifest_text("crc")}}, "mod.json", ZipEntryField::Crc},
        {"size.vxm", {{"mod.json", manifest_text("size") + std::string(200, ' ')}}, "mod.json", ZipEntryField::Size},
        {"pack.lmz", {{"mod.json", manifest_text("pack")}, {"lumora.json", "{}"}}, "mod.json", ZipEntryField::Crc},
        {"thumb.vxm", {{"mod.json", manifest_text("thumb")}, {"thumb.png", "PNG image"}}, "thumb.png",
         ZipEntryField::Crc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        std::vector<std::uint8_t> bytes = zip_bytes(c.files);
        alter_zip_entry(bytes, c.damaged, c.field, c.field == ZipEntryField::Crc ? 1 : -10);
        write_bytes(mods_folder() / c.package, bytes);
        const bool requires_manifest = fs::path(c.package).extension() == ".vxm";
        std::string param;
        EXPECT_EQ(context.open_mod_from_path(mods_folder() / c.package, param, {}, requires_manifest),
                  ModOpenError::FileReadError);
        EXPECT_EQ(context.open_mod_from_memory(bytes, param, {}, requires_manifest), ModOpenError::FileReadError);
    }
    EXPECT_EQ(context.num_opened_mods(), 0u);
}

// When both thumbnails exist, the DDS one is returned. With only a PNG, that one is returned. No
// thumbnail, or an unknown id, gives empty bytes.
TEST_F(OpenMod, FindsContentKindsAndPrefersTheDdsThumbnail) {
    add_folder_mod("code", "code", {},
                   {{"mod_syms.bin", "syms"}, {"thumb.png", "PNG image"}, {"thumb.dds", "DDS image"}});
    add_folder_mod("png", "png", {}, {{"thumb.png", "PNG image"}});
    add_folder_mod("plain", "plain");
    EXPECT_TRUE(scan().empty());

    const auto& thumbnail = context.get_mod_thumbnail("code");
    EXPECT_EQ(std::string(thumbnail.begin(), thumbnail.end()), "DDS image");
    const auto& png = context.get_mod_thumbnail("png");
    EXPECT_EQ(std::string(png.begin(), png.end()), "PNG image");
    EXPECT_TRUE(context.get_mod_thumbnail("plain").empty());
    EXPECT_TRUE(context.get_mod_thumbnail("nobody").empty());

    // The code mod holds mod_syms.bin, so it cannot be toggled while a game runs. The plain mod
    // can.
    EXPECT_FALSE(context.get_details_for_mod("code")->runtime_toggleable) << "code cannot change while a game runs";
    EXPECT_TRUE(context.get_details_for_mod("plain")->runtime_toggleable);
}

TEST_F(OpenMod, AModForARegisteredGameRecordsThatGame) {
    context.register_game("second");
    // Mods for a registered game other than varkon3 open and are listed only under their own game.
    add_folder_mod("a", "for_second", {{"game_id", "second"}});
    EXPECT_TRUE(scan().empty());
    EXPECT_EQ(context.get_mod_details("second").size(), 1u);
    EXPECT_TRUE(context.get_mod_details("varkon3").empty());
}

// The first open fails with DifferentGame, but the id "dup" stays taken, so the matching package
// then fails as DuplicateMod. close_mods frees the id, and the third open succeeds.
TEST_F(OpenMod, AFailedGameCheckKeepsTheIdTaken) {
    const std::vector<std::uint8_t> elsewhere = zip_bytes({{"mod.json", manifest_text("dup", {{"game_id", "x"}})}});
    const std::vector<std::uint8_t> here = zip_bytes({{"mod.json", manifest_text("dup")}});
    std::string param;
    EXPECT_EQ(context.open_mod_from_memory(elsewhere, param, {}, true), ModOpenError::DifferentGame);
    EXPECT_EQ(context.open_mod_from_memory(here, param, {}, true), ModOpenError::DuplicateMod);
    EXPECT_EQ(param, "dup");
    context.close_mods();
    EXPECT_EQ(context.open_mod_from_memory(here, param, {}, true), ModOpenError::Good);
    EXPECT_EQ(context.get_mod_path(0), fs::path()) << "a package in memory has no path";
}

TEST_F(OpenMod, LoadsTheStoredConfigurationOfTheMod) {
    const nlohmann::json schema = {{"options", {{{"id", "speed"}, {"name", "Speed"}, {"type", "Number"}}}}};
    add_folder_mod("configured", "configured", {{"config_schema", schema}, {"version", "2.0.1"}});
    // The stored file sits in mod_config under the mod's id and is read during the scan. The
    // resulting config keeps the file name and the version from the manifest.
    write_file(data / "mod_config" / "configured.json", R"({"mod_id": "configured", "storage": {"speed": 7.5}})");
    EXPECT_TRUE(scan().empty());
    EXPECT_EQ(context.get_mod_config_value_by_id("configured", "speed"), vexo::config::Value(7.5));
    const vexo::config::Config* config = context.get_mod_config("configured");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->file_name, "configured.json");
    EXPECT_EQ(config->mod_version, "2.0.1");
    EXPECT_EQ(context.get_mod_config_schema("configured").options.size(), 1u);
    // An unknown id gives a schema without options.
    EXPECT_TRUE(context.get_mod_config_schema("nobody").options.empty());
}

}  // namespace
