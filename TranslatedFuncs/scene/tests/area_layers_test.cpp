// Area texture layers: node take-up, stepping and release per frame, and the sorted pass.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

// The layer set lies 0x558 bytes into the camera record, and its free list, active list and
// active-bit word sit at fixed offsets after it, so one camera address fixes all four.
constexpr std::uint32_t layer_camera = 0x80500000;
constexpr std::uint32_t layer_set = layer_camera + 0x558;
constexpr std::uint32_t layer_free = layer_set + 0x8A0;
constexpr std::uint32_t layer_active = layer_set + 0x8B4;
constexpr std::uint32_t layer_active_bits = layer_set + 0x8C8;
// The entry table, region record and floor triangle each get their own block, so writes to one
// never overlap another.
constexpr std::uint32_t layer_table = 0x80510000;
constexpr std::uint32_t layer_region = 0x80520000;
constexpr std::uint32_t layer_floor_tri = 0x80530000;
// The pass copies the region's area bits here, and tests read it to see whether the pass got that
// far.
constexpr std::uint32_t layer_area_bits = 0x8015B090;
// This is the start value of a newly taken node, which the first test expects in node fields
// 0x214, 0x218 and 0x220.
constexpr std::uint32_t layer_new_start = 0x800FB924;

// Nodes lie 0x228 bytes apart from the set's start, so node 0 is the set itself and four nodes end
// exactly at 0x8A0, where the free list begins. Table entries are 44 bytes each.
std::uint32_t layer_node(std::uint32_t i) { return layer_set + 0x228 * i; }
std::uint32_t layer_entry(std::uint32_t i) { return layer_table + 44 * i; }

class AreaLayerTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(0x8013DC70, 4);  // world loaded
        // The values the pass reads are set to 1, 0.5 and the like, so the stepped results checked
        // below come out as simple numbers.
        put_f32(0x80104E78, 1.0f);
        put_f32(0x80104E84, 1.0f);
        put_f32(layer_new_start, 0.75f);
        put_f64(0x800FB8A0, 1.0);
        put_f32(0x800FB8A8, 1.0f);
        put_f64(0x800FB8B0, 0.01);
        put_f64(0x800FB8B8, 0.5);
        put_f64(0x800FB8C8, 0.25);
        put_f32(0x800FB8C0, 1.0f);
        put_f32(0x800FB91C, 0.5f);
        put_f32(0x800FB920, 40.0f);
        // This points the game's layer table at the entries add_entry writes, and the word after
        // it holds their count.
        put_u32(0x8015A970, layer_table);
        // Both lists start empty, then all four nodes go on the free list in index order, so the
        // first take hands out node 0.
        call(game::list_init, {layer_free, 0, 4});
        call(game::list_init, {layer_active, 0, 4});
        for (std::uint32_t i = 0; i < 4; ++i) call(game::list_push_back, {layer_free, layer_node(i)});
        // This is the camera's floor triangle. The fake region lookup maps only this triangle to
        // the region record and anything else to 0.
        put_u32(layer_camera + 0x58, layer_floor_tri);
        fake(game::scene_rec136_get, [](std::uint8_t*, MipsContext* c) {
            // The lookup must be asked about the world record, not the camera.
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
            vexo::return_s32(c, vexo::arg_u32(c, 1) == layer_floor_tri ? static_cast<std::int32_t>(layer_region) : 0);
        });
        // The floor height under the camera comes from floor_height, which the height test sets to
        // -20.
        fake(game::coll_tri_point_query, [this](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, floor_height); });
        // This copies three words from the object's offset 0x260 into the destination vector and
        // returns it, so camera+0x264 supplies the vector's second component.
        fake(game::vec3_set_from_obj, [this](std::uint8_t*, MipsContext* c) {
            for (std::uint32_t k = 0; k < 12; k += 4) put_u32(vexo::arg_u32(c, 0) + k, u32_at(vexo::arg_u32(c, 1) + 0x260 + k));
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 0)));
        });
        // Each texture request is recorded as a pair of node field address and texture id, and
        // nothing is loaded.
        fake(game::tex_helper_a, [this](std::uint8_t*, MipsContext* c) {
            textures.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
        });
    }

    // This writes entry i's texture id and fade rate and sets the count to i + 1, so entries must
    // be added in index order.
    void add_entry(std::uint32_t i, std::int16_t texture, float fade_rate) {
        put_u16(layer_entry(i), static_cast<std::uint16_t>(texture));
        put_f32(layer_entry(i) + 0x20, fade_rate);
        put_u32(0x8015A974, i + 1);
    }

    // The walk follows the header's first word, then each node's next pointer at +4. The cap of
    // eight keeps a broken chain from looping forever.
    std::vector<std::uint32_t> list(std::uint32_t header) {
        std::vector<std::uint32_t> nodes;
        for (std::uint32_t n = u32_at(header); n != 0 && nodes.size() < 8; n = u32_at(n + 4)) nodes.push_back(n);
        return nodes;
    }

    // This sets the region's area bits, one per table entry index, then runs one frame of the pass
    // for the camera.
    void pass(std::uint16_t area_bits) {
        put_u16(layer_region + 0x5A, area_bits);
        call(game::view_model_pass, {layer_set, layer_camera});
    }

    struct TextureRequest {
        std::uint32_t record, id;
        bool operator==(const TextureRequest&) const = default;
    };
    std::vector<TextureRequest> textures;
    float floor_height = 0.0f;
};

TEST_F(AreaLayerTest, TheAreasLayersTakeNodesOnceAndFadeIn) {
    add_entry(0, 7, 0.25f);
    add_entry(1, 0, 0.25f);  // no layer
    add_entry(2, 9, 0.25f);
    add_entry(3, 11, 0.25f);  // not in the area
    // Bits 0 to 2 are in the area. Entry 1 has texture 0 and entry 3's bit is outside, so only
    // entries 0 and 2 take nodes, in that order.
    pass(0x7);
    EXPECT_EQ(u16_at(layer_area_bits), 0x7);
    // 0x5 is entries 0 and 2. Node 1 holds entry 2 and stores that entry's own bit 0x4 at its
    // offset 0x10.
    EXPECT_EQ(u16_at(layer_active_bits), 0x5);
    EXPECT_EQ(list(layer_active), (std::vector<std::uint32_t>{layer_node(0), layer_node(1)}));
    EXPECT_EQ(list(layer_free), (std::vector<std::uint32_t>{layer_node(2), layer_node(3)}));
    EXPECT_EQ(textures, (std::vector<TextureRequest>{{layer_node(0) + 0x14, 7}, {layer_node(1) + 0x14, 9}}));
    EXPECT_EQ(u32_at(layer_node(1) + 0xC), layer_entry(2));
    EXPECT_EQ(u16_at(layer_node(1) + 0x10), 0x4);
    for (std::uint32_t field : {0x214u, 0x218u, 0x220u}) EXPECT_EQ(f32_at(layer_node(0) + field), 0.75f) << field;
    // The fade starts at 0, and one step of rate 0.25 gives 0.25.
    EXPECT_EQ(f32_at(layer_node(0) + 0x208), 0.25f);  // stepped in the same frame

    pass(0x7);
    // A second pass requests no texture again and takes no further node, while the fade climbs by
    // another 0.25.
    EXPECT_EQ(textures.size(), 2u);
    EXPECT_EQ(list(layer_active).size(), 2u);
    EXPECT_EQ(f32_at(layer_node(0) + 0x208), 0.5f);
}

TEST_F(AreaLayerTest, ALayerOutsideTheAreaFadesOutAndReturnsItsNode) {
    add_entry(0, 7, 0.5f);
    add_entry(1, 8, 0.5f);
    pass(0x1);
    // Two steps of 0.5 bring layer 0 to full fade 1.0 before its bit leaves the area.
    pass(0x1);
    EXPECT_EQ(f32_at(layer_node(0) + 0x208), 1.0f);
    pass(0x2);  // layer 0 fades, layer 1 comes
    EXPECT_EQ(f32_at(layer_node(0) + 0x208), 0.5f);
    pass(0x2);
    EXPECT_EQ(f32_at(layer_node(0) + 0x208), 0.0f);
    // At fade 0 the node is still active and its bit still set. Only the pass after that releases
    // it.
    EXPECT_EQ(u16_at(layer_active_bits), 0x3);
    pass(0x2);  // faded out: released to the front of the free list
    EXPECT_EQ(u16_at(layer_active_bits), 0x2);
    EXPECT_EQ(list(layer_active), std::vector<std::uint32_t>{layer_node(1)});
    EXPECT_EQ(list(layer_free).front(), layer_node(0));
}

TEST_F(AreaLayerTest, AnAreaWithoutLayerBitsNeitherStepsNorReleasesNodes) {
    add_entry(0, 7, 0.5f);
    pass(0x1);
    // With area bits 0 the pass does not step the fade, which stays at 0.5 from the first pass,
    // and keeps the node active.
    pass(0);
    EXPECT_EQ(f32_at(layer_node(0) + 0x208), 0.5f);
    EXPECT_EQ(list(layer_active), std::vector<std::uint32_t>{layer_node(0)});
    EXPECT_EQ(u16_at(layer_active_bits), 0x1);
}

TEST_F(AreaLayerTest, NoLayerWorkBeforeTheWorldIsLoadedOrWhileSwitchedOff) {
    add_entry(0, 7, 0.5f);
    // World state 3 comes before loading, and 0x8015AAB0 set to 1 switches layers off. In both
    // cases the pass leaves the area-bit word at 0 and takes no node.
    put_u32(0x8013DC70, 3);
    pass(0x1);
    put_u32(0x8013DC70, 4);
    put_u32(0x8015AAB0, 1);
    pass(0x1);
    EXPECT_TRUE(list(layer_active).empty());
    EXPECT_EQ(u16_at(layer_area_bits), 0);
}

TEST_F(AreaLayerTest, AFullNodePoolLeavesFurtherLayersUnshownButMarked) {
    for (std::uint32_t i = 0; i < 5; ++i) add_entry(i, static_cast<std::int16_t>(20 + i), 0.5f);
    // There are five entries but only four nodes. The fifth gets no texture or node, yet its bit
    // still joins the active bits, giving 0x1F.
    pass(0x1F);
    EXPECT_EQ(list(layer_active).size(), 4u);
    EXPECT_EQ(textures.size(), 4u);
    EXPECT_EQ(u16_at(layer_active_bits), 0x1F);
}

// The height of the plane: the entry's offset on the base, then the camera's eye or the
// floor, or the area's limit when the eye is below it.
TEST_F(AreaLayerTest, TheHeightFollowsTheCameraTheFloorOrTheAreasLimit) {
    add_entry(0, 7, 0.5f);
    put_f32(layer_entry(0) + 0x14, 3.0f);   // height offset
    put_f32(layer_entry(0) + 0x1C, 2.0f);   // share of the eye's height
    put_f32(layer_camera + 0x12C, 10.0f);   // eye height
    put_f32(layer_camera + 0x260 + 4, 10.0f);
    put_f32(layer_region + 0x20, 50.0f);    // the area's limit
    floor_height = -20.0f;
    struct Case {
        std::uint8_t flags;
        bool limited;
        std::uint32_t posed;
        float height;
    };
    // Above the limit: h = 50 - min(0.5 * (50 - 10), 40) = 30.
    const Case cases[] = {
        {0x1, false, 0, 23.0f}, {0x2, false, 0, -17.0f}, {0x0, false, 0, 3.0f},
        {0x1, true, 0, 33.0f},  {0x2, true, 0, 33.0f},   {0x1, true, 1, 23.0f},
        {0x3, false, 0, 23.0f},
    };
    // The first pass takes node 0, and each case below reruns the pass on that same node.
    pass(0x1);
    for (const Case& c : cases) {
        // With offset 3, share 2 and eye 10: bit 0 gives 3 + 2 × 10 = 23, and bit 1 uses the
        // floor, 3 - 20 = -17. No bit leaves 3, and a limited area gives 3 + 30 = 33. A nonzero
        // camera+0x24 skips the limit, and with both bits set the eye wins.
        put_u8(layer_entry(0) + 0x29, c.flags);
        put_u32(layer_region + 0x48, c.limited ? 1 : 0);
        put_u32(layer_camera + 0x24, c.posed);
        pass(0x1);
        EXPECT_EQ(f32_at(layer_node(0) + 0x210), c.height) << int(c.flags) << c.limited << c.posed;
    }
}

// Fade rate 0.75 gives 0.75, 1.5 and then 2.25, which is capped at 1.0 after the third pass.
TEST_F(AreaLayerTest, StepScrollsDriftsAndCapsTheFade) {
    add_entry(0, 7, 0.75f);
    put_f32(layer_entry(0) + 0x8, 0.8f);   // scroll speed: s steps 0.4, t 0.2
    put_f32(layer_entry(0) + 0x10, 2.0f);  // drift rate x drift factor 0.75
    pass(0x1);
    // After one pass, s has moved by half the scroll speed and t by a quarter, and the drift is
    // 2.0 × 0.75 = 1.5.
    EXPECT_FLOAT_EQ(f32_at(layer_node(0) + 0x1C), 0.4f);
    EXPECT_FLOAT_EQ(f32_at(layer_node(0) + 0x20), 0.2f);
    EXPECT_FLOAT_EQ(f32_at(layer_node(0) + 0x20C), 1.5f);
    pass(0x1);
    pass(0x1);  // s: 1.2 wraps to 0.2
    EXPECT_NEAR(f32_at(layer_node(0) + 0x1C), 0.2f, 1e-6f);
    EXPECT_FLOAT_EQ(f32_at(layer_node(0) + 0x20), 0.6f);
    EXPECT_EQ(f32_at(layer_node(0) + 0x208), 1.0f);  // 2.25 capped
}

// The update's second argument is the area bits and its last is the camera. Node 0 holds entry 0,
// whose bit is 0x1, and the return value reports a node to release.
TEST_F(AreaLayerTest, TheUpdateReportsAFadedOutNodeOnlyWhenItsLayerLeft) {
    add_entry(0, 7, 0.5f);
    pass(0x1);
    put_f32(layer_node(0) + 0x208, 0.0f);
    call(game::layer_node_update, {layer_node(0), 0x1, 0, 0, 0, layer_camera});
    // The node has faded out, but its bit is still in the area, so it is not reported.
    EXPECT_EQ(v0(), 0u);
    put_f32(layer_node(0) + 0x208, 0.0f);
    call(game::layer_node_update, {layer_node(0), 0x2, 0, 0, 0, layer_camera});
    // The node has faded out and its bit has left the area, so the update returns 1.
    EXPECT_EQ(v0(), 1u);
    put_f32(layer_node(0) + 0x208, 0.005f);  // below the floor after one step: 0
    call(game::layer_node_update, {layer_node(0), 0x2, 0, 0, 0, layer_camera});
    // Reaching 0 during this call still returns 0, unlike the call above that began at 0.
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(f32_at(layer_node(0) + 0x208), 0.0f);
}

TEST_F(AreaLayerTest, TakeReleaseAndInitWorkOnTheirOwn) {
    call(game::layer_node_take, {layer_set});
    // Take pops the front of the free list, node 0, onto the active list, and the second take gets
    // node 1.
    EXPECT_EQ(v0(), layer_node(0));
    call(game::layer_node_take, {layer_set});
    // Release unlinks node 0 from the active list and pushes it to the front of the free list.
    call(game::layer_node_release, {layer_set, layer_node(0)});
    EXPECT_EQ(list(layer_active), std::vector<std::uint32_t>{layer_node(1)});
    EXPECT_EQ(list(layer_free).front(), layer_node(0));

    add_entry(0, -1, 0.5f);
    add_entry(1, 0, 0.5f);
    // Float arguments travel as their bit patterns in integer argument slots.
    const auto f = [](float v) { return static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(v)); };
    // The init arguments are the node, the entry, the layer's bit, then four floats that land in
    // fields 0x214 to 0x220.
    call(game::layer_node_init, {layer_node(0), layer_entry(0), 1, f(2.0f), f(3.0f), f(4.0f), f(5.0f)});
    EXPECT_TRUE(textures.empty());  // an unset texture id is skipped
    call(game::layer_node_init, {layer_node(0), layer_entry(1), 2, f(2.0f), f(3.0f), f(4.0f), f(5.0f)});
    EXPECT_EQ(textures, (std::vector<TextureRequest>{{layer_node(0) + 0x14, 0}}));
    EXPECT_EQ(u16_at(layer_node(0) + 0x10), 2);
    EXPECT_EQ(f32_at(layer_node(0) + 0x214), 2.0f);
    EXPECT_EQ(f32_at(layer_node(0) + 0x218), 3.0f);
    EXPECT_EQ(f32_at(layer_node(0) + 0x21C), 4.0f);
    EXPECT_EQ(f32_at(layer_node(0) + 0x220), 5.0f);
}

}  // namespace
