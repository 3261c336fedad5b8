// Sample DMA: buffers found or filled by cartridge address, aged per frame and recycled,
// the completions collected at each frame start; and the codebook copies.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../core/service_records.hpp"
#include "../audio_driver_records.hpp"
#include "ostrel/messages.hpp"
#include "server_fixture.hpp"

namespace sound_test {
namespace {

namespace drv = game::audio_driver;
namespace buf = game::audio_dma_buffer;
namespace st = game::audio_dma_state;
namespace book = game::audio_codebook;

constexpr std::uint32_t buffer_memory = 0x80500000;
constexpr std::uint32_t sample_base = 0x00100000;
constexpr std::uint32_t state_word = 0x80480000;

std::uint32_t record(std::uint32_t i) { return drv::dma_buffers + buf::size * i; }
std::uint32_t buffer_data(std::uint32_t i) { return buffer_memory + drv::dma_buffer_bytes * i; }
std::uint32_t physical(std::uint32_t addr) { return addr & 0x1FFFFFFF; }

class SampleDmaTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // The buffers as the driver leaves them: one chain, each with its 0x300 bytes.
        for (std::uint32_t i = 0; i + 1 < drv::dma_buffer_count; ++i) call(game::alLink, {record(i + 1), record(i)});
        for (std::uint32_t i = 0; i < drv::dma_buffer_count; ++i) put_u32(record(i) + buf::data, buffer_data(i));
        put_u32(drv::sample_base, sample_base);
        put_u32(drv::frame_counter, 10);
        call(game::osCreateMesgQueue, {drv::dma_queue, drv::dma_message_slots, drv::dma_buffer_count});
        call(game::audio_dma_new, {state_word});
        // The PI thread's answer, at once.
        fake(game::pi_dma_read_async, [this](std::uint8_t* r, MipsContext* c) {
            reads.push_back(vexo::arg_u32(c, 1));
            EXPECT_EQ(vexo::arg_u32(c, 2), drv::dma_buffer_bytes);
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 2), 1u);  // whole, at the head of the queue
            ostrel::send_message(r, vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1), 0);
        });
    }

    std::uint32_t request(std::uint32_t addr, std::uint32_t length) {
        call(game::audio_dma_request, {addr, length, 0});
        return v0();
    }
    void complete() { call(game::audio_dma_complete); }
    std::uint32_t used_count() const {
        std::uint32_t n = 0;
        for (std::uint32_t b = u32_at(drv::dma_state + st::first_used); b != 0; b = u32_at(b + buf::next)) ++n;
        return n;
    }
    std::vector<std::uint32_t> used_starts() const {
        std::vector<std::uint32_t> starts;
        for (std::uint32_t b = u32_at(drv::dma_state + st::first_used); b != 0; b = u32_at(b + buf::next)) {
            starts.push_back(u32_at(b + buf::start));
        }
        return starts;
    }

    std::vector<std::uint32_t> reads;
};

TEST_F(SampleDmaTest, OnlyTheFirstFactoryCallSetsTheStateUp) {
    EXPECT_EQ(v0(), 0x0024409Cu);
    EXPECT_EQ(u32_at(state_word), drv::dma_state);
    EXPECT_EQ(u32_at(drv::dma_state + st::first_free), record(0));
    put_u32(drv::dma_state + st::first_free, record(7));
    call(game::audio_dma_new, {state_word + 4});
    EXPECT_EQ(u32_at(drv::dma_state + st::first_free), record(7));
    EXPECT_EQ(u32_at(state_word + 4), drv::dma_state);
}

TEST_F(SampleDmaTest, ABufferServesEveryRangeThatEndsInsideIt) {
    EXPECT_EQ(request(0x100, 0x10), physical(buffer_data(0)));
    EXPECT_EQ(request(0x3F0, 0x10), physical(buffer_data(0)) + 0x2F0);  // ends exactly at its end
    EXPECT_EQ(reads, (std::vector<std::uint32_t>{sample_base + 0x100}));
    EXPECT_EQ(request(0x3F0, 0x11), physical(buffer_data(1)));  // one byte more
    EXPECT_EQ(reads, (std::vector<std::uint32_t>{sample_base + 0x100, sample_base + 0x3F0}));
    EXPECT_EQ(u32_at(drv::dma_count), 2u);
}

TEST_F(SampleDmaTest, AnOddAddressIsReadFromTheEvenOneBelow) {
    EXPECT_EQ(request(0x201, 8), physical(buffer_data(0)) + 1);
    EXPECT_EQ(reads, (std::vector<std::uint32_t>{sample_base + 0x200}));
    EXPECT_EQ(u32_at(record(0) + buf::start), sample_base + 0x200);
}

TEST_F(SampleDmaTest, UsedBuffersStayInCartridgeAddressOrder) {
    for (std::uint32_t addr : {0x2000u, 0x1000u, 0x3000u, 0x1800u, 0x4000u}) request(addr, 0x20);
    EXPECT_EQ(used_starts(), (std::vector<std::uint32_t>{sample_base + 0x1000, sample_base + 0x1800, sample_base + 0x2000,
                                                         sample_base + 0x3000, sample_base + 0x4000}));
}

TEST_F(SampleDmaTest, ABufferIsFreedAtTheThirdFrameStartAfterItsLastUse) {
    request(0x100, 0x10);  // frame 10
    complete();
    complete();
    EXPECT_EQ(used_count(), 1u);
    EXPECT_EQ(u32_at(drv::frame_counter), 12u);
    request(0x100, 0x10);  // used again in frame 12: no new read
    EXPECT_EQ(reads.size(), 1u);
    complete();
    complete();
    EXPECT_EQ(used_count(), 1u);
    complete();
    EXPECT_EQ(used_count(), 0u);
    EXPECT_EQ(u32_at(drv::dma_state + st::first_free), record(1));
    EXPECT_EQ(u32_at(record(1) + buf::next), record(0));  // back right after the free head
}

TEST_F(SampleDmaTest, WithEveryBufferInUseARequestGivesZeroAndStartsAFrame) {
    for (std::uint32_t i = 0; i < drv::dma_buffer_count; ++i) EXPECT_NE(request(0x1000 * i, 0x10), 0u);
    EXPECT_EQ(request(0x1000 * 60, 0x10), 0u);
    EXPECT_EQ(u32_at(drv::frame_counter), 11u);
    EXPECT_EQ(u32_at(drv::dma_count), 0u);  // the 60 completions were collected
    EXPECT_EQ(reads.size(), 60u);
}

// While every PI request record is busy a sample read waits for one rather than going
// unsent, so the frame start finds one completion for every read it counts.
TEST_F(SampleDmaTest, AReadMadeWhileThePiRecordsAreBusyIsSentAndItsCompletionCollected) {
    restore_fakes();
    const std::uint32_t service = game::pi::service_address;
    call(game::osCreateMesgQueue, {service + game::pi::request_queue, service + game::pi::request_slots, 8});
    int takes = 0;
    fake(game::pi_request_take, [&takes](std::uint8_t*, MipsContext* c) {
        ++takes;  // busy at first, then a record
        vexo::return_s32(c, takes % 2 == 1 ? 0 : static_cast<std::int32_t>(0x80490000 + 0x20 * takes));
    });
    fake(game::osSetTimer, [](std::uint8_t*, MipsContext*) {});
    int blocked = 0;
    fake(game::osRecvMesg, [&blocked](std::uint8_t* r, MipsContext* c) {
        const std::int32_t got = ostrel::recv_message(r, vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), 0);
        if (got != 0 && vexo::arg_u32(c, 0) == drv::dma_queue) ++blocked;
        vexo::return_s32(c, 0);
    });

    request(0x100, 0x10);
    request(0x800, 0x10);
    // Messages sent from the test's own thread are delivered at the next receive.
    constexpr std::uint32_t empty_queue = 0x80490800;
    call(game::osCreateMesgQueue, {empty_queue, empty_queue + 0x20, 1});
    ostrel::recv_message(rdram, empty_queue, 0, 0);
    const std::uint32_t sent = u32_at(service + game::pi::request_queue + 8);  // valid count
    EXPECT_EQ(sent, 2u);
    EXPECT_EQ(u32_at(drv::dma_count), sent);
    for (std::uint32_t i = 0; i < sent; ++i) {  // the PI thread's answers
        const std::uint32_t rec = 0x80490000 + 0x40 * (i + 1);
        ostrel::send_message(rdram, u32_at(rec + game::pi::request::reply_queue), u32_at(rec + game::pi::request::reply_message), 0);
    }
    complete();
    EXPECT_EQ(blocked, 0);
    EXPECT_EQ(u32_at(drv::dma_queue + 8), 0u);  // none left behind for the next frame
}

class CodebookTest : public ServerTest {
protected:
    static constexpr std::uint32_t heap = 0x80470000;
    static constexpr std::uint32_t heap_memory = 0x80600000;
    static constexpr std::uint32_t book_a = 0x80440000;
    static constexpr std::uint32_t book_b = 0x80440100;

    void SetUp() override {
        ServerTest::SetUp();
        call(game::alHeapInit, {heap, heap_memory, 2 * book::size});
        put_u32(drv::heap_pointer, heap);
        for (std::uint32_t i = 0; i < 128; i += 4) {
            put_u32(book_a + i, 0xA0000000 + i);
            put_u32(book_b + i, 0xB0000000 + i);
        }
        fake(game::osWritebackDCache, [this](std::uint8_t*, MipsContext* c) { writebacks.push_back(vexo::arg_u32(c, 1)); });
    }

    std::uint32_t copy(std::uint32_t source, std::uint32_t size) {
        call(game::audio_codebook_copy, {source, size});
        return v0();
    }

    std::vector<std::uint32_t> writebacks;
};

TEST_F(CodebookTest, ACodebookIsCopiedOnceAndAgainOnlyWhenItsSizeChanges) {
    const std::uint32_t node = heap_memory;
    EXPECT_EQ(copy(book_a, 32), physical(node + book::copy));
    EXPECT_EQ(u32_at(node + book::copy + 28), 0xA000001Cu);
    EXPECT_EQ(u32_at(node + book::copy + 32), 0u);
    put_u32(node + book::copy, 0x5555);  // marks the copy to see whether it is redone
    EXPECT_EQ(copy(book_a, 32), physical(node + book::copy));
    EXPECT_EQ(u32_at(node + book::copy), 0x5555u);
    EXPECT_TRUE(writebacks.empty());
    EXPECT_EQ(copy(book_a, 64), physical(node + book::copy));
    EXPECT_EQ(u32_at(node + book::copy), 0xA0000000u);
    EXPECT_EQ(u32_at(node + book::copy + 60), 0xA000003Cu);
    EXPECT_EQ(writebacks, (std::vector<std::uint32_t>{64}));
    EXPECT_EQ(u16_at(node + book::countdown), 3u);
}

TEST_F(CodebookTest, ANodeCountedDownToZeroTakesTheNextNewCodebook) {
    copy(book_a, 32);
    put_u16(heap_memory + book::countdown, 0);
    EXPECT_EQ(copy(book_b, 32), physical(heap_memory + book::copy));
    EXPECT_EQ(u32_at(heap_memory + book::source), book_b);
    EXPECT_EQ(u32_at(heap_memory + book::copy), 0xB0000000u);
    EXPECT_EQ(u32_at(drv::codebook_count), 1u);
}

std::size_t occurrences(const std::string& text, const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

// The heap holds two nodes; a third codebook while both are in use gets no copy and no
// write through address 0, and the exhausted heap is reported: once for the requests
// that keep failing, and again only after a copy has been served in between.
TEST_F(CodebookTest, AnExhaustedHeapIsReportedOnceAndNothingIsWritten) {
    constexpr std::uint32_t book_c = 0x80440200;
    copy(book_a, 32);
    copy(book_b, 32);
    put_u32(0x80000010, 0x12345678);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(copy(book_c, 32), 0u);
    const std::string first = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(first, "audio heap is exhausted"), 1u) << first;
    EXPECT_EQ(u32_at(0x80000010), 0x12345678u);
    EXPECT_EQ(u32_at(0x80000004), 0u);
    EXPECT_EQ(u32_at(drv::codebook_count), 2u);

    testing::internal::CaptureStderr();
    EXPECT_EQ(copy(book_a, 32), physical(heap_memory + book::copy));  // the copies made still serve
    EXPECT_EQ(copy(book_c, 32), 0u);
    EXPECT_EQ(copy(book_c, 32), 0u);
    const std::string again = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(again, "audio heap is exhausted"), 1u) << again;
}

// A node holds 128 bytes of codebook. The size comes from the bank's book header, so a
// larger one is refused as an exhausted heap is, whether its source has a node already
// or would take a free one: nothing is copied over the next node or past the heap.
TEST_F(CodebookTest, ACodebookLargerThanANodeIsRefused) {
    constexpr std::uint32_t book_c = 0x80440200;
    const std::uint32_t first = heap_memory;
    const std::uint32_t second = heap_memory + book::size;
    const std::uint32_t past_heap = heap_memory + 2 * book::size;
    put_u32(past_heap, 0x5A5A5A5A);
    EXPECT_EQ(copy(book_a, 128), physical(first + book::copy));
    EXPECT_EQ(u32_at(first + book::copy + 124), 0xA000007Cu);
    ASSERT_EQ(copy(book_b, 32), physical(second + book::copy));

    testing::internal::CaptureStderr();
    for (std::uint32_t size : {129u, 256u}) {
        EXPECT_EQ(copy(book_a, size), 0u) << size;  // its node is followed by the second
        EXPECT_EQ(copy(book_b, size), 0u) << size;  // its node is the last of the heap
        put_u16(second + book::countdown, 0);
        EXPECT_EQ(copy(book_c, size), 0u) << size;  // would take the second node
        put_u16(second + book::countdown, 3);
    }
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(message, "larger than"), 1u) << message;
    EXPECT_EQ(u32_at(second + book::source), book_b);
    EXPECT_EQ(u32_at(second + book::next), first);
    EXPECT_EQ(u16_at(first + book::bytes), 128u);
    EXPECT_EQ(u16_at(second + book::bytes), 32u);
    EXPECT_EQ(u32_at(second + book::copy + 32), 0u);
    EXPECT_EQ(u32_at(past_heap), 0x5A5A5A5Au);
    EXPECT_TRUE(writebacks.empty());
    EXPECT_EQ(copy(book_b, 32), physical(second + book::copy));
}

}  // namespace
}  // namespace sound_test
