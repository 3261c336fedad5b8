// Level triangles against a sweep: display-list triangles made world-space contacts and
// classified (floor, ceiling, wall, special surfaces) before the segment or the sphere column
// meets them, and the floor triangle of the mover's region.

#include <array>
#include <optional>
#include <vector>

#include "level_fixture.hpp"

namespace routines_test {
namespace {

// The element record holds a 4x4 matrix at +0x70, filled as the identity in SetUp; +0xA0 is its
// translation row.
constexpr std::uint32_t element = 0x80430000;
// Three 32-byte cache entries, one per vertex: look-at-frame x and y at +0 and +4, the source's
// address at +0x1C.
constexpr std::uint32_t cache = 0x80440000;
constexpr std::uint32_t sources = 0x80450000;
// Three words, each pointing at a cache entry.
constexpr std::uint32_t triangle = 0x80460000;

using Source = std::array<std::int16_t, 3>;
// Each triangle's source vertices: ceiling_tri is floor_tri reversed so its normal flips, wall_tri
// lies in the z 0 plane, and line_tri's points are collinear, which gives a zero normal.
constexpr std::array<Source, 3> floor_tri{{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}};
constexpr std::array<Source, 3> ceiling_tri{{{10, 0, 10}, {10, 0, 0}, {0, 0, 0}}};
constexpr std::array<Source, 3> wall_tri{{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}};
constexpr std::array<Source, 3> line_tri{{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}};

// One call to either face test, with the contact's fields read at the moment of the call.
struct FaceCall {
    std::string test;
    std::uint32_t kind;
    std::uint32_t response;
    float damping;
    std::optional<float> offset_y;  // sphere tests: the offset's y, none for no offset
    float y0;                        // the contact's first vertex y
};

class LevelTriangleTest : public LevelSweepTest {
protected:
    void SetUp() override {
        LevelSweepTest::SetUp();
        put_f32(0x800F8C44, 1.0f);  // normal length
        put_f32(0x800F8C48, 0.5f);  // facing down: a wall while -ny is below
        put_f32(0x800F8C4C, 0.7f);  // facing up: a wall while ny is below
        put_u8(filter + 5, 2);      // wall response
        put_u8(filter + 6, 3);      // floor response
        // Damping: 0.25 for floors and ceilings, 0.75 for the special surfaces and the region
        // triangle.
        put_f32(filter + 0x10, 0.25f);
        put_f32(filter + 0x18, 0.75f);
        put_u32(context + lv::element, element);
        put_u32(context + lv::sphere_count, 1);
        // With radius 1 and spacing 2, the spheres' offsets rise as 1, 3, 5, as the sphere-column
        // cases expect.
        put_f32(context + lv::sphere_spacing, 2.0f);
        // Entries 0, 5, 10 and 15 are set to 1, an identity matrix; the translation written next
        // moves source (0, 0, 0) to world (100, 0, 0).
        for (std::uint32_t i = 0; i < 16; ++i) put_f32(element + 0x70 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
        put_vec(element + 0xA0, {100, 0, 0});
        make_query({0, 5, 0}, {0, -5, 0});
        // Each face test returns a running count, so the routine's v0 tells how many tests ran
        // when it passes on the last result.
        fake(game::sweep_face, [this](std::uint8_t*, MipsContext* c) {
            record("segment", vexo::arg_u32(c, 1), std::nullopt);
            EXPECT_EQ(vexo::arg_u32(c, 2), 1u);
            vexo::return_s32(c, static_cast<std::int32_t>(++result));
        });
        // An offset argument of 0 is recorded as no offset; otherwise its y at +4 is recorded,
        // which tells which sphere of the column was tested.
        fake(game::sweep_sphere_face, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t offset = vexo::arg_u32(c, 1);
            EXPECT_FLOAT_EQ(game::math::float_arg(c, 2), f32_at(query + sq::shape_a));
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 0), 1u);
            record("sphere", vexo::arg_u32(c, 3), offset == 0 ? std::nullopt : std::optional<float>(f32_at(offset + 4)));
            vexo::return_s32(c, static_cast<std::int32_t>(++result));
        });
    }

    void record(const char* test, std::uint32_t contact, std::optional<float> offset_y) {
        last_contact = contact;
        calls.push_back({test, u32_at(contact + sh::kind), u32_at(contact + sh::response), f32_at(contact + sh::damping),
                         offset_y, f32_at(contact + sh::vertex(0) + 4)});
        contact_normal = vec_at(contact + sh::normal);
        contact_vertices = {vec_at(contact + sh::vertex(0)), vec_at(contact + sh::vertex(1)), vec_at(contact + sh::vertex(2))};
        contact_words = {u32_at(contact + sh::material), u32_at(contact + sh::surface_flags),
                         u32_at(contact + sh::vertex_count), u32_at(contact + sh::object), u32_at(contact + sh::element)};
    }

    // The triangle's sources, and its look-at-frame winding: front-facing unless `winding`
    // says otherwise (+1 back-facing, 0 edge-on).
    void make_triangle(const std::array<Source, 3>& tri, int winding = -1) {
        // Culling goes by this look-at-frame winding, not the world normal: back swaps the last
        // two points of front, and edge's points are collinear.
        const std::array<std::array<float, 2>, 3> front{{{0, 0}, {0, 1}, {1, 0}}};
        const std::array<std::array<float, 2>, 3> back{{{0, 0}, {1, 0}, {0, 1}}};
        const std::array<std::array<float, 2>, 3> edge{{{0, 0}, {1, 1}, {2, 2}}};
        const auto& xy = winding < 0 ? front : winding > 0 ? back : edge;
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint32_t entry = cache + 32 * k;
            const std::uint32_t source = sources + 16 * k;
            put_f32(entry, xy[k][0]);
            put_f32(entry + 4, xy[k][1]);
            put_u32(entry + 0x1C, source);
            for (std::uint32_t a = 0; a < 3; ++a) put_u16(source + 2 * a, static_cast<std::uint16_t>(tri[k][a]));
            put_u32(triangle + 4 * k, entry);
        }
    }

    // Resets the record and the counter, builds a front-facing triangle, sets the class code and
    // returns the routine's v0.
    std::uint32_t run(const std::array<Source, 3>& tri, std::int32_t code = 0) {
        calls.clear();
        result = 0;
        make_triangle(tri);
        put_u32(context + lv::class_code, static_cast<std::uint32_t>(code));
        call(game::sweep_dlist_tri, {context, triangle});
        return v0();
    }

    std::vector<FaceCall> calls;
    std::uint32_t result = 0;
    std::uint32_t last_contact = 0;
    Vec contact_normal{};
    std::array<Vec, 3> contact_vertices{};
    std::array<std::uint32_t, 5> contact_words{};
};

TEST_F(LevelTriangleTest, BackFacingAndEdgeOnTrianglesAreNotTested) {
    for (int winding : {1, 0}) {
        make_triangle(floor_tri, winding);
        call(game::sweep_dlist_tri, {context, triangle});
        EXPECT_EQ(v0(), 0u) << winding;
        EXPECT_TRUE(calls.empty()) << winding;
    }
}

TEST_F(LevelTriangleTest, TheContactIsTheWorldTriangleWithItsUnitNormal) {
    put_u32(context + lv::surface_flags, 0x10000004);
    // Class code 4 shows up as the contact's material word, next to the surface flags, a vertex
    // count of 3, the element, and all ones in the last word.
    EXPECT_EQ(run(floor_tri, 4), 1u) << "the segment test's result";
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(contact_vertices[0], (Vec{100, 0, 0}));
    EXPECT_EQ(contact_vertices[1], (Vec{110, 0, 0}));
    EXPECT_EQ(contact_vertices[2], (Vec{110, 0, 10}));
    EXPECT_EQ(contact_normal, (Vec{0, 1, 0}));
    EXPECT_EQ(contact_words, (std::array<std::uint32_t, 5>{4, 0x10000004, 3, element, 0xFFFFFFFFu}));
}

TEST_F(LevelTriangleTest, SurfacesAreClassifiedBySlope) {
    struct Case {
        const char* what;
        std::array<Source, 3> tri;
        std::uint32_t surface_flags, move_flags;
        std::uint32_t kind, response;
        float damping;
    };
    // Surface flag 0x10000000 turns a wall into kind 4 unless the query's move flag 0x1000 is set.
    const Case cases[] = {
        {"floor", floor_tri, 0, 0, 1, 3, 0.25f},
        {"ceiling", ceiling_tri, 0, 0, 2, 3, 0.25f},
        {"wall", wall_tri, 0, 0, 3, 2, 0.0f},
        {"wall that cannot be stepped", wall_tri, 0x10000000, 0, 4, 2, 0.0f},
        {"plain walls for this query", wall_tri, 0x10000000, 0x1000, 3, 2, 0.0f},
        {"degenerate: zero normal, a wall", line_tri, 0, 0, 3, 2, 0.0f},
    };
    for (const Case& c : cases) {
        put_u32(context + lv::surface_flags, c.surface_flags);
        put_u32(query + sq::move_flags, c.move_flags);
        run(c.tri);
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(calls[0].kind, c.kind) << c.what;
        EXPECT_EQ(calls[0].response, c.response) << c.what;
        EXPECT_FLOAT_EQ(calls[0].damping, c.damping) << c.what;
    }
    EXPECT_EQ(contact_normal, (Vec{0, 0, 0})) << "a degenerate triangle keeps its zero normal";

    // Slopes at the limits: a face up at ny = 0.6 is a wall, one down at ny = -0.6 a ceiling.
    const std::array<Source, 3> up_06{{{10, 8, -6}, {10, 0, 0}, {0, 0, 0}}};
    run(up_06);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(contact_normal.y, 0.6f, 1e-6f);
    EXPECT_EQ(calls[0].kind, 3u);
    const std::array<Source, 3> down_06{{{0, 0, 0}, {10, 0, 0}, {10, 8, -6}}};
    run(down_06);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(contact_normal.y, -0.6f, 1e-6f);
    EXPECT_EQ(calls[0].kind, 2u);
}

TEST_F(LevelTriangleTest, EachSphereOfTheColumnMeetsItsOwnSurfaces) {
    struct Case {
        std::uint32_t n;
        std::array<Source, 3> tri;
        std::vector<float> offsets;  // the offsets' y of the spheres tested, lowest first
    };
    // Floors go only to the lowest sphere and ceilings only to the highest, which is why a single
    // sphere skips ceilings; walls go to every sphere.
    const Case cases[] = {
        {1, floor_tri, {1}},   {1, ceiling_tri, {}},     {1, wall_tri, {1}},
        {3, floor_tri, {1}},   {3, ceiling_tri, {5}},    {3, wall_tri, {1, 3, 5}},
        {2, ceiling_tri, {3}}, {2, floor_tri, {1}},
    };
    make_query({0, 5, 0}, {0, -5, 0}, 1.0f);
    for (const Case& c : cases) {
        put_u32(context + lv::sphere_count, c.n);
        const std::uint32_t v = run(c.tri);
        std::vector<float> offsets;
        for (const FaceCall& call : calls) {
            EXPECT_EQ(call.test, "sphere");
            offsets.push_back(call.offset_y.value_or(-1.0f));
        }
        EXPECT_EQ(offsets, c.offsets) << c.n << " spheres, kind " << (calls.empty() ? 0 : calls[0].kind);
        EXPECT_EQ(v, static_cast<std::uint32_t>(c.offsets.size())) << "the last test's result";
    }
    // A body radius alone also sends the triangle to the column.
    make_query({0, 5, 0}, {0, -5, 0}, 0.0f, 1.0f);
    put_u32(context + lv::sphere_count, 1);
    run(floor_tri);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].test, "sphere");
}

TEST_F(LevelTriangleTest, SpecialSurfacesAreCommittedTwice) {
    // The sphere call of a special surface has its vertices raised by this height, so y 0 becomes
    // 0.5.
    put_f32(query + sq::wall_height, 0.5f);
    // Class codes 1, 7 and 8 are special surfaces; they are tested only with filter flag 0x8 set
    // and 0x80000 clear.
    for (std::int32_t code : {1, 7, 8}) {
        put_u32(filter, 0);
        run(floor_tri, code);
        EXPECT_TRUE(calls.empty()) << "without filter flag 0x8: " << code;
        put_u32(filter, 0x8 | 0x80000);
        run(floor_tri, code);
        EXPECT_TRUE(calls.empty()) << "with filter flag 0x80000: " << code;

        put_u32(filter, 0x8);
        EXPECT_EQ(run(floor_tri, code), 2u);
        ASSERT_EQ(calls.size(), 2u) << code;
        EXPECT_EQ(calls[0].test, "segment");
        EXPECT_EQ(calls[0].kind, 6u);
        EXPECT_EQ(calls[0].response, 7u);
        EXPECT_FLOAT_EQ(calls[0].damping, 0.75f);
        EXPECT_FLOAT_EQ(calls[0].y0, 0.0f);
        EXPECT_EQ(calls[1].test, "sphere");
        EXPECT_EQ(calls[1].offset_y, std::nullopt);
        EXPECT_EQ(calls[1].kind, 5u);
        EXPECT_EQ(calls[1].response, 3u);
        EXPECT_FLOAT_EQ(calls[1].y0, 0.5f) << "raised for the sphere test";
    }
    // Filter flag 0x100000 changes the sphere call's response from 3 to 7.
    put_u32(filter, 0x8 | 0x100000);
    run(floor_tri, 7);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].response, 7u);
    // A vertical special surface is not raised.
    put_u32(filter, 0x8);
    run(wall_tri, 1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FLOAT_EQ(calls[1].y0, 0.0f);
}

class RegionTriangleTest : public LevelTriangleTest {
protected:
    static constexpr std::uint32_t region_triangle = 0x80470000;
    static constexpr std::uint32_t vertex_records = 0x80470100;
    static constexpr std::uint32_t region = 0x80480000;

    void SetUp() override {
        LevelTriangleTest::SetUp();
        put_f32(0x800F8C00, 1.0f);  // the face normal's length
        put_f32(0x800F8C80, 0.5f);  // floor-like above this ny
        // The region's floor triangle; wall_height 2 raises its height-3 corners to the y of 5
        // checked below.
        put_u32(query + sq::floor_triangle, region_triangle);
        put_f32(query + sq::wall_height, 2.0f);
        put_u32(filter, 0x8);
        // The region lookup must get the world and the query's triangle; a region_found of 0
        // stands for no region record.
        fake(game::scene_rec136_get, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), world);
            EXPECT_EQ(vexo::arg_u32(c, 1), region_triangle);
            vexo::return_s32(c, static_cast<std::int32_t>(region_found));
        });
    }

    // Records 0, 1, 2: (x, z, height).
    void make_region_triangle(std::array<Vec, 3> corners) {
        for (std::uint32_t j = 0; j < 3; ++j) {
            const std::uint32_t v = vertex_records + 16 * j;
            put_f32(v, corners[j].x);
            put_f32(v + 8, corners[j].z);
            put_f32(v + 12, corners[j].y);
            put_u32(region_triangle + 4 + 4 * j, v);
        }
    }

    std::uint32_t region_found = region;
};

TEST_F(RegionTriangleTest, TheRegionTriangleIsTestedWhenFloorLike) {
    make_region_triangle({Vec{1, 3, 1}, Vec{1, 3, 0}, Vec{0, 3, 0}});
    struct Case {
        std::uint32_t flags;
        std::uint16_t flags_b;
        std::uint32_t material;
    };
    // The region's word +0x48 and halfword +0x56 pick the material: 1 by default, 8 with 0x80 in
    // the halfword, 7 when 0x400000 is set as well.
    for (const Case& c : {Case{0, 0, 1}, Case{0, 0x80, 8}, Case{0x400000, 0x80, 7}}) {
        calls.clear();
        put_u32(region + 0x48, c.flags);
        put_u16(region + 0x56, c.flags_b);
        call(game::sweep_scene_tri, {query});
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].test, "segment");
        EXPECT_EQ(calls[0].kind, 5u);
        EXPECT_EQ(calls[0].response, 3u);
        EXPECT_FLOAT_EQ(calls[0].damping, 0.75f);
        EXPECT_EQ(contact_words, (std::array<std::uint32_t, 5>{c.material, 0, 3, 0, 0xFFFFFFFFu}));
        // The contact lists the corners in reverse, so the last corner (0, 3, 0), raised by 2,
        // comes first.
        EXPECT_EQ(contact_vertices[0], (Vec{0, 5, 0})) << "reversed and raised";
        EXPECT_EQ(contact_vertices[2], (Vec{1, 5, 1}));
    }

    // Steep, filtered out, or without a triangle or region record: nothing is tested.
    const auto nothing = [&](const char* what) {
        calls.clear();
        call(game::sweep_scene_tri, {query});
        EXPECT_TRUE(calls.empty()) << what;
    };
    put_u32(filter, 0x8 | 0x100000);
    nothing("filter flag 0x100000");
    put_u32(filter, 0);
    nothing("no filter flag 0x8");
    put_u32(filter, 0x8);
    // Raising one corner to 13 tilts the face until its normal's y falls under the 0.5 limit, so
    // it is no longer floor-like.
    make_region_triangle({Vec{1, 3, 1}, Vec{1, 3, 0}, Vec{0, 13, 0}});
    nothing("a steep triangle");
    region_found = 0;
    nothing("no region record");
    put_u32(query + sq::floor_triangle, 0);
    nothing("no triangle");
}

}  // namespace
}  // namespace routines_test
