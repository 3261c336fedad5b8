// Immediate triangles: the particle and water materials, the weather particles and the
// water quads as display-list commands.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/functions.hpp"
#include "game/variables.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

using Commands = std::vector<testkit::DisplayListCommand>;

// Fixed addresses in emulated memory: the camera, texture data and header are the test's own
// placements, while the player head word and the particle array are addresses the drawing code
// reads, so the tests write into them.
constexpr std::uint32_t immediate_camera = 0x80200000;
constexpr std::uint32_t immediate_texture_data = 0x80300000;
constexpr std::uint32_t immediate_header = 0x80300100;
constexpr std::uint32_t immediate_player_head = 0x801647A4;
constexpr std::uint32_t immediate_source = 0x80310000;
constexpr std::uint32_t immediate_source_type = 0x80311000;
constexpr std::uint32_t immediate_particles = 0x801688C0;

// Markers the fakes write, so that the order of the calls shows among the commands.
constexpr std::uint32_t combiner_marker = 0xC0000000;
constexpr std::uint32_t rendermode_marker = 0xC1000000;
constexpr std::uint32_t texture_load_marker = 0xC2000000;

// Commands compared word for word against the captured list; a textured material opens with the
// first five in this order, and an untextured one uses pipe_sync, clear_geometry, set_shading and
// projection among its six.
constexpr testkit::DisplayListCommand pipe_sync{0xE7000000, 0};
constexpr testkit::DisplayListCommand clear_geometry{0xD9F8FB7F, 0};
constexpr testkit::DisplayListCommand set_shading{0xD9FFFFFF, 0x00200004};
constexpr testkit::DisplayListCommand one_cycle{0xE3000A01, 0};
constexpr testkit::DisplayListCommand perspective{0xE3000C00, 0x00080000};
// Its second word is an address inside the camera record, immediate_camera + 0x3C0, so the
// expected command moves with the camera.
constexpr testkit::DisplayListCommand projection{0xDA380007, immediate_camera + 0x380 + 64};

class ImmediateTest : public testkit::GameTest {
protected:
    // Each helper the materials call is replaced. The combine and render-mode fakes append a
    // marker tagged with their first argument. tex_res_get records the request and answers with
    // texture data or 0. tex_read_header fills three words at its output pointer. tex_load_dl
    // records nine arguments and appends a marker. One command list then shows both what the code
    // wrote and where each helper ran.
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(0x80104E6C, 1);  // second frame half
        fake(game::gfx_cache_reset, [](std::uint8_t*, MipsContext*) {});
        fake(game::tex_cache_reset, [](std::uint8_t*, MipsContext*) {});
        fake(game::gfx_set_combine, [this](std::uint8_t*, MipsContext* ctx) { marker(combiner_marker, ctx); });
        fake(game::gfx_set_rendermode, [this](std::uint8_t*, MipsContext* ctx) { marker(rendermode_marker, ctx); });
        fake(game::tex_res_get, [this](std::uint8_t*, MipsContext* ctx) {
            requested_textures.push_back(vexo::arg_u32(ctx, 0));
            // Returning 0 is how the tests make a texture absent; the materials then stop before
            // any load.
            ctx->gpr[2] = texture_available ? immediate_texture_data : 0;
        });
        fake(game::tex_read_header, [this](std::uint8_t*, MipsContext* ctx) {
            EXPECT_EQ(vexo::arg_u32(ctx, 0), immediate_texture_data);
            // The two counts are the moduli the water material applies to its frame-derived index
            // (image, then palette, in WaterMaterialAnimatesItsTexture), and the third word points
            // the code at the bytes set_header writes.
            put_u32(vexo::arg_u32(ctx, 1) + 0, frame_counts[0]);
            put_u32(vexo::arg_u32(ctx, 1) + 4, frame_counts[1]);
            put_u32(vexo::arg_u32(ctx, 1) + 8, immediate_header);
        });
        fake(game::tex_load_dl, [this](std::uint8_t* rd, MipsContext* ctx) {
            std::vector<std::uint32_t> args;
            for (unsigned i = 0; i < 4; ++i) args.push_back(vexo::arg_u32(ctx, i));
            // Four register and five stack arguments make the nine words each load test compares
            // whole.
            for (unsigned i = 0; i < 5; ++i) args.push_back(vexo::stack_arg_u32(rd, ctx, i));
            loads.push_back(args);
            // Appended after recording so the load's place among the combiner, render-mode and
            // projection commands can be checked.
            append({texture_load_marker, 0});
        });
        // Default header is format 0, period 1, width log 2, height log 3; tests that need another
        // override it before calling.
        set_header(0, 1, 2, 3);
        dl = std::make_unique<testkit::DisplayListCapture>(capture_display_list());
    }

    // Writes the four bytes at immediate_header, the address the tex_read_header fake hands to the
    // code under test.
    void set_header(std::uint8_t format, std::uint8_t period, std::uint8_t width_log, std::uint8_t height_log) {
        put_u8(immediate_header + 0, format);
        put_u8(immediate_header + 1, period);
        put_u8(immediate_header + 2, width_log);
        put_u8(immediate_header + 3, height_log);
    }

    // Writes a command as the code under test does: two words at the address in
    // display_list_pointer, then advances that pointer by 8, so markers interleave with real
    // commands in call order.
    void append(testkit::DisplayListCommand c) {
        const std::uint32_t at = u32_at(game::variables::display_list_pointer);
        put_u32(at, c.w0);
        put_u32(at + 4, c.w1);
        put_u32(game::variables::display_list_pointer, at + 8);
    }
    // gfx_set_rendermode(13) becomes {0xC100000D, 0}.
    void marker(std::uint32_t kind, MipsContext* ctx) { append({kind | vexo::arg_u32(ctx, 0), 0}); }

    Commands commands() const { return dl->commands(); }

    // False makes tex_res_get return 0.
    bool texture_available = true;
    std::uint32_t frame_counts[2] = {1, 0};
    std::vector<std::uint32_t> requested_textures;
    std::vector<std::vector<std::uint32_t>> loads;
    std::unique_ptr<testkit::DisplayListCapture> dl;
};

// --- materials ---

struct FormatCase {
    std::uint8_t format;
    Commands combiner;  // what the format sets between the texture request and render mode 13
};

class ImmediateMaterialFormatTest : public ImmediateTest, public testing::WithParamInterface<FormatCase> {};

// A textured particle material returns 1 and writes the five opening commands, the format's
// combiner commands, render mode 13, the load and finally the projection. It requests 0x80168830
// once and stores the returned data pointer at 0x801684F0.
TEST_P(ImmediateMaterialFormatTest, TexturedParticleMaterial) {
    set_header(GetParam().format, 1, 2, 4);
    call(game::view_material, {immediate_camera, 1});
    EXPECT_EQ(v0(), 1u);
    Commands expected{pipe_sync, clear_geometry, set_shading, one_cycle, perspective};
    expected.insert(expected.end(), GetParam().combiner.begin(), GetParam().combiner.end());
    expected.push_back({rendermode_marker | 13, 0});
    expected.push_back({texture_load_marker, 0});
    expected.push_back(projection);
    EXPECT_EQ(commands(), expected);
    EXPECT_EQ(requested_textures, std::vector<std::uint32_t>{0x80168830});
    EXPECT_EQ(u32_at(0x801684F0), immediate_texture_data);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], (std::vector<std::uint32_t>{0x80168830, immediate_texture_data, 0, 0, 256, 1024, 1, 1, 0}));
}

// Formats 0 and 1 both set combiner 40, format 2 sets no combiner, and format 3 sets combiner 41
// followed by two more commands with fixed second words.
INSTANTIATE_TEST_SUITE_P(
    Formats, ImmediateMaterialFormatTest,
    testing::Values(FormatCase{0, {{combiner_marker | 40, 0}}}, FormatCase{1, {{combiner_marker | 40, 0}}},
                    FormatCase{2, {}},
                    FormatCase{3, {{combiner_marker | 41, 0}, {0xFB000000, 0x000000FF}, {0xFA000000, 0xFFFFFFFF}}}));

// With the data absent the particle material returns 0 after the five opening commands and zeroes
// the pointer at 0x801684F0. That pointer starts as 0x1234 so the clearing shows. The water
// material requests 0x80168840, and neither call loads.
TEST_F(ImmediateTest, MaterialWithoutItsTextureYetStopsAfterTheModes) {
    texture_available = false;
    put_u32(0x801684F0, 0x1234);
    call(game::view_material, {immediate_camera, 1});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(commands(), (Commands{pipe_sync, clear_geometry, set_shading, one_cycle, perspective}));
    EXPECT_EQ(u32_at(0x801684F0), 0u);

    call(game::view_water_material, {immediate_camera, 1});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(requested_textures.back(), 0x80168840u);
    EXPECT_TRUE(loads.empty());
}

// A texture argument of 0 gives both materials the same six commands, with render mode 2 before
// combiner 28, and no texture request. The loop compares only what each call adds, since the
// capture keeps earlier commands.
TEST_F(ImmediateTest, UntexturedMaterialIsShadedOnly) {
    for (auto material : {game::view_material, game::view_water_material}) {
        const Commands before = commands();
        call(material, {immediate_camera, 0});
        EXPECT_EQ(v0(), 1u);
        Commands expected = before;
        for (const auto& c : Commands{pipe_sync, {rendermode_marker | 2, 0}, {combiner_marker | 28, 0}, clear_geometry,
                                      set_shading, projection})
            expected.push_back(c);
        EXPECT_EQ(commands(), expected);
    }
    EXPECT_TRUE(requested_textures.empty());
}

// Format 3 with period 3 and two images: the index is the frame word at 0x80104E70 divided by the
// period, then taken modulo each frame count.
TEST_F(ImmediateTest, WaterMaterialAnimatesItsTexture) {
    set_header(3, 3, 0, 0);
    frame_counts[0] = 2;
    frame_counts[1] = 0;
    put_u32(0x80104E70, 10);  // frame 10 / period 3 = 3: image 3 mod 2 = 1, palette 0
    call(game::view_water_material, {immediate_camera, 1});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(0x80168500), immediate_texture_data);
    const Commands got = commands();
    ASSERT_GE(got.size(), 4u);
    // Format 3 puts its two extra commands right after the combiner marker at index 5; the water
    // material gives them different second words than the particle material's.
    EXPECT_EQ(got[6], (testkit::DisplayListCommand{0xFB000000, 0x8F955180}));
    EXPECT_EQ(got[7], (testkit::DisplayListCommand{0xFA000000, 0x15240F80}));
    EXPECT_EQ(got.back(), projection);
    frame_counts[1] = 2;
    put_u32(0x80104E70, 13);  // 4: 0 and 0
    call(game::view_water_material, {immediate_camera, 1});
    set_header(3, 0, 0, 0);  // no period: the first frame
    call(game::view_water_material, {immediate_camera, 1});
    ASSERT_EQ(loads.size(), 3u);
    // Arguments 2 and 3 carry the image and palette indices: image 1, palette 0 for frame 10.
    EXPECT_EQ(loads[0], (std::vector<std::uint32_t>{0x80168840, immediate_texture_data, 1, 0, 0x8000, 0x8000, 0, 0, 0}));
    EXPECT_EQ(loads[1][2], 0u);
    EXPECT_EQ(loads[1][3], 0u);
    // With period 0 image 0 is loaded whatever the frame word holds.
    EXPECT_EQ(loads[2][2], 0u);
}

// --- weather particles ---

class ImmediateParticleTest : public ImmediateTest {
protected:
    // One untextured source of count 2 around a present player. The chain runs 0x8015ADB4 to the
    // source, then source + 0x18 to its type, with the texture halfword at type + 0x38 and the
    // count at type + 0x1A. Each of the 64 records starts with 1.0 at 0x4C and 0x50.
    void SetUp() override {
        ImmediateTest::SetUp();
        put_u32(immediate_player_head, 0x80600000);
        put_u32(0x8015ADD0, 1);  // weather around the player
        put_u32(0x8015ADB4, immediate_source);
        put_u32(immediate_source + 0x18, immediate_source_type);
        put_u16(immediate_source_type + 0x38, 0xFFFF);  // untextured
        put_u16(immediate_source_type + 0x1A, 2);
        for (std::uint32_t i = 0; i < 64; ++i) {
            put_f32(particle(i) + 0x4C, 1.0f);
            put_f32(particle(i) + 0x50, 1.0f);
        }
    }
    // Records are 0x70 bytes apart, and each record's address is what its matrix command carries.
    static std::uint32_t particle(std::uint32_t i) { return immediate_particles + 0x70 * i; }

    // The particle commands after the material's.
    Commands particle_commands(std::size_t material_commands) const {
        // The material writes 6 commands untextured and 9 textured with default format 0 (five
        // opening, combiner 40, render mode, load, projection); callers pass that count.
        const Commands all = commands();
        return Commands(all.begin() + static_cast<std::ptrdiff_t>(material_commands), all.end());
    }
};

// Each untextured particle takes three commands: its matrix at the record, a vertex load from
// 0x801687F0 and one triangle.
TEST_F(ImmediateParticleTest, UntexturedParticlesAreOneTriangleEach) {
    call(game::view_draw_immediate, {immediate_camera});
    const Commands got = particle_commands(6);
    EXPECT_EQ(got, (Commands{{0xDA380003, particle(0)}, {0x01003006, 0x801687F0}, {0x05000204, 0},
                             {0xDA380003, particle(1)}, {0x01003006, 0x801687F0}, {0x05000204, 0}}));
}

// Texture 5 switches the vertex command and adds a second triangle, four commands per particle. A
// count of 100 draws only 64, so 256 commands, the last block at particle 63.
TEST_F(ImmediateParticleTest, TexturedParticlesAreTwoTrianglesAndTheCountStopsAt64) {
    put_u16(immediate_source_type + 0x38, 5);
    put_u16(immediate_source_type + 0x1A, 100);
    call(game::view_draw_immediate, {immediate_camera});
    const Commands got = particle_commands(9);
    ASSERT_EQ(got.size(), 64u * 4);
    EXPECT_EQ(got[0], (testkit::DisplayListCommand{0xDA380003, particle(0)}));
    EXPECT_EQ(got[1], (testkit::DisplayListCommand{0x01004008, 0x801687F0}));
    EXPECT_EQ(got[2], (testkit::DisplayListCommand{0x05000204, 0}));
    EXPECT_EQ(got[3], (testkit::DisplayListCommand{0x05040600, 0}));
    EXPECT_EQ(got[63 * 4], (testkit::DisplayListCommand{0xDA380003, particle(63)}));
}

// Count 0 or a zero player head leaves only the six material commands; each case measures from its
// own starting size because the capture accumulates.
TEST_F(ImmediateParticleTest, NothingBeyondTheMaterialWithoutParticlesToDraw) {
    struct Case {
        const char* what;
        std::uint16_t count;
        bool player;
    };
    for (const Case& c : {Case{"count 0", 0, true}, Case{"no player object", 2, false}}) {
        put_u16(immediate_source_type + 0x1A, c.count);
        put_u32(immediate_player_head, c.player ? 0x80600000 : 0);
        const std::size_t before = commands().size();
        call(game::view_draw_immediate, {immediate_camera});
        EXPECT_EQ(commands().size(), before + 6) << c.what;
    }
}

// In mode 2 only particles 5 and 40, whose word at +0x68 is set, are drawn, in index order, three
// commands each.
TEST_F(ImmediateParticleTest, EmittersDrawOnlyOwnedParticles) {
    put_u32(0x8015ADD0, 2);
    put_u32(particle(5) + 0x68, 0x80700000);
    put_u32(particle(40) + 0x68, 0x80700000);
    call(game::view_draw_immediate, {immediate_camera});
    const Commands got = particle_commands(6);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].w1, particle(5));
    EXPECT_EQ(got[3].w1, particle(40));
}

// Width is distance times the float at 0x800FB2A4, floored by 0x800FB2A0: 20 x 0.5 = 10, and 2 x
// 0.5 = 1 raised to 3. It is written back to +0x4C and becomes the matrix's x scale, with the
// particle's position as translation.
TEST_F(ImmediateParticleTest, ParticleMatrixAndWidthGrowingWithDistance) {
    put_u16(immediate_source_type + 0x18, 0x0040);
    put_u16(immediate_source_type + 0x1A, 2);
    put_f32(0x800FB2A4, 0.5f);
    put_f32(0x800FB2A0, 3.0f);
    // Camera eye at the origin, facing along z with no turn.
    for (std::uint32_t i = 0; i < 4; ++i) put_f32(immediate_camera + 0xE7C + 20 * i, 1.0f);
    put_f32(particle(0) + 0x40, 20.0f);  // 20 away: width 10
    put_f32(particle(1) + 0x48, 2.0f);   // 2 away: width 1, raised to 3
    // The library's sine and cosine read tables of the game data.
    fake(game::sinf, [](std::uint8_t*, MipsContext* ctx) { vexo::set_fpr_f32(ctx, 0, std::sin(vexo::fpr_f32(ctx, 12))); });
    fake(game::cosf, [](std::uint8_t*, MipsContext* ctx) { vexo::set_fpr_f32(ctx, 0, std::cos(vexo::fpr_f32(ctx, 12))); });
    std::vector<std::vector<float>> matrices;  // x scale, translation x, translation z
    // The float matrix comes first and the destination second; the destination must be each
    // particle record in draw order, and floats 0, 12 and 14 give x scale, x and z translation.
    fake(game::math_mtx_f2l_u, [&](std::uint8_t*, MipsContext* ctx) {
        const std::uint32_t m = vexo::arg_u32(ctx, 0);
        EXPECT_EQ(vexo::arg_u32(ctx, 1), particle(static_cast<std::uint32_t>(matrices.size())));
        matrices.push_back({f32_at(m), f32_at(m + 48), f32_at(m + 56)});
    });
    call(game::view_draw_immediate, {immediate_camera});
    EXPECT_EQ(f32_at(particle(0) + 0x4C), 10.0f);
    EXPECT_EQ(f32_at(particle(1) + 0x4C), 3.0f);
    EXPECT_EQ(matrices, (std::vector<std::vector<float>>{{10.0f, 20.0f, 0.0f}, {3.0f, 0.0f, 2.0f}}));
}

// --- water quads ---

class ImmediateWaterTest : public ImmediateTest {
protected:
    // The float at 0x800FB2F4 is the quad scale, and scene_rec136_get is replaced so a triangle's
    // region record sits 0x1000 past the triangle, where put_quad writes the texture.
    void SetUp() override {
        ImmediateTest::SetUp();
        put_f32(0x800FB2F4, 2.0f);
        put_u32(0x80104F70, 1);
        fake(game::scene_rec136_get, [this](std::uint8_t*, MipsContext* ctx) {
            ctx->gpr[2] = vexo::arg_u32(ctx, 1) + 0x1000;  // the region record of a test triangle
        });
    }
    // Entries are 24 bytes apart: triangle address at +0, shared edge at +0x14, texture halfword
    // at +0x70 of that triangle's region record, with 0 meaning untextured.
    void put_quad(std::uint32_t k, std::uint32_t triangle_a, std::uint16_t texture, std::uint32_t shared_edge) {
        put_u32(0x801683C0 + 24 * k, triangle_a);
        put_u32(0x801683C0 + 24 * k + 0x14, shared_edge);
        put_u16(triangle_a + 0x1000 + 0x70, texture);
    }
};

// Shared edges 0, 1 and 2 each give a different triangle pair over the same four vertex slots, and
// edge 7 gives none. Each quad starts with its own material, which opens with pipe_sync, so the
// list is split there.
TEST_F(ImmediateWaterTest, QuadsAreTwoTrianglesByTheirSharedEdge) {
    put_u32(0x80104F6C, 4);
    put_quad(0, 0x80500000, 3, 0);
    put_quad(1, 0x80500100, 3, 1);
    put_quad(2, 0x80500200, 3, 2);
    put_quad(3, 0x80500300, 3, 7);  // no such edge: no triangles
    call(game::view_water_draw, {immediate_camera});
    const Commands got = commands();
    const std::uint32_t triangles[3][2] = {{0x05000204, 0x05020600}, {0x05000204, 0x05040600}, {0x05020400, 0x05040602}};
    std::vector<Commands> per_quad;
    Commands current;
    for (const auto& c : got) {
        // The first pipe_sync finds current empty and starts the first group instead of pushing an
        // empty one.
        if (c == pipe_sync && !current.empty()) {
            per_quad.push_back(current);
            current.clear();
        }
        current.push_back(c);
    }
    per_quad.push_back(current);
    ASSERT_EQ(per_quad.size(), 4u);
    for (std::uint32_t k = 0; k < 4; ++k) {
        const Commands& q = per_quad[k];
        // Counting back from the end: a drawn quad ends with matrix, vertices and two triangles,
        // quad 3 with only matrix and vertices.
        const std::size_t material = q.size() - (k < 3 ? 4 : 2);
        EXPECT_EQ(q[material - 1], projection) << k;
        EXPECT_EQ(q[material], (testkit::DisplayListCommand{0xDA380003, 0x801684B0})) << k;
        // Each quad loads its own four vertices into slots 0..3.
        EXPECT_EQ(q[material + 1], (testkit::DisplayListCommand{0x01004008, 0x80168570 + 64 * k})) << k;
        if (k < 3) {
            EXPECT_EQ(q[material + 2], (testkit::DisplayListCommand{triangles[k][0], 0})) << k;
            EXPECT_EQ(q[material + 3], (testkit::DisplayListCommand{triangles[k][1], 0})) << k;
        }
    }
}

// The diagonal sits at offsets 0, 20 and 40 of the 4x4 float matrix; all take 2.0 from 0x800FB2F4,
// and 0x801684B0 is the address the quad's matrix command carries.
TEST_F(ImmediateWaterTest, QuadMatrixIsTheScaleOfTheGameData) {
    put_u32(0x80104F6C, 1);
    put_quad(0, 0x80500000, 3, 0);
    std::vector<float> diagonal;
    fake(game::math_mtx_f2l_u, [&](std::uint8_t*, MipsContext* ctx) {
        EXPECT_EQ(vexo::arg_u32(ctx, 1), 0x801684B0u);
        for (std::uint32_t i = 0; i < 3; ++i) diagonal.push_back(f32_at(vexo::arg_u32(ctx, 0) + 20 * i));
    });
    call(game::view_water_draw, {immediate_camera});
    EXPECT_EQ(diagonal, (std::vector<float>{2.0f, 2.0f, 2.0f}));
}

// Texture 0 writes nothing; absent texture data leaves only the five opening commands; a count of
// 0 at 0x80104F6C adds nothing.
TEST_F(ImmediateWaterTest, QuadWithoutTextureOrWithoutItsTextureDataWritesNothingOfItsOwn) {
    put_u32(0x80104F6C, 1);
    put_quad(0, 0x80500000, 0, 0);
    call(game::view_water_draw, {immediate_camera});
    EXPECT_TRUE(commands().empty());

    put_quad(0, 0x80500000, 3, 0);
    texture_available = false;
    call(game::view_water_draw, {immediate_camera});
    EXPECT_EQ(commands(), (Commands{pipe_sync, clear_geometry, set_shading, one_cycle, perspective}));

    put_u32(0x80104F6C, 0);
    texture_available = true;
    const std::size_t before = commands().size();
    call(game::view_water_draw, {immediate_camera});
    EXPECT_EQ(commands().size(), before);
}

}  // namespace
