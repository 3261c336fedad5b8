// Texts posted to a camera's message list: one pooled node per non-empty line, the last
// node (or 0 when the pool ran dry) as the result.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

constexpr std::uint32_t msg_set = 0x801647C0;
constexpr std::uint32_t msg_camera = 0x80400000;
constexpr std::uint32_t msg_nodes = 0x80410000;
constexpr std::uint32_t msg_text = 0x80420000;
constexpr std::uint32_t node_count = 16;

class MessageLineTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_f32(0x800FB828, 0.75f);
        put_f32(0x800FB82C, 60.0f);
        put_u32(0x801149E0, 321);
        put_u32(0x801149E4, 240);
        fresh_pool();
    }

    void fresh_pool() {
        call(game::list_init, {msg_set + 0xF0C, 0, 4});
        call(game::list_init, {msg_camera + 0xE28, 0, 4});
        for (std::uint32_t i = 0; i < node_count; ++i) {
            put_u32(msg_nodes + 64 * i + 0x14, 9);
            call(game::list_push_back, {msg_set + 0xF0C, msg_nodes + 64 * i});
        }
    }

    void put_text(const std::string& text) {
        for (std::uint32_t i = 0; i <= text.size(); ++i) put_u8(msg_text + i, i < text.size() ? text[i] : 0);
    }

    void post(float hold_factor) {
        call(game::hud_msg_post_timed, {msg_set, msg_camera, msg_text, std::bit_cast<std::uint32_t>(hold_factor)});
    }

    // Offsets into the posted text of the lines on the camera's list.
    std::vector<std::uint32_t> line_starts() const {
        std::vector<std::uint32_t> starts;
        for (std::uint32_t n = u32_at(msg_camera + 0xE28); n != 0; n = u32_at(n + 4))
            starts.push_back(u32_at(n + 0x24) - msg_text);
        return starts;
    }
};

TEST_F(MessageLineTest, LinesSplitAtLineFeedsSkippingEmptyOnes) {
    struct Case {
        std::string text;
        std::vector<std::uint32_t> starts;
    };
    const Case cases[] = {
        {"A\nB\n", {0, 2}},
        {"A\n\nB", {0, 3}},
        {"\n", {0}},  // the first character never ends a line
        {"", {}},
    };
    for (const Case& c : cases) {
        fresh_pool();
        put_text(c.text);
        post(1.0f);
        EXPECT_EQ(line_starts(), c.starts) << c.text;
        EXPECT_EQ(v0(), c.starts.empty() ? 0u : u32_at(msg_camera + 0xE28 + 4)) << "the result is the last node";
    }
}

TEST_F(MessageLineTest, NodeIsFilledForTheTimedPosting) {
    put_text("Hello");
    post(2.0f);
    const std::uint32_t node = v0();
    ASSERT_EQ(node, msg_nodes);
    EXPECT_EQ(u32_at(node + 0x14), 2u);
    EXPECT_EQ(u32_at(node + 0x1C), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(node + 0x18), 0u);
    EXPECT_FLOAT_EQ(f32_at(node + 0x0C), 120.0f);
    EXPECT_FLOAT_EQ(f32_at(node + 0x10), 0.75f);
    EXPECT_FLOAT_EQ(f32_at(node + 0x38), 0.75f);
    EXPECT_FLOAT_EQ(f32_at(node + 0x3C), 0.75f);
    EXPECT_FLOAT_EQ(f32_at(node + 0x30), 160.0f);
    EXPECT_FLOAT_EQ(f32_at(node + 0x34), 160.0f);
    EXPECT_EQ(u32_at(msg_set + 0xF0C + 0x10), node_count - 1);

    call(game::hud_msg_post_timed, {msg_set, 0, msg_text, 0});
    EXPECT_EQ(v0(), 0u) << "no camera";
}

TEST_F(MessageLineTest, RunningOutOfNodesDropsTheRestAndGivesZero) {
    std::string text;
    for (std::uint32_t i = 0; i < node_count + 1; ++i) text += "x\n";
    put_text(text);
    post(1.0f);
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(line_starts().size(), node_count);
}

TEST_F(MessageLineTest, ReplacedTextIsPostedAsItsReplacement) {
    put_text("old");
    put_u32(0x80101DE0, msg_text);
    put_u32(0x80101CA8, msg_text + 0x100);
    put_u8(msg_text + 0x100, 'n');
    put_u8(msg_text + 0x101, 0);
    post(1.0f);
    EXPECT_EQ(line_starts(), std::vector<std::uint32_t>{0x100});
}

}  // namespace

namespace {

constexpr std::uint32_t pool_set = 0x801647C0;
constexpr std::uint32_t pool_handle = 0x80430000;
constexpr std::uint32_t pool_nodes = 0x80431000;

class MessagePoolTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(pool_handle, pool_nodes);
        fake(game::mem_alloc_block, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), 35u);
            EXPECT_EQ(vexo::arg_u32(c, 2), 0x800FB5B4u);
            sizes.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, heap_has_room ? static_cast<std::int32_t>(pool_handle) : 0);
        });
        fake(game::mem_purge_all, [this](std::uint8_t*, MipsContext*) { events.push_back("purge"); });
        fake(game::mem_free_block, [this](std::uint8_t*, MipsContext* c) {
            events.push_back(vexo::arg_u32(c, 0) == pool_handle ? "free pool" : "free other");
        });
    }

    bool heap_has_room = true;
    std::vector<std::uint32_t> sizes;
    std::vector<std::string> events;
};

TEST_F(MessagePoolTest, PoolIsAllocatedClearedAndReleased) {
    for (std::uint32_t i = 0; i < 16 * 64; i += 4) put_u32(pool_nodes + i, 0xDEADBEEF);
    put_u32(pool_nodes + 16 * 64, 0x12345678);
    call(game::hud_msg_pool_alloc, {pool_set, 16});
    EXPECT_EQ(sizes, std::vector<std::uint32_t>{1024});
    EXPECT_EQ(u32_at(pool_set + 0xF00), pool_handle);
    EXPECT_EQ(u32_at(pool_set + 0xF04), pool_nodes);
    EXPECT_EQ(u32_at(pool_set + 0xF08), 16u);
    EXPECT_EQ(u32_at(pool_nodes), 0u);
    EXPECT_EQ(u32_at(pool_nodes + 1020), 0u);
    EXPECT_EQ(u32_at(pool_nodes + 1024), 0x12345678u) << "nothing past the pool";

    call(game::hud_msg_pool_release, {pool_set});
    call(game::hud_msg_pool_release, {pool_set});
    EXPECT_EQ(events, (std::vector<std::string>{"purge", "free pool", "purge"}));
    EXPECT_EQ(u32_at(pool_set + 0xF00), 0u);
    EXPECT_EQ(u32_at(pool_set + 0xF04), 0u);
    EXPECT_EQ(u32_at(pool_set + 0xF08), 0u);
}

TEST_F(MessagePoolTest, FullHeapLeavesAnEmptyPoolAndClearsNothing) {
    heap_has_room = false;
    int clears = 0;
    fake(game::memset, [&clears](std::uint8_t*, MipsContext*) { ++clears; });
    call(game::hud_msg_pool_alloc, {pool_set, 16});
    EXPECT_EQ(clears, 0);
    EXPECT_EQ(u32_at(pool_set + 0xF00), 0u);
    EXPECT_EQ(u32_at(pool_set + 0xF04), 0u);
    EXPECT_EQ(u32_at(pool_set + 0xF08), 0u);
}

}  // namespace
