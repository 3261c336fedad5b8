// The pose leaf routines: vector blends, a node's position and rotation from a frame
// locator record (rest pose or the two keys around the time), the fixed-point packing with
// its limit words, and the matrix of a quaternion and a position.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "../../math/game_math.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "testkit/level_bytes.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

using testkit::ChunkedBlock;
using testkit::LevelBytes;

// Fixture whose fixed addresses keep each input apart: the vector operands and the output sit
// 0x100 bytes apart, and each locator table has its own 0x1000-byte page.
class PoseSamplingTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t a = 0x80400000;
    static constexpr std::uint32_t b = 0x80400100;
    static constexpr std::uint32_t out = 0x80400200;
    static constexpr std::uint32_t locator = 0x80400300;
    static constexpr std::uint32_t key_table = 0x80401000;
    static constexpr std::uint32_t rest_table = 0x80402000;
    static constexpr std::uint32_t positions = 0x80403000;
    static constexpr std::uint32_t rotations = 0x80404000;

    // Writes the values as consecutive 32-bit floats, one every 4 bytes from at.
    void put_floats(std::uint32_t at, const std::vector<float>& v) {
        for (std::size_t k = 0; k < v.size(); ++k) put_f32(at + 4 * static_cast<std::uint32_t>(k), v[k]);
    }
    // Compares each float at 4-byte steps from at, and tags any failure with what and the index so
    // the failing component is named.
    void expect_floats(std::uint32_t at, const std::vector<float>& v, const char* what) {
        for (std::size_t k = 0; k < v.size(); ++k)
            EXPECT_FLOAT_EQ(f32_at(at + 4 * static_cast<std::uint32_t>(k)), v[k]) << what << " " << k;
    }
    // Uses the same layout as put_floats, but writes into a LevelBytes buffer so the floats can
    // become one stream of a ChunkedBlock.
    static LevelBytes floats(const std::vector<float>& v) {
        LevelBytes bytes;
        for (std::size_t k = 0; k < v.size(); ++k) bytes.f32(4 * k, v[k]);
        return bytes;
    }

    // Node 0 rests; node 1 has position stream 0 and rotation stream 1. The locator sits
    // between keys 1 and 2 of each stream, a quarter of the way.
    void make_locator() {
        // The key table holds a u16 pair per node, position stream first and rotation stream
        // second. With 0xFFFF in both words, node 0 takes its rest pose.
        put_u16(key_table + 0, 0xFFFF);
        put_u16(key_table + 2, 0xFFFF);
        put_u16(key_table + 4, 0);
        put_u16(key_table + 6, 1);
        // The rest table holds node 0's position as three floats, then its quaternion as four
        // signed 16-bit words at 0x0C to 0x12, which the routines scale by a constant.
        put_floats(rest_table, {1, 2, 3});
        put_u16(rest_table + 0x0C, 0);
        put_u16(rest_table + 0x0E, static_cast<std::uint16_t>(-8192));
        put_u16(rest_table + 0x10, 0);
        put_u16(rest_table + 0x12, 16384);
        ChunkedBlock position_streams;
        // Stream 0 holds three 16-byte keys. A quarter of the way from key 1 (10, 20, 30) to key 2
        // (14, 24, 34), each component gains 4 * 0.25 = 1, which gives the 11, 21, 31 that the
        // keyed test expects.
        position_streams.add(floats({0, 0, 0, 0, 10, 20, 30, 0, 14, 24, 34, 0}));
        put_bytes(positions, position_streams.bytes().data());
        ChunkedBlock rotation_streams;
        // The first rotation stream is all 9s, so a routine that used the wrong stream index for
        // rotations would show them.
        rotation_streams.add(floats({9, 9, 9, 9}));
        // In stream 1, key 1 is (0, 0, 0, 1) and key 2 is (1, 0, 0, 0), two orthogonal unit
        // quaternions.
        rotation_streams.add(floats({0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0}));
        put_bytes(rotations, rotation_streams.bytes().data());
        // The locator holds the four table addresses at 0x00 to 0x0C, then two pairs of key word
        // indices at 0x10 to 0x1C, then the blend fraction at 0x20. Each pair is 4 and 8 words,
        // which are bytes 16 and 32, so keys 1 and 2.
        put_u32(locator + 0x00, key_table);
        put_u32(locator + 0x04, rest_table);
        put_u32(locator + 0x08, positions);
        put_u32(locator + 0x0C, rotations);
        put_u32(locator + 0x10, 4);
        put_u32(locator + 0x14, 8);
        put_u32(locator + 0x18, 4);
        put_u32(locator + 0x1C, 8);
        put_f32(locator + 0x20, 0.25f);
        // These are the rest quaternion scales the routines read: 1/16384 for the linear variant
        // and 1/8192 for the spherical one. They turn -8192 and 16384 into -0.5 and 1, or into -1
        // and 2.
        put_f32(0x800F9208, 1.0f / 16384);
        put_f32(0x800F920C, 1.0f / 8192);
    }
};

TEST_F(PoseSamplingTest, VectorBlendsReachBothEndsAndMayWriteOverTheirFirstOperand) {
    put_floats(a, {1, -2, 4, 8});
    put_floats(b, {3, 2, -4, 0});
    struct Case {
        float t;
        std::vector<float> expected;
    };
    // Tracing t = 0.5: (1+3)/2, (-2+2)/2, (4-4)/2 and (8+0)/2 give 2, 0, 0 and 4.
    for (const Case& k : {Case{0.0f, {1, -2, 4, 8}}, Case{1.0f, {3, 2, -4, 0}}, Case{0.5f, {2, 0, 0, 4}}}) {
        call(game::math_vec4_lerp, {out, game::math::bits(k.t), a, b});
        expect_floats(out, k.expected, "vec4");
        // This sentinel in the fourth word shows that the three-component blend leaves that word
        // untouched.
        put_f32(out + 12, -99.0f);
        call(game::math_vec3_lerp, {out, game::math::bits(k.t), a, b});
        expect_floats(out, {k.expected[0], k.expected[1], k.expected[2], -99.0f}, "vec3");
    }
    // With the output aliasing the first operand, the first three words become the midpoint and
    // the fourth keeps a's 8.
    call(game::math_vec3_lerp, {a, game::math::bits(0.5f), a, b});
    expect_floats(a, {2, 0, 0, 8}, "in place");
}

TEST_F(PoseSamplingTest, NodePositionIsTheRestPoseOrTheBlendOfItsTwoKeys) {
    make_locator();
    call(game::anim_pose_node_pos, {locator, 0, out});
    expect_floats(out, {1, 2, 3}, "rest");
    call(game::anim_pose_node_pos, {locator, 1, out});
    expect_floats(out, {11, 21, 31}, "keyed");
}

TEST_F(PoseSamplingTest, NodeRotationRestsOnTheScaledRestPoseOrBlendsItsKeys) {
    make_locator();
    // Node 0 has no streams, so both variants return its rest quaternion and differ only in which
    // scale constant they use.
    call(game::anim_pose_node_rot_lerp, {locator, 0, out});
    expect_floats(out, {0, -0.5f, 0, 1}, "rest, linear scale");
    call(game::anim_pose_node_rot_slerp, {locator, 0, out});
    expect_floats(out, {0, -1, 0, 2}, "rest, spherical scale");
    // Halfway between two unit quaternions a quarter turn apart the linear blend is short.
    put_f32(locator + 0x20, 0.5f);
    call(game::anim_pose_node_rot_lerp, {locator, 1, out});
    expect_floats(out, {0.5f, 0, 0, 0.5f}, "keyed, linear");

    std::vector<std::uint32_t> slerp_args;
    // The spherical blend is faked, so this test records the arguments it receives instead of
    // checking a result.
    fake(game::math_quat_slerp_b, [&](std::uint8_t*, MipsContext* c) {
        slerp_args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
    });
    call(game::anim_pose_node_rot_slerp, {locator, 1, out});
    // The stream's start comes from the block word at offset 8, taken relative to rotations. Keys
    // 1 and 2 lie 16 and 32 bytes past that start.
    const std::uint32_t stream = rotations + u32_at(rotations + 8);
    EXPECT_EQ(slerp_args, (std::vector<std::uint32_t>{out, game::math::bits(0.5f), stream + 16, stream + 32}));
}

TEST_F(PoseSamplingTest, PackingWritesIntegerThenFractionHalvesWithTheUnitInTheLastColumn) {
    const float big = 2147483648.0f;
    // Every limit word is set to 2^31, so no element reaches its limit in this first pass.
    for (std::uint32_t k = 0; k < 12; ++k) put_f32(0x800F9210 + 4 * k, big);
    // 65536 is 1.0 in 16.16 fixed point. The 7s in column 3 never reach the output, which puts 0
    // there for rows 0 to 2 and 1 for row 3.
    put_floats(a, {65536, 0, 0, 7, 0, 65536, 0, 7, 0, 0, 65536, 7, 0, 0, 0, 7});
    call(game::math_mtx_pack_affine, {a, out});
    // Words 0 to 7 hold integer halves, two per word, with the first element in the high half;
    // each row takes two words, so (m00, m01) gives 0x00010000. Fraction halves start at out +
    // 0x20 and are zero here.
    const std::uint32_t identity[16] = {0x00010000, 0, 0x00000001, 0, 0, 0x00010000, 0, 0x00000001,
                                        0,          0, 0,          0, 0, 0,          0, 0};
    for (std::uint32_t w = 0; w < 16; ++w) EXPECT_EQ(u32_at(out + 4 * w), identity[w]) << w;

    // Row 3: -1.5, 2.25 and an element at its own limit word, packed with bit 31.
    put_floats(a + 48, {-98304.0f, 147456.0f, 196608.0f, 0});
    // The twelve limit words cover columns 0 to 2 of four rows, so word 11 belongs to row 3,
    // column 2. The value there, 196608, lies above it.
    put_f32(0x800F9210 + 4 * 11, 131072.0f);
    call(game::math_mtx_pack_affine, {a, out});
    EXPECT_EQ(u32_at(out + 4 * 6), 0xFFFE0002u);
    EXPECT_EQ(u32_at(out + 0x20 + 4 * 6), 0x80004000u);
    EXPECT_EQ(u32_at(out + 4 * 7), 0x80010001u);
    EXPECT_EQ(u32_at(out + 0x20 + 4 * 7), 0x00000000u);
    // 131071/65536 is 1 + 0xFFFF/65536, so word 7 gets integer half 1 beside the unit and fraction
    // half 0xFFFF.
    put_f32(a + 56, 131071.0f);  // just below the limit: plain
    call(game::math_mtx_pack_affine, {a, out});
    EXPECT_EQ(u32_at(out + 4 * 7), 0x00010001u);
    EXPECT_EQ(u32_at(out + 0x20 + 4 * 7), 0xFFFF0000u);
}

TEST_F(PoseSamplingTest, QuaternionAndPositionMakeTheNodeMatrix) {
    put_f32(0x800F9240, 1.0f);
    struct Case {
        std::vector<float> q;
        std::vector<float> rows;  // columns 0-2 of rows 0-2
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {{0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {{0, 0, 0, 2}, {4, 0, 0, 0, 4, 0, 0, 0, 4}},  // not a unit: scaled by its squared length
        {{0, 0, h, h}, {0, 1, 0, -1, 0, 0, 0, 0, 1}},  // a quarter turn about z
    };
    for (const Case& k : cases) {
        put_floats(a, k.q);
        put_floats(b, {1, 2, 3});
        // Rows are 16 bytes apart. Columns 0 to 2 hold the rotation, column 3 of rows 0 to 2 is 0,
        // and row 3 is the position followed by 1.
        call(game::math_mtx_from_quat_pos, {out, a, b});
        for (std::uint32_t r = 0; r < 3; ++r) {
            for (std::uint32_t c = 0; c < 3; ++c)
                EXPECT_NEAR(f32_at(out + 16 * r + 4 * c), k.rows[3 * r + c], 1e-6) << r << c << " w " << k.q[3];
            EXPECT_EQ(f32_at(out + 16 * r + 12), 0.0f);
        }
        expect_floats(out + 48, {1, 2, 3, 1}, "row 3");
    }
}

}  // namespace
}  // namespace routines_test
