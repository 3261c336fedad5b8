// The pak files on disk: conversion of other tools' images, damaged images, failed saves,
// backups and restarts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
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

// One bank is 128 pages of 256 bytes.
constexpr std::size_t page = 256;
constexpr std::size_t bank = 32768;
// A one-bank pak keeps pages 0 to 4 for itself (3 + 2 * 1 = 5 is the first data page, as in
// HandMadeImage), which leaves 128 - 5 = 123 free pages.
constexpr std::uint32_t empty_pak_free_bytes = 123 * page;

// An image of another tool, built byte by byte: the ID block's bank count, every data
// page free, and the files given as page chains ((bank << 8) | page).
class HandMadeImage {
public:
    // Byte 0x3A of the ID block holds the bank count. Index value 0x0003 marks a page free. In
    // bank 0 the data pages start at 3 + 2 * banks (page 11, 0x0B, for four banks); in every other
    // bank they start at page 1.
    explicit HandMadeImage(int banks) : banks_(banks), bytes_(banks * bank, 0) {
        bytes_[0x3A] = static_cast<std::uint8_t>(banks);
        for (int b = 0; b < banks; ++b) {
            for (int p = b == 0 ? 3 + 2 * banks : 1; p < 128; ++p) set_index(static_cast<std::uint16_t>((b << 8) | p), 0x0003);
        }
    }

    // The index for bank b is page 1 + b, with two big-endian bytes per page. For example, 0x0205
    // is written at (1 + 2) * 256 + 2 * 5 = 778.
    void set_index(std::uint16_t page_ref, std::uint16_t value) {
        const std::size_t at = (1 + (page_ref >> 8)) * page + 2 * (page_ref & 0xFF);
        bytes_[at] = static_cast<std::uint8_t>(value >> 8);
        bytes_[at + 1] = static_cast<std::uint8_t>(value);
    }

    // A file in directory entry `entry` whose pages hold `fill`, page i holding fill + i.
    void add_file(int entry, const std::string& name, const std::vector<std::uint16_t>& chain, std::uint8_t fill) {
        // Each page links to the next page of the chain, and the last page gets 0x0001 as its end
        // mark.
        for (std::size_t i = 0; i < chain.size(); ++i) {
            set_index(chain[i], i + 1 < chain.size() ? chain[i + 1] : 0x0001);
            std::fill_n(bytes_.begin() + page_at(chain[i]), page, static_cast<std::uint8_t>(fill + i));
        }
        // The directory starts at page 1 + 2 * banks and has 32 bytes per entry. With one bank,
        // entry 1 is at 3 * 256 + 32 = 800.
        const std::size_t at = (1 + 2 * banks_) * page + 32 * entry;
        // Six fixed bytes, then the chain's first page in big-endian order at offsets 6 and 7,
        // then the value 2 at offset 8.
        const std::uint8_t head[] = {0x4E, 0x56, 0x4B, 0x45, 0x34, 0x59, static_cast<std::uint8_t>(chain[0] >> 8),
                                     static_cast<std::uint8_t>(chain[0]), 2};
        std::copy(std::begin(head), std::end(head), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
        bytes_[at + 0x0C] = 'A';
        // The name starts at offset 0x10, so it must fit in the 16 bytes before the next entry.
        std::copy(name.begin(), name.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at + 0x10));
    }

    // Only the entry's first-page field at offsets 6 and 7 changes; the index and the page
    // contents stay as they were.
    void set_first_page(int entry, std::uint16_t page_ref) {
        const std::size_t at = (1 + 2 * banks_) * page + 32 * entry + 6;
        bytes_[at] = static_cast<std::uint8_t>(page_ref >> 8);
        bytes_[at + 1] = static_cast<std::uint8_t>(page_ref);
    }

    const Bytes& bytes() const { return bytes_; }

private:
    // Bank * 32768 + page * 256. For example, 0x0205 starts at 2 * 32768 + 5 * 256 = 66816.
    static std::ptrdiff_t page_at(std::uint16_t page_ref) {
        return static_cast<std::ptrdiff_t>((page_ref >> 8) * bank + (page_ref & 0xFF) * page);
    }

    int banks_;
    Bytes bytes_;
};

// The bytes a hand-made file's pages hold, as read_file returns them.
Bytes file_pages(std::size_t pages, std::uint8_t fill) {
    // Page i holds fill + i, the same pattern add_file writes.
    Bytes bytes;
    for (std::size_t i = 0; i < pages; ++i) bytes.insert(bytes.end(), page, static_cast<std::uint8_t>(fill + i));
    return bytes;
}

std::uint32_t game_bytes(std::size_t size) { return static_cast<std::uint32_t>(size); }

// NEAR takes pages 11 and 12 of bank 0. SPREAD runs through banks 2, 3 and 0. Together they use
// five pages, which fit in the 123 of one bank.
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
    // One bank with five pages used leaves 123 - 5 free pages.
    EXPECT_EQ(free_bytes(), empty_pak_free_bytes - 5 * page);

    // The file keeps its directory entry, number 3, through the conversion.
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
    // Pages 1 to 127 of bank 1 make 127 pages, more than the 123 data pages of one bank, so the
    // conversion is refused.
    for (int p = 1; p < 128; ++p) chain.push_back(static_cast<std::uint16_t>(0x0100 | p));
    image.add_file(0, "BIG", chain, 0);
    write_file_bytes(pak_path(), image.bytes());

    testing::internal::CaptureStderr();
    ASSERT_EQ(init(), 0u);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("[pak] port 1: its files don't fit in 1 bank(s), keeping 2\n"));
    EXPECT_EQ(read_file_bytes(pak_path()), image.bytes());
    EXPECT_EQ(u8_at(pfs + ostrel::os_pfs::banks), 2u);
    // 7 is 3 + 2 * 2, the first data page of bank 0 for two banks.
    EXPECT_EQ(u32_at(pfs + ostrel::os_pfs::inode_start_page), 7u);

    ASSERT_EQ(file_state(0), 0u);
    EXPECT_EQ(u32_at(state_out), game_bytes(127 * page));
    // Page 126 of the chain holds fill 0 + 126.
    ASSERT_EQ(read_file(0, 126 * page, page), 0u);
    EXPECT_EQ(read_back(page), Bytes(page, 126));
}

// Damaged indexes. Every case starts from two sound files, A (entry 0, pages 5, 6, 7)
// and B (entry 1, pages 8, 9), and damages one link. Each file keeps the pages up to the
// damage; no change to one file may reach the other's pages.
struct DamagedIndex {
    // a_pages and b_pages are the pages each file still reads after the damage, in chain order. An
    // empty list means the file reads as empty.
    const char* what;
    void (*damage)(HandMadeImage& image);
    std::vector<std::uint16_t> a_pages;
    std::vector<std::uint16_t> b_pages;
};

// Every case damages one link after both files are written. Links past page 127, into a missing
// bank, into a system page or a free page, or back into a chain cut the file before that link. A
// cycle or a run into the other file keeps every page up to that point. A first page inside A or
// out of range leaves that file empty.
const DamagedIndex damaged_indexes[] = {
    {"a next page of 0x80", [](HandMadeImage& image) { image.set_index(0x0006, 0x0080); }, {5, 6}, {8, 9}},
    {"a next page of 0xFE", [](HandMadeImage& image) { image.set_index(0x0006, 0x00FE); }, {5, 6}, {8, 9}},
    {"a next page of 0xFF", [](HandMadeImage& image) { image.set_index(0x0006, 0x00FF); }, {5, 6}, {8, 9}},
    {"a page that links to itself", [](HandMadeImage& image) { image.set_index(0x0006, 0x0006); }, {5, 6}, {8, 9}},
    {"a cycle", [](HandMadeImage& image) { image.set_index(0x0007, 0x0005); }, {5, 6, 7}, {8, 9}},
    {"a file that runs into another", [](HandMadeImage& image) { image.set_index(0x0009, 0x0006); }, {5, 6, 7}, {8, 9}},
    {"a file that starts inside another", [](HandMadeImage& image) { image.set_first_page(1, 0x0006); }, {5, 6, 7}, {}},
    {"a page in bank 3", [](HandMadeImage& image) { image.set_index(0x0006, 0x0305); }, {5, 6}, {8, 9}},
    {"a system page", [](HandMadeImage& image) { image.set_index(0x0006, 0x0004); }, {5, 6}, {8, 9}},
    {"a free page", [](HandMadeImage& image) { image.set_index(0x0006, 0x000A); }, {5, 6}, {8, 9}},
    {"a first page of 0xC8", [](HandMadeImage& image) { image.set_first_page(0, 0x00C8); }, {}, {8, 9}},
};

// gtest uses this to print a case in failure messages as its description.
void PrintTo(const DamagedIndex& damaged, std::ostream* out) { *out << damaged.what; }

class PakDamagedIndexTest : public PakTest, public testing::WithParamInterface<DamagedIndex> {
protected:
    // The bytes of a file's pages as the hand-made image holds them.
    static Bytes page_bytes(const std::vector<std::uint16_t>& pages, std::uint8_t fill, std::uint16_t first) {
        Bytes bytes;
        for (const std::uint16_t p : pages) bytes.insert(bytes.end(), page, static_cast<std::uint8_t>(fill + p - first));
        return bytes;
    }

    // The reported size must equal the intact pages alone, and a read just past them must fail
    // with code 5.
    void expect_file(std::int32_t file, const Bytes& content) {
        SCOPED_TRACE(testing::Message() << "file " << file);
        ASSERT_EQ(file_state(file), 0u);
        EXPECT_EQ(u32_at(state_out), game_bytes(content.size()));
        const auto size = static_cast<std::int32_t>(content.size());
        ASSERT_EQ(read_file(file, 0, size), 0u);
        EXPECT_EQ(read_back(size), content);
        EXPECT_EQ(read_file(file, size, 32), 5u) << "nothing beyond the intact pages";
    }
};

TEST_P(PakDamagedIndexTest, FilesKeepTheirIntactPagesAndNeverReachEachOther) {
    const DamagedIndex& damaged = GetParam();
    HandMadeImage image(1);
    image.add_file(0, "A", {0x0005, 0x0006, 0x0007}, 0x20);
    image.add_file(1, "B", {0x0008, 0x0009}, 0x40);
    damaged.damage(image);
    write_file_bytes(pak_path(), image.bytes());
    const Bytes a_content = page_bytes(damaged.a_pages, 0x20, 5);
    const Bytes b_content = page_bytes(damaged.b_pages, 0x40, 8);

    testing::internal::CaptureStderr();
    ASSERT_EQ(init(), 0u);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("[pak] port 1: " + pak_path().string() + " has a damaged index"));
    expect_file(0, a_content);
    expect_file(1, b_content);
    // Loading reports the damage but does not write anything.
    EXPECT_EQ(read_file_bytes(pak_path()), image.bytes()) << "untouched until the pak is saved";

    // Deleting A frees A's pages only; a new file then takes every free page and is
    // filled, and B still reads as before.
    const std::uint32_t free_before = free_bytes();
    // The first save after a damaged load copies the original image to ".damaged" before it writes
    // the pak.
    testing::internal::CaptureStderr();
    ASSERT_EQ(remove("A"), 0u);
    fs::path aside = pak_path();
    aside += ".damaged";
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("[pak] port 1: kept the damaged " + pak_path().string() + " as " + aside.string()));
    EXPECT_EQ(read_file_bytes(aside), image.bytes());
    // Free space grows by exactly A's intact pages, so none of B's pages were freed with A.
    EXPECT_EQ(free_bytes(), free_before + game_bytes(a_content.size()));
    const auto all_free = static_cast<std::int32_t>(free_bytes());
    // C takes every free page and is filled completely, so any shared page would show up as a
    // change to B.
    ASSERT_EQ(allocate("C", all_free), 0u);
    const std::int32_t c_file = file_number();
    ASSERT_EQ(write_file(c_file, 0, pattern(static_cast<std::size_t>(all_free), 9)), 0u);
    expect_file(1, b_content);

    // Deleting B leaves the new file as it was written.
    ASSERT_EQ(remove("B"), 0u);
    ASSERT_EQ(read_file(c_file, 0, all_free), 0u);
    EXPECT_EQ(read_back(all_free), pattern(static_cast<std::size_t>(all_free), 9));
}

// Cases are named by index because `what` contains spaces, which test names cannot hold.
INSTANTIATE_TEST_SUITE_P(Indexes, PakDamagedIndexTest, testing::ValuesIn(damaged_indexes),
                         [](const testing::TestParamInfo<DamagedIndex>& info) { return "Case" + std::to_string(info.index); });

// A sound index loads without a word and its file is not set aside.
TEST_F(PakTest, ASoundImageIsNeitherReportedNorSetAside) {
    HandMadeImage image(1);
    image.add_file(0, "A", {0x0005, 0x0007}, 0x20);
    write_file_bytes(pak_path(), image.bytes());

    testing::internal::CaptureStderr();
    ASSERT_EQ(init(), 0u);
    ASSERT_EQ(allocate("B", 1), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(read_file_bytes(vexo::backup_path_of(pak_path())), image.bytes());
}

// The hook refuses only the last step, Replace, so every save in this part fails at the moment it
// would land.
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

    // Without the hook the next save succeeds, and the image from before the failures becomes the
    // ".bak".
    vexo::set_safe_write_hook(nullptr);
    ASSERT_EQ(allocate("SECOND", 256), 0u);
    EXPECT_EQ(read_file_bytes(vexo::backup_path_of(pak_path())), saved) << "the previous image is the .bak";
}

TEST_F(PakTest, AFailedTemporaryWriteTellsTheGameAndKeepsThePreviousFile) {
    ASSERT_EQ(init(), 0u);
    ASSERT_EQ(allocate("FIRST", 256), 0u);
    const Bytes saved = read_file_bytes(pak_path());
    // A folder in the temporary file's place makes the first step of the save fail.
    fs::create_directories(vexo::temp_path_of(pak_path(), ".tmp"));

    testing::internal::CaptureStderr();
    EXPECT_EQ(write_file(0, 0, pattern(256, 3)), static_cast<std::uint32_t>(ostrel::pfs_result::controller_failure));
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("[pak] could not write " + vexo::temp_path_of(pak_path(), ".tmp").string() + "\n"));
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
    // A one-bank image whose ID block claims two banks.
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
    // Each unusable file is replaced in memory by an empty pak, so all 123 pages are free.
    EXPECT_EQ(free_bytes(), empty_pak_free_bytes);
    EXPECT_EQ(read_file_bytes(pak_path()), file.bytes) << "untouched until the pak is saved";

    testing::internal::CaptureStderr();
    // The first save moves the unusable file to ".damaged" and writes a one-bank pak in its place.
    // It does not make the unusable file the ".bak".
    ASSERT_EQ(allocate("NEW", 1), 0u);
    fs::path aside = pak_path();
    aside += ".damaged";
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("kept the damaged " + pak_path().string() + " as " + aside.string()));
    EXPECT_EQ(read_file_bytes(aside), file.bytes);
    EXPECT_EQ(fs::file_size(pak_path()), bank);
    EXPECT_FALSE(fs::exists(vexo::backup_path_of(pak_path()))) << "the unusable file is not made the backup";

    // A second save finds ".damaged" as the first save left it.
    ASSERT_EQ(allocate("NEXT", 1), 0u);
    EXPECT_EQ(read_file_bytes(aside), file.bytes) << "only set aside once";
}

INSTANTIATE_TEST_SUITE_P(Files, PakUnusableFileTest, testing::Range(0, 3));

// ".damaged" is already taken by an unrelated file, so the folder goes to ".damaged-2", and the
// other file stays untouched.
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

// The port's file is 100 bytes, not a whole bank, so loading falls back to the ".bak".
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

    // After the save, the ".bak" still holds the good image it was read from, and the unusable
    // file is set aside as ".damaged".
    ASSERT_EQ(allocate("NEW", 1), 0u);
    EXPECT_EQ(read_file_bytes(vexo::backup_path_of(pak_path())), good.bytes());
    fs::path aside = pak_path();
    aside += ".damaged";
    EXPECT_EQ(read_file_bytes(aside), pattern(100, 0));
}

// With the pak file missing, a ".bak" that cannot be used as it is would be replaced by
// the second save (the first save's image becomes the ".bak"): it is set aside first.
TEST_F(PakTest, AnUnusableOrDamagedBackupIsKeptAside) {
    // Page 6 links back to 5, so LOOP forms a cycle.
    HandMadeImage looping(1);
    looping.add_file(0, "LOOP", {0x0005, 0x0006}, 0x20);
    looping.set_index(0x0006, 0x0005);
    const UnusableFile backups[] = {{"an unusable backup", pattern(100, 0)}, {"a damaged backup", looping.bytes()}};
    for (const UnusableFile& backup : backups) {
        SCOPED_TRACE(backup.what);
        write_file_bytes(vexo::backup_path_of(pak_path()), backup.bytes);
        // Each backup is tried in a process of its own. The saves folder is removed after each
        // try, so the second try starts with no pak file.
        const testkit::ChildResult run = testkit::run_in_child([&] {
            const bool saved = init() == 0 && allocate("FIRST", 1) == 0 && allocate("SECOND", 1) == 0;
            std::exit(saved ? 0 : 3);
        });
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.exit_status, 0) << run.err;
        fs::path aside = vexo::backup_path_of(pak_path());
        aside += ".damaged";
        EXPECT_THAT(run.err, HasSubstr("kept the damaged " + vexo::backup_path_of(pak_path()).string() + " as " + aside.string()));
        EXPECT_EQ(read_file_bytes(aside), backup.bytes);
        EXPECT_EQ(fs::file_size(vexo::backup_path_of(pak_path())), bank) << "the first save's image";
        fs::remove_all(saves_folder());
    }
}

// Which steps of a safe write refuse and which one ends the program, for one save.
std::uint32_t refused_pak_steps = 0;
int killing_pak_step = -1;

// SIGKILL ends the process in the middle of the save with no clean-up. For the other steps, a set
// bit refuses that step (false).
bool refuse_or_kill_pak_step(vexo::SafeWriteStep step) {
    if (killing_pak_step == static_cast<int>(step)) raise(SIGKILL);
    return (refused_pak_steps >> static_cast<std::uint32_t>(step) & 1u) == 0;
}

std::uint32_t step_bit(vexo::SafeWriteStep step) { return 1u << static_cast<std::uint32_t>(step); }

// The pak the game reads has a damaged index: A (pages 5, 6, 7) is cut after page 6, B
// (pages 8, 9) is whole. It is the port's file or, with the file missing, its ".bak".
class PakDamagedButReadTest : public PakTest, public testing::WithParamInterface<bool> {
protected:
    // A's link at page 6 is 0x80, so A reads as pages 5 and 6. The parameter decides whether the
    // image is the port's file or, with no port file, its ".bak".
    void restart() {
        fs::remove_all(saves_folder());
        HandMadeImage image(1);
        image.add_file(0, "A", {0x0005, 0x0006, 0x0007}, 0x20);
        image.add_file(1, "B", {0x0008, 0x0009}, 0x40);
        image.set_index(0x0006, 0x0080);
        write_file_bytes(GetParam() ? vexo::backup_path_of(pak_path()) : pak_path(), image.bytes());
    }

    // A start of the program in a process of its own: 0 when A reads as before and the
    // pak holds `new_file` when given.
    testkit::ChildResult next_start(const char* new_file) {
        return testkit::run_in_child([this, new_file] {
            if (init() != 0 || find("A") != 0) std::_Exit(3);
            if (file_state(file_number()) != 0 || u32_at(state_out) != 2 * page) std::_Exit(4);
            if (read_file(file_number(), 0, 2 * page) != 0 || read_back(2 * page) != file_pages(2, 0x20)) std::_Exit(5);
            if (new_file != nullptr && find(new_file) != 0) std::_Exit(6);
        });
    }
};

TEST_P(PakDamagedButReadTest, ASaveThatFailsOrIsCutShortLeavesThePakTheGameRead) {
    using vexo::SafeWriteStep;
    struct Attempt {
        const char* what;
        std::uint32_t refused;
        int killed_at;
        bool keeps_the_file_aside;  // only a damaged port's file is kept aside
    };
    const auto at = [](SafeWriteStep step) { return static_cast<int>(step); };
    const std::uint32_t no_link = step_bit(SafeWriteStep::KeepDamagedAside);
    const Attempt attempts[] = {
        {"sync refused", step_bit(SafeWriteStep::SyncTemp), -1, false},
        {"link and copy refused", no_link | step_bit(SafeWriteStep::CopyDamaged), -1, true},
        {"replace refused", step_bit(SafeWriteStep::Replace), -1, false},
        {"killed at the sync", 0, at(SafeWriteStep::SyncTemp), false},
        {"killed at the link", 0, at(SafeWriteStep::KeepDamagedAside), true},
        {"killed at the copy", no_link, at(SafeWriteStep::CopyDamaged), true},
        {"killed at the replace", 0, at(SafeWriteStep::Replace), false},
    };
    for (const Attempt& attempt : attempts) {
        // With the damaged image in the ".bak" there is no port file to keep aside, so those
        // attempts apply only to the File case.
        if (attempt.keeps_the_file_aside && GetParam()) continue;
        SCOPED_TRACE(attempt.what);
        restart();
        refused_pak_steps = attempt.refused;
        killing_pak_step = attempt.killed_at;
        const testkit::ChildResult run = testkit::run_in_child([this] {
            vexo::set_safe_write_hook(refuse_or_kill_pak_step);
            if (init() != 0) std::_Exit(3);
            // Exit 2 means the refused save claimed success. A save that reports failure exits 0.
            std::_Exit(allocate("NEW", 1) == 0 ? 2 : 0);
        });
        // Only the killed attempts end without exiting.
        EXPECT_EQ(run.exited, attempt.killed_at < 0) << run.err;
        if (run.exited) {
            EXPECT_EQ(run.exit_status, 0) << "the failed save was reported as done\n" << run.err;
        }
        refused_pak_steps = 0;
        killing_pak_step = -1;

        // After any failed or interrupted save, a fresh start must still read A's two intact
        // pages.
        const testkit::ChildResult started = next_start(nullptr);
        EXPECT_TRUE(started.exited);
        EXPECT_EQ(started.exit_status, 0) << started.err;
    }
}

// A save that succeeds keeps A, adds NEW, puts the damaged image under ".damaged" beside whichever
// file it came from, and never writes a ".bak" of it.
TEST_P(PakDamagedButReadTest, ASaveKeepsItsFilesAndTheDamagedImageAside) {
    restart();
    const Bytes damaged = read_file_bytes(GetParam() ? vexo::backup_path_of(pak_path()) : pak_path());
    const testkit::ChildResult run =
        testkit::run_in_child([this] { std::_Exit(init() == 0 && allocate("NEW", 1) == 0 ? 0 : 3); });
    ASSERT_TRUE(run.exited);
    ASSERT_EQ(run.exit_status, 0) << run.err;

    const testkit::ChildResult started = next_start("NEW");
    ASSERT_TRUE(started.exited);
    EXPECT_EQ(started.exit_status, 0) << started.err;
    fs::path aside = GetParam() ? vexo::backup_path_of(pak_path()) : pak_path();
    aside += ".damaged";
    EXPECT_EQ(read_file_bytes(aside), damaged);
    EXPECT_FALSE(fs::exists(vexo::backup_path_of(pak_path()))) << "the damaged image never becomes the backup";
}

INSTANTIATE_TEST_SUITE_P(InTheFileOrItsBackup, PakDamagedButReadTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Backup" : "File"; });

// The link is relative to the saves folder. The save writes through it into the shared file, and
// the link stays a link.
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
    // KEEP's 512 bytes use two pages. DROP's page was freed again by its removal.
    EXPECT_EQ(free_bytes(), empty_pak_free_bytes - 2 * page);
}

}  // namespace
