// Marker points of a model by kind (positions kept, effects started, events sent), and a
// box carried through a matrix.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace marker_point_cases {

// Markers of 20 bytes: point x, y, z, the kind bits at +0xC, and the bone index halfword at +0x10.
constexpr std::uint32_t markers = 0x80400000;
// 64-byte bone matrices; bone 1 starts at +64, with its translation at +0x30.
constexpr std::uint32_t bone_mtx = 0x80401000;
constexpr std::uint32_t body = 0x80402000;
constexpr std::uint32_t body_type = 0x80403000;
// The first word gives the stride of the bone entries that follow from +8; bone 1's entry is at +8
// + 0x70.
constexpr std::uint32_t bones = 0x80404000;
constexpr std::uint32_t bone_size = 0x70;

// Raw bits of a float, for comparing with argument words.
std::uint32_t fb(float f) { return std::bit_cast<std::uint32_t>(f); }

class MarkerPointsTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(body + 0x18, body_type);
        // All ones keeps every kind bit enabled; clearing a bit disables that kind.
        put_u32(body + 0x360, 0xFFFFFFFF);
        put_f32(0x800FA120, 2.0f);
        put_u32(bones, bone_size);
        // Bone 1 translates by (1, 2, 3); the point transform is left to its translation.
        put_f32(bone_mtx + 64 + 0x30, 1.0f);
        put_f32(bone_mtx + 64 + 0x34, 2.0f);
        put_f32(bone_mtx + 64 + 0x38, 3.0f);
        // The fake ignores the matrix's rotation: out (arg 2) = point (arg 1) + the matrix's (arg
        // 0) translation.
        fake(game::math_mtx_xform_point, [](std::uint8_t* r, MipsContext* c) {
            for (std::uint32_t i = 0; i < 12; i += 4)
                vexo::store_f32(r, vexo::arg_u32(c, 2) + i,
                                vexo::load_f32(r, vexo::arg_u32(c, 1) + i) + vexo::load_f32(r, vexo::arg_u32(c, 0) + 0x30 + i));
        });
        // Keeps the first 16 stack words of each spawn call, where the effect number, orientation
        // and position are checked.
        fake(game::fx_spawn, [this](std::uint8_t* r, MipsContext* c) {
            std::vector<std::uint32_t> words;
            for (unsigned i = 0; i < 16; ++i) words.push_back(vexo::stack_arg_u32(r, c, i));
            spawned.push_back(words);
        });
        // Records the direction's z and writes 0xD0 to 0xD3 as the orientation, so the spawn words
        // show where the orientation was passed.
        fake(game::math_quat_from_dir, [this](std::uint8_t* r, MipsContext* c) {
            directions.push_back(vexo::load_f32(r, vexo::arg_u32(c, 1) + 8));
            for (std::uint32_t i = 0; i < 4; ++i) vexo::store_u32(r, vexo::arg_u32(c, 0) + 4 * i, 0xD0 + i);
        });
    }

    // Marker i at point (10, 20, 30) on bone 1.
    void put_marker(std::uint32_t i, std::uint32_t kind) {
        const std::uint32_t at = markers + 20 * i;
        put_f32(at, 10.0f);
        put_f32(at + 4, 20.0f);
        put_f32(at + 8, 30.0f);
        put_u32(at + 0x0C, kind);
        put_u16(at + 0x10, 1);
    }
    void run(std::uint32_t count) { call(game::obj_marker_points, {markers, count, bone_mtx, body, bones}); }
    std::vector<float> point_at(std::uint32_t at) { return {f32_at(at), f32_at(at + 4), f32_at(at + 8)}; }

    std::vector<std::vector<std::uint32_t>> spawned;
    std::vector<float> directions;  // z of each direction turned into an orientation
};

// (10 + 1, 20 + 2, 30 + 3) doubled.
const std::vector<float> world_point = {22.0f, 44.0f, 66.0f};

// Kinds 0x40, 0x4, 0x40000000 and 0x80000000 store the world point at body +0x258, +0x32C, +0x270
// and +0x27C, in that order.
TEST_F(MarkerPointsTest, PositionKindsKeepTheWorldPoint) {
    put_marker(0, 0x40);
    put_marker(1, 0x4);
    put_marker(2, 0x40000000);
    put_marker(3, 0x80000000);
    run(4);
    for (std::uint32_t at : {0x258u, 0x32Cu, 0x270u, 0x27Cu}) EXPECT_EQ(point_at(body + at), world_point) << at;
    EXPECT_TRUE(spawned.empty());  // type number 0: no muzzle effect
}

// Kind 4 is masked out, 0x44 has two bits set, and 0x10 has no effect here; none of them writes a
// point or spawns anything.
TEST_F(MarkerPointsTest, DisabledAndCombinedKindsDoNothing) {
    put_u32(body + 0x360, ~0x4u);
    put_marker(0, 0x4);
    put_marker(1, 0x44);  // enabled, but two bits
    put_marker(2, 0x10);
    run(3);
    EXPECT_EQ(point_at(body + 0x32C), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(point_at(body + 0x258), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(spawned.empty());
}

TEST_F(MarkerPointsTest, SparkAndEventKinds) {
    std::vector<std::vector<std::uint32_t>> emitted, events;
    fake(game::obj_emit_fx, [&](std::uint8_t* r, MipsContext* c) {
        emitted.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                           vexo::stack_arg_u32(r, c, 0)});
    });
    fake(game::evt_dispatch, [&](std::uint8_t* r, MipsContext* c) {
        events.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                          vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 3), vexo::stack_arg_u32(r, c, 4)});
    });
    fake(game::obj_model_float_1e, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 2.0f); });
    put_f32(0x800FA128, 10.0f);
    put_f32(0x800FA12C, 3.5f);
    put_marker(0, 0x2);
    put_marker(1, 0x01000000);
    put_marker(2, 0x04000000);
    run(3);
    // Kind 2 emits effect 0x8CA at the world point.
    EXPECT_EQ(emitted, (std::vector<std::vector<std::uint32_t>>{{body, 0x8CA, fb(22.0f), fb(44.0f), fb(66.0f)}}));
    // Kinds 0x01000000 and 0x04000000 each dispatch one event that differs only in its fifth stack
    // word.
    EXPECT_EQ(events, (std::vector<std::vector<std::uint32_t>>{
                          {body, body, 3, 0xFFFFFFFF, fb(22.0f), 0x00110A00, 0},
                          {body, body, 3, 0xFFFFFFFF, fb(22.0f), 0x00111400, 0}}));
}

// For kind 8, the effect is chosen by bone 1's part class (entry byte +0x65) and the state bits at
// body +0x29A. Class 0 gives none. Class 1 gives 0x8C9 unless bit 0x100 is set. Class 2 gives
// 0x8C7, or 0x8C8 with bit 0x8. Class 6 gives 0x8C8 unless bit 0x2 is set. Classes 3 and 7 with
// 0x80 give 0x8C8, but 0xA0 gives none, and class 3 with 0x20 gives 0x8C7.
TEST_F(MarkerPointsTest, PartEffectByPartClassAndStateBits) {
    // Bone 1's matrix is the identity with its translation; the effect direction (0, 0, 5)
    // is scaled by 2 with it and brought back to length 5.
    for (std::uint32_t i = 0; i < 3; ++i) put_f32(bone_mtx + 64 + 20 * i, 1.0f);
    put_f32(0x800FA124, 5.0f);
    struct Case {
        std::uint8_t part;
        std::uint16_t state;
        std::optional<std::uint32_t> effect;
    };
    const Case cases[] = {
        {0, 0, std::nullopt}, {1, 0, 0x8C9},     {1, 0x100, std::nullopt}, {2, 0, 0x8C7},
        {2, 0x8, 0x8C8},      {6, 0, 0x8C8},     {6, 0x2, std::nullopt},   {3, 0x80, 0x8C8},
        {3, 0xA0, std::nullopt}, {7, 0x80, 0x8C8}, {3, 0x20, 0x8C7},
    };
    put_marker(0, 0x8);
    for (const Case& c : cases) {
        spawned.clear();
        put_u8(bones + 8 + bone_size + 0x65, c.part);
        put_u16(body + 0x29A, c.state);
        run(1);
        if (!c.effect) {
            EXPECT_TRUE(spawned.empty()) << int(c.part) << " " << c.state;
            continue;
        }
        ASSERT_EQ(spawned.size(), 1u) << int(c.part) << " " << c.state;
        EXPECT_EQ(spawned[0][2], *c.effect) << int(c.part) << " " << c.state;
    }
    // Entry byte +0x66 is set with the last case's class 3 and state 0x20 still in place.
    put_u8(bones + 8 + bone_size + 0x66, 10);
    spawned.clear();
    directions.clear();
    run(1);
    // Word 2 is the effect, words 6 to 9 the orientation from the fake, words 10 to 12 the world
    // point, and words 14 and 15 are -1 and 3.
    const std::vector<std::uint32_t> expected = {0, 0, 0x8C7, 0, 0, 0, 0xD0, 0xD1, 0xD2, 0xD3,
                                                 fb(22.0f), fb(44.0f), fb(66.0f), 0, 0xFFFFFFFF, 3};
    EXPECT_EQ(spawned, (std::vector<std::vector<std::uint32_t>>{expected}));
    EXPECT_EQ(directions, (std::vector<float>{5.0f}));
}

// A body whose type word is 1 and whose +0x1B4 byte is 0x21 spawns effect 0x33 for a position
// marker. Its position comes from frame_copy_1405's output.
TEST_F(MarkerPointsTest, MuzzleEffectOfAMarkedActor) {
    put_u32(body_type, 1);
    put_u8(body + 0x1B4, 0x21);
    // Writes x = 7 and z = 9, and passes arg 2 through as y, into the buffer given as stack
    // argument 0.
    fake(game::frame_copy_1405, [](std::uint8_t* r, MipsContext* c) {
        vexo::store_f32(r, vexo::stack_arg_u32(r, c, 0), 7.0f);
        vexo::store_f32(r, vexo::stack_arg_u32(r, c, 0) + 4, std::bit_cast<float>(vexo::arg_u32(c, 2)));
        vexo::store_f32(r, vexo::stack_arg_u32(r, c, 0) + 8, 9.0f);
    });
    put_marker(0, 0x40);
    run(1);
    const std::vector<std::uint32_t> expected = {0, 0, 0x33, 0, 0, 0, 0xD0, 0xD1, 0xD2, 0xD3,
                                                 fb(7.0f), fb(44.0f), fb(9.0f), 0, 0xFFFFFFFF, 1};
    EXPECT_EQ(spawned, (std::vector<std::vector<std::uint32_t>>{expected}));
}

// The box is six floats, minimum then maximum corner, and the output is the per-axis minimum and
// maximum of the transformed box.
class BoxTransformTest : public testkit::GameTest {};

TEST_F(BoxTransformTest, BoxHoldsTheTransformedBox) {
    constexpr std::uint32_t m = 0x80400000;
    constexpr std::uint32_t box = 0x80401000;
    constexpr std::uint32_t out = 0x80402000;
    struct Case {
        const char* name;
        std::vector<float> matrix;
        std::vector<float> expected;
    };
    const std::vector<float> source = {1, 2, 3, 4, 5, 6};
    // Mirroring x turns [1, 4] into [-4, -1]. The third matrix maps x to y + 5, y to x and z to
    // 2z, so the ranges become [7, 10], [1, 4] and [6, 12].
    const Case cases[] = {
        {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 2, 3, 4, 5, 6}},
        {"mirror x", {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {-4, 2, 3, -1, 5, 6}},
        {"swap x y, moved", {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 5, 0, 0, 1}, {7, 1, 6, 10, 4, 12}},
    };
    for (const Case& c : cases) {
        for (std::uint32_t i = 0; i < 16; ++i) put_f32(m + 4 * i, c.matrix[i]);
        for (std::uint32_t i = 0; i < 6; ++i) put_f32(box + 4 * i, source[i]);
        call(game::gfx_box_transform, {m, box, out});
        std::vector<float> got;
        for (std::uint32_t i = 0; i < 6; ++i) got.push_back(f32_at(out + 4 * i));
        EXPECT_EQ(got, c.expected) << c.name;
        // Passing the box as its own output gives the same six values.
        call(game::gfx_box_transform, {m, box, box});  // in place
        for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(f32_at(box + 4 * i), c.expected[i]) << c.name;
    }
}

}  // namespace marker_point_cases
