/*
 * Drives the pak natives through PakTest and checks their raw results. 0 means success; 1, 5, 7, 8
 * and 9 are the failures each test sets up. The tests cover the pfs fields init fills, the layout
 * of a fresh image, and which channels have a pak. They also cover file allocation, transfers,
 * state, lookup and deletion, page accounting and the bytes in the saved image.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "controller_pak.hpp"
#include "controller_pak_fixture.hpp"
#include "controller_pak_image.hpp"
#include "game/functions.hpp"
#include "ostrel/controllers.hpp"

namespace {

using namespace pak_test;
namespace fs = std::filesystem;

constexpr std::uint32_t controller_pak_page = 256;
// The image has 32768 / 256 = 128 pages, and data starts at page 5, so 123 pages are free.
constexpr std::uint32_t controller_pak_empty_pak_free_bytes = 123 * controller_pak_page;

TEST_F(PakTest, AFirstStartSeesAnEmptyFormattedPakAndWritesNothing) {
    ASSERT_EQ(init(), 0u);

    EXPECT_EQ(u32_at(pfs + ostrel::os_pfs::status), 1u);
    EXPECT_EQ(u32_at(pfs + ostrel::os_pfs::queue), queue);
    EXPECT_EQ(u32_at(pfs + ostrel::os_pfs::channel), 0u);
    EXPECT_EQ(u32_at(pfs + ostrel::os_pfs::dir_size), 16u);
    EXPECT_EQ(u32_at(pfs + ostrel::os_pfs::inode_table), 8u);
    EXPECT_EQ(u32_at(pfs + ostrel::os_pfs::minode_table), 16u);
    EXPECT_EQ(u32_at(pfs + ostrel::os_pfs::dir_table), 24u);
    EXPECT_EQ(u32_at(pfs + ostrel::os_pfs::inode_start_page), 5u);
    EXPECT_EQ(u8_at(pfs + ostrel::os_pfs::banks), 1u);
    EXPECT_EQ(u8_at(pfs + ostrel::os_pfs::activebank), 0u);
    // Label 0x81, 1, 2, ...; ID: repaired, random 0x52A92000 + channel, device 1, one
    // bank, and the checksum pair of its first fourteen words.
    EXPECT_EQ(u8_at(pfs + ostrel::os_pfs::label), 0x81u);
    EXPECT_EQ(u8_at(pfs + ostrel::os_pfs::label + 31), 31u);
    EXPECT_EQ(u32_at(pfs + ostrel::os_pfs::id), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(pfs + ostrel::os_pfs::id + 4), 0x52A92000u);
    EXPECT_EQ(u32_at(pfs + ostrel::os_pfs::id + 0x18), 0x00010100u);
    EXPECT_EQ(u32_at(pfs + ostrel::os_pfs::id + 0x1C), 0x73A88C4Au);

    EXPECT_EQ(free_bytes(), controller_pak_empty_pak_free_bytes);
    // init alone creates no file; one is written only when a call changes the pak.
    EXPECT_FALSE(fs::exists(pak_path()));
}

TEST(PakImage, AFreshImageHasTheIndexChecksumAndMirrorOfTheConsole) {
    varkon::pak::Image image;
    // Formatting for channel 2 stores random base 0x52A92000 + 2 at 0x24. The page at 0x100 is
    // mirrored at 0x200, and the block at 0x20 is copied to 0x60, 0x80 and 0xC0.
    varkon::pak::format_image(image, 2);
    ASSERT_EQ(image.bytes.size(), 32768u);
    EXPECT_EQ(image.bytes[0x101], 0x71);
    EXPECT_TRUE(std::equal(image.bytes.begin() + 0x100, image.bytes.begin() + 0x200, image.bytes.begin() + 0x200));
    EXPECT_EQ(varkon::pak::read_u32(image, 0x24), 0x52A92002u);
    for (const std::size_t copy : {0x60, 0x80, 0xC0}) {
        EXPECT_TRUE(std::equal(image.bytes.begin() + 0x20, image.bytes.begin() + 0x40, image.bytes.begin() + copy));
    }
}

TEST_F(PakTest, OnlyControllerOneHasAPak) {
    EXPECT_EQ(varkon::pak_accessory_kind(0), varkon::accessory_controller_pak);
    for (const std::int32_t channel : {1, 2, 3}) {
        EXPECT_EQ(varkon::pak_accessory_kind(channel), varkon::accessory_none);
        // Channels without a pak answer 1 and leave no saves folder behind.
        EXPECT_EQ(init(channel), 1u) << "channel " << channel;
    }
    EXPECT_FALSE(fs::exists(saves_folder()));
}

TEST_F(PakTest, AWrittenFileReadsBackAndIsDescribed) {
    ASSERT_EQ(init(), 0u);
    // 600 bytes round up to three pages, so 768 bytes leave the free count.
    ASSERT_EQ(allocate("GHOST", 600), 0u);
    const std::int32_t file = file_number();
    EXPECT_EQ(file, 0);
    EXPECT_EQ(free_bytes(), controller_pak_empty_pak_free_bytes - 3 * controller_pak_page);

    const Bytes data = pattern(768, 5);
    ASSERT_EQ(write_file(file, 0, data), 0u);
    ASSERT_EQ(read_file(file, 0, 768), 0u);
    EXPECT_EQ(read_back(768), data);
    EXPECT_EQ(fs::file_size(pak_path()), 32768u);

    ASSERT_EQ(file_state(file), 0u);
    // The reported size is the rounded 768, not the 600 asked for.
    EXPECT_EQ(u32_at(state_out + ostrel::os_pfs_state::file_size), 768u);
    EXPECT_EQ(u32_at(state_out + ostrel::os_pfs_state::game_code), game_code);
    EXPECT_EQ(u16_at(state_out + ostrel::os_pfs_state::company_code), company);
    EXPECT_EQ(u8_at(state_out + ostrel::os_pfs_state::extension), 'A');
    EXPECT_EQ(u8_at(state_out + ostrel::os_pfs_state::name), 'G');
    EXPECT_EQ(u8_at(state_out + ostrel::os_pfs_state::name + 4), 'T');
    // Entry 1 is unused, and 16 and -1 lie outside the 16-entry directory, so all three give 5.
    EXPECT_EQ(file_state(1), 5u);
    EXPECT_EQ(file_state(16), 5u);
    EXPECT_EQ(file_state(-1), 5u);

    ASSERT_EQ(find("GHOST"), 0u);
    EXPECT_EQ(file_number(), file);
    EXPECT_EQ(find("GHOSTS"), 5u);
}

TEST_F(PakTest, TransfersMustBeWholeBlocksInsideTheFile) {
    ASSERT_EQ(init(), 0u);
    ASSERT_EQ(allocate("ONE", 1), 0u);
    const std::int32_t file = file_number();

    struct Case {
        std::int32_t offset;
        std::int32_t size;
        std::uint32_t result;
    };
    // The file is one 256-byte page. Offset and size must be multiples of 32 and end within 256,
    // so 224+32 passes while 256+32 and 0+288 fail. 16, negatives, and 0x7FFFFFE0 twice (a sum
    // past the int32 range) all fail, while an empty transfer passes.
    const Case cases[] = {
        {16, 32, 5}, {224, 32, 0}, {256, 32, 5}, {0, 256, 0}, {0, 288, 5},
        {0, 16, 5},  {-32, 32, 5}, {0, -32, 5},  {0, 0, 0},   {0x7FFFFFE0, 0x7FFFFFE0, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_file(file, c.offset, c.size), c.result) << "offset " << c.offset << " size " << c.size;
    }
    EXPECT_EQ(read_file(1, 0, 32), 5u);
    // 64 bytes from 224 would end at 288, past the single page.
    EXPECT_EQ(write_file(file, 224, pattern(64, 1)), 5u);
}

TEST_F(PakTest, AllocationFailsWithTheConsoleResults) {
    ASSERT_EQ(init(), 0u);
    ASSERT_EQ(allocate("TINY", 1), 0u);
    EXPECT_EQ(free_bytes(), controller_pak_empty_pak_free_bytes - controller_pak_page);
    // A second file with the same key gives 9 and uses no pages.
    EXPECT_EQ(allocate("TINY", 1), 9u);
    // 122 pages is everything left after TINY, so free drops to 0 and the next request gives 7.
    EXPECT_EQ(allocate("REST", 122 * controller_pak_page), 0u);
    EXPECT_EQ(free_bytes(), 0u);
    EXPECT_EQ(allocate("MORE", 1), 7u);
    EXPECT_EQ(allocate("NONE", 0), 5u);

    put_u32(number_out, 0);
    call(game::varkon_pak_allocate_file, {pfs, 0x10000, game_code, name_addr, extension_addr, 1, number_out});
    EXPECT_EQ(v0(), 5u) << "the company code is the low 16 bits";
    call(game::varkon_pak_allocate_file, {pfs, company, 0, name_addr, extension_addr, 1, number_out});
    EXPECT_EQ(v0(), 5u);
}

TEST_F(PakTest, TheSeventeenthFileFindsTheDirectoryFull) {
    ASSERT_EQ(init(), 0u);
    // The directory has 16 entries, so the seventeenth allocation gives 8.
    for (int i = 0; i < 16; ++i) ASSERT_EQ(allocate("F" + std::to_string(i), 1), 0u) << i;
    EXPECT_EQ(allocate("F16", 1), 8u);
}

TEST_F(PakTest, ADeletedFilesPagesAreReusedAndZeroed) {
    ASSERT_EQ(init(), 0u);
    ASSERT_EQ(allocate("OLD", 512), 0u);
    ASSERT_EQ(write_file(file_number(), 0, pattern(512, 9)), 0u);
    ASSERT_EQ(allocate("KEEP", 256), 0u);

    ASSERT_EQ(remove("OLD"), 0u);
    EXPECT_EQ(remove("OLD"), 5u);
    EXPECT_EQ(find("OLD"), 5u);
    // OLD held two pages and KEEP one, so only KEEP's page stays used after the delete.
    EXPECT_EQ(free_bytes(), controller_pak_empty_pak_free_bytes - controller_pak_page);

    ASSERT_EQ(allocate("NEW", 512), 0u);
    EXPECT_EQ(file_number(), 0) << "the first free directory entry";
    ASSERT_EQ(read_file(file_number(), 0, 512), 0u);
    // The reused pages read as zeros, not the pattern OLD wrote.
    EXPECT_EQ(read_back(512), Bytes(512, 0));

    // The pages are the first two data pages, in the directory and the index alike.
    const Bytes image = read_file_bytes(pak_path());
    // The directory is at page 3, and bytes 6 and 7 of entry 0 name start page 5. The index at
    // page 1 has two bytes per page, and page 5's low byte links to page 6.
    const std::size_t directory = 3 * controller_pak_page;
    EXPECT_EQ(image[directory + 6], 0);
    EXPECT_EQ(image[directory + 7], 5);
    EXPECT_EQ(image[controller_pak_page + 2 * 5 + 1], 6);
    EXPECT_EQ(image[controller_pak_page + 2 * 6 + 1], 1);
}

TEST_F(PakTest, TheRepairCallAnswersZero) {
    // Called on a pfs that init never filled, the stub still returns 0.
    call(game::varkon_pak_stub_ok, {pfs});
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
