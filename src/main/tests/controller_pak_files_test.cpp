// The pak files on disk: conversion of other tools' images, damaged images, failed saves,
// backups and restarts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "controller_pak.hpp"
#include "controller_pak_fixture.hpp"
#include "ostrel/records/controller_pak.hpp"
#include "testkit/child_process.hpp"
#include "vexo/safe_file.hpp"
#include "vexo/safe_file_steps.hpp"

namespace {

using namespace pak_test;
namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

constexpr std::size_t page = 256;
constexpr std::size_t bank = 32768;
constexpr std::uint32_t empty_pak_free_bytes = 123 * page;

// An image of another tool, built byte by byte: the ID block's bank count, every data
// page free, and the files given as page chains ((bank << 8) | page).
class HandMadeImage {
public:
    explicit HandMadeImage(int banks) : banks_(banks), bytes_(banks * bank, 0) {
        bytes_[0x3A] = static_cast<std::uint8_t>(banks);
        for (int b = 0; b < banks; ++b) {
            for (int p = b == 0 ? 3 + 2 * banks : 1; p < 128; ++p) set_index(static_cast<std::uint16_t>((b << 8) | p), 0x0003);
        }
    }

    void set_index(std::uint16_t page_ref, std::uint16_t value) {
        const std::size_t at = (1 + (page_ref >> 8)) * page + 2 * (page_ref & 0xFF);
        bytes_[at] = static_cast<std::uint8_t>(value >> 8);
        bytes_[at + 1] = static_cast<std::uint8_t>(value);
    }

    // A file in directory entry `entry` whose pages hold `fill`, page i holding fill + i.
    void add_file(int entry, const std::string& name, const std::vector<std::uint16_t>& chain, std::uint8_t fill) {
        for (std::size_t i = 0; i < chain.size(); ++i) {
            set_index(chain[i], i + 1 < chain.size() ? chain[i + 1] : 0x0001);
            std::fill_n(bytes_.begin() + page_at(chain[i]), page, static_cast<std::uint8_t>(fill + i));
        }
        const std::size_t at = (1 + 2 * banks_) * page + 32 * entry;
        const std::uint8_t head[] = {0x4E, 0x56, 0x4B, 0x45, 0x34, 0x59, static_cast<std::uint8_t>(chain[0] >> 8),
                                     static_cast<std::uint8_t>(chain[0]), 2};
        std::copy(std::begin(head), std::end(head), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
        bytes_[at + 0x0C] = 'A';
        std::copy(name.begin(), name.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at + 0x10));
    }

    const Bytes& bytes() const { return bytes_; }

private:
    static std::ptrdiff_t page_at(std::uint16_t page_ref) {
        return static_cast<std::ptrdiff_t>((page_ref >> 8) * bank + (page_ref & 0xFF) * page);
    }

    int banks_;
    Bytes bytes_;
};

// The bytes a hand-made file's pages hold, as read_file returns them.
Bytes file_pages(std::size_t pages, std::uint8_t fill) {
    Bytes bytes;
    for (std::size_t i = 0; i < pages; ++i) bytes.insert(bytes.end(), page, static_cast<std::uint8_t>(fill + i));
    return bytes;
}

std::uint32_t game_bytes(std::size_t size) { return static_cast<std::uint32_t>(size); }

TEST_F(PakTest, AMultiBankImageIsConvertedToOneBankKeepingItsFiles) {
    HandMadeImage image(4);
    image.add_file(0, "NEAR", {0x000B, 0x000C}, 0x10);
    image.add_file(3, "SPREAD", {0x0205, 0x0301, 0x000D}, 0x40);
    write_file_bytes(pak_path(), image.bytes());

    testing::internal::CaptureStderr();
    ASSERT_EQ(init(), 0u);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("[pak] port 1: 4 bank(s) -> 1\n"));

    EXPECT_EQ(fs::file_size(pak_path()), bank);
    EXPECT_EQ(read_file_bytes(vexo::backup_path_of(pak_path())), image.bytes()) << "the old image is kept as the .bak";
    EXPECT_EQ(u8_at(pfs + ostrel::os_pfs::banks), 1u);
    EXPECT_EQ(free_bytes(), empty_pak_free_bytes - 5 * page);

    ASSERT_EQ(find("SPREAD"), 0u);
    EXPECT_EQ(file_number(), 3);
    ASSERT_EQ(read_file(3, 0, 3 * page), 0u);
    EXPECT_EQ(read_back(3 * page), file_pages(3, 0x40));
    ASSERT_EQ(read_file(0, 0, 2 * page), 0u);
    EXPECT_EQ(read_back(2 * page), file_pages(2, 0x10));
}

TEST_F(PakTest, AMultiBankImageWhoseFilesDoNotFitIsUsedAsItIs) {
    HandMadeImage image(2);
    std::vector<std::uint16_t> chain;
    for (int p = 1; p < 128; ++p) chain.push_back(static_cast<std::uint16_t>(0x0100 | p));
    image.add_file(0, "BIG", chain, 0);
    write_file_bytes(pak_path(), image.bytes());

    testing::internal::CaptureStderr();
    ASSERT_EQ(init(), 0u);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("[pak] port 1: its files don't fit in 1 bank(s), keeping 2\n"));
    EXPECT_EQ(read_file_bytes(pak_path()), image.bytes());
    EXPECT_EQ(u8_at(pfs + ostrel::os_pfs::banks), 2u);
    EXPECT_EQ(u32_at(pfs + ostrel::os_pfs::inode_start_page), 7u);

    ASSERT_EQ(file_state(0), 0u);
    EXPECT_EQ(u32_at(state_out), game_bytes(127 * page));
    ASSERT_EQ(read_file(0, 126 * page, page), 0u);
    EXPECT_EQ(read_back(page), Bytes(page, 126));
}

// A damaged index that names a page beyond the bank (page numbers above 127) ends the
// chain there instead of running past the image.
TEST_F(PakTest, AnIndexEntryBeyondTheBankEndsTheFile) {
    HandMadeImage image(1);
    image.add_file(0, "CUT", {0x0005, 0x0006}, 0x20);
    image.set_index(0x0006, 0x00C8);
    image.add_file(1, "LOST", {0x0007}, 0x30);
    Bytes bytes = image.bytes();
    bytes[3 * page + 32 + 7] = 0xFF;  // LOST starts at page 255
    write_file_bytes(pak_path(), bytes);

    ASSERT_EQ(init(), 0u);
    ASSERT_EQ(file_state(0), 0u);
    EXPECT_EQ(u32_at(state_out), game_bytes(2 * page));
    EXPECT_EQ(read_file(0, 2 * page, 32), 5u);
    ASSERT_EQ(read_file(0, 0, 2 * page), 0u);
    EXPECT_EQ(read_back(2 * page), file_pages(2, 0x20));

    ASSERT_EQ(file_state(1), 0u);
    EXPECT_EQ(u32_at(state_out), 0u);
    EXPECT_EQ(read_file(1, 0, 32), 5u);

    // Deleting frees the pages the chain reached, and nothing beyond them.
    const std::uint32_t free_before = free_bytes();
    ASSERT_EQ(remove("CUT"), 0u);
    EXPECT_EQ(free_bytes(), free_before + 2 * page);
}

TEST_F(PakTest, AFailedReplaceTellsTheGameAndKeepsThePreviousFile) {
    ASSERT_EQ(init(), 0u);
    ASSERT_EQ(allocate("FIRST", 256), 0u);
    const Bytes saved = read_file_bytes(pak_path());

    vexo::set_safe_write_hook([](vexo::SafeWriteStep step) { return step != vexo::SafeWriteStep::Replace; });
    testing::internal::CaptureStderr();
    EXPECT_EQ(allocate("SECOND", 256), static_cast<std::uint32_t>(ostrel::pfs_result::controller_failure));
    EXPECT_EQ(write_file(0, 0, pattern(256, 3)), static_cast<std::uint32_t>(ostrel::pfs_result::controller_failure));
    EXPECT_EQ(remove("FIRST"), static_cast<std::uint32_t>(ostrel::pfs_result::controller_failure));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("[pak] could not replace " + pak_path().string() + ": "));

    EXPECT_EQ(read_file_bytes(pak_path()), saved);
    // What the game reads back matches what it was told.
    EXPECT_EQ(find("SECOND"), 5u);
    ASSERT_EQ(find("FIRST"), 0u);
    ASSERT_EQ(read_file(0, 0, 256), 0u);
    EXPECT_EQ(read_back(256), Bytes(256, 0));
    EXPECT_EQ(free_bytes(), empty_pak_free_bytes - page);

    vexo::set_safe_write_hook(nullptr);
    ASSERT_EQ(allocate("SECOND", 256), 0u);
    EXPECT_EQ(read_file_bytes(vexo::backup_path_of(pak_path())), saved) << "the previous image is the .bak";
}

TEST_F(PakTest, AFailedTemporaryWriteTellsTheGameAndKeepsThePreviousFile) {
    ASSERT_EQ(init(), 0u);
    ASSERT_EQ(allocate("FIRST", 256), 0u);
    const Bytes saved = read_file_bytes(pak_path());
    fs::create_directories(vexo::temp_path_of(pak_path()));

    testing::internal::CaptureStderr();
    EXPECT_EQ(write_file(0, 0, pattern(256, 3)), static_cast<std::uint32_t>(ostrel::pfs_result::controller_failure));
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("[pak] could not write " + vexo::temp_path_of(pak_path()).string() + "\n"));
    EXPECT_EQ(read_file_bytes(pak_path()), saved);
    ASSERT_EQ(read_file(0, 0, 256), 0u);
    EXPECT_EQ(read_back(256), Bytes(256, 0));
}

struct UnusableFile {
    const char* what;
    Bytes bytes;
};

class PakUnusableFileTest : public PakTest, public testing::WithParamInterface<int> {};

// A file that is not a usable image is left alone, and set aside before the first save.
TEST_P(PakUnusableFileTest, IsKeptAsideBeforeAFreshPakIsSavedInItsPlace) {
    Bytes wrong_bank_count = HandMadeImage(1).bytes();
    wrong_bank_count[0x3A] = 2;
    const UnusableFile files[] = {
        {"a size that is no whole bank", pattern(1000, 1)},
        {"an empty file", {}},
        {"a bank count that disagrees with the size", wrong_bank_count},
    };
    const UnusableFile& file = files[GetParam()];
    SCOPED_TRACE(file.what);
    write_file_bytes(pak_path(), file.bytes);

    testing::internal::CaptureStderr();
    ASSERT_EQ(init(), 0u);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("[pak] port 1: " + pak_path().string() + " cannot be used: "));
    EXPECT_EQ(free_bytes(), empty_pak_free_bytes);
    EXPECT_EQ(read_file_bytes(pak_path()), file.bytes) << "untouched until the pak is saved";

    testing::internal::CaptureStderr();
    ASSERT_EQ(allocate("NEW", 1), 0u);
    fs::path aside = pak_path();
    aside += ".damaged";
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("kept the unusable " + pak_path().string() + " as " + aside.string()));
    EXPECT_EQ(read_file_bytes(aside), file.bytes);
    EXPECT_EQ(fs::file_size(pak_path()), bank);
    EXPECT_FALSE(fs::exists(vexo::backup_path_of(pak_path()))) << "the unusable file is not made the backup";

    ASSERT_EQ(allocate("NEXT", 1), 0u);
    EXPECT_EQ(read_file_bytes(aside), file.bytes) << "only set aside once";
}

INSTANTIATE_TEST_SUITE_P(Files, PakUnusableFileTest, testing::Range(0, 3));

TEST_F(PakTest, AFolderInThePaksPlaceIsKeptAsideUnderAFreeName) {
    fs::create_directories(pak_path() / "inside");
    fs::path taken = pak_path();
    taken += ".damaged";
    write_file_bytes(taken, pattern(10, 0));

    ASSERT_EQ(init(), 0u);
    ASSERT_EQ(allocate("NEW", 1), 0u);
    fs::path aside = pak_path();
    aside += ".damaged-2";
    EXPECT_TRUE(fs::is_directory(aside / "inside"));
    EXPECT_EQ(read_file_bytes(taken), pattern(10, 0));
    EXPECT_EQ(fs::file_size(pak_path()), bank);
}

TEST_F(PakTest, AnUnusableFileFallsBackToItsBackup) {
    HandMadeImage good(1);
    good.add_file(0, "SAFE", {0x0005}, 0x70);
    write_file_bytes(vexo::backup_path_of(pak_path()), good.bytes());
    write_file_bytes(pak_path(), pattern(100, 0));

    testing::internal::CaptureStderr();
    ASSERT_EQ(init(), 0u);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("[pak] port 1: using the backup " + vexo::backup_path_of(pak_path()).string()));
    ASSERT_EQ(find("SAFE"), 0u);
    ASSERT_EQ(read_file(0, 0, page), 0u);
    EXPECT_EQ(read_back(page), Bytes(page, 0x70));

    ASSERT_EQ(allocate("NEW", 1), 0u);
    EXPECT_EQ(read_file_bytes(vexo::backup_path_of(pak_path())), good.bytes());
    fs::path aside = pak_path();
    aside += ".damaged";
    EXPECT_EQ(read_file_bytes(aside), pattern(100, 0));
}

TEST_F(PakTest, SavesLandInTheTargetOfALinkedPak) {
    const fs::path shared = data_folder_ / "shared" / "mine.mpk";
    fs::create_directories(shared.parent_path());
    fs::create_directories(saves_folder());
    fs::create_symlink("../shared/mine.mpk", pak_path());

    ASSERT_EQ(init(), 0u);
    ASSERT_EQ(allocate("LINKED", 1), 0u);
    EXPECT_TRUE(fs::is_symlink(pak_path()));
    EXPECT_EQ(fs::file_size(shared), bank);
}

// Every change is on disk at once: a later run of the program finds it.
TEST_F(PakTest, NoDataIsLostAcrossARestart) {
    const Bytes data = pattern(512, 0x33);
    const testkit::ChildResult first_run = testkit::run_in_child([&] {
        const bool ok = init() == 0 && allocate("KEEP", 512) == 0 && write_file(file_number(), 0, data) == 0 &&
                        allocate("DROP", 256) == 0 && remove("DROP") == 0;
        std::exit(ok ? 0 : 3);
    });
    ASSERT_TRUE(first_run.exited);
    ASSERT_EQ(first_run.exit_status, 0) << first_run.err;

    ASSERT_EQ(init(), 0u);
    ASSERT_EQ(find("KEEP"), 0u);
    ASSERT_EQ(read_file(file_number(), 0, 512), 0u);
    EXPECT_EQ(read_back(512), data);
    EXPECT_EQ(find("DROP"), 5u);
    EXPECT_EQ(free_bytes(), empty_pak_free_bytes - 2 * page);
}

}  // namespace
