// The collision-mesh face tests: crossings from the distances to the published group plane,
// the shared acceptance rule, and containment with the mesh family's own band constant.

#include <cmath>

#include "face_fixture.hpp"

namespace face_test {
namespace {

namespace h = game::sweep::hit;
namespace q = game::sweep::query;

constexpr std::uint32_t group_plane = 0x80127400;
constexpr std::uint32_t end_tolerance = 0x801273F0;
constexpr std::uint32_t segment_lowest_start = 0x800F8C64, segment_level_fraction = 0x800F8C68;
constexpr std::uint32_t segment_factor = 0x800F8C6C;
constexpr std::uint32_t sphere_lowest_start = 0x800F8C58, sphere_level_fraction = 0x800F8C5C;
constexpr std::uint32_t sphere_factor = 0x800F8C60;
constexpr std::uint32_t mesh_band_end = 0x800F8C70;

class MeshFaceTest : public FaceTest {
protected:
    void SetUp() override {
        FaceTest::SetUp();
        put_f32(group_plane, 0.0f);
        put_f32(end_tolerance, 0.5f);
        put_f32(segment_lowest_start, -1.0f);
        put_f32(segment_level_fraction, 3.0f);
        put_f32(segment_factor, 1.0f);
        put_f32(sphere_lowest_start, -1.0f);
        put_f32(sphere_level_fraction, 3.0f);
        put_f32(sphere_factor, 1.0f);
        put_f32(mesh_band_end, 1.0f);
        put_f32(band_edge_end, 5.0f);  // the other family's band, which the mesh tests never read
    }
};

TEST_F(MeshFaceTest, SegmentCrossingsComeFromDistancesToTheGroupPlane) {
    struct Case {
        const char* what;
        Vec3 start, end;
        float plane;
        std::int32_t response;
        std::uint32_t accepted;
        float t;  // NAN: no fraction written
    };
    const Case cases[] = {
        {"down through the plane", {0, 2, 0}, {0, -2, 0}, 0.0f, 1, 1, 0.5f},
        {"the group's plane, not the face's vertices", {0, 3, 0}, {0, -1, 0}, 1.0f, 1, 1, 0.5f},
        {"end in front within the tolerance: t above 1", {0, 2, 0}, {0, 0.4f, 0}, 0.0f, 1, 1, 1.25f},
        {"end in front beyond the tolerance", {0, 2, 0}, {0, 0.6f, 0}, 0.0f, 1, 0, NAN},
        {"start too far behind", {0, -1.5f, 0}, {0, -3, 0}, 0.0f, 1, 0, NAN},
        {"moving away from the plane", {0, -0.5f, 0}, {0, 0.2f, 0}, 0.0f, 1, 0, NAN},
        {"equal distances: the level fraction", {-0.5f, 0.2f, 0}, {0.5f, 0.2f, 0}, 0.0f, 1, 0, 3.0f},
        {"start on the plane", {0, 0, 0}, {0, -2, 0}, 0.0f, 1, 1, 0.0f},
        {"start on the plane, pass-through response", {0, 0, 0}, {0, -2, 0}, 0.0f, 7, 0, 0.0f},
        {"inactive face", {0, 2, 0}, {0, -2, 0}, 0.0f, 0, 0, NAN},
    };
    for (const Case& c : cases) {
        make_floor(face, 0.0f, 1, c.response);
        put_f32(face + h::fraction, 99.0f);
        put_f32(group_plane, c.plane);
        make_segment(c.start, c.end);
        call(game::sweep_mesh_seg_face, {query, face, 1});
        EXPECT_EQ(v0(), c.accepted) << c.what;
        EXPECT_FLOAT_EQ(f32_at(face + h::fraction), std::isnan(c.t) ? 99.0f : c.t) << c.what;
        EXPECT_EQ(u32_at(query + q::hit + h::kind), c.accepted) << c.what << ": copied only when accepted";
    }
}

TEST_F(MeshFaceTest, SegmentTestAcceptsByTheSharedRule) {
    make_floor(face);
    // Behind the start within the tolerance (0.5 x 1 along a segment of length 4).
    make_segment({0, -0.1f, 0}, {0, -4.1f, 0});
    call(game::sweep_mesh_seg_face, {query, face, 0});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(query + q::hit + h::kind), 0u) << "no copy without the flag";
    // Further behind than the tolerance allows.
    make_segment({0, -0.2f, 0}, {0, -0.4f, 0});
    put_f32(query + q::length, 10.0f);
    call(game::sweep_mesh_seg_face, {query, face, 0});
    EXPECT_EQ(v0(), 0u);
    // Kinds 5 and 6 take no start tolerance.
    make_floor(face, 0.0f, 5);
    make_segment({0, 0, 0}, {0, -2, 0});
    call(game::sweep_mesh_seg_face, {query, face, 0});
    EXPECT_EQ(v0(), 0u);
    // Not before the best hit.
    make_floor(face);
    make_segment({0, 2, 0}, {0, -2, 0});
    put_f32(query + q::best_fraction, 0.5f);
    call(game::sweep_mesh_seg_face, {query, face, 0});
    EXPECT_EQ(v0(), 0u);
    // Outside the face: the contact point is written, the hit refused.
    make_segment({3, 2, 0}, {3, -2, 0});
    call(game::sweep_mesh_seg_face, {query, face, 1});
    EXPECT_EQ(v0(), 0u);
    expect_vec(face + h::contact, {3, 0, 0});
    // Inside: the contact point and the whole record go to the query.
    make_segment({0.5f, 2, 0}, {0.5f, -2, 0});
    call(game::sweep_mesh_seg_face, {query, face, 1});
    EXPECT_EQ(v0(), 1u);
    expect_vec(face + h::contact, {0.5f, 0, 0});
    expect_vec(query + q::hit + h::contact, {0.5f, 0, 0});
    EXPECT_FLOAT_EQ(f32_at(query + q::best_fraction), 0.5f);
}

TEST_F(MeshFaceTest, SphereTestShiftsTheSegmentAndKeepsTheContactOnTheUnshiftedOne) {
    make_floor(face);
    // A sphere of radius 1 whose centre sits 1 above the segment: its lowest point is the
    // segment shifted by (0, 1, 0) - 1 x normal, i.e. unshifted.
    const std::uint32_t offset = point(3, {0, 1, 0});
    make_segment({0, 2, 0}, {0, -2, 0});
    call(game::sweep_mesh_sphere_face, {query, offset, bits(1.0f), face, 1});
    EXPECT_EQ(v0(), 1u);
    EXPECT_FLOAT_EQ(f32_at(face + h::fraction), 0.5f);
    // Without an offset the segment itself is tested.
    make_segment({0, 3, 0}, {0, -1, 0});
    call(game::sweep_mesh_sphere_face, {query, 0, bits(1.0f), face, 1});
    EXPECT_EQ(v0(), 1u);
    EXPECT_FLOAT_EQ(f32_at(face + h::fraction), 0.75f);
    expect_vec(face + h::contact, {0, 0, 0});
    // The touching point is forgiven within the radius of an edge: x = 1.5 lies 0.5 beyond.
    make_segment({1.5f, 2, 0}, {1.5f, -2, 0});
    call(game::sweep_mesh_sphere_face, {query, 0, bits(1.0f), face, 0});
    EXPECT_EQ(v0(), 1u);
    make_segment({2.5f, 2, 0}, {2.5f, -2, 0});
    put_vec(face + h::contact, {9, 9, 9});
    call(game::sweep_mesh_sphere_face, {query, 0, bits(1.0f), face, 0});
    EXPECT_EQ(v0(), 0u);
    expect_vec(face + h::contact, {9, 9, 9}, "no contact point for a refused sphere");
    // Its own start limit: a start 1.2 behind the plane is refused by the sphere's -1.
    make_segment({0, -1.2f, 0}, {0, -3, 0});
    call(game::sweep_mesh_sphere_face, {query, 0, bits(1.0f), face, 0});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(MeshFaceTest, ContainmentOfTheMeshFamily) {
    make_floor(face);
    call(game::coll_mesh_face_contains, {face, point(0, {0.5f, 0, 0.5f})});
    EXPECT_EQ(v0(), 1u);
    call(game::coll_mesh_face_contains, {face, point(0, {1.01f, 0, 0})});
    EXPECT_EQ(v0(), 0u);
    for (std::uint32_t n : {0u, 1u}) {
        put_u32(face + h::vertex_count, n);
        call(game::coll_mesh_face_contains, {face, point(0, {50, 0, 50})});
        EXPECT_EQ(v0(), 1u) << n;
    }
    // The band along an edge's line ends at the family's constant plus radius / |e|: beyond the
    // corner (-1, 0, 1) the point lies at parameter 1.025 of the edge from (1, 0, 1).
    make_floor(face);
    const std::uint32_t p = point(0, {-1.05f, 0, 1.05f});
    put_f32(mesh_band_end, 0.9f);
    call(game::coll_mesh_face_contains_margin, {face, p, bits(0.15f)});
    EXPECT_EQ(v0(), 0u) << "1.025 lies past 0.9 + 0.15 / 2";
    call(game::coll_face_contains_margin, {face, p, bits(0.15f)});
    EXPECT_EQ(v0(), 1u) << "the other family reads its own band";
    put_f32(mesh_band_end, 1.0f);
    call(game::coll_mesh_face_contains_margin, {face, p, bits(0.15f)});
    EXPECT_EQ(v0(), 1u);
}

}  // namespace
}  // namespace face_test
