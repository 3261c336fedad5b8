// The debug monitor over cartridge-bus words against a scripted bus host: byte lanes and
// copies, the memory map, the memory commands and the mailbox handshake.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../debug_monitor_records.hpp"
#include "game/functions.hpp"
#include "scripted_bus_host.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace {

namespace pc = game::picmd;
using Bytes = std::vector<std::uint8_t>;

// The host-side base address; the scripted host keeps whole 32-bit words keyed by their aligned
// address, so bus + 1 to bus + 3 are lanes of the word at bus.
constexpr std::uint32_t bus = 0xB1FE1000;
// An address in emulated memory, read and written through the fixture's u32_at, u8_at and put_u32,
// unlike the host's words.
constexpr std::uint32_t memory = 0x80400000;

class DebugMonitorTest : public testkit::GameTest {
protected:
    // Reads one byte at a time through u8_at, so the result never depends on word alignment; n = 0
    // gives an empty vector.
    Bytes bytes_at(std::uint32_t at, std::uint32_t n) const {
        Bytes out;
        for (std::uint32_t i = 0; i < n; ++i) out.push_back(u8_at(at + i));
        return out;
    }
    void put_map_entry(std::uint32_t index, std::uint32_t start, std::uint32_t end, std::uint32_t flags) {
        const std::uint32_t entry = pc::memory_map + pc::map_entry_size * index;
        put_u32(entry + pc::map_entry::start, start);
        put_u32(entry + pc::map_entry::end, end);
        put_u32(entry + pc::map_entry::flags, flags);
    }
    // Reads at fixed offsets 0, 4 and 8 rather than the named fields, so it matches put_map_entry
    // only while start, end and flags sit at those offsets.
    std::vector<std::uint32_t> map_entry(std::uint32_t index) const {
        const std::uint32_t entry = pc::memory_map + pc::map_entry_size * index;
        return {u32_at(entry), u32_at(entry + 4), u32_at(entry + 8)};
    }
    // A fixed map of {end, flags} pairs after one pair below the cached segment.
    void put_fixed_map(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs) {
        // Only the first pair's end word is written, and it stays below 0x80000000; the caller's
        // pairs begin one pair later.
        put_u32(pc::fixed_map, 0x00001000);
        std::uint32_t at = pc::fixed_map + pc::fixed_map_pair;
        for (const auto& [end, flags] : pairs) {
            put_u32(at, end);
            put_u32(at + 4, flags);
            at += pc::fixed_map_pair;
        }
    }
    core_test::ScriptedBusHost host;
};

TEST_F(DebugMonitorTest, BytesUseTheLanesOfBigEndianWords) {
    host.words[bus] = 0x11223344;
    // Offset 2 of a big-endian word is bits 15 to 8, so 0x11223344 yields 0x33.
    call(game::picmd_read_byte, {bus + 2});
    EXPECT_EQ(v0(), 0x33u);
    // A lane write rewrites the host's whole word with only bits 23 to 16 changed: 0x11223344
    // becomes 0x11AA3344.
    call(game::picmd_write_byte_b, {bus + 1, 0xAA});
    EXPECT_EQ(host.words[bus], 0x11AA3344u);
    put_u32(memory, 0x01020304);
    // The same lane rule in emulated memory: offset 3 is the low byte, and the other three bytes
    // are kept.
    call(game::picmd_store_byte_rmw, {memory + 3, 0xEE});
    EXPECT_EQ(u32_at(memory), 0x010203EEu);
    call(game::picmd_read_word, {bus});
    EXPECT_EQ(v0(), 0x11AA3344u);
}

TEST_F(DebugMonitorTest, CopiesMoveExactBytesAroundWordBoundaries) {
    const Bytes data{1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Nine bytes from bus + 1 span three host words with a partial word at each end.
    host.put_bytes(bus + 1, data);
    call(game::picmd_copy_from_bus, {bus + 1, memory + 2, 9});
    EXPECT_EQ(bytes_at(memory + 2, 9), data);

    host.words[bus + 0x100] = 0xAABBCCDD;
    put_bytes(memory + 0x40, Bytes{7, 8, 9});
    // Three bytes from lane 1 fill lanes 1 to 3 of the word at bus + 0x100, so lane 0 must still
    // read 0xAA.
    call(game::picmd_copy_to_bus, {bus + 0x101, memory + 0x40, 3});
    EXPECT_EQ(host.words[bus + 0x100], 0xAA070809u) << "the untouched lane keeps its byte";

    call(game::picmd_fill_bus, {bus + 0x202, 0x5A, 7});
    // Seven bytes from 0x202 cover 0x202 to 0x208; the zeros at 0x200, 0x201 and 0x209 show the
    // fill writes no byte outside its range.
    EXPECT_EQ(host.bytes(bus + 0x200, 10), (Bytes{0, 0, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0}));

    // The source is the data copied to bus + 1 above, and both ends share lane offset 1.
    call(game::picmd_copy_bus_to_bus, {bus + 0x301, bus + 1, 5});
    EXPECT_EQ(host.bytes(bus + 0x301, 5), (Bytes{1, 2, 3, 4, 5}));

    put_u32(memory + 0x80, 0xFFFFFFFF);
    call(game::picmd_copy_from_bus_wordmem, {bus + 1, memory + 0x81, 2});
    // The word at memory + 0x80 starts as 0xFFFFFFFF, so only bytes 1 and 2 may change, giving
    // 0xFF0102FF.
    EXPECT_EQ(u32_at(memory + 0x80), 0xFF0102FFu);
}

TEST_F(DebugMonitorTest, DmaCopiesTakeTheAlignedRestInOneTransfer) {
    struct Dma {
        std::uint32_t direction, bus, memory, count;
    };
    std::vector<Dma> transfers;
    std::int32_t answer = 0;
    fake(game::osPiStartDma, [&](std::uint8_t* r, MipsContext* c) {
        // Records the direction from a2, the bus address from a3 and the memory address and count
        // from the first two stack arguments.
        transfers.push_back({vexo::arg_u32(c, 2), vexo::arg_u32(c, 3), vexo::stack_arg_u32(r, c, 0),
                             vexo::stack_arg_u32(r, c, 1)});
        vexo::return_s32(c, answer);
    });
    int waits = 0;
    fake(game::osRecvMesg, [&](std::uint8_t*, MipsContext* c) {
        ++waits;
        vexo::return_s32(c, 0);
    });
    put_u32(pc::dma_permitted, 1);
    // Bus and memory are both aligned and 40 bytes is a multiple of 8, so one transfer carries all
    // 40 bytes and is waited on once.
    call(game::picmd_copy_from_bus_dma, {bus, memory, 40});
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_EQ(transfers[0].direction, 0u);
    EXPECT_EQ(transfers[0].bus, bus);
    EXPECT_EQ(transfers[0].memory, memory);
    EXPECT_EQ(transfers[0].count, 40u);
    EXPECT_EQ(waits, 1);

    transfers.clear();
    call(game::picmd_copy_to_bus_dma, {bus, memory + 4, 20});  // aligned only when 8 bytes are left
    call(game::picmd_copy_to_bus_dma, {bus, memory, 12});      // fewer than 16 bytes
    EXPECT_TRUE(transfers.empty());

    // A negative answer makes the fake refuse the transfer.
    answer = -1;
    host.put_bytes(bus, Bytes(32, 0x77));
    call(game::picmd_copy_from_bus_dma, {bus, memory + 0x100, 32});
    EXPECT_EQ(transfers.size(), 1u) << "a refused transfer is not tried again";
    // After the refusal the 32 bytes still arrive, so the copy finishes by other means.
    EXPECT_EQ(bytes_at(memory + 0x100, 32), Bytes(32, 0x77));
}

TEST_F(DebugMonitorTest, MemoryMapFromFixedPairsAndValidTlbEntries) {
    put_fixed_map({{0x803FFFFF, 3}, {0xB00FFFFF, 5}, {0xFFFFFFFF, 0}});
    // The tests end the page mask list with 0x80000000; a TLB image whose mask is not listed
    // before it gives no map entry.
    put_u32(pc::page_masks, 0);
    put_u32(pc::page_masks + 4, 0x6000);
    put_u32(pc::page_masks + 8, 0x80000000);
    const auto put_tlb = [&](std::uint32_t i, std::uint32_t mask, std::uint32_t hi, std::uint32_t lo0,
                             std::uint32_t lo1) {
        const std::uint32_t image = pc::tlb_image + pc::tlb_image_size * i;
        put_u32(image, mask);
        put_u32(image + 4, hi);
        put_u32(image + 8, lo0);
        put_u32(image + 12, lo1);
    };
    put_tlb(0, 0, 0x00400000, 3, 3);            // both valid and global: two 4 KiB pages
    put_tlb(1, 0x6000, 0x00500000, 0, 2);       // only the odd 16 KiB page
    put_tlb(2, 0x1FE000, 0x00600000, 2, 0);     // a page mask the table does not list
    call(game::picmd_build_memory_map);
    EXPECT_EQ(map_entry(0), (std::vector<std::uint32_t>{0x80000000, 0x803FFFFF, 3}));
    // Each fixed entry starts one past the previous pair's end: 0x803FFFFF + 1 = 0x80400000.
    EXPECT_EQ(map_entry(1), (std::vector<std::uint32_t>{0x80400000, 0xB00FFFFF, 5}));
    EXPECT_EQ(map_entry(2), (std::vector<std::uint32_t>{0xB0100000, 0xFFFFFFFF, 0}));
    // A start of 0xFFFFFFFF ends the fixed part, right after the pair whose end is 0xFFFFFFFF.
    EXPECT_EQ(map_entry(3)[0], 0xFFFFFFFFu);
    // TLB entries begin at index 16; with mask 0 and both halves valid, one entry covers
    // 0x00400000 to 0x00401FFF, two 4 KiB pages.
    EXPECT_EQ(map_entry(16), (std::vector<std::uint32_t>{0x00400000, 0x00401FFF, 3}));
    // With mask 0x6000 each half is 16 KiB, so the odd half alone covers 0x00504000 to 0x00507FFF.
    EXPECT_EQ(map_entry(17), (std::vector<std::uint32_t>{0x00504000, 0x00507FFF, 3}));
    // The third image gives no entry, so the end marker, with flags 0, sits at index 18.
    EXPECT_EQ(map_entry(18)[0], 0xFFFFFFFFu);
    EXPECT_EQ(map_entry(18)[2], 0u);
}

TEST_F(DebugMonitorTest, FixedMapWithoutEndMarkerStopsAtSixteenEntries) {
    for (std::uint32_t i = 0; i < 40; ++i) {
        // Forty pairs, none of them ending at 0xFFFFFFFF; entry 15 holds pair 15's end, 0x80000FFF
        // + 15 × 0x1000 = 0x8000FFFF.
        put_u32(pc::fixed_map + 8 * i, 0x80000FFF + 0x1000 * i);
        put_u32(pc::fixed_map + 8 * i + 4, 1);
    }
    // A preset value that a skipped write would leave behind.
    put_u32(pc::tlb_map_entries, 0x12345678);
    // The first TLB image's even half is cleared.
    put_u32(pc::tlb_image + 8, 0);
    call(game::picmd_build_memory_map);
    EXPECT_EQ(map_entry(15)[1], 0x8000FFFFu);
    EXPECT_EQ(map_entry(16)[0], 0xFFFFFFFFu) << "the TLB part is not overwritten by fixed entries";
}

TEST_F(DebugMonitorTest, ReadsForTheHostSplitAtRangeEnds) {
    put_fixed_map({{0x80400FFF, 1}, {0x80401FFF, 0}, {0xFFFFFFFF, 0}});
    put_u32(pc::page_masks, 0x80000000);
    put_bytes(0x80400FFE, Bytes{0xA1, 0xA2, 0xA3, 0xA4});
    host.words[pc::address_word] = 0x80400FFE;
    host.words[pc::length_word] = 4;
    // The buffer is prefilled with 9s so that zeros in it can only come from the transfer.
    host.put_bytes(pc::monitor_buffer, Bytes{9, 9, 9, 9});
    call(game::picmd_memory_transfer, {1});
    // 0x80400FFE and 0x80400FFF lie in the flags-1 range and are read; 0x80401000 onward lies in
    // the flags-0 range.
    EXPECT_EQ(host.bytes(pc::monitor_buffer, 4), (Bytes{0xA1, 0xA2, 0, 0})) << "unreadable bytes read as zero";

    host.words[pc::address_word] = 0x7FFFFFFE;  // unmapped: zeros to the end of its page
    host.words[pc::length_word] = 2;
    host.put_bytes(pc::monitor_buffer, Bytes{9, 9});
    call(game::picmd_memory_transfer, {1});
    EXPECT_EQ(host.bytes(pc::monitor_buffer, 2), (Bytes{0, 0}));
}

TEST_F(DebugMonitorTest, WritesFromTheHostSkipProtectedRangesAndRemapPseudoAddresses) {
    put_fixed_map({{0x80000FFF, 2}, {0x80001FFF, 0}, {0x80123FFF, 2}, {0xFFFFFFFF, 0}});
    put_u32(pc::page_masks, 0x80000000);
    host.put_bytes(pc::monitor_buffer, Bytes{1, 2, 3, 4});
    host.words[pc::address_word] = 0x80000FFE;
    host.words[pc::length_word] = 4;
    call(game::picmd_memory_transfer, {2});
    // The two bytes up to 0x80000FFF fall in a flags-2 range and are written; the two from
    // 0x80001000 fall in the flags-0 range and stay zero.
    EXPECT_EQ(bytes_at(0x80000FFE, 4), (Bytes{1, 2, 0, 0}));

    // This address lies past every listed range and is redirected to pseudo_block.
    host.words[pc::address_word] = 0xF1000000;
    host.words[pc::length_word] = 2;
    call(game::picmd_memory_transfer, {2});
    EXPECT_EQ(bytes_at(pc::pseudo_block, 2), (Bytes{1, 2}));
}

TEST_F(DebugMonitorTest, CommandLoopServesUntilALeaveIsPermitted) {
    put_u8(pc::state_a, 0x5A);
    // Each pass: the command, a changed word, the re-read, then the release.
    host.script_reads(pc::command_word, {0x11, 0, 0, 0,    // leave, not yet permitted
                                         0x14, 0, 0, 0,    // permit
                                         0x16, 0, 0, 0,    // report
                                         0x02,             // abort
                                         0x11, 0, 0, 0});  // leave
    call(game::picmd_command_loop);
    // The report puts 0xFF in the top byte and state_a's 0x5A in the next one.
    EXPECT_EQ(host.words[pc::monitor_buffer], 0xFF5A0000u);
    EXPECT_EQ(host.words[pc::command_word], 0u);
    EXPECT_EQ(host.words[pc::reply_word], 0u);
    std::size_t seen = 0;
    for (const auto& [addr, value] : host.writes) seen += addr == pc::reply_word && value == pc::reply_seen;
    // One reply_seen write for each four-read pass (leave, permit, report, leave) and none for the
    // one-read abort.
    EXPECT_EQ(seen, 4u);
}

TEST_F(DebugMonitorTest, WithNoHostTheLoopReturnsAtOnce) {
    game::devices::install_host_bus(nullptr);
    call(game::picmd_command_loop);
    call(game::picmd_copy_to_rom);
    // Puts the fixture's host back before the test ends.
    game::devices::install_host_bus(&host);
    SUCCEED() << "neither waited for a host that is not there";
}

TEST_F(DebugMonitorTest, InitAdjustsTheFixedMapToTheMemorySize) {
    struct Case {
        std::uint32_t size;
        bool adjusted;
    };
    // Only 0x800000 and 0x400000 are adjusted; the sizes just below, just above and far above are
    // left alone.
    for (const Case c : {Case{0x800000, true}, Case{0x400000, true}, Case{0x3FFFFF, false}, Case{0x810000, false},
                         Case{0x2020000, false}}) {
        put_u32(pc::memory_size_word, c.size);
        // A marker that shows whether init rewrote the end.
        put_u32(pc::fixed_map_cached_end, 1);
        call(game::picmd_init);
        // For example, 0x800000 gives a cached end of 0x807FFFFF and an uncached end of
        // 0xA07FFFFF.
        EXPECT_EQ(u32_at(pc::fixed_map_cached_end), c.adjusted ? 0x80000000 + c.size - 1 : 1u) << c.size;
        if (c.adjusted) EXPECT_EQ(u32_at(pc::fixed_map_uncached_end), 0xA0000000 + c.size - 1);
    }
    EXPECT_EQ(u8_at(pc::init_byte_ff), 0xFF);
    EXPECT_EQ(u8_at(pc::init_byte_one), 1);
}

TEST_F(DebugMonitorTest, InterruptBitFollowsDisableAndRestore) {
    call(game::picmd_set_status, {0x2400FF01});
    call(game::picmd_disable_int);
    // The returned 1 is the old value of bit 0, and disabling clears that bit, leaving 0x2400FF00.
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(vexo::read_status_register(&ctx) & 0xFFFFFFFF, 0x2400FF00);
    // Passing the saved 1 back sets bit 0 again and changes no other bit.
    call(game::picmd_restore_int, {1});
    EXPECT_EQ(vexo::read_status_register(&ctx) & 0xFFFFFFFF, 0x2400FF01);
}

}  // namespace
