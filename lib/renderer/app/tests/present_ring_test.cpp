// The present queue's ring of four slots, on the producer's side.

#include "lumora/app/present_queue.hpp"

#include <gtest/gtest.h>

namespace Lumora {
namespace {

TEST(PresentRing, MarkLastWrittenSkipsToTheSlotBeforeTheWriteCursor) {
    PresentQueue queue;
    // With nothing written yet, the read cursor lands one slot behind write cursor 0, wrapping
    // round the four-slot ring to 3.
    queue.markLastWritten();
    EXPECT_EQ(queue.cursors().read, 3u) << "the slot before 0 is 3";
    EXPECT_EQ(queue.previousPresentIndex(), 3u);

    // Two advances move the write cursor from 0 to 2, so the slot before it is 1.
    queue.advanceToNextPresent();
    queue.advanceToNextPresent();
    EXPECT_EQ(queue.cursors().write, 2u);
    queue.markLastWritten();
    EXPECT_EQ(queue.cursors().read, 1u);
    EXPECT_EQ(queue.previousPresentIndex(), 1u);
}

TEST(PresentRing, EachAdvanceWritesTheNextSlot) {
    PresentQueue queue;
    const Present* written[3];
    // Each pass takes the current write slot's address before advancing, so three different
    // addresses mean three different slots.
    for (const Present*& slot : written) {
        slot = &queue.writeSlot();
        queue.advanceToNextPresent();
    }
    EXPECT_NE(written[0], written[1]);
    EXPECT_NE(written[1], written[2]);
    EXPECT_NE(written[0], written[2]);
    const PresentQueue::Cursors cursors = queue.cursors();
    EXPECT_EQ(cursors.write, 3u);
    EXPECT_EQ(cursors.read, 0u) << "nothing consumed without the present thread";
    EXPECT_EQ(cursors.release, 0u);
}

}  // namespace
}  // namespace Lumora
