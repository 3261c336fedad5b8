// The controller-pak screens' directory copy and port queries: one entry as text with its
// ownership and label, the whole directory with the summaries of the game's own files, the
// directory refused without its buffer, whether a pak can take the save, and the port classes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "game/functions.hpp"
#include "screens/pak_screen_records.hpp"
#include "screens/tests/pak_screen_fixture.hpp"

namespace pak_directory_test {
namespace {

namespace pk = game::pakscreen;
using pak_screen_fixture::PakFile;
using pak_screen_fixture::PakScreenTest;

// Tests the controller-pak directory functions by calling them directly on the PakScreenTest
// fixture. The fixture simulates ports (ports[]), files placed with put_file, a heap that can be
// made full, and the live heap blocks. pak_read_entry fills one entry at entry, and
// pak_read_directory fills the buffer that pk::dir_buffer points to and publishes it through
// pk::dir. The remaining tests cover whether a port can take the save, how a port is classed, and
// the game-code comparison.
constexpr std::uint32_t entry = 0x80310000;
constexpr std::uint32_t directory = 0x80311000;

// An empty subclass, used only to give these tests their own suite name.
class PakDirectoryTest : public PakScreenTest {};

TEST_F(PakDirectoryTest, AnEntryIsReadAsPaddedTextWithItsOwnershipAndLabel) {
    struct Case {
        const char* name;
        bool own;
        std::uint32_t label;
    };
    const Case cases[] = {
        {"VEXO PROGRESS", true, 0},
        {"OTHER GAME", false, 0},
        {"BAD~NAME", false, 0x00412FF4},
    };
    for (const Case& c : cases) {
        // Each case puts a 7-page file with extension "B" at number 3 on port 1, with the case's
        // name and ownership.
        put_file(1, 3, 7, c.own, c.name).ext = "B";
        // All 60 bytes of the entry are filled with 0xAA first, so any word the read leaves
        // untouched shows up as a mismatch.
        for (std::uint32_t w = 0; w < 60; w += 4) put_u32(entry + w, 0xAAAAAAAAu);
        call(game::pak_read_entry, {1, 3, entry});
        EXPECT_EQ(v0(), 0u);
        std::string padded = c.name;
        // Names are padded with spaces to 16 characters and extensions to 4. For example, "OTHER
        // GAME" becomes ten letters followed by six spaces.
        padded.resize(16, ' ');
        EXPECT_EQ(text_at(entry + pk::entry::name), padded) << c.name;
        EXPECT_EQ(text_at(entry + pk::entry::ext), "B   ");
        EXPECT_EQ(u32_at(entry + pk::entry::present), 1u);
        EXPECT_EQ(u32_at(entry + pk::entry::own), c.own ? 1u : 0u) << c.name;
        EXPECT_EQ(u32_at(entry + pk::entry::pages), 7u);
        // A summary that has not been read is marked by 0xFFFFFFFF followed by a zero word. A
        // single entry read never fills it, not even for the game's own file.
        EXPECT_EQ(u32_at(entry + pk::entry::summary), 0xFFFFFFFFu);
        EXPECT_EQ(u32_at(entry + pk::entry::summary + 4), 0u);
        // A name that cannot be displayed gets a nonzero label address. Displayable names leave
        // the label at 0.
        EXPECT_EQ(u32_at(entry + pk::entry::label), c.label) << c.name;
    }
}

TEST_F(PakDirectoryTest, AnEmptyNumberOrAFailedQueryLeavesOnlyTheLabel) {
    for (std::uint32_t w = 0; w < 60; w += 4) put_u32(entry + w, 0xAAAAAAAAu);
    // Number 5 on port 0 holds no file. The read still succeeds with 0, zeroes the first 56 bytes
    // and writes only the label word, which gets its own address.
    call(game::pak_read_entry, {0, 5, entry});
    EXPECT_EQ(v0(), 0u);
    for (std::uint32_t w = 0; w < 56; w += 4) EXPECT_EQ(u32_at(entry + w), 0u) << w;
    EXPECT_EQ(u32_at(entry + pk::entry::label), 0x00412FECu);

    ports[0].pak = false;
    for (std::uint32_t w = 0; w < 60; w += 4) put_u32(entry + w, 0xAAAAAAAAu);
    call(game::pak_read_entry, {0, 5, entry});
    // With no pak the query fails with -2. All 60 bytes are cleared, the label included.
    EXPECT_EQ(v0(), static_cast<std::uint32_t>(-2));
    for (std::uint32_t w = 0; w < 60; w += 4) EXPECT_EQ(u32_at(entry + w), 0u) << w;
}

TEST_F(PakDirectoryTest, TheDirectoryHoldsEveryEntryAndTheSummariesOfOwnFiles) {
    put_u32(pk::dir_buffer, directory);
    put_u32(pk::port, 2);
    ports[2].free_pages = 42;
    PakFile& own = put_file(2, 4, 3, true);
    // The file's bytes are 0x40, 0x41 and so on, so the summary's source offset can be read off
    // its values.
    for (std::uint32_t i = 0; i < 20; ++i) own.data[i] = static_cast<std::uint8_t>(0x40 + i);
    put_file(2, 9, 2, false);
    const std::size_t blocks_before = live_blocks.size();
    // Port 2 comes from pk::port and the target from pk::dir_buffer. On success that buffer is
    // also published in pk::dir.
    call(game::pak_read_directory);
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(pk::dir), directory);
    EXPECT_EQ(u32_at(directory + pk::dirrec::free_pages), 42u);
    EXPECT_EQ(u32_at(directory + pk::dirrec::has_own), 1u);
    // No entry is selected after a fresh read: the index is set to -1.
    EXPECT_EQ(u32_at(directory + pk::dirrec::selected_index), 0xFFFFFFFFu);
    for (std::int32_t k = 0; k < 16; ++k) {
        const std::uint32_t e = pk::entry_at(directory, k);
        // Every one of the 16 numbers gets an entry carrying its own number, even where no file is
        // present.
        EXPECT_EQ(u32_at(e + pk::entry::file_no), static_cast<std::uint32_t>(k));
        EXPECT_EQ(u32_at(e + pk::entry::present), k == 4 || k == 9 ? 1u : 0u) << k;
    }
    const std::uint32_t e4 = pk::entry_at(directory, 4);
    // The summary starts at 0x44, so its 16 bytes are copied from the file's data beginning at
    // byte 4.
    for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(u8_at(e4 + pk::entry::summary + i), 0x44 + i) << i;
    // Another game's file is never read: its summary stays unread.
    EXPECT_EQ(u32_at(pk::entry_at(directory, 9) + pk::entry::summary), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(pk::entry_at(directory, 9) + pk::entry::summary + 4), 0u);
    // The block count is compared with the count taken before the read, so any buffer allocated
    // for summaries has to be released by the time it returns.
    EXPECT_EQ(live_blocks.size(), blocks_before) << "a summary buffer was kept";

    // A failed summary read leaves the unread mark; a failed entry leaves no directory.
    heap_full = true;
    call(game::pak_read_directory);
    EXPECT_EQ(u32_at(e4 + pk::entry::summary), 0xFFFFFFFFu);
    ports[2].query_status = 4;
    // A query status of 4 is returned as the result. pk::dir is cleared, and the buffer's
    // free-page count is reset to 0.
    call(game::pak_read_directory);
    EXPECT_EQ(v0(), 4u);
    EXPECT_EQ(u32_at(pk::dir), 0u);
    EXPECT_EQ(u32_at(directory + pk::dirrec::free_pages), 0u);
}

// Without the screen's buffer the directory would be written at low addresses.
TEST_F(PakDirectoryTest, WithoutItsBufferNoDirectoryIsRead) {
    put_u32(pk::dir_buffer, 0);
    // pk::dir holds an old directory beforehand, so the test shows that the refused read also
    // clears it, in addition to returning -1.
    put_u32(pk::dir, directory);
    put_u32(pk::port, 0);
    put_file(0, 0, 3, true);
    call(game::pak_read_directory);
    EXPECT_EQ(v0(), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(pk::dir), 0u);
}

TEST_F(PakDirectoryTest, APakCanTakeTheSaveWithRoomOrWithTheGamesFile) {
    struct Case {
        const char* what;
        std::int32_t free_pages;
        bool full_directory, game_file, pak;
        std::uint32_t expected;
    };
    // With these fixture settings 3 free pages are room for the save and 2 are not. A directory
    // with all 16 numbers taken refuses even with 50 pages unless one of those files is the game's
    // own.
    const Case cases[] = {
        {"room", 3, false, false, true, 1},          {"a page short", 2, false, false, true, 0},
        {"no free entry", 50, true, false, true, 0}, {"full but holds the game's file", 0, true, true, true, 1},
        {"no pak", 50, false, false, false, 0},
    };
    for (const Case& c : cases) {
        // The port is reset for each case so files from an earlier case cannot leak in.
        ports[1] = {};
        ports[1].pak = c.pak;
        ports[1].free_pages = c.free_pages;
        if (c.full_directory)
            for (std::uint32_t k = 0; k < 16; ++k) put_file(1, k, 1, false, "OTHER");
        // This replaces number 7 among the sixteen foreign files with a 3-page file of the game's
        // own.
        if (c.game_file) put_file(1, 7, 3, true);
        call(game::pak_can_save, {1});
        EXPECT_EQ(v0(), c.expected) << c.what;
    }
    // The test hook that takes the free pages away.
    ports[1] = {};
    // This hook's fake answers 1, and the port then refuses even though it was just reset.
    fake(game::util_return_zero_c, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
    call(game::pak_can_save, {1});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(PakDirectoryTest, APortIsReadyWithoutPakWithAnEventOrDamaged) {
    struct Case {
        const char* what;
        bool pak, damaged;
        std::uint32_t event, take, expected, event_after;
    };
    // Result codes: 0 ready, 1 no pak, 2 a pending event, 3 damaged. An event outranks damage, and
    // with no pak the event is neither reported nor cleared. A nonzero take argument clears the
    // event, while 0 only looks at it.
    const Case cases[] = {
        {"ready", true, false, 0, 1, 0, 0},          {"no pak, event ignored", false, false, 1, 0, 1, 1},
        {"event looked at", true, true, 1, 0, 2, 1}, {"event taken", true, false, 1, 1, 2, 0},
        {"damaged", true, true, 0, 1, 3, 0},
    };
    for (const Case& c : cases) {
        ports[3] = {};
        ports[3].pak = c.pak;
        ports[3].damaged = c.damaged;
        ports[3].event = c.event;
        call(game::pak_classify_port, {3, c.take});
        EXPECT_EQ(v0(), c.expected) << c.what;
        EXPECT_EQ(ports[3].event, c.event_after) << c.what;
    }
}

TEST_F(PakDirectoryTest, CodesMatchOnlyTheGamesOfTheirLengths) {
    const std::uint32_t a = 0x80312000, b = 0x80312010;
    for (const auto& [company, code, expected] :
         {std::tuple{"01", "NVXE", 1u}, {"01", "NVX", 0u}, {"02", "NVXE", 0u}, {"01", "NVXEE", 0u}}) {
        put_text(a, company);
        put_text(b, code);
        call(game::pak_codes_match, {a, b});
        EXPECT_EQ(v0(), expected) << company << " " << code;
    }
}

}  // namespace
}  // namespace pak_directory_test
