// Section-1 demand paging: set-up and preload, TLB slots shared by page pairs, the fault
// and load round trip, regions and statistics. Threads and queues are faked: the
// handlers are called as thread 99 would call them.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../paging_records.hpp"
#include "game/functions.hpp"
#include "game_natives.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

namespace pg = game::paging;

// Fixed test-memory addresses for the faulted thread record, a region record, an allocate/release
// message and a reply queue. none32 is what the TLB fake records for a half that has no frame.
constexpr std::uint32_t faulted_thread = 0x80500000;
constexpr std::uint32_t new_region = 0x80510000;
constexpr std::uint32_t message = 0x80520000;
constexpr std::uint32_t reply_queue = 0x80530000;
constexpr std::uint32_t none32 = 0xFFFFFFFF;

// Fields in the order tlb_map_entry receives them: four register arguments, then two stack
// arguments.
struct TlbEntry {
    std::uint32_t index, mask, virtual_address, even, odd, asid;
    bool operator==(const TlbEntry&) const = default;
};

struct Sent {
    std::uint32_t queue, message;
    bool operator==(const Sent&) const = default;
};

class PagingTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // util_mem_size reports memory_size, so a test picks the set-up path by assigning it
        // before xfer_start_threads runs.
        fake(game::util_mem_size, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(memory_size));
        });
        fake(game::pi_dma_read, [this](std::uint8_t*, MipsContext* c) {
            reads.push_back({vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
        });
        // Records every TLB write instead of touching a TLB, so tests can compare the exact
        // sequence of entries written.
        fake(game::tlb_map_entry, [this](std::uint8_t* r, MipsContext* c) {
            tlb.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                           vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1)});
        });
        // The stub's first argument is recorded as a removed slot. PairPartnersShareOneSlot
        // expects slot 0 here once both halves of the pair are gone.
        fake(varkon::varkon_stub_empty, [this](std::uint8_t*, MipsContext* c) { removed.push_back(vexo::arg_u32(c, 0)); });
        fake(game::osSendMesg, [this](std::uint8_t*, MipsContext* c) {
            sent.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
            vexo::return_s32(c, 0);
        });
        // Hands out the request records in order through the receive pointer argument. The .at
        // call throws if more records are asked for than were pushed.
        fake(game::osRecvMesg, [this](std::uint8_t* r, MipsContext* c) {
            vexo::store_u32(r, vexo::arg_u32(c, 1), free_requests.at(next_free++));
            vexo::return_s32(c, 0);
        });
        fake(game::osCreateThread, [this](std::uint8_t*, MipsContext* c) { threads.push_back(vexo::arg_u32(c, 1)); });
        fake(game::osStartThread, [this](std::uint8_t*, MipsContext* c) { started.push_back(vexo::arg_u32(c, 0)); });
        fake(game::osSetEventMesg, [](std::uint8_t*, MipsContext*) {});
        fake(game::__osGetCurrFaultedThread, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(faulted_thread));
        });
        // Eight records, request_size apart, matching the eight free-queue sends that the set-up
        // makes.
        for (std::uint32_t i = 0; i < 8; ++i) free_requests.push_back(pg::requests + pg::request_size * i);
    }

    // Runs the set-up with the given memory size, then clears the TLB, send and start records so a
    // test sees only its own calls. The reads, threads and removed records are kept.
    void start(std::uint32_t size) {
        memory_size = size;
        call(game::xfer_start_threads);
        tlb.clear();
        sent.clear();
        started.clear();
    }
    std::uint32_t frame(std::uint32_t n) const { return pg::frame_at(n); }
    // The page map holds one byte per section page, indexed from section_first_page.
    std::uint32_t map_byte(std::uint32_t page) const { return pg::section_page_map + page - pg::section_first_page; }
    // Walks the frame list from its head word through each frame's next link until 0. Stealing
    // takes the front, and mapping or loading moves a frame to the back.
    std::vector<std::uint32_t> list_order() const {
        std::vector<std::uint32_t> numbers;
        for (std::uint32_t f = u32_at(pg::frame_list); f != 0; f = u32_at(f + pg::frame::next))
            numbers.push_back(u8_at(f + pg::frame::number));
        return numbers;
    }
    // Stores the cause and bad address where xfer_fault reads them from the faulted thread, then
    // runs the handler directly.
    void fault_on(std::uint32_t address, std::uint32_t cause = 8) {
        put_u32(faulted_thread + pg::thread::cause, cause);
        put_u32(faulted_thread + pg::thread::bad_address, address);
        call(game::xfer_fault);
    }
    // Frames are 0x1000 bytes apart from frame_physical_base, so frame 5 is at base + 0x5000.
    std::uint32_t physical(std::uint32_t n) const { return pg::frame_physical_base + 0x1000 * n; }

    struct Read {
        std::uint32_t cart, size, destination;
    };
    std::uint32_t memory_size = 0x400000;
    std::vector<Read> reads;
    std::vector<TlbEntry> tlb;
    std::vector<std::uint32_t> removed, threads, started, free_requests;
    std::vector<Sent> sent;
    std::size_t next_free = 0;
};

TEST_F(PagingTest, SetUpWithFourMegabytesLoadsNothing) {
    memory_size = 0x400000;
    call(game::xfer_start_threads);
    EXPECT_TRUE(reads.empty());
    EXPECT_TRUE(tlb.empty());
    EXPECT_EQ(list_order().size(), 24u);
    EXPECT_EQ(list_order().front(), 0u);
    EXPECT_EQ(list_order().back(), 23u);
    EXPECT_EQ(u16_at(pg::slot_at(23) + pg::slot::page), pg::no_page);
    EXPECT_EQ(u8_at(map_byte(0x4FF)), pg::none);
    EXPECT_EQ(u16_at(pg::section_region + pg::region::first_page), pg::section_first_page);
    EXPECT_EQ(u32_at(pg::section_region + pg::region::cart_address), pg::section_cart_address);
    ASSERT_EQ(sent.size(), 8u);
    // The set-up returns all eight request records to the free queue, and the last send carries
    // record 7.
    EXPECT_EQ(sent[7], (Sent{pg::free_queue, pg::requests + 7 * pg::request_size}));
    EXPECT_EQ(threads, std::vector<std::uint32_t>{pg::dispatch_id});
    // 0x63 is 99, the id of the thread the handlers run as, stored at the bottom of its stack.
    EXPECT_EQ(u8_at(pg::dispatch_stack), 0x63);
    EXPECT_EQ(u16_at(pg::next_slot), 0u);
}

TEST_F(PagingTest, SetUpWithMoreMemoryPreloadsAndMapsTheWholeSection) {
    memory_size = 0x700000;
    call(game::xfer_start_threads);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].cart, pg::section_rom_offset);
    EXPECT_EQ(reads[0].size, pg::section_rom_size);
    EXPECT_EQ(reads[0].destination, 0x80700000u);
    // The whole section is read to physical 0x700000 and mapped by one entry in slot 0 at virtual
    // 0x400000, with mask 0x1FE000 and no odd half. next_slot and wrap_slot both become 1, so
    // later wraps skip slot 0.
    EXPECT_EQ(tlb, (std::vector<TlbEntry>{{0, 0x1FE000, 0x400000, 0x700000, none32, 7}}));
    EXPECT_EQ(u16_at(pg::next_slot), 1u);
    EXPECT_EQ(u16_at(pg::wrap_slot), 1u);
}

TEST_F(PagingTest, PairPartnersShareOneSlot) {
    start(0x400000);
    call(game::xfer_map_page, {0x400, frame(0), 0, map_byte(0x400)});
    call(game::xfer_map_page, {0x401, frame(1), 0, map_byte(0x401)});
    // Pages 0x400 and 0x401 form an even/odd pair at virtual 0x400000. The second call rewrites
    // slot 0 with both halves filled instead of taking a new slot.
    EXPECT_EQ(tlb, (std::vector<TlbEntry>{{0, 0, 0x400000, physical(0), none32, 7},
                                          {0, 0, 0x400000, physical(0), physical(1), 7}}));
    EXPECT_EQ(u16_at(pg::next_slot), 1u) << "no second slot was taken";
    EXPECT_EQ(u8_at(map_byte(0x401)), 1);

    tlb.clear();
    call(game::xfer_unmap_frame, {frame(0)});
    // Unmapping one half rewrites the entry with that half empty. Unmapping the other half too
    // removes slot 0 and clears both the slot's page and the frame's slot byte.
    EXPECT_EQ(tlb, (std::vector<TlbEntry>{{0, 0, 0x400000, none32, physical(1), 7}}));
    call(game::xfer_unmap_frame, {frame(1)});
    EXPECT_EQ(removed, std::vector<std::uint32_t>{0});
    EXPECT_EQ(u16_at(pg::slot_at(0) + pg::slot::page), pg::no_page);
    EXPECT_EQ(u8_at(frame(1) + pg::frame::slot), pg::none);
}

TEST_F(PagingTest, APageWhosePartnerIsResidentPullsItIntoItsNewSlot) {
    start(0x400000);
    // Frame 5 holds page 0x403, the odd partner of 0x402, but has no TLB slot yet.
    put_u8(map_byte(0x403), 5);  // resident but without a slot
    call(game::xfer_map_page, {0x402, frame(2), 0, map_byte(0x402)});
    // Mapping 0x402 fills both halves of a fresh slot, gives frame 5 slot 0 and moves frame 5 to
    // the back of the list.
    EXPECT_EQ(tlb, (std::vector<TlbEntry>{{0, 0, 0x402000, physical(2), physical(5), 7}}));
    EXPECT_EQ(u8_at(frame(5) + pg::frame::slot), 0);
    EXPECT_EQ(list_order().back(), 5u);
}

TEST_F(PagingTest, SlotsWrapToTheFirstSlotAfterAWrap) {
    for (const std::uint16_t wrap : {0, 1}) {
        start(0x400000);
        // Slot 23 is the last of 24. Allocating it returns 23, resets next_slot to wrap_slot, and
        // takes the slot away from frame 4, which held it. The loop checks both wrap values, 0 and
        // 1.
        put_u16(pg::next_slot, 23);
        put_u16(pg::wrap_slot, wrap);
        put_u8(pg::slot_at(23) + pg::slot::even_frame, 4);
        put_u8(frame(4) + pg::frame::slot, 23);
        call(game::xfer_tlb_slot_alloc);
        EXPECT_EQ(v0(), 23u);
        EXPECT_EQ(u16_at(pg::next_slot), wrap);
        EXPECT_EQ(u8_at(frame(4) + pg::frame::slot), pg::none) << "the slot's old frame lost it";
        EXPECT_EQ(u8_at(pg::slot_at(23) + pg::slot::even_frame), pg::none);
    }
}

TEST_F(PagingTest, AFaultLoadsThePageAndALateDuplicateGoesFirstForReuse) {
    start(0x400000);
    // 0x00401234 lies in page 0x401, one page past the section's first page 0x400. The request
    // therefore reads 0x1000 bytes at section_cart_address + 0x1000 into frame 0.
    fault_on(0x00401234);
    // A second fault on page 0x401 before the first load completes starts another load, into frame
    // 1. Both faults and both loads are counted.
    fault_on(0x00401FFC);  // the same page again while its load is in flight
    EXPECT_EQ(u32_at(pg::fault_count), 2u);
    EXPECT_EQ(u32_at(pg::load_count), 2u);
    EXPECT_EQ(u32_at(pg::last_fault_address), 0x00401FFCu);
    ASSERT_EQ(sent.size(), 2u);
    const std::uint32_t q0 = sent[0].message;
    const std::uint32_t q1 = sent[1].message;
    EXPECT_EQ(sent[0].queue, pg::load_queue);
    EXPECT_EQ(u32_at(q0 + pg::request::cart_address), pg::section_cart_address + 0x1000);
    EXPECT_EQ(u32_at(q0 + pg::request::byte_count), 0x1000u);
    EXPECT_EQ(u16_at(q0 + pg::request::page), 0x401u);
    EXPECT_EQ(u32_at(q0 + pg::request::frame), frame(0));
    EXPECT_EQ(u32_at(q1 + pg::request::frame), frame(1));
    EXPECT_EQ(u32_at(q0 + pg::request::map_byte), map_byte(0x401));
    EXPECT_TRUE(started.empty()) << "the thread waits for its page";

    // Completing the first load records frame 0 in the page map and maps it as the odd half of the
    // pair at 0x400000. It also sets the thread's flags word to 2 and restarts the thread.
    call(game::xfer_page_loaded, {q0});
    EXPECT_EQ(u8_at(map_byte(0x401)), 0);
    EXPECT_EQ(tlb, (std::vector<TlbEntry>{{0, 0, 0x400000, none32, physical(0), 7}}));
    EXPECT_EQ(u16_at(faulted_thread + pg::thread::flags), 2u);
    EXPECT_EQ(started, std::vector<std::uint32_t>{faulted_thread});
    // When the duplicate completes, the page is already resident. Frame 1 goes to the front of the
    // list for reuse, its request returns to the free queue, and no TLB entry is written.
    call(game::xfer_page_loaded, {q1});
    EXPECT_EQ(list_order().front(), 1u);
    EXPECT_EQ(list_order().back(), 0u);
    EXPECT_EQ(sent.back(), (Sent{pg::free_queue, q1}));
    EXPECT_EQ(tlb.size(), 1u);
}

TEST_F(PagingTest, AResidentPageWithoutSlotIsMappedAtOnce) {
    start(0x400000);
    // Page 0x410 is already in frame 7, so no load is needed. The fault maps the page at once,
    // moves frame 7 to the back of the list and restarts the thread.
    put_u8(map_byte(0x410), 7);
    fault_on(0x00410000);
    EXPECT_EQ(tlb, (std::vector<TlbEntry>{{0, 0, 0x410000, physical(7), none32, 7}}));
    EXPECT_EQ(list_order().back(), 7u);
    EXPECT_EQ(started, std::vector<std::uint32_t>{faulted_thread});
    EXPECT_EQ(u32_at(pg::load_count), 0u);
}

TEST_F(PagingTest, AFaultOutsideEveryRegionWaitsThenResumesUnhandled) {
    start(0x400000);
    // With these two delay constants and a clock advancing 3000 counts per read, the
    // outside-region wait ends after 11 clock reads. unhandled_fault is then set to all ones and
    // the thread resumes.
    put_f32(pg::delay_outside_k1, 1.0f);
    put_f32(pg::delay_outside_k2, 640.0f);
    std::uint64_t clock = 0;
    int clock_reads = 0;
    fake(game::osGetTime, [&](std::uint8_t*, MipsContext* c) {
        ++clock_reads;
        clock += 3000;  // 64 microseconds a read
        vexo::return_u64(c, clock);
    });
    fault_on(0x00900000);
    EXPECT_EQ(clock_reads, 11);
    EXPECT_EQ(u32_at(pg::unhandled_fault), 0xFFFFFFFFu);
    EXPECT_EQ(started, std::vector<std::uint32_t>{faulted_thread});
    EXPECT_EQ(u32_at(pg::fault_count), 1u);
}

TEST_F(PagingTest, RegionsStartOnEvenPagesFromPage0x800AndRelease) {
    start(0x400000);
    // Builds an allocate message with the size, region record and reply queue. The reply's message
    // word is the virtual address given to the region.
    const auto allocate = [&](std::uint32_t region, std::uint32_t bytes) {
        put_u16(message, pg::type_allocate);
        put_u32(message + pg::allocate_message::byte_size, bytes);
        put_u32(message + pg::allocate_message::region, region);
        put_u32(message + pg::allocate_message::reply, reply_queue);
        call(game::xfer_alloc_region, {message});
        return sent.back().message;
    };
    // 0x2001 bytes round up to 3 pages, starting at page 0x800. The next region starts at 0x804,
    // the first even page after pages 0x800..0x802.
    EXPECT_EQ(allocate(new_region, 0x2001), 0x800000u);
    EXPECT_EQ(u16_at(new_region + pg::region::page_count), 3u);
    EXPECT_EQ(u8_at(new_region + pg::region::own_page_map + 3), pg::none);
    EXPECT_EQ(allocate(new_region + 0x100, 0x1000), 0x804000u);
    call(game::xfer_find_region, {0x804});
    EXPECT_EQ(v0(), new_region + 0x100);

    // Frame 3 maps page 0x801 of the first region, so releasing that region must clear the frame's
    // page and slot.
    put_u8(new_region + pg::region::own_page_map + 1, 3);
    call(game::xfer_map_page, {0x801, frame(3), 0, new_region + pg::region::own_page_map + 1});
    put_u16(message, pg::type_release);
    put_u32(message + pg::release_message::address, 0x800000);
    put_u32(message + pg::release_message::reply, reply_queue);
    call(game::xfer_release_region, {message});
    EXPECT_EQ(sent.back(), (Sent{reply_queue, new_region}));
    // Regions are linked from the section region's first word. After the release, that word points
    // at the second region.
    EXPECT_EQ(u32_at(pg::section_region), new_region + 0x100) << "unlinked";
    EXPECT_EQ(u16_at(frame(3) + pg::frame::page), pg::no_page);
    EXPECT_EQ(u8_at(frame(3) + pg::frame::slot), pg::none);
}

TEST_F(PagingTest, StealingAgingAndStatistics) {
    start(0x400000);
    call(game::xfer_map_page, {0x400, frame(0), 0, map_byte(0x400)});
    // Stealing takes the front of the list, frame 0, and clears both its page map byte and its
    // page. Frame 1 is left at the front.
    call(game::xfer_steal_frame);
    EXPECT_EQ(v0(), frame(0));
    EXPECT_EQ(u8_at(map_byte(0x400)), pg::none);
    EXPECT_EQ(u16_at(frame(0) + pg::frame::page), pg::no_page);
    EXPECT_EQ(list_order().front(), 1u);

    call(game::xfer_list_prepend, {pg::frame_list, frame(0)});
    put_u32(frame(5) + pg::frame::age, 9);
    // Aging raises frame 5's age by one, from 9 to 10. least_recent becomes 1 and smallest 0.
    call(game::xfer_age_frames);
    EXPECT_EQ(u32_at(pg::age_smallest), 0u);
    EXPECT_EQ(u32_at(pg::age_largest), 0xFFFFFFFFu) << "untouched frames keep the set-up's fill";
    EXPECT_EQ(u32_at(pg::age_least_recent), 1u);
    EXPECT_EQ(u32_at(frame(5) + pg::frame::age), 10u);
    EXPECT_EQ(u32_at(pg::region_bytes), 0x100000u);
    // Statistics are written to a caller buffer, with the region byte count at offset 0x1C.
    call(game::xfer_get_stats, {0x80540000});
    EXPECT_EQ(u32_at(0x80540000 + 0x1C), 0x100000u);
}

}  // namespace
