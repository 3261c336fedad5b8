// One effect over its whole life, on the real pool, spawner, walk, element update, transform and
// draw pass: started by id from a definitions block, stepped and aged frame by frame, drawn each
// frame as one quad, expired at the end of its lifetime and given back to the free list. The
// texture cache and the combiner, render-mode and dither routines leave one marker command each.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "../fx_draw_records.hpp"
#include "../fx_reaction_records.hpp"
#include "../fx_update_records.hpp"
#include "../fx_walk_records.hpp"
#include "fx_fixture.hpp"
#include "game/variables.hpp"

namespace fx_lifetime_test {

namespace el = game::effect::element;
namespace en = game::effect::entry;
namespace fxs = game::effect::system;
namespace fxg = game::effect::globals;
namespace dr = game::effect::draw;
namespace dp = game::effect::draw_pass;
namespace up = game::effect::update;
namespace wk = game::effect::walk;
namespace il = game::intrusive_list;
namespace rx = game::effect::reaction;
using testkit::DisplayListCommand;
using Commands = std::vector<DisplayListCommand>;

constexpr std::uint32_t marker_texture = 0xC0000000;
constexpr std::uint32_t marker_combine = 0xC1000000;
constexpr std::uint32_t marker_mode = 0xC2000000;
constexpr std::uint32_t marker_dither = 0xC3000000;

constexpr std::int32_t effect_id = 7;
constexpr std::int16_t lifetime = 4;
constexpr std::int32_t texture_frames = 3;
constexpr std::int8_t texture_play_once = 0;
constexpr std::int8_t texture_loop = 2;
constexpr float start_position[3] = {10.0f, 20.25f, -30.5f};

// Cartridge constants the transform and the matrix conversion read.
constexpr std::uint32_t size_base = 0x800FA84C;
constexpr std::uint32_t size_view_mix = 0x800FA854;
constexpr std::uint32_t size_scale = 0x800FA858;
constexpr std::uint32_t sprite_depth_scale = 0x800FA8D0;
constexpr std::uint32_t rotation_one = 0x800FA3A8;
constexpr std::uint32_t fixed_point_pairs = 0x800FA208;  // scale and threshold for entries of columns 0-2
constexpr std::uint32_t matrix_clamp_high = 0x800FA368;  // f64, then the f32 it becomes
constexpr std::uint32_t matrix_clamp_low = 0x800FA378;
constexpr std::uint32_t view_size_parameter = 0x6C;
constexpr std::uint32_t random_state = 0x80138650;

// The 64-byte console matrix of a float matrix: 16.16 fixed point, the integer halves of the
// sixteen entries first, then their fraction halves, two entries to a word.
std::array<std::uint32_t, 16> console_matrix(const std::array<float, 16>& m) {
    std::array<std::uint32_t, 16> words{};
    for (std::uint32_t i = 0; i < 8; ++i) {
        const auto a = static_cast<std::uint32_t>(static_cast<std::int32_t>(m[2 * i] * 65536.0f));
        const auto b = static_cast<std::uint32_t>(static_cast<std::int32_t>(m[2 * i + 1] * 65536.0f));
        words[i] = (a & 0xFFFF0000u) | (b >> 16);
        words[8 + i] = (a << 16) | (b & 0xFFFFu);
    }
    return words;
}

class FxLifetime : public behaviour_test::FxFixture {
protected:
    static constexpr std::uint32_t view = 0x80570000;
    static constexpr std::uint32_t frame_rec = 0x80590000;
    static constexpr std::uint32_t texture_format = 0x80520300;
    static constexpr std::uint32_t actions = 0x80521000;
    static constexpr std::uint32_t counted = 0x80530000;
    static constexpr std::uint32_t texture_handle = 0x4444;

    void SetUp() override {
        FxFixture::SetUp();
        restore_fakes();  // the pool's own allocator and record set-up
        install(texture_loop, lifetime);
        for (std::uint32_t r = 0; r < rx::row_count; ++r)  // no action slot acts
            for (std::uint32_t ids : {rx::follow_up_ids, rx::event_ids, rx::sound_ids}) put_u16(actions + ids + 2 * r, rx::none);
        put_constants();
        put_view();
        fake_services();
    }

    // The effect's one definition entry, with its texture animation mode and lifetime.
    void install(std::int8_t animation_mode, std::int16_t life) {
        install_definitions({definition(animation_mode, life)});
        const std::uint32_t colours = u32_at(entry_address(0) + en::colour);
        for (std::uint32_t i = 0; i < 3; ++i) put_u8(colours + dr::end_prim + i, prim_end[i]);
    }

    behaviour_test::FxDefinition definition(std::int8_t animation_mode, std::int16_t life) const {
        behaviour_test::FxDefinition d;
        d.id = effect_id;
        d.flags = dr::def_fades_with_life;
        d.light_off = animation_mode;  // the same definition byte
        d.reactions = actions;
        // Width 2, height 3 and scale 0.5, each doubling per frame (growth rate 2).
        d.size_spread = {behaviour_test::spread_pair(2.0f), behaviour_test::spread_pair(2.0f),
                         behaviour_test::spread_pair(3.0f), behaviour_test::spread_pair(2.0f),
                         behaviour_test::spread_pair(0.5f), behaviour_test::spread_pair(2.0f)};
        d.colour.a = prim_start;
        d.params.lifetime = life;
        d.params.rate = 1;
        d.params.facing = 3;  // the caller's placement mode, 3: no placement and no parent matrix
        return d;
    }

    void put_constants() {
        put_u32(random_state, 12345);
        put_u32(fxg::scratch_pointer, fxg::scratch_idle);
        put_f32(fxg::unit_length, 1.0f);
        put_f32(fxg::launch_scale, 1.0f);
        put_f32(fxg::gravity_scale, 1.0f);
        put_f32(fxg::light_strength, 255.0f);
        put_f32(up::frame_step, 1.0f);
        put_f32(up::time_scale, 1.0f);
        put_f32(up::animation_factor, 1.0f);
        put_f32(up::curve_cap_wide, 1000.0f);
        put_f32(up::curve_cap_third, 1000.0f);
        put_f32(up::rest_speed_sq, 0.01f);
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_f32(wk::activity_min + 4 * i, -1000.0f);
            put_f32(wk::activity_max + 4 * i, 1000.0f);
        }
        put_f32(size_base, 1.0f);
        put_f32(size_view_mix, 0.0f);
        put_f32(size_scale, 1.0f);
        put_f32(sprite_depth_scale, 2.0f);
        put_f32(rotation_one, 1.0f);
        for (std::uint32_t n = 0; n < 12; ++n) {
            put_f32(fixed_point_pairs + 8 * n, 65536.0f);
            put_f32(fixed_point_pairs + 8 * n + 4, 2147483648.0f);
        }
        vexo::store_f64(rdram, matrix_clamp_high, 32767.0);
        put_f32(matrix_clamp_high + 8, 32767.0f);
        vexo::store_f64(rdram, matrix_clamp_low, -32768.0);
        put_f32(matrix_clamp_low + 8, -32768.0f);
        put_f32(dp::cull_rise, 1.0f);
        put_f32(dp::cull_spread, 1.0f);
        put_f32(dr::full_alpha, 255.0f);
        put_f32(dr::life_share_cap, 1.0f);
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_f32(dr::env_caps[i], 255.0f);
            put_f32(dr::prim_caps[i], 255.0f);
        }
        put_f32(dr::life_alpha_scale, 255.0f);
        vexo::store_f64(rdram, dr::distance_low, 0.0);
        vexo::store_f64(rdram, dr::distance_high, 1e9);
        put_u32(dr::frame_record, frame_rec);
        put_u32(frame_rec + dr::list_start, display_list_buffer);
        put_u32(dr::list_capacity, 10000);
    }

    // The current view: an identity view matrix, a wide view box and an open view volume.
    void put_view() {
        put_u32(fxg::camera_mode, 1);
        put_u32(fxg::camera, view);
        for (std::uint32_t i = 0; i < 4; ++i) put_f32(view + dr::view::matrix + 20 * i, 1.0f);
        put_f32(view + view_size_parameter, 1.0f);
        put_f32(view + dr::view::distance_reference, 100.0f);
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_f32(view + dp::view_box_min + 4 * i, -1000.0f);
            put_f32(view + dp::view_box_max + 4 * i, 1000.0f);
        }
    }

    void fake_services() {
        // The library's sine and cosine as the host computes them (their tables are cartridge data).
        fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        fake(game::tex_helper_a, [](std::uint8_t*, MipsContext*) {});
        fake(game::tex_res_get, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, texture_handle); });
        fake(game::tex_read_header, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), texture_handle);
            put_u32(vexo::arg_u32(c, 1) + dr::texture_header::frame_count, texture_frames);
            put_u32(vexo::arg_u32(c, 1) + dr::texture_header::format, texture_format);
        });
        put_u8(texture_format + dr::texture_header::format_code, 0);
        put_u8(texture_format + dr::texture_header::exponent_s, 1);
        put_u8(texture_format + dr::texture_header::exponent_t, 2);
        fake(game::tex_load_dl, [this](std::uint8_t* r, MipsContext* c) {
            append(marker_texture | vexo::arg_u32(c, 2), vexo::stack_arg_u32(r, c, 0) << 16 | vexo::stack_arg_u32(r, c, 1));
        });
        fake(game::gfx_set_combine, [this](std::uint8_t*, MipsContext* c) { append(marker_combine | vexo::arg_u32(c, 0), 0); });
        fake(game::gfx_set_rendermode, [this](std::uint8_t*, MipsContext* c) { append(marker_mode | vexo::arg_u32(c, 0), 0); });
        fake(game::gfx_set_rgb_dither, [this](std::uint8_t*, MipsContext* c) { append(marker_dither | vexo::arg_u32(c, 0), 0); });
    }

    void append(std::uint32_t w0, std::uint32_t w1) {
        const std::uint32_t at = u32_at(game::variables::display_list_pointer);
        put_u32(at, w0);
        put_u32(at + 4, w1);
        put_u32(game::variables::display_list_pointer, at + 8);
    }

    std::int32_t spawn() {
        const std::uint32_t words[3] = {std::bit_cast<std::uint32_t>(start_position[0]),
                                        std::bit_cast<std::uint32_t>(start_position[1]),
                                        std::bit_cast<std::uint32_t>(start_position[2])};
        // a0 system, a1 tag, a2 source, a3 owner; then the counted record, target, id, velocity,
        // quaternion, base position, aim point, placement request and flag word.
        call(game::fx_spawn, {system, 0x55, 0, 0, counted, 0, effect_id, 0, 0, 0, 0, 0, 0,
                              std::bit_cast<std::uint32_t>(1.0f), words[0], words[1], words[2], 0, 3, 0});
        return static_cast<std::int32_t>(v0());
    }

    // One frame as the scene runs it: the walk, then the effects of the view drawn into a fresh
    // display list; the frame parity flips every frame.
    Commands frame(std::uint32_t parity) {
        put_u32(fxg::frame_buffer_index, parity);
        call(game::fx_list_update, {system});
        const testkit::DisplayListCapture capture = capture_display_list();
        call(game::fx_draw_setup, {system, view});
        return capture.commands();
    }

    bool on_list(std::uint32_t list, std::uint32_t e) const {
        for (std::uint32_t x : list_elements(list))
            if (x == e) return true;
        return false;
    }

    static constexpr std::array<std::uint8_t, 3> prim_start{200, 100, 40};
    static constexpr std::array<std::uint8_t, 3> prim_end{0, 20, 200};
};

TEST_F(FxLifetime, AnEffectIsSteppedDrawnAsOneQuadEachFrameAndExpiresBackToTheFreeList) {
    ASSERT_EQ(spawn(), 1);
    const std::uint32_t e = u32_at(system + fxs::last_created);
    ASSERT_EQ(e, slot(0)) << "the first allocation takes the first record";
    EXPECT_EQ(active_elements(0), std::vector<std::uint32_t>{e});
    EXPECT_TRUE(on_list(system + fxs::draw_list, e));
    EXPECT_EQ(u32_at(counted), 1u);
    EXPECT_EQ(u32_at(system + fxs::free_list + il::count), fxs::slot_count - 1);

    // Frame k (1..4) draws the element aged k: its sizes doubled k times, its texture frame k
    // looped over three, its colour k quarters of the way to the end colour, its alpha fading
    // with the rest of its life.
    for (std::uint32_t k = 1; k <= static_cast<std::uint32_t>(lifetime); ++k) {
        SCOPED_TRACE(k);
        const std::uint32_t parity = k & 1;
        const Commands drawn = frame(parity);
        EXPECT_FLOAT_EQ(f32_at(e + el::age), static_cast<float>(k));

        const float grown = static_cast<float>(1u << k);
        const float width = 2.0f * grown, height = 3.0f * grown, scale = 0.5f * grown;
        const std::array<float, 16> placed{width * scale, 0, 0, 0,  0, height * scale, 0, 0,
                                           0, 0, 2.0f * scale, 0,
                                           start_position[0], start_position[1], start_position[2], 1};
        const std::uint32_t matrix = e + el::draw_matrices + el::draw_matrix_size * parity;
        const std::array<std::uint32_t, 16> expected_matrix = console_matrix(placed);
        for (std::uint32_t w = 0; w < 16; ++w) EXPECT_EQ(u32_at(matrix + 4 * w), expected_matrix[w]) << "matrix word " << w;

        const float t = static_cast<float>(k) / static_cast<float>(lifetime);
        std::array<std::uint32_t, 3> prim{};
        for (std::uint32_t i = 0; i < 3; ++i)
            prim[i] = static_cast<std::uint32_t>(prim_start[i] + (prim_end[i] - prim_start[i]) * t);
        const std::uint32_t alpha = (static_cast<std::uint32_t>(lifetime) - k) * 255 / lifetime;
        const std::uint32_t shown = 255 * alpha >> 8;  // the base alpha 255 times the life alpha
        const Commands expected{
            {0xE7000000, 0},          {0xE3001A01, 0x20},       {marker_dither | 0x80, 0},
            {0xE3000A01, 0},          {0xD9F9FBFF, 0},
            {0xDA380003, matrix},
            {marker_texture | (k % texture_frames), (1u << 7) << 16 | (1u << 8)},
            {marker_combine | 0x18, 0},
            {marker_mode | 0x13, 0},
            {0x01004008, 0x801388E0},
            {0xFA000000, prim[0] << 24 | prim[1] << 16 | prim[2] << 8 | shown},
            {0x06000204, 0x00040600},
            {0xE7000000, 0},          {0xE3000A01, 0x100000},   {marker_dither | 0x40, 0},
            {0xE3001A01, 0x10}};
        EXPECT_EQ(drawn, expected);
        EXPECT_EQ(u32_at(counted), 1u);
    }

    // The fifth walk finds the lifetime reached: the element ends and nothing is drawn.
    EXPECT_TRUE(frame(1).empty());
    EXPECT_EQ(u32_at(e + el::flags) & (el::flag_reactions | el::flag_collected), 0u);
    EXPECT_EQ(u32_at(e + el::active_list), 0u);
    EXPECT_TRUE(active_elements(0).empty());
    EXPECT_TRUE(list_elements(system + fxs::draw_list).empty());
    EXPECT_EQ(u32_at(system + fxs::free_list + il::head), e) << "freed at the head, to be taken first";
    EXPECT_EQ(u32_at(system + fxs::free_list + il::count), fxs::slot_count);
    EXPECT_EQ(u32_at(counted), 0u);
}

TEST_F(FxLifetime, PlayingOnceToTheLastTextureFrameEndsTheLifeAtTheNextWalk) {
    install(texture_play_once, 30);
    ASSERT_EQ(spawn(), 1);
    const std::uint32_t e = u32_at(system + fxs::last_created);
    for (std::uint32_t k = 1; k <= 2; ++k) {
        SCOPED_TRACE(k);
        const Commands drawn = frame(k & 1);
        ASSERT_EQ(drawn.size(), 16u);
        EXPECT_EQ(drawn[6].w0, marker_texture | k) << "texture frame k of three";
    }
    EXPECT_FLOAT_EQ(f32_at(e + el::age), 30.0f) << "the last frame took the element to the end of its life";
    EXPECT_TRUE(frame(1).empty());
    EXPECT_EQ(u32_at(e + el::active_list), 0u);
    EXPECT_EQ(u32_at(system + fxs::free_list + il::head), e);
    EXPECT_EQ(u32_at(counted), 0u);
}

}  // namespace fx_lifetime_test
