// A model from a mesh stream to the frame's list: compiled on load, queued twice in the
// draw batch and drawn by the sorted pass with its material set up once.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "texture_fixture.hpp"
#include "vexo/native_args.hpp"

namespace {

using testkit::DisplayListCommand;
using Commands = std::vector<DisplayListCommand>;

// Loads a stored model through gfx_model_finish, queues it twice with gfx_batch_add and checks
// what gfx_draw_model_pair emits. The faked allocator returns sorted_model_handle and the faked
// slot replace writes it into sorted_slot, so after loading, the slot names the compiled block at
// sorted_compiled. The model is one part with an untextured material, since the faked table lookup
// gives texture id 0. That material is set up once; then each queued instance gets its lights,
// matrix, segment and a call to the part's compiled list, and both instances are counted into the
// frame totals.
constexpr std::uint32_t sorted_slot = 0x80400000;
constexpr std::uint32_t sorted_loaded_header = 0x80400010;
constexpr std::uint32_t sorted_model_handle = 0x80400020;  // the compiled block's header
constexpr std::uint32_t stored = 0x80410000;
constexpr std::uint32_t sorted_compiled = 0x80600000;
constexpr std::uint32_t sorted_lights = 0x80470000;
constexpr std::uint32_t segment_base = 0x80480000;

// Two G_VTX of four vertices, a G_TRI1, a colour change and a G_TRI2.
const std::vector<std::uint8_t> mesh_stream = {0x40, 0x03, 0x20, 0x04, 0x80, 0x22, 0x65, 0x11, 0x22,
                                               0x33, 0x44, 0x80, 0x43, 0x84, 0x43, 0x20, 0x24, 0x00};

class SortedPassModelTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(0x80103A20, 0xFFFFFFFF);
        put_u32(0x80103A24, 0xFFFFFFFF);
        put_u32(0x801331D4, 0xFFFFFFFF);
        // sorted_slot → loaded header → stored data is the chain along which gfx_model_finish
        // reaches the part.
        put_u32(sorted_slot, sorted_loaded_header);
        put_u32(sorted_loaded_header, stored);
        put_u32(sorted_model_handle, sorted_compiled);
        fake(game::res_fetch, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
        fake(game::mem_block_alloc_flags,
             [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(sorted_model_handle)); });
        fake(game::mem_slot_replace, [this](std::uint8_t*, MipsContext* c) { put_u32(vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)); });
        // Texture id 0 names no texture: the material is untextured.
        fake(game::scene_table54_entry, [this](std::uint8_t*, MipsContext* c) {
            put_u32(vexo::arg_u32(c, 2), 0);
            put_u32(vexo::arg_u32(c, 3), 0);
        });
    }

    // One stored part: a file material (flags 0, sort key 3, colour 0x11223344) and the stream.
    void store_model() {
        const std::uint32_t part = stored + 0x10;
        const auto stream_size = static_cast<std::uint32_t>(mesh_stream.size());
        // Offsets 0x10 and 0x10 + align8(0x3A) = 0x50 bracket the single part; 0x3A is the part's
        // 0x10 header plus the 0x18-byte material plus the 18 stream bytes.
        gfx_test::put_counted(rdram, stored, {0x10, 0x10 + gfx_test::align8(0x10 + 0x18 + stream_size)});
        // Inside the part, the material spans 0x10–0x28 and the stream follows it.
        gfx_test::put_counted(rdram, part, {0x10, 0x10 + 0x18, 0x10 + 0x18 + stream_size});
        put_u16(part + 0x10 + 0x08, 3);
        put_u32(part + 0x10 + 0x0C, 0x11223344);
        put_bytes(part + 0x10 + 0x18, mesh_stream);
    }
};

TEST_F(SortedPassModelTest, ACompiledModelQueuedTwiceIsSetUpOnceAndDrawnPerInstance) {
    store_model();
    call(game::gfx_model_finish, {0, sorted_slot, 0, 0});
    ASSERT_EQ(u32_at(sorted_slot), sorted_model_handle);
    const std::uint32_t part_list = sorted_compiled + 0x10 + 0x30;

    // The frame counters start at zero, so the totals below come from this pass alone.
    put_u32(0x801381E0, 0);
    put_u32(0x801381F0, 0);
    call(game::gfx_state_clear);
    for (const std::uint32_t matrix : {0x80460000u, 0x80460040u}) {
        call(game::gfx_batch_add, {0, sorted_model_handle, matrix, 0, sorted_lights, segment_base, 0xFF});
    }
    auto dl = capture_display_list();
    call(game::gfx_draw_model_pair);

    const Commands per_instance_lights = {{0xDB020000, 0x18}, {0xDC08060A, sorted_lights + 8}, {0xDC08090A, sorted_lights}};
    // The material appears once, before both instances: prim colour 0x11223344 from the file
    // material, texture off, and the combine and modes of an untextured material.
    Commands expected = {{0xE7000000, 0}, {0xFA000000, 0x11223344}, {0xD7000000, 0}, {0xFC327FFF, 0xFFFFF638},
                         {0xE200001C, 0x00112038}, {0xD9D9FBFB, 0}, {0xD9FFFFFF, 0x00220404}};
    for (const std::uint32_t matrix : {0x80460000u, 0x80460040u}) {
        expected.insert(expected.end(), per_instance_lights.begin(), per_instance_lights.end());
        expected.push_back({0xDA380003, matrix});
        expected.push_back({0xDB060008, segment_base});
        expected.push_back({0xDE000000, part_list});
    }
    EXPECT_EQ(dl.commands(), expected);
    // Each of the two instances has three triangles (a G_TRI1 and a G_TRI2) and eight vertices
    // (two G_VTX of four).
    EXPECT_EQ(u32_at(0x801381E0), 2u * 3);  // triangles
    EXPECT_EQ(u32_at(0x801381F0), 2u * 8);  // vertices
}

}  // namespace
