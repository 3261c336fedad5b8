// The world corners of an object's collision box: the bare shape, growth by a second object,
// the cylinder's square, the turn by heading and tilt, and the flat bottom.

#include <algorithm>
#include <numbers>

#include "shape_fixture.hpp"

namespace face_test {
namespace {

namespace q = game::sweep::query;

class BoxCornersTest : public ShapeTest {
protected:
    struct Extent {
        float lo[3];
        float hi[3];
    };
    Extent extent() {
        Extent e{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
        for (std::uint32_t i = 0; i < 8; ++i) {
            const Vec3 c = vec_at(corners + game::box_corners::corner(i));
            const float v[3] = {c.x, c.y, c.z};
            for (int k = 0; k < 3; ++k) {
                e.lo[k] = std::min(e.lo[k], v[k]);
                e.hi[k] = std::max(e.hi[k], v[k]);
            }
        }
        return e;
    }
    void expect_extent(Vec3 lo, Vec3 hi, const char* what) {
        const Extent e = extent();
        EXPECT_NEAR(e.lo[0], lo.x, 1e-4f) << what;
        EXPECT_NEAR(e.lo[1], lo.y, 1e-4f) << what;
        EXPECT_NEAR(e.lo[2], lo.z, 1e-4f) << what;
        EXPECT_NEAR(e.hi[0], hi.x, 1e-4f) << what;
        EXPECT_NEAR(e.hi[1], hi.y, 1e-4f) << what;
        EXPECT_NEAR(e.hi[2], hi.z, 1e-4f) << what;
    }
};

TEST_F(BoxCornersTest, BareShapeIsLaidOutTopFirstAtTheObjectsPosition) {
    const std::uint32_t b = shaped(0, 2, {10, 20, 30}, 0, 4, 3, 6, {1, 2, -1});
    call(game::coll_obj_box_corners, {b, corners, query, 0});
    EXPECT_TRUE(size_calls.empty());
    const Vec3 expected[8] = {{9, 25, 32}, {13, 25, 32}, {13, 25, 26}, {9, 25, 26},
                              {9, 22, 32}, {13, 22, 32}, {13, 22, 26}, {9, 22, 26}};
    for (std::uint32_t i = 0; i < 8; ++i) expect_vec(corners + game::box_corners::corner(i), expected[i], "corner");
    EXPECT_NEAR(f32_at(game::math::half_angle_sine), 0.0f, 1e-6f);
}

TEST_F(BoxCornersTest, GrowthBySecondObject) {
    struct Case {
        const char* what;
        std::uint16_t type;
        Vec3 lo, hi;
    };
    // Radius 2, sunk 0.5, raised 1; box half sizes 2 and 3 grow by 1.5 x 2; the cylinder of
    // radius 1.5 becomes a square of half size 3.5.
    const Case cases[] = {
        {"box", 2, {-5, 0.5f, -6}, {5, 4, 6}},
        {"cylinder", 1, {-3.5f, 0.5f, -3.5f}, {3.5f, 4, 3.5f}},
        {"any other type takes the box", 7, {-5, 0.5f, -6}, {5, 4, 6}},
    };
    for (const Case& c : cases) {
        size_calls.clear();
        const std::uint32_t b = shaped(0, c.type, {0, 0, 0}, 1.5f, 4, 3, 6);
        const std::uint32_t s = objects + game::object::size * 5;
        sizes[s] = {2.0f, 0.5f, 1.0f};
        call(game::coll_obj_box_corners, {b, corners, query, s});
        expect_extent(c.lo, c.hi, c.what);
        EXPECT_EQ(size_calls, (std::vector<std::string>{"radius", "sunk", "raised"})) << c.what;
    }
}

TEST_F(BoxCornersTest, HeadingAndTiltTurnTheBox) {
    // A quarter turn of heading swaps the x and z extents; the sine of the half angle is left
    // in its word.
    std::uint32_t b = shaped(0, 2, {10, 0, 0}, 0, 4, 3, 6);
    put_f32(b + game::object::heading, std::numbers::pi_v<float> / 2);
    call(game::coll_obj_box_corners, {b, corners, query, 0});
    expect_extent({7, 0, -2}, {13, 3, 2}, "heading");
    EXPECT_NEAR(f32_at(game::math::half_angle_sine), std::sin(std::numbers::pi_v<float> / 4), 1e-6f);
    // The orientation turns it the same way: a quarter turn about y there and none of heading.
    b = shaped(0, 2, {10, 0, 0}, 0, 4, 3, 6);
    put_vec(b + game::object::orientation, {0, std::sin(std::numbers::pi_v<float> / 4), 0});
    put_f32(b + game::object::orientation + 12, std::cos(std::numbers::pi_v<float> / 4));
    call(game::coll_obj_box_corners, {b, corners, query, 0});
    expect_extent({7, 0, -2}, {13, 3, 2}, "orientation");
    // A quarter tilt about x stands the box's height along z.
    b = shaped(0, 2, {0, 0, 0}, 0, 4, 3, 6);
    put_f32(b + game::object::tilt, std::numbers::pi_v<float> / 2);
    call(game::coll_obj_box_corners, {b, corners, query, 0});
    const Extent e = extent();
    EXPECT_NEAR(e.hi[1] - e.lo[1], 6.0f, 1e-4f);
    EXPECT_NEAR(e.hi[2] - e.lo[2], 3.0f, 1e-4f);
    EXPECT_NEAR(e.hi[0] - e.lo[0], 4.0f, 1e-4f);
}

TEST_F(BoxCornersTest, FlatBottomTakesTheQueryEndHeightWhateverTheTilt) {
    const std::uint32_t b = shaped(0, 2, {0, 5, 0}, 0, 4, 3, 6);
    put_f32(b + game::object::tilt, 0.4f);
    put_u32(shape_of(b) + game::collision_shape::flags, game::collision_shape::flag_flat_bottom);
    put_vec(query + q::end, {7, 9, 7});
    put_f32(query + q::shape_c, 2.5f);
    call(game::coll_obj_box_corners, {b, corners, query, 0});
    for (std::uint32_t i = 4; i < 8; ++i) EXPECT_EQ(f32_at(corners + game::box_corners::corner(i) + 4), 6.5f) << i;
    // The top keeps its tilt.
    EXPECT_NE(f32_at(corners + game::box_corners::corner(0) + 4), f32_at(corners + game::box_corners::corner(3) + 4));
}

}  // namespace
}  // namespace face_test
