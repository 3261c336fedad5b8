// The audio heap, the list primitives, the byte copy, the filter head and the pool of
// parameter records.

#include <gtest/gtest.h>

#include <cstdint>

#include "audio_test.hpp"
#include "game/functions.hpp"
#include "records.hpp"

namespace audio_test {
namespace {

using namespace game::al;

// Tests the heap, the doubly linked list helpers, alCopy, alFilterNew and the parameter pool by
// calling each routine on fixed addresses in emulated memory and reading the words it wrote. Heap
// tests start from alHeapInit and then allocate in sequence, so each case depends on where the
// case before it left cur. The list tests link two nodes behind a head and unlink them again. The
// pool test builds the free chain by hand and reaches it through the globals word, because
// __allocParam and __freeParam find the synth record through that word.
constexpr std::uint32_t heap = 0x80100000;

using HeapTest = AudioTest;

TEST_F(HeapTest, InitAlignsTheBaseUpTo16AndKeepsTheLength) {
    struct Case {
        std::uint32_t base, aligned;
    };
    // Bases 0x...04 and 0x...0F both round up to 0x...10, and an aligned base stays where it is.
    for (const Case c : {Case{0x80200004, 0x80200010}, Case{0x80200010, 0x80200010}, Case{0x8020000F, 0x80200010}}) {
        SCOPED_TRACE(c.base);
        // A stale count of 7 shows that init resets it to zero.
        put_u32(heap + heap::count, 7);
        call(game::alHeapInit, {heap, c.base, 0x1000});
        EXPECT_EQ(u32_at(heap + heap::base), c.aligned);
        EXPECT_EQ(u32_at(heap + heap::cur), c.aligned);
        EXPECT_EQ(u32_at(heap + heap::len), 0x1000u);
        EXPECT_EQ(u32_at(heap + heap::count), 0u);
    }
}

TEST_F(HeapTest, AllocRoundsEveryBlockTo16BytesAndRefusesWhatDoesNotFit) {
    call(game::alHeapInit, {heap, 0x80200000, 0x100});
    struct Case {
        std::uint32_t count, size, result, cur_after;
    };
    // Sizes round up to 16: 28 takes 32, and 3 x 4 = 12 takes 16. Starting from 0x30, 0xD0 bytes
    // reach base + len = 0x100 exactly. After that even one byte fails and returns 0, leaving cur
    // as it was.
    const Case cases[] = {
        {1, 28, 0x80200000, 0x80200020},
        {0, 100, 0x80200020, 0x80200020},  // a zero product returns cur without moving it
        {3, 4, 0x80200020, 0x80200030},
        {1, 0xD0, 0x80200030, 0x80200100},  // exactly to the end
        {1, 1, 0, 0x80200100},               // nothing left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        call(game::alHeapDBAlloc, {0, 0, heap, c.count, c.size});
        EXPECT_EQ(v0(), c.result);
        EXPECT_EQ(u32_at(heap + heap::cur), c.cur_after);
    }
}

constexpr std::uint32_t head = 0x80100100;
constexpr std::uint32_t a = 0x80100110;
constexpr std::uint32_t b = 0x80100120;

using ListTest = AudioTest;

TEST_F(ListTest, LinkInsertsDirectlyBehindTheGivenNode) {
    // a takes the head's old next, which is zero here, and gets the head as its prev.
    call(game::alLink, {a, head});
    EXPECT_EQ(u32_at(head + link::next), a);
    EXPECT_EQ(u32_at(a + link::next), 0u);
    EXPECT_EQ(u32_at(a + link::prev), head);

    // b goes between the head and a, so a's prev now points to b.
    call(game::alLink, {b, head});
    EXPECT_EQ(u32_at(head + link::next), b);
    EXPECT_EQ(u32_at(b + link::next), a);
    EXPECT_EQ(u32_at(b + link::prev), head);
    EXPECT_EQ(u32_at(a + link::prev), b);
}

TEST_F(ListTest, UnlinkJoinsTheNeighboursAndLeavesTheNodesOwnLinks) {
    call(game::alLink, {a, head});
    call(game::alLink, {b, head});
    // b's neighbours are joined, but b keeps its stale links to them.
    call(game::alUnlink, {b});
    EXPECT_EQ(u32_at(head + link::next), a);
    EXPECT_EQ(u32_at(a + link::prev), head);
    EXPECT_EQ(u32_at(b + link::next), a);
    EXPECT_EQ(u32_at(b + link::prev), head);

    // The head takes a's next, which is zero.
    call(game::alUnlink, {a});
    EXPECT_EQ(u32_at(head + link::next), 0u);
}

TEST_F(ListTest, CopyMovesBytesFirstToLastAndNothingForANonPositiveLength) {
    for (std::uint32_t i = 0; i < 8; ++i) put_u8(0x80100200 + i, static_cast<std::uint8_t>(i + 1));
    // The destination is one byte ahead of the source, and the copy runs byte by byte from the
    // front. Byte 1 is therefore copied into all four places, and the byte after them keeps its 6.
    call(game::alCopy, {0x80100200, 0x80100201, 4});  // overlapping forward copy repeats the first byte
    EXPECT_EQ(u32_at(0x80100200), 0x01010101u);
    EXPECT_EQ(u8_at(0x80100204), 0x01u);
    EXPECT_EQ(u8_at(0x80100205), 0x06u);

    call(game::alCopy, {0x80100200, 0x80100210, -1});
    call(game::alCopy, {0x80100200, 0x80100210, 0});
    // Lengths of -1 and 0 copy nothing, so the destination word still reads zero.
    EXPECT_EQ(u32_at(0x80100210), 0u);
}

TEST_F(ListTest, FilterNewFillsTheHead) {
    const std::uint32_t f = 0x80100300;
    // The head is filled with ones, so the zeros checked below show that alFilterNew wrote them.
    for (std::uint32_t i = 0; i < filter::size; i += 4) put_u32(f + i, 0xFFFFFFFF);
    call(game::alFilterNew, {f, 0x002E9040, 0x002E9A14, 5});
    EXPECT_EQ(u32_at(f + filter::source), 0u);
    EXPECT_EQ(u32_at(f + filter::handler), 0x002E9040u);
    EXPECT_EQ(u32_at(f + filter::setParam), 0x002E9A14u);
    EXPECT_EQ(u16_at(f + filter::inp), 0u);
    EXPECT_EQ(u16_at(f + filter::outp), 0u);
    EXPECT_EQ(u32_at(f + filter::type), 5u);
}

using ParamPoolTest = AudioTest;

TEST_F(ParamPoolTest, ThePoolIsLastInFirstOut) {
    const std::uint32_t syn = 0x80100400;
    const std::uint32_t records = 0x80100500;
    // __allocParam takes no arguments and reaches the pool through the synth record named in the
    // globals word.
    put_u32(globals_address, syn);
    // A pool of 3 as alSynNew links it: record 2 first.
    put_u32(records + 0 * param::size, 0);
    put_u32(records + 1 * param::size, records);
    put_u32(records + 2 * param::size, records + param::size);
    put_u32(syn + synth::paramList, records + 2 * param::size);

    call(game::__allocParam);
    const std::uint32_t first = v0();
    call(game::__allocParam);
    const std::uint32_t second = v0();
    EXPECT_EQ(first, records + 2 * param::size);
    EXPECT_EQ(second, records + param::size);
    // The record handed out has its next word cleared.
    EXPECT_EQ(u32_at(second + param::next), 0u);

    // A freed record goes back to the front of the pool and is the next one handed out.
    call(game::__freeParam, {first});
    call(game::__allocParam);
    EXPECT_EQ(v0(), first);
    call(game::__allocParam);
    EXPECT_EQ(v0(), records);
    call(game::__allocParam);
    // Once all three are handed out, the pool is empty and allocation returns 0.
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
}  // namespace audio_test
