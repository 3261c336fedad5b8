// Capturing the commands game code appends at the display-list pointer.

#include <cstdint>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "failures.hpp"
#include "game/variables.hpp"
#include "testkit/game_test.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"

namespace {

using testkit::DisplayListCommand;

// Appends a pipe sync and an end of list the way game code does.
VEXO_GAME_FUNCTION_ATTRIBUTES void append_two_commands(std::uint8_t* rdram, MipsContext*) {
    // The pointer variable holds the next free address. Each command is two words, w0 then w1, so
    // it takes 8 bytes. Starting from buffer B, the two commands fill B to B+15 and the pointer
    // ends at B+16.
    std::uint32_t next = vexo::load_u32(rdram, game::variables::display_list_pointer);
    for (const DisplayListCommand command : {DisplayListCommand{0xE7000000, 0}, DisplayListCommand{0xDF000000, 1}}) {
        vexo::store_u32(rdram, next, command.w0);
        vexo::store_u32(rdram, next + 4, command.w1);
        next += 8;
    }
    // Storing the advanced pointer back is what makes the commands visible, because the capture
    // finds them by how far the pointer has moved past the buffer.
    vexo::store_u32(rdram, game::variables::display_list_pointer, next);
}

using DisplayListTest = testkit::GameTest;

TEST_F(DisplayListTest, ReturnsTheCommandsAppendedSinceTheCaptureBegan) {
    // The capture points the pointer variable at display_list_buffer, so an empty list is expected
    // before any game code runs.
    const testkit::DisplayListCapture capture = capture_display_list();
    EXPECT_EQ(u32_at(game::variables::display_list_pointer), display_list_buffer);
    EXPECT_TRUE(capture.commands().empty());

    call(append_two_commands);
    EXPECT_THAT(capture.commands(),
                testing::ElementsAre(DisplayListCommand{0xE7000000, 0}, DisplayListCommand{0xDF000000, 1}));
}

TEST_F(DisplayListTest, CapturesAtAnyPointerVariableAndBuffer) {
    // The arguments are the image, the address of the pointer variable and the buffer start. This
    // capture reads the same way as the default one.
    const testkit::DisplayListCapture capture(rdram, 0x80100000, 0x80D00000);
    put_u32(0x80D00000, 0x01020304);
    put_u32(0x80D00004, 0x05060708);
    // A pointer 8 bytes past the buffer means exactly one whole command, the two words written
    // above.
    put_u32(0x80100000, 0x80D00008);
    EXPECT_THAT(capture.commands(), testing::ElementsAre(DisplayListCommand{0x01020304, 0x05060708}));
}

TEST_F(DisplayListTest, FailsOnAPointerThatIsNotAWholeNumberOfCommandsPastTheBuffer) {
    const testkit::DisplayListCapture capture = capture_display_list();
    // Both pointers must fail: the first lies before the buffer, the second half a command past
    // it.
    for (const std::uint32_t pointer : {display_list_buffer - 8, display_list_buffer + 4}) {
        put_u32(game::variables::display_list_pointer, pointer);
        // The size starts at 99 so that the later check proves commands() returned an empty list
        // and did not just leave the size unset.
        std::size_t size = 99;
        const auto failures = testkit::failures_of([&] { size = capture.commands().size(); });
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_THAT(failures[0], testing::HasSubstr("not a whole number of commands"));
        EXPECT_EQ(size, 0u);
    }
}

}  // namespace
