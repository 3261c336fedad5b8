/*
 * Checks installing mods from zip archives. Each test builds an archive, either with zip_bytes and
 * drop_zip or byte by byte with raw_zip and stored_entry, then passes its path to install. It then
 * checks the returned entries and errors together with what the mods folder holds. install stages
 * each accepted package under its name plus .new, and finish_mod_installation later gives the
 * staged files their final names, so tests that stop after install see only .new names. Damaged,
 * mis-sized and escaping entries are refused one by one, leave nothing behind, and do not stop the
 * good entries of the same archive.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "install_fixture.hpp"
#include "vexo/games.hpp"
#include "vexo/mod_management.hpp"

namespace {

namespace fs = std::filesystem;
using vexo::mods::ModInstallation;
using PathList = std::vector<fs::path>;
using Messages = std::vector<std::string>;

using InstallFromZip = InstallTest;

// Size and CRC are computed from content, so a test can change exactly one of them afterwards (as
// crc ^= 1 does) and leave the rest of the entry consistent.
RawZipEntry stored_entry(const std::string& name, const std::string& content) {
    return {name, content, 0, static_cast<std::uint32_t>(content.size()), crc32_of(content)};
}

// Returns a whole zip archive as a string, so it can be the content of an entry inside another
// archive, as the nested .lmz and .vxm cases need.
std::string zipped(const PackageFiles& files) {
    const std::vector<std::uint8_t> bytes = zip_bytes(files);
    return {bytes.begin(), bytes.end()};
}

TEST_F(InstallFromZip, LibrariesGoWithTheFirstModWhereverTheyStand) {
    // A file with the name of one of the archive's libraries is already installed, so entry a must
    // report replaces_existing and the finish step must overwrite it.
    write_file(mods() / "late.so", "installed library");
    // Kept: a package made again later may carry another time stamp.
    const std::string package_a = package_bytes("a");
    // early.so stands before any package and late.so after both. Each attaches to the first
    // package, a, and readme.txt, being neither package nor library, is never installed.
    const fs::path archive = drop_zip("bundle.zip", {{"early.so", "library one"},
                                                     {"readme.txt", "hello"},
                                                     {"a.vxm", package_a},
                                                     {"b.vxm", package_bytes("b")},
                                                     {"late.so", "library two"}});
    const ModInstallation installation = install({archive});
    EXPECT_TRUE(installation.errors.empty()) << installation.errors.front();
    ASSERT_EQ(installation.entries.size(), 2u);
    EXPECT_EQ(installation.entries[0].mod_id, "a");
    EXPECT_EQ(installation.entries[0].additional_files, (PathList{mods() / "early.so", mods() / "late.so"}));
    EXPECT_TRUE(installation.entries[0].replaces_existing) << "late.so is there already";
    EXPECT_TRUE(installation.entries[1].additional_files.empty());
    EXPECT_FALSE(installation.entries[1].replaces_existing);

    // Only after this step do the staged files take their final names; errors collects its
    // failures.
    Messages errors;
    vexo::mods::finish_mod_installation(installation, errors);
    EXPECT_TRUE(errors.empty());
    // The .new suffixes are gone and readme.txt does not appear.
    EXPECT_EQ(mods_folder_names(), (Messages{"a.vxm", "b.vxm", "early.so", "late.so"}));
    EXPECT_EQ(read_file(mods() / "late.so"), "library two");
    EXPECT_EQ(read_file(mods() / "a.vxm"), package_a);
}

TEST_F(InstallFromZip, ATexturePackInsideAZipHasNoVersionAndTakesNoLibrary) {
    // The inner archive holds only lumora.json, which is enough for an .lmz. x.so has no code mod
    // to join, since a pack takes no library, so it is not written either.
    const ModInstallation installation =
        install({drop_zip("packs.zip", {{"pack.lmz", zipped({{"lumora.json", "{}"}})}, {"x.so", "library"}})});
    EXPECT_TRUE(installation.errors.empty()) << installation.errors.front();
    ASSERT_EQ(installation.entries.size(), 1u);
    EXPECT_EQ(installation.entries[0].mod_id, "pack");
    // A pack carries no version, so every part reads -1.
    EXPECT_EQ(installation.entries[0].version.to_string(), "-1.-1.-1");
    EXPECT_TRUE(installation.entries[0].additional_files.empty());
    EXPECT_EQ(mods_folder_names(), Messages{"pack.lmz.new"});
}

TEST_F(InstallFromZip, ArchivesWithoutAnInstallablePackageSayWhy) {
    // A package whose thumb.png entry has its CRC field altered, so reading that entry fails and
    // the error carries "Error reading mod file(s)".
    std::vector<std::uint8_t> damaged_bytes = zip_bytes({{"mod.json", manifest_text("a")}, {"thumb.png", "image"}});
    alter_zip_entry(damaged_bytes, "thumb.png", ZipEntryField::Crc, 1);
    const std::string damaged_package = text_of(damaged_bytes);
    // Upper-case .VXM, a name ending in .vxm.txt and an unpacked mod are not packages at all. A
    // package in a subfolder fails at writing. The last four are packages that are not valid
    // archives, lack mod.json, carry the id "..", or hold a damaged entry.
    const struct {
        const char* name;
        PackageFiles files;
        std::string message;
    } cases[] = {
        {"library.zip", {{"x.so", "library"}}, "No mods found in library.zip."},
        {"unpacked.zip",
         {{"mod.json", manifest_text("u")}, {"mod_binary.bin", "code"}, {"mod_syms.bin", "syms"}},
         "No mods found in unpacked.zip."},
        {"shout.zip", {{"A.VXM", package_bytes("a")}}, "No mods found in shout.zip."},
        {"long.zip", {{std::string(1019, 'n') + ".vxm.txt", package_bytes("n")}}, "No mods found in long.zip."},
        {"sub.zip", {{"sub/a.vxm", package_bytes("a")}}, "Unable to write to mod directory."},
        {"notzip.zip", {{"a.vxm", "not an archive"}}, "Invalid mod (a.vxm) in notzip.zip."},
        {"nomod.zip", {{"a.vxm", zipped({{"readme", "hi"}})}},
         "Invalid mod (a.vxm) in nomod.zip."},
        {"ids.zip", {{"a.vxm", package_bytes("..")}},
         "Invalid mod (a.vxm) in ids.zip. Incorrect type for field in mod.json (id)"},
        {"damaged.zip", {{"a.vxm", damaged_package}}, "Invalid mod (a.vxm) in damaged.zip. Error reading mod file(s)"},
    };
    // Every archive must yield exactly its one message, no entries and an empty mods folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ModInstallation installation = install({drop_zip(c.name, c.files)});
        EXPECT_EQ(installation.errors, Messages{c.message});
        EXPECT_TRUE(installation.entries.empty());
        EXPECT_TRUE(mods_folder_names().empty());
    }
}

TEST_F(InstallFromZip, EntriesThatCannotBeExtractedWholeLeaveNoStagedFile) {
    // Flipping a CRC bit after size and CRC were computed lets the header read correctly, so each
    // mismatch can only show once the entry's bytes have been read.
    RawZipEntry damaged_package = stored_entry("a.vxm", package_bytes("a"));
    damaged_package.crc ^= 1;
    RawZipEntry damaged_library = stored_entry("x.so", "library");
    damaged_library.crc ^= 1;
    write_bytes(drop / "damaged.zip", raw_zip({damaged_package, damaged_library,
                                               stored_entry("b.vxm", package_bytes("b"))}));
    const ModInstallation installation = install({drop / "damaged.zip"});
    // One message per damaged entry, in archive order, and neither names the entry.
    EXPECT_EQ(installation.errors, (Messages{"Failed to install damaged.zip to mod directory.",
                                             "Failed to install damaged.zip to mod directory."}));
    ASSERT_EQ(installation.entries.size(), 1u);
    // The damaged library is not passed on to b, the only package left.
    EXPECT_TRUE(installation.entries[0].additional_files.empty());
    // Neither a partly written a.vxm.new nor x.so remains.
    EXPECT_EQ(mods_folder_names(), Messages{"b.vxm.new"});
}

TEST_F(InstallFromZip, AnEntryLongerThanItsHeaderSaysIsNotInstalled) {
    // The size field of x.so is changed after writing, so its data no longer matches what the
    // header declares. The entry must be refused whole rather than cut to the declared length.
    std::vector<std::uint8_t> bytes = zip_bytes({{"a.vxm", package_bytes("a")}, {"x.so", std::string(3000, 'x')}});
    alter_zip_entry(bytes, "x.so", ZipEntryField::Size, -1);
    write_bytes(drop / "longer.zip", bytes);
    const ModInstallation installation = install({drop / "longer.zip"});
    EXPECT_EQ(installation.errors, Messages{"Failed to install longer.zip to mod directory."});
    ASSERT_EQ(installation.entries.size(), 1u);
    EXPECT_TRUE(installation.entries[0].additional_files.empty());
    EXPECT_EQ(mods_folder_names(), Messages{"a.vxm.new"});
}

// A name made on another system must not install differently here: its backslashes, drive
// letter or network prefix would lead out of the mods folder there.
TEST_F(InstallFromZip, NamesThatLeaveTheFolderOnOtherSystemsAreRefusedAlike) {
    // Each name uses backslashes, a drive letter or a network prefix. Even sub\inner.vxm and the
    // library lib\helper.so are refused.
    write_bytes(drop / "foreign.zip", raw_zip({stored_entry("..\\climb.vxm", package_bytes("climb")),
                                               stored_entry("sub\\inner.vxm", package_bytes("inner")),
                                               stored_entry("C:\\mods\\drive.vxm", package_bytes("drive")),
                                               stored_entry("c:relative.vxm", package_bytes("relative")),
                                               stored_entry("\\\\server\\share\\unc.vxm", package_bytes("unc")),
                                               stored_entry("//server/share/slashes.vxm", package_bytes("slashes")),
                                               stored_entry("lib\\helper.so", "library"),
                                               stored_entry("good.vxm", package_bytes("good"))}));
    const ModInstallation installation = install({drop / "foreign.zip"});
    // Messages name each entry by the part after its last slash or backslash, so c:relative.vxm
    // keeps its drive prefix. They follow archive order.
    EXPECT_EQ(installation.errors, (Messages{"Invalid mod (climb.vxm) in foreign.zip.",
                                             "Invalid mod (inner.vxm) in foreign.zip.",
                                             "Invalid mod (drive.vxm) in foreign.zip.",
                                             "Invalid mod (c:relative.vxm) in foreign.zip.",
                                             "Invalid mod (unc.vxm) in foreign.zip.",
                                             "Invalid mod (slashes.vxm) in foreign.zip.",
                                             "Invalid mod (helper.so) in foreign.zip."}));
    ASSERT_EQ(installation.entries.size(), 1u);
    EXPECT_EQ(installation.entries[0].mod_id, "good");
    EXPECT_TRUE(installation.entries[0].additional_files.empty());
    EXPECT_EQ(mods_folder_names(), Messages{"good.vxm.new"});
}

TEST_F(InstallFromZip, NamesLeadingOutOfTheModsFolderAreRefusedAndWriteNothing) {
    // A directory link inside mods leads to outside, so an entry under door/ would land outside
    // the folder if it were written.
    fs::create_directory_symlink(outside.path(), mods() / "door");
    const std::string absolute = (outside / "abs.vxm").string();
    write_bytes(drop / "hostile.zip", raw_zip({stored_entry("../climb.vxm", package_bytes("climb")),
                                               stored_entry(absolute, package_bytes("abs")),
                                               stored_entry("door/through.vxm", package_bytes("through")),
                                               stored_entry("../../evil.so", "library"),
                                               stored_entry("good.vxm", package_bytes("good"))}));
    write_file(outside / "victim", "keep me");
    // The staging name that linked.zip's package needs is already a link to a file outside.
    // Installing must fail rather than write through it: the last message and the victim's
    // unchanged content show this.
    fs::create_symlink(outside / "victim", mods() / "linked.vxm.new");
    write_bytes(drop / "linked.zip", raw_zip({stored_entry("linked.vxm", package_bytes("linked"))}));

    // Two archives in one call: their errors are collected into one list, in order.
    const ModInstallation installation = install({drop / "hostile.zip", drop / "linked.zip"});
    EXPECT_EQ(installation.errors, (Messages{"Invalid mod (climb.vxm) in hostile.zip.",
                                             "Invalid mod (abs.vxm) in hostile.zip.",
                                             "Invalid mod (through.vxm) in hostile.zip.",
                                             "Invalid mod (evil.so) in hostile.zip.",
                                             "Unable to write to mod directory."}));
    ASSERT_EQ(installation.entries.size(), 1u);
    EXPECT_EQ(installation.entries[0].mod_id, "good");
    EXPECT_EQ(read_file(outside / "victim"), "keep me");
    Messages outside_names;
    // Listing outside proves that no escaping entry, including the one through door, created a
    // file there.
    for (const auto& item : fs::directory_iterator(outside.path())) outside_names.push_back(item.path().filename());
    EXPECT_EQ(outside_names, Messages{"victim"});
    EXPECT_FALSE(fs::exists(data / "climb.vxm.new"));
}

TEST_F(InstallFromZip, ADroppedZipIsInstalledAndListedAndANewerVersionReplacesIt) {
    // A registered game whose mod_game_id matches the packages lets get_mod_details list the
    // installed mod.
    vexo::mods::init_mod_folders();
    vexo::register_game({.display_name = "Varkon 3", .game_id = "varkon3.n64.us", .mod_game_id = "varkon3"});
    // Each round installs, calls close_mods before finish_mod_installation, and rescans. Scan
    // output goes to captured stdout so it stays out of the test log.
    const auto install_and_finish = [&](const std::string& version) {
        const ModInstallation installation =
            install({drop_zip("release.zip", {{"tidy.vxm", package_bytes("tidy", {{"version", version}})}})});
        Messages errors;
        vexo::mods::close_mods();
        vexo::mods::finish_mod_installation(installation, errors);
        EXPECT_TRUE(errors.empty());
        testing::internal::CaptureStdout();
        vexo::mods::scan_mods();
        testing::internal::GetCapturedStdout();
        return installation;
    };
    EXPECT_FALSE(install_and_finish("1.0.0").entries.at(0).replaces_existing);
    const std::vector<vexo::mods::ModDetails> first = vexo::mods::get_mod_details("varkon3");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].mod_id, "tidy");
    EXPECT_EQ(first[0].version.to_string(), "1.0.0");

    // The same id with a higher version reports replaces_existing, and after the scan only the new
    // version is listed.
    EXPECT_TRUE(install_and_finish("1.1.0").entries.at(0).replaces_existing);
    const std::vector<vexo::mods::ModDetails> second = vexo::mods::get_mod_details("varkon3");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].version.to_string(), "1.1.0");
    // The second package replaced the first file rather than adding a second one.
    EXPECT_EQ(mods_folder_names(), Messages{"tidy.vxm"});
}

}  // namespace
