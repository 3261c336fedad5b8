// Ground following: the segment bent along a ground plane, the sinking end on steep
// ground with its slope drop, and the velocity's friction or slope slide.

#include "../../world/large_records.hpp"
#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

class GroundFollowTest : public SweepTest {
protected:
    static constexpr std::uint32_t mover = 0x80410000;
    static constexpr std::uint32_t plane = 0x80420000;

    void SetUp() override {
        SweepTest::SetUp();
        put_u32(query + sq::mover, mover);
        put_f32(0x80102B74, 1.0f);     // margin scale
        put_f32(0x800F8A90, 0.0f);     // climb margin
        put_f32(0x800F8A94, 0.9f);     // flat below, height rule
        put_f32(0x800F8A98, 0.7f);     // flat above, height rule
        put_f32(0x800F8A9C, 0.5f);     // drop decay
        put_f32(0x800F8AA0, 2.0f);     // drop target
        put_f32(0x800F8AA4, 0.25f);    // drop rate
        put_f32(0x800F8AA8, 1.5f);     // drop of other objects
        put_f32(0x800F8AAC, 0.9f);     // flat below, velocity rule
        put_f32(0x800F8AB0, 0.75f);    // flat above, velocity rule
        put_f32(0x800F8AB4, 1.0f);     // friction base
        put_vec(0x800F8A84, {0, -10, 0});
        put_f32(filter + 0x10, 0.25f);
        // Ground rising 3 in 4 along x through the origin.
        put_vec(plane + sh::vertex(0), {0, 0, 0});
        put_vec(plane + sh::normal, {-0.6f, 0.8f, 0});
        put_vec(mover + game::object::ground_normal, {-0.6f, 0.8f, 0});
        put_vec(query + sq::velocity, {2, 1, -4});
    }
    void segment(Vec start, Vec end) {
        put_vec(query + sq::start, start);
        put_vec(query + sq::end, end);
    }
    void ground_y(float y) { put_f32(mover + game::object::ground_normal + 4, y); }
    void follow() { call(game::move_follow_ground, {query, plane}); }
};

TEST_F(GroundFollowTest, TheWayAlongTheSlopeIsTheWayAskedFor) {
    segment({0, 0, 0}, {4, 7, 0});
    follow();
    // Rise 3 over 4: k = 4/5, so the end lies 3.2 along and 2.4 up, 4 from the start.
    const Vec end = vec_at(query + sq::end);
    EXPECT_FLOAT_EQ(end.x, 3.2f);
    EXPECT_FLOAT_EQ(end.y, 2.4f);
    EXPECT_EQ(end.z, 0.0f);
    EXPECT_EQ(vec_at(query + sq::velocity), (Vec{1.5f, 0.75f, -3.0f}));
}

TEST_F(GroundFollowTest, WithoutHorizontalMotionTheEndTakesTheGroundHeight) {
    put_vec(plane + sh::normal, {0, 1, 0});
    put_vec(plane + sh::vertex(0), {0, 2, 0});
    segment({1, 5, 1}, {1, 9, 1});
    follow();
    EXPECT_EQ(vec_at(query + sq::end), (Vec{1, 2, 1}));
    EXPECT_EQ(vec_at(query + sq::velocity), (Vec{2, 1, -4}));

    // On the slope with a climb margin the rise is not 0 but the way is: k = 0.
    put_f32(0x800F8A90, 0.5f);
    put_vec(plane + sh::normal, {-0.6f, 0.8f, 0});
    put_vec(plane + sh::vertex(0), {0, 0, 0});
    segment({2, 5, 1}, {2, 9, 1});
    follow();
    EXPECT_EQ(vec_at(query + sq::end), (Vec{2, 1.5f, 1}));
}

TEST_F(GroundFollowTest, SteepGroundSinksTheEndBySlopeDropAndSlidesTheVelocity) {
    // Gravity slid on the ground normal (-0.6, 0.5, 0): (0, -10, 0) + 5 n.
    const Vec slid{-3.0f, -7.5f, 0};
    struct Case {
        const char* name;
        std::uint32_t own;
        std::int32_t state;
        float end_y;
        float drop_after;
    };
    // The raw end is (4, 7, 0); h0 = 0. The own object's drop moves from 1 a quarter of
    // the way to 2.
    const Case cases[] = {
        {"other object", 0, 0, -1.5f, 1.0f},
        {"own object", 1, 3, -1.25f, 1.25f},
        {"own object in state 15", 1, 15, 7.0f, 1.0f},
    };
    ground_y(0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put_u32(query + sq::own_object, c.own);
        put_u32(mover + game::bigrec::player_state, static_cast<std::uint32_t>(c.state));
        put_f32(mover + game::bigrec::slope_drop, 1.0f);
        put_vec(query + sq::velocity, {2, 1, -4});
        segment({0, 0, 0}, {4, 7, 0});
        follow();
        const Vec end = vec_at(query + sq::end);
        EXPECT_FLOAT_EQ(end.x, 3.2f);
        EXPECT_EQ(end.y, c.end_y);
        EXPECT_EQ(f32_at(mover + game::bigrec::slope_drop), c.drop_after);
        const Vec v = vec_at(query + sq::velocity);
        EXPECT_FLOAT_EQ(v.x, slid.x);
        EXPECT_FLOAT_EQ(v.y, slid.y);
        EXPECT_EQ(v.z, 0.0f);
    }
}

TEST_F(GroundFollowTest, FlatnessByTheObjectsGroundNormalAndFriction) {
    struct Case {
        float ground_y;
        float friction;
        bool sinks;
        bool slides;
        Vec velocity;
    };
    // Upside-down ground counts as flat by its magnitude; the two rules have their own
    // thresholds; friction above the base stops the object.
    const Case cases[] = {
        {0.7f, 0.25f, false, true, {}},
        {0.75f, 0.25f, false, false, {1.5f, 0.75f, -3.0f}},
        {-0.9f, 0.25f, false, false, {1.5f, 0.75f, -3.0f}},
        {-0.85f, 0.25f, true, true, {}},
        {0.8f, 1.0f, false, false, {0, 0, -0.0f}},
        {0.8f, 1.5f, false, false, {0, 0, -0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ground_y);
        ground_y(c.ground_y);
        put_f32(filter + 0x10, c.friction);
        put_vec(query + sq::velocity, {2, 1, -4});
        segment({0, 0, 0}, {4, 7, 0});
        follow();
        EXPECT_EQ(f32_at(query + sq::end + 4), c.sinks ? -1.5f : f32_at(query + sq::end) * 0.75f);
        if (c.slides) EXPECT_NE(vec_at(query + sq::velocity), (Vec{2, 1, -4}));
        else EXPECT_EQ(vec_at(query + sq::velocity), c.velocity);
    }
}

TEST_F(GroundFollowTest, FlatGroundLetsAnOwnObjectsSlopeDropDecay) {
    put_u32(query + sq::own_object, 1);
    put_f32(mover + game::bigrec::slope_drop, 3.0f);
    segment({0, 0, 0}, {4, 7, 0});
    follow();
    EXPECT_EQ(f32_at(mover + game::bigrec::slope_drop), 1.5f);
}

}  // namespace
}  // namespace routines_test
