/*
 * Exercises the process-wide UI callback queue. queue_ui_callback adds records, and
 * take_ui_callback returns them oldest first, then an empty value once the queue is drained. Past
 * kUiCallbackQueueBound the oldest records are dropped and counted by a counter that only grows,
 * so the tests read it as a difference.
 */
#include "vexoui/ui_callback_queue.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vexoui {
namespace {

// Builds a text event whose text tells records apart by n.
Event text_event(int n) { return {EventType::Text, EventText{"value " + std::to_string(n)}}; }

TEST(UiCallbackQueue, RecordsKeepTheEventAndCallbackInOrder) {
    queue_ui_callback(ResourceId{1074790401u}, text_event(1), {ContextId{1048576u}, 0x80400000u, 7});
    queue_ui_callback(ResourceId{1074790402u}, {EventType::Click, EventClick{3.5f, 4.0f}}, {ContextId{1048576u}, 0x80400010u, 8});

    // Records come out in the order they were queued, each with its element, event payload and
    // callback fields intact.
    const auto first = take_ui_callback();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->element.id, 1074790401u);
    EXPECT_EQ(std::get<EventText>(first->event.payload).text, "value 1");
    EXPECT_EQ(first->callback.function, 0x80400000u);
    EXPECT_EQ(first->callback.user_data, 7u);
    const auto second = take_ui_callback();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->event.type, EventType::Click);
    EXPECT_FLOAT_EQ(std::get<EventClick>(second->event.payload).x, 3.5f);
    EXPECT_FALSE(take_ui_callback());
}

// Nothing reads the queue in a running program: it must stay bounded, keeping the newest records.
TEST(UiCallbackQueue, PastItsBoundTheOldestRecordsAreDroppedAndCounted) {
    // The drop counter is cumulative for the process, so only its growth during this test is
    // checked.
    const std::size_t dropped_before = dropped_ui_callback_count();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 1000;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([] {
            for (int i = 0; i < kPerThread; ++i) queue_ui_callback(ResourceId{1u}, {EventType::Update, {}}, {});
        });
    }
    for (std::thread& producer : producers) producer.join();
    // 4 threads × 1000 records = 4000 queued. The queue holds exactly the bound, and the other
    // 4000 − bound are counted as dropped, which requires the queue to be empty when this test
    // starts.
    EXPECT_EQ(queued_ui_callback_count(), kUiCallbackQueueBound);
    EXPECT_EQ(dropped_ui_callback_count() - dropped_before, kThreads * kPerThread - kUiCallbackQueueBound);

    for (int n = 0; n < 5; ++n) queue_ui_callback(ResourceId{2u}, text_event(n), {});
    std::optional<QueuedCallback> last;
    while (auto record = take_ui_callback()) last = record;
    ASSERT_TRUE(last);
    EXPECT_EQ(std::get<EventText>(last->event.payload).text, "value 4");
}

}  // namespace
}  // namespace vexoui
