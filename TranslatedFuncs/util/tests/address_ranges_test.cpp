// The address tests, the memory size, the 15-bit generator, the cartridge block word and
// the console-library remnants of the utility module.

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"

namespace {

using UtilityTest = testkit::GameTest;

// Drives the utility routines through the test kit's game context: each test stores words into
// emulated memory, calls a routine with register arguments, and checks v0 or the memory it wrote.
// The address cases sit one word either side of each range edge, so a shifted bound fails a single
// case. The memory-size cases cross the 0x800000 threshold. The generator is checked against its
// recurrence recomputed here. The cartridge block word replaces the resource cache with a fake
// that records all eight arguments.
TEST_F(UtilityTest, AddressTestsFollowTheGameMemoryMap) {
    struct Case {
        MipsFunction test;
        std::uint32_t value;
        std::uint32_t expected;
    };
    // 0x004004FF lies inside the second code range (0x00400000 to 0x0040990F), so it expects 1;
    // 0x80200500 has the first code range's low bits but is far above it once sign-extended, so it
    // expects 0.
    const Case cases[] = {
        {game::util_is_data_ptr, 0x800F1280, 1}, {game::util_is_data_ptr, 0x800F127F, 0},
        {game::util_is_data_ptr, 0x801107DF, 1}, {game::util_is_data_ptr, 0x801107E0, 0},
        {game::util_is_data_ptr, 0x80114960, 1}, {game::util_is_data_ptr, 0x80114B5F, 1},
        {game::util_is_data_ptr, 0x80114B60, 0}, {game::util_is_data_ptr, 0x00001000, 0},
        {game::util_is_heap_ptr, 0x80114B60, 1}, {game::util_is_heap_ptr, 0x8018FFFF, 1},
        {game::util_is_heap_ptr, 0x80190000, 0}, {game::util_is_heap_ptr, 0x80114B5F, 0},
        {game::util_is_code_ptr, 0x00200500, 1}, {game::util_is_code_ptr, 0x002F127F, 1},
        {game::util_is_code_ptr, 0x002F1280, 0}, {game::util_is_code_ptr, 0x004004FF, 1},
        {game::util_is_code_ptr, 0x00409910, 0}, {game::util_is_code_ptr, 0x80200500, 0},
        {game::util_is_code_ptr, 0x002004FF, 0},
    };
    for (const Case& c : cases) {
        call(c.test, {c.value});
        EXPECT_EQ(v0(), c.expected) << std::hex << c.value;
    }
}

TEST_F(UtilityTest, MemorySizeIsCappedAtSevenMegabytes) {
    // 0x7FFFFF comes back as stored; 0x800000 and anything above, including 0x80000000 compared
    // unsigned, come back as the 0x700000 cap.
    for (auto [stored, expected] : {std::pair{0x400000u, 0x400000u}, std::pair{0x7FFFFFu, 0x7FFFFFu},
                                    std::pair{0x800000u, 0x700000u}, std::pair{0x80000000u, 0x700000u}}) {
        // 0x80000318 is the boot word that the routine reads the size from.
        put_u32(0x80000318, stored);
        call(game::util_mem_size);
        EXPECT_EQ(v0(), expected);
    }
}

TEST_F(UtilityTest, Rand15StepsTheSeedWord) {
    call(game::rand15_seed, {0});
    call(game::rand15_b);
    // From seed 0, one step gives 0 * 214013 + 2531011 = 2531011 = 0x269EC3, and bits 16 to 30 of
    // that are 0x26 = 38.
    EXPECT_EQ(v0(), 38u);
    EXPECT_EQ(u32_at(0x80102750), 2531011u);
    call(game::rand15_b);
    // The product is computed in uint32 arithmetic, so it wraps modulo 2^32 just as the routine's
    // step does.
    const std::uint32_t seed = 2531011u * 214013u + 2531011u;
    EXPECT_EQ(v0(), (seed >> 16) & 0x7FFF);
    EXPECT_EQ(u32_at(0x80102750), seed);
}

TEST_F(UtilityTest, RomBlockWordAsksTheCacheForTheBlockAndReadsTheWord) {
    constexpr std::uint32_t entry = 0x80300000;
    constexpr std::uint32_t block = 0x80310000;
    put_u32(entry, block);
    put_u32(block + 8, 0x12345678);
    std::uint32_t seen[8] = {};
    // The fake reads the first four arguments from a0 to a3 and the other four from the stack at
    // sp+0x10 onward, then returns the prepared entry sign-extended, as a v0 value would be.
    fake(game::res_get, [&](std::uint8_t* ram, MipsContext* c) {
        for (unsigned i = 0; i < 4; ++i) seen[i] = static_cast<std::uint32_t>(c->gpr[vexo::reg::a0 + i]);
        const auto sp = static_cast<std::uint32_t>(c->gpr[vexo::reg::sp]);
        for (unsigned i = 0; i < 4; ++i) seen[4 + i] = vexo::load_u32(ram, sp + 0x10 + 4 * i);
        c->gpr[vexo::reg::v0] = vexo::sign_extend(entry);
    });
    // Offset 8 selects the word stored at block+8.
    call(game::rom_block_word, {8});
    EXPECT_EQ(v0(), 0x12345678u);
    const std::uint32_t expected[8] = {0x1E0000, 0x1E0000, 32, 16, 0, 0, 0x800F9CB8, 1};
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(seen[i], expected[i]) << "argument " << i;
}

TEST_F(UtilityTest, PifRequestFillWritesTheCommandBlock) {
    call(game::pif_request_fill);
    EXPECT_EQ(u32_at(0x8017344C), 1u);
    const std::uint8_t expected[] = {0xFD, 0xFD, 0xFD, 0xFD, 0xFE};
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(u8_at(0x80175910 + i), expected[i]);
}

TEST_F(UtilityTest, VirtualToPhysicalTaskConvertsTheNonzeroAddressFieldsOfACopy) {
    constexpr std::uint32_t task = 0x80300000;
    for (std::uint32_t i = 0; i < 16; ++i) put_u32(task + 4 * i, 0x80100000 + i);
    put_u32(task + 0x18, 0);
    // The routine copies the 16-word task to 0x801758D0 and returns the copy's address. Only the
    // fields at 0x10, 0x20, 0x28, 0x2C, 0x30 and 0x38 lose their top bit; 0x18 is zero and must be
    // copied as zero.
    call(game::_VirtualToPhysicalTask, {task});
    EXPECT_EQ(v0(), 0x801758D0u);
    for (std::uint32_t i = 0; i < 16; ++i) {
        const std::uint32_t offset = 4 * i;
        const bool address = offset == 0x10 || offset == 0x20 || offset == 0x28 || offset == 0x2C || offset == 0x30 ||
                             offset == 0x38;
        const std::uint32_t expected = offset == 0x18 ? 0 : address ? 0x00100000 + i : 0x80100000 + i;
        EXPECT_EQ(u32_at(0x801758D0 + offset), expected) << offset;
    }
    EXPECT_EQ(u32_at(task + 0x10), 0x80100004u);  // the original is left alone
}

TEST_F(UtilityTest, ConsoleGettersReadTheirWords) {
    put_u32(0x8010CB94, 0x80123450);
    call(game::__osGetCurrFaultedThread);
    EXPECT_EQ(v0(), 0x80123450u);

    // __osGetFpcCsr follows the host rounding mode: toward zero gives 1, downward gives 3, to
    // nearest gives 0. Setting FE_TONEAREST last leaves the host in its usual mode for later
    // tests.
    std::fesetround(FE_TOWARDZERO);
    call(game::__osGetFpcCsr);
    EXPECT_EQ(v0(), 1u);
    std::fesetround(FE_DOWNWARD);
    call(game::__osGetFpcCsr);
    EXPECT_EQ(v0(), 3u);
    std::fesetround(FE_TONEAREST);
    call(game::__osGetFpcCsr);
    EXPECT_EQ(v0(), 0u);

    // The PI status register has no device and no RDRAM behind it: it reads idle.
    call(game::osPiGetStatus);
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
