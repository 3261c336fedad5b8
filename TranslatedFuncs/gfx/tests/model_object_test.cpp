// Model objects: the recorded display-list block and its repeated calls, the placement
// matrix with its facing rule and position limit, the variant handed to the loader, the
// ambient effect, the spin step and the ground decal.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "dl_words.hpp"
#include "matrix_fakes.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace model_object_draw_cases {

constexpr std::uint32_t mobj = 0x80400000;
constexpr std::uint32_t mobj_type = 0x80401000;
constexpr std::uint32_t handle_a = 0x80402000;
constexpr std::uint32_t bytes_a = 0x80402100;
constexpr std::uint32_t handle_b = 0x80403000;
// Selects which of the two matrix slots a draw writes, +0x70 or +0xB0; the other frame's slot is
// left untouched.
constexpr std::uint32_t parity_word = 0x80104E6C;
constexpr std::uint32_t mode_word = 0x801659C0;
// Yaw used instead of the object's own yaw by the classes and modes that face the shared
// direction.
constexpr std::uint32_t shared_yaw = 0x8015B084;
constexpr std::uint32_t frame_tris = 0x801381E0;
constexpr std::uint32_t frame_verts = 0x801381F0;
constexpr float pi = 3.14159265f;

struct DrawerCall {
    bool at_once;
    std::vector<std::uint32_t> args;  // a0-a3 and the three stack words
};

class ModelObjectTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        for (std::uint32_t one : {0x800FA3A4u, 0x800FA3ACu, 0x800FA3D8u}) put_f32(one, 1.0f);
        put_u32(mobj + 0x18, mobj_type);
        // Scale 2.0, so element (0,0) of the placement matrix is +2 or −2, depending on which
        // yaw's cosine is used.
        put_f32(mobj + 0x19C, 2.0f);
        put_u32(handle_a, bytes_a);
        gfx_test::keep_float_matrices(install);
        gfx_test::use_host_trig(install);
        // The class id a draw sees is class_id, which tests change between calls.
        fake(game::obj_kind_halfword, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, class_id); });
    }

    // The loader, the model drawers (each appends 3 vertices and a triangle) and the
    // effect emitter replaced by recorders.
    void fake_model_path() {
        fake(game::obj_model_load, [this](std::uint8_t* r, MipsContext* c) {
            loaded_variants.push_back(static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
            if (!loadable) {
                vexo::return_s32(c, 0);
                return;
            }
            vexo::store_u32(r, vexo::arg_u32(c, 2), handle_a);
            vexo::store_u32(r, vexo::arg_u32(c, 3), handle_b);
            vexo::return_s32(c, 1);
        });
        const auto drawer = [this](bool at_once) {
            return [this, at_once](std::uint8_t* r, MipsContext* c) {
                drawers.push_back({at_once,
                                   {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                                    vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1),
                                    vexo::stack_arg_u32(r, c, 2)}});
                // Each drawer adds 3 vertices and one triangle, so the frame counters show what
                // the block holds.
                game::dl::append(r, game::gbi::vtx(3, 0), 0x80500000);
                game::dl::append(r, 0x05000204, 0);
            };
        };
        fake(game::gfx_batch_add, drawer(false));
        fake(game::gfx_draw_model_a, drawer(true));
        fake(game::obj_model_emit_fx, [this](std::uint8_t*, MipsContext* c) { emitted.push_back(vexo::arg_u32(c, 1)); });
    }

    float matrix_at(std::uint32_t slot, std::uint32_t row, std::uint32_t column) {
        return f32_at(slot + 16 * row + 4 * column);
    }

    const gfx_test::InstallFake install = [this](MipsFunction f, testkit::Fake r) { fake(f, std::move(r)); };
    std::uint32_t class_id = 0;
    bool loadable = true;
    std::vector<std::int32_t> loaded_variants;
    std::vector<DrawerCall> drawers;
    std::vector<std::vector<std::uint32_t>> ticks;
    std::vector<std::uint32_t> emitted;
};

TEST_F(ModelObjectTest, FirstDrawRecordsTheBlockAndStepsOverIt) {
    fake_model_path();
    auto list = capture_display_list();
    put_u8(mobj + 0x01, 0xFE);  // variant -2
    put_u8(mobj + 0x03, 0x05);
    call(game::gfx_draw_obj_model, {mobj});

    // Layout of the first draw: a branch past the block, the block at p + 8 (vertices, triangle,
    // end), then a call of it. q is the block's end command, so q + 8 is the call.
    constexpr std::uint32_t p = display_list_buffer;
    constexpr std::uint32_t q = p + 8 * 3;
    const std::vector<testkit::DisplayListCommand> expected = {
        {0xDE010000, q + 8}, {game::gbi::vtx(3, 0), 0x80500000}, {0x05000204, 0}, {0xDF000000, 0}, {0xDE000000, p + 8}};
    EXPECT_EQ(list.commands(), expected);
    // The block address is kept at +0x1C8; while it is set, a later draw only appends a call of
    // the block.
    EXPECT_EQ(u32_at(mobj + 0x1C8), p + 8);
    EXPECT_EQ(loaded_variants, (std::vector<std::int32_t>{-2}));
    ASSERT_EQ(drawers.size(), 1u);
    EXPECT_FALSE(drawers[0].at_once);
    // Both handles, the matrix in slot +0x70 for parity 0, 0, the record at +0x1B0, 0, and the
    // class byte 5.
    EXPECT_EQ(drawers[0].args, (std::vector<std::uint32_t>{handle_a, handle_b, mobj + 0x70, 0, mobj + 0x1B0, 0, 5}));
    EXPECT_EQ(emitted, (std::vector<std::uint32_t>{handle_b}));
    EXPECT_EQ(u32_at(frame_verts), 3u);
    EXPECT_EQ(u32_at(frame_tris), 1u);

    call(game::gfx_draw_obj_model, {mobj});  // again in the same frame: one call of the block
    auto commands = list.commands();
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands[5], (testkit::DisplayListCommand{0xDE000000, p + 8}));
    EXPECT_EQ(drawers.size(), 1u);
    EXPECT_EQ(loaded_variants.size(), 1u);
    // Calling the recorded block adds its vertices and triangles to the counters again, although
    // no drawer ran.
    EXPECT_EQ(u32_at(frame_verts), 6u);
    EXPECT_EQ(u32_at(frame_tris), 2u);
}

TEST_F(ModelObjectTest, UnloadableModelAppendsNothing) {
    fake_model_path();
    loadable = false;
    auto list = capture_display_list();
    call(game::gfx_draw_obj_model, {mobj});
    EXPECT_TRUE(list.commands().empty());
    EXPECT_EQ(u32_at(mobj + 0x1C8), 0u);
    EXPECT_EQ(u32_at(frame_verts), 0u);
    EXPECT_TRUE(drawers.empty());
}

TEST_F(ModelObjectTest, DrawerAndClassByteByTypeKindAndMode) {
    fake_model_path();
    fake(game::gfx_model_tick, [this](std::uint8_t*, MipsContext* c) {
        ticks.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
    });
    capture_display_list();
    put_u8(mobj + 0x03, 0xFF);  // the object's class byte, -1
    put_u8(mobj_type + 0x16, 7);
    put_f32(mobj + 0x1AC, 0.25f);

    put_u32(mode_word, 1);
    call(game::gfx_draw_obj_model, {mobj});
    // Clearing the recorded block makes the next draw record again, so each mode reaches a drawer.
    put_u32(mobj + 0x1C8, 0);
    put_u32(mode_word, 0);
    call(game::gfx_draw_obj_model, {mobj});
    put_u32(mobj + 0x1C8, 0);
    put_u32(mobj_type, 12);  // spinning: always queued, with the type's class byte
    put_u32(mode_word, 1);
    call(game::gfx_draw_obj_model, {mobj});

    ASSERT_EQ(drawers.size(), 3u);
    // Mode 1 draws at once with the object's class byte; mode 0 queues through gfx_batch_add.
    EXPECT_TRUE(drawers[0].at_once);
    EXPECT_EQ(drawers[0].args[6], 0xFFFFFFFFu);
    EXPECT_FALSE(drawers[1].at_once);
    EXPECT_FALSE(drawers[2].at_once);
    EXPECT_EQ(drawers[2].args[6], 7u);
    // Only the spinning type calls gfx_model_tick, with the object, the data behind the first
    // handle and the spin value at +0x1AC.
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0], (std::vector<std::uint32_t>{mobj, bytes_a, std::bit_cast<std::uint32_t>(0.25f)}));
}

TEST_F(ModelObjectTest, FacingRuleOfTheClasses) {
    fake_model_path();
    capture_display_list();
    put_f32(shared_yaw, pi);  // own yaw 0: cosine +1 against -1
    struct Case {
        std::uint32_t class_id;
        std::uint32_t mode;
        bool shared;
    };
    // In mode 0, 1705 and 1706 use the shared yaw and 1720 does not. In mode 2, 1720, 2120, 2255
    // and 3037 do, while 1719 and 2256 do not.
    for (const Case& c : {Case{1705, 0, true}, Case{1706, 0, true}, Case{1720, 0, false}, Case{1720, 2, true},
                          Case{1719, 2, false}, Case{2120, 2, true}, Case{2255, 2, true}, Case{2256, 2, false},
                          Case{3037, 2, true}}) {
        class_id = c.class_id;
        put_u32(mode_word, c.mode);
        // Cleared so each case builds its matrix instead of calling the previous block.
        put_u32(mobj + 0x1C8, 0);
        call(game::gfx_draw_obj_model, {mobj});
        EXPECT_FLOAT_EQ(matrix_at(mobj + 0x70, 0, 0), c.shared ? -2.0f : 2.0f) << c.class_id << " mode " << c.mode;
    }
}

TEST_F(ModelObjectTest, FarObjectIsPulledInToTheLimitBeforeItsMatrix) {
    fake_model_path();
    capture_display_list();
    // x 30000 lies beyond 20000, so the draw writes 20000 back into the object before building the
    // matrix.
    put_f32(mobj + 0x08, 30000.0f);
    put_f32(mobj + 0x0C, 0.0f);
    put_f32(mobj + 0x1A0, 5.0f);
    put_u32(parity_word, 1);
    call(game::gfx_draw_obj_model, {mobj});
    EXPECT_FLOAT_EQ(f32_at(mobj + 0x08), 20000.0f);
    EXPECT_FLOAT_EQ(matrix_at(mobj + 0xB0, 3, 0), 20000.0f);
    // The translation's y is the 5.0 at +0x1A0, not the 0.0 at +0x0C.
    EXPECT_FLOAT_EQ(matrix_at(mobj + 0xB0, 3, 1), 5.0f);
    EXPECT_EQ(u32_at(mobj + 0x70), 0u);  // the other frame's slot is untouched
    // The drawer gets the slot the parity picked.
    EXPECT_EQ(drawers.at(0).args[2], mobj + 0xB0);
}

}  // namespace model_object_draw_cases
