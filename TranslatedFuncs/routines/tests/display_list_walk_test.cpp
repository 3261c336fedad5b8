// A level model's display lists as collision geometry: the geometry set found for the model,
// the walk's vertex cache and outcodes, double-sided lists, the end of a list and the region
// bookkeeping.

#include <array>
#include <vector>

#include "level_fixture.hpp"
#include "testkit/gbi_commands.hpp"
#include "testkit/level_geometry.hpp"

namespace routines_test {
namespace {
namespace dlist_walk {

namespace gbi = testkit::f3dex2;

// Fixed addresses: the region switches, count, index and found flag are globals that a hit updates
// as the region bookkeeping.
constexpr std::uint32_t vertex_base = 0x80450000;
constexpr std::uint32_t list_set = 0x80500000;
constexpr std::uint32_t walked_element = 0x80430000;
constexpr std::uint32_t region_switch_a = 0x80102B80, region_switch_b = 0x80104EF0;
constexpr std::uint32_t region_count = 0x801661F8, region_index = 0x801661FC, region_found = 0x80166204;

// One call to the triangle test, in the source vertex numbers of its three cache entries and their
// outcodes, so runs can be compared in order.
struct TestedTriangle {
    std::array<std::uint32_t, 3> vertices;  // source vertex numbers
    std::array<std::uint32_t, 3> outcodes;
    bool operator==(const TestedTriangle&) const = default;
};

class DlistWalkTest : public LevelSweepTest {
protected:
    void SetUp() override {
        LevelSweepTest::SetUp();
        // Reach 2 and depth 10 size the volume the outcodes measure against; with an identity
        // model matrix, a vertex's own coordinates are tested directly.
        put_f32(query + sq::reach, 2.0f);
        put_f32(context + lv::depth, 10.0f);
        for (std::uint32_t i = 0; i < 16; ++i) put_f32(context + lv::element_matrix + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
        put_u32(context + lv::vertex_base, vertex_base);
        // The test gets an array of three pointers to vertex-cache entries. Each entry holds its
        // outcode at +0x18 and its source vertex address at +0x1C; vertices are 16 bytes apart, so
        // (address - base) / 16 is the vertex number.
        fake(game::sweep_dlist_tri, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), context);
            TestedTriangle t{};
            for (std::uint32_t k = 0; k < 3; ++k) {
                const std::uint32_t entry = u32_at(vexo::arg_u32(c, 1) + 4 * k);
                t.vertices[k] = (u32_at(entry + 0x1C) - vertex_base) / 16;
                t.outcodes[k] = u32_at(entry + 0x18);
            }
            tested.push_back(t);
            // What the triangle test returns is set per test, so hits can drive double-sided
            // testing and the region bookkeeping.
            vexo::return_s32(c, static_cast<std::int32_t>(triangle_result));
        });
    }

    void put_vertices(const std::vector<std::array<std::int16_t, 3>>& vertices) {
        install(vertex_base, testkit::display_list_vertices(vertices));
    }

    // Installs the lists and returns list i's address.
    std::uint32_t put_lists(const std::vector<testkit::DisplayListPart>& lists, std::uint32_t i = 0) {
        install(list_set, testkit::display_list_set(lists));
        // Lists follow the same offset-table layout as mesh chunks: list i starts at the set plus
        // the offset in word i + 1.
        return list_set + u32_at(list_set + 4 + 4 * i);
    }

    void walk(std::uint32_t list) {
        tested.clear();
        call(game::sweep_dlist_walk, {context, list});
    }

    std::vector<std::array<std::uint32_t, 3>> tested_vertices() const {
        std::vector<std::array<std::uint32_t, 3>> out;
        for (const TestedTriangle& t : tested) out.push_back(t.vertices);
        return out;
    }

    std::vector<TestedTriangle> tested;
    std::uint32_t triangle_result = 0;
};

TEST_F(DlistWalkTest, OutcodesRejectTrianglesWhollyOutsideOnePlane) {
    put_vertices({{0, 0, 0}, {5, 0, 0}, {-5, 0, 0}, {0, 5, 0}, {0, -5, 0}, {0, 0, 5},
                  {0, 0, -20}, {1, 0, -20}, {-1, 1, -15}, {0, 0, -9}, {5, 5, 0}});
    // The outcodes below follow from reach 2 and depth 10: x beyond 2 gives 0x01, x below -2 gives
    // 0x02, y beyond 2 gives 0x04, y below -2 gives 0x08, z of 5 gives 0x10, and z of -9 lies
    // inside.
    const std::uint32_t list = put_lists({{0, 0,
                                           {gbi::vertex(0, 11, 0),
                                            gbi::triangle(6, 7, 8),    // all beyond the depth
                                            gbi::triangle(1, 2, 3),    // outside different planes
                                            gbi::triangle(1, 10, 1),   // all beyond x = R
                                            gbi::triangle(4, 5, 9),    // below, ahead, inside
                                            gbi::triangle(0, 0, 0),
                                            {0xDF000000, 0}}}});
    walk(list);
    // Triangles whose three vertices share an outcode bit are rejected: 6, 7, 8 all lie beyond the
    // depth, and 1, 10, 1 all lie beyond x = 2. Triangles 1, 2, 3 (0x01, 0x02, 0x04) and 4, 5, 9
    // share no bit and are tested, and 0, 0, 0 lies fully inside.
    EXPECT_EQ(tested, (std::vector<TestedTriangle>{{{1, 2, 3}, {0x01, 0x02, 0x04}},
                                                   {{4, 5, 9}, {0x08, 0x10, 0x00}},
                                                   {{0, 0, 0}, {0, 0, 0}}}));
    // The context's surface flags are set from the list's flags, 0 here.
    EXPECT_EQ(u32_at(context + lv::surface_flags), 0u);
}

TEST_F(DlistWalkTest, VerticesAreCarriedIntoTheLookAtFrame) {
    // The model's matrix: x and z swapped, moved by (0, 0, -30): the vertex at x = 25 lies
    // at z = -5, inside the volume; untransformed it would be beyond x = R.
    for (std::uint32_t i = 0; i < 16; ++i) put_f32(context + lv::element_matrix + 4 * i, 0.0f);
    // Row 0 maps x to z, row 1 keeps y and row 2 maps z to x; the last row moves z by -30. So (40,
    // 0, 1) becomes (1, 0, 10), ahead of the volume (0x10), and (27, 1, 0) becomes (0, 1, -3),
    // inside.
    put_f32(context + lv::element_matrix + 0x08, 1.0f);
    put_f32(context + lv::element_matrix + 0x14, 1.0f);
    put_f32(context + lv::element_matrix + 0x20, 1.0f);
    put_f32(context + lv::element_matrix + 0x38, -30.0f);
    put_vertices({{25, 0, 0}, {27, 1, 0}, {40, 0, 1}});
    walk(put_lists({{0, 0, {gbi::vertex(0, 3, 0), gbi::triangle(0, 1, 2), {0xDF000000, 0}}}}));
    EXPECT_EQ(tested, (std::vector<TestedTriangle>{{{0, 1, 2}, {0x00, 0x00, 0x10}}}));
}

TEST_F(DlistWalkTest, DoubleSidedListsTestTheReversedTriangleToo) {
    put_vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    const std::vector<testkit::DisplayListCommand> commands{gbi::vertex(0, 4, 0), {0xE7000000, 0}, {0xD9000000, 0x12345678},
                                                   gbi::two_triangles(0, 1, 2, 1, 3, 2), {0xDF000000, 0}};
    struct Case {
        const char* what;
        std::uint32_t flags;
        std::uint32_t code;
        bool twice;
    };
    // List flag 0x4, or class code 1, 7 or 8, makes the walk also test each triangle with its
    // corners reversed; flag 0x10000000 with class 0, and class 9, do not.
    for (const Case& c : {Case{"one-sided", 0x10000000, 0, false}, Case{"flag 0x4", 0x4, 0, true},
                          Case{"class 1", 0, 1, true}, Case{"class 7", 0, 7, true}, Case{"class 8", 0, 8, true},
                          Case{"class 9", 0, 9, false}}) {
        put_u32(context + lv::class_code, c.code);
        triangle_result = 1;  // the first winding hits, the reversed one is tested anyway
        walk(put_lists({{c.flags, 0, commands}}));
        // A two-triangle command tests its second triangle first. Each reversed winding follows
        // its own triangle, and a hit does not stop the walk, which also steps over the 0xE7 and
        // 0xD9 commands.
        const std::vector<std::array<std::uint32_t, 3>> one_sided{{1, 3, 2}, {0, 1, 2}};
        const std::vector<std::array<std::uint32_t, 3>> two_sided{{1, 3, 2}, {2, 3, 1}, {0, 1, 2}, {2, 1, 0}};
        EXPECT_EQ(tested_vertices(), c.twice ? two_sided : one_sided) << c.what;
        EXPECT_EQ(u32_at(context + lv::surface_flags), c.flags) << c.what;
    }
}

TEST_F(DlistWalkTest, TheWalkEndsAtTheEndCommandOrTheEndOfItsCommands) {
    put_vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}});
    // List 0 has no end command, and list 1's commands lie right after it in the set; the walk
    // still stops at the end of list 0's own commands.
    const std::vector<testkit::DisplayListPart> lists{
        // No end command; the next list's commands follow in memory.
        {0, 0, {gbi::vertex(0, 3, 0), gbi::triangle(0, 1, 2)}},
        {0, 0, {gbi::vertex(0, 6, 0), gbi::triangle(3, 4, 5), {0xDF000000, 0}}},
        // The end command stops it before later commands.
        {0, 0, {gbi::vertex(0, 6, 0), gbi::triangle(0, 1, 2), {0xDF000000, 0}, gbi::triangle(3, 4, 5)}},
    };
    walk(put_lists(lists, 0));
    EXPECT_EQ(tested_vertices(), (std::vector<std::array<std::uint32_t, 3>>{{0, 1, 2}}));
    walk(put_lists(lists, 2));
    EXPECT_EQ(tested_vertices(), (std::vector<std::array<std::uint32_t, 3>>{{0, 1, 2}}));
}

TEST_F(DlistWalkTest, LoadsAndTrianglesOutsideTheCacheArePassedOver) {
    put_vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}, {3, 0, 0}, {3, 1, 0}});
    // Vertex loads fill a cache of slots 0 to 31. A load that would run past slot 31 is dropped
    // whole, so slot 30 keeps vertex 7. Triangles naming slots 32, 40 or 127 are skipped, as are
    // any loads or triangles past those slots.
    walk(put_lists({{0, 0,
                     {gbi::vertex(0, 2, 0),           // slots 0 and 1
                      gbi::vertex(16 * 7, 1, 30),     // slot 30: vertex 7
                      gbi::vertex(16 * 6, 1, 31),     // slot 31, the last: vertex 6
                      gbi::vertex(16 * 2, 4, 30),     // slots 30 to 33: not loaded at all
                      gbi::triangle(0, 1, 30), gbi::triangle(31, 0, 1),
                      gbi::triangle(0, 1, 32), gbi::triangle(40, 0, 1), gbi::triangle(0, 127, 1),
                      {0xDF000000, 0}}}}));
    EXPECT_EQ(tested_vertices(), (std::vector<std::array<std::uint32_t, 3>>{{0, 1, 7}, {6, 0, 1}}));
}

TEST_F(DlistWalkTest, AHitNotesTheRegionOfTheList) {
    put_vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const std::array<std::uint32_t, 4> regions{0x00A00000, 0x00A00100, 0x00A00200, 0x00A00300};
    // Region i comes from the scene table of the world; four regions are listed, and the walk
    // searches them for the list's region value.
    fake(game::scene_table54_entry, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), world);
        vexo::return_s32(c, static_cast<std::int32_t>(regions[vexo::arg_u32(c, 1)]));
    });
    put_u32(region_count, 4);
    struct Case {
        const char* what;
        std::uint32_t switch_a, switch_b, hit, region;
        std::uint32_t index;  // sentinel: untouched
    };
    // On a hit with both switches on, the index of the matching region is stored with found = 1.
    // With no match, the index ends at the count, 4, and found is still 1. With no hit or either
    // switch off, both stay untouched.
    for (const Case& c : {Case{"a hit", 1, 1, 1, 0x00A00200, 2}, Case{"no such region", 1, 1, 1, 0x00B00000, 4},
                          Case{"no hit", 1, 1, 0, 0x00A00200, sentinel}, Case{"switch a off", 0, 1, 1, 0x00A00200, sentinel},
                          Case{"switch b off", 1, 0, 1, 0x00A00200, sentinel}}) {
        put_u32(region_switch_a, c.switch_a);
        put_u32(region_switch_b, c.switch_b);
        put_u32(region_index, sentinel);
        put_u32(region_found, sentinel);
        triangle_result = c.hit;
        walk(put_lists({{0, c.region, {gbi::vertex(0, 3, 0), gbi::triangle(0, 1, 2), {0xDF000000, 0}}}}));
        EXPECT_EQ(u32_at(region_index), c.index) << c.what;
        EXPECT_EQ(u32_at(region_found), c.index == sentinel ? sentinel : 1u) << c.what;
    }
}

class ElementDlistTest : public LevelSweepTest {
protected:
    // Fixed addresses for the model's geometry: a cached item, the pair's first item with its data
    // block, the list set's handle, and the key bits combined into the cache key.
    static constexpr std::uint32_t cached_item = 0x80460000;
    static constexpr std::uint32_t first_item = 0x80461000;
    static constexpr std::uint32_t first_item_data = 0x80462000;
    static constexpr std::uint32_t set_handle = 0x80463000;
    static constexpr std::uint32_t key_bits = 0x80104AC0;

    void SetUp() override {
        LevelSweepTest::SetUp();
        put_f32(0x800FA184, 1.0f);  // the matrix product's corner element
        put_u32(context + lv::element, walked_element);
        // The byte at element + 1 is an entry number; 0xFE reaches both switch-entry routines
        // sign-extended as 0xFFFFFFFE, i.e. -2.
        put_u8(walked_element + 1, 0xFE);  // entry -2
        put_u32(walked_element + 0x120, 0x00120000);
        put_u32(key_bits, 0x3);
        // The element at (1, 2, 3); the look-at frame moves by (10, 0, 0).
        for (std::uint32_t i = 0; i < 16; ++i) {
            put_f32(walked_element + 0x70 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
            put_f32(context + lv::look_at + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
        }
        put_vec(walked_element + 0xA0, {1, 2, 3});
        // The element's placement at (1, 2, 3) and the look-at frame's move by (10, 0, 0) combine
        // into the walked matrix's translation (11, 2, 3).
        put_vec(context + lv::look_at + 0x30, {10, 0, 0});
        // The set holds two empty lists, so only which lists are walked, and with which vertex
        // base, is checked.
        const testkit::LevelBytes set_bytes = testkit::display_list_set({{}, {}});
        install(list_set, set_bytes);
        put_handle(set_handle, list_set, static_cast<std::uint32_t>(set_bytes.size()));
        // The first item's data: a block whose entry 0 holds the vertices.
        install(first_item_data, testkit::LevelBytes::words({1, 0x10, 0x20, 0}));
        put_u32(first_item, first_item_data);

        // The cache key is the element's word at +0x120 with the key bits 0x3 in its low bits; the
        // lookup returns whatever this test set as cached.
        fake(game::res_find, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x00120003u);
            vexo::return_s32(c, static_cast<std::int32_t>(cached));
        });
        // The path taken when a cached item exists: only the set is written through argument 2.
        fake(game::res_switch_entry_b, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), walked_element);
            EXPECT_EQ(vexo::arg_u32(c, 1), 0xFFFFFFFEu);
            log.push_back("second");
            put_u32(vexo::arg_u32(c, 2), set);
        });
        // The path taken without a cached item: the first item is written through argument 2 and
        // the set through argument 3.
        fake(game::res_switch_entry, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), walked_element);
            EXPECT_EQ(vexo::arg_u32(c, 1), 0xFFFFFFFEu);
            log.push_back("pair");
            put_u32(vexo::arg_u32(c, 2), item);
            put_u32(vexo::arg_u32(c, 3), set);
        });
        // Variant 0 of the cached item gives the vertex base on the cached path.
        fake(game::block_select_variant, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), cached_item);
            EXPECT_EQ(vexo::arg_u32(c, 1), 0u);
            vexo::return_s32(c, static_cast<std::int32_t>(vertex_base));
        });
        // Each walked list and the context's vertex base at that moment are logged, so the test
        // can check the base is set before the walks.
        fake(game::sweep_dlist_walk, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), context);
            lists.push_back(vexo::arg_u32(c, 1));
            bases.push_back(u32_at(context + lv::vertex_base));
        });
    }

    std::vector<std::uint32_t> set_lists() { return {list_set + u32_at(list_set + 4), list_set + u32_at(list_set + 8)}; }

    std::uint32_t cached = 0, item = 0, set = 0;
    std::vector<std::string> log;
    std::vector<std::uint32_t> lists, bases;
};

TEST_F(ElementDlistTest, ACachedGeometryItemGivesTheVerticesAndTheSetItsLists) {
    cached = cached_item;
    set = set_handle;
    // With a cached item, only the second switch-entry routine runs, both lists of the set are
    // walked from vertex_base, and the element matrix gets the combined translation while keeping
    // its unit diagonal.
    call(game::sweep_elem_dlist, {context});
    EXPECT_EQ(log, (std::vector<std::string>{"second"}));
    EXPECT_EQ(lists, set_lists());
    EXPECT_EQ(bases, (std::vector<std::uint32_t>{vertex_base, vertex_base}));
    EXPECT_EQ(vec_at(context + lv::element_matrix + 0x30), (Vec{11, 2, 3}));
    EXPECT_FLOAT_EQ(f32_at(context + lv::element_matrix), 1.0f);
}

TEST_F(ElementDlistTest, WithoutOneTheVerticesComeFromThePairsFirstItem) {
    item = first_item;
    set = set_handle;
    // Without a cached item, the pair routine supplies the item, and the vertex base is its data
    // block's entry 0, 0x10 bytes in.
    call(game::sweep_elem_dlist, {context});
    EXPECT_EQ(log, (std::vector<std::string>{"pair"}));
    EXPECT_EQ(lists, set_lists());
    EXPECT_EQ(bases, (std::vector<std::uint32_t>{first_item_data + 0x10, first_item_data + 0x10}));
}

TEST_F(ElementDlistTest, AModelWaitsWhileItsItemsAreLoading) {
    struct Case {
        const char* what;
        std::uint32_t cached, item, set;
    };
    // Missing either the set or the vertex source, the model waits: no list is walked and the
    // vertex base keeps its sentinel.
    for (const Case& c : {Case{"no set", cached_item, 0, 0}, Case{"no set, no cached item", 0, first_item, 0},
                          Case{"the set without its first item", 0, 0, set_handle}}) {
        cached = c.cached;
        item = c.item;
        set = c.set;
        lists.clear();
        put_u32(context + lv::vertex_base, sentinel);
        call(game::sweep_elem_dlist, {context});
        EXPECT_TRUE(lists.empty()) << c.what;
        EXPECT_EQ(u32_at(context + lv::vertex_base), sentinel) << c.what;
    }
}

TEST_F(ElementDlistTest, OnlyListsWithinTheSetsBlockAreWalked) {
    cached = cached_item;
    set = set_handle;
    // The handle's size ends where the second list starts; a count past the offset table
    // of a four-byte block walks nothing.
    put_u32(set_handle + 4, u32_at(list_set + 8));
    // Only the first list's offset lies inside the handle's size, so only that list is walked.
    call(game::sweep_elem_dlist, {context});
    EXPECT_EQ(lists, (std::vector<std::uint32_t>{set_lists()[0]}));
    lists.clear();
    // A claimed count of 1000 in a four-byte block leaves no offset entry inside the block, so no
    // list is walked.
    put_u32(list_set, 1000);
    put_u32(set_handle + 4, 4);
    call(game::sweep_elem_dlist, {context});
    EXPECT_TRUE(lists.empty());
}

}  // namespace dlist_walk
}  // namespace
}  // namespace routines_test
