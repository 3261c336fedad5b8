// The collision-mesh walk of a level model: which models collide with a query, the group and
// face pre-tests, and the classification of a face before the mesh face tests.

#include <optional>
#include <vector>

#include "level_fixture.hpp"
#include "testkit/level_geometry.hpp"

namespace routines_test {
namespace {
namespace mesh_walk {

// Fixed addresses the walk reads: collide_all_types is a float switch, the game_mode word picks
// whether the player record is consulted, and the published plane and radius are where the face
// pre-test leaves its values for the face test.
constexpr std::uint32_t element = 0x80430000;
constexpr std::uint32_t type = 0x80431000;
constexpr std::uint32_t player = 0x80432000;
constexpr std::uint32_t mesh_handle = 0x80480000;
constexpr std::uint32_t mesh_data = 0x80500000;
constexpr std::uint32_t collide_all_types = 0x8015B088;
constexpr std::uint32_t game_mode = 0x801659C0;
constexpr std::uint32_t skipped_materials = 0x80102B88;
constexpr std::uint32_t published_plane = 0x80127400;
constexpr std::uint32_t published_radius = 0x801273F0;

class MeshSweepTest : public LevelSweepTest {
protected:
    void SetUp() override {
        LevelSweepTest::SetUp();
        // The walk reaches the model through the context's element word, and the model's type
        // record through element + 0x18.
        put_u32(context + lv::element, element);
        put_u32(element + 0x18, type);
    }
};

TEST_F(MeshSweepTest, OnlyModelsThatCollideWithTheQueryAreWalked) {
    struct Case {
        const char* what;
        float collide_all;
        std::uint32_t mode_word;
        std::uint8_t player_mode;
        std::uint32_t type_flags, filter_bits;
        bool walked;
    };
    // Each case sets the collide-all float, the game mode word, the player's mode byte, the type's
    // flags and the query filter, and says whether the mesh groups should be walked. A mode word
    // of 0 is the only case in which the player record is fetched.
    const Case cases[] = {
        {"every type collides", 1.0f, 1, 0, 0, 0, true},
        {"only types with flag 0x100", 0.0f, 1, 0, 0, 0, false},
        {"a type with flag 0x100", 0.0f, 1, 0, 0x100, 0, true},
        {"marked type, filter 0x10000000", 1.0f, 1, 0, 0x100000, 0x10000000, false},
        {"marked type, other filter", 1.0f, 1, 0, 0x100000, 0x20000000, true},
        {"flagged type, filter 0x20000000", 1.0f, 1, 0, 0x2000000, 0x20000000, false},
        {"player mode 2 without the type's flag", 1.0f, 0, 2, 0x800000, 0, false},
        {"player mode 2 with it", 1.0f, 0, 2, 0x1000000, 0, true},
        {"player mode 1 without the type's flag", 1.0f, 0, 1, 0x1000000, 0, false},
        {"player mode 1 with it", 1.0f, 0, 1, 0x800000, 0, true},
        {"other player modes", 1.0f, 0, 3, 0, 0, true},
        {"no player record in other game modes", 1.0f, 1, 2, 0, 0, true},
    };
    std::vector<std::string> log;
    // The player record comes from obj_get_34 with the fixed argument 0x80164770; each fetch is
    // logged so the test can check when it happens.
    fake(game::obj_get_34, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x80164770u);
        log.push_back("player");
        vexo::return_s32(c, static_cast<std::int32_t>(player));
    });
    fake(game::coll_mesh_get, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), element);
        vexo::return_s32(c, static_cast<std::int32_t>(mesh_handle));
    });
    // When the groups are walked, the mesh handle has already been stored in the context, so the
    // group walk reads it from there rather than taking it as an argument.
    fake(game::sweep_mesh_groups, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), context);
        EXPECT_EQ(u32_at(context + lv::mesh), mesh_handle);
        log.push_back("groups");
    });
    for (const Case& c : cases) {
        log.clear();
        put_f32(collide_all_types, c.collide_all);
        put_u32(game_mode, c.mode_word);
        put_u8(player + 0x6E0, c.player_mode);
        put_u32(type + 4, c.type_flags);
        put_u32(filter, c.filter_bits);
        call(game::sweep_elem_mesh, {context});
        EXPECT_EQ(!log.empty() && log.back() == "groups", c.walked) << c.what;
        // The player record is fetched first, and only when the game mode word is 0.
        EXPECT_EQ(!log.empty() && log.front() == "player", c.mode_word == 0) << c.what;
    }
    // No mesh: the context says so and nothing is walked.
    fake(game::coll_mesh_get, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    put_u32(context + lv::mesh, sentinel);
    put_u32(type + 4, 0x100);
    log.clear();
    call(game::sweep_elem_mesh, {context});
    EXPECT_EQ(u32_at(context + lv::mesh), 0u);
    EXPECT_TRUE(log.empty() || log.back() != "groups");
}

// What the face test sees for each face: the material word put in the contact's surface flags, the
// published plane value and the first corner.
struct FaceSeen {
    std::uint32_t material;
    float plane;
    Vec v0;
    bool operator==(const FaceSeen&) const = default;
};

TEST_F(MeshSweepTest, GroupsAndFacesPassSphereAndPlanePreTests) {
    testkit::CollisionMesh mesh;
    mesh.vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {0, 8, 0}};
    mesh.materials = {0x1, 0x2, 0x4};
    const auto group = [](std::array<float, 3> normal, float plane, std::array<float, 3> centre, float radius,
                          std::vector<testkit::MeshFace> faces) {
        testkit::MeshGroup g;
        g.normal = normal;
        g.plane = plane;
        g.centre = centre;
        g.radius = radius;
        g.faces = std::move(faces);
        return g;
    };
    const auto face = [](std::array<std::uint16_t, 3> v, std::uint16_t material, std::array<std::int16_t, 3> centre,
                         std::int16_t radius) { return testkit::MeshFace{v, material, centre, radius}; };
    mesh.groups = {
        // Met; its second face's material is masked, its third lies far off.
        group({0, 1, 0}, 0, {0, 0, 0}, 2,
              {face({0, 1, 2}, 0, {0, 0, 0}, 1), face({0, 1, 2}, 1, {0, 0, 0}, 1), face({0, 1, 2}, 0, {50, 0, 0}, 1)}),
        // Far off: its face is passed over.
        group({0, 1, 0}, 0, {100, 0, 0}, 2, {face({0, 1, 2}, 0, {0, 0, 0}, 1)}),
        // The start lies 1 behind the plane y = 6, more than the radius 0.5.
        group({0, 1, 0}, 6, {0, 0, 0}, 10, {face({0, 1, 2}, 0, {0, 0, 0}, 1)}),
        // Met; the last vertex and material are good, one past either end is not.
        group({0, 1, 0}, -1, {0, -1, 0}, 2,
              {face({3, 4, 5}, 2, {0, -1, 0}, 1), face({3, 4, 5}, 3, {0, -1, 0}, 1), face({3, 4, 7}, 2, {0, -1, 0}, 1)}),
        // Above the segment's top but within the height of the sphere column.
        group({0, -1, 0}, -8, {0, 7.5f, 0}, 0.5f, {face({6, 6, 6}, 0, {0, 7, 0}, 0)}),
    };
    // The mesh item is reached through a handle whose first word points at its data, the same way
    // the walk reads it from the context.
    install(mesh_data, testkit::collision_mesh_item(mesh));
    put_u32(mesh_handle, mesh_data);
    put_u32(context + lv::mesh, mesh_handle);
    // The class code is copied into each contact's material field, which is why the face fake
    // expects 9 there.
    put_u32(context + lv::class_code, 9);
    // Faces whose material word has bit 0x2 are skipped, which drops group 0's second face
    // (material index 1, word 0x2).
    put_u32(skipped_materials, 0x2);
    make_query({0, 5, 0}, {0, -5, 0}, 0.5f, 0.0f, 2.0f);

    std::vector<FaceSeen> seen;
    // Each face that passes the pre-tests is passed as a contact of three corners whose object is
    // the model and whose element is 0xFFFFFFFF. Its surface flags match the context's, so the
    // walk writes the face's material word into both.
    fake(game::sweep_mesh_face, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), context);
        const std::uint32_t contact = vexo::arg_u32(c, 1);
        // The query's radius, 0.5, is published before each face test.
        EXPECT_FLOAT_EQ(f32_at(published_radius), 0.5f);
        EXPECT_EQ(u32_at(contact + sh::vertex_count), 3u);
        EXPECT_EQ(u32_at(contact + sh::object), element);
        EXPECT_EQ(u32_at(contact + sh::element), 0xFFFFFFFFu);
        EXPECT_EQ(u32_at(contact + sh::material), 9u);
        EXPECT_EQ(u32_at(contact + sh::surface_flags), u32_at(context + lv::surface_flags));
        seen.push_back({u32_at(contact + sh::surface_flags), f32_at(published_plane), vec_at(contact + sh::vertex(0))});
    });
    call(game::sweep_mesh_groups, {context});
    // Exactly three faces pass: group 0's first face, group 3's first face with material word 0x4
    // at plane -1, and the column face at (0, 8, 0) with plane -8.
    EXPECT_EQ(seen, (std::vector<FaceSeen>{{0x1, 0, {-1, 0, -1}}, {0x4, -1, {-1, -1, -1}}, {0x1, -8, {0, 8, 0}}}));
}

TEST_F(MeshSweepTest, CountsAreCutToTheGroupAndFaceChunks) {
    // One group of one face claims two faces, and the mesh two groups: the record after the
    // face would be the first vertex, all zeros, a face near the segment.
    testkit::CollisionMesh mesh;
    mesh.vertices = {{0, 0, 0}, {0, 0, 0}, {1, 0, 1}};
    mesh.materials = {0x1};
    mesh.groups.resize(1);
    mesh.groups[0].normal = {0, 1, 0};
    mesh.groups[0].radius = 5;
    mesh.groups[0].faces = {{{0, 1, 2}, 0, {0, 0, 0}, 1}};
    mesh.groups[0].face_count = 2;
    mesh.group_count = 2;
    install(mesh_data, testkit::collision_mesh_item(mesh));
    put_u32(mesh_handle, mesh_data);
    put_u32(context + lv::mesh, mesh_handle);
    make_query({0, 5, 0}, {0, -5, 0}, 0.5f);
    int faces = 0;
    fake(game::sweep_mesh_face, [&](std::uint8_t*, MipsContext*) { ++faces; });
    call(game::sweep_mesh_groups, {context});
    // Only the real face is tested: the walk stops at the end of the face and group chunks,
    // whatever the counts claim.
    EXPECT_EQ(faces, 1);
}

TEST_F(MeshSweepTest, FacesAreClassifiedWithTheMeshLimitsAndTests) {
    put_f32(0x800F8C50, 0.5f);
    put_f32(0x800F8C54, 0.7f);
    put_f32(0x800F8C4C, 0.1f);  // the display-list limit, not read here
    put_u8(filter + 5, 2);
    put_u8(filter + 6, 3);
    std::vector<std::string> log;
    // The segment test logs the kind it finds in the contact it is given (argument 1) and reports
    // a hit.
    fake(game::sweep_mesh_seg_face, [&](std::uint8_t*, MipsContext* c) {
        log.push_back("segment " + std::to_string(u32_at(vexo::arg_u32(c, 1) + sh::kind)));
        vexo::return_s32(c, 1);
    });
    // The sphere test takes its contact as argument 3, logs its kind and reports no hit.
    fake(game::sweep_mesh_sphere_face, [&](std::uint8_t*, MipsContext* c) {
        log.push_back("sphere " + std::to_string(u32_at(vexo::arg_u32(c, 3) + sh::kind)));
        vexo::return_s32(c, 0);
    });
    const std::uint32_t contact = 0x80440000;
    struct Case {
        const char* what;
        float ny;
        std::uint32_t material_word;
        std::int32_t code;
        float radius;
        std::vector<std::string> log;
        std::uint32_t result;
    };
    // Slopes of 0.6 and 0.8 fall on either side of the 0.7 limit, so the first is a wall of kind 3
    // and the second a floor of kind 1. Material bit 0x10000000 turns the wall into kind 4. A
    // radius of 1, with one sphere in the context, sends a floor to the sphere test as kind 1
    // instead. Class code 7 runs the segment test as kind 6 and then the sphere test as kind 5.
    const Case cases[] = {
        {"a slope of 0.6 is a wall", 0.6f, 0, 0, 0.0f, {"segment 3"}, 1},
        {"a wall the material word keeps from stepping", 0.6f, 0x10000000, 0, 0.0f, {"segment 4"}, 1},
        {"a floor", 0.8f, 0, 0, 0.0f, {"segment 1"}, 1},
        {"the sphere column", 0.8f, 0, 0, 1.0f, {"sphere 1"}, 0},
        {"a special surface", 0.8f, 0, 7, 1.0f, {"segment 6", "sphere 5"}, 0},
    };
    put_u32(filter, 0x8);
    put_u32(context + lv::sphere_count, 1);
    for (const Case& c : cases) {
        log.clear();
        put_vec(contact + sh::normal, {0, c.ny, 0});
        put_u32(context + lv::surface_flags, c.material_word);
        put_u32(context + lv::class_code, static_cast<std::uint32_t>(c.code));
        make_query({0, 5, 0}, {0, -5, 0}, c.radius);
        call(game::sweep_mesh_face, {context, contact});
        EXPECT_EQ(log, c.log) << c.what;
        // In the special-surface case the segment test's hit of 1 does not reach the result; the 0
        // from the sphere test run after it does.
        EXPECT_EQ(v0(), c.result) << c.what;
    }
}

}  // namespace mesh_walk
}  // namespace
}  // namespace routines_test
