// The translated-code model: where game addresses and values land in the host image,
// unaligned word access, copies, the Status word and FPU modes, the rounding field,
// the context layout and the traps.

#include <bit>
#include <cfenv>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/child_process.hpp"
#include "testkit/rdram_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/rdram.hpp"
#include "vexo/runtime.hpp"

namespace {

using ModelTest = testkit::RdramTest;

// Reads the host image directly, bypassing the game-address mapping, to show where a store landed.
std::uint8_t host_byte(const std::uint8_t* rdram, std::uint64_t offset) { return rdram[offset]; }

// memcpy reads a host-order word from any offset without alignment or aliasing issues.
std::uint32_t host_word(const std::uint8_t* rdram, std::uint64_t offset) {
    std::uint32_t word;
    std::memcpy(&word, rdram + offset, 4);
    return word;
}

// ---- placement ----

TEST_F(ModelTest, EachByteOfAWordLivesAtItsAddressXor3) {
    // Game byte k of the word at 0x80000000 sits at host offset k XOR 3, so the game's big-endian
    // word is a host little-endian word.
    constexpr std::uint64_t expected_host_offset[4] = {3, 2, 1, 0};
    for (std::uint32_t k = 0; k < 4; ++k) {
        put_u8(0x80000000 + k, static_cast<std::uint8_t>(0xA0 + k));
        EXPECT_EQ(host_byte(rdram, expected_host_offset[k]), 0xA0 + k) << k;
    }
    put_u8(0x80000001, 0x5A);
    // Host bytes from offset 0 are now A3 A2 5A A0, which a little-endian host reads as
    // 0xA05AA2A3.
    EXPECT_EQ(host_word(rdram, 0), 0xA05AA2A3u);
}

TEST_F(ModelTest, HalfwordsLiveAtTheirAddressXor2InHostOrder) {
    // Host bytes 0 and 1 form the halfword at game offset 2, read in host order as 0x1234.
    rdram[0] = 0x34;
    rdram[1] = 0x12;
    EXPECT_EQ(u16_at(0x80000002), 0x1234);
    // The halfword at game offset 0 goes to host offsets 2 and 3, low byte first.
    put_u16(0x80000000, 0xBEEF);
    EXPECT_EQ(host_byte(rdram, 2), 0xEF);
    EXPECT_EQ(host_byte(rdram, 3), 0xBE);
}

TEST_F(ModelTest, WordsAreHostWordsAndReadBigEndianByteByByte) {
    // A word store is one host-order word at the same offset: its low byte 0x44 at host offset 4,
    // its high byte 0x11 at 7, and the words on either side stay zero.
    put_u32(0x80000004, 0x11223344);
    EXPECT_EQ(host_byte(rdram, 4), 0x44);
    EXPECT_EQ(host_byte(rdram, 7), 0x11);
    EXPECT_EQ(host_word(rdram, 0), 0u);
    EXPECT_EQ(host_word(rdram, 8), 0u);
    // Byte reads undo the XOR: game 0x80000004 reads host byte 7, the word's high byte.
    EXPECT_EQ(u8_at(0x80000004), 0x11);
    EXPECT_EQ(u8_at(0x80000007), 0x44);
    // Halfword reads XOR with 2: game offset 4 reads host offsets 6 and 7, giving 0x1122.
    EXPECT_EQ(u16_at(0x80000004), 0x1122);
    EXPECT_EQ(u16_at(0x80000006), 0x3344);
}

TEST_F(ModelTest, SixtyFourBitValuesPutTheHighWordFirst) {
    put_f64(0x80000100, 3.141592653589793);  // 0x400921FB54442D18
    // The high word goes to the lower address as a host word of its own, and reading back gives
    // the same double.
    EXPECT_EQ(host_word(rdram, 0x100), 0x400921FBu);
    EXPECT_EQ(host_word(rdram, 0x104), 0x54442D18u);
    EXPECT_EQ(f64_at(0x80000100), 3.141592653589793);

    vexo::store_u64(rdram, 0x80000108, 0x0102030405060708);
    EXPECT_EQ(host_word(rdram, 0x108), 0x01020304u);
    EXPECT_EQ(host_word(rdram, 0x10C), 0x05060708u);

    put_f32(0x80000110, 1.0f);
    EXPECT_EQ(host_word(rdram, 0x110), 0x3F800000u);
}

TEST_F(ModelTest, SignedLoadsSignExtend) {
    // Game bytes are 80 FF 80 01: s8 at offset 0 gives -128, at offset 1 gives -1, and s16 at
    // offset 2 gives 0x8001 = -32767.
    put_u32(0x80000200, 0x80FF8001);
    EXPECT_EQ(vexo::load_s8(rdram, 0x80000200), -128);
    EXPECT_EQ(vexo::load_u8(rdram, 0x80000200), 0x80);
    EXPECT_EQ(vexo::load_s8(rdram, 0x80000201), -1);
    EXPECT_EQ(vexo::load_s16(rdram, 0x80000202), -32767);
    EXPECT_EQ(vexo::load_u16(rdram, 0x80000202), 0x8001);
    EXPECT_EQ(vexo::load_s32(rdram, 0x80000200), static_cast<std::int32_t>(0x80FF8001u));
    EXPECT_EQ(vexo::sign_extend(vexo::load_u32(rdram, 0x80000200)), 0xFFFFFFFF80FF8001u);
    // sign_extend copies bit 31 into the upper half, so a value below 0x80000000 keeps zeros
    // there.
    EXPECT_EQ(vexo::sign_extend(0x7FFFFFFF), 0x000000007FFFFFFFu);
}

// ---- address mapping ----

TEST(AddressMapping, GameAddressesMapByAdding0x80000000Modulo4GiB) {
    struct Case {
        std::uint32_t game;
        std::uint32_t host;
    };
    // Low game addresses land in the upper half of the host range, 0x00200400 at 0x80200400, while
    // 0xA0000000 maps just past 0x1FFFFFFF.
    constexpr Case cases[] = {
        {0x80000000, 0x00000000}, {0x9FFFFFFF, 0x1FFFFFFF}, {0xA0000000, 0x20000000},  // no mirror
        {0xFFFFFFFF, 0x7FFFFFFF}, {0x00000000, 0x80000000}, {0x00200400, 0x80200400},
        {0x7FFFFFFF, 0xFFFFFFFF}, {0x803FFFC0, 0x003FFFC0},
    };
    for (const Case& c : cases) EXPECT_EQ(vexo::host_offset(c.game), c.host) << std::hex << c.game;
}

TEST_F(ModelTest, CodeSectionAndKseg0AddressesReachTheirHostLocations) {
    // The code-section range must be committed before it can be written.
    ASSERT_TRUE(vexo::commit_mapped_memory(rdram, 0x00200400, 0x114760));
    put_u32(0x00200400, 0xCAFEF00D);
    EXPECT_EQ(host_word(rdram, 0x80200400), 0xCAFEF00Du);

    // Translated code forms the location from the sign-extended register value.
    const std::uint64_t reg = 0xFFFFFFFF803FFFC0u;
    // The sign-extended register as int64 is -0x7FC00040; adding 0x80000000 gives 0x003FFFC0, the
    // same host offset as the 32-bit address.
    const std::uint8_t* location = rdram + static_cast<std::int64_t>(reg) + 0x80000000;
    EXPECT_EQ(location, rdram + 0x003FFFC0);
    put_u32(0x803FFFC0, 0x01234567);
    EXPECT_EQ(host_word(rdram, 0x003FFFC0), 0x01234567u);
}

// ---- unaligned word access ----

// Memory holds the bytes 91 22 33 44 (big-endian order) at 0x80000300..303.
constexpr std::uint32_t word_addr = 0x80000300;
constexpr std::uint64_t reg_before = 0x123456787ABBCCDDu;  // only the low 32 bits count

// Stores byte by byte so the game-order bytes are 91 22 33 44 whatever the XOR placement.
void put_test_word(std::uint8_t* rdram) {
    const std::uint8_t bytes[4] = {0x91, 0x22, 0x33, 0x44};
    for (std::uint32_t i = 0; i < 4; ++i) vexo::store_u8(rdram, word_addr + i, bytes[i]);
}

struct UnalignedLoad {
    std::uint32_t offset;
    std::uint64_t left;   // lwl result
    std::uint64_t right;  // lwr result
};

// lwl fills the register from its top byte down with the bytes from the address to the word's end,
// lwr from its bottom byte up with the bytes from the word's start to the address, keeping the
// rest and sign-extending the 32-bit result; at offset 1 lwl puts 22 33 44 over the high three
// bytes and keeps DD, giving 0x223344DD.
constexpr UnalignedLoad unaligned_loads[] = {
    {0, 0xFFFFFFFF91223344u, 0x000000007ABBCC91u},
    {1, 0x00000000223344DDu, 0x000000007ABB9122u},
    {2, 0x000000003344CCDDu, 0x000000007A912233u},
    {3, 0x0000000044BBCCDDu, 0xFFFFFFFF91223344u},
};

TEST_F(ModelTest, LoadWordLeftAndRightAtEveryAlignment) {
    put_test_word(rdram);
    for (const UnalignedLoad& c : unaligned_loads) {
        EXPECT_EQ(vexo::load_word_left(rdram, word_addr + c.offset, reg_before), c.left) << c.offset;
        EXPECT_EQ(vexo::load_word_right(rdram, word_addr + c.offset, reg_before), c.right) << c.offset;
    }
}

TEST_F(ModelTest, LwlThenLwrLoadAnUnalignedWord) {
    const std::uint8_t bytes[8] = {0, 0x81, 0x82, 0x83, 0x84, 0, 0, 0};
    put_bytes(0x80000400, bytes);
    std::uint64_t reg = 0;
    // lwl at 0x401 loads 81 82 83 into the high bytes; lwr at 0x404 then fills the low byte with
    // 84, giving the whole unaligned word, sign-extended.
    reg = vexo::load_word_left(rdram, 0x80000401, reg);
    reg = vexo::load_word_right(rdram, 0x80000404, reg);
    EXPECT_EQ(reg, 0xFFFFFFFF81828384u);
}

struct UnalignedStore {
    std::uint32_t offset;
    std::uint8_t left[4];   // memory bytes after swl
    std::uint8_t right[4];  // memory bytes after swr
};

// swl writes the register's high bytes from the address to the word's end, swr its low bytes from
// the word's start to the address; at offset 1 swl writes 7A BB CC into bytes 1 to 3 and swr
// writes CC DD into bytes 0 and 1.
constexpr UnalignedStore unaligned_stores[] = {
    {0, {0x7A, 0xBB, 0xCC, 0xDD}, {0xDD, 0x22, 0x33, 0x44}},
    {1, {0x91, 0x7A, 0xBB, 0xCC}, {0xCC, 0xDD, 0x33, 0x44}},
    {2, {0x91, 0x22, 0x7A, 0xBB}, {0xBB, 0xCC, 0xDD, 0x44}},
    {3, {0x91, 0x22, 0x33, 0x7A}, {0x7A, 0xBB, 0xCC, 0xDD}},
};

TEST_F(ModelTest, StoreWordLeftAndRightAtEveryAlignment) {
    for (const UnalignedStore& c : unaligned_stores) {
        put_test_word(rdram);
        vexo::store_word_left(rdram, word_addr + c.offset, reg_before);
        for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(u8_at(word_addr + i), c.left[i]) << "swl " << c.offset << " byte " << i;

        put_test_word(rdram);
        vexo::store_word_right(rdram, word_addr + c.offset, reg_before);
        for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(u8_at(word_addr + i), c.right[i]) << "swr " << c.offset << " byte " << i;
    }
    // The host words on either side of the test word stay zero, so no store spills over.
    EXPECT_EQ(host_word(rdram, 0x2FC), 0u);
    EXPECT_EQ(host_word(rdram, 0x304), 0u);
}

// ---- copies between RDRAM and byte streams ----

constexpr std::uint32_t copy_base = 0x80010000;
constexpr std::uint8_t guard = 0xEE;

// 37 is odd, so the pattern repeats only every 256 bytes and a shifted or swapped byte shows.
std::vector<std::uint8_t> stream_of(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return bytes;
}

// Around the 16- and 64-byte blocks the word swap moves at once, and many blocks.
const std::size_t copy_sizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 13, 15, 16, 17, 31, 63, 64, 65, 67, 129, 1027};

TEST_F(ModelTest, CopyToRdramPutsStreamByteIAtAddressPlusIForEveryStartAndLength) {
    for (std::uint32_t start = 0; start < 4; ++start) {
        for (const std::size_t size : copy_sizes) {
            const std::uint32_t addr = copy_base + start;
            // Guards 8 bytes before copy_base and at least 8 past the copy's end for any start
            // from 0 to 3.
            vexo::fill_rdram(rdram, copy_base - 8, guard, size + 24);
            const auto stream = stream_of(size);
            vexo::copy_to_rdram(rdram, addr, stream.data(), size);
            for (std::size_t i = 0; i < size; ++i) {
                ASSERT_EQ(u8_at(static_cast<std::uint32_t>(addr + i)), stream[i]) << start << "/" << size << "/" << i;
            }
            // The bytes from the guard start up to addr, and 8 past the copy, must keep the guard
            // value.
            for (std::uint32_t a = copy_base - 8; a < addr; ++a) ASSERT_EQ(u8_at(a), guard) << start << "/" << size;
            for (std::size_t i = 0; i < 8; ++i) ASSERT_EQ(u8_at(static_cast<std::uint32_t>(addr + size + i)), guard);
        }
    }
}

TEST_F(ModelTest, CopyFromRdramReadsAddressPlusIIntoStreamByteIForEveryStartAndLength) {
    const auto memory = stream_of(1100);
    // Memory is written byte by byte through put_u8, so the source does not depend on the copy
    // code under test.
    for (std::size_t i = 0; i < memory.size(); ++i) put_u8(static_cast<std::uint32_t>(copy_base + i), memory[i]);

    for (std::uint32_t start = 0; start < 4; ++start) {
        for (const std::size_t size : copy_sizes) {
            // The 8 spare guard bytes after size catch a copy that writes too far.
            std::vector<std::uint8_t> out(size + 8, guard);
            vexo::copy_from_rdram(out.data(), rdram, copy_base + start, size);
            for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(out[i], memory[start + i]) << start << "/" << size << "/" << i;
            for (std::size_t i = size; i < out.size(); ++i) ASSERT_EQ(out[i], guard) << start << "/" << size;
        }
    }
}

TEST_F(ModelTest, FillRdramSetsExactlyTheRange) {
    // Starts and ends mid-word, at 0x501 and 0x507, so partial words at both ends must be handled.
    vexo::fill_rdram(rdram, 0x80000501, 0x7C, 6);
    EXPECT_EQ(u8_at(0x80000500), 0);
    for (std::uint32_t a = 0x80000501; a < 0x80000507; ++a) EXPECT_EQ(u8_at(a), 0x7C);
    EXPECT_EQ(u8_at(0x80000507), 0);
}

// ---- Status word and FPU modes ----

std::uint8_t* fpr_bytes(MipsContext& ctx) { return reinterpret_cast<std::uint8_t*>(&ctx.fpr[0]); }

TEST(StatusRegister, WritesSwitchTheFpuModeWhenBit26Changes) {
    MipsContext ctx;
    vexo::reset_context(ctx);
    // A reset context is in the 32-bit mode, where the odd single of a pair is the upper half of
    // the even slot, 4 bytes in.
    EXPECT_EQ(ctx.odd_fpr_base, fpr_bytes(ctx) + 4);
    EXPECT_EQ(ctx.fpu_64bit_mode, 0);

    // 0x24000000 has bit 26 (0x04000000) set, selecting the 64-bit mode, where each register has
    // its own 8-byte slot; 0x20000000 clears it again.
    vexo::write_status_register(&ctx, 0x24000000);
    EXPECT_EQ(ctx.odd_fpr_base, fpr_bytes(ctx) + 8);
    EXPECT_EQ(ctx.fpu_64bit_mode, 1);
    EXPECT_EQ(ctx.cop0_status, 0x24000000u);

    vexo::write_status_register(&ctx, 0x20000000);
    EXPECT_EQ(ctx.odd_fpr_base, fpr_bytes(ctx) + 4);
    EXPECT_EQ(ctx.fpu_64bit_mode, 0);
}

TEST(StatusRegister, AWriteThatKeepsBit26LeavesTheModeAlone) {
    MipsContext ctx;
    vexo::reset_context(ctx);
    vexo::write_status_register(&ctx, 0x24000001);
    ASSERT_EQ(ctx.fpu_64bit_mode, 1);

    // Mark the mode fields: a second write with bit 26 unchanged must not touch them.
    ctx.odd_fpr_base = fpr_bytes(ctx) + 4;
    // The mode fields are derived again only when bit 26 differs from the stored Status word; both
    // writes set it, so the marked fields survive.
    ctx.fpu_64bit_mode = 0;
    vexo::write_status_register(&ctx, 0x24000001);
    EXPECT_EQ(ctx.odd_fpr_base, fpr_bytes(ctx) + 4);
    EXPECT_EQ(ctx.fpu_64bit_mode, 0);
    EXPECT_EQ(ctx.cop0_status, 0x24000001u);

    // The port's switch to the 64-bit mode leaves the Status word as it was.
    vexo::reset_context(ctx);
    vexo::set_fpu_64bit_mode(&ctx);
    EXPECT_EQ(ctx.cop0_status, 0u);
    // set_fpu_64bit_mode did not set bit 26, so a write with it clear counts as no change and the
    // 64-bit mode stays.
    vexo::write_status_register(&ctx, 0x00000001);
    EXPECT_EQ(ctx.fpu_64bit_mode, 1);
    EXPECT_EQ(ctx.odd_fpr_base, fpr_bytes(ctx) + 8);
}

TEST(StatusRegister, ReadsAreSignExtended) {
    MipsContext ctx;
    vexo::reset_context(ctx);
    ctx.cop0_status = 0x80000000;
    // Bit 31 of the stored word fills the upper half of the result.
    EXPECT_EQ(static_cast<std::uint64_t>(vexo::read_status_register(&ctx)), 0xFFFFFFFF80000000u);
    ctx.cop0_status = 0x34000000;
    EXPECT_EQ(vexo::read_status_register(&ctx), 0x34000000);
}

TEST(FpuRegisters, OddSinglesShareSlotsInThe32BitModeAndHaveTheirOwnInThe64BitMode) {
    MipsContext ctx;
    vexo::reset_context(ctx);
    vexo::set_fpr_u32(&ctx, 1, 0xAABBCCDD);
    // In the 32-bit mode f1 is the upper half of fpr[0] and f5 of fpr[4]; in the 64-bit mode each
    // goes to the low half of its own slot.
    EXPECT_EQ(ctx.fpr[0], 0xAABBCCDD00000000u);
    EXPECT_EQ(ctx.fpr[1], 0u);
    vexo::set_fpr_u32(&ctx, 5, 0x11111111);
    EXPECT_EQ(ctx.fpr[4], 0x1111111100000000u);

    vexo::reset_context(ctx);
    vexo::write_status_register(&ctx, vexo::status_fr_bit);
    vexo::set_fpr_u32(&ctx, 1, 0xAABBCCDD);
    EXPECT_EQ(ctx.fpr[0], 0u);
    EXPECT_EQ(ctx.fpr[1], 0x00000000AABBCCDDu);
    vexo::set_fpr_u32(&ctx, 5, 0x11111111);
    EXPECT_EQ(ctx.fpr[5], 0x0000000011111111u);

    vexo::set_fpr_f32(&ctx, 2, 1.0f);
    EXPECT_EQ(ctx.fpr[2], 0x000000003F800000u);
    EXPECT_EQ(vexo::fpr_f32(&ctx, 5), std::bit_cast<float>(0x11111111u));
}

TEST(FpuRegisters, ADoubleIn32BitModeSpansTheEvenAndOddSingle) {
    MipsContext ctx;
    vexo::reset_context(ctx);
    vexo::set_fpr_f64(&ctx, 2, 3.141592653589793);  // 0x400921FB54442D18
    // The double's low word is f2 and its high word f3, the upper half of the same slot.
    EXPECT_EQ(vexo::fpr_u32(&ctx, 2), 0x54442D18u);
    EXPECT_EQ(vexo::fpr_u32(&ctx, 3), 0x400921FBu);
}

// ---- FPU control/status register and the host rounding mode ----

float one_third() {
    // volatile keeps the division from being done at compile time, so it runs under the current
    // host rounding mode.
    volatile float one = 1.0f;
    volatile float three = 3.0f;
    return one / three;
}

TEST_F(ModelTest, TheRoundingFieldIsTheHostRoundingMode) {
    struct Case {
        std::uint32_t field;
        int host;
    };
    // Fields 0 to 3 match nearest, toward zero, upward and downward; a read gives the field for
    // the host mode, and a write sets the host mode from the low two bits only.
    constexpr Case cases[] = {{0, FE_TONEAREST}, {1, FE_TOWARDZERO}, {2, FE_UPWARD}, {3, FE_DOWNWARD}};
    for (const Case& c : cases) {
        ASSERT_EQ(std::fesetround(c.host), 0);
        EXPECT_EQ(vexo::read_fpu_control_status(), c.field);
        std::fesetround(FE_TONEAREST);
        vexo::write_fpu_control_status(c.field | 0x01000000);  // other bits do not count
        EXPECT_EQ(std::fegetround(), c.host) << c.field;
    }
}

TEST_F(ModelTest, WritingThreeMakesTheHostRoundTowardMinusInfinity) {
    // 1/3 is positive, so rounding downward truncates, one unit in the last place below the
    // nearest result.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(one_third()), 0x3EAAAAABu);  // to nearest rounds up here
    vexo::write_fpu_control_status(3);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(one_third()), 0x3EAAAAAAu);
    // The fixture puts the host rounding mode back after the test.
}

// ---- context layout ----

TEST(ContextLayout, FieldsSitAtTheSharedOffsets) {
    // Pins each field at a fixed byte offset: gpr from 0, fpr from 0x100, odd_fpr_base at 0x210,
    // cop0_status at 0x218, the mode byte at 0x21C, 544 bytes in all; moving or resizing a field
    // fails this test.
    MipsContext ctx;
    vexo::reset_context(ctx);
    const auto* base = reinterpret_cast<const std::uint8_t*>(&ctx);

    std::uint8_t* odd_base;
    // 0x104 is fpr[0] plus 4, the odd base of the 32-bit mode.
    std::memcpy(&odd_base, base + 0x210, sizeof odd_base);
    EXPECT_EQ(odd_base, base + 0x104);

    // 0x84000000 has bit 26 set, so the mode byte becomes 1 and the odd base moves to 0x108.
    vexo::write_status_register(&ctx, 0x84000000);
    std::uint32_t status;
    std::memcpy(&status, base + 0x218, 4);
    EXPECT_EQ(status, 0x84000000u);
    EXPECT_EQ(base[0x21C], 1);
    std::memcpy(&odd_base, base + 0x210, sizeof odd_base);
    EXPECT_EQ(odd_base, base + 0x108);

    ctx.gpr[vexo::reg::ra] = 0x0102030405060708;
    std::uint64_t ra;
    std::memcpy(&ra, base + 31 * 8, 8);
    EXPECT_EQ(ra, 0x0102030405060708u);
    // In the 64-bit mode f31 is the low word of fpr[31], at 0x100 + 31 * 8.
    vexo::set_fpr_u32(&ctx, 31, 0x0BADF00D);
    std::uint32_t f31;
    std::memcpy(&f31, base + 0x100 + 31 * 8, 4);
    EXPECT_EQ(f31, 0x0BADF00Du);
    EXPECT_EQ(sizeof(MipsContext), 544u);
}

// ---- traps ----

TEST(Traps, LookupOfAnUnknownAddressEndsWithAMessageOnStderr) {
    // Each trap ends the process, so it runs in a child; the checks cover the exit status and
    // which stream carries the message, stderr here and stdout for the other two.
    const auto result = testkit::run_in_child([] { vexo::lookup_function(0x8012ABCD); });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "Failed to find function at 0x8012ABCD\n");
    EXPECT_EQ(result.out, "");
}

TEST(Traps, SwitchCaseOutOfBoundsEndsWithAMessageOnStdout) {
    const auto result =
        testkit::run_in_child([] { vexo::switch_case_out_of_bounds("func_002E7104", 0x002E7150, 0x800F1230); });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "Switch-case out of bounds in func_002E7104 at 0x002E7150 for jump table at 0x800F1230\n");
    EXPECT_EQ(result.err, "");
}

TEST(Traps, BreakEndsWithAMessageOnStdout) {
    const auto result = testkit::run_in_child([] { vexo::break_encountered(0x0020A1B4); });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "Encountered break at original vram 0x0020A1B4\n");
    EXPECT_EQ(result.err, "");
}

}  // namespace
