// Trail drawing: sections, strips of quads, texture frames and the two passes.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "game/variables.hpp"
#include "trail_fixture.hpp"
#include "vexo/memory.hpp"

namespace {
namespace trail_draw_cases {

using testkit::DisplayListCommand;
using trail_testing::definition;
using trail_testing::system;

// Drives the trail drawing functions on the fixture's pools and compares the display-list words
// they append. SetUp fakes the combine, render-mode and texture-load calls so each appends a
// marker tagged with its argument, and fakes the texture request and header read to give a fixed
// handle and a record of `frames` frames. It also installs the fade and scale constants, a
// two-entry section and two shape points at `shapes`, and resets the vertex pool. The helpers vtx,
// tri2 and mtx_of build the commands a draw is expected to emit. Each test makes elements with
// take_element and add_node, captures the list and calls one draw entry.
constexpr std::uint32_t shapes = 0x80470000;
constexpr std::uint32_t camera = 0x80450000;
constexpr std::uint32_t texture_handle = 0x80480000;
constexpr std::uint32_t format_block = 0x80481000;
constexpr std::uint32_t block = 0x80482000;
constexpr std::uint32_t vertices = 0x80483000;
constexpr std::uint32_t combine_marker = 0xC0000000;
constexpr std::uint32_t rendermode_marker = 0xC1000000;
constexpr std::uint32_t texture_load_marker = 0xC2000000;
constexpr float pi = 3.14159274f;

// Expected load of d vertices into buffer slot `slot` from address `at`. d sits at bit 12 and the
// low byte is twice the end slot, so vtx(2, 2, ...) has low byte 8.
DisplayListCommand vtx(std::uint32_t d, std::uint32_t slot, std::uint32_t at) {
    return {0x01000000 | d << 12 | ((2 * (slot + d)) & 0xFF), at};
}
// Two triangles, each index doubled into its byte lane. For example, tri2(0, 2, 3, ...) gives the
// first word 0x06000406.
DisplayListCommand tri2(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t e,
                        std::uint32_t f) {
    return {0x06000000 | a << 17 | b << 9 | c << 1, d << 17 | e << 9 | f << 1};
}
// Points 0x28 into the node, where the node's fixed-point matrix is kept.
DisplayListCommand mtx_of(std::uint32_t node) { return {0xDA380003, node + 0x28}; }

class TrailDrawTest : public trail_testing::TrailTest {
protected:
    void SetUp() override {
        TrailTest::SetUp();
        put_matrix_constants();
        // Returns the host cosine of f12 in f0, so the fade arithmetic in the tests is exact.
        fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        fake(game::gfx_set_combine, [](std::uint8_t* r, MipsContext* c) {
            // The marker carries a0, so the expected list shows which combine mode was chosen,
            // such as combine_marker | 28.
            append(r, combine_marker | static_cast<std::uint32_t>(c->gpr[4]), 0);
        });
        fake(game::gfx_set_rendermode, [](std::uint8_t* r, MipsContext* c) {
            append(r, rendermode_marker | static_cast<std::uint32_t>(c->gpr[4]), 0);
        });
        fake(game::tex_res_get, [](std::uint8_t*, MipsContext* c) { c->gpr[2] = static_cast<std::int32_t>(texture_handle); });
        // Fills the record as the header read does: frame count, a zero word, and the format
        // block. `frames` is read when the fake runs, so a test can change it after SetUp.
        fake(game::tex_read_header, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t record = static_cast<std::uint32_t>(c->gpr[5]);
            vexo::store_u32(r, record, frames);
            vexo::store_u32(r, record + 4, 0);
            vexo::store_u32(r, record + 8, format_block);
        });
        fake(game::tex_load_dl, [](std::uint8_t* r, MipsContext* c) {
            // Records the third argument as the second word, so a test can see which texture
            // offset was loaded.
            append(r, texture_load_marker, static_cast<std::uint32_t>(c->gpr[6]));
        });
        // Fades: K10 = pi makes a full life give 1 - cos = 2 exactly.
        for (std::uint32_t base : {0x800F1EE8u, 0x800F1EF8u}) {
            put_f32(base, pi);
            put_f32(base + 4, 0.25f);
            put_f32(base + 8, 1.0f);
        }
        put_f32(0x800F1F30, 1.0f);  // untextured shape scale
        put_f32(0x800F1F20, 1.0f);  // textured shape scale
        put_f32(0x800F1F24, 24.0f);
        put_f32(0x800F1F28, 1.0f);
        put_f32(0x800F1F2C, 1.0f);  // v wrap
        // Section width bytes. section_params reports them as 2.0 and 4.0 when the scale at
        // 0x800F1FE0 is 1.
        put_u8(definition + 0x21, 2);
        put_u8(definition + 0x22, 4);
        put_section_size(2);
        put_u8(format_block + 0, 3);
        put_u8(format_block + 2, 5);  // 1024 wide in texel units x 32
        put_u8(format_block + 3, 4);  // 512 high
        // Shape points are 20 bytes apart. Section entries pick one by its index halfwords.
        const float points[2][3] = {{1.0f, 2.0f, 3.0f}, {-1.5f, 0.0f, 10.0f}};
        for (std::uint32_t i = 0; i < 2; ++i)
            for (std::uint32_t c = 0; c < 3; ++c) put_f32(shapes + 20 * i + 4 * c, points[i][c]);
        // Parity 0 puts the vertex pool at `system` with 300 free, so the first load reads from
        // `system` and four vertices leave 296.
        put_u32(trail_testing::parity, 0);
        call(game::draw3d_vtx_reset, {system});
    }

    // Writes the two words and advances the pointer by 8, the same as a real command writer, so
    // markers land in order among the draw's own commands.
    static void append(std::uint8_t* r, std::uint32_t w0, std::uint32_t w1) {
        const std::uint32_t at = vexo::load_u32(r, game::variables::display_list_pointer);
        vexo::store_u32(r, at, w0);
        vexo::store_u32(r, at + 4, w1);
        vexo::store_u32(r, game::variables::display_list_pointer, at + 8);
    }

    // D entries alternating between the two shape points; colour A (10, 20, 30, alpha
    // 200) and colour B (110, 120, 130, alpha 0).
    void put_section_size(std::uint32_t d) {
        // The count byte sits at 0x23. Each entry is 12 bytes long, starting at 0x24.
        put_u8(definition + 0x23, static_cast<std::uint8_t>(d));
        for (std::uint32_t i = 0; i < d; ++i) {
            const std::uint32_t entry = definition + 0x24 + 12 * i;
            // Each colour is stored alpha first, then blue, green and red.
            const std::uint8_t bytes[8] = {200, 30, 20, 10, 0, 130, 120, 110};
            for (std::uint32_t b = 0; b < 8; ++b) put_u8(entry + b, bytes[b]);
            // Both halfwords select shape point i % 2, so the entries alternate between the two
            // points.
            put_u16(entry + 8, static_cast<std::uint16_t>(i % 2));
            put_u16(entry + 10, static_cast<std::uint16_t>(i % 2));
        }
    }

    // Nodes are placed at x = 0, 1, ... The oldest is at the head (+0x40) and the newest at the
    // tail (+0x44). A texture of -1 means untextured.
    std::uint32_t trail_with_nodes(int count, std::int32_t texture = -1) {
        const std::uint32_t e = take_element();
        put_u32(e + 0x0C, shapes);
        put_u32(e + 0x34, static_cast<std::uint32_t>(texture));
        for (int i = 0; i < count; ++i) add_node(e, static_cast<float>(i), 0, 0);
        return e;
    }

    std::uint32_t frames = 4;
};


// One node makes no segment, so the list holds only render state, including render mode 14 and
// combine mode 28.
TEST_F(TrailDrawTest, RenderStateThenNothingForASingleNode) {
    trail_with_nodes(1);
    auto dl = capture_display_list();
    call(game::draw3d_trail_draw_all, {system, camera});
    const std::vector<DisplayListCommand> expected = {
        {0xE7000000, 0},          {rendermode_marker | 14, 0}, {combine_marker | 28, 0}, {0xD9F8FB7F, 0},
        {0xD9FFFFFF, 0x00200004}, {0xE3000A01, 0},             {0xE3000C00, 0x00080000}, {0xD7000000, 0}};
    EXPECT_EQ(dl.commands(), expected);
    EXPECT_EQ(u32_at(0x80103A20), 0xFFFFFFFFu);  // cache reset before the selections
}

TEST_F(TrailDrawTest, DeadTailLeavesOnlyItsMatrix) {
    const std::uint32_t e = trail_with_nodes(2);
    const std::uint32_t tail = u32_at(e + 0x44);
    // A node's life is at +0x08. With the tail's life at 0, the draw loads the tail matrix and
    // then stops before reaching the head.
    put_f32(tail + 0x08, 0.0f);
    auto dl = capture_display_list();
    call(game::draw3d_trail_draw_plain, {system, e, camera});
    EXPECT_EQ(dl.commands(), std::vector<DisplayListCommand>{mtx_of(tail)});
}

TEST_F(TrailDrawTest, ClosedRibbonOfTwoNodes) {
    // The closed flag adds a quad from the last section vertex back to the first. With two-wide
    // sections, that is the second tri2 (1, 3, 2 and 1, 2, 0) after the open quad.
    put_u8(definition + 0x12, 1);
    const std::uint32_t e = trail_with_nodes(2);
    const std::uint32_t head = u32_at(e + 0x40);
    const std::uint32_t tail = u32_at(e + 0x44);
    auto dl = capture_display_list();
    call(game::draw3d_trail_draw_plain, {system, e, camera});
    const std::vector<DisplayListCommand> expected = {
        mtx_of(tail),   vtx(2, 0, system),       mtx_of(head), vtx(2, 2, system + 32),
        tri2(0, 2, 3, 0, 3, 1), tri2(1, 3, 2, 1, 2, 0)};
    EXPECT_EQ(dl.commands(), expected);
    EXPECT_EQ(u32_at(0x801381F0), 4u);
    EXPECT_EQ(u32_at(0x801381E0), 4u);
    EXPECT_EQ(u32_at(system + 0x2580), 296u);
}

TEST_F(TrailDrawTest, WideSectionTrianglesAndAnExhaustedPool) {
    put_section_size(3);
    const std::uint32_t e = trail_with_nodes(3);
    const std::uint32_t tail = u32_at(e + 0x44);
    const std::uint32_t middle = u32_at(tail);
    // Three-wide sections make two quads per segment. The first segment takes 6 of the 9 free
    // vertices. The next three go to system + 96 at slot 0, and the head's matrix ends the list
    // with no triangles after it.
    put_u32(system + 0x2580, 9);  // one segment, then only three vertices
    auto dl = capture_display_list();
    call(game::draw3d_trail_draw_plain, {system, e, camera});
    const std::vector<DisplayListCommand> expected = {
        mtx_of(tail), vtx(3, 0, system), mtx_of(middle), vtx(3, 3, system + 48), tri2(0, 3, 4, 0, 4, 1),
        tri2(1, 4, 5, 1, 5, 2), vtx(3, 0, system + 96), mtx_of(u32_at(e + 0x40))};
    EXPECT_EQ(dl.commands(), expected);
}

TEST_F(TrailDrawTest, SectionVerticesFollowTheFades) {
    const std::uint32_t e = trail_with_nodes(1);
    const std::uint32_t node = u32_at(e + 0x40);
    put_f32(0x800F1FE0, 1.0f);
    // The block holds the entry count, the entries, the shape table twice, and the start and end
    // widths.
    call(game::draw3d_trail_section_params, {e, 0, block});
    EXPECT_EQ(u32_at(block), 2u);
    EXPECT_EQ(u32_at(block + 4), definition + 0x24);
    EXPECT_EQ(u32_at(block + 8), shapes);
    EXPECT_EQ(u32_at(block + 0xC), shapes);
    EXPECT_EQ(f32_at(block + 0x10), 2.0f);
    EXPECT_EQ(f32_at(block + 0x14), 4.0f);

    struct Case {
        float element_life;
        std::int16_t x, y, z;
        std::uint8_t r, g, b, a;
    };
    // Alive: mix 0.5 between 2p and 4p. Within the final fade: mix 0.75.
    for (const Case& c : {Case{10.0f, 3, 6, 9, 60, 70, 80, 100}, Case{2.0f, 3, 7, 10, 85, 95, 105, 50}}) {
        put_f32(e + 0x24, c.element_life);
        call(game::draw3d_trail_build_section, {e, node, vertices, block});
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(vertices)), c.x);
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(vertices + 2)), c.y);
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(vertices + 4)), c.z);
        EXPECT_EQ(u8_at(vertices + 12), c.r);
        EXPECT_EQ(u8_at(vertices + 13), c.g);
        EXPECT_EQ(u8_at(vertices + 14), c.b);
        EXPECT_EQ(u8_at(vertices + 15), c.a);
    }
    // Each vertex is 16 bytes: s16 position at 0 and RGBA bytes at 12 to 15. The second vertex
    // uses point (-1.5, 0, 10).
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(vertices + 16)), -5);  // 3.5 x -1.5, toward zero
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(vertices + 20)), 35);

    put_u32(0x801331D0, 1);  // single-channel colours: blue carries the mean
    put_f32(e + 0x24, 10.0f);
    call(game::draw3d_trail_build_section, {e, node, vertices, block});
    EXPECT_EQ(u8_at(vertices + 12), 0);
    EXPECT_EQ(u8_at(vertices + 13), 0);
    EXPECT_EQ(u8_at(vertices + 14), 70);  // (60 + (360 - 60) x 0.5) / 3
    EXPECT_EQ(u8_at(vertices + 15), 100);
}

TEST_F(TrailDrawTest, TexturedSectionLaysSAndT) {
    const std::uint32_t e = trail_with_nodes(1, 5);
    // The texture record mirrors the header read's layout: a frame count of 3, zero, and the
    // format block.
    put_u32(block + 0x1000, 3);
    put_u32(block + 0x1004, 0);
    put_u32(block + 0x1008, format_block);
    put_u8(definition + 0x1D, 2);
    put_f32(0x800F1FE0, 1.0f);
    put_f32(0x800F1FE4, 48.0f);
    put_f32(0x800F1FE8, 0.5f);
    call(game::draw3d_trail_section_params, {e, block + 0x1000, block});
    EXPECT_EQ(f32_at(block + 0x18), 2000.0f);  // 2 x 1024 - 48
    EXPECT_EQ(f32_at(block + 0x1C), 512.0f);
    EXPECT_EQ(f32_at(block + 0x20), 1.0f / 3.0f);  // 0.5 / (2 - 0.5)
    // The fourth argument is a float passed as raw bits. It scales s: 2000 × 0.25 = 500.
    set_args({e, u32_at(e + 0x40), vertices, std::bit_cast<std::uint32_t>(0.25f), block});
    call(game::draw3d_trail_build_section_tex);
    // t starts at 0 on the first section vertex and reaches 512 × 1/3 on the second.
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(vertices + 8)), 500);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(vertices + 10)), 0);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(vertices + 16 + 10)), 170);  // 512 / 3, toward zero
}

TEST_F(TrailDrawTest, TexturedTrailOfFourDrawsAtMostThreeSegments) {
    put_section_size(4);
    const std::uint32_t e = trail_with_nodes(6, 5);
    // The two colours come from definition bytes 0x16 to 0x1B: 30, 60, 90 appear as 0x1E3C5AFF and
    // 1, 2, 3 as 0x010203FF, each with alpha 0xFF.
    put_u8(definition + 0x16, 30);
    put_u8(definition + 0x17, 60);
    put_u8(definition + 0x18, 90);
    put_u8(definition + 0x19, 1);
    put_u8(definition + 0x1A, 2);
    put_u8(definition + 0x1B, 3);
    auto dl = capture_display_list();
    call(game::draw3d_trail_draw_tex, {system, e, camera});
    const auto commands = dl.commands();
    ASSERT_GE(commands.size(), 7u);
    const std::vector<DisplayListCommand> head(commands.begin(), commands.begin() + 7);
    const std::vector<DisplayListCommand> expected_head = {
        {0xE7000000, 0},          {combine_marker | 41, 0}, {0xFB000000, 0x010203FF}, {0xFA000000, 0x1E3C5AFF},
        {rendermode_marker | 13, 0}, {texture_load_marker, 0}, mtx_of(u32_at(e + 0x44))};
    EXPECT_EQ(head, expected_head);
    int vertex_loads = 0;
    // Counts the vertex-load opcode byte: six nodes give six loads.
    for (const auto& c : commands) vertex_loads += (c.w0 >> 24) == 0x01;
    EXPECT_EQ(vertex_loads, 6);

    // The camera flag makes each colour single-channel, with the mean in blue: (1 + 2 + 3) / 3 = 2
    // and (30 + 60 + 90) / 3 = 60, which is 0x3C.
    put_u32(camera + 0x120, 1);
    auto grey = capture_display_list();
    call(game::draw3d_trail_draw_tex, {system, e, camera});
    EXPECT_EQ(grey.commands()[2], (DisplayListCommand{0xFB000000, 0x000002FF}));
    EXPECT_EQ(grey.commands()[3], (DisplayListCommand{0xFA000000, 0x00003CFF}));
}

TEST_F(TrailDrawTest, TextureWithoutFramesIsSkippedWhereModesDivide) {
    const std::uint32_t e = trail_with_nodes(2, 5);
    // Set after the element exists, because the header-read fake reads `frames` only when it runs.
    frames = 0;
    // With a frame count of 0, modes 2, 4 and 5 leave the list empty, while mode 1 still draws.
    for (std::uint8_t mode : {2, 4, 5}) {
        put_u8(definition + 0x1E, mode);
        auto dl = capture_display_list();
        call(game::draw3d_trail_draw_tex, {system, e, camera});
        EXPECT_TRUE(dl.commands().empty()) << int{mode};
    }
    put_u8(definition + 0x1E, 1);
    auto dl = capture_display_list();
    call(game::draw3d_trail_draw_tex, {system, e, camera});
    EXPECT_FALSE(dl.commands().empty());
}

TEST_F(TrailDrawTest, UnavailableTextureDrawsNothing) {
    const std::uint32_t e = trail_with_nodes(2, 5);
    // A zero handle stops the textured draw before any render state is written.
    fake(game::tex_res_get, [](std::uint8_t*, MipsContext* c) { c->gpr[2] = 0; });
    auto dl = capture_display_list();
    call(game::draw3d_trail_draw_tex, {system, e, camera});
    EXPECT_TRUE(dl.commands().empty());
}

TEST_F(TrailDrawTest, PlainPassFirstAndTextureIdZeroSkipped) {
    const std::uint32_t textured = trail_with_nodes(2, 5);
    // Texture id 0 contributes no commands at all.
    trail_with_nodes(2, 0);
    const std::uint32_t plain = trail_with_nodes(2, -1);
    auto dl = capture_display_list();
    call(game::draw3d_trail_draw_list, {system, camera});
    std::vector<std::uint32_t> matrices;
    for (const auto& c : dl.commands())
        if (c.w0 == 0xDA380003) matrices.push_back(c.w1);
    // Each trail loads its tail matrix, then its head matrix. The plain trail comes first even
    // though it was made last.
    const std::vector<std::uint32_t> expected = {u32_at(plain + 0x44) + 0x28, u32_at(plain + 0x40) + 0x28,
                                                 u32_at(textured + 0x44) + 0x28, u32_at(textured + 0x40) + 0x28};
    EXPECT_EQ(matrices, expected);
}

TEST_F(TrailDrawTest, AnimationFrameByMode) {
    const std::uint32_t e = take_element();
    const std::uint32_t record = block;
    std::uint32_t random_calls = 0;
    // Returns 10, 11, 12, ... in order, so the random modes can be traced.
    fake(game::math_rand, [&](std::uint8_t*, MipsContext* c) { c->gpr[2] = 10 + random_calls++; });
    struct Case {
        std::uint8_t mode;
        float clock;
        std::int32_t frames;
        std::int32_t frame;
    };
    // Mode 0 truncates the clock and clamps it to frames - 1 (2.5 gives 2, 9 gives 3), and mode 1
    // also clamps 9 to 3. Mode 2 wraps: 7 mod 3 = 1, and 0 frames gives 0. Mode 3 ping-pongs over
    // 2 × (3 - 1) = 4: 3 gives 1, 5 gives 1, 2 gives 2, and 1 frame gives 0. Mode 6 returns the
    // clock unclamped. Mode 4 takes a new random each call: 10 mod 3 = 1, then 11 mod 3 = 2.
    for (const Case& c : {Case{0, 2.5f, 4, 2}, Case{0, 9.0f, 4, 3}, Case{1, 3.0f, 4, 3}, Case{1, 9.0f, 4, 3},
                          Case{2, 7.9f, 3, 1}, Case{3, 5.0f, 1, 0}, Case{3, 3.0f, 3, 1}, Case{3, 5.0f, 3, 1},
                          Case{3, 2.0f, 3, 2}, Case{6, 9.0f, 4, 9}, Case{4, 0.0f, 3, 1}, Case{4, 0.0f, 3, 2},
                          Case{2, 7.0f, 0, 0}}) {
        put_u8(definition + 0x1E, c.mode);
        put_f32(e + 0x30, c.clock);
        put_u32(record, static_cast<std::uint32_t>(c.frames));
        call(game::draw3d_trail_anim_frame, {e, definition, record});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.frame) << int{c.mode} << " " << c.clock;
    }
    put_u8(definition + 0x1E, 0);
    put_f32(e + 0x30, 9.0f);
    put_u32(record, 4);
    call(game::draw3d_trail_anim_frame, {e, definition, record});
    // The same mode 0 call, with clock 9 and 4 frames, also stores 4.0 at +0x2C of the element.
    EXPECT_EQ(f32_at(e + 0x2C), 4.0f);

    put_u8(definition + 0x1E, 5);
    put_u32(record, 5);
    // Mode 5 draws one random number, 12, on its first call and keeps 12 mod 5 = 2 on the next.
    // This is why the total is three random calls: two from mode 4 and one here.
    for (int i = 0; i < 2; ++i) {
        call(game::draw3d_trail_anim_frame, {e, definition, record});
        EXPECT_EQ(v0(), 2u);  // 12 mod 5, chosen once
    }
    EXPECT_EQ(random_calls, 3u);
}

TEST_F(TrailDrawTest, NodeFacesTheCamera) {
    put_f32(0x800F1F10, 1.0f);
    put_f32(0x800F1F14, 1.0f);
    // Identity camera matrix, so the orientation follows the world axes.
    for (std::uint32_t i = 0; i < 16; ++i) put_f32(camera + 0x1A0 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    const std::uint32_t a = trail_testing::node_at(0);
    const std::uint32_t b = trail_testing::node_at(1);
    put_f32(a + 0x10, 5.0f);
    put_f32(b + 0x10, 5.0f);
    put_f32(b + 0x14, -3.0f);
    // Node positions are at +0x10 to +0x18 and row lengths at +0x1C to +0x24. Node a is at (5, 0,
    // 0) and b is 3 below it.
    for (std::uint32_t i = 0; i < 3; ++i) put_f32(a + 0x1C + 4 * i, 2.0f + static_cast<float>(i));
    const std::uint32_t out = trail_testing::matrices + 0x400;
    call(game::draw3d_trail_orient_node, {a, b, camera, out});
    // The rows are the x, y and z axes scaled by a's row lengths 2, 3 and 4, with z negated. The
    // last row is a's position.
    const float expected[4][3] = {{2.0f, 0, 0}, {0, 3.0f, 0}, {0, 0, -4.0f}, {5.0f, 0, 0}};
    for (std::uint32_t r = 0; r < 4; ++r)
        for (std::uint32_t c = 0; c < 3; ++c) EXPECT_EQ(f32_at(out + 16 * r + 4 * c), expected[r][c]) << r << c;
}

TEST_F(TrailDrawTest, RepeatedPositionsTakeTheNextDistinctPair) {
    put_f32(0x800F1F10, 1.0f);
    put_f32(0x800F1F14, 1.0f);
    for (std::uint32_t i = 0; i < 16; ++i) put_f32(camera + 0x1A0 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    const std::uint32_t e = take_element();
    put_u32(e + 0x3C, 0x4);
    put_u32(e + 0x34, 0xFFFFFFFF);
    add_node(e, 0, 0, 0);
    add_node(e, 0, 0, 0);
    // The first two nodes share a position, so the first has no direction of its own.
    add_node(e, 0, -2.0f, 0);
    const std::uint32_t first = u32_at(e + 0x40);
    const std::uint32_t second = u32_at(first + 4);
    const std::uint32_t last = u32_at(second + 4);
    call(game::draw3d_trail_orient_nodes, {e, camera});
    // The first node copies the second node's whole fixed-point matrix, word by word.
    for (std::uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(u32_at(first + 0x28 + i), u32_at(second + 0x28 + i)) << i;
    // The fixed-point side row is 16.16 format, so scale 1 reads as 1 << 16.
    EXPECT_EQ(u32_at(second + 0x28), 1u << 16);  // side row, scale 1
    EXPECT_EQ(u32_at(last + 0x28), u32_at(second + 0x28));  // rotation kept
    EXPECT_NE(u32_at(last + 0x28 + 0x18), u32_at(second + 0x28 + 0x18));  // its own position
}

}  // namespace trail_draw_cases
}  // namespace
