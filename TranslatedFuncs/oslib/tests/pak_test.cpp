// The controller-pak library's internals: checksums, status requests and replies, the
// presence test over the failing serial stub, and the page routines.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"

namespace {

// Tests the controller-pak library's internals on fixed addresses in the emulated memory. These
// cover the byte sum and ID checksum, the status request layout and reply parsing, and the
// presence test, which stops at the failing serial transfer. They also cover the page read and
// clear routines, free-page allocation and one step along a page chain. make_pfs writes only the
// OSPfs fields these routines read. Some tests fake a page routine to record which pages it was
// asked for, so the caller's logic can be checked past the bank select.
constexpr std::uint32_t command_buffer = 0x801776F0;
constexpr std::uint32_t controller_count = 0x80173500;
constexpr std::uint32_t pfs = 0x80200000;
constexpr std::uint32_t index_page = 0x80201000;

class PakTest : public testkit::GameTest {
protected:
    void put(std::uint32_t addr, const std::vector<std::uint8_t>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) put_u8(addr + static_cast<std::uint32_t>(i), bytes[i]);
    }
    std::vector<std::uint8_t> bytes_at(std::uint32_t addr, std::uint32_t n) {
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t i = 0; i < n; ++i) bytes.push_back(u8_at(addr + i));
        return bytes;
    }
    // The fields are channel 0, index pages starting at block 8, the given first data page, the
    // given bank count, and activebank 0x77, so any change to the active bank shows.
    void make_pfs(std::uint32_t inode_start_page, std::uint8_t banks) {
        put_u32(pfs + 0x08, 0);
        put_u32(pfs + 0x54, 8);
        put_u32(pfs + 0x60, inode_start_page);
        put_u8(pfs + 0x64, banks);
        put_u8(pfs + 0x65, 0x77);
    }
};

TEST_F(PakTest, ByteSumAndIdChecksum) {
    put(0x80300000, {0xFF, 0xFF, 0x02, 0x10});
    // 0xFF + 0xFF + 0x02 + 0x10 = 0x210, and an empty range sums to 0.
    call(game::func_00408D24, {0x80300000, 4});
    EXPECT_EQ(v0(), 0x210u);
    call(game::func_00408D24, {0x80300000, 0});
    EXPECT_EQ(v0(), 0u);

    // A fresh ID block: 0xFFFFFFFF, 0x52A92000, zeros, device id 1, one bank.
    vexo::fill_rdram(rdram, 0x80300100, 0, 32);
    put_u32(0x80300100, 0xFFFFFFFF);
    put_u32(0x80300104, 0x52A92000);
    put_u16(0x80300118, 0x0001);
    put_u8(0x8030011A, 1);
    // The sum is taken over 16-bit words with the carry dropped and stored at the second argument.
    // The third argument receives 0xFFF2 minus that sum.
    call(game::func_00408D54, {0x80300100, 0x80300200, 0x80300202});
    const std::uint16_t sum = static_cast<std::uint16_t>(0xFFFF + 0xFFFF + 0x52A9 + 0x2000 + 0x0001 + 0x0100);
    EXPECT_EQ(u16_at(0x80300200), sum);
    EXPECT_EQ(u16_at(0x80300202), static_cast<std::uint16_t>(0xFFF2 - sum));
}

TEST_F(PakTest, StatusRequestsAndTheirReplies) {
    put_u8(controller_count, 2);
    // With two controllers each slot is 8 bytes: FF, the six request bytes, FF. That gives 2 × 8 =
    // 16 bytes, then the end mark FE at byte 16.
    call(game::__osPfsRequestData, {0});
    EXPECT_EQ(bytes_at(command_buffer, 17), (std::vector<std::uint8_t>{0xFF, 1, 3, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 3, 0,
                                                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFE}));

    // Channel 0 answers with a pak; channel 1 reports no response (error bit 0x80 -> 8).
    put(command_buffer, {0xFF, 1, 3, 0, 0x00, 0x05, 0x01, 0xFF, 0xFF, 1, 0x83, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE});
    vexo::fill_rdram(rdram, 0x80300000, 0xAA, 8);
    // Each reply starts one byte into its slot. Channel 0's answer 00 05 01 gives type 5 and
    // status 1, and its pattern bit 0 is set. Channel 1 gets only its error byte, so its type
    // stays 0xAAAA.
    call(game::__osPfsGetInitData, {0x80300010, 0x80300000});
    EXPECT_EQ(u8_at(0x80300010), 0x01u);
    EXPECT_EQ(u16_at(0x80300000), 5u);
    EXPECT_EQ(u8_at(0x80300002), 1u);
    EXPECT_EQ(u8_at(0x80300003), 0u);
    EXPECT_EQ(u8_at(0x80300007), 8u);
    EXPECT_EQ(u16_at(0x80300004), 0xAAAAu);

    // A lone request for channel 2 follows two zero bytes, so its reply is read at command_buffer
    // + 2.
    call(game::func_00409118, {2});
    EXPECT_EQ(bytes_at(command_buffer, 9), (std::vector<std::uint8_t>{0, 0, 1, 3, 0, 0xFF, 0xFF, 0xFF, 0xFE}));
    // Receive-size byte 0x43 has error bits 0x40, and shifting right by 4 gives error 4. With 0x03
    // the error is 0, and type 5 and status 1 are stored.
    put(command_buffer + 2, {1, 0x43, 0, 0x00, 0x05, 0x00});
    call(game::func_004091A4, {2, 0x80300020});
    EXPECT_EQ(u8_at(0x80300023), 4u);
    put(command_buffer + 2, {1, 0x03, 0, 0x00, 0x05, 0x01});
    call(game::func_004091A4, {2, 0x80300020});
    EXPECT_EQ(u8_at(0x80300023), 0u);
    EXPECT_EQ(u16_at(0x80300020), 5u);
    EXPECT_EQ(u8_at(0x80300022), 1u);
}

TEST_F(PakTest, PresenceTestGivesUpAtTheFailingTransferAndReturnsTheToken) {
    // Four controllers make 4 × 8 = 32 request bytes, so the end mark at byte 32 proves the
    // request was built. The transfer returns −1, so the routine never waits or writes the pattern
    // byte (still 0xAA), and it releases the lock it took once.
    put_u8(controller_count, 4);
    int gets = 0;
    int releases = 0;
    bool waited = false;
    fake(game::__osSiGetAccess, [&](std::uint8_t*, MipsContext*) { ++gets; });
    fake(game::__osSiRelAccess, [&](std::uint8_t*, MipsContext*) { ++releases; });
    fake(game::osRecvMesg, [&](std::uint8_t*, MipsContext*) { waited = true; });
    put_u8(0x80300000, 0xAA);
    call(game::osPfsIsPlug, {0x80200000, 0x80300000});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);
    EXPECT_EQ(gets, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_FALSE(waited);
    EXPECT_EQ(u8_at(0x80300000), 0xAAu);
    EXPECT_EQ(u8_at(command_buffer + 32), 0xFEu);  // the request was built
}

TEST_F(PakTest, PageReadAndClearStopAtTheBankSelectStub) {
    make_pfs(5, 1);
    // activebank, preset to 0x77, reads 0 after func_00407910 and 2 after func_00407F3C, so each
    // sets it before returning 1. The word at 0x80300100 is left unchanged.
    call(game::func_00407910, {pfs, 10, 0x80300000, 0});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u8_at(pfs + 0x65), 0u);
    put_u16(0x80300100, 0x1234);
    call(game::func_00407F3C, {pfs, 1, 0x80300000, 2, 0x80300100});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u8_at(pfs + 0x65), 2u);
    EXPECT_EQ(u16_at(0x80300100), 0x1234u);
    call(game::func_0040965C, {pfs});
    EXPECT_EQ(v0(), 1u);
}

TEST_F(PakTest, AllocationLinksFreePagesIntoAChainAndClearsEach) {
    make_pfs(5, 1);
    // Value 3 marks a free entry, so pages 6, 9, 10 and 11 are free. Asking for 3 links 6 → 9 →
    // 10, ends page 10 with 1, leaves page 11 free and clears each chosen page. The outputs get
    // first page 6, count 3 and last page 10.
    for (std::uint32_t p = 0; p < 128; ++p) put_u16(index_page + 2 * p, p == 6 || p == 9 || p == 10 || p == 11 ? 3 : 0x0102);
    std::vector<std::uint32_t> cleared;
    fake(game::func_00407910, [&](std::uint8_t*, MipsContext* c) {
        cleared.push_back(static_cast<std::uint32_t>(c->gpr[vexo::reg::a1]));
        c->gpr[vexo::reg::v0] = 0;
    });
    call(game::func_00407744, {pfs, index_page, 0, 3, 0x80300000, 0x80300004, 0x80300008});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(cleared, (std::vector<std::uint32_t>{6, 9, 10}));
    EXPECT_EQ(u16_at(index_page + 2 * 6), 9u);
    EXPECT_EQ(u16_at(index_page + 2 * 9), 10u);
    EXPECT_EQ(u16_at(index_page + 2 * 10), 1u);
    EXPECT_EQ(u16_at(index_page + 2 * 11), 3u);
    EXPECT_EQ(u32_at(0x80300000), 6u);
    EXPECT_EQ(u32_at(0x80300004), 3u);
    EXPECT_EQ(u32_at(0x80300008), 10u);
}

TEST_F(PakTest, AllocationStopsWithTheClearRoutinesError) {
    make_pfs(5, 1);
    // Unfaked, func_00407910 returns 1 on the first page, and the allocation stops before writing
    // any output, so the first output keeps 0xAAAA.
    for (std::uint32_t p = 0; p < 128; ++p) put_u16(index_page + 2 * p, 3);
    put_u32(0x80300000, 0xAAAA);
    call(game::func_00407744, {pfs, index_page, 0, 3, 0x80300000, 0x80300004, 0x80300008});
    EXPECT_EQ(v0(), 1u);  // the bank select stub
    EXPECT_EQ(u32_at(0x80300000), 0xAAAAu);
}

TEST_F(PakTest, ChainStepFollowsMarksFreeAndRejectsEntriesBelowTheDataPages) {
    make_pfs(5, 2);
    put_u8(0x80300010, 0);
    put_u16(index_page + 2 * 6, 0x0009);
    put_u16(index_page + 2 * 9, 0x0002);  // below bank 0's first data page
    put_u16(index_page + 2 * 12, 0x0105); // into bank 1
    // Following page 6 gives next page 9, and with the last argument 1 it also marks page 6 free
    // (3).
    call(game::func_00407D9C, {pfs, index_page, 0x80300010, 6, 0x80300000, 1});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u16_at(0x80300000), 9u);
    EXPECT_EQ(u16_at(index_page + 2 * 6), 3u);

    // Entry 9 holds 2, below bank 0's first data page 5, so the step returns 3, the inconsistent
    // result.
    call(game::func_00407D9C, {pfs, index_page, 0x80300010, 9, 0x80300000, 0});
    EXPECT_EQ(v0(), 3u);

    std::vector<std::uint32_t> read_pages;
    // The fake records the page requested and succeeds. Entry 12 (0x0105) leads into bank 1, so
    // the step reads that bank's index page, sets the byte at 0x80300010 to 1 and returns the
    // entry unchanged.
    fake(game::func_00407F3C, [&](std::uint8_t*, MipsContext* c) {
        read_pages.push_back(static_cast<std::uint32_t>(c->gpr[vexo::reg::a1]));
        c->gpr[vexo::reg::v0] = 0;
    });
    call(game::func_00407D9C, {pfs, index_page, 0x80300010, 12, 0x80300000, 0});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(read_pages, (std::vector<std::uint32_t>{2}));  // the index page of bank 1
    EXPECT_EQ(u8_at(0x80300010), 1u);
    EXPECT_EQ(u16_at(0x80300000), 0x0105u);
}

}  // namespace
