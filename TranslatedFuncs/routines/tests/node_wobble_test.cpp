// The node sway: the kind chosen by the node flags, the phase from the frame counter, the
// phase group, the fixed offset and the object's address, the normalised axis, and the
// turn about the node's own origin.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>

#include "../../math/game_math.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

struct WobbleTurn {
    float angle;
    float x, y, z;
};

class NodeWobbleTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t obj = 0x80400000 + 226;  // 226 / 113 = 2 phase steps
    static constexpr std::uint32_t m = 0x80401000;

    void SetUp() override {
        GameTest::SetUp();
        for (std::uint32_t i = 0; i < 120; ++i) put_f32(0x80102C58 + 4 * i, static_cast<float>(i));
        put_u32(0x80104E68, 1000);
        put_f32(0x800F8FE8, 1.0f);   // fixed axis component
        put_f32(0x800F8FEC, 2.0f);   // centre, kind 2
        put_f32(0x800F8FF0, 2.0f);   // centre, kind 0x82
        put_f32(0x800F8FF4, 2.0f);   // centre, kind 0x40
        put_f32(0x800F8FF8, 2.0f);   // centre, kind 1
        put_f32(0x800F8FFC, 0.5f);   // angle factor, kind 1
        put_f32(0x800F9000, 1.0f);   // axis length
        put_f32(0x800FA184, 1.0f);   // element [3][3] of a product
        // A quarter turn about y, whatever the angle asked for.
        fake(game::math_mtx_rot_axis, [this](std::uint8_t* r, MipsContext* c) {
            turn = WobbleTurn{game::math::float_arg(c, 1), game::math::float_arg(c, 2), game::math::float_arg(c, 3),
                              game::math::stack_float_arg(r, c, 0)};
            const std::uint32_t out = vexo::arg_u32(c, 0);
            const float rows[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
            for (std::uint32_t k = 0; k < 16; ++k) put_f32(out + 4 * k, rows[k]);
        });
        // The node: twice the unit rotation, at (5, 6, 7).
        const float node[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1};
        for (std::uint32_t k = 0; k < 16; ++k) put_f32(m + 4 * k, node[k]);
    }

    void run(std::uint32_t flags, std::uint32_t object = obj) {
        turn.reset();
        call(game::obj_node_wobble, {object, flags, m});
    }

    std::optional<WobbleTurn> turn;
};

TEST_F(NodeWobbleTest, KindOnePhaseFollowsFrameGroupOffsetAndAddress) {
    struct Case {
        std::uint32_t flags;
        std::uint32_t object;
        float angle;  // (T[(phase + 70) mod 120] - 2) * 0.5
    };
    const Case cases[] = {
        {0x01, obj, 15.0f},        // phase 1000 + 2 + 40: T index 32
        {0x05, obj, 55.0f},        // no fixed offset: index 112
        {0x09, obj, 35.0f},        // group 0x08 adds 400 steps: index 72
        {0x01, obj + 113, 15.5f},  // one step later: index 33
        {0x01, obj - 226, 14.0f},  // address steps 0: index 30
    };
    for (const Case& k : cases) {
        run(k.flags, k.object);
        ASSERT_TRUE(turn.has_value()) << k.flags;
        EXPECT_FLOAT_EQ(turn->angle, k.angle) << std::hex << k.flags << " " << k.object;
        EXPECT_FLOAT_EQ(turn->x, 0.0f);
        EXPECT_FLOAT_EQ(turn->y, 1.0f);
        EXPECT_FLOAT_EQ(turn->z, 0.0f);
    }
}

TEST_F(NodeWobbleTest, OtherKindsTakeTheirAxisFromTheTableAndNormaliseIt) {
    // Phase 1042: T(0) = 82, T(12) = 94, T(30) = 112, T(42) = 4, T(110) = 72.
    struct Case {
        std::uint32_t flags;
        float angle;
        double x, y, z;  // before normalising
    };
    const Case cases[] = {
        {0x02, 80.0f, 0, 94, 1},
        {0x40, 220.0f, 94, 4, 72},
        {0x82, 160.0f, 1, 94, 0},
    };
    for (const Case& k : cases) {
        run(k.flags);
        ASSERT_TRUE(turn.has_value()) << k.flags;
        const double length = std::sqrt(k.x * k.x + k.y * k.y + k.z * k.z);
        EXPECT_FLOAT_EQ(turn->angle, k.angle) << std::hex << k.flags;
        EXPECT_NEAR(turn->x, k.x / length, 1e-6) << std::hex << k.flags;
        EXPECT_NEAR(turn->y, k.y / length, 1e-6) << std::hex << k.flags;
        EXPECT_NEAR(turn->z, k.z / length, 1e-6) << std::hex << k.flags;
    }
}

TEST_F(NodeWobbleTest, NodeTurnsAboutItsOwnOrigin) {
    run(0x01);
    ASSERT_TRUE(turn.has_value());
    const float expected[16] = {0, 0, -2, 0, 0, 2, 0, 0, 2, 0, 0, 0, 5, 6, 7, 1};
    for (std::uint32_t k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(f32_at(m + 4 * k), expected[k]) << k;
}

TEST_F(NodeWobbleTest, FlagsWithoutASwayKindLeaveTheMatrixAlone) {
    for (const std::uint32_t flags : {0x00u, 0x04u, 0x07u, 0xC3u, 0x03u, 0x80u, 0x38u}) {
        run(flags);
        EXPECT_FALSE(turn.has_value()) << std::hex << flags;
        EXPECT_FLOAT_EQ(f32_at(m), 2.0f);
        EXPECT_FLOAT_EQ(f32_at(m + 0x30), 5.0f);
    }
}

}  // namespace
}  // namespace routines_test
