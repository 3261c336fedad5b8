// The world-space collision mesh of a level model: the build from the source mesh (vertices,
// face and group bounds, planes), the loads of the source, and the cached copy.

#include <map>
#include <vector>

#include "../collision_mesh_records.hpp"
#include "level_fixture.hpp"
#include "testkit/level_geometry.hpp"

namespace routines_test {
namespace {

namespace cm = game::coll_mesh;

// Fixed addresses in the emulated memory: source_word is where the builder finds the source
// handle, record is the model record, and each handle is a two-word record whose first word points
// at its data and whose second holds its byte size, as put_handle and the check on copy_handle + 4
// show.
constexpr std::uint32_t source_word = 0x80127410;
constexpr std::uint32_t record = 0x80420000;
constexpr std::uint32_t source_handle = 0x80480000;
constexpr std::uint32_t source_data = 0x80500000;
constexpr std::uint32_t copy_handle = 0x80480100;
constexpr std::uint32_t copy_data = 0x80600000;
constexpr std::uint32_t slot = 0x80480200;

// One faked routine call, by name and arguments, so that a whole sequence of calls can be compared
// with a single == on the vectors.
struct Call {
    std::string name;
    std::vector<std::uint32_t> args;
    bool operator==(const Call&) const = default;
};

class CollisionMeshTest : public LevelSweepTest {
protected:
    void SetUp() override {
        LevelSweepTest::SetUp();
        // The build reads these four floats, and the tests' expected values follow from them, e.g.
        // a face centre is the sum of its three corners times 1/3.
        put_f32(0x800F8CC0, 1.0f / 3.0f);  // face centre factor
        put_f32(0x800F8CC4, 1.0f);         // normal length
        put_f32(0x800F8CC8, 3.0f);         // group divisor per face
        put_f32(0x800F8CCC, 0.5f);         // face radius margin
        // The placement: identity axes, translation (1, 2, 3).
        for (std::uint32_t i = 0; i < 16; ++i) put_f32(record + 0x70 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
        // With identity axes at record + 0x70, the placement reduces to adding (1, 2, 3) to each
        // stored vertex.
        put_vec(record + 0xA0, {1, 2, 3});
        // The allocator fake logs its three arguments. On success it points copy_handle's data
        // word at copy_data, so the build writes its copy there, and returns copy_handle. With
        // alloc_fails set it returns 0 instead.
        fake(game::mem_alloc_block, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back({"alloc", {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)}});
            if (alloc_fails) {
                vexo::return_s32(c, 0);
                return;
            }
            put_u32(copy_handle, copy_data);
            vexo::return_s32(c, static_cast<std::int32_t>(copy_handle));
        });
        // Logged as "slot": the build hands the slot and the built handle, or 0 when the
        // allocation failed, to this routine.
        fake(game::mem_pair_release, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back({"slot", {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)}});
        });
        // Frees are only logged; the cache test expects the source handle to be freed after the
        // derived mesh is made.
        fake(game::mem_free_block, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back({"free", {vexo::arg_u32(c, 0)}});
        });
    }

    // The source mesh of world-space vertices, stored relative to the placement.
    std::uint32_t install_source(testkit::CollisionMesh mesh) {
        // Subtracting the placement's translation means the build, which adds it back, should
        // reproduce the given world coordinates, e.g. (-3.6, 2, 0) is stored as (-4.6, 0, -3).
        for (auto& v : mesh.vertices) v = {v[0] - 1, v[1] - 2, v[2] - 3};
        const testkit::LevelBytes bytes = testkit::collision_mesh_item(mesh);
        install(source_data, bytes);
        put_handle(source_handle, source_data, static_cast<std::uint32_t>(bytes.size()));
        // The build reaches the source only through this word, so it must point at the handle
        // before coll_mesh_build runs.
        put_u32(source_word, source_handle);
        // The byte size is returned because the build allocates a copy of exactly this many bytes.
        return static_cast<std::uint32_t>(bytes.size());
    }

    // An item starts with a count word followed by a table of byte offsets at +4, so chunk i lies
    // at data plus the offset stored in entry i.
    std::uint32_t chunk(std::uint32_t data, std::uint32_t i) { return data + u32_at(data + 4 + 4 * i); }
    std::uint32_t group(std::uint32_t g) { return chunk(copy_data, cm::chunk::groups) + cm::group::size * g; }
    std::uint32_t face(std::uint32_t f) { return chunk(copy_data, cm::chunk::faces) + cm::face::size * f; }
    // Face centres and radii are stored as signed 16-bit values, so they are read back with their
    // sign.
    std::int16_t s16_at(std::uint32_t at) { return static_cast<std::int16_t>(u16_at(at)); }
    static void expect_near(Vec got, Vec want, const char* what = "") {
        EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
        EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
        EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
    }

    std::vector<Call> calls;
    // When set, the allocator fake returns 0, letting a test drive the build's no-block path.
    bool alloc_fails = false;
};

TEST_F(CollisionMeshTest, TheBuildMovesTheVerticesAndBoundsFacesAndGroups) {
    testkit::CollisionMesh mesh;
    mesh.vertices = {
        {-3.6f, 2, 0}, {-2.4f, 2, 0}, {-2.1f, 2, 1},  // face 0: up, centre x -2.7
        {0, 5, 0},     {1, 5, 0},     {1, 5, 1},      // face 1: up, plane 5
        {2, 0, 0},     {0, 0, 0},     {3, 0, 0},      // faces 2 (one point) and 3 (a line)
    };
    // Five groups, one for each case below: a plain face, no faces, a plane shared with the
    // faceless group, degenerate faces, and index edges.
    mesh.groups.resize(5);
    mesh.groups[0].faces = {{{0, 1, 2}}};
    mesh.groups[1].centre = {7, 7, 7};  // no faces: keeps these
    mesh.groups[1].radius = 7;
    mesh.groups[2].faces = {{{3, 4, 5}}};
    mesh.groups[3].faces = {{{6, 6, 6}}, {{7, 7, 8}}};
    // The last index of the vertex chunk is good; one past it leaves the face untouched.
    mesh.groups[4].faces = {{{8, 8, 6}}, {{0, 1, 9}, 0, {99, 99, 99}, 99}};
    const std::uint32_t size = install_source(mesh);

    call(game::coll_mesh_build, {record, slot});
    // The build allocates a block the size of the source, then passes the slot together with the
    // new handle, and no other faked routine is called.
    EXPECT_EQ(calls, (std::vector<Call>{{"alloc", {size, 0, 0x800F8CAC}}, {"slot", {slot, copy_handle}}}));
    EXPECT_EQ(u32_at(copy_handle + 4), size);
    const std::uint32_t verts = chunk(copy_data, cm::chunk::vertices);
    expect_near(vec_at(verts), {-3.6f, 2, 0}, "vertices are in world space");
    // Vertex 8 sits 12 bytes times 8 past the first one, since each vertex is three floats; it too
    // is back in world space.
    expect_near(vec_at(verts + 12 * 8), {3, 0, 0});
    // The first source vertex still holds its stored relative value, so the build moves only the
    // copy and leaves the source bytes as they were.
    expect_near(vec_at(source_data + u32_at(source_data + 12)), {-4.6f, 0, -3}, "the source stays");

    // Face 0: centre truncated toward zero, radius sqrt(0.921) + 0.5 truncated.
    EXPECT_EQ(s16_at(face(0) + cm::face::centre), -2);
    // The centre's y is 2 because all three corners lie at y = 2; its z of 1/3 truncates to 0.
    EXPECT_EQ(s16_at(face(0) + cm::face::centre + 2), 2);
    EXPECT_EQ(s16_at(face(0) + cm::face::centre + 4), 0);
    EXPECT_EQ(s16_at(face(0) + cm::face::radius), 1);
    // All three corners lie on y = 2, so the face is level: its normal is straight up and the
    // plane value is 2, the height of that plane along the normal.
    expect_near(vec_at(group(0) + cm::group::normal), {0, 1, 0});
    EXPECT_FLOAT_EQ(f32_at(group(0) + cm::group::plane), 2.0f);
    const Vec c0 = vec_at(group(0) + cm::group::centre);
    // The group centre is kept as a float average of its corners: x = (-3.6 - 2.4 - 2.1) / 3 =
    // -2.7 and z = (0 + 0 + 1) / 3.
    EXPECT_NEAR(c0.x, -2.7f, 1e-5f);
    EXPECT_NEAR(c0.z, 1.0f / 3.0f, 1e-5f);
    // The group radius is the untruncated distance to the farthest corner, vertex 0: dx = -0.9 and
    // dz = -1/3 give sqrt(0.81 + 1/9).
    EXPECT_NEAR(f32_at(group(0) + cm::group::radius), std::sqrt(0.81f + 1.0f / 9.0f), 1e-5f);

    // A group without faces takes the plane of the next face and keeps its bounds.
    EXPECT_EQ(vec_at(group(1) + cm::group::normal), (Vec{0, 1, 0}));
    EXPECT_FLOAT_EQ(f32_at(group(1) + cm::group::plane), 5.0f);
    EXPECT_EQ(vec_at(group(1) + cm::group::centre), (Vec{7, 7, 7}));
    EXPECT_FLOAT_EQ(f32_at(group(1) + cm::group::radius), 7.0f);
    // Group 2 has the face whose plane group 1 borrowed, so both read 5.
    EXPECT_FLOAT_EQ(f32_at(group(2) + cm::group::plane), 5.0f);

    // A degenerate first face leaves a zero normal and plane. The group's radius starts from
    // the last face's squared radius (4, to the end of the line), larger than any corner's
    // distance from the group centre (1.5).
    EXPECT_EQ(vec_at(group(3) + cm::group::normal), (Vec{0, 0, 0}));
    EXPECT_FLOAT_EQ(f32_at(group(3) + cm::group::plane), 0.0f);
    // The centre divides the corner sum by 3 per face: (2 + 2 + 2 + 0 + 0 + 3) / 6 = 1.5 over
    // faces 2 and 3.
    EXPECT_EQ(vec_at(group(3) + cm::group::centre), (Vec{1.5f, 0, 0}));
    EXPECT_NEAR(f32_at(group(3) + cm::group::radius), 2.0f, 1e-5f);
    // Face 3's centre x is (0 + 0 + 3) / 3 = 1 and its farthest corner is 2 away, so its radius is
    // 2 + 0.5, truncated to 2.
    EXPECT_EQ(s16_at(face(3) + cm::face::radius), 2);

    // Group 4's first face is made of vertices 8, 8 and 6, so its centre x is (3 + 3 + 2) / 3,
    // about 2.67, truncated to 2; index 8 is the last vertex and is still used.
    EXPECT_EQ(s16_at(face(4) + cm::face::centre), 2);
    // The face naming vertex 9, one past the end, keeps the 99s it was given in every field.
    EXPECT_EQ(s16_at(face(5) + cm::face::centre), 99);
    EXPECT_EQ(s16_at(face(5) + cm::face::radius), 99);
}

TEST_F(CollisionMeshTest, AFaceCountPastTheFaceChunkBoundsOnlyTheFacesThere) {
    // The face after the only one would be the first vertex's bytes.
    testkit::CollisionMesh mesh;
    mesh.vertices = {{0, 0, 0}, {0, 0, 0}, {1, 0, 1}};
    mesh.groups.resize(1);
    mesh.groups[0].faces = {{{0, 1, 2}}};
    // Counts larger than the real data: one face claims two and one group claims three, so the
    // build must stop at the end of each chunk.
    mesh.groups[0].face_count = 2;
    mesh.group_count = 3;
    install_source(mesh);
    call(game::coll_mesh_build, {record, slot});
    const std::uint32_t verts = chunk(copy_data, cm::chunk::vertices);
    // In world space the first two vertices are zeros. Any word still zero here shows the build
    // wrote no face centre or radius into the bytes a second face would have covered.
    for (std::uint32_t w = 0; w < 6; ++w) EXPECT_EQ(u32_at(verts + 4 * w), 0u) << "vertex word " << w;
    // The one real face is still bounded: centre (1/3, 0, 1/3), farthest corner sqrt(8/9), about
    // 0.94, plus 0.5 truncates to 1.
    EXPECT_EQ(s16_at(face(0) + cm::face::radius), 1);
}

TEST_F(CollisionMeshTest, WithoutABlockTheBuildYieldsNoItem) {
    testkit::CollisionMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    mesh.groups.resize(1);
    mesh.groups[0].faces = {{{0, 1, 2}}};
    const std::uint32_t size = install_source(mesh);
    alloc_fails = true;
    call(game::coll_mesh_build, {record, slot});
    // After a failed allocation the build still passes the slot on, with a 0 handle, and frees
    // nothing.
    EXPECT_EQ(calls, (std::vector<Call>{{"alloc", {size, 0, 0x800F8CAC}}, {"slot", {slot, 0}}}));
}

TEST_F(CollisionMeshTest, TheMeshIsBuiltOnceAndThenComesFromTheCache) {
    // The word at record + 0x120 and the bits at 0x80104AC0 together give the cache key 0x12340140
    // that the calls below are expected to carry.
    put_u32(record + 0x120, 0x12340000);
    put_u32(0x80104AC0, 0x00000100);
    const std::uint32_t key = 0x12340140;
    std::map<std::uint32_t, std::uint32_t> cache;
    // The cache lookup answers from the map, or 0 for a key not made yet, so the second get can be
    // served from the entry the first one stored.
    fake(game::res_find, [&](std::uint8_t*, MipsContext* c) {
        const auto it = cache.find(vexo::arg_u32(c, 0));
        vexo::return_s32(c, it == cache.end() ? 0 : static_cast<std::int32_t>(it->second));
    });
    // Loading the source always yields source_handle, and each call is logged so the test can show
    // the cached path loads nothing.
    fake(game::coll_mesh_load_source, [&](std::uint8_t*, MipsContext* c) {
        calls.push_back({"load", {vexo::arg_u32(c, 0)}});
        vexo::return_s32(c, static_cast<std::int32_t>(source_handle));
    });
    fake(game::res_get_derived, [&](std::uint8_t* r, MipsContext* c) {
        // The source must already be published in source_word when the derived item is requested,
        // because the build reads it from there.
        EXPECT_EQ(u32_at(source_word), source_handle) << "the builder finds the source";
        calls.push_back({"make",
                         {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                          vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1), vexo::stack_arg_u32(r, c, 2),
                          vexo::stack_arg_u32(r, c, 3)}});
        // Storing the made handle under its key is what lets the next res_find hit.
        cache[vexo::arg_u32(c, 0)] = copy_handle;
        vexo::return_s32(c, static_cast<std::int32_t>(copy_handle));
    });
    call(game::coll_mesh_get, {record});
    EXPECT_EQ(v0(), copy_handle);
    // Order matters: the source is loaded, the derived mesh is made from it under the key, and
    // only then is the source freed.
    EXPECT_EQ(calls, (std::vector<Call>{{"load", {record}},
                                        {"make", {key, 0, 0, 8, record, 0x0022F900, 0x800F8C90, 1}},
                                        {"free", {source_handle}}}));
    calls.clear();
    // The second get finds the key in the cache and returns the same handle without loading,
    // making or freeing.
    call(game::coll_mesh_get, {record});
    EXPECT_EQ(v0(), copy_handle);
    EXPECT_TRUE(calls.empty()) << "the cached mesh loads nothing";
}

TEST_F(CollisionMeshTest, NoSourceNoMesh) {
    fake(game::res_find, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    fake(game::coll_mesh_load_source, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    fake(game::res_get_derived, [&](std::uint8_t*, MipsContext* c) {
        calls.push_back({"make", {}});
        vexo::return_s32(c, 1);
    });
    // With no cached mesh and no source, the get returns 0 and never asks for the derived mesh.
    call(game::coll_mesh_get, {record});
    EXPECT_EQ(v0(), 0u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(CollisionMeshTest, TheSourceComesFromEntryZeroOfTheArchivesFourthEntry) {
    constexpr std::uint32_t archive = 0x00A00000;
    constexpr std::uint32_t head = 0x80430000, head_data = 0x80430100;
    constexpr std::uint32_t table = 0x80430200, table_data = 0x80430300;
    constexpr std::uint32_t mesh_handle = 0x80430400;
    // The model record's word at +0x1C is the archive position every read below is relative to.
    put_u32(record + 0x1C, archive);
    // The archive head: a count of 5 followed by offsets. Its entry 4, 0x800, is where the inner
    // table starts, at archive + 0x800.
    install(head_data, testkit::LevelBytes::words({5, 0x20, 0x30, 0x40, 0x50, 0x800, 0x900}));
    put_handle(head, head_data, 32);
    struct Setup {
        const char* what;
        std::uint32_t table_handle;
        std::uint32_t inner_count;
        std::uint32_t result;
    };
    for (const Setup& s : {Setup{"a mesh", table, 2, mesh_handle}, Setup{"no inner table", 0, 2, 0},
                           Setup{"an inner table of no entries", table, 0, 0}}) {
        calls.clear();
        // The inner table: a count followed by offsets. Entry 0 spans 0x10 to 0x50, so the mesh is
        // read at archive + 0x810 with size 0x40.
        install(table_data, testkit::LevelBytes::words({s.inner_count, 0x10, 0x50, 0x60}));
        fake(game::res_get, [&](std::uint8_t* r, MipsContext* c) {
            calls.push_back({"get",
                             {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                              vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1), vexo::stack_arg_u32(r, c, 2),
                              vexo::stack_arg_u32(r, c, 3)}});
            // The head is fetched with size 32, so that size tells the two reads apart: the head
            // handle is returned for it and the mesh handle otherwise.
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 2) == 32 ? head : mesh_handle));
        });
        fake(game::res_load_counted_b, [&](std::uint8_t*, MipsContext* c) {
            calls.push_back({"table", {vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)}});
            put_u32(vexo::arg_u32(c, 0), table_data);
            vexo::return_s32(c, static_cast<std::int32_t>(s.table_handle));
        });
        call(game::coll_mesh_load_source, {record});
        EXPECT_EQ(v0(), s.result) << s.what;
        std::vector<Call> expected{{"get", {archive, archive, 32, 0, 0, 0, 0x800F8CD0, 1}},
                                   {"table", {archive + 0x800, 0x800F8CE8, 1}}};
        // The mesh is read only when the table loaded and has entries; the count of 0 case shows
        // an empty table yields 0 without a read.
        if (s.result != 0)
            expected.push_back({"get", {archive + 0x810, archive + 0x810, 0x40, 0, 0, 0x00230374, 0x800F8D04, 1}});
        // The table handle is freed only when one was returned, and the head is freed in every
        // case, last.
        if (s.table_handle != 0) expected.push_back({"free", {table}});
        expected.push_back({"free", {head}});
        EXPECT_EQ(calls, expected) << s.what;
    }
}

TEST_F(CollisionMeshTest, ALoadedSourceIsUnpackedInPlace) {
    fake(game::res_fetch, [&](std::uint8_t*, MipsContext* c) {
        calls.push_back({"fetch", {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)}});
    });
    // Unpacking a loaded source makes a single fetch of the slot with 1; the first argument is not
    // passed on.
    call(game::res_unpack_loaded, {0x1234, slot});
    EXPECT_EQ(calls, (std::vector<Call>{{"fetch", {slot, 1}}}));
}

}  // namespace
}  // namespace routines_test
