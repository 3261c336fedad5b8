// The trail system's lists for a new scene: free trail nodes and ground marks in address
// order, the element and timed-call pools free, the mark kind lists empty, and the frame's
// trail update run last.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace scene_lists_test {
namespace {

constexpr std::uint32_t system = 0x8015B168;

std::vector<std::uint32_t> spaced(std::uint32_t first, std::uint32_t stride, std::uint32_t count) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < count; ++i) out.push_back(first + stride * i);
    return out;
}

class SceneListsTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        fake(game::draw3d_trail_frame_update, [this](std::uint8_t*, MipsContext* c) {
            updates.push_back(vexo::arg_u32(c, 0));
            // Everything is in place by the time the frame's update runs.
            free_nodes_at_update = two_way(system + 0x6A88).size();
        });
        // What an earlier scene left behind.
        for (std::uint32_t at = system + 0x2580; at < system + 0x9604; at += 4) put_u32(at, 0x80DDDDDD);
    }

    // A {head, tail, count} list of nodes linked {previous, next}.
    std::vector<std::uint32_t> two_way(std::uint32_t list) {
        std::vector<std::uint32_t> out;
        std::uint32_t prev = 0;
        for (std::uint32_t n = u32_at(list); n != 0 && out.size() < 200; n = u32_at(n + 4)) {
            EXPECT_EQ(u32_at(n), prev);
            out.push_back(n);
            prev = n;
        }
        EXPECT_EQ(u32_at(list + 4), prev);
        EXPECT_EQ(u32_at(list + 8), out.size());
        return out;
    }

    // A ground-mark list, walked as the mark drawing walks it: from the head along word +0.
    std::vector<std::uint32_t> marks(std::uint32_t list) {
        std::vector<std::uint32_t> out;
        std::uint32_t prev = 0;
        for (std::uint32_t n = u32_at(list); n != 0 && out.size() < 200; n = u32_at(n)) {
            EXPECT_EQ(u32_at(n + 4), prev);
            out.push_back(n);
            prev = n;
        }
        EXPECT_EQ(u32_at(list + 4), prev);
        EXPECT_EQ(u32_at(list + 0x10), out.size());
        return out;
    }

    std::vector<std::uint32_t> updates;
    std::size_t free_nodes_at_update = 0;
};

TEST_F(SceneListsTest, EveryRecordIsFreeInAddressOrderAndTheKindListsAreEmpty) {
    call(game::scene_lists_init, {system});
    EXPECT_EQ(two_way(system + 0x6A88), spaced(system + 0x2588, 184, 96));
    EXPECT_EQ(two_way(system + 0x7514), spaced(system + 0x6A94, 84, 32));
    EXPECT_TRUE(two_way(system + 0x7520).empty());
    EXPECT_EQ(two_way(system + 0x7580), spaced(system + 0x752C, 28, 3));
    EXPECT_TRUE(two_way(system + 0x758C).empty());
    EXPECT_EQ(marks(system + 0x95F0), spaced(system + 0x7598, 80, 100));
    for (std::uint32_t kind = 0; kind < 14; ++kind) {
        EXPECT_TRUE(marks(system + 0x94D8 + 20 * kind).empty()) << kind;
        EXPECT_EQ(u32_at(system + 0x94D8 + 20 * kind + 8), 4u) << kind;
        EXPECT_EQ(u32_at(system + 0x94D8 + 20 * kind + 0xC), 0u) << kind;
    }
    EXPECT_EQ(u32_at(system + 0x2580), 0u);
    EXPECT_EQ(u32_at(system + 0x2584), 0x80DDDDDDu);  // the vertex pointer is the frame update's
    EXPECT_EQ(updates, std::vector<std::uint32_t>{system});
    EXPECT_EQ(free_nodes_at_update, 96u);
}

TEST_F(SceneListsTest, AMarkTakenAndRetiredGoesThroughTheListsItWasSetUpWith) {
    call(game::scene_lists_init, {system});
    const std::uint32_t first = u32_at(system + 0x95F0);
    call(game::list_remove, {system + 0x95F0, first});
    call(game::list_push_back, {system + 0x94D8 + 20 * 5, first});
    EXPECT_EQ(marks(system + 0x94D8 + 20 * 5), std::vector<std::uint32_t>{first});
    EXPECT_EQ(marks(system + 0x95F0).size(), 99u);
    call(game::list_remove, {system + 0x94D8 + 20 * 5, first});
    call(game::list_push_back, {system + 0x95F0, first});
    const std::vector<std::uint32_t> free = marks(system + 0x95F0);
    ASSERT_EQ(free.size(), 100u);
    EXPECT_EQ(free.front(), system + 0x7598 + 80);
    EXPECT_EQ(free.back(), first);
}

}  // namespace
}  // namespace scene_lists_test
