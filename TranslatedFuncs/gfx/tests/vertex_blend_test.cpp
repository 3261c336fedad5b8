// Vertex keyframe blending: the wrapped time, the keyframes chosen around it, the blend
// of positions and normal bytes, and the model's own vertex count as the limit.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "game/functions.hpp"
#include "resource_fakes.hpp"
#include "testkit/game_test.hpp"
#include "texture_fixture.hpp"
#include "vexo/native_args.hpp"

namespace {

// The morph reads the model key from holder + 0x50.
constexpr std::uint32_t holder = 0x80400000;
// Counted table passed to the morph. The morph stamps the frame counter at +0x20 and stores the
// wrapped time at +0x24.
constexpr std::uint32_t anim_block = 0x80400100;
constexpr std::uint32_t model_key = 0x00100000;
// The morph's entry list is found under this address, which resolves to list_data through the fake
// counted tables.
constexpr std::uint32_t list_rom = model_key + 0x40;
constexpr std::uint32_t header_handle = 0x80410000;
constexpr std::uint32_t header_data = 0x80410100;
constexpr std::uint32_t list_data = 0x80420000;
// Each pair's handle points to its vertex block at handle + 0x10; obj_model_load writes the handle
// back.
constexpr std::uint32_t pairs = 0x80500000;  // pair k: handle at + 0x1000 k, data after it
// Holds 77 during the tests; the morph copies it to anim_block + 0x20.
constexpr std::uint32_t frame_counter = 0x80104E68;

// Written at a 16-byte stride: positions at 0, 2 and 4, normal bytes at 0xC to 0xE.
struct Vertex {
    std::int16_t x, y, z;
    std::int8_t n0, n1, n2;
};

class VertexBlendTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        res.install([this](MipsFunction f, testkit::Fake r) { fake(f, std::move(r)); });
        put_f32(0x800FA070, 256.0f);
        put_f32(0x800FA074, 65536.0f);
        put_u32(frame_counter, 77);
        put_u32(holder + 0x50, model_key);
        gfx_test::put_counted(rdram, anim_block, {0x10, 0x18, 0x20, 0x28});
        put_u32(header_handle, header_data);
        gfx_test::put_counted(rdram, header_data, {0x10, 0x40, 0x80});
        res.handles[model_key] = header_handle;
        res.counted_tables[list_rom] = list_data;
        // Records every requested key. Loading succeeds only for keys below 8 that are not in
        // missing, and only on success is the pair's handle written through a2.
        fake(game::obj_model_load, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t k = vexo::arg_u32(c, 1);
            loaded.push_back(k);
            const bool ok = k < 8 && !missing.count(k);
            if (ok) put_u32(vexo::arg_u32(c, 2), pair_handle(k));
            vexo::return_s32(c, ok ? 1 : 0);
        });
    }

    static std::uint32_t pair_handle(std::uint32_t k) { return pairs + 0x1000 * k; }
    // Vertex v of pair k starts 0x28 + 16 v past the handle, which is 0x18 past the block, right
    // after its counted header.
    static std::uint32_t vertex_at(std::uint32_t k, std::uint32_t v) { return pair_handle(k) + 0x20 + 8 + 16 * v; }

    // Entries: the model (pair 0) and `keyframes` keyframes, each with its vertices.
    void entries(std::uint32_t keyframes) { put_u32(list_data, 2 * (keyframes + 1)); }

    // The block's table has two entries and the vertex count at +0x14, which the blend uses as the
    // limit for each pair.
    void vertices(std::uint32_t k, const std::vector<Vertex>& vs) {
        const std::uint32_t block = pair_handle(k) + 0x10;
        put_u32(pair_handle(k), block);
        gfx_test::put_counted(rdram, block, {0x10, 0x10 + 8 + 16 * static_cast<std::uint32_t>(vs.size())});
        put_u32(block + 0x14, static_cast<std::uint32_t>(vs.size()));
        for (std::uint32_t v = 0; v < vs.size(); ++v) {
            const std::uint32_t at = vertex_at(k, v);
            put_u16(at, static_cast<std::uint16_t>(vs[v].x));
            put_u16(at + 2, static_cast<std::uint16_t>(vs[v].y));
            put_u16(at + 4, static_cast<std::uint16_t>(vs[v].z));
            put_u8(at + 0xC, static_cast<std::uint8_t>(vs[v].n0));
            put_u8(at + 0xD, static_cast<std::uint8_t>(vs[v].n1));
            put_u8(at + 0xE, static_cast<std::uint8_t>(vs[v].n2));
        }
    }

    // The time travels as raw float bits in the third argument.
    void morph(float t) { call(game::gfx_model_morph, {holder, anim_block, std::bit_cast<std::int32_t>(t)}); }
    float stored_time() { return f32_at(anim_block + 0x20 + 4); }

    gfx_test::FakeResources res;
    std::vector<std::uint32_t> loaded;
    std::set<std::uint32_t> missing;
};

// t = 1.25 selects keyframes 2 and 3 with weight 0.25: x is 200 + 0.25 × 100 = 225. The exact
// blends -22.5 and -11.25 are expected as -23 and -12.
TEST_F(VertexBlendTest, QuarterWayBetweenKeyframesTwoAndThree) {
    entries(4);
    vertices(0, {{0, 0, 0, 0, 0, 0}});
    vertices(2, {{200, 8, -20, -10, 100, 0}});
    vertices(3, {{300, 8, -30, -15, 100, 4}});
    morph(1.25f);
    EXPECT_EQ(loaded, (std::vector<std::uint32_t>{0, 2, 3}));
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(vertex_at(0, 0))), 225);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(vertex_at(0, 0) + 2)), 8);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(vertex_at(0, 0) + 4)), -23);
    EXPECT_EQ(static_cast<std::int8_t>(u8_at(vertex_at(0, 0) + 0xC)), -12);
    EXPECT_EQ(static_cast<std::int8_t>(u8_at(vertex_at(0, 0) + 0xD)), 100);
    EXPECT_EQ(static_cast<std::int8_t>(u8_at(vertex_at(0, 0) + 0xE)), 1);
    EXPECT_EQ(stored_time(), 1.25f);
    EXPECT_EQ(u32_at(anim_block + 0x20), 77u);
}

// The time is taken into [0, cycle) by adding or subtracting whole cycles, down to the
// sign of a zero and the rounding of the last addition; far from the cycle too.
TEST_F(VertexBlendTest, TimeWrapsOverTheCycleAndPicksTheKeyframesAroundIt) {
    struct Case {
        float t, wrapped;
        std::uint32_t first, second;
    };
    // With four keyframes the cycle is 4. Each case lists the keyframe at or below the wrapped
    // time plus one, then the next, with 4 followed by 1.
    const Case cases[] = {
        {-0.5f, 3.5f, 4, 1},
        {9.5f, 1.5f, 2, 3},
        {4.0f, 0.0f, 1, 2},
        {-4.0f, 0.0f, 1, 2},
        {-0.0f, -0.0f, 1, 2},
        {-0.3f, -0.3f + 4.0f, 4, 1},
        {8388607.5f, 3.5f, 4, 1},
        {-8388607.5f, 0.5f, 1, 2},
    };
    entries(4);
    // Every pair has one vertex, so every load succeeds and only the choice of keys varies.
    for (std::uint32_t k = 0; k < 5; ++k) vertices(k, {{1, 1, 1, 0, 0, 0}});
    for (const Case& c : cases) {
        loaded.clear();
        morph(c.t);
        // Comparing bits keeps -0.0 apart from 0.0 and catches a one-ulp difference in the wrapped
        // -0.3.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(stored_time()), std::bit_cast<std::uint32_t>(c.wrapped)) << c.t;
        EXPECT_EQ(loaded, (std::vector<std::uint32_t>{0, c.first, c.second})) << c.t;
    }
}

// Times so far from the cycle that subtracting one cycle no longer changes the float still
// wrap to their exact remainder. An infinite time has none: the keyframes then come from
// the conversion of NaN, and the one before the first does not load.
TEST_F(VertexBlendTest, TimesFarFromTheCycleWrapToTheirRemainder) {
    struct Case {
        float t, wrapped;
        std::uint32_t first, second;
    };
    const Case cases[] = {
        {1.0e9f, 1.0f, 2, 3},
        {-1.0e9f, 2.0f, 3, 1},
        {1.0e30f, 0.0f, 1, 2},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 2, 0xFFFFFFFF},
    };
    entries(3);
    // The model plus three keyframes; the cycle is 3, so 1e9 leaves 1 and -1e9 leaves 2.
    for (std::uint32_t k = 0; k < 4; ++k) vertices(k, {{1, 1, 1, 0, 0, 0}});
    for (const Case& c : cases) {
        loaded.clear();
        morph(c.t);
        // NaN never compares equal, so only its NaN-ness is checked.
        if (std::isnan(c.wrapped)) {
            EXPECT_TRUE(std::isnan(stored_time())) << c.t;
        } else {
            EXPECT_EQ(stored_time(), c.wrapped) << c.t;
        }
        EXPECT_EQ(loaded, (std::vector<std::uint32_t>{0, c.first, c.second})) << c.t;
    }
}

// At t = 0 the first keyframe's values come out. The count is the smallest of the model's and both
// keyframes' counts: 2, then 3. Words past that count are never written.
TEST_F(VertexBlendTest, BlendsOnlyAsManyVerticesAsTheShortestOfModelAndKeyframes) {
    entries(2);
    vertices(0, {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}});
    const std::uint32_t past_model = vertex_at(0, 2);
    put_u32(past_model, 0x5A5A5A5A);
    vertices(1, {{10, 10, 10, 0, 0, 0}, {20, 20, 20, 0, 0, 0}, {30, 30, 30, 0, 0, 0}, {40, 40, 40, 0, 0, 0}});
    vertices(2, {{10, 10, 10, 0, 0, 0}, {20, 20, 20, 0, 0, 0}, {30, 30, 30, 0, 0, 0}});
    morph(0.0f);
    EXPECT_EQ(u16_at(vertex_at(0, 1)), 20u);
    EXPECT_EQ(u32_at(past_model), 0x5A5A5A5Au);

    vertices(0, {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}});
    const std::uint32_t past_short_keyframe = vertex_at(0, 3);
    morph(0.0f);
    EXPECT_EQ(u16_at(vertex_at(0, 2)), 30u);
    EXPECT_EQ(u16_at(past_short_keyframe), 0u);
}

// With one keyframe nothing is loaded, not even the model. A failed keyframe load keeps the new
// time. With no header handle the stamp still changes, but the time and vertices do not.
TEST_F(VertexBlendTest, MissingResourcesOrTooFewEntriesLeaveTheVertices) {
    vertices(0, {{5, 5, 5, 0, 0, 0}});
    for (std::uint32_t k = 1; k < 5; ++k) vertices(k, {{9, 9, 9, 0, 0, 0}});

    entries(1);  // the model and one keyframe
    morph(0.5f);
    EXPECT_TRUE(loaded.empty());

    entries(4);
    missing = {3};
    morph(2.5f);  // keyframe 3 is not loaded
    EXPECT_EQ(stored_time(), 2.5f);

    put_u32(frame_counter, 78);
    res.handles.clear();
    morph(1.0f);
    EXPECT_EQ(u32_at(anim_block + 0x20), 78u);  // stamped even so
    EXPECT_EQ(stored_time(), 2.5f);
    EXPECT_EQ(u16_at(vertex_at(0, 0)), 5u);
}

}  // namespace
