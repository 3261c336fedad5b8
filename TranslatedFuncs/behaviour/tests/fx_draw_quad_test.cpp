// The quad drawing of a sprite element: the words it leaves in the display list, the reserve it
// keeps, the texture frames, the sight fade, colours and alpha. The texture, combiner and render
// mode routines leave one marker command each.

#include <gtest/gtest.h>

#include <bit>
#include <utility>
#include <vector>

#include "../fx_draw_records.hpp"
#include "fx_fixture.hpp"
#include "game/variables.hpp"

namespace fx_draw_quad_test {

namespace el = game::effect::element;
namespace fxg = game::effect::globals;
namespace dr = game::effect::draw;
using Words = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Tests the sprite quad routine fx_draw on one element, whose definition, parameters and colour
// table are built in setup. The texture, matrix, random, viewer and ray routines are replaced by
// lambdas. The texture, combiner and render-mode stubs append a marker command tagged in its top
// byte with the frame or code in its low bits. Reading the display list back therefore gives the
// whole word stream in order: the frame comes from the texture marker, and alpha and colour come
// from the 0xFA word. put_constants fixes the rates, caps and biases the alpha and colour
// arithmetic reads. Each test varies one input and resets the list pointer before drawing again.
constexpr std::uint32_t marker_texture = 0xC0000000;
constexpr std::uint32_t marker_combine = 0xC1000000;
constexpr std::uint32_t marker_mode = 0xC2000000;

class FxDrawQuad : public behaviour_test::FxFixture {
protected:
    static constexpr std::uint32_t definition = 0x80520000;
    static constexpr std::uint32_t params = 0x80520100;
    static constexpr std::uint32_t colours = 0x80520200;
    static constexpr std::uint32_t format = 0x80520300;
    static constexpr std::uint32_t view = 0x80570000;
    static constexpr std::uint32_t viewer = 0x80580000;
    static constexpr std::uint32_t frame_rec = 0x80590000;
    static constexpr std::uint32_t list = 0x80600000;
    // Matrix the pool hands out when camera mode is 0.
    static constexpr std::uint32_t unit = 0x80610000;

    void SetUp() override {
        FxFixture::SetUp();
        call(game::fx_element_alloc, {system, 0});
        e = v0();
        put_u32(e + el::definition, definition);
        put_u32(definition + game::effect::entry::parameters, params);
        put_u32(definition + game::effect::entry::colour, colours);
        // 0xFF is -1 as a signed byte, the setting the alpha cases use for no fade.
        put_u8(params + dr::param_fade_in, 0xFF);
        put_u8(params + dr::param_fade_out, 0xFF);
        // Distance mode 7 is none of the modes 0 to 2 the alpha cases exercise, and with it alpha
        // stays full.
        put_u8(params + dr::param_distance_fade, 7);
        put_u16(e + el::lifetime, 40);
        put_f32(e + el::age, 0.0f);
        put_u8(e + el::light_on, 255);
        // The matrix-built flag makes the default draw skip refreshing; the stale-matrix test
        // clears it.
        put_u32(e + el::flags, el::flag_reactions | el::flag_matrix_built);
        for (std::uint32_t i = 0; i < 3; ++i) {
            // The element colours (10, 20, 30) and (100, 110, 120) equal the end-of-life colours,
            // so colours do not move with age until a test changes the end values.
            put_u8(e + el::colour_a + i, static_cast<std::uint8_t>(10 * (i + 1)));
            put_u8(e + el::colour_b + i, static_cast<std::uint8_t>(100 + 10 * i));
            put_u8(colours + dr::end_prim + i, static_cast<std::uint8_t>(10 * (i + 1)));
            put_u8(colours + dr::end_env + i, static_cast<std::uint8_t>(100 + 10 * i));
        }
        put_constants();
        put_u32(dr::frame_record, frame_rec);
        put_u32(frame_rec + dr::list_start, list);
        put_u32(game::variables::display_list_pointer, list);
        // With an empty list, a capacity of exactly 3000 leaves just the reserve, the smallest
        // value that still draws.
        put_u32(dr::list_capacity, 3000);
        put_u32(fxg::camera_mode, 1);
        put_u32(fxg::frame_buffer_index, 1);
        // For this view the sight test's seen bit is 0x20 in the element flags.
        put_u32(view + dr::view::index, 2);
        put_f32(view + dr::view::distance_reference, 100.0f);
        fake_callees();
    }

    void draw() { call(game::fx_draw, {e, view}); }

    Words commands() const {
        Words out;
        for (std::uint32_t at = list; at < u32_at(game::variables::display_list_pointer); at += 8)
            out.emplace_back(u32_at(at), u32_at(at + 4));
        return out;
    }
    std::uint32_t prim_word() const {
        for (const auto& c : commands())
            if (c.first == 0xFA000000) return c.second;
        ADD_FAILURE() << "no primitive colour";
        return 0;
    }
    std::int32_t drawn_frame() const {
        for (const auto& c : commands())
            if ((c.first & 0xFF000000) == marker_texture) return static_cast<std::int32_t>(c.first & 0xFFFF);
        return -1;
    }

    std::uint32_t e = 0;
    // Frame count the header stub writes; 8 unless a case changes it.
    std::int32_t frame_count = 8;
    std::uint32_t random = 0;
    std::uint32_t found_viewer = 0;
    std::uint32_t blocked = 0;
    std::vector<std::uint32_t> ray_bodies;
    std::vector<std::uint32_t> refreshed;

private:
    void append(std::uint32_t w0, std::uint32_t w1) {
        const std::uint32_t at = u32_at(game::variables::display_list_pointer);
        put_u32(at, w0);
        put_u32(at + 4, w1);
        put_u32(game::variables::display_list_pointer, at + 8);
    }

    void put_constants() {
        put_f32(dr::fade_in_rate, 10.0f);
        put_f32(dr::fade_in_cap, 255.0f);
        put_f32(dr::fade_out_rate, 20.0f);
        put_f32(dr::full_alpha, 255.0f);
        put_f32(dr::life_share_cap, 1.0f);
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_f32(dr::env_caps[i], 255.0f);
            put_f32(dr::prim_caps[i], 255.0f);
        }
        put_f32(dr::life_alpha_scale, 255.0f);
        put_f32(dr::fade_in_bias, 1.0f);
        put_f32(dr::fade_out_bias, 1.0f);
        put_f64(dr::distance_low, 0.0);
        put_f64(dr::distance_high, 1e9);
        put_f32(0x80104E78, 1.0f);
    }

    void put_f64(std::uint32_t at, double v) { vexo::store_f64(rdram, at, v); }

    void fake_callees() {
        fake(game::tex_res_get, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x4444); });
        fake(game::tex_read_header, [this](std::uint8_t*, MipsContext* c) {
            // The frame count goes to the header's first word, and the format record's address
            // goes 8 bytes further on.
            put_u32(vexo::arg_u32(c, 1), static_cast<std::uint32_t>(frame_count));
            put_u32(vexo::arg_u32(c, 1) + 8, format);
        });
        fake(game::tex_load_dl, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), e + el::texture_a);
            EXPECT_EQ(vexo::arg_u32(c, 1), 0x4444u);
            // The second word packs the two stack arguments into high and low halves. With
            // exponents 1 and 2 the first test expects 128 and 256, which is 64 shifted by each
            // exponent.
            append(marker_texture | vexo::arg_u32(c, 2), vexo::stack_arg_u32(r, c, 0) << 16 | vexo::stack_arg_u32(r, c, 1));
        });
        fake(game::gfx_set_combine, [this](std::uint8_t*, MipsContext* c) { append(marker_combine | vexo::arg_u32(c, 0), 0); });
        fake(game::gfx_set_rendermode, [this](std::uint8_t*, MipsContext* c) { append(marker_mode | vexo::arg_u32(c, 0), 0); });
        fake(game::fx_element_refresh_matrix, [this](std::uint8_t*, MipsContext* c) { refreshed.push_back(vexo::arg_u32(c, 0)); });
        // Stores -7 as the transformed z; fx_update is then expected to receive +7 as its fourth
        // argument.
        fake(game::math_mtx_xform_point, [this](std::uint8_t*, MipsContext* c) { put_f32(vexo::arg_u32(c, 2) + 8, -7.0f); });
        fake(game::gfx_mtx_take, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(unit)); });
        fake(game::fx_update, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), e);
            EXPECT_EQ(vexo::arg_u32(c, 1), unit);
            EXPECT_EQ(vexo::arg_u32(c, 2), view);
            EXPECT_EQ(vexo::arg_u32(c, 3), std::bit_cast<std::uint32_t>(7.0f));
        });
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(random)); });
        fake(game::bigrec_find_by_camera, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(found_viewer)); });
        // Records which record carries the ray and returns blocked, where nonzero means the view
        // is obstructed.
        fake(game::s0_float_1237, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t body = vexo::arg_u32(c, 0);
            ray_bodies.push_back(body);
            EXPECT_EQ(u32_at(body + el::position), std::bit_cast<std::uint32_t>(5.0f));  // the eye
            vexo::return_s32(c, static_cast<std::int32_t>(blocked));
        });
    }
};

TEST_F(FxDrawQuad, ASpriteIsOneQuadOfMatrixTextureCombinerVerticesAndTwoTriangles) {
    // Mode 2 truncates the phase and wraps it by the frame count, so 3.9 with eight frames draws
    // frame 3.
    put_f32(e + el::phase, 3.9f);
    put_u8(format + dr::texture_header::exponent_s, 1);
    put_u8(format + dr::texture_header::exponent_t, 2);
    // The counters go from 8 and 4 to 12 and 6: one quad adds four vertices and two triangles.
    put_u32(dr::vertex_counter, 8);
    put_u32(dr::triangle_counter, 4);
    put_u8(definition + dr::animation_mode, 2);
    draw();
    // The primitive colour 0x0A141EFE is (10, 20, 30) with alpha (255 * 255) >> 8 = 254. The
    // combiner code is 0x18 and the render mode 0x13 for this default setup.
    const Words expected{{0xDA380003, e + 0xA0},
                         {marker_texture | 3, (1u << 7) << 16 | (1u << 8)},
                         {marker_combine | 0x18, 0},
                         {marker_mode | 0x13, 0},
                         {0x01004008, 0x801388E0},
                         {0xFA000000, 0x0A141EFE},
                         {0x06000204, 0x00040600}};
    EXPECT_EQ(commands(), expected);
    EXPECT_EQ(u32_at(dr::vertex_counter), 12u);
    EXPECT_EQ(u32_at(dr::triangle_counter), 6u);
    EXPECT_FLOAT_EQ(f32_at(e + el::light_strength), 254.0f);
    EXPECT_NE(u32_at(e + el::flags) & (0x8u << 2), 0u);
    EXPECT_TRUE(refreshed.empty());
}

TEST_F(FxDrawQuad, TheDisplayListKeepsAReserveOf3000Commands) {
    // A list already past its capacity has no room either.
    for (const auto& [capacity, drawn] : {std::pair{3000u + 9, true}, {2999u + 9, false}, {8u, false}}) {
        SCOPED_TRACE(capacity);
        put_u32(game::variables::display_list_pointer, list + 8 * 9);  // nine commands already used
        put_u32(dr::list_capacity, capacity);
        draw();
        // The quad draws only when capacity minus the nine used commands is at least 3000. So 3009
        // draws, 3008 does not, and 8, already below the used count, does not either.
        EXPECT_EQ(u32_at(game::variables::display_list_pointer) != list + 8 * 9, drawn);
    }
}

TEST_F(FxDrawQuad, NothingIsDrawnBeforeItsStartOrWithoutItsTexture) {
    // A negative age is before the element starts, so nothing is emitted; a zero texture handle
    // also stops before any command.
    put_f32(e + el::age, -1.0f);
    draw();
    EXPECT_TRUE(commands().empty());
    put_f32(e + el::age, 0.0f);
    fake(game::tex_res_get, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    draw();
    EXPECT_TRUE(commands().empty());
}

TEST_F(FxDrawQuad, TextureFramesByAnimationMode) {
    struct Case {
        std::int8_t mode;
        std::int32_t n;
        float phase;
        std::uint32_t rand;
        std::int32_t frame;
    };
    const Case cases[] = {{1, 8, 9.5f, 0, 7}, {1, 8, 7.2f, 0, 7},  {1, 8, 3.0f, 0, 3},  {2, 5, 12.0f, 0, 2},
                          {3, 4, 4.0f, 0, 2}, {3, 4, 7.0f, 0, 1},  {3, 1, 9.0f, 0, 0},  {4, 6, 0.0f, 20, 2},
                          {6, 6, 11.0f, 0, 11}, {2, 0, 3.0f, 0, 0}, {4, 0, 3.0f, 9, 0}};
    // Mode 1 holds at the last frame, so 9.5 and 7.2 give 7 of 8. Mode 2 wraps, so 12 over 5
    // frames gives 2. Mode 3 runs back and forth over 2(n-1) steps: with 4 frames, 4 gives 6 - 4 =
    // 2 and 7 gives 7 mod 6 = 1, while a single frame stays 0. Mode 4 takes the random value mod
    // n, so 20 mod 6 = 2. Mode 6 uses the phase unbounded, 11 with six frames. A count of 0 gives
    // frame 0.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.mode) << " " << k.n << " " << k.phase);
        put_u32(game::variables::display_list_pointer, list);
        put_u8(definition + dr::animation_mode, static_cast<std::uint8_t>(k.mode));
        frame_count = k.n;
        random = k.rand;
        put_f32(e + el::phase, k.phase);
        draw();
        EXPECT_EQ(drawn_frame(), k.frame);
    }
}

TEST_F(FxDrawQuad, PlayOnceOnItsLastFrameEndsTheLifeAndRandomOnceKeepsItsChoice) {
    put_f32(e + el::phase, 7.0f);
    put_f32(e + el::age, 3.0f);
    draw();  // mode 0
    EXPECT_EQ(drawn_frame(), 7);
    // Reaching the last frame in play-once mode sets age to the full lifetime of 40, ending the
    // element.
    EXPECT_FLOAT_EQ(f32_at(e + el::age), 40.0f);

    put_u32(game::variables::display_list_pointer, list);
    put_f32(e + el::age, 3.0f);
    put_f32(e + el::phase, 6.0f);
    draw();
    EXPECT_EQ(drawn_frame(), 6);
    EXPECT_FLOAT_EQ(f32_at(e + el::age), 3.0f);

    put_u8(definition + dr::animation_mode, 5);
    // With 0xFF here, mode 5 picks 13 mod 8 = 5 and keeps that choice, so random 14 on the next
    // draw still gives frame 5.
    put_u8(e + el::byte_153, 0xFF);
    random = 13;
    put_u32(game::variables::display_list_pointer, list);
    draw();
    EXPECT_EQ(drawn_frame(), 5);
    random = 14;
    put_u32(game::variables::display_list_pointer, list);
    draw();
    EXPECT_EQ(drawn_frame(), 5);
}

TEST_F(FxDrawQuad, AStaleMatrixIsRefreshedAndRemembersItsFrame) {
    // Without the built flag, the matrix is refreshed once, phase 4 is stored in byte_152 and the
    // flag is set.
    put_u32(e + el::flags, el::flag_reactions);
    put_f32(e + el::phase, 4.0f);
    draw();
    EXPECT_EQ(refreshed, std::vector<std::uint32_t>{e});
    EXPECT_EQ(u8_at(e + el::byte_152), 4u);
    EXPECT_NE(u32_at(e + el::flags) & el::flag_matrix_built, 0u);
}

TEST_F(FxDrawQuad, AnotherViewDrawsThroughAMatrixOfTheFramePool) {
    // Camera mode 0 puts the pool matrix in the first command instead of e + 0xA0. When the pool
    // gives zero, nothing is emitted.
    put_u32(fxg::camera_mode, 0);
    draw();
    ASSERT_FALSE(commands().empty());
    EXPECT_EQ(commands()[0], std::make_pair(0xDA380003u, unit));
    put_u32(game::variables::display_list_pointer, list);
    fake(game::gfx_mtx_take, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    draw();
    EXPECT_TRUE(commands().empty());
}

TEST_F(FxDrawQuad, AlphaFromLifeFadeInFadeOutAndDistance) {
    struct Case {
        std::uint32_t def_flags;
        std::int8_t fade_in, fade_out, distance_mode;
        float age, reference;
        std::uint32_t alpha;  // low byte of the primitive colour: (255 * a) >> 8
    };
    const Case cases[] = {
        {0x1, -1, -1, 7, 10.0f, 100.0f, (255u * 191) >> 8},          // (40 - 10) * 255 / 40
        {0, 5, -1, 7, 0.0f, 100.0f, (255u * 42) >> 8},               // 255 * 1 / (5 + 1)
        {0, 5, -1, 7, 5.0f, 100.0f, 254},                            // past the fade-in
        {0, -1, 10, 7, 36.0f, 100.0f, (255u * 92) >> 8},             // 4 * 255 / 11
        {0, -1, 10, 7, 45.0f, 100.0f, 0},                            // past its life: no negative alpha
        {0, -1, -1, 1, 0.0f, 14.0f, (255u * 127) >> 8},              // band: f = 14, (14 - |14 - 7|) * 255 / 14
        {0, -1, -1, 0, 0.0f, 14.0f, (255u * 127) >> 8},              // near: q = (14 - 7) / 14
        {0, -1, -1, 2, 0.0f, 14.0f, 254},                            // far: q = 2 * 7 / 14 is above its limit
        {0, -1, -1, 2, 0.0f, 8.0f, (255u * 63) >> 8},                // far: q = 2 * 1 / 8, under its limit
        {0, -1, -1, 1, 0.0f, 60.0f, 254},                            // inside the normal range: no distance fade
    };
    // Band scale 1, near scale 1 capped at 1, and far scale 2 capped at 0.9. A distance_low of 50
    // lets reference 60 skip distance fading, while 14 and 8 lie below it. The 7 in the case
    // comments matches the depth passed to fx_update.
    put_f32(dr::band_scale, 1.0f);
    put_f32(dr::near_fade_scale, 1.0f);
    put_f32(dr::near_fade_limit, 1.0f);
    put_f32(dr::far_fade_scale, 2.0f);
    put_f32(dr::far_fade_limit, 0.9f);
    vexo::store_f64(rdram, dr::distance_low, 50.0);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.def_flags << " " << int(k.fade_in) << " " << int(k.fade_out) << " " << k.age);
        put_u32(game::variables::display_list_pointer, list);
        // Only the first case sets definition flag 0x1, which gives alpha proportional to
        // remaining life.
        put_u32(definition, k.def_flags);
        put_u8(params + dr::param_fade_in, static_cast<std::uint8_t>(k.fade_in));
        put_u8(params + dr::param_fade_out, static_cast<std::uint8_t>(k.fade_out));
        put_u8(params + dr::param_distance_fade, static_cast<std::uint8_t>(k.distance_mode));
        put_f32(view + dr::view::distance_reference, k.reference);
        put_f32(e + el::age, k.age);
        draw();
        // The colour word's low byte is alpha scaled as (255 * a) >> 8, so full alpha reads 254.
        EXPECT_EQ(prim_word() & 0xFF, k.alpha);
    }
}

TEST_F(FxDrawQuad, ColoursMoveTowardTheirEndOfLifeAndAMonochromeViewGreysThem) {
    for (std::uint32_t i = 0; i < 3; ++i) {
        put_u8(colours + dr::end_prim + i, 0);
        put_u8(colours + dr::end_env + i, 200);
    }
    // Format code 3 changes the combiner code from 0x18 to 0x1D.
    put_u8(format + dr::texture_header::format_code, 3);
    put_f32(e + el::age, 20.0f);  // half its life
    draw();
    Words c = commands();
    EXPECT_EQ(c[2].first, marker_combine | 0x1D);
    EXPECT_EQ(c[4], std::make_pair(0xFB000000u, 0x969BA0FFu));      // env (150, 155, 160)
    EXPECT_EQ(prim_word() >> 8, 0x050A0Fu);                         // prim (5, 10, 15)

    put_u32(game::variables::display_list_pointer, list);
    // Monochrome greys both colours: env sums to 150 + 155 + 160 = 465 and prim to 5 + 10 + 15 =
    // 30 before the division by three worked above.
    put_u32(view + dr::view::monochrome, 1);
    draw();
    c = commands();
    // env: the high word of 465 * 0x2AAAAAAB is 77, low bit cleared; prim: 30 gives 5, halved to 2: (4, 6, 0)
    EXPECT_EQ(c[4], std::make_pair(0xFB000000u, 0x4C0000FFu));
    EXPECT_EQ(prim_word() >> 8, 0x040600u);
}

TEST_F(FxDrawQuad, DrawClassesOrderTheColourBytes) {
    put_u8(format + dr::texture_header::format_code, 3);
    // Under definition flag 0x2000000, element flag 0x2 repeats the first colour byte in the
    // second, mode byte 2 swaps the first two, and mode byte 1 keeps the order. Env (100, 110,
    // 120) and prim (10, 20, 30) show each case.
    put_u32(definition, 0x2000000);
    for (const auto& [flags, mode, env, prim] :
         {std::tuple{0x2u, 0, 0x646478FFu, 0x0A0A1Eu}, {0u, 2, 0x6E6478FFu, 0x140A1Eu}, {0u, 1, 0x646E78FFu, 0x0A141Eu}}) {
        put_u32(game::variables::display_list_pointer, list);
        put_u32(e + el::flags, el::flag_reactions | el::flag_matrix_built | flags);
        put_u8(fxg::mode_byte, static_cast<std::uint8_t>(mode));
        draw();
        EXPECT_EQ(commands()[4].second, env) << flags << " " << mode;
        EXPECT_EQ(prim_word() >> 8, prim) << flags << " " << mode;
    }
}

TEST_F(FxDrawQuad, RenderModesAndTheBelowGroundTextureScales) {
    struct Case {
        std::uint32_t def_flags;
        std::int8_t selector;
        std::uint32_t options, flags, mode;
    };
    const Case cases[] = {{0x400, 0, 0, 0, 0xF},          {0x400, 4, 0, 0, 0x13},      {0x4000, 0, 0, 0, 0xD},
                          {0x4000, 0, 0x1000, 0, 0x11},   {0, 0, 0x1000, 0, 0x12},     {0, 0, 0, 0x800000, 0xF}};
    // Definition 0x400 gives mode 0xF, or 0x13 with selector 4. Definition 0x4000 gives 0xD, or
    // 0x11 with option 0x1000, and option 0x1000 alone gives 0x12. Element flag 0x800000 gives 0xF
    // plus two extra commands.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.def_flags << " " << k.options << " " << k.flags);
        put_u32(game::variables::display_list_pointer, list);
        put_u32(definition, k.def_flags);
        put_u8(params + dr::param_render_selector, static_cast<std::uint8_t>(k.selector));
        put_u32(dr::render_options, k.options);
        put_u32(e + el::flags, el::flag_reactions | el::flag_matrix_built | k.flags);
        draw();
        const Words c = commands();
        EXPECT_EQ(c[3].first, marker_mode | k.mode);
        // A below-ground element gets the same 64-by-64 scale command at indices 4 and 6, growing
        // the stream from seven commands to nine.
        const bool below = k.flags != 0;
        const auto scaled = std::make_pair(0xD7FF0002u, (64u << 16) | 64u);
        EXPECT_EQ(c.size(), below ? 9u : 7u);
        if (below) {
            EXPECT_EQ(c[4], scaled);
            EXPECT_EQ(c[6], scaled);
        }
    }
}

TEST_F(FxDrawQuad, TheSightTestFadesTheBaseAlphaAndSetsTheSeenBit) {
    // The sight test casts a ray from the view's eye, set to 5 on each axis and checked by the
    // stub. Base alpha then drops by 20 when blocked or rises by 10 when clear, clamped to 0..255.
    put_u32(definition, dr::def_sight_test);
    for (std::uint32_t i = 0; i < 3; ++i) put_f32(view + dr::view::eye + 4 * i, 5.0f);
    put_u8(e + el::light_on, 30);
    blocked = 1;
    draw();  // 30 - 20: drawn, fading, bit for view 2 cleared
    EXPECT_EQ(u8_at(e + el::light_on), 10u);
    EXPECT_FALSE(commands().empty());
    // While drawn but fading, the seen bit 0x20 is cleared; once alpha reaches 0 the draw stops
    // before touching the bit.
    EXPECT_EQ(u32_at(e + el::flags) & 0x20u, 0u);

    put_u32(e + el::flags, u32_at(e + el::flags) | 0x20u);
    put_u32(game::variables::display_list_pointer, list);
    draw();  // 10 - 20: gone, nothing drawn, bit left alone
    EXPECT_EQ(u8_at(e + el::light_on), 0u);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(u32_at(e + el::flags) & 0x20u, 0x20u);

    blocked = 0;
    put_u8(e + el::light_on, 250);
    draw();  // 250 + 10 > 255: full
    EXPECT_EQ(u8_at(e + el::light_on), 255u);
    for (std::uint32_t body : ray_bodies) EXPECT_NE(body, e);  // the element itself is never moved
    // The ray is carried by another record placed at the eye, and the element's own position stays
    // 0.
    EXPECT_FLOAT_EQ(f32_at(e + el::position), 0.0f);
}

TEST_F(FxDrawQuad, TheViewersOwnRecordCarriesTheRayAndGetsItsPositionBack) {
    found_viewer = viewer;
    for (std::uint32_t i = 0; i < 3; ++i) put_f32(view + dr::view::eye + 4 * i, 5.0f);
    put_f32(viewer + el::position, -9.0f);
    // With no_viewer_ray at zero, the viewer's own record carries the ray: the stub sees it at the
    // eye, 5, and -9 is read back afterwards. With 1, another record is used.
    for (const auto& [no_viewer, body_is_viewer] : {std::pair{0u, true}, {1u, false}}) {
        ray_bodies.clear();
        put_u32(view + dr::view::no_viewer_ray, no_viewer);
        call(game::fx_visible_from, {e, view});
        EXPECT_EQ(v0(), 1u);
        ASSERT_EQ(ray_bodies.size(), 1u);
        EXPECT_EQ(ray_bodies[0] == viewer, body_is_viewer);
        EXPECT_FLOAT_EQ(f32_at(viewer + el::position), -9.0f);
    }
    // Any nonzero blocked result, here 3, makes the visibility test return 0.
    blocked = 3;
    call(game::fx_visible_from, {e, view});
    EXPECT_EQ(v0(), 0u);
}

}  // namespace fx_draw_quad_test
