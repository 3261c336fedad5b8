// The level pass from end to end: a segment falling onto a floor model of a loaded cell meets
// it through the model's display lists and, alike, through its collision mesh.

#include <array>
#include <vector>

#include "level_fixture.hpp"
#include "testkit/gbi_commands.hpp"
#include "testkit/level_geometry.hpp"

namespace routines_test {
namespace {
namespace level_road {

// The loaded-cell entry names this handle, whose word +0 points at the block at cell_block, and
// the rectangle at cell_rect; the floor's box, x 90..110 by z -10..10, lies inside that
// rectangle's 80..120 by -20..20.
constexpr std::uint32_t cell_handle = 0x80500000;
constexpr std::uint32_t cell_rect = 0x80500010;
constexpr std::uint32_t cell_block = 0x80500100;
constexpr std::uint32_t floor_type = 0x80510000;
constexpr std::uint32_t vertex_data = 0x80520000;
// Each handle below holds its data's address at word +0 and its size at word +4, as put_handle
// lays them out.
constexpr std::uint32_t geometry_handle = 0x80530000;
constexpr std::uint32_t set_handle = 0x80530010;
constexpr std::uint32_t set_data = 0x80531000;
constexpr std::uint32_t source_handle = 0x80540000;
constexpr std::uint32_t source_data = 0x80541000;
constexpr std::uint32_t built_handle = 0x80550000;
constexpr std::uint32_t built_data = 0x80551000;
// coll_mesh_build writes the built mesh's handle into this word; the mesh test asserts it holds
// built_handle afterwards.
constexpr std::uint32_t build_slot = 0x80550010;

class LevelRoadTest : public LevelSweepTest {
protected:
    void SetUp() override {
        LevelSweepTest::SetUp();
        // The look-at frame: ahead is negative z; a vertical sweep takes the preset side.
        put_f32(0x800FA15C, 1e-6f);
        put_f32(0x800FA160, -1.0f);
        put_f32(0x800FA168, 1e-6f);
        put_f32(0x800FA16C, 1.0f);
        put_f32(0x800FA170, 1.0f);
        put_f64(0x800FA178, 1.0);
        put_f32(0x800FA180, 1.0f);
        put_vec(0x80103A90, {0, 1, 0});
        put_f32(0x800FA184, 1.0f);
        // Face tests: normal lengths, slope limits, start tolerances, the fraction behind.
        put_f32(0x800F8C44, 1.0f);
        put_f32(0x800F8C48, 0.5f);
        put_f32(0x800F8C4C, 0.7f);
        put_f32(0x800F8C50, 0.5f);
        put_f32(0x800F8C54, 0.7f);
        put_f32(0x800F8C18, 7.0f);
        put_f32(0x800F8C64, -1.0f);
        put_f32(0x800F8C68, 3.0f);
        for (std::uint32_t k : {0x80102B78u, 0x800F8B54u, 0x800F8C6Cu, 0x800F8CC4u, 0x800F8CC8u}) put_f32(k, 1.0f);
        put_f32(0x800F8CC0, 1.0f / 3.0f);
        // Byte +6 of the filter is the floor response; expect_floor_hit checks that the hit
        // carries this 3.
        put_u8(filter + 6, 3);
        put_f32(filter + 0x10, 0.25f);
        put_u32(filter, game::sweep::filter::test_level_blocks);
        put_u32(0x801659C0, 1);  // no player record
        put_u32(floor_type + 4, 0x100);

        // One loaded cell holding one floor model, 20 square at y = 0, placed at (100, 0, 0).
        testkit::LevelModel floor;
        // The box is the model-space square (-10..10) moved by the matrix's x translation of 100,
        // so the segment at x 101, z 2 falls through its middle.
        floor.type_record = floor_type;
        floor.geometry_key = 0x00200000;
        floor.box_min = {90, -1, -10};
        floor.box_max = {110, 0, 10};
        floor.matrix[12] = 100;
        testkit::ChunkedBlock block;
        block.add(testkit::counted_table(testkit::level_model_size, std::vector{testkit::level_model(floor)}));
        for (int k = 0; k < 3; ++k) block.add(testkit::LevelBytes{});
        install(cell_block, block.bytes());
        // The model record starts 8 bytes into the counted table, after its head; add_cell in the
        // block test finds its models the same way.
        model = cell_block + block.offset_of(0) + 8;
        put_u32(cell_handle, cell_block);
        for (std::uint32_t k = 0; k < 4; ++k) put_f32(cell_rect + 4 * k, std::array<float, 4>{80, -20, 120, 20}[k]);
        // One loaded cell; the entry's word 0 is the handle and word 4 the rectangle, as add_cell
        // writes them.
        put_u32(world + 0x15C4, 1);
        put_u32(world + 0x15C8, cell_handle);
        put_u32(world + 0x15CC, cell_rect);

        // The sort's comparator always answers equal and its swap does nothing, which is enough
        // with a single candidate.
        fake_at(0x0022F600, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        fake_at(0x0022F5C4, [](std::uint8_t*, MipsContext*) {});
        fake(game::obj_kind_category, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        // Straight down from y 5 to y -5 with reach 1 and a best fraction of 2, so any hit counts;
        // crossing y 0 halfway gives the 0.5 that expect_floor_hit checks.
        make_query({101, 5, 2}, {101, -5, 2}, 0.0f, 0.0f, 0.0f, 1.0f, 2.0f);
    }

    void expect_floor_hit() {
        // Kind 1 is the floor class, as in the triangle tests' slope cases; the contact is the
        // segment's crossing of y 0.
        EXPECT_EQ(u32_at(query + sq::hit + sh::kind), 1u);
        EXPECT_EQ(u32_at(query + sq::hit + sh::response), 3u);
        EXPECT_EQ(u32_at(query + sq::hit + sh::object), model);
        EXPECT_FLOAT_EQ(f32_at(query + sq::best_fraction), 0.5f);
        const Vec contact = vec_at(query + sq::hit + sh::contact);
        EXPECT_NEAR(contact.x, 101.0f, 1e-4f);
        EXPECT_NEAR(contact.y, 0.0f, 1e-4f);
        EXPECT_NEAR(contact.z, 2.0f, 1e-4f);
        EXPECT_EQ(vec_at(query + sq::hit + sh::normal), (Vec{0, 1, 0}));
    }

    std::uint32_t model = 0;
};

TEST_F(LevelRoadTest, AFallingSegmentLandsOnAFloorOfDisplayLists) {
    namespace gbi = testkit::f3dex2;
    // Four vertices of a 20-unit square at y 0, loaded at index 0 and drawn as triangles (0, 1, 2)
    // and (0, 2, 3); 0xDF000000 is the F3DEX2 end-of-list command.
    install(vertex_data, testkit::display_list_vertices({{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}}));
    const testkit::LevelBytes set = testkit::display_list_set(
        {{0, 0, {gbi::vertex(0, 4, 0), gbi::two_triangles(0, 1, 2, 0, 2, 3), {0xDF000000, 0}}}});
    install(set_data, set);
    put_handle(set_handle, set_data, static_cast<std::uint32_t>(set.size()));
    // These fakes take the place of the resource lookups: the geometry handle is found, the entry
    // call writes set_handle through its third argument, and the variant call hands back the
    // vertex data.
    fake(game::res_find, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(geometry_handle)); });
    fake(game::res_switch_entry_b, [this](std::uint8_t*, MipsContext* c) { put_u32(vexo::arg_u32(c, 2), set_handle); });
    fake(game::block_select_variant, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(vertex_data)); });
    call(game::sweep_level_blocks, {query});
    expect_floor_hit();

    // From below the floor faces away: nothing is met.
    make_query({101, -5, 2}, {101, 5, 2}, 0.0f, 0.0f, 0.0f, 1.0f, 2.0f);
    call(game::sweep_level_blocks, {query});
    EXPECT_EQ(u32_at(query + sq::hit + sh::kind), 0u);
}

TEST_F(LevelRoadTest, AFallingSegmentLandsOnAFloorOfACollisionMesh) {
    testkit::CollisionMesh mesh;
    // The same square with one material and one group of two faces, matching the display-list
    // triangles.
    mesh.vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    mesh.materials = {0};
    mesh.groups.resize(1);
    mesh.groups[0].faces = {{{0, 1, 2}}, {{0, 2, 3}}};
    const testkit::LevelBytes source = testkit::collision_mesh_item(mesh);
    install(source_data, source);
    put_handle(source_handle, source_data, static_cast<std::uint32_t>(source.size()));
    put_u32(0x80127410, source_handle);
    // The world-space copy, built as the resource cache would have it built.
    fake(game::mem_alloc_block, [this](std::uint8_t*, MipsContext* c) {
        put_u32(built_handle, built_data);
        vexo::return_s32(c, static_cast<std::int32_t>(built_handle));
    });
    fake(game::mem_pair_release, [this](std::uint8_t*, MipsContext* c) {
        put_u32(vexo::arg_u32(c, 0), vexo::arg_u32(c, 1));
    });
    call(game::coll_mesh_build, {model, build_slot});
    ASSERT_EQ(u32_at(build_slot), built_handle);
    // The mesh lookup hands back the copy built above, so the sweep tests world-space faces.
    fake(game::coll_mesh_get, [](std::uint8_t*, MipsContext* c) {
        vexo::return_s32(c, static_cast<std::int32_t>(built_handle));
    });
    // This is the word the block test calls use_meshes; set, it sends the model to the mesh test
    // instead of the display-list test.
    put_u32(0x80102B84, 1);
    call(game::sweep_level_blocks, {query});
    expect_floor_hit();

    make_query({101, -5, 2}, {101, 5, 2}, 0.0f, 0.0f, 0.0f, 1.0f, 2.0f);
    call(game::sweep_level_blocks, {query});
    EXPECT_EQ(u32_at(query + sq::hit + sh::kind), 0u);
}

}  // namespace level_road
}  // namespace
}  // namespace routines_test
