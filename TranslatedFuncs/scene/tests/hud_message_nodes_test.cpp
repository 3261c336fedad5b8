// Message nodes taken blank and released back to the front of the free list, one camera
// at a time or for the main camera and every active camera.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "message_fixture.hpp"

namespace {

class MessageNodeTest : public scene_test::MessageFixture {
protected:
    // Posts with the timed routine and hold factor 1.0, so each line takes one node.
    void post(std::uint32_t cam, const std::string& s, std::uint32_t at) {
        put_text(s, at);
        call(game::hud_msg_post_timed, {set, cam, at, std::bit_cast<std::uint32_t>(1.0f)});
    }
};

TEST_F(MessageNodeTest, BlankNodeIsResetAndAppendedWithNothingElseSet) {
    post(camera, "a", text);
    // Dirties the next free node's key and text pointer to see which fields taking it clears.
    put_u32(nodes + 64 + 0x1C, 33);
    put_u32(nodes + 64 + 0x24, 0x12345678);
    call(game::hud_msg_take_blank, {set, camera});
    EXPECT_EQ(v0(), nodes + 64);
    EXPECT_EQ(lines_of(camera), (std::vector<std::uint32_t>{nodes, nodes + 64}));
    // State and key are reset to 0, while the text pointer keeps its old value.
    EXPECT_EQ(u32_at(nodes + 64 + 0x14), 0u);
    EXPECT_EQ(u32_at(nodes + 64 + 0x1C), 0u);
    EXPECT_EQ(u32_at(nodes + 64 + 0x24), 0x12345678u);

    // Takes the rest of the pool: with two nodes in use, node_count - 2 more empty it, and the
    // next take gives 0.
    for (std::uint32_t i = 2; i < node_count; ++i) call(game::hud_msg_take_blank, {set, camera});
    call(game::hud_msg_take_blank, {set, camera});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(lines_of(camera).size(), node_count);
}

TEST_F(MessageNodeTest, ReleasedNodeGoesToTheFrontOfTheFreeList) {
    post(camera, "a\nb\nc", text);
    // Releasing the middle node unlinks it from the camera's list and pushes it onto the front of
    // the free list.
    call(game::hud_msg_release_node, {set, camera, nodes + 64});
    EXPECT_EQ(lines_of(camera), (std::vector<std::uint32_t>{nodes, nodes + 128}));
    EXPECT_EQ(free_nodes().front(), nodes + 64);
    EXPECT_EQ(free_nodes().size(), node_count - 2);
}

TEST_F(MessageNodeTest, ReleaseAllWalksFromTheTail) {
    post(camera, "a\nb\nc", text);
    post(second_camera, "d", text + 0x10);
    // Releasing frees only this camera's three nodes; second_camera's node stays taken.
    call(game::hud_msg_release_all, {set, camera});
    EXPECT_TRUE(lines_of(camera).empty());
    const std::vector<std::uint32_t> free = free_nodes();
    ASSERT_EQ(free.size(), node_count - 1);
    EXPECT_EQ(std::vector<std::uint32_t>(free.begin(), free.begin() + 3),
              (std::vector<std::uint32_t>{nodes, nodes + 64, nodes + 128}))
        << "the tail went back first, so the head ends in front";
    EXPECT_EQ(lines_of(second_camera).size(), 1u);

    call(game::hud_msg_release_all, {set, 0});
    EXPECT_EQ(free_nodes().size(), node_count - 1) << "no camera: nothing released";
}

TEST_F(MessageNodeTest, ReleaseEveryEmptiesTheMainAndTheActiveCameras) {
    constexpr std::uint32_t idle_camera = 0x80404000;
    // Gives the idle camera a message list at +0xE28 and builds the set's list at set + 0x20,
    // holding camera and second_camera but not the idle camera.
    call(game::list_init, {idle_camera + 0xE28, 0, 4});
    call(game::list_init, {set + 0x20, 0, 4});
    call(game::list_push_back, {set + 0x20, camera});
    call(game::list_push_back, {set + 0x20, second_camera});
    post(main_camera, "m\nn", text);
    post(camera, "a", text + 0x10);
    post(second_camera, "b\nc", text + 0x20);
    post(idle_camera, "i", text + 0x30);
    call(game::hud_msg_release_every, {set});
    EXPECT_TRUE(lines_of(main_camera).empty());
    EXPECT_TRUE(lines_of(camera).empty());
    EXPECT_TRUE(lines_of(second_camera).empty());
    EXPECT_EQ(lines_of(idle_camera).size(), 1u) << "not an active camera";
    // Five nodes are freed (2 + 1 + 2); only the idle camera's single node stays taken.
    EXPECT_EQ(free_nodes().size(), node_count - 1);
}

}  // namespace
