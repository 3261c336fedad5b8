// Trail elements, nodes, the vertex pool and timed-call records.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "game/functions.hpp"
#include "trail_fixture.hpp"
#include "vexo/memory.hpp"

namespace {
namespace trail_records_cases {

using trail_testing::definition;
using trail_testing::owner;
using trail_testing::owner_type;
using trail_testing::system;

// Exercises the trail system's record keeping on the pools built by the fixture. It covers node
// length and v bookkeeping in add_node, node pool exhaustion and release, the vertex pool
// allocator, and timed-call records. It also covers draw3d_trail_attach, with its element reuse,
// texture fetch and image refresh. TrailRecordTest adds nothing to the fixture. TrailAttachTest
// fakes scene_block74_entry to return definition + 0x100 × its second argument, so id 3 selects
// the definition prepared at +0x300.
class TrailRecordTest : public trail_testing::TrailTest {};

TEST_F(TrailRecordTest, FirstNodeHasNoLengthAndLaterNodesNormaliseV) {
    const std::uint32_t e = take_element();
    const std::uint32_t first = add_node(e, 1.0f, 2.0f, 3.0f);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(f32_at(first + 0xAC), 0.0f);
    EXPECT_EQ(f32_at(first + 0xA8), 0.0f);
    EXPECT_EQ(f32_at(e + 0x4C), 0.0f);
    // The node's life is copied from the definition's node life (5), and its position from the
    // translation.
    EXPECT_EQ(f32_at(first + 0x08), 5.0f);
    EXPECT_EQ(f32_at(first + 0x10), 1.0f);
    EXPECT_EQ(f32_at(first + 0x18), 3.0f);

    const std::uint32_t second = add_node(e, 4.0f, 6.0f, 3.0f);  // 5 from the first
    const std::uint32_t third = add_node(e, 4.0f, 6.0f, 18.0f);  // 15 from the second
    // Each length is stored on the earlier node: 5 to the second, 15 to the third, 20 in total.
    EXPECT_EQ(f32_at(first + 0xAC), 5.0f);
    EXPECT_EQ(f32_at(second + 0xAC), 15.0f);
    EXPECT_EQ(f32_at(e + 0x4C), 20.0f);
    EXPECT_EQ(f32_at(first + 0xA8), 0.0f);
    // v is the cumulative length over the total: 0, then 5 / 20 = 0.25, then 20 / 20 = 1.
    EXPECT_EQ(f32_at(second + 0xA8), 0.25f);
    EXPECT_EQ(f32_at(third + 0xA8), 1.0f);
    EXPECT_EQ(u32_at(e + 0x44), third);  // newest at the tail
    // +0x48 counts the element's nodes.
    EXPECT_EQ(u32_at(e + 0x48), 3u);
}

TEST_F(TrailRecordTest, NoLengthYetRewritesNoV) {
    const std::uint32_t e = take_element();
    const std::uint32_t first = add_node(e, 1.0f, 1.0f, 1.0f);
    // With a total length of 0 the v pass is skipped, so this 0.75 survives the next add.
    put_f32(first + 0xA8, 0.75f);
    add_node(e, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(f32_at(e + 0x4C), 0.0f);
    EXPECT_EQ(f32_at(first + 0xA8), 0.75f);
}

TEST_F(TrailRecordTest, AbsoluteVGrowsByScaledLength) {
    // The absolute-v flag makes v grow by the length times the scale at 0x800F1EE4: 8 × 0.5 = 4.
    // The element keeps this running v at +0x28.
    put_u8(definition + 0x1C, 1);
    put_f32(0x800F1EE4, 0.5f);
    const std::uint32_t e = take_element();
    add_node(e, 0, 0, 0);
    const std::uint32_t second = add_node(e, 0, 8.0f, 0);
    EXPECT_EQ(f32_at(second + 0xA8), 4.0f);
    EXPECT_EQ(f32_at(e + 0x28), 4.0f);
}

TEST_F(TrailRecordTest, ScaleOnlyNodesKeepRowLengthsAndNoMatrix) {
    const std::uint32_t e = take_element();
    // Flag 0x4 with a last argument of 1 stores only the row lengths (2, 3, 1) and writes no
    // fixed-point matrix.
    put_u32(e + 0x3C, 0x4);
    const std::uint32_t m = translation(1, 7.0f, 0, 0);
    put_f32(m + 0x00, 2.0f);
    put_f32(m + 0x14, 3.0f);
    call(game::draw3d_trail_add_node, {system, e, m, 1});
    const std::uint32_t node = v0();
    EXPECT_EQ(f32_at(node + 0x1C), 2.0f);
    EXPECT_EQ(f32_at(node + 0x20), 3.0f);
    EXPECT_EQ(f32_at(node + 0x24), 1.0f);
    EXPECT_EQ(u32_at(node + 0x28), 0u);  // no fixed-point matrix written
}

TEST_F(TrailRecordTest, ExhaustedNodePoolChangesNothing) {
    const std::uint32_t e = take_element();
    // 96 nodes fill the pool. The unit gaps between x = 0 and x = 95 make a total length of 95.
    for (int i = 0; i < 96; ++i) ASSERT_NE(add_node(e, static_cast<float>(i), 0, 0), 0u);
    put_u32(e + 0x50, 2);
    // The refused add leaves the count, the word at +0x50 and the length as they were.
    EXPECT_EQ(add_node(e, 500.0f, 0, 0), 0u);
    EXPECT_EQ(u32_at(e + 0x48), 96u);
    EXPECT_EQ(u32_at(e + 0x50), 2u);
    EXPECT_EQ(f32_at(e + 0x4C), 95.0f);

    // Releasing the head removes its gap of 1 from the length and returns one node to the free
    // count at system + 0x6A88 + 8.
    call(game::draw3d_trail_release_node, {system, e, u32_at(e + 0x40)});
    EXPECT_EQ(f32_at(e + 0x4C), 94.0f);
    EXPECT_EQ(u32_at(system + 0x6A88 + 8), 1u);
}

TEST_F(TrailRecordTest, VertexPoolRefusesMoreThanIsFree) {
    // Parity 1 puts the pool at system + 4800, still with 300 vertices free.
    put_u32(trail_testing::parity, 1);
    call(game::draw3d_vtx_reset, {system});
    EXPECT_EQ(u32_at(system + 0x2580), 300u);
    EXPECT_EQ(u32_at(system + 0x2584), system + 4800);

    put_u32(system + 0x2580, 4);
    // Asking for more than is free returns 0 and moves neither the count nor the pointer.
    call(game::draw3d_vtx_alloc, {system, 5});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(system + 0x2580), 4u);
    EXPECT_EQ(u32_at(system + 0x2584), system + 4800);
    // An exact fit returns the current pointer and advances it by 4 × 16 bytes.
    call(game::draw3d_vtx_alloc, {system, 4});
    EXPECT_EQ(v0(), system + 4800);
    EXPECT_EQ(u32_at(system + 0x2580), 0u);
    EXPECT_EQ(u32_at(system + 0x2584), system + 4800 + 64);
}

TEST_F(TrailRecordTest, TimedCallsRunOutAfterThree) {
    for (std::uint32_t i = 0; i < 3; ++i) {
        // The fifth argument is a float passed as raw bits on the stack.
        set_args({system, 0x80212345, 77, 2, static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(0.5f))});
        call(game::draw3d_timed_add);
        const std::uint32_t record = v0();
        // The records are 28 bytes apart. Each stores the callback, the value, the count and the
        // float, with its timer starting at 0.
        ASSERT_EQ(record, system + 0x752C + 28 * i);
        EXPECT_EQ(u32_at(record + 0x18), 0x80212345u);
        EXPECT_EQ(u32_at(record + 0x14), 77u);
        EXPECT_EQ(u32_at(record + 0x10), 2u);
        EXPECT_EQ(f32_at(record + 0x0C), 0.5f);
        EXPECT_EQ(f32_at(record + 0x08), 0.0f);
    }
    // Only three slots exist, so the fourth add returns 0.
    call(game::draw3d_timed_add, {system, 0x80212345, 0, 1, 0});
    EXPECT_EQ(v0(), 0u);
}

class TrailAttachTest : public trail_testing::TrailTest {
protected:
    static constexpr std::uint32_t shapes = 0x800FFA50;

    void SetUp() override {
        TrailTest::SetUp();
        fake(game::scene_block74_entry, [](std::uint8_t*, MipsContext* c) {
            c->gpr[2] = static_cast<std::int32_t>(definition + 0x100 * static_cast<std::uint32_t>(c->gpr[5]));
        });
        // Definition id 3 has life 9 at +0x300 and a texture id of 0xFFFF at +0x310, meaning
        // untextured.
        put_u8(definition + 0x300 + 0x1F, 2);
        put_u8(definition + 0x300 + 0x20, 1);
        put_f32(definition + 0x300, 9.0f);
        put_f32(definition + 0x308, 4.0f);
        put_u16(definition + 0x310, 0xFFFF);
        // The attach copies these two shape pointers into the element, the second into +0x0C and
        // the first into +0x10.
        put_u32(shapes + 4, 0x80440100);
        put_u32(shapes + 8, 0x80440200);
        // A multi-part owner's element is keyed by this word and the halfword at +4.
        put_u32(owner + 0x134, 0x12345678);
        put_u16(owner + 4, 0x8002);
    }
};

TEST_F(TrailAttachTest, SingleOwnerGetsAFreshElement) {
    // A scale-only kind sets element flags 0x6, keeps the owner itself as the key, adds no node,
    // and bumps the owner's count byte at +0x1E2.
    put_u32(owner_type, 0x80000000);  // scale-only kind
    call(game::draw3d_trail_attach, {system, owner, 3});
    const std::uint32_t e = trail_testing::element_at(0);
    EXPECT_EQ(live_count(), 1u);
    EXPECT_EQ(u32_at(e + 0x08), definition + 0x300);
    EXPECT_EQ(u32_at(e + 0x0C), 0x80440200u);
    EXPECT_EQ(u32_at(e + 0x10), 0x80440100u);
    EXPECT_EQ(u32_at(e + 0x3C), 0x6u);
    EXPECT_EQ(u32_at(e + 0x1C), owner);
    EXPECT_EQ(u32_at(e + 0x20), 0xFFFFFFFFu);
    EXPECT_EQ(f32_at(e + 0x24), 9.0f);
    EXPECT_EQ(u32_at(e + 0x34), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(e + 0x48), 0u);
    EXPECT_EQ(u8_at(owner + 0x1E2), 1);
}

TEST_F(TrailAttachTest, MultiPartOwnerReusesItsElementAndAddsANode) {
    // A multi-part kind sets flags 0xA. Each attach reuses the element found by the owner's key
    // and adds one node, which records the owner at +0xB0.
    put_u32(owner_type, 0x10000);
    call(game::draw3d_trail_attach, {system, owner, 3});
    call(game::draw3d_trail_attach, {system, owner, 3});
    EXPECT_EQ(live_count(), 1u);
    const std::uint32_t e = trail_testing::element_at(0);
    EXPECT_EQ(u32_at(e + 0x3C), 0xAu);
    EXPECT_EQ(u32_at(e + 0x1C), 0x12345678u);
    EXPECT_EQ(u32_at(e + 0x20), 0x8002u);
    EXPECT_EQ(u32_at(e + 0x48), 2u);
    for (std::uint32_t node : nodes_of(e)) EXPECT_EQ(u32_at(node + 0xB0), owner);
    EXPECT_EQ(u8_at(owner + 0x1E2), 2);

    call(game::draw3d_trail_find, {system, 0x12345678, 0x8002});
    EXPECT_EQ(v0(), e);
    // Lookup needs both key parts: the same word with a different halfword finds nothing.
    call(game::draw3d_trail_find, {system, 0x12345678, 2});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(TrailAttachTest, TexturedDefinitionFetchesImageAndOwnerVariant) {
    // With a real texture id, attach fetches the image word into +0x14 and lets fx_draw_class_bits
    // set its variant bits, here 0x80000000.
    put_u16(definition + 0x310, 6);
    std::uint32_t helper_id = 0, variant_owner = 0;
    fake(game::tex_helper_a, [&](std::uint8_t* r, MipsContext* c) {
        helper_id = static_cast<std::uint32_t>(c->gpr[5]);
        vexo::store_u32(r, static_cast<std::uint32_t>(c->gpr[4]), 0x00ABC000);
    });
    fake(game::fx_draw_class_bits, [&](std::uint8_t* r, MipsContext* c) {
        variant_owner = static_cast<std::uint32_t>(c->gpr[4]);
        const std::uint32_t word = static_cast<std::uint32_t>(c->gpr[5]);
        vexo::store_u32(r, word, vexo::load_u32(r, word) | 0x80000000u);
    });
    call(game::draw3d_trail_attach, {system, owner, 3});
    const std::uint32_t e = trail_testing::element_at(0);
    EXPECT_EQ(helper_id, 6u);
    EXPECT_EQ(variant_owner, owner);
    EXPECT_EQ(u32_at(e + 0x14), 0x80ABC000u);
    EXPECT_EQ(u32_at(e + 0x34), 6u);
}

TEST_F(TrailAttachTest, ImageRefreshOnlyForTexturedElements) {
    int helper_calls = 0, variant_calls = 0;
    fake(game::tex_helper_a, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(static_cast<std::uint32_t>(c->gpr[5]), 6u);
        ++helper_calls;
    });
    fake(game::fx_draw_class_bits, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(static_cast<std::uint32_t>(c->gpr[4]), owner);
        ++variant_calls;
    });
    const std::uint32_t e = take_element();
    // An untextured element (id -1) skips both calls.
    call(game::draw3d_trail_refresh_image, {0, e, owner});
    EXPECT_EQ(helper_calls, 0);
    put_u32(e + 0x34, 6);
    // With a texture id set, the image is fetched on every refresh, but the variant is applied
    // only when an owner is given.
    call(game::draw3d_trail_refresh_image, {0, e, 0});
    EXPECT_EQ(helper_calls, 1);
    EXPECT_EQ(variant_calls, 0);
    call(game::draw3d_trail_refresh_image, {0, e, owner});
    EXPECT_EQ(helper_calls, 2);
    EXPECT_EQ(variant_calls, 1);
}

TEST_F(TrailAttachTest, NoFreeElementStopsBeforeCounting) {
    // Taking all 32 elements leaves attach nothing to use, so the owner's count byte stays 0.
    for (int i = 0; i < 32; ++i) call(game::dlist_pool_take, {system + 0x7514});
    call(game::draw3d_trail_attach, {system, owner, 3});
    EXPECT_EQ(u8_at(owner + 0x1E2), 0);
}

}  // namespace trail_records_cases
}  // namespace
