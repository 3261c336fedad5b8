// The player's eye orientation and eye transform: the order of the axis turns and of the
// matrix products, the eye point and the lowest eye height.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace player_transform_test {
namespace {

constexpr std::uint32_t record = 0x80300000;
constexpr std::uint32_t out = 0x80310000;

struct Q {
    float x, y, z, w;
};

// Hamilton product a x b.
Q hamilton(Q a, Q b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

class PlayerTransformTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        put_f32(0x800FA3D8, 1.0f);  // the math routines' ones
        put_f32(0x800FA388, 1.0f);
        put_f32(0x800FA184, 1.0f);
        put_f32(0x800FE0C8, 0.5f);  // half angles
        put_f32(0x800FE0D0, 0.5f);
        put_f32(0x800FE0CC, 2.0f);  // lowest eye height
        put_f32(record + 0x68, 1.0f);
    }

    Q quat_at(std::uint32_t at) { return {f32_at(at), f32_at(at + 4), f32_at(at + 8), f32_at(at + 12)}; }
    float m(unsigned row, unsigned col) { return f32_at(out + 16 * row + 4 * col); }
};

TEST_F(PlayerTransformTest, AllAnglesZeroGiveTheIdentityAndAPureTranslationToTheRaisedEye) {
    put_f32(record + 0x08, 10.0f);
    put_f32(record + 0x0C, 20.0f);
    put_f32(record + 0x10, 30.0f);
    put_f32(record + 0xDE8, 1.0f);
    put_f32(record + 0xDF0, -2.0f);
    put_f32(record + 0xDEC, 4.0f);
    put_f32(record + 0xE94, 1.5f);
    put_f32(record + 0xDC4, 0.5f);

    call(game::player_orient_quat, {record, out});
    const Q q = quat_at(out);
    EXPECT_FLOAT_EQ(q.x, 0.0f);
    EXPECT_FLOAT_EQ(q.y, 0.0f);
    EXPECT_FLOAT_EQ(q.z, 0.0f);
    EXPECT_FLOAT_EQ(q.w, 1.0f);

    call(game::obj_build_transform, {record, out});
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned col = 0; col < 3; ++col) EXPECT_FLOAT_EQ(m(r, col), r == col ? 1.0f : 0.0f) << r << col;
    EXPECT_FLOAT_EQ(m(3, 0), 11.0f);
    EXPECT_FLOAT_EQ(m(3, 1), 25.0f);  // 20 + (1.5 + 4 - 0.5)
    EXPECT_FLOAT_EQ(m(3, 2), 28.0f);
}

TEST_F(PlayerTransformTest, ANegativeEyeHeightIsRaisedToItsLowest) {
    put_f32(record + 0xDEC, 1.0f);
    put_f32(record + 0xDC4, 5.0f);
    call(game::obj_build_transform, {record, out});
    EXPECT_FLOAT_EQ(m(3, 1), 2.0f);
}

TEST_F(PlayerTransformTest, TheOrientationIsBodyTimesHeadingPitchAndRollInThatOrder) {
    put_f32(record + 0xDE4, 0.25f);  // roll 0.25 + 0.15
    put_f32(record + 0xDD8, 0.15f);
    put_f32(record + 0xDDC, 0.5f);  // pitch 0.5 + 0.3 - 0.1
    put_f32(record + 0xDD0, 0.3f);
    put_f32(record + 0xDB4, 0.1f);
    put_f32(record + 0x6C, 1.0f);  // heading 1 + 0.2 + 0.1
    put_f32(record + 0xDD4, 0.2f);
    put_f32(record + 0xDE0, 0.1f);
    const float s = std::sin(0.3f), c = std::cos(0.3f);
    put_f32(record + 0x5C, s);  // body: a turn about x
    put_f32(record + 0x68, c);

    call(game::player_orient_quat, {record, out});
    const Q roll{0, 0, std::sin(0.5f * 0.4f), std::cos(0.5f * 0.4f)};
    const Q pitch{std::sin(0.5f * 0.7f), 0, 0, std::cos(0.5f * 0.7f)};
    const Q heading{0, std::sin(0.5f * 1.3f), 0, std::cos(0.5f * 1.3f)};
    const Q expected = hamilton(hamilton(hamilton(Q{s, 0, 0, c}, heading), pitch), roll);
    const Q q = quat_at(out);
    EXPECT_NEAR(q.x, expected.x, 1e-5f);
    EXPECT_NEAR(q.y, expected.y, 1e-5f);
    EXPECT_NEAR(q.z, expected.z, 1e-5f);
    EXPECT_NEAR(q.w, expected.w, 1e-5f);
}

// The eye is raised before the body turns it and the eye orientation never moves it: with
// a body turned a quarter about z the raise lies along x, whatever the pitch.
TEST_F(PlayerTransformTest, TheRaiseIsTurnedByTheBodyAndNotByTheEyeOrientation) {
    const float h = std::sqrt(0.5f);
    put_f32(record + 0x64, h);
    put_f32(record + 0x68, h);
    put_f32(record + 0xDD0, 3.14159265f);  // a quarter turn of pitch at the half-angle scale
    put_f32(record + 0xDEC, 4.0f);
    put_f32(record + 0x0C, 100.0f);

    call(game::obj_build_transform, {record, out});
    EXPECT_NEAR(std::fabs(m(3, 0)), 4.0f, 1e-4f);
    EXPECT_NEAR(m(3, 1), 100.0f, 1e-4f);
    EXPECT_NEAR(m(3, 2), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace player_transform_test
