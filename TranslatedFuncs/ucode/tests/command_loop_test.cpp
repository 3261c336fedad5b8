// Reading the list in chunks, the jump-table dispatch and its failure.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "audio_fixture.hpp"
#include "ucode/aspmain.hpp"

namespace audio_test {
namespace {

using CommandLoopTest = MicrocodeTest;

constexpr std::uint32_t segment(std::uint32_t number, std::uint32_t base) { return (number << 24) | base; }

TEST_F(CommandLoopTest, ListIsReadIn320ByteChunksAndEndsAfterItsLastCommand) {
    // 41 commands, the last one in the second chunk; a 42nd command past the list's
    // length would set segment 6.
    for (int k = 0; k < 40; ++k) add(command(A_SPNOOP), 0);
    add(command(A_SEGMENT), segment(5, 0x123456));
    put_u32(list_address + 328, command(A_SEGMENT));
    put_u32(list_address + 332, segment(6, 0x654321));
    put_dmem_u32(0x320 + 4 * 6, 0xDEADBEEF);
    EXPECT_EQ(run(), ucode::exit_list_done);
    EXPECT_EQ(dmem_u32(0x320 + 4 * 5), 0x123456u);
    EXPECT_EQ(dmem_u32(0x320 + 4 * 6), 0xDEADBEEFu);
    // The second chunk (8 bytes) landed at the start of the command buffer.
    EXPECT_EQ(dmem_u32(0x380), command(A_SEGMENT));
    EXPECT_EQ(dmem_u32(0x384), segment(5, 0x123456));
    EXPECT_EQ(dmem_u32(0x388), command(A_SPNOOP));
}

TEST_F(CommandLoopTest, SegmentZeroIsClearedAtTheStartOfTheTask) {
    put_dmem_u32(0x320, 0x00777777);
    put_u32(0x80050000, 0x0BADF00D);
    add(command(A_SETBUFF, 0, 0x100), 8);
    add(command(A_LOADBUFF), 0x050000);  // segment 0: the physical address itself
    EXPECT_EQ(run(), ucode::exit_list_done);
    EXPECT_EQ(dmem_u32(0x320), 0u);
    EXPECT_EQ(dmem_u32(buffer_base + 0x100), 0x0BADF00Du);
}

TEST_F(CommandLoopTest, HighOpcodesAliasTheLowOnesAndOpcodesPastTheTableReadTheData) {
    // Opcode 0x87 is A_SEGMENT; opcode 0x10 uses the halfword at 0x030, here made a
    // A_SEGMENT handler address as well.
    put_dmem_u16(0x030, handler_addresses[A_SEGMENT]);
    add(command(0x87), segment(3, 0x000333));
    add(command(0x10), segment(4, 0x000444));
    EXPECT_EQ(run(), ucode::exit_list_done);
    EXPECT_EQ(dmem_u32(0x320 + 12), 0x333u);
    EXPECT_EQ(dmem_u32(0x320 + 16), 0x444u);
}

TEST_F(CommandLoopTest, JumpTargetKeepsOnlyItsLow12BitsPlus0x1000) {
    for (std::uint16_t entry : {0x12D0, 0x02D0, 0xF2D0, 0x72D0}) {
        put_dmem_u16(0x010 + 2 * A_SEGMENT, entry);
        put_dmem_u32(0x320 + 8, 0);
        add(command(A_SEGMENT), segment(2, entry));
        EXPECT_EQ(run(), ucode::exit_list_done);
        EXPECT_EQ(dmem_u32(0x320 + 8), entry) << std::hex << entry;
    }
}

TEST_F(CommandLoopTest, UnknownJumpTargetPrintsBothMessagesAndEndsWithReason3) {
    put_dmem_u16(0x010 + 2 * A_SPNOOP, 0x1000);
    add(command(A_SEGMENT), segment(9, 0x000999));
    add(command(A_SPNOOP), 0);
    add(command(A_SEGMENT), segment(10, 0x000AAA));
    testing::internal::CaptureStdout();
    const std::int32_t exit_reason = run();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(exit_reason, ucode::exit_unknown_jump_target);
    EXPECT_EQ(printed.rfind("Unhandled jump target 0x1000 in microcode aspMain_run, coming from [TranslatedFuncs/aspMain_rsp:", 0), 0u)
        << printed;
    EXPECT_NE(printed.find("]\nRegister dump: r0  = 00000000 r1  = 00001000 r2  = "), std::string::npos) << printed;
    EXPECT_NE(printed.find("\n               r8  = "), std::string::npos);
    EXPECT_NE(printed.find("\n               r24 = "), std::string::npos);
    EXPECT_EQ(printed.back(), '\n');
    // What ran before the bad jump stays; nothing after it runs.
    EXPECT_EQ(dmem_u32(0x320 + 36), 0x999u);
    EXPECT_NE(dmem_u32(0x320 + 40), 0xAAAu);
}

TEST_F(CommandLoopTest, TheUnreducedTargetIsPrinted) {
    put_dmem_u16(0x010 + 2 * A_SPNOOP, 0xA123);
    add(command(A_SPNOOP), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(), ucode::exit_unknown_jump_target);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Unhandled jump target 0xA123 "), std::string::npos);
}

// The list's address and length are outside input: no value may make the microcode
// touch memory outside the image or loop forever.
TEST_F(CommandLoopTest, BadListAddressesAndLengthsEndTheTask) {
    for (std::uint32_t length : {0u, 0xFFFFFFF8u, 0xFFFFFFFFu, 0xFFFFFEC0u, 4u}) {
        put_dmem_u32(0x380, command(A_SPNOOP));
        EXPECT_EQ(ucode::run_audio_task(rdram, 0xFFFFFFFF, length), ucode::exit_list_done) << std::hex << length;
    }
}

// The continuation points inside the command loop and the handlers are no command: a
// jump-table entry naming one ends the task like any other unknown target, and the
// commands behind it do not run.
TEST_F(CommandLoopTest, ContinuationPointAsAHandlerIsAnUnknownCommand) {
    for (std::uint16_t target : {0x10C0, 0x1130, 0x1178, 0x1240, 0x1280, 0x12BC, 0x14FC, 0x16F8, 0x1790, 0x1868,
                                 0x18C8, 0x1B24, 0x1B8C, 0x1E10, 0x0178}) {
        put_dmem_u16(0x010 + 2 * A_SPNOOP, target);
        put_dmem_u32(0x320 + 32, 0);
        put_dmem_u32(0x320 + 36, 0);
        add(command(A_SEGMENT), segment(8, 0x888));
        add(command(A_SPNOOP), 0);
        add(command(A_SEGMENT), segment(9, 0x999));
        testing::internal::CaptureStdout();
        EXPECT_EQ(run(), ucode::exit_unknown_jump_target) << std::hex << target;
        char expected[48];
        std::snprintf(expected, sizeof expected, "Unhandled jump target 0x%04X ", target);
        EXPECT_EQ(testing::internal::GetCapturedStdout().rfind(expected, 0), 0u) << expected;
        EXPECT_EQ(dmem_u32(0x320 + 32), 0x888u);
        EXPECT_EQ(dmem_u32(0x320 + 36), 0u) << std::hex << target;
    }
}

TEST_F(CommandLoopTest, ListAddressIsMaskedToItsPhysicalAddress) {
    put_u32(0x80300000, command(A_SEGMENT));
    put_u32(0x80300004, segment(7, 0x777));
    EXPECT_EQ(ucode::run_audio_task(rdram, 0xAB300005, 8), ucode::exit_list_done);
    EXPECT_EQ(dmem_u32(0x320 + 28), 0x777u);
}

}  // namespace
}  // namespace audio_test
