// The effects' draw pass over the draw list: its mode commands, the culling of sprites, the
// matrix refresh and the attached nodes; the drawing routines it hands elements to leave one
// marker command each.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../fx_draw_records.hpp"
#include "fx_fixture.hpp"
#include "game/variables.hpp"

namespace fx_draw_pass_test {

namespace el = game::effect::element;
namespace fxs = game::effect::system;
namespace fxg = game::effect::globals;
namespace dp = game::effect::draw_pass;
using Words = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Runs the effects' draw-pass setup over a system's draw list, with each element drawing routine
// replaced by a stub that appends one marker command naming its element. Setup gives the view a
// box of ±100 on every axis and sets the two cull constants. view_helper_a records the box it is
// handed and returns in_volume, and the matrix refresh, trail node and viewer lookup are recorded
// as well. commands reads every eight-byte word pair from list up to the display-list pointer.
// Tests therefore compare the pass's mode commands and the order of markers, and reset the pointer
// and the list between cases.
constexpr std::uint32_t marker_quad = 0xC1000000;
constexpr std::uint32_t marker_model = 0xC2000000;
constexpr std::uint32_t marker_mark = 0xC3000000;
// The dither stub records its argument under this tag, so each dither setting appears as a pair in
// the expected stream.
constexpr std::uint32_t marker_dither = 0xC4000000;

class FxDrawPass : public behaviour_test::FxFixture {
protected:
    static constexpr std::uint32_t sprite_def = 0x80520000;
    static constexpr std::uint32_t model_def = 0x80520100;
    static constexpr std::uint32_t view = 0x80570000;
    static constexpr std::uint32_t viewer = 0x80580000;
    static constexpr std::uint32_t list = 0x80600000;

    void SetUp() override {
        FxFixture::SetUp();
        put_u32(model_def + dp::def_model, 0xB0001000);
        put_u32(game::variables::display_list_pointer, list);
        // These two constants shape the sprite box. With unit sizes the recorded box reaches 1
        // down and 2 up on y, and 1 each way on x and z.
        put_f32(dp::cull_rise, 2.0f);
        put_f32(dp::cull_spread, 0.5f);
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_f32(view + dp::view_box_min + 4 * i, -100.0f);
            put_f32(view + dp::view_box_max + 4 * i, 100.0f);
        }
        put_u32(fxg::frame_buffer_index, 1);
        marker(game::fx_draw, marker_quad);
        marker(game::fx_draw_model, marker_model);
        marker(game::fx_draw_ground_mark, marker_mark);
        fake(game::gfx_set_rgb_dither, [this](std::uint8_t*, MipsContext* c) { append(marker_dither, vexo::arg_u32(c, 0)); });
        fake(game::view_helper_a, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), view + dp::view_planes);
            box.clear();
            // Six floats are copied from the pass's second argument: min x, y, z, then max x, y,
            // z.
            for (std::uint32_t i = 0; i < 6; ++i) box.push_back(f32_at(vexo::arg_u32(c, 1) + 4 * i));
            vexo::return_s32(c, in_volume);
        });
        fake(game::fx_element_refresh_matrix, [this](std::uint8_t*, MipsContext* c) { refreshed.push_back(vexo::arg_u32(c, 0)); });
        fake(game::draw3d_trail_add_if_moved, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), dp::node_manager);
            // Each trail node must be given the element's matrix at 0xA0 past the element.
            EXPECT_EQ(vexo::arg_u32(c, 2), vexo::arg_u32(c, 1) + 0xA0);
            nodes.push_back(vexo::arg_u32(c, 1));
        });
        fake(game::bigrec_find_by_camera, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), view);
            vexo::return_s32(c, static_cast<std::int32_t>(found_viewer));
        });
    }

    // A live element on the draw list, of unit sizes at the origin.
    std::uint32_t queued(std::uint32_t definition) {
        // The element is allocated, given unit sizes, pushed on the draw list and then flagged as
        // being on it.
        call(game::fx_element_alloc, {system, 0});
        const std::uint32_t e = v0();
        put_u32(e + el::definition, definition);
        for (std::uint32_t i = 0; i < 3; ++i) put_f32(e + el::sizes + 4 * i, 1.0f);
        call(game::list_push_back, {system + fxs::draw_list, e});
        put_u32(e + el::flags, u32_at(e + el::flags) | el::flag_on_draw_list);
        return e;
    }

    void pass() { call(game::fx_draw_setup, {system, view}); }

    Words commands() const {
        Words out;
        // Every command is two words, so the walk steps by 8 up to the current list pointer.
        for (std::uint32_t at = list; at < u32_at(game::variables::display_list_pointer); at += 8)
            out.emplace_back(u32_at(at), u32_at(at + 4));
        return out;
    }
    // The markers the drawing routines left, with their elements.
    Words draws() const {
        Words out;
        // Only the three element markers count as draws; mode commands and dither pairs are
        // dropped.
        for (const auto& c : commands())
            if (c.first == marker_quad || c.first == marker_model || c.first == marker_mark) out.push_back(c);
        return out;
    }

    std::vector<float> box;
    // Answer of the view-volume test; 0 rejects a sprite even when its box passed the view-box
    // check.
    std::int32_t in_volume = 1;
    // Viewer record the lookup returns for the view; zero means none is found.
    std::uint32_t found_viewer = 0;
    std::vector<std::uint32_t> refreshed;
    std::vector<std::uint32_t> nodes;

private:
    void append(std::uint32_t w0, std::uint32_t w1) {
        const std::uint32_t at = u32_at(game::variables::display_list_pointer);
        put_u32(at, w0);
        put_u32(at + 4, w1);
        put_u32(game::variables::display_list_pointer, at + 8);
    }
    void marker(MipsFunction f, std::uint32_t tag) {
        fake(f, [this, tag](std::uint8_t*, MipsContext* c) {
            // Every drawing routine must be handed the pass's view as its second argument.
            EXPECT_EQ(vexo::arg_u32(c, 1), view);
            append(tag, vexo::arg_u32(c, 0));
        });
    }
};

TEST_F(FxDrawPass, AnEmptyDrawListEmitsNothing) {
    queued(sprite_def);
    // Re-initialising the list after queuing leaves it empty, although the element still carries
    // its on-list flag.
    call(game::list_init, {system + fxs::draw_list, el::draw_prev, el::draw_next});
    pass();
    EXPECT_TRUE(commands().empty());
}

TEST_F(FxDrawPass, ThePassSetsTheEffectModesDrawsAndRestoresThem) {
    const std::uint32_t e = queued(sprite_def);
    pass();
    // The effect modes are set before the element and restored after it, with dither 0x80 going in
    // and 0x40 coming out.
    const Words expected{{0xE7000000, 0},          {0xE3001A01, 0x20},  {marker_dither, 0x80}, {0xE3000A01, 0},
                         {0xD9F9FBFF, 0},          {marker_quad, e},    {0xE7000000, 0},       {0xE3000A01, 0x100000},
                         {marker_dither, 0x40},    {0xE3001A01, 0x10}};
    EXPECT_EQ(commands(), expected);
    // M = 1, R2 = 2, R1 = 1: y reaches up by R2.
    EXPECT_EQ(box, (std::vector<float>{-1.0f, -1.0f, -1.0f, 1.0f, 2.0f, 1.0f}));
    // A sprite without a built matrix has it refreshed once, and the built flag is then set on it.
    EXPECT_EQ(refreshed, std::vector<std::uint32_t>{e});
    EXPECT_NE(u32_at(e + el::flags) & el::flag_matrix_built, 0u);
}

TEST_F(FxDrawPass, ASpriteThatOnlyTouchesTheViewBoxIsCulled) {
    struct Case {
        std::uint32_t axis;
        float at;
        bool drawn;
    };
    // The sprite reaches 1 each way on x and z, 1 down and 2 up on y.
    const Case cases[] = {{0, 101.0f, false}, {0, 100.9f, true}, {0, -101.0f, false}, {0, -100.9f, true},
                          {2, 101.0f, false}, {2, -101.0f, false}, {1, 101.0f, false}, {1, -102.0f, false},
                          {1, -101.9f, true}, {1, 100.9f, true}};
    // At x = 101 the sprite's near edge sits at 100, exactly on the box's max, and it is culled,
    // while 100.9 overlaps and draws. On y the reach is 2 up, so -102 only touches -100 from below
    // and is culled, while -101.9 draws.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.axis << " " << k.at);
        put_u32(game::variables::display_list_pointer, list);
        call(game::list_init, {system + fxs::draw_list, el::draw_prev, el::draw_next});
        const std::uint32_t e = queued(sprite_def);
        // Only the axis under test moves; the other two stay at the origin.
        put_f32(e + el::position + 4 * k.axis, k.at);
        pass();
        EXPECT_EQ(draws().size(), k.drawn ? 1u : 0u);
    }
}

TEST_F(FxDrawPass, TheViewVolumeHasTheLastWordAndSizesScaleTheBox) {
    const std::uint32_t e = queued(sprite_def);
    put_f32(e + el::sizes, 3.0f);
    put_f32(e + el::sizes + 8, 2.0f);  // M = max(6, 2, 2)
    in_volume = 0;
    pass();
    EXPECT_TRUE(draws().empty());
    // With M = 6 the box is ±6 on x and z and runs from -6 to 12 on y, just as M = 1 gave -1 to 2.
    EXPECT_EQ(box, (std::vector<float>{-6.0f, -6.0f, -6.0f, 6.0f, 12.0f, 6.0f}));
}

TEST_F(FxDrawPass, ModelsUnculledSpritesAndGroundMarks) {
    const std::uint32_t model = queued(model_def);
    const std::uint32_t unculled = queued(sprite_def);
    // The unculled flag bypasses both box and volume tests, so a sprite at x = 5000 still draws.
    put_u32(unculled + el::flags, u32_at(unculled + el::flags) | dp::flag_unculled);
    put_f32(unculled + el::position, 5000.0f);
    // With def_ground_mark in the model's definition, a ground-mark draw follows the model draw
    // for the same element.
    put_u32(model_def, dp::def_ground_mark);
    in_volume = 0;
    pass();
    EXPECT_EQ(draws(), (Words{{marker_model, model}, {marker_mark, model}, {marker_quad, unculled}}));
    // An empty box shows that no element reached the volume test: models and unculled sprites skip
    // it.
    EXPECT_TRUE(box.empty());
}

TEST_F(FxDrawPass, TheHeldTypeGoesToAViewerHoldingIt) {
    const std::uint32_t e = queued(sprite_def);
    put_u16(e + el::effect_id, dp::id_held_by_viewer);
    put_u32(e + el::flags, u32_at(e + el::flags) | dp::flag_unculled);
    // With no viewer found the held sprite draws, and a viewer in state 32 also lets it draw. A
    // viewer in state 33 takes it, so it is not drawn and that viewer becomes its target.
    for (const auto& [found, state, drawn] : {std::tuple{0u, 33, true}, {viewer, 32, true}, {viewer, 33, false}}) {
        SCOPED_TRACE(state);
        put_u32(game::variables::display_list_pointer, list);
        // The target is cleared before each case, so the checked target reflects only that pass.
        put_u32(e + el::target, 0);
        found_viewer = found;
        put_u32(viewer + dp::viewer_state, static_cast<std::uint32_t>(state));
        pass();
        EXPECT_EQ(draws().size(), drawn ? 1u : 0u);
        EXPECT_EQ(u32_at(e + el::target), drawn ? 0u : viewer);
    }
}

TEST_F(FxDrawPass, AttachedNodesFollowOnlyMatricesThePassComputed) {
    struct Case {
        bool hidden, matrix_done, no_update;
        bool refreshed, nodes, drawn;
    };
    // Fields are hidden, matrix already built and definition without node updates, then whether a
    // refresh, a trail node and a draw are expected. A node is added only when this pass refreshed
    // the matrix and the definition allows updates, and hidden elements are refreshed but not
    // drawn.
    const Case cases[] = {
        {false, false, false, true, true, true},  {false, true, false, false, false, true},
        {true, false, false, true, true, false},  {true, true, false, false, false, false},
        {false, false, true, true, false, true},  {true, false, true, true, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.hidden << k.matrix_done << k.no_update);
        put_u32(game::variables::display_list_pointer, list);
        call(game::list_init, {system + fxs::draw_list, el::draw_prev, el::draw_next});
        refreshed.clear();
        nodes.clear();
        const std::uint32_t e = queued(sprite_def);
        put_u8(e + el::model_count, 1);
        // A nonzero follow_scratch is what marks the element hidden in these cases.
        put_u32(e + el::follow_scratch, k.hidden ? 1 : 0);
        put_u32(sprite_def, k.no_update ? dp::def_no_node_update : 0);
        if (k.matrix_done) put_u32(e + el::flags, u32_at(e + el::flags) | el::flag_matrix_built);
        pass();
        EXPECT_EQ(refreshed.size(), k.refreshed ? 1u : 0u);
        EXPECT_EQ(nodes.size(), k.nodes ? 1u : 0u);
        EXPECT_EQ(draws().size(), k.drawn ? 1u : 0u);
    }
}

}  // namespace fx_draw_pass_test
