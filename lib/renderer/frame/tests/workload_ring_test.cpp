/*
 * Checks the cursor arithmetic of the WorkloadQueue ring on the producer side, with no setup and
 * no workload thread. The ring has four slots, so the slot before 0 is 3. A repeat rewinds the
 * read cursor to the slot handed off last and leaves the processed cursor alone.
 */
#include <gtest/gtest.h>

#include "lumora/frame/workload_queue.hpp"

namespace {

TEST(WorkloadRing, ProducerWalksTheRingWithoutSetup) {
    Lumora::WorkloadQueue queue;
    EXPECT_EQ(&queue.currentWorkload(), &queue.workload(0));
    // Before any hand-off, the previous index and the processed cursor both point at slot 3, the
    // slot before the first one.
    EXPECT_EQ(queue.previousWorkloadIndex(), 3u) << "the slot before slot 0";
    EXPECT_EQ(queue.processedCursor(), 3u);

    queue.currentWorkload().id = 11;
    queue.advanceToNextWorkload();
    queue.currentWorkload().id = 12;
    queue.advanceToNextWorkload();
    EXPECT_EQ(&queue.currentWorkload(), &queue.workload(2));
    EXPECT_EQ(queue.previousWorkloadIndex(), 1u);
    EXPECT_EQ(queue.workload(queue.previousWorkloadIndex()).id, 12u);
    EXPECT_EQ(queue.readCursor(), 0u) << "nothing was taken";
}

TEST(WorkloadRing, RepeatRewindsTheReadCursorToTheLastHandOff) {
    Lumora::WorkloadQueue queue;
    queue.advanceToNextWorkload();
    queue.advanceToNextWorkload();
    // After two hand-offs into slots 0 and 1, the last written slot is 1, and the read cursor goes
    // back there.
    queue.markLastWritten();
    EXPECT_EQ(queue.readCursor(), 1u);
    EXPECT_EQ(queue.processedCursor(), 3u) << "a repeat leaves the processed slot alone";
}

}  // namespace
