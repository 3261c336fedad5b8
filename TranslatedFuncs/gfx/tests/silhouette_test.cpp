// The object silhouette: the image pass with its restore of the frame state, the decal
// with its one-piece and four-strip texture loads, and the mesh and image allocated at
// start-up, including an exhausted heap.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "model_draw_fixture.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace silhouette_cases {

using Commands = std::vector<testkit::DisplayListCommand>;

// Drives the silhouette code in emulated memory through a fixture that fakes its matrix pool and
// memory-size query, then checks the display-list words it emits and the memory it writes.
// Start-up allocates a 20-vertex mesh and an image whose size follows the console memory that
// util_mem_size reports. It stores both handles in the world at +0x104 and +0x108, which are the
// very words image_handle_word and mesh_handle_word that the draws read. The render pass switches
// the colour image to that image, draws the model into it, restores the frame and hands the image
// to gfx_draw_immediate, which loads it whole or in four strips. A failed pool take, a missing
// mesh, an exhausted heap or too small a list each leave the list empty.
constexpr std::uint32_t world = 0x8013DC70;
// SetUp builds two chains, image_handle_word → image_handle → image_block and mesh_handle_word →
// mesh_handle → mesh, so the draws reach both blocks through their handles.
constexpr std::uint32_t image_handle_word = 0x8013DD74;
constexpr std::uint32_t mesh_handle_word = 0x8013DD78;
constexpr std::uint32_t image_handle = 0x80700000;
constexpr std::uint32_t image_block = 0x80700010;
constexpr std::uint32_t image = 0x80700040;  // the block rounded up to 64 bytes
constexpr std::uint32_t mesh_handle = 0x80710000;
constexpr std::uint32_t mesh = 0x80710010;
// unit is what the faked matrix pool hands out; pos and eye each hold three floats, for the
// decal's object and viewer.
constexpr std::uint32_t unit = 0x80720000;
constexpr std::uint32_t pos = 0x80730000;
constexpr std::uint32_t eye = 0x80730010;

// Gives the bit pattern of a float, so float arguments can travel in the integer argument list
// that call takes.
std::uint32_t fb(float f) { return std::bit_cast<std::uint32_t>(f); }

class SilhouetteTest : public draw_test::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        put_u32(image_handle_word, image_handle);
        put_u32(image_handle, image_block);
        put_u32(mesh_handle_word, mesh_handle);
        put_u32(mesh_handle, mesh);
        // The pool fake insists on one pool address and counts every take, so tests can prove that
        // a draw stopped before reaching the pool. It returns pool_unit, which tests set to 0 to
        // model an empty pool.
        fake(game::gfx_mtx_take, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DD98u);
            ++takes;
            vexo::return_s32(c, static_cast<std::int32_t>(pool_unit));
        });
        // memory picks the image size at start-up: 0x400000 gives a 64-wide image and 0x800000 a
        // 128-wide one, as the allocations and colour-image widths below show.
        fake(game::util_mem_size, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, memory); });
    }

    std::uint32_t pool_unit = unit;
    std::uint32_t memory = 0x800000;
    int takes = 0;
};

// ---- the decal ----

class SilhouetteDecalTest : public SilhouetteTest {
protected:
    void SetUp() override {
        SilhouetteTest::SetUp();
        // Records the three floats behind the second argument, which is the direction the decal
        // faces.
        fake(game::math_mtx_from_dir_b, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t d = vexo::arg_u32(c, 1);
            directions.push_back({vexo::load_f32(r, d), vexo::load_f32(r, d + 4), vexo::load_f32(r, d + 8)});
        });
        put_f32(0x800FA0EC, 2.0f);
        put_f32(pos, 1.0f);
        put_f32(pos + 4, 5.0f);
        put_f32(pos + 8, 3.0f);
    }
    void draw(std::uint32_t large) {
        // The arguments are the image, the object position, the eye position, a zero word, two
        // floats and the large flag; the last three go past the four register arguments.
        call(game::gfx_draw_immediate, {image, pos, eye, 0, fb(4.0f), fb(1.0f), large});
    }
    std::vector<std::vector<float>> directions;
};

TEST_F(SilhouetteDecalTest, SmallImageIsOneTextureUnderOneQuad) {
    put_f32(eye, 1.0f);
    put_f32(eye + 4, 5.0f);
    put_f32(eye + 8, 13.0f);
    auto list = capture_display_list();
    draw(0);
    // The expected list loads the pool unit as the matrix, sets the render state and loads the 64
    // × 64 texture straight from image. It then issues one G_VTX of 20 vertices from mesh and two
    // triangles on vertices 0–3; the indices in the words are doubled, so 0x05000402 is 0, 2, 1.
    const Commands expected = {
        {0xDA380003, unit},       {0xD7FF0002, 0x80008000}, {0xFA000000, 0x80},       {0xFB000000, 0x80},
        {0xE3000A01, 0},          {0xE200001C, 0x00404E50}, {0xFC11FE23, 0xFFFFF3F9},
        // the 64 x 64 texture load
        {0xE7000000, 0},          {0xFD700000, image},      {0xF5700000, 0x07098260}, {0xE6000000, 0},
        {0xF3000000, 0x077FF100}, {0xE7000000, 0},          {0xF5681000, 0x00098260}, {0xF2000000, 0x000FC0FC},
        {0xE3001001, 0},          {0xE7000000, 0},
        // the quad
        {0xE7000000, 0},          {0x01014028, mesh},       {0x05000402, 0},          {0x05020406, 0},
        {0xE7000000, 0},          {0xE3000A01, 0x100000}};
    EXPECT_EQ(list.commands(), expected);
    // With the eye 10 along +z from the object, the recorded direction (0, 0, −2) points from the
    // eye back to the object, and its length matches the 2.0 that SetUp writes at 0x800FA0EC.
    EXPECT_EQ(directions, (std::vector<std::vector<float>>{{0.0f, 0.0f, -2.0f}}));
    EXPECT_EQ(u32_at(0x80103A20), 0xFFFFFFFFu);
}

TEST_F(SilhouetteDecalTest, LargeImageLoadsFourStrips) {
    put_u32(eye, u32_at(pos));  // the eye at the object: the direction stays zero
    put_u32(eye + 4, u32_at(pos + 4));
    put_u32(eye + 8, u32_at(pos + 8));
    auto list = capture_display_list();
    draw(1);
    std::vector<std::uint32_t> images, tile_sizes, triangles;
    int vertex_loads = 0;
    // Picks out only the words that change between the strips: texture image addresses, tile
    // sizes, triangles and vertex loads.
    for (const auto& c : list.commands()) {
        if (c.w0 == 0xFD700000) images.push_back(c.w1);
        if (c.w0 == 0xF2000000) tile_sizes.push_back(c.w1);
        if (c.w0 >> 24 == 0x05) triangles.push_back(c.w0);
        if (c.w0 == 0x01014028) ++vertex_loads;
    }
    // The four strips start 0x1000 apart in image, each with tile size 0x001FC07C, which is 128 ×
    // 32 texels in the tile's 10.2 fixed point. The eight triangles cover vertices 4–19 as four
    // quads, all from the same single 20-vertex load.
    EXPECT_EQ(images, (std::vector<std::uint32_t>{image, image + 0x1000, image + 0x2000, image + 0x3000}));
    EXPECT_EQ(tile_sizes, std::vector<std::uint32_t>(4, 0x001FC07C));
    EXPECT_EQ(triangles, (std::vector<std::uint32_t>{0x05080C0A, 0x050A0C0E, 0x05101412, 0x05121416, 0x05181C1A,
                                                     0x051A1C1E, 0x05202422, 0x05222426}));
    EXPECT_EQ(vertex_loads, 1);
    EXPECT_EQ(directions, (std::vector<std::vector<float>>{{0.0f, 0.0f, 0.0f}}));
}

TEST_F(SilhouetteDecalTest, NothingWithoutAMatrixUnitOrAMesh) {
    auto list = capture_display_list();
    // With an empty pool, the first draw ends after one take.
    pool_unit = 0;
    draw(0);
    EXPECT_TRUE(list.commands().empty());
    pool_unit = unit;
    // With the mesh handle word cleared, the second draw stops before taking from the pool, which
    // is why takes ends at 1.
    put_u32(mesh_handle_word, 0);
    draw(1);
    EXPECT_TRUE(list.commands().empty());
    EXPECT_EQ(takes, 1);
}

// ---- start-up ----

TEST_F(SilhouetteTest, StartUpWritesTheMeshAndSizesTheImageByConsoleMemory) {
    std::vector<std::vector<std::uint32_t>> allocations;
    // Odd-numbered calls get mesh_handle and even ones image_handle, so each init receives the
    // mesh first and the image second, the order the expected allocations show.
    fake(game::mem_alloc_block, [&](std::uint8_t*, MipsContext* c) {
        allocations.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
        vexo::return_s32(c, static_cast<std::int32_t>(allocations.size() % 2 == 1 ? mesh_handle : image_handle));
    });
    // Fills the half-word at +6 of all 20 vertices with a marker, so the check below can prove
    // that init leaves it alone.
    for (std::uint32_t i = 0; i < 20; ++i) put_u16(mesh + 16 * i + 6, 0xAAAA);
    memory = 0x400000;
    call(game::gfx_silhouette_init, {world});
    memory = 0x800000;
    call(game::gfx_silhouette_init, {world});
    // The mesh takes 320 bytes, 20 vertices of 16 each. The image takes 0x1000 or 0x4000 plus
    // 0x3F, which leaves room to round the block up to 64 bytes; the memory size in force at each
    // call picks which.
    EXPECT_EQ(allocations, (std::vector<std::vector<std::uint32_t>>{{320, 3, 0x800FA0F8},
                                                                    {0x103F, 3, 0x800FA108},
                                                                    {320, 3, 0x800FA0F8},
                                                                    {0x403F, 3, 0x800FA108}}));
    // These are the addresses of image_handle_word and mesh_handle_word, so the draws read what
    // init stores here; the second init's handles are the ones left.
    EXPECT_EQ(u32_at(world + 0x108), mesh_handle);
    EXPECT_EQ(u32_at(world + 0x104), image_handle);

    struct Vertex {
        std::uint32_t index;
        std::int16_t x, y, s, t;
    };
    // Vertices 0–3 are the small quad, with s and t up to 0x1000. Vertices 4–19 are the four
    // strips of the large one, each 5 units tall (y −20 to −15 for the first), with t from 0 to
    // 0x800 and s up to 0x2000.
    for (const Vertex& v : {Vertex{0, -10, -20, 0, 0}, Vertex{3, 10, 0, 0x1000, 0x1000}, Vertex{4, -10, -20, 0, 0},
                            Vertex{5, 10, -20, 0x2000, 0}, Vertex{6, -10, -15, 0, 0x800}, Vertex{7, 10, -15, 0x2000, 0x800},
                            Vertex{8, -10, -15, 0, 0}, Vertex{19, 10, 0, 0x2000, 0x800}}) {
        const std::uint32_t at = mesh + 16 * v.index;
        const std::vector<std::uint16_t> got = {u16_at(at), u16_at(at + 2), u16_at(at + 4), u16_at(at + 6),
                                                u16_at(at + 8), u16_at(at + 10)};
        // Init writes z as 0, leaves the marker at +6 in place, and sets the word at +12 of every
        // vertex to 0xFFFFFFFF.
        const std::vector<std::uint16_t> want = {static_cast<std::uint16_t>(v.x), static_cast<std::uint16_t>(v.y), 0,
                                                 0xAAAA, static_cast<std::uint16_t>(v.s), static_cast<std::uint16_t>(v.t)};
        EXPECT_EQ(got, want) << v.index;
        EXPECT_EQ(u32_at(at + 12), 0xFFFFFFFFu) << v.index;
    }
}

TEST_F(SilhouetteTest, ExhaustedHeapLeavesTheHandlesZeroAndNothingIsDrawn) {
    fake(game::mem_alloc_block, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    // Starting from nonzero values shows that init writes the zeros rather than leaving the words
    // alone.
    put_u32(world + 0x104, 0x1234);
    put_u32(world + 0x108, 0x5678);
    call(game::gfx_silhouette_init, {world});
    EXPECT_EQ(u32_at(world + 0x104), 0u);
    EXPECT_EQ(u32_at(world + 0x108), 0u);

    give_list_room(10000);
    auto list = capture_display_list();
    // The decal and the render both find zero handles and emit nothing, and neither takes from the
    // pool.
    call(game::gfx_draw_immediate, {image, pos, eye, 0, fb(1.0f), 0, 0});
    call(game::gfx_silhouette_render, {draw_test::source_handle, 0, 0, 0, 0, 0, 0, 0x80740000, 0x80750000});
    EXPECT_TRUE(list.commands().empty());
    EXPECT_EQ(takes, 0);
}

// ---- the image pass ----

class SilhouetteRenderTest : public SilhouetteTest {
protected:
    static constexpr std::uint32_t view = 0x80740000;
    static constexpr std::uint32_t view_block = 0x80741000;
    static constexpr std::uint32_t body = 0x80750000;
    static constexpr std::uint32_t frame_buffer = 0x80760000;
    static constexpr std::uint32_t matrix_word = 0x80600000;

    void SetUp() override {
        SilhouetteTest::SetUp();
        give_list_room(3000);
        // The frame buffer and the 320 × 240 screen size feed the restore's colour image and its
        // full-screen scissor.
        put_u32(0x80480000 + 0x110, frame_buffer);
        put_u32(0x801149E0, 320);
        put_u32(0x801149E4, 240);
        put_u32(0x80104E6C, 1);
        // The view's word at +8 is view_block; its +0x3C0 and +0x2C0 come back in the restore as
        // the matrix and the viewport.
        put_u32(view + 8, view_block);
        put_u32(0x80103A4C, 0xC8000000);
        for (std::uint32_t at : {0x800FA0C4u, 0x800FA0C8u, 0x800FA0E4u}) put_f32(at, 1.0f);
        put_f32(0x800FA0BC, 0.0f);
        put_f32(0x800FA0C0, 2.0f);
        put_f32(0x800FA0CC, 10.0f);
        put_f32(0x800FA0D4, 5.0f);
        put_f32(0x800FA0D8, 2147483648.0f);
        put_f32(0x800FA0DC, 3.0f);
        put_f32(0x800FA0E0, 0.5f);
        put_f32(0x800FA0E8, 7.0f);
        put_f32(0x80103A94, 1.0f);  // reference vector (0, 1, 0)
        put_f32(body + 0x08, 10.0f);
        put_f32(body + 0x0C, 20.0f);
        put_f32(body + 0x10, 30.0f);
        put_u16(body + 0x29A, 0x2);
        // The model has four elements of kinds 0, 1, 6 and 2; the pass draws only the display
        // lists of the first and third.
        model = make_model(0x80500000, {{.kind = 0}, {.kind = 1}, {.kind = 6}, {.kind = 2}});
        // The decal is faked here: each call records the image, the position pointer, the three
        // eye floats copied out of memory and the three stack arguments.
        fake(game::gfx_draw_immediate, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t e = vexo::arg_u32(c, 2);
            decals.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::load_u32(r, e), vexo::load_u32(r, e + 4),
                              vexo::load_u32(r, e + 8), vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1),
                              vexo::stack_arg_u32(r, c, 2)});
        });
    }
    void render() {
        call(game::gfx_silhouette_render,
             {draw_test::source_handle, model.handle, matrix_word, 0, 0, 0, 0, view, body});
    }
    // This is the frame state put back after the image pass: the colour image returns to the
    // 320-wide frame buffer, with the view's viewport and a full-screen scissor.
    Commands restore() const {
        return {{0xE7000000, 0},          {0xDA380007, view_block + 0x3C0}, {0xFF10013F, frame_buffer},
                {0xE3000A01, 0x100000},   {0xE3001801, 0x40},               {0xDC080008, view_block + 0x2C0},
                {0xED000000, 0x0013F0EF}, {0xE7000000, 0}};
    }
    // This is the start of the image pass for an n × n image. It sets an 8-bit intensity colour
    // image n wide at image and the viewport written at 0x8013DD80, fills n × n with colour 0 (the
    // rectangle's 0x4004 per unit of n sets both corners in 10.2), then sets the render modes for
    // the model.
    Commands begin(std::uint32_t n) const {
        const std::uint32_t m = n;  // scissor and viewport scales of 1
        return {{0xE7000000, 0}, {0xFF880000 | (n - 1), image}, {0xDC080008, 0x8013DD80}, {0xED000000, m << 12 | m},
                {0xE3000A01, 0x300000}, {0xFCFFFFFF, 0xFFFE793C}, {0xE200001C, 0}, {0xF7000000, 0},
                {0xF6000000 | (n * 0x4004), 0}, {0xE7000000, 0}, {0xE3000A01, 0}, {0xE3001801, 0xC0}};
    }

    draw_test::Model model{};
    std::vector<std::vector<std::uint32_t>> decals;
};

TEST_F(SilhouetteRenderTest, RendersTheVisibleElementsRestoresTheFrameAndLaysTheDecal) {
    memory = 0x400000;
    auto list = capture_display_list();
    render();
    Commands expected = begin(64);
    const Commands model_pass = {{0xDA380007, unit},         {0xDA380003, matrix_word}, {0xDB060008, draw_test::source_base},
                                 {0xE7000000, 0},            {0xE3001001, 0},           {0xFA000000, 0x19191919},
                                 {0xFCFFFFFF, 0xFFFDF6FB},   {0xE200001C, 0xCC084000},  {0xD9D8FBFB, 0},
                                 {0xD9FFFFFF, 0x400},        {0xDE000000, model.lists[0]}, {0xDE000000, model.lists[2]}};
    expected.insert(expected.end(), model_pass.begin(), model_pass.end());
    const Commands back = restore();
    expected.insert(expected.end(), back.begin(), back.end());
    EXPECT_EQ(list.commands(), expected);
    const std::vector<std::uint16_t> viewport = {u16_at(0x8013DD80), u16_at(0x8013DD82), u16_at(0x8013DD84),
                                                 u16_at(0x8013DD86), u16_at(0x8013DD88), u16_at(0x8013DD8A)};
    EXPECT_EQ(viewport, (std::vector<std::uint16_t>{256, 256, 0x3FF, 0, 128, 64}));
    // The pass lays one decal at the body's position (body + 8), with the eye 6 above it along the
    // (0, 1, 0) reference axis. It passes the floats from 0x800FA0E0 and 0x800FA0E8, and large is
    // 0 because memory is 0x400000.
    EXPECT_EQ(decals, (std::vector<std::vector<std::uint32_t>>{
                          {image, body + 8, fb(10.0f), fb(26.0f), fb(30.0f), fb(0.5f), fb(7.0f), 0}}));
    EXPECT_EQ(u32_at(0x80103A24), 0xFFFFFFFFu);
}

TEST_F(SilhouetteRenderTest, LargerConsoleMemoryGivesTheLargeImage) {
    auto list = capture_display_list();
    render();
    const Commands commands = list.commands();
    const Commands head = begin(128);
    // Only the head is compared: 0x800000 of memory gives a 128-wide pass and a large decal.
    ASSERT_GE(commands.size(), head.size());
    EXPECT_EQ(Commands(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
    ASSERT_EQ(decals.size(), 1u);
    EXPECT_EQ(decals[0][7], 1u);
}

TEST_F(SilhouetteRenderTest, EmptyMatrixPoolSkipsModelAndDecalButRestoresTheFrame) {
    // Without a matrix unit the model and the decal are skipped, yet the colour image and viewport
    // are still switched and then restored.
    pool_unit = 0;
    memory = 0x400000;
    auto list = capture_display_list();
    render();
    Commands expected = begin(64);
    const Commands back = restore();
    expected.insert(expected.end(), back.begin(), back.end());
    EXPECT_EQ(list.commands(), expected);
    EXPECT_TRUE(decals.empty());
}

TEST_F(SilhouetteRenderTest, ListWithoutRoomForThreeThousandCommandsIsLeftAlone) {
    // The render needs room for 3000 commands; with one short it emits nothing and takes no
    // matrix.
    give_list_room(2999);
    auto list = capture_display_list();
    render();
    EXPECT_TRUE(list.commands().empty());
    EXPECT_EQ(takes, 0);
}

}  // namespace silhouette_cases
