/*
 * Exercises endFramebufferPair on the fixture's workload. Closing a pair records why it ended and
 * which list it came from, moves the state's pending discards and operations into it, and raises
 * the changed flags of the color and depth images. A closed pair's drawn area determines how many
 * bytes its color framebuffer counts as drawn. The last test shows that a pair made only of fills,
 * into the image that becomes the next depth image, is marked as having cleared depth.
 */
#include "state_fixture.hpp"

namespace {

using Lumora::FixedRect;

// The fill cycle value of the other-mode high word.
constexpr std::uint32_t fillCycleMode = 3u << 20;
// Depth update, set in the other-mode low word.
constexpr std::uint32_t depthUpdate = 1u << 5;

class PairCloseTest : public lumora_interpreter_testing::StateFixture {};

// Closing with no open pair must leave closedPairCount, the recorded reason and the changed flag
// as they were.
TEST_F(PairCloseTest, ClosingWithEveryPairClosedDoesNothing) {
    state.endFramebufferPair(5);
    EXPECT_EQ(workload().closedPairCount, 0u) << "no pair is open";
    workload().addFramebufferPair(0x100000, 0, 2, 320, 0);
    state.endFramebufferPair(3);
    state.rdp.colorImageChanged = false;
    state.endFramebufferPair(5);
    EXPECT_EQ(workload().closedPairCount, 1u);
    EXPECT_EQ(workload().framebufferPairs[0].endReason, 3u);
    EXPECT_FALSE(state.rdp.colorImageChanged);
}

TEST_F(PairCloseTest, ClosingMovesThePendingWorkAndRecordsTheList) {
    workload().addFramebufferPair(0x100000, 0, 2, 320, 0);
    state.pendingDiscards.push_back(0x180000);
    state.pendingOperations.emplace_back();
    state.currentDisplayListAddress = 0x1234;
    state.displayListCounter = 7;
    // The list address and counter are set just before closing, because the close copies whatever
    // the state holds at that moment.
    state.endFramebufferPair(3);
    EXPECT_EQ(pair().discards, std::vector<std::uint32_t>{0x180000});
    EXPECT_EQ(pair().startOperations.size(), 1u);
    EXPECT_TRUE(state.pendingDiscards.empty());
    EXPECT_TRUE(state.pendingOperations.empty());
    EXPECT_EQ(pair().displayListAddress, 0x1234u);
    EXPECT_EQ(pair().displayListCounter, 7u);
    EXPECT_TRUE(state.rdp.colorImageChanged);
    EXPECT_TRUE(state.rdp.depthImageChanged);
}

TEST_F(PairCloseTest, AOneRowAreaNarrowsTheDrawnWidth) {
    workload().addFramebufferPair(0x100000, 0, 2, 320, 0);
    // Areas are in fixed point with two fractional bits: 40 * 4 is 40 pixels wide, and 4 is a
    // single row.
    pair().colorArea = FixedRect(0, 0, 40 * 4, 4);
    state.endFramebufferPair(3);
    const Lumora::Framebuffer* color = state.framebufferManager.find(0x100000);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->drawnBytes, 80u) << "40 pixels of 16 bits";

    // The closed pair drew no call, so the next pair reuses it; it must be open again.
    workload().addFramebufferPair(0x180000, 0, 2, 320, 0);
    // A height of 8 is two rows, so the count covers whole rows: 320 pixels * 2 bytes * 2 rows =
    // 1280.
    pair().colorArea = FixedRect(0, 0, 40 * 4, 8);
    state.endFramebufferPair(3);
    EXPECT_EQ(workload().closedPairCount, 1u);
    const Lumora::Framebuffer* reused = state.framebufferManager.find(0x180000);
    ASSERT_NE(reused, nullptr) << "the reused pair was closed";
    EXPECT_EQ(reused->drawnBytes, 2u * 640u) << "two rows take the whole width";
}

// The first pair only fills 0x200000. The second pair then takes 0x200000 as its depth image,
// which marks the first pair's depth-cleared bit 0 and not the second pair's.
TEST_F(PairCloseTest, AFillOnlyPairIntoTheNextDepthImageClearsIt) {
    state.rdp.setScissor(0, 0, 0, 1280, 960);
    state.rdp.setColorImage(0, 2, 320, 0x200000);
    state.rdp.setOtherMode(fillCycleMode, 0);
    state.rdp.fillRect(0, 0, 1276, 956);
    state.rdp.setColorImage(0, 2, 320, 0x100000);
    state.rdp.setDepthImage(0x200000);
    state.rdp.setOtherMode(0, depthUpdate);
    state.rdp.fillRect(0, 0, 400, 400);
    // Flushed before closing so the second rectangle is recorded into the open pair.
    state.flush();
    state.endFramebufferPair(5);
    ASSERT_EQ(workload().framebufferPairCount, 2u);
    EXPECT_EQ(workload().framebufferPairs[0].depthCleared & 1, 1);
    EXPECT_EQ(workload().framebufferPairs[1].depthCleared, 0);
    const Lumora::Framebuffer* depth = state.framebufferManager.find(0x200000);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->lastWriterKind, Lumora::Framebuffer::depthWriterKind);
}

}  // namespace
