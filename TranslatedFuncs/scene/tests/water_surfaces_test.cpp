// Water surfaces: gathering and pairing the water triangles, the quads' display vertices,
// saved water heights, the water move and the level setters.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "testkit/level_data.hpp"
#include "vexo/native_args.hpp"

namespace {

// Guest-memory locations that the water routines read and write; the tests poke and inspect them
// directly, so each must match where the routines look.
constexpr std::uint32_t water_world = 0x8013DC70;
constexpr std::uint32_t water_list = 0x80168520;
constexpr std::uint32_t water_count = 0x80104F68;
constexpr std::uint32_t water_quads = 0x801683C0;
constexpr std::uint32_t water_quad_count = 0x80104F6C;
constexpr std::uint32_t water_vertices = 0x80168570;
constexpr std::uint32_t water_level_word = 0x80168510;
constexpr std::uint32_t water_textures_on = 0x80104F70;
constexpr std::uint32_t water_active = 0x80104F74;
constexpr std::uint32_t water_frames = 0x80104F78;
constexpr std::uint32_t water_direction = 0x80104F7C;
constexpr std::uint32_t water_progress = 0x8015B098;
constexpr std::uint32_t water_player_head = 0x801647A4;
constexpr std::uint32_t water_player = 0x80600000;
// Slots for the five level names that SetUp writes; the saved-bits and progress tests switch
// behaviour by which of these the current level name matches.
constexpr std::uint32_t water_level_names[5] = {0x800FB2A8, 0x800FB2B0, 0x800FB2BC, 0x800FB2CC, 0x800FB2DC};

// Indices into the region records that install() builds, in the same order. dry_region has flags
// 0. water_region has target 40 and texture 7. high_water_region has target 300.
// flagged_water_region has target 50 and one more flag bit.
enum WaterRegion : std::uint16_t { dry_region, water_region, high_water_region, flagged_water_region };

// Builds a 136-byte region record that is zero apart from three fields: the flags word at 0x48,
// the target height float at 0x24 and the texture id at 0x70. A record with flags 0 leaves its
// triangles dry, as the first test shows.
testkit::LevelBytes water_region_record(std::uint32_t flags, float target, std::uint16_t texture) {
    testkit::LevelBytes r(136);
    r.u32(0x48, flags).f32(0x24, target).u16(0x70, texture);
    return r;
}

// Makes a flat right triangle with all three corners at the given height, spanning 10 units in x
// and z from (x, 0). Its display x and z values are therefore known, for example 0, 10 and 0 for x
// at 0.
testkit::FloorTriangle water_triangle(std::uint16_t region, float x, float height) {
    testkit::FloorTriangle t;
    t.region = region;
    t.corners[0] = {x, height, 0.0f};
    t.corners[1] = {x + 10.0f, height, 0.0f};
    t.corners[2] = {x, height, 10.0f};
    return t;
}

class WaterSurfaceTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // The shared-edge test relies on this 0.5: A's corner heights add to 12, and 12 x 0.5
        // gives the set-up level 6.
        put_f32(0x800FB2F0, 0.5f);
        const char* names[5] = {"lake", "dam", "canal", "locks", "sewer"};
        for (int i = 0; i < 5; ++i) put_text(water_level_names[i], names[i]);
        // "elsewhere" matches none of the five names, so no saved move or progress bit applies
        // unless a test changes the name.
        set_level_name("elsewhere");
    }

    // Installs the triangles, all in one group, over the four regions of WaterRegion.
    void install(const std::vector<testkit::FloorTriangle>& triangles) {
        testkit::LevelData data;
        data.levels.resize(1);
        auto& level = data.levels[0];
        // Triangles name their region by index into this list, so the order must follow
        // WaterRegion.
        level.regions = {water_region_record(0, 0.0f, 0), water_region_record(0x800000, 40.0f, 7),
                         water_region_record(0x800000, 300.0f, 0), water_region_record(0x1800000, 50.0f, 0)};
        // Group 0 holds one dry triangle ahead of the listed ones, so listed triangle i sits at
        // table index i + 1.
        level.groups.resize(2);
        level.groups[0].triangles.push_back(water_triangle(dry_region, -50.0f, 0.0f));
        level.groups[1].triangles = triangles;
        // The placement map is kept so that tri(), corner() and share() can find the triangles'
        // guest addresses.
        installed_ = testkit::install_level_data(rdram, data);
    }

    // Listed triangle i is table triangle i + 1 (the dry one comes first).
    std::uint32_t tri(std::size_t i) const { return installed_.triangle(i + 1); }
    // A triangle's three corner pointers sit at +4, +8 and +0xC, and each points to a vertex whose
    // height float is at +0xC (see height()).
    std::uint32_t corner(std::size_t i, std::size_t c) const { return u32_at(tri(i) + 4 + 4 * static_cast<std::uint32_t>(c)); }
    // Triangle `to` uses triangle `from`'s corner instead of its own.
    void share(std::size_t to, std::size_t to_corner, std::size_t from, std::size_t from_corner) {
        // Both triangles now point at one vertex; sharing two vertex pointers this way is how
        // these tests give two triangles a common edge.
        put_u32(tri(to) + 4 + 4 * static_cast<std::uint32_t>(to_corner), corner(from, from_corner));
    }

    void put_text(std::uint32_t at, const std::string& text) {
        // Writes the bytes of text and then its terminating zero, one byte at a time.
        for (std::size_t i = 0; i <= text.size(); ++i) put_u8(at + static_cast<std::uint32_t>(i), i < text.size() ? text[i] : 0);
    }
    void set_level_name(const std::string& name) { put_text(water_world + 0x1CCBC, name); }

    // The list head points at a fixed player object, and the saved bits go at +0xBD4 of that
    // object. Without the head, the bits are not seen (see SavedBitsNeedAPlayerObject).
    void give_player_saved_bits(std::uint32_t bits) {
        put_u32(water_player_head, water_player);
        put_u32(water_player + 0xBD4, bits);
    }

    float height(std::size_t i, std::size_t c) const { return f32_at(corner(i, c) + 0xC); }
    // A display vertex is 16 bytes: int16 x, y and z at 0, 2 and 4, int16 texture s and t at 8 and
    // 10, and a colour word at 12. This reads y.
    std::int16_t display_y(std::uint32_t slot) const { return static_cast<std::int16_t>(u16_at(water_vertices + 16 * slot + 2)); }

    testkit::InstalledLevel installed_;
};

TEST_F(WaterSurfaceTest, LevelWithoutWaterHasNoQuadsAndCollectsNothing) {
    install({water_triangle(dry_region, 0.0f, 0.0f), water_triangle(dry_region, 20.0f, 0.0f)});
    // A stale quad count from earlier must be cleared by setup even when it finds no water.
    put_u32(water_quad_count, 5);
    call(game::view_water_setup, {water_world});
    EXPECT_EQ(u32_at(water_count), 0u);
    EXPECT_EQ(u32_at(water_quad_count), 0u);

    put_u32(0x80201000, 0x12345678);
    put_u32(0x80200000, 9);
    // With no water, collect writes 0 to the count and leaves the list destination untouched.
    call(game::view_water_collect, {0x80200000, 0x80201000});
    EXPECT_EQ(u32_at(0x80200000), 0u);
    EXPECT_EQ(u32_at(0x80201000), 0x12345678u);
}

struct SharedEdgeCase {
    // B's corners 0 and 2 are taken from A, so B's corner 1 stays its own in every case.
    std::size_t a_corners[2];  // A's corners that B takes as its corners 0 and 2
    // Expected word at +0x14 of the quad, telling which edge of A is shared.
    std::uint32_t code;
    // Expected word at +0x10 of the quad: the corner of B that lies off the shared edge.
    std::uint32_t free_corner_of_b;
};

class WaterSharedEdgeTest : public WaterSurfaceTest, public testing::WithParamInterface<SharedEdgeCase> {};

TEST_P(WaterSharedEdgeTest, TwoTrianglesSharingAnEdgeMakeOneQuad) {
    const SharedEdgeCase& c = GetParam();
    install({water_triangle(water_region, 0.0f, 2.0f), water_triangle(water_region, 100.0f, 4.0f)});
    share(1, 0, 0, c.a_corners[0]);
    share(1, 2, 0, c.a_corners[1]);
    put_f32(corner(0, 1) + 0xC, 8.0f);  // A's heights 2, 8, 2: level (12 x 0.5) = 6
    put_u32(water_textures_on, 1);
    std::vector<std::uint32_t> textures;
    // Records every texture load. The quad's region texture 7 should be loaded exactly once, into
    // the fixed slot at 0x80168840.
    fake(game::tex_helper_a, [&](std::uint8_t*, MipsContext* ctx) {
        EXPECT_EQ(static_cast<std::uint32_t>(ctx->gpr[4]), 0x80168840u);
        textures.push_back(static_cast<std::uint32_t>(ctx->gpr[5]));
    });

    call(game::view_water_setup, {water_world});

    ASSERT_EQ(u32_at(water_count), 2u);
    ASSERT_EQ(u32_at(water_quad_count), 1u);
    // A quad record is 24 bytes; it holds A at +0, B at +4, B's free corner at +0x10 and the edge
    // code at +0x14.
    EXPECT_EQ(u32_at(water_quads + 0x00), tri(0));
    EXPECT_EQ(u32_at(water_quads + 0x04), tri(1));
    EXPECT_EQ(u32_at(water_quads + 0x08), 0u);
    EXPECT_EQ(u32_at(water_quads + 0x0C), 1u);
    EXPECT_EQ(u32_at(water_quads + 0x10), c.free_corner_of_b);
    EXPECT_EQ(u32_at(water_quads + 0x14), c.code);
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(water_level_word)), 6);
    EXPECT_EQ(textures, std::vector<std::uint32_t>{7});

    // Display vertices: A's three corners, then B's free corner, its corner 1 (x 110, z 0).
    const std::int16_t expected_x[4] = {0, 10, 0, 110};
    const std::int16_t expected_z[4] = {0, 0, 10, 0};
    const std::int16_t expected_s[4] = {0, -32768, 0, -32768};
    const std::int16_t expected_t[4] = {0, 0, -32768, -32768};
    for (std::uint32_t v = 0; v < 4; ++v) {
        const std::uint32_t at = water_vertices + 16 * v;
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(at + 0)), expected_x[v]) << v;
        // Every display vertex shows the set-up level 6 rather than its own corner height,
        // including the corner that is at 8.
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(at + 2)), 6) << v;
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(at + 4)), expected_z[v]) << v;
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(at + 8)), expected_s[v]) << v;
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(at + 10)), expected_t[v]) << v;
        // Every display vertex gets the same colour word.
        EXPECT_EQ(u32_at(at + 12), 0xFFFFFF80u) << v;
    }
}

// The edge code is 0 for A's corners 0-1, 1 for 0-2 and 2 for 1-2.
INSTANTIATE_TEST_SUITE_P(Edges, WaterSharedEdgeTest,
                         testing::Values(SharedEdgeCase{{0, 1}, 0, 1}, SharedEdgeCase{{0, 2}, 1, 1},
                                         SharedEdgeCase{{1, 2}, 2, 1}));

TEST_F(WaterSurfaceTest, TwentyOneWaterTrianglesKeepTheListAtTwentyAndTheQuadsAtTen) {
    // A fan: every triangle shares triangle 0's edge 0-1, so triangle 0 heads a quad with each.
    std::vector<testkit::FloorTriangle> fan;
    // Twenty-one triangles, each 20 units further along x, one more than the list holds.
    for (int i = 0; i < 21; ++i) fan.push_back(water_triangle(water_region, 20.0f * static_cast<float>(i), 2.0f));
    install(fan);
    for (std::size_t i = 1; i < 21; ++i) {
        share(i, 0, 0, 0);
        share(i, 1, 0, 1);
    }

    call(game::view_water_setup, {water_world});
    // The list is capped at 20 entries, so the 21st triangle is dropped.
    EXPECT_EQ(u32_at(water_count), 20u);
    EXPECT_EQ(u32_at(water_list + 4 * 19), tri(19));
    // Quad k pairs triangle 0 with triangle k + 1, and the 10-quad cap stops the pairing after
    // triangle 10.
    EXPECT_EQ(u32_at(water_quad_count), 10u);
    EXPECT_EQ(u32_at(water_quads + 9 * 24 + 4), tri(10));

    std::uint32_t collected[24] = {};
    for (std::uint32_t i = 0; i < 24; ++i) put_u32(0x80201000 + 4 * i, 0);
    call(game::view_water_collect, {0x80200000, 0x80201000});
    // Collect copies all 20 listed triangles and writes nothing to slot 20 or later.
    EXPECT_EQ(u32_at(0x80200000), 20u);
    for (std::uint32_t i = 0; i < 24; ++i) collected[i] = u32_at(0x80201000 + 4 * i);
    EXPECT_EQ(collected[19], tri(19));
    EXPECT_EQ(collected[20], 0u);

    // Height updates reach the display vertices of the ten quads only; what follows their
    // 640 bytes (the particle shape, its texture record, the pairing words) stays.
    std::vector<std::uint32_t> after_area;
    // 640 bytes is 10 quads x 4 vertices x 16 bytes; the bytes from there up to 960 are filled
    // with a marker that must survive.
    for (std::uint32_t at = 640; at < 20 * 48; at += 4) {
        put_u32(water_vertices + at, 0xC3C3C3C3);
        after_area.push_back(u32_at(water_vertices + at));
    }
    call(game::view_water_set_level_all, {33});
    // set_level_all writes y = 33 into all 40 display vertices of the ten quads.
    for (std::uint32_t slot = 0; slot < 40; ++slot) EXPECT_EQ(display_y(slot), 33) << slot;
    put_u32(water_level_word, 0);
    // With the level word at 0 and four frames, this step brings the heights to 40, which is the
    // water region's target.
    put_u32(water_frames, 4);
    put_u32(water_active, 1);
    call(game::view_water_step);
    EXPECT_EQ(height(19, 2), 40.0f);
    for (std::uint32_t slot = 0; slot < 40; ++slot) EXPECT_EQ(display_y(slot), 40) << slot;
    for (std::uint32_t at = 640, k = 0; at < 20 * 48; at += 4, ++k) EXPECT_EQ(u32_at(water_vertices + at), after_area[k]) << at;
}

TEST_F(WaterSurfaceTest, OnceOneTriangleReachesItsTargetTheLaterOnesSnap) {
    install({water_triangle(high_water_region, 0.0f, 0.0f), water_triangle(water_region, 20.0f, 0.0f),
             water_triangle(high_water_region, 40.0f, 0.0f)});
    call(game::view_water_setup, {water_world});
    put_u32(water_level_word, 0);
    put_u32(water_frames, 5);  // 50 on from the set-up level
    put_u32(water_active, 1);

    call(game::view_water_step);
    EXPECT_EQ(height(0, 0), 50.0f);   // below its target 300
    EXPECT_EQ(height(1, 2), 40.0f);   // passed its target 40: takes it
    EXPECT_EQ(height(2, 1), 300.0f);  // snaps to its own target
    // Once one triangle reaches its target, the move is over: the active flag drops, and this step
    // still advances the frame count once.
    EXPECT_EQ(u32_at(water_active), 0u);
    EXPECT_EQ(u32_at(water_frames), 6u);

    call(game::view_water_step);  // the move is over
    // A step taken while inactive leaves the frame count alone.
    EXPECT_EQ(u32_at(water_frames), 6u);
}

TEST_F(WaterSurfaceTest, WaterFallsTowardATargetBelowTheSetUpLevel) {
    install({water_triangle(water_region, 0.0f, 0.0f)});
    call(game::view_water_setup, {water_world});
    // The level word 100 is above the target 40, so two frames take the water down by 20 to 80.
    put_u32(water_level_word, 100);
    put_u32(water_frames, 2);
    put_u32(water_active, 1);
    call(game::view_water_step);
    EXPECT_EQ(height(0, 0), 80.0f);
    // At 80 the water has not reached 40, so the move stays active.
    EXPECT_EQ(u32_at(water_active), 1u);
}

struct SavedWaterCase {
    const char* level;
    std::uint32_t bits;
    float expected[2];  // heights of the two listed triangles afterwards
};

class WaterSavedMoveTest : public WaterSurfaceTest, public testing::WithParamInterface<SavedWaterCase> {};

TEST_P(WaterSavedMoveTest, SavedBitsPutTheWaterAtItsFinalHeight) {
    const SavedWaterCase& c = GetParam();
    // Both triangles start at height 1; only a saved move changes that.
    install({water_triangle(water_region, 0.0f, 1.0f), water_triangle(high_water_region, 20.0f, 1.0f)});
    set_level_name(c.level);
    give_player_saved_bits(c.bits);
    put_f32(water_player + 0x08, 5.0f);
    bool floor_asked = false;
    // The floor query must receive the player's position at +8. Its result, 0x1234, must be stored
    // at player +0x14.
    fake(game::scene_floor_query, [&](std::uint8_t*, MipsContext* ctx) {
        EXPECT_EQ(static_cast<std::uint32_t>(ctx->gpr[5]), water_player + 0x08);
        EXPECT_EQ(static_cast<std::uint32_t>(ctx->gpr[6]), 0x80126DE0u);
        floor_asked = true;
        ctx->gpr[2] = 0x1234;
    });

    call(game::view_water_setup, {water_world});
    for (std::size_t i = 0; i < 2; ++i) {
        for (std::size_t v = 0; v < 3; ++v) EXPECT_EQ(height(i, v), c.expected[i]) << i << " " << v;
    }
    // These triangles share no edge, so there is no quad and the display vertices stay zero.
    for (std::uint32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(display_y(slot), 0) << "no quad, nothing shown";
    // In these cases, only the saved moves that bring both triangles to the first target 40 ask
    // for the floor.
    const bool first_target_for_all = c.expected[0] == 40.0f && c.expected[1] == 40.0f;
    EXPECT_EQ(floor_asked, first_target_for_all);
    EXPECT_EQ(u32_at(water_player + 0x14), first_target_for_all ? 0x1234u : 0u);
}

// lake and dam with bit 0x1 move both triangles to 40. elsewhere ignores the bits, and canal with
// 0x1 moves nothing. locks with 0x4 and sewer with 0x10 take each triangle to its own target.
// sewer with 0x4 moves nothing.
INSTANTIATE_TEST_SUITE_P(
    Levels, WaterSavedMoveTest,
    testing::Values(SavedWaterCase{"lake", 0x1, {40.0f, 40.0f}}, SavedWaterCase{"dam", 0x1, {40.0f, 40.0f}},
                    SavedWaterCase{"elsewhere", 0x1F, {1.0f, 1.0f}}, SavedWaterCase{"canal", 0x1, {1.0f, 1.0f}},
                    SavedWaterCase{"locks", 0x4, {40.0f, 300.0f}}, SavedWaterCase{"sewer", 0x10, {40.0f, 300.0f}},
                    SavedWaterCase{"sewer", 0x4, {1.0f, 1.0f}}));

TEST_F(WaterSurfaceTest, SavedBitWithoutWaterTrianglesOnlyAsksForTheFloor) {
    install({});
    set_level_name("lake");
    give_player_saved_bits(0x1);
    put_u32(water_list, 0x80123450);  // a stale entry of an earlier scene
    int floor_queries = 0;
    // The region lookup must not be handed the stale list entry; the fake returns a dry record.
    fake(game::scene_rec136_get, [](std::uint8_t*, MipsContext* ctx) {
        EXPECT_NE(vexo::arg_u32(ctx, 1), 0x80123450u);
        ctx->gpr[2] = 0x80700000;  // a dry region record
    });
    fake(game::scene_floor_query, [&](std::uint8_t*, MipsContext* ctx) {
        ++floor_queries;
        ctx->gpr[2] = 0;
    });
    call(game::view_water_setup, {water_world});
    EXPECT_EQ(u32_at(water_count), 0u);
    // With no water triangles, the saved move still asks for the floor exactly once.
    EXPECT_EQ(floor_queries, 1);
}

TEST_F(WaterSurfaceTest, SavedBitsNeedAPlayerObject) {
    install({water_triangle(water_region, 0.0f, 1.0f)});
    set_level_name("lake");
    put_u32(water_player + 0xBD4, 0x1F);  // not in the list
    call(game::view_water_setup, {water_world});
    // The player list head is unset, so the bits are not read and the height stays 1.
    EXPECT_EQ(height(0, 0), 1.0f);
}

TEST_F(WaterSurfaceTest, MovesSetTheLevelsProgressBits) {
    install({water_triangle(water_region, 0.0f, 0.0f), water_triangle(flagged_water_region, 20.0f, 0.0f)});
    give_player_saved_bits(0);
    call(game::view_water_setup, {water_world});
    struct Case {
        const char* level;
        std::int32_t direction;
        std::uint32_t bit;
        bool moves[2];
    };
    // dam sets 0x1 and moves both triangles. locks with direction 1 sets 0x2 and moves only the
    // plain water triangle; with direction 0 it sets 0x4 and moves only the flagged one; with
    // direction 2 it sets 0x2 and moves neither. sewer sets 0x10, and lake sets no bit but moves
    // both.
    const Case cases[] = {{"dam", 1, 0x1, {true, true}},       {"locks", 1, 0x2, {true, false}},
                          {"locks", 0, 0x4, {false, true}},    {"locks", 2, 0x2, {false, false}},
                          {"sewer", 0, 0x10, {true, true}},     {"lake", 0, 0x0, {true, true}}};
    for (const Case& c : cases) {
        set_level_name(c.level);
        put_u32(water_progress, 0);
        put_u32(water_direction, static_cast<std::uint32_t>(c.direction));
        put_u32(water_level_word, 0);
        put_u32(water_frames, 1);
        put_u32(water_active, 1);
        // -1 marks corner 0 of each triangle as untouched, so a changed value shows which
        // triangles the step moved.
        for (std::size_t i = 0; i < 2; ++i) put_f32(corner(i, 0) + 0xC, -1.0f);
        call(game::view_water_step);
        EXPECT_EQ(u32_at(water_progress), c.bit) << c.level << " " << c.direction;
        for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(height(i, 0) != -1.0f, c.moves[i]) << c.level << " " << c.direction << " " << i;
    }
}

TEST_F(WaterSurfaceTest, SetHeightIsWrittenAsAFloatAndTruncatedIntoTheDisplay) {
    install({water_triangle(water_region, 0.0f, 4.0f), water_triangle(water_region, 20.0f, 4.0f)});
    share(1, 0, 0, 0);
    share(1, 2, 0, 1);  // one quad: A's corners 0, 1, 2, then B's corner 1
    call(game::view_water_setup, {water_world});
    ASSERT_EQ(u32_at(water_quad_count), 1u);
    // 16777217 has no f32: the float 16777216 is stored and its low 16 bits are shown, in
    // every display vertex of B's corners (the two it shares with A among them).
    call(game::view_water_set_level, {tri(1), 1, 16777217});
    // The float keeps only 16777216, and B's three corners hold it, including the two it shares
    // with A.
    for (std::size_t v = 0; v < 3; ++v) EXPECT_EQ(height(1, v), 16777216.0f);
    // A's corner 2 is its own vertex, so setting B leaves it at 4.
    EXPECT_EQ(height(0, 2), 4.0f);
    const std::int16_t after_b[4] = {0, 0, 6, 0};  // A's own corner keeps the set-up level
    for (std::uint32_t slot = 0; slot < 4; ++slot) EXPECT_EQ(display_y(slot), after_b[slot]) << slot;

    // set_level_all writes -7 to every listed triangle's corners and to every display vertex.
    call(game::view_water_set_level_all, {-7});
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(height(i, 2), -7.0f);
    for (std::uint32_t slot = 0; slot < 4; ++slot) EXPECT_EQ(display_y(slot), -7) << slot;

    // The list index does not place the display vertices: any index shows the same quad.
    put_u32(water_vertices + 64, 0x5A5A5A5A);
    // Index 13 is past the two-entry list, yet quad 0's three A vertices become 9. B's free corner
    // stays at -7, and the marker at byte 64 (slot 4) is not written.
    call(game::view_water_set_level, {tri(0), 13, 9});
    for (std::uint32_t slot = 0; slot < 3; ++slot) EXPECT_EQ(display_y(slot), 9) << slot;
    EXPECT_EQ(display_y(3), -7);
    EXPECT_EQ(u32_at(water_vertices + 64), 0x5A5A5A5Au);
}

// Two quads moving to their own heights: each quad's four display vertices show its own
// triangles, at set-up, after a step of a move and after saved moves.
TEST_F(WaterSurfaceTest, SeveralQuadsEachShowTheirOwnHeight) {
    install({water_triangle(water_region, 0.0f, 0.0f), water_triangle(water_region, 100.0f, 0.0f),
             water_triangle(high_water_region, 200.0f, 0.0f), water_triangle(high_water_region, 300.0f, 0.0f)});
    // Triangles 0-1 and 2-3 each share an edge, which gives two quads.
    share(1, 0, 0, 0);
    share(1, 2, 0, 1);
    share(3, 0, 2, 0);
    share(3, 2, 2, 1);
    call(game::view_water_setup, {water_world});
    ASSERT_EQ(u32_at(water_quad_count), 2u);
    // Quad 0's vertices come first, then quad 1's; each lists A's three corners and then B's
    // corner 1.
    const std::int16_t x[8] = {0, 10, 0, 110, 200, 210, 200, 310};
    for (std::uint32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(static_cast<std::int16_t>(u16_at(water_vertices + 16 * slot)), x[slot]) << slot;

    put_u32(water_level_word, 0);
    put_u32(water_frames, 5);  // 50 on: quad 0 passes its 40, and quad 1 snaps to its 300
    put_u32(water_active, 1);
    call(game::view_water_step);
    EXPECT_EQ(height(3, 1), 300.0f);
    // Each quad shows its own pair's height: 40 for the first, 300 for the second.
    for (std::uint32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(display_y(slot), slot < 4 ? 40 : 300) << slot;

    // The heights are cleared to 0, and then setup is run again under sewer with bit 0x10. The
    // saved move must rebuild the finished heights in the display.
    call(game::view_water_set_level_all, {0});
    set_level_name("sewer");
    give_player_saved_bits(0x10);
    call(game::view_water_setup, {water_world});
    for (std::uint32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(display_y(slot), slot < 4 ? 40 : 300) << slot;
}

// A triangle whose area names no region record is not water.
TEST_F(WaterSurfaceTest, TriangleWithoutARegionRecordIsNotWater) {
    // Region 7 is past the four records, so the middle triangle is skipped and the list closes up
    // with no gap.
    install({water_triangle(water_region, 0.0f, 0.0f), water_triangle(7, 20.0f, 0.0f),
             water_triangle(water_region, 40.0f, 0.0f)});
    call(game::view_water_setup, {water_world});
    ASSERT_EQ(u32_at(water_count), 2u);
    EXPECT_EQ(u32_at(water_list), tri(0));
    EXPECT_EQ(u32_at(water_list + 4), tri(2));
}

}  // namespace
