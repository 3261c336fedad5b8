/*
 * Drives the mod heap in RDRAM through its two game-facing exports and its host functions,
 * checking where the heap lies, which addresses it hands out and which frees it refuses. The
 * fixture wraps each export call: it resets a MipsContext, puts the argument in a0, runs the
 * export and reads the answer from v0. Cases that allocate call init_heap first, except the
 * opening case, which checks what happens before any heap exists. Stats are read from the control
 * block at mods_load_address, so only cases whose heap starts there ask for them.
 */
#include <gtest/gtest.h>

#include "testkit/rdram_test.hpp"
#include "vexo/heap.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/overlays.hpp"

namespace {

constexpr std::uint32_t mods_load_address = 0x81000000;

class ModHeapTest : public testkit::RdramTest {
protected:
    // Resets the context before each call, so no register left by an earlier call reaches the
    // export; the raw 64-bit v0 is returned, so game addresses come back sign-extended.
    std::uint64_t call_alloc(std::uint64_t a0) {
        vexo::reset_context(ctx);
        ctx.gpr[vexo::reg::a0] = a0;
        vexo::vexo_alloc(rdram, &ctx);
        return ctx.gpr[vexo::reg::v0];
    }

    void call_free(std::uint64_t a0) {
        vexo::reset_context(ctx);
        ctx.gpr[vexo::reg::a0] = a0;
        vexo::vexo_free(rdram, &ctx);
    }

    // Swallows the one-line message init_heap prints, for cases that do not check it.
    void init_quietly(std::uint32_t start) {
        testing::internal::CaptureStdout();
        vexo::init_heap(rdram, start);
        testing::internal::GetCapturedStdout();
    }

    // Host view of the control block at the heap's start; it is right only for heaps started at
    // mods_load_address.
    std::uint8_t* control() { return vexo::host_ptr(rdram, mods_load_address); }

    MipsContext ctx{};
};

// Runs first in a fresh process (CTest runs every case on its own).
TEST_F(ModHeapTest, BeforeTheHeapExistsNothingIsHandedOutOrFreed) {
    // The host call and the export both answer empty, and a free is refused with the same message
    // a bad pointer gets.
    EXPECT_EQ(vexo::heap_alloc(rdram, 16), nullptr);
    EXPECT_EQ(call_alloc(16), 0u);
    testing::internal::CaptureStderr();
    call_free(0x810000B0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not a block of the mod heap"), std::string::npos);
}

TEST_F(ModHeapTest, TheHeapRunsFromTheModsToTheEndOfRdram) {
    testing::internal::CaptureStdout();
    vexo::init_heap(rdram, mods_load_address);
    // The size is the span to the end of RDRAM, 0xA0000000 - 0x81000000 = 0x1F000000, and the
    // printed offset drops the 0x80000000 base.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Initializing vexo heap at offset 0x01000000 with size 0x1F000000\n");
    // Capacity is that span less 160 bytes, and the first block handed out sits 176 bytes in, at
    // 0x81000000 + 0xB0.
    EXPECT_EQ(vexo::heap::stats(control()).capacity, 0x1F000000u - 160);

    // Game addresses come back sign-extended, as registers hold them.
    EXPECT_EQ(call_alloc(1), 0xFFFFFFFF810000B0u);
    // The one-byte block before it takes 0x20 bytes, so the next one starts at 0x810000D0.
    EXPECT_EQ(vexo::heap_alloc(rdram, 1), vexo::host_ptr(rdram, 0x810000D0));
}

TEST_F(ModHeapTest, AnUnalignedStartIsRoundedUpToSixteen) {
    testing::internal::CaptureStdout();
    // 0x81234561 rounds up to 0x81234570, leaving 0xA0000000 - 0x81234570 = 0x1EDCBA90 bytes.
    vexo::init_heap(rdram, 0x81234561);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Initializing vexo heap at offset 0x01234570 with size 0x1EDCBA90\n");
    EXPECT_EQ(call_alloc(1), vexo::sign_extend(0x81234570 + 176));
}

TEST_F(ModHeapTest, TheLastPossibleStartStillHoldsOneBlock) {
    // 192 bytes is the least the death test's message allows; the single 16-byte block lands 16
    // bytes before the end and a second finds no room.
    init_quietly(0xA0000000 - 192);
    EXPECT_EQ(call_alloc(16), vexo::sign_extend(0xA0000000 - 32 + 16));
    EXPECT_EQ(call_alloc(16), 0u);
}

TEST_F(ModHeapTest, AllocExportTakesTheLowWordOfA0AndAnswersZeroWhenNothingFits) {
    init_quietly(mods_load_address);
    // Zero, a request as large as the whole span, and the largest 32-bit size all answer zero, yet
    // failed_requests counts only two of those three.
    EXPECT_EQ(call_alloc(0), 0u);
    EXPECT_EQ(call_alloc(0x1F000000), 0u);
    EXPECT_EQ(call_alloc(0xFFFFFFFF), 0u);
    EXPECT_EQ(vexo::heap::stats(control()).failed_requests, 2u);
    // Upper bits of a0 are not part of the size.
    EXPECT_EQ(call_alloc(0xFFFFFFFF00000010u), 0xFFFFFFFF810000B0u);
}

TEST_F(ModHeapTest, FreeExportReturnsTheBlockAndIgnoresZero) {
    init_quietly(mods_load_address);
    const std::uint64_t first = call_alloc(100);
    // Freeing zero does nothing; after the real free the same 100-byte request gets the same
    // address back.
    call_free(0);
    call_free(first);
    EXPECT_EQ(vexo::heap::stats(control()).allocated, 0u);
    EXPECT_EQ(call_alloc(100), first);
}

// A mod's bad pointer is refused with a message; the heap stays intact.
TEST_F(ModHeapTest, PointersThatAreNotLiveBlocksAreRefused) {
    init_quietly(mods_load_address);
    const std::uint64_t kept = call_alloc(64);
    const std::uint64_t freed = call_alloc(64);
    call_free(freed);
    const vexo::heap::Stats before = vexo::heap::stats(control());

    // Each entry must be refused with the message, and the heap's counts must stay as they were.
    const std::uint64_t bad[] = {
        freed,                                   // twice
        kept + 16,                               // inside a block
        kept + 4,                                // misaligned
        0x80000400,                              // RDRAM below the heap
        mods_load_address,                       // the control block
        0x9FFFFFF0,                              // the heap's last bytes, never handed out
        0x00001000,                              // not committed memory at all
        0xC0000000,                              // past RDRAM
    };
    for (const std::uint64_t address : bad) {
        testing::internal::CaptureStderr();
        call_free(address);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("not a block of the mod heap"), std::string::npos)
            << std::hex << address;
    }

    const vexo::heap::Stats after = vexo::heap::stats(control());
    EXPECT_EQ(after.allocated, before.allocated);
    // After all the refusals the kept block still frees normally, and the whole heap is usable
    // again from its first address.
    call_free(kept);
    EXPECT_EQ(vexo::heap::stats(control()).allocated, 0u);
    EXPECT_EQ(call_alloc(64), 0xFFFFFFFF810000B0u);
}

TEST_F(ModHeapTest, HeapExportsAreRegisteredByName) {
    // Clearing registrations first means the lookups find only what register_heap_exports added.
    vexo::overlays::reset_registrations();
    vexo::register_heap_exports();
    EXPECT_EQ(vexo::overlays::find_base_export("vexo_alloc"), &vexo::vexo_alloc);
    EXPECT_EQ(vexo::overlays::find_base_export("vexo_free"), &vexo::vexo_free);
}

using ModHeapDeathTest = ModHeapTest;

TEST_F(ModHeapDeathTest, AStartWithoutRoomInRdramEndsTheProgramWithAClearMessage) {
    // Each start either leaves under 192 bytes before 0xA0000000, wraps when rounded up to sixteen
    // (0xFFFFFFF8 becomes 0x100000000), or lies outside RDRAM.
    const std::uint32_t starts[] = {
        0xA0000000,          // the end of committed RDRAM
        0xA0000000 - 176,    // room for the records but not a single fragment
        0xB0000000,          // past it
        0xFFFFFFF8,          // rounds past 2^32
        0x00400000,          // below RDRAM
    };
    for (const std::uint32_t start : starts) {
        // The child must exit with status 1 and print the message; the pattern also requires
        // vexo::init_heap to appear later in the output.
        EXPECT_EXIT(vexo::init_heap(rdram, start), testing::ExitedWithCode(1),
                    "The mod heap cannot start at 0x[0-9A-F]{8}: it needs at least 192 bytes of RDRAM between "
                    "0x80000000 and 0xA0000000\\.(.|\n)*vexo::init_heap")
            << std::hex << start;
    }
}

}  // namespace
