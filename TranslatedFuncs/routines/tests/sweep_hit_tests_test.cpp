// The hit tests of a sweep against faces, sphere-carried faces, cylinder sides and discs, and
// the acceptance rule they share.

#include <cmath>
#include <cstring>

#include "face_fixture.hpp"

namespace face_test {
namespace {

namespace h = game::sweep::hit;
namespace q = game::sweep::query;

// Factor on the cylinder side's inside tolerance: 1.0 accepts a start 0.5 inside a radius-1
// cylinder, 0.5 refuses it.
constexpr std::uint32_t cylinder_factor = 0x800F8B60;
// Axis point for the cylinder and disc tests. The cylinder table sets y to 123 while heights 0 to
// 2 are judged, so the height range comes from the arguments.
constexpr std::uint32_t axis = 0x80407000;
// Marks a field the call must not write.
constexpr float unset = 99.0f;

class SweepHitTest : public FaceTest {
protected:
    // Compares the query's hit slot with a face record word by word; true means the record was
    // copied whole into the query.
    bool query_holds(std::uint32_t record) {
        for (std::uint32_t at = 0; at < h::size; at += 4)
            if (u32_at(query + q::hit + at) != u32_at(record + at)) return false;
        return true;
    }
    void mark_contact(std::uint32_t record) { put_vec(record + h::contact, {unset, unset, unset}); }
};

// A floor at height 0 is crossed at start.y / (start.y - end.y), e.g. 2/4 = 0.5. The hit is taken
// only below the best fraction, for an active face (response non-zero), inside the face, with the
// start in front or just behind it. A start at -0.4 (fraction -0.2) passes and one at -0.6 (-0.3)
// fails. A start exactly on the face is refused for kinds 5 and 6 and response 7.
TEST_F(SweepHitTest, FaceAcceptanceRule) {
    struct Case {
        const char* what;
        Vec3 start, end;
        std::int32_t kind, response;
        float best;
        std::uint32_t hit;
        float t;  // the fraction the face record keeps (unset: not written)
    };
    const Case cases[] = {
        {"down through the face", {0.5f, 2, 0}, {0.5f, -2, 0}, 1, 1, 2, 1, 0.5f},
        {"start on the face", {0, 0, 0}, {0, -2, 0}, 1, 1, 2, 1, 0.0f},
        {"start on the face, response 7", {0, 0, 0}, {0, -2, 0}, 1, 7, 2, 0, 0.0f},
        {"start on the face, kind 5", {0, 0, 0}, {0, -2, 0}, 5, 1, 2, 0, 0.0f},
        {"start on the face, kind 6", {0, 0, 0}, {0, -2, 0}, 6, 1, 2, 0, 0.0f},
        {"start behind within the tolerance", {0, -0.4f, 0}, {0, -2.4f, 0}, 1, 1, 2, 1, -0.2f},
        {"start behind beyond the tolerance", {0, -0.6f, 0}, {0, -2.6f, 0}, 1, 1, 2, 0, -0.3f},
        {"fraction equal to the best", {0, 2, 0}, {0, -2, 0}, 1, 1, 0.5f, 0, 0.5f},
        {"fraction just before the best", {0, 2, 0}, {0, -2, 0}, 1, 1, 0.51f, 1, 0.5f},
        {"crossing outside the face", {3, 2, 0}, {3, -2, 0}, 1, 1, 2, 0, 0.5f},
        {"through the face from behind", {0, -2, 0}, {0, 2, 0}, 1, 1, 2, 0, 7.5f},
        {"inactive face", {0, 2, 0}, {0, -2, 0}, 1, 0, 2, 0, unset},
    };
    for (const Case& c : cases) {
        // Best fraction 2 lets any crossing within the segment compete.
        make_segment(c.start, c.end);
        put_f32(query + q::best_fraction, c.best);
        make_floor(face, 0.0f, c.kind, c.response);
        // An inactive face is refused before its fraction is written, so it keeps this mark.
        put_f32(face + h::fraction, unset);
        // The last argument is the copy flag; 1 lets the query take the face.
        call(game::sweep_face, {query, face, 1});
        EXPECT_EQ(v0(), c.hit) << c.what;
        EXPECT_FLOAT_EQ(f32_at(face + h::fraction), c.t) << c.what;
        EXPECT_EQ(query_holds(face), c.hit == 1) << c.what;
    }
    // The contact point is written before the containment check.
    make_segment({3, 2, 1}, {3, -2, 1});
    // x = 3, z = 1 lies outside the floor, yet the contact (3,0,1) is written.
    make_floor(face);
    call(game::sweep_face, {query, face, 1});
    EXPECT_EQ(v0(), 0u);
    expect_vec(face + h::contact, {3, 0, 1});
    // A single-vertex face is judged on its plane alone.
    make_face(face, {{0, 0, 0}}, {0, 1, 0});
    call(game::sweep_face, {query, face, 1});
    EXPECT_EQ(v0(), 1u);
}

// With the copy flag 0 the face still gets fraction 0.5 and contact (0,0,0). The query's hit and
// its best fraction 2 stay untouched.
TEST_F(SweepHitTest, CopyFlagDecidesWhetherTheQueryTakesTheHit) {
    make_segment({0, 2, 0}, {0, -2, 0});
    make_floor(face);
    call(game::sweep_face, {query, face, 0});
    EXPECT_EQ(v0(), 1u);
    EXPECT_FLOAT_EQ(f32_at(face + h::fraction), 0.5f);
    expect_vec(face + h::contact, {0, 0, 0});
    EXPECT_EQ(u32_at(query + q::hit + h::kind), 0u) << "the query is untouched";
    EXPECT_EQ(f32_at(query + q::best_fraction), 2.0f);
}

// A second face at the same fraction 0.5 is refused, since acceptance needs strictly less than the
// best. A floor raised to 0.4 is crossed at (2 - 0.4)/4 = 0.4 and wins.
TEST_F(SweepHitTest, EqualFractionsKeepTheObstacleTestedFirst) {
    make_segment({0, 2, 0}, {0, -2, 0});
    make_floor(face);
    make_floor(other_face);
    put_u32(face + h::object, 0x80410000);
    put_u32(other_face + h::object, 0x80420000);
    call(game::sweep_face, {query, face, 1});
    EXPECT_EQ(v0(), 1u);
    call(game::sweep_face, {query, other_face, 1});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(query + q::hit + h::object), 0x80410000u);
    // A nearer one replaces it.
    make_floor(other_face, 0.4f);
    put_u32(other_face + h::object, 0x80420000);
    call(game::sweep_face, {query, other_face, 1});
    EXPECT_EQ(v0(), 1u);
    EXPECT_TRUE(query_holds(other_face));
    EXPECT_FLOAT_EQ(f32_at(query + q::best_fraction), 0.4f);
}

TEST_F(SweepHitTest, SphereFaceShiftsTheSegmentButKeepsItsOwnFractionAndContact) {
    // Without an offset the centre's own segment is tested and the radius only widens the face.
    make_segment({1.3f, 2, 0}, {1.3f, -2, 0});
    make_floor(face);
    // Arguments: query, offset point (0 for none), radius, face, copy flag. The crossing at x =
    // 1.3 is accepted only through the radius 0.5; at 1.6 it is refused.
    set_args({query, 0, bits(0.5f), face, 1});
    call(game::sweep_sphere_face);
    EXPECT_EQ(v0(), 1u);
    EXPECT_FLOAT_EQ(f32_at(face + h::fraction), 0.5f);
    expect_vec(face + h::contact, {1.3f, 0, 0});
    EXPECT_TRUE(query_holds(face));

    // With an offset the surface is met half a radius earlier; fraction and contact belong to
    // the unshifted segment.
    make_segment({0, 2, 0}, {0, -2, 0});
    make_floor(face);
    // The shifted surface is met at y = 0.5, so the fraction is (2 - 0.5)/4 = 0.375. On the
    // unshifted segment that puts the contact at height 2 - 4 * 0.375 = 0.5.
    set_args({query, point(0, {0, 0, 0}), bits(0.5f), face, 0});
    call(game::sweep_sphere_face);
    EXPECT_EQ(v0(), 1u);
    EXPECT_FLOAT_EQ(f32_at(face + h::fraction), 0.375f);
    expect_vec(face + h::contact, {0, 0.5f, 0});
    EXPECT_EQ(u32_at(query + q::hit + h::kind), 0u);

    // Beyond the margin: refused, and the contact point is not written.
    make_segment({1.6f, 2, 0}, {1.6f, -2, 0});
    make_floor(face);
    mark_contact(face);
    set_args({query, 0, bits(0.5f), face, 1});
    call(game::sweep_sphere_face);
    EXPECT_EQ(v0(), 0u);
    expect_vec(face + h::contact, {unset, unset, unset});
}

// Arguments: query, axis, radius 1, then 2.0 and 0.0 bounding heights 0 to 2, height check, face,
// copy flag. From x = -3 the side x = -1 is met at 2/4 = 0.5. At z = 0.6 the side is at x =
// -sqrt(1 - 0.36) = -0.8, met at 2.2/4 = 0.55. A start inside at -0.5 gives -0.5/2 = -0.25,
// accepted only at factor 1. Tangent, beside, vertical and outward segments miss; heights outside
// 0 to 2 miss only when checked.
TEST_F(SweepHitTest, CylinderSideTable) {
    put_vec(axis, {0, 123, 0});
    struct Case {
        const char* what;
        Vec3 start, end;
        float tolerance_factor;
        std::uint32_t check_height;
        std::uint32_t hit;
        float t;
        Vec3 contact;
    };
    const Case cases[] = {
        {"straight at the axis", {-3, 1, 0}, {1, 1, 0}, 1, 1, 1, 0.5f, {-1, 1, 0}},
        {"off centre", {-3, 1, 0.6f}, {1, 1, 0.6f}, 1, 1, 1, 0.55f, {-0.8f, 1, 0.6f}},
        {"purely vertical", {-0.5f, 3, 0}, {-0.5f, -3, 0}, 1, 1, 0, 0, {}},
        {"heading away", {-3, 1, 0}, {-5, 1, 0}, 1, 1, 0, 0, {}},
        {"grazing", {-3, 1, 1}, {3, 1, 1}, 1, 1, 0, 0, {}},
        {"beside it", {-3, 1, 1.5f}, {3, 1, 1.5f}, 1, 1, 0, 0, {}},
        {"start inside, within the tolerance", {-0.5f, 1, 0}, {1.5f, 1, 0}, 1, 1, 1, -0.25f, {-1, 1, 0}},
        {"start inside, beyond the tolerance", {-0.5f, 1, 0}, {1.5f, 1, 0}, 0.5f, 1, 0, 0, {}},
        {"above the top", {-3, 3, 0}, {1, 3, 0}, 1, 1, 0, 0, {}},
        {"above the top, unchecked", {-3, 3, 0}, {1, 3, 0}, 1, 0, 1, 0.5f, {-1, 3, 0}},
        {"on the top", {-3, 2, 0}, {1, 2, 0}, 1, 1, 1, 0.5f, {-1, 2, 0}},
        {"on the bottom", {-3, 0, 0}, {1, 0, 0}, 1, 1, 1, 0.5f, {-1, 0, 0}},
        {"below the bottom", {-3, -0.1f, 0}, {1, -0.1f, 0}, 1, 1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        make_segment(c.start, c.end);
        put_f32(cylinder_factor, c.tolerance_factor);
        make_floor(face);
        set_args({query, axis, bits(1.0f), bits(2.0f), bits(0.0f), c.check_height, face, 1});
        call(game::sweep_cylinder_side);
        EXPECT_EQ(v0(), c.hit) << c.what;
        // A refused side leaves the query's hit kind at 0.
        if (c.hit == 0) {
            EXPECT_EQ(u32_at(query + q::hit + h::kind), 0u) << c.what;
            continue;
        }
        EXPECT_NEAR(f32_at(face + h::fraction), c.t, 1e-5f) << c.what;
        expect_vec(face + h::contact, c.contact, c.what);
        // The copied hit is a one-vertex face at the contact, its normal away from the axis
        // with the length of the radius.
        EXPECT_EQ(u32_at(face + h::vertex_count), 1u) << c.what;
        expect_vec(face + h::vertex(0), c.contact, c.what);
        // The axis sits at x = 0, z = 0, so the normal is the contact's horizontal part, of length
        // 1, the radius.
        expect_vec(face + h::normal, {c.contact.x, 0, c.contact.z}, c.what);
        EXPECT_TRUE(query_holds(face)) << c.what;
    }
    // Without the copy flag the face's vertices and normal stay as they were.
    make_segment({-3, 1, 0}, {1, 1, 0});
    put_f32(cylinder_factor, 1.0f);
    make_floor(face);
    set_args({query, axis, bits(1.0f), bits(2.0f), bits(0.0f), 1, face, 0});
    call(game::sweep_cylinder_side);
    EXPECT_EQ(v0(), 1u);
    // The floor's four vertices and up normal remain; the one-vertex face is built only when
    // copying.
    EXPECT_EQ(u32_at(face + h::vertex_count), 4u);
    expect_vec(face + h::normal, {0, 1, 0});
    EXPECT_EQ(u32_at(query + q::hit + h::kind), 0u);
}

// Arguments: query, face, axis, radius, copy flag. The floor at height 2 is crossed at y = 2, and
// the crossing must lie within radius 1 of the axis in x and z. The rim at distance 1 counts;
// (0.9, 0.9), about 1.27 away, does not though it is on the face. The contact is written either
// way.
TEST_F(SweepHitTest, DiscFaceCountsOnlyCrossingsWithinTheDisc) {
    put_vec(axis, {0, -40, 0});
    struct Case {
        const char* what;
        float x, z;
        std::uint32_t hit;
    };
    const Case cases[] = {
        {"centre", 0, 0, 1},
        {"on the rim", 1, 0, 1},
        {"inside the face, outside the disc", 0.9f, 0.9f, 0},
    };
    for (const Case& c : cases) {
        make_segment({c.x, 4, c.z}, {c.x, 0, c.z});
        make_floor(face, 2.0f);
        set_args({query, face, axis, bits(1.0f), 1});
        call(game::sweep_disc_face);
        EXPECT_EQ(v0(), c.hit) << c.what;
        EXPECT_EQ(query_holds(face), c.hit == 1) << c.what;
        expect_vec(face + h::contact, {c.x, 2, c.z}, c.what);
    }
    // The disc's test follows the shared rule: a face crossed from behind is no hit.
    make_segment({0, 0, 0}, {0, 4, 0});
    make_floor(face, 2.0f);
    set_args({query, face, axis, bits(1.0f), 1});
    call(game::sweep_disc_face);
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
}  // namespace face_test
