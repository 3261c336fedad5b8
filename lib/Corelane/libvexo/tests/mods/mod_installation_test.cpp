/*
 * Tests installing mod packages in two stages. install() checks each dropped file, copies the mods
 * and texture packs into the mods folder under their final name plus ".new", and reports entries
 * and error lines. finish_mod_installation or cancel_mod_installation then commits or discards
 * those staged copies. Both stages leave the errors vector holding only their own reports. A
 * refused package does not stop the others, except a loose library, which refuses the whole batch.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "install_fixture.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/mods/mod_context.hpp"

namespace {

namespace fs = std::filesystem;
using vexo::mods::ModInstallation;
using Names = std::vector<std::string>;

using InstallPackages = InstallTest;
using CommitInstallation = InstallTest;

// A single .so among the dropped files is enough for nothing to be staged, not even the valid
// a.vxm.
TEST_F(InstallPackages, ALooseLibraryRefusesTheWholeBatch) {
    write_file(drop / "helper.so", "code");
    const ModInstallation installation = install({drop_mod("a.vxm", "a"), drop / "helper.so"});
    EXPECT_EQ(installation.errors,
              Names{"The provided mod(s) must be installed without extracting the ZIP file(s). Please install the "
                    "mod ZIP file(s) directly."});
    EXPECT_TRUE(installation.entries.empty());
    EXPECT_TRUE(mods_folder_names().empty());
}

// Each case is installed alone. Files that are not zips at all, including a folder and a missing
// path, are reported by file name. Zips without a parsable "mod.json" at the root, in exactly that
// case, are reported by full path. A "lumora.json" inside a .vxm does not make it a pack, and an
// upper-case ".VXM" holding a valid mod still yields "No mods found".
TEST_F(InstallPackages, FilesThatAreNoPackageAreReportedAndNothingIsStaged) {
    fs::create_directory(drop / "folder.vxm");
    write_file(drop / "notes.vxm", "plain text");
    const struct {
        fs::path path;
        std::string message;
    } cases[] = {
        {drop / "folder.vxm", "folder.vxm is not a valid zip or mod."},
        {drop / "notes.vxm", "notes.vxm is not a valid zip or mod."},
        {drop / "missing.vxm", "missing.vxm is not a valid zip or mod."},
        {drop_zip("pack.vxm", {{"lumora.json", "{}"}}), (drop / "pack.vxm").string() + " is not a mod."},
        {drop_zip("cased.vxm", {{"Mod.json", manifest_text("cased")}}), (drop / "cased.vxm").string() + " is not a mod."},
        {drop_zip("nested.vxm", {{"inner/mod.json", manifest_text("nested")}}),
         (drop / "nested.vxm").string() + " is not a mod."},
        {drop_zip("broken.vxm", {{"mod.json", "{not json"}}), (drop / "broken.vxm").string() + " is not a mod."},
        {drop_mod("SHOUT.VXM", "shout"), "No mods found in SHOUT.VXM."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        const ModInstallation installation = install({c.path});
        EXPECT_EQ(installation.errors, Names{c.message});
        EXPECT_TRUE(installation.entries.empty());
        EXPECT_TRUE(mods_folder_names().empty());
    }
}

// What opening would refuse is not installed, and the user reads why in the opener's words.
TEST_F(InstallPackages, PackagesThatCannotOpenAreRefusedWithTheOpenersMessage) {
    // A separate context whose open_mod_from_path results are compared below with what install
    // reports.
    vexo::mods::ModContext opener;
    opener.register_game("varkon3");
    std::vector<std::uint8_t> damaged = zip_bytes({{"mod.json", manifest_text("damaged")}, {"readme.txt", "hello"}});
    // Corrupts the CRC of readme.txt, a file that reading the manifest does not need.
    alter_zip_entry(damaged, "readme.txt", ZipEntryField::Crc, 1);
    write_bytes(drop / "damaged.vxm", damaged);
    std::vector<std::uint8_t> longer = zip_bytes({{"lumora.json", "{}"}, {"walls.bin", std::string(3000, 'w')}});
    // Moves walls.bin's recorded Size by -1, so the entry no longer matches its data.
    alter_zip_entry(longer, "walls.bin", ZipEntryField::Size, -1);
    write_bytes(drop / "longer.lmz", longer);
    // The incorrect-type opening error's text, followed by the refused field in parentheses.
    const std::string id_refused = "Incorrect type for field in mod.json (id)";
    const struct {
        fs::path path;
        std::string reason;
    } cases[] = {
        {drop_mod("dots.vxm", ".."), id_refused},
        {drop_mod("slash.vxm", "a/b"), id_refused},
        {drop_mod("backslash.vxm", "a\\b"), id_refused},
        {drop_mod("space.vxm", "two words"), id_refused},
        {drop_zip("\xFF\xFE.lmz", {{"lumora.json", "{}"}}), id_refused},
        {drop / "damaged.vxm", "Error reading mod file(s)"},
        {drop / "longer.lmz", "Error reading mod file(s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        const ModInstallation installation = install({c.path});
        // The message joins the full path, " is not a mod. " and the opener's reason.
        EXPECT_EQ(installation.errors, Names{c.path.string() + " is not a mod. " + c.reason});
        EXPECT_TRUE(installation.entries.empty());
        EXPECT_TRUE(mods_folder_names().empty());
    }
    // The opener says no to the id refusals in the same words; the damage lies in files it
    // does not read, so only installation, which reads every file, sees it.
    for (const auto& c : cases) {
        if (c.reason != id_refused) continue;
        SCOPED_TRACE(c.path.filename().string());
        std::string param;
        const vexo::mods::ModOpenError error =
            opener.open_mod_from_path(c.path, param, {}, c.path.extension() == ".vxm");
        EXPECT_EQ(vexo::mods::error_to_string(error) + " (" + param + ")", id_refused);
    }
}

TEST_F(InstallPackages, ModsAndTexturePacksAreStagedBesideTheirFinalNames) {
    const fs::path pack = drop_zip("Stone Walls.lmz", {{"LUMORA.JSON", "{}"}, {"walls.dds", "pixels"}});
    const fs::path texture_mod = drop_mod("skins.lmz", "skins", {{"display_name", "Skins"}, {"version", "2.1.0"}});
    const fs::path other_game = drop_mod("other.vxm", "other", {{"game_id", "another-game"}});
    const ModInstallation installation = install({pack, texture_mod, other_game});

    EXPECT_TRUE(installation.errors.empty()) << installation.errors.front();
    // Entries follow the order the paths were given to install.
    ASSERT_EQ(installation.entries.size(), 3u);
    const vexo::mods::ModInstallEntry& stone = installation.entries[0];
    EXPECT_EQ(stone.mod_id, "Stone Walls");
    EXPECT_EQ(stone.display_name, "Stone Walls");
    EXPECT_EQ(stone.version.to_string(), "0.0.0");
    EXPECT_EQ(stone.mod_file, mods() / "Stone Walls.lmz");
    EXPECT_TRUE(stone.additional_files.empty());
    EXPECT_FALSE(stone.replaces_existing);
    EXPECT_EQ(installation.entries[1].mod_id, "skins");
    EXPECT_EQ(installation.entries[1].display_name, "Skins");
    EXPECT_EQ(installation.entries[1].version.to_string(), "2.1.0");
    EXPECT_EQ(installation.entries[2].mod_id, "other");
    EXPECT_EQ(mods_folder_names(), (Names{"Stone Walls.lmz.new", "other.vxm.new", "skins.lmz.new"}));
    // The staged file is a byte-for-byte copy of the dropped package.
    EXPECT_EQ(read_file(mods() / "skins.lmz.new"), read_file(texture_mod));
}

TEST_F(InstallPackages, AStagedNameInTheWayFailsThatPackageAndIsLeftAlone) {
    write_file(mods() / "stale.vxm.new", "earlier attempt");
    write_file(outside / "precious", "keep me");
    fs::create_symlink(outside / "precious", mods() / "linked.vxm.new");
    const fs::path twice = drop_mod("twice.vxm", "twice");
    const ModInstallation installation = install({drop_mod("stale.vxm", "stale"), drop_mod("linked.vxm", "linked"),
                                                  twice, twice});
    EXPECT_EQ(installation.errors, (Names{"Unable to install stale.vxm to mod directory.",
                                          "Unable to install linked.vxm to mod directory.",
                                          "Unable to install twice.vxm to mod directory."}));
    ASSERT_EQ(installation.entries.size(), 1u);
    EXPECT_EQ(installation.entries[0].mod_id, "twice");
    EXPECT_EQ(read_file(mods() / "stale.vxm.new"), "earlier attempt");
    EXPECT_EQ(read_file(outside / "precious"), "keep me");
}

// Unlike the case above, a stale .new for a package that turns out to be no mod is removed.
TEST_F(InstallPackages, AStaleStagedCopyOfAPackageThatIsNoModIsDeleted) {
    write_file(mods() / "junk.vxm.new", "earlier attempt");
    const ModInstallation installation = install({drop_zip("junk.vxm", {{"readme.txt", "hello"}})});
    EXPECT_EQ(installation.errors, Names{(drop / "junk.vxm").string() + " is not a mod."});
    EXPECT_TRUE(mods_folder_names().empty());
}

// The compatibility entry goes into the global context under its mutex, and install refuses the
// listed id with the reason's message.
TEST_F(InstallPackages, AModOnTheCompatibilityListIsIgnored) {
    {
        const std::lock_guard lock(vexo::mods::mods_mutex());
        vexo::mods::mod_context().add_mod_compatibility("shunned", vexo::mods::IncompatibilityReason::ModCausesIssues,
                                                        vexo::Version{-1, -1, -1, ""});
    }
    const ModInstallation installation = install({drop_mod("shunned.vxm", "shunned")});
    EXPECT_EQ(installation.errors,
              Names{"Ignoring shunned.vxm for installation. This mod is known to cause issues. Please uninstall it"});
    EXPECT_TRUE(installation.entries.empty());
    EXPECT_TRUE(mods_folder_names().empty());
}

// Finishing renames each staged copy to its final name and replaces foo.vxm, whose entry has
// replaces_existing set. No .new or .old file stays, not even the bar.vxm.old left from before.
TEST_F(CommitInstallation, AReinstalledModReplacesTheOldOneAndLeavesNoStagedOrBackupFile) {
    write_file(mods() / "foo.vxm", "installed");
    write_file(mods() / "bar.vxm.old", "left from an earlier run");
    const fs::path foo = drop_mod("foo.vxm", "foo");
    const ModInstallation installation = install({foo, drop_mod("bar.vxm", "bar")});
    ASSERT_EQ(installation.entries.size(), 2u);
    // replaces_existing is true because foo.vxm already existed when install ran.
    EXPECT_TRUE(installation.entries[0].replaces_existing);
    EXPECT_FALSE(installation.entries[1].replaces_existing);

    std::vector<std::string> errors{"stale"};
    vexo::mods::finish_mod_installation(installation, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(mods_folder_names(), (Names{"bar.vxm", "foo.vxm"}));
    EXPECT_EQ(read_file(mods() / "foo.vxm"), read_file(foo));
}

TEST_F(CommitInstallation, AVanishedStagedCopyPutsTheInstalledFileBackAndGoesOnWithTheRest) {
    write_file(mods() / "foo.vxm", "installed");
    const ModInstallation installation = install({drop_mod("foo.vxm", "foo"), drop_mod("bar.vxm", "bar")});
    // Deleting the staged copy makes foo's rename fail; the installed foo.vxm is put back and bar
    // is still committed.
    fs::remove(mods() / "foo.vxm.new");
    std::vector<std::string> errors;
    vexo::mods::finish_mod_installation(installation, errors);
    EXPECT_EQ(errors, Names{"Unable to rename foo.vxm."});
    EXPECT_EQ(read_file(mods() / "foo.vxm"), "installed");
    EXPECT_EQ(mods_folder_names(), (Names{"bar.vxm", "foo.vxm"}));
}

TEST_F(CommitInstallation, CancelDeletesTheStagedCopiesAndReportsNothing) {
    write_file(mods() / "foo.vxm", "installed");
    const ModInstallation installation = install({drop_mod("foo.vxm", "foo"), drop_mod("bar.vxm", "bar")});
    // Cancel removes the remaining staged copies and raises no error for bar's, already gone. The
    // installed foo.vxm stays as it was.
    fs::remove(mods() / "bar.vxm.new");
    std::vector<std::string> errors{"stale"};
    vexo::mods::cancel_mod_installation(installation, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(mods_folder_names(), Names{"foo.vxm"});
    EXPECT_EQ(read_file(mods() / "foo.vxm"), "installed");
}

}  // namespace
