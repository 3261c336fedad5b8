/*
 * Tests the two ModFileHandle kinds that a mod's files are read through: ZipModFileHandle over an
 * archive on disk or in memory, and LooseModFileHandle over a folder. Each test builds its input
 * with the package helpers inside a ScratchFolder, opens a handle whose constructor reports
 * through a ModOpenError out parameter, and checks which names read_file and file_exists find and
 * what bytes come back. The zip tests cover exact name matching, input that is no archive, zstd
 * entries and entries whose sizes or CRCs disagree with their bytes; the loose tests cover staying
 * below the root and not following links.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "mod_packages.hpp"
#include "scratch_folder.hpp"
#include "vexo/mods/file_handle.hpp"

namespace {

namespace fs = std::filesystem;
using vexo::mods::FileRead;
using vexo::mods::LooseModFileHandle;
using vexo::mods::ModFileHandle;
using vexo::mods::ModOpenError;
using vexo::mods::ZipModFileHandle;

// Returns the bytes of name as a string; found is set by read_file.
std::string read_text(ModFileHandle& handle, const std::string& name, bool& found) {
    const std::vector<std::uint8_t> bytes = handle.read_file(name, found);
    return {bytes.begin(), bytes.end()};
}

// Whether each name is found, the same way by read_file and file_exists.
void expect_found(ModFileHandle& handle, const std::vector<std::pair<std::string, bool>>& names) {
    for (const auto& [name, expected] : names) {
        // found starts as the opposite of the expectation, so a read_file that never sets it fails
        // the check.
        bool found = !expected;
        const std::vector<std::uint8_t> bytes = handle.read_file(name, found);
        EXPECT_EQ(found, expected) << name;
        EXPECT_EQ(handle.file_exists(name), expected) << name;
        // A name that is not found must also give no bytes.
        if (!expected) EXPECT_TRUE(bytes.empty()) << name;
    }
}

TEST(ZipModFileHandle, FindsEntriesByTheirExactNameOnly) {
    ScratchFolder scratch;
    write_zip(scratch / "pack.vxm", {{"Mod.json", "upper"}, {"sub/mod.json", "nested"}, {"thumb.png", "png"}});
    // error starts as a non-Good value, so passing shows the constructor set Good itself.
    ModOpenError error = ModOpenError::ModDoesNotExist;
    ZipModFileHandle handle(scratch / "pack.vxm", error);
    ASSERT_EQ(error, ModOpenError::Good);
    // Names match byte for byte: no case folding, no leading slash and no backslash as separator.
    expect_found(handle, {{"mod.json", false}, {"Mod.json", true}, {"sub/mod.json", true}, {"/sub/mod.json", false},
                          {"sub\\mod.json", false}, {"THUMB.PNG", false}, {"thumb.png", true}});
    bool found = false;
    EXPECT_EQ(read_text(handle, "sub/mod.json", found), "nested");
}

TEST(ZipModFileHandle, ReadsTheSameArchiveFromMemory) {
    const std::vector<std::uint8_t> bytes = zip_bytes({{"mod.json", "{}"}, {"empty.bin", ""}});
    ModOpenError error = ModOpenError::ModDoesNotExist;
    ZipModFileHandle handle(bytes, error);
    ASSERT_EQ(error, ModOpenError::Good);
    bool found = false;
    EXPECT_EQ(read_text(handle, "mod.json", found), "{}");
    EXPECT_TRUE(found);
    EXPECT_EQ(read_text(handle, "empty.bin", found), "");
    EXPECT_TRUE(found);
}

TEST(ZipModFileHandle, RefusesWhatIsNotAZipArchive) {
    ScratchFolder scratch;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty.vxm", ""}, {"short.vxm", "PK\x05\x06"}, {"text.vxm", std::string(200, 'x')}};
    for (const auto& [name, content] : files) {
        write_file(scratch / name, content);
        // Starting from Good shows the constructor sets the failure itself; the same bytes are
        // then tried from memory.
        ModOpenError error = ModOpenError::Good;
        ZipModFileHandle handle(scratch / name, error);
        EXPECT_EQ(error, ModOpenError::InvalidZipFile) << name;
        const std::vector<std::uint8_t> bytes = bytes_of(content);
        ZipModFileHandle in_memory(bytes, error);
        EXPECT_EQ(error, ModOpenError::InvalidZipFile) << name;
    }
    ModOpenError error = ModOpenError::Good;
    ZipModFileHandle missing(scratch / "missing.vxm", error);
    // A path that does not exist is a read error, not an invalid archive.
    EXPECT_EQ(error, ModOpenError::FileReadError);
}

TEST(ZipModFileHandle, InflatesZstdEntries) {
    // 5000 + 6 + 3000 = 8006 bytes, read back whole from the zstd entry.
    const std::string content = std::string(5000, 'a') + "varkon" + std::string(3000, 'b');
    const std::vector<std::uint8_t> bytes = raw_zip({zstd_entry("mod_binary.bin", content)});
    ModOpenError error = ModOpenError::Good;
    ZipModFileHandle handle(bytes, error);
    ASSERT_EQ(error, ModOpenError::Good);
    bool found = false;
    EXPECT_EQ(read_text(handle, "mod_binary.bin", found), content);
    EXPECT_TRUE(found);
}

TEST(ZipModFileHandle, EntriesThatClaimMoreThanTheyHoldAreNotFound) {
    // huge declares 0xFFFFFFF0 bytes for four bytes of data, and short_stored declares 1000 for
    // ten.
    RawZipEntry huge{"huge.bin", "tiny", 0, 0xFFFFFFF0u, crc32_of("tiny")};
    RawZipEntry short_stored{"short.bin", "ten bytes!", 0, 1000, crc32_of("ten bytes!")};
    // bad_zstd declares 5000 bytes for a frame of 100, and huge_zstd nearly 4 GiB for a single
    // byte.
    RawZipEntry bad_zstd = zstd_entry("bad.bin", std::string(100, 'z'));
    bad_zstd.size = 5000;
    RawZipEntry huge_zstd = zstd_entry("huge_zstd.bin", "z");
    huge_zstd.size = 0xFFFFFFF0u;
    RawZipEntry fine{"fine.bin", "fine", 0, 4, crc32_of("fine")};
    const std::vector<std::uint8_t> bytes = raw_zip({huge, short_stored, bad_zstd, huge_zstd, fine});
    ModOpenError error = ModOpenError::Good;
    ZipModFileHandle handle(bytes, error);
    ASSERT_EQ(error, ModOpenError::Good);
    // Each of these reads as not found with no bytes, while fine, later in the same archive, still
    // reads.
    for (const char* name : {"huge.bin", "short.bin", "bad.bin", "huge_zstd.bin"}) {
        bool found = true;
        EXPECT_TRUE(handle.read_file(name, found).empty()) << name;
        EXPECT_FALSE(found) << name;
    }
    bool found = false;
    EXPECT_EQ(read_text(handle, "fine.bin", found), "fine");
    EXPECT_TRUE(found);
}

// Entries whose bytes disagree with their headers: a wrong CRC, or more bytes than the
// declared size (stored, deflated and zstd entries alike).
TEST(ZipModFileHandle, EntriesThatDisagreeWithTheirHeadersAreNotRead) {
    const std::string manifest = manifest_text("damaged");
    const std::string long_text = std::string(5000, 'a') + "varkon";
    const PackageFiles files = {{"stored.json", manifest}, {"deflated.bin", long_text}, {"fine.bin", long_text}};
    const std::vector<std::uint8_t> good = zip_bytes(files);
    // Each damage adds delta to the CRC or to the declared size of one entry; -1 and -1000 leave
    // the deflated entry holding more bytes than it declares.
    const struct {
        const char* name;
        ZipEntryField field;
        std::int32_t delta;
    } damages[] = {
        {"stored.json", ZipEntryField::Crc, 1},
        {"deflated.bin", ZipEntryField::Crc, 1},
        {"deflated.bin", ZipEntryField::Size, -1},
        {"deflated.bin", ZipEntryField::Size, -1000},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(std::string(damage.name) + (damage.field == ZipEntryField::Crc ? " crc " : " size ") +
                     std::to_string(damage.delta));
        // Each damage starts from a fresh copy of good, so exactly one field differs.
        std::vector<std::uint8_t> bytes = good;
        alter_zip_entry(bytes, damage.name, damage.field, damage.delta);
        ModOpenError error = ModOpenError::ModDoesNotExist;
        ZipModFileHandle handle(bytes, error);
        ASSERT_EQ(error, ModOpenError::Good);
        bool found = true;
        EXPECT_TRUE(handle.read_file(damage.name, found).empty());
        EXPECT_FALSE(found);
        std::vector<std::uint8_t> read;
        // read_whole_file tells an entry that exists but cannot be read (Unreadable) from a name
        // with no entry (Missing), where read_file reports both as not found.
        EXPECT_EQ(handle.read_whole_file(damage.name, read), FileRead::Unreadable) << "there, unlike a missing file";
        EXPECT_EQ(handle.read_whole_file("missing.bin", read), FileRead::Missing);
        EXPECT_EQ(read_text(handle, "fine.bin", found), long_text);
        EXPECT_TRUE(found);
        // all_entries_whole is false once any entry is damaged and true for the undamaged archive
        // below.
        EXPECT_FALSE(handle.all_entries_whole());
    }
    ModOpenError good_error = ModOpenError::ModDoesNotExist;
    ZipModFileHandle good_handle(good, good_error);
    EXPECT_TRUE(good_handle.all_entries_whole());

    RawZipEntry wrong_crc = zstd_entry("wrong_crc.bin", long_text);
    // Flipping the lowest CRC bit, or declaring one byte fewer than the frame yields, makes each
    // zstd entry unreadable.
    wrong_crc.crc ^= 1;
    RawZipEntry longer = zstd_entry("longer.bin", long_text);
    longer.size -= 1;
    const std::vector<std::uint8_t> zstd_bytes = raw_zip({wrong_crc, longer, zstd_entry("fine.bin", long_text)});
    ModOpenError error = ModOpenError::ModDoesNotExist;
    ZipModFileHandle handle(zstd_bytes, error);
    ASSERT_EQ(error, ModOpenError::Good);
    for (const char* name : {"wrong_crc.bin", "longer.bin"}) {
        bool found = true;
        EXPECT_TRUE(handle.read_file(name, found).empty()) << name;
        EXPECT_FALSE(found) << name;
    }
    bool found = false;
    EXPECT_EQ(read_text(handle, "fine.bin", found), long_text);
    EXPECT_TRUE(found);
    EXPECT_FALSE(handle.all_entries_whole());
}

TEST(LooseModFileHandle, ReadsRegularFilesBelowTheRoot) {
    ScratchFolder scratch;
    write_folder(scratch / "mod", {{"mod.json", "{}"}, {"empty.txt", ""}, {"sub/deeper/file.bin", "deep"}});
    // thumb.png is made a directory, so a name that exists but is no regular file is not found.
    fs::create_directories(scratch / "mod" / "thumb.png");
    ModOpenError error = ModOpenError::ModDoesNotExist;
    LooseModFileHandle handle(scratch / "mod", error);
    ASSERT_EQ(error, ModOpenError::Good);
    // "sub" is a directory and "MOD.JSON" differs in case, so neither is found.
    expect_found(handle, {{"mod.json", true}, {"empty.txt", true}, {"sub/deeper/file.bin", true},
                          {"thumb.png", false}, {"sub", false}, {"MOD.JSON", false}, {"missing", false}});
    bool found = false;
    EXPECT_EQ(read_text(handle, "sub/deeper/file.bin", found), "deep");
    EXPECT_EQ(read_text(handle, "empty.txt", found), "");
    EXPECT_TRUE(found);
}

TEST(LooseModFileHandle, NeverLeavesTheRootNorFollowsLinks) {
    ScratchFolder scratch;
    write_file(scratch / "secret.txt", "outside");
    write_folder(scratch / "mod", {{"mod.json", "{}"}});
    // A file link and a folder link inside the root both point outside it.
    fs::create_symlink(scratch / "secret.txt", scratch / "mod" / "linked.txt");
    fs::create_directory_symlink(scratch.path(), scratch / "mod" / "up");
    ModOpenError error = ModOpenError::ModDoesNotExist;
    LooseModFileHandle handle(scratch / "mod", error);
    ASSERT_EQ(error, ModOpenError::Good);
    const std::string absolute = (scratch / "secret.txt").string();
    // Neither link is followed, ".." and an absolute path reach nothing outside, and the "./",
    // empty and doubled-slash forms are not found even where they would name a file inside.
    expect_found(handle, {{"linked.txt", false}, {"up/secret.txt", false}, {"../secret.txt", false},
                          {absolute, false}, {"./mod.json", false}, {"", false}, {"sub//mod.json", false}});
}

TEST(LooseModFileHandle, ReportsARootThatIsNotAFolder) {
    ScratchFolder scratch;
    write_file(scratch / "file", "x");
    ModOpenError error = ModOpenError::Good;
    // An existing plain file as root gives NotFileOrFolder, and a path that does not exist gives
    // FileReadError.
    LooseModFileHandle not_folder(scratch / "file", error);
    EXPECT_EQ(error, ModOpenError::NotFileOrFolder);
    LooseModFileHandle missing(scratch / "missing", error);
    EXPECT_EQ(error, ModOpenError::FileReadError);
}

}  // namespace
