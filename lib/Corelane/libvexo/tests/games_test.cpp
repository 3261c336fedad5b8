/*
 * Covers choosing a cartridge image for a registered game and keeping a copy of it in the data
 * folder. select_rom reads the chosen file and checks its first bytes, size, internal name and
 * XXH3 digest against the registration. On a match it writes the image in one byte order as
 * <id>.z64, through a .temp file. check_stored_rom and load_stored_rom check that copy again and
 * delete it when it no longer matches. The game registry is process-wide, so each test registers
 * its own ids.
 */
#include <xxhash.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_folder.hpp"
#include "testkit/cartridge.hpp"
#include "testkit/child_process.hpp"
#include "testkit/unreadable_files.hpp"
#include "vexo/data_folder.hpp"
#include "vexo/games.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/mods/mod_context.hpp"
#include "vexo/rom.hpp"

namespace {

namespace fs = std::filesystem;
using testkit::RomByteOrder;
using vexo::RomCheckResult;

using Bytes = std::vector<std::uint8_t>;

// Size of every generated image; one wrong-version case uses 0x10 bytes less.
constexpr std::size_t image_size = 0x2000;
constexpr const char* internal_name = "VARKON 3";
// The image's 20 name bytes: the name padded with spaces.
const std::string rom_title = std::string(internal_name) + std::string(20 - 8, ' ');

// 64-bit XXH3 digest of the whole byte vector; registrations hold it as rom_hash, and a file
// counts as the right version only when its bytes, in the stored byte order, hash to it.
std::uint64_t digest(const Bytes& bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

// Builds a generated image of image_size bytes with the given internal name in the given byte
// order; the defaults give the image every registration here is built from.
Bytes image(RomByteOrder order = RomByteOrder::big_endian, std::string_view name = internal_name) {
    return testkit::make_cartridge_image(image_size, name, order);
}

// Whole file as bytes; a file that cannot be opened gives an empty vector.
Bytes read_bytes(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(stream), {});
}

// Truncates first, so a shorter write leaves no tail from an earlier, longer file.
void write_bytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Registry entries live for the whole process (the first registration of an id stays),
// so every test registers games of its own ids.
vexo::GameRegistration game(const std::string& id, std::uint64_t hash, const std::string& title = rom_title) {
    vexo::GameRegistration registration{};
    registration.rom_hash = hash;
    registration.rom_title = title;
    registration.display_name = "Varkon 3";
    registration.game_id = id;
    registration.save_kind = vexo::SaveKind::none;
    registration.is_enabled = true;
    // 0xFFFFFFFF80000400 is the 32-bit address 0x80000400 sign-extended to 64 bits.
    registration.entry_vram = static_cast<std::int64_t>(0xFFFFFFFF80000400ull);
    return registration;
}

class CartridgeImages : public ::testing::Test {
protected:
    // Each test gets its own data folder, so stored copies from different tests never meet.
    void SetUp() override { vexo::set_data_folder(folder.path()); }

    // Every chosen file is written to the same chosen.rom, overwriting the previous case, then
    // checked against the id.
    RomCheckResult select(const std::string& id, const Bytes& file_bytes) {
        write_bytes(folder / "chosen.rom", file_bytes);
        return vexo::select_rom(folder / "chosen.rom", id);
    }

    ScratchFolder folder;
    // The big-endian image with the registered title; each registration below uses its digest as
    // rom_hash.
    const Bytes good = image();
};

TEST_F(CartridgeImages, EveryByteOrderIsAcceptedAndStoredIdentically) {
    vexo::register_game(game("orders", digest(good)));
    for (RomByteOrder order : {RomByteOrder::big_endian, RomByteOrder::byte_swapped, RomByteOrder::little_endian}) {
        // The stored copy from the previous byte order is removed first, so the comparison below
        // sees only what this select wrote.
        fs::remove(vexo::stored_rom_path("orders"));
        EXPECT_EQ(select("orders", image(order)), RomCheckResult::ok) << static_cast<int>(order);
        EXPECT_EQ(read_bytes(folder / "orders.z64"), good) << static_cast<int>(order);
    }
}

TEST_F(CartridgeImages, MismatchesAreToldApart) {
    vexo::register_game(game("mismatch", digest(good)));

    Bytes other_version = good;
    // Flipping one bit keeps the first bytes and the internal name but changes the digest, which
    // gives wrong_version rather than wrong_game.
    other_version[0x1234] ^= 0x01;
    const Bytes other_game = image(RomByteOrder::big_endian, "SOME OTHER GAME");
    // The right first bytes, but the image ends before the internal name does.
    const Bytes too_short(good.begin(), good.begin() + 0x28);

    struct Case {
        const char* what;
        Bytes file;
        RomCheckResult expected;
    };
    // A title mismatch, or an image too short to hold the title, gives wrong_game. A bad first
    // word gives not_a_cartridge_image. A 3-byte file is padded with a zero to a full first word
    // before that check. An empty file gives unreadable.
    const Case cases[] = {
        {"other version", other_version, RomCheckResult::wrong_version},
        {"other version, word-reversed",
         testkit::make_cartridge_image(image_size - 0x10, internal_name, RomByteOrder::little_endian),
         RomCheckResult::wrong_version},
        {"other game", other_game, RomCheckResult::wrong_game},
        {"ends inside the internal name", too_short, RomCheckResult::wrong_game},
        {"ends before the internal name", Bytes(good.begin(), good.begin() + 8), RomCheckResult::wrong_game},
        {"three bytes, padded to 80 37 12 00", {0x80, 0x37, 0x12}, RomCheckResult::not_a_cartridge_image},
        {"unknown first byte", {0x12, 0x34, 0x56, 0x78, 0x9A}, RomCheckResult::not_a_cartridge_image},
        {"80 then wrong", {0x80, 0x37, 0x12, 0x41}, RomCheckResult::not_a_cartridge_image},
        {"37 then wrong", {0x37, 0x80, 0x40, 0x13}, RomCheckResult::not_a_cartridge_image},
        {"40 then wrong", {0x40, 0x12, 0x37, 0x81}, RomCheckResult::not_a_cartridge_image},
        {"empty file", {}, RomCheckResult::unreadable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(select("mismatch", c.file), c.expected) << c.what;
    }
    // An id with no registration gives unknown_game before the file is looked at.
    EXPECT_EQ(vexo::select_rom(folder / "chosen.rom", "not-registered"), RomCheckResult::unknown_game);
}

// A file that is there, of a size an image may have, but cannot be read is no statement
// about its contents.
TEST_F(CartridgeImages, FilesThatCannotBeOpenedOrReadAreUnreadable) {
    vexo::register_game(game("unreadable", digest(good)));
    // Either helper returns an empty path where the system offers no such file; the assertions
    // then stop the test rather than check an empty path.
    const fs::path cannot_be_opened = testkit::file_that_cannot_be_opened();
    const fs::path read_fails = testkit::file_whose_read_fails();
    ASSERT_FALSE(cannot_be_opened.empty()) << "this system has no file that cannot be opened";
    ASSERT_FALSE(read_fails.empty()) << "this system has no file whose read fails";
    for (const fs::path& path : {folder / "missing.rom", cannot_be_opened, read_fails}) {
        EXPECT_EQ(vexo::select_rom(path, "unreadable"), RomCheckResult::unreadable) << path;
    }
    // An unreadable file never leaves a stored copy behind.
    EXPECT_FALSE(fs::exists(vexo::stored_rom_path("unreadable")));
}

// Files of the right first word, made sparse: no disk space and, when refused, no memory.
TEST_F(CartridgeImages, FilesLargerThanAnyReleaseAreRefusedUnread) {
    vexo::register_game(game("large", digest(good)));
    struct Case {
        std::uintmax_t size;
        RomCheckResult expected;
    };
    // A file of exactly the maximum size is still read and fails only on its digest; one byte
    // more, or 64 GiB, is refused as unreadable.
    const Case cases[] = {
        {vexo::max_cartridge_image_size, RomCheckResult::wrong_version},
        {vexo::max_cartridge_image_size + 1, RomCheckResult::unreadable},
        {std::uintmax_t{64} << 30, RomCheckResult::unreadable},
    };
    for (const Case& c : cases) {
        write_bytes(folder / "large.rom", good);
        // Extending the file with zeros keeps the right first word while giving it the case's
        // size.
        fs::resize_file(folder / "large.rom", c.size);
        EXPECT_EQ(vexo::select_rom(folder / "large.rom", "large"), c.expected) << c.size;
        EXPECT_FALSE(fs::exists(vexo::stored_rom_path("large")));
    }
}

TEST_F(CartridgeImages, WithoutATitleEveryMismatchIsAnotherVersion) {
    // An empty registered title skips the name check, so the other game's image is reported as
    // another version.
    vexo::register_game(game("untitled", digest(good), ""));
    EXPECT_EQ(select("untitled", image(RomByteOrder::big_endian, "SOME OTHER GAME")), RomCheckResult::wrong_version);
}

// Five bytes are padded with three zeros to eight. The registered digest is taken over the padded
// bytes, and the stored copy is the padded form.
TEST_F(CartridgeImages, OddSizedFilesArePaddedBeforeTheDigest) {
    const Bytes file = {0x80, 0x37, 0x12, 0x40, 0x55};
    const Bytes padded = {0x80, 0x37, 0x12, 0x40, 0x55, 0x00, 0x00, 0x00};
    vexo::register_game(game("odd", digest(padded)));
    EXPECT_EQ(select("odd", file), RomCheckResult::ok);
    EXPECT_EQ(read_bytes(folder / "odd.z64"), padded);
}

TEST_F(CartridgeImages, AMatchThatCannotBeStoredIsReportedAndKeepsTheOldCopy) {
    vexo::register_game(game("unwritable", digest(good)));
    ASSERT_EQ(select("unwritable", good), RomCheckResult::ok);
    // Something in the way of the temporary file the copy is written through.
    fs::create_directory(folder / "unwritable.z64.temp");

    // The little-endian image matches, but the directory blocks the temporary file, so the result
    // is store_failed and the earlier big-endian copy is unchanged.
    EXPECT_EQ(select("unwritable", image(RomByteOrder::little_endian)), RomCheckResult::store_failed);
    EXPECT_EQ(read_bytes(folder / "unwritable.z64"), good);

    // A data folder that does not exist also makes storing fail, even for a matching image.
    vexo::set_data_folder(folder / "no such folder");
    EXPECT_EQ(select("unwritable", good), RomCheckResult::store_failed);
}

TEST_F(CartridgeImages, StoredImagesAreCheckedAndLoaded) {
    const Bytes other = image(RomByteOrder::big_endian, "SOME OTHER GAME");
    vexo::register_game(game("stored", digest(good)));
    // The returned reference is used after further registrations and file changes, which relies on
    // registry entries staying for the process's life.
    const vexo::GameRegistration& registration = *vexo::find_game("stored");

    EXPECT_FALSE(vexo::check_stored_rom(registration)) << "no stored image yet";

    write_bytes(folder / "stored.z64", good);
    EXPECT_TRUE(vexo::check_stored_rom(registration));
    EXPECT_TRUE(fs::exists(folder / "stored.z64"));
    ASSERT_TRUE(vexo::load_stored_rom("stored"));
    EXPECT_EQ(Bytes(vexo::get_rom().begin(), vexo::get_rom().end()), good);

    write_bytes(folder / "stored.z64", other);
    // A stored copy that no longer matches makes the check fail and is deleted.
    EXPECT_FALSE(vexo::check_stored_rom(registration));
    EXPECT_FALSE(fs::exists(folder / "stored.z64")) << "a stored image that no longer matches is removed";

    write_bytes(folder / "stored.z64", other);
    // Loading checks the copy as well: a mismatch deletes the file and returns false, and so does
    // an unknown id.
    EXPECT_FALSE(vexo::load_stored_rom("stored"));
    EXPECT_FALSE(fs::exists(folder / "stored.z64"));
    EXPECT_FALSE(vexo::load_stored_rom("not-registered"));
}

TEST_F(CartridgeImages, AStoredImageThatCannotBeRemovedLeavesTheGameWithoutImage) {
    vexo::register_game(game("stuck", digest(good)));
    // A non-empty folder under the stored image's name: reading it gives nothing and
    // removing it fails.
    fs::create_directories(folder / "stuck.z64" / "inside");

    // Stderr is captured because failing to delete the folder is reported only as a message there.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(vexo::check_stored_rom(*vexo::find_game("stuck")));
    EXPECT_FALSE(vexo::load_stored_rom("stuck"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Could not remove the invalid stored ROM"), std::string::npos) << err;
    // After the failed removal the game is not marked as having a stored image.
    EXPECT_FALSE(vexo::has_stored_rom("stuck"));
}

TEST(GameRegistry, TheFirstRegistrationOfAnIdStays) {
    vexo::GameRegistration first = game("twice", 1);
    first.mod_game_id = "twice-mods";
    vexo::GameRegistration second = game("twice", 2);
    second.display_name = "Second";
    // Both calls return true even though the second one's id is already taken; only the first
    // entry is kept.
    EXPECT_TRUE(vexo::register_game(first));
    EXPECT_TRUE(vexo::register_game(second));

    ASSERT_NE(vexo::find_game("twice"), nullptr);
    EXPECT_EQ(vexo::find_game("twice")->rom_hash, 1u);
    EXPECT_EQ(vexo::find_game("twice")->display_name, "Varkon 3");
    EXPECT_EQ(vexo::get_games().count("twice"), 1u);

    // The mod context is read only while holding mods_mutex; a non-negative index shows that the
    // first registration's mod_game_id was added there.
    std::lock_guard lock(vexo::mods::mods_mutex());
    EXPECT_GE(vexo::mods::mod_context().game_index("twice-mods"), 0);
}

TEST(GameRegistry, StoredImagesAreKnownOnceMarked) {
    EXPECT_FALSE(vexo::has_stored_rom("marked"));
    // Marking alone makes has_stored_rom true; no file is needed for it.
    vexo::mark_stored_rom_valid("marked");
    EXPECT_TRUE(vexo::has_stored_rom("marked"));
}

TEST(GameRegistry, AnEmptyDisplayNameEndsTheProgram) {
    // register_game ends the process on an empty display name, so it runs in a child whose exit
    // status and stderr are checked.
    const testkit::ChildResult result = testkit::run_in_child([] {
        vexo::GameRegistration nameless = game("nameless", 1);
        nameless.display_name.clear();
        vexo::register_game(nameless);
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("Game display name was not set."), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("register_game"), std::string::npos) << result.err;
}

}  // namespace
