// Area texture layers on screen: the sorted pass and one layer's triangles.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "game/variables.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

using testkit::DisplayListCommand;

// The set lies inside the camera record at +0x558, its active list at +0x8B4 of the set, and nodes
// are 0x228 bytes apart from the set's start.
constexpr std::uint32_t drawn_camera = 0x80500000;
constexpr std::uint32_t drawn_set = drawn_camera + 0x558;
constexpr std::uint32_t drawn_active = drawn_set + 0x8B4;
constexpr std::uint32_t drawn_entry = 0x80510000;
constexpr std::uint32_t drawn_handle = 0x80540000;
constexpr std::uint32_t drawn_header = 0x80541000;

std::uint32_t drawn_node(std::uint32_t i) { return drawn_set + 0x228 * i; }

// One 16-byte vertex as vertex_at reads it: x, y, z at 0, 2, 4, s and t at 8 and 10, colour bytes
// at 12 to 15; bytes 6 and 7 are not compared.
struct LayerVertex {
    std::int16_t x, y, z, s, t;
    std::uint8_t r, g, b, a;
    // This and the stream operator below let EXPECT_EQ compare vertices and print them on failure.
    bool operator==(const LayerVertex&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LayerVertex& v) {
    return out << v.x << "," << v.y << "," << v.z << " st " << v.s << "," << v.t << " rgba " << int(v.r) << ","
               << int(v.g) << "," << int(v.b) << "," << int(v.a);
}

class LayerDrawTest : public testkit::GameTest {
protected:
    // Initialises the active list with argument 4, turns the pass on through the word at set +
    // 0x8C4, and points all four nodes at the one entry record.
    void SetUp() override {
        GameTest::SetUp();
        call(game::list_init, {drawn_active, 0, 4});
        put_u32(drawn_set + 0x8C4, 1);
        for (std::uint32_t i = 0; i < 4; ++i) put_u32(drawn_node(i) + 0xC, drawn_entry);
    }

    // The height at +0x210 is what the pass sorts and compares with the eye; a node is drawn only
    // once pushed onto the active list.
    void activate(std::uint32_t i, float height) {
        put_f32(drawn_node(i) + 0x210, height);
        call(game::list_push_back, {drawn_active, drawn_node(i)});
    }

    // Point i is three floats from camera + 0x260, 12 bytes per point; point 0 is the eye and 1 to
    // 4 the far corners in the triangle tests.
    void put_point(std::uint32_t i, float x, float y, float z) {
        put_f32(drawn_camera + 0x260 + 12 * i, x);
        put_f32(drawn_camera + 0x264 + 12 * i, y);
        put_f32(drawn_camera + 0x268 + 12 * i, z);
    }

    // Positions and texture coordinates are read as signed halfwords so values like -2048 compare
    // correctly.
    LayerVertex vertex_at(std::uint32_t at) const {
        const auto s16 = [this](std::uint32_t a) { return static_cast<std::int16_t>(u16_at(a)); };
        return {s16(at), s16(at + 2), s16(at + 4), s16(at + 8), s16(at + 10),
                u8_at(at + 12), u8_at(at + 13), u8_at(at + 14), u8_at(at + 15)};
    }
};

// Eye height 5 at camera + 0x12C: 30 and 20 draw highest first, then 5 and -10 lowest first,
// giving 30, 20, -10, 5. The 13 setup commands come once, before any layer.
TEST_F(LayerDrawTest, LayersAboveTheEyeDrawHighestFirstAndTheRestLowestFirst) {
    put_f32(drawn_camera + 0x12C, 5.0f);
    activate(0, 30.0f);
    activate(1, 5.0f);  // at the eye's height: lower list
    activate(2, 20.0f);
    activate(3, -10.0f);
    std::vector<float> drawn;
    fake(game::layer_draw, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), drawn_camera);
        drawn.push_back(f32_at(vexo::arg_u32(c, 0) + 0x210));
    });
    // Writes its own command so render mode 13's place among the setup commands is checked.
    fake(game::gfx_set_rendermode, [](std::uint8_t* ram, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 13u);
        const std::uint32_t at = vexo::load_u32(ram, game::variables::display_list_pointer);
        vexo::store_u32(ram, at, 0xE2000000);
        vexo::store_u32(ram, at + 4, 13);
        vexo::store_u32(ram, game::variables::display_list_pointer, at + 8);
    });
    auto capture = capture_display_list();
    call(game::layer_pass_draw, {drawn_set, drawn_camera});
    EXPECT_EQ(drawn, (std::vector<float>{30.0f, 20.0f, -10.0f, 5.0f}));
    const std::vector<DisplayListCommand> setup = {
        {0xE7000000, 0},      {0xDA380003, 0x80166190}, {0xDB040004, 2},          {0xDB04000C, 2},
        {0xDB040014, 0xFFFE}, {0xDB04001C, 0xFFFE},     {0xD9FEFFFF, 0},          {0xE3000A01, 0},
        {0xE2000000, 13},     {0xD9F9FBFF, 0},          {0xD9FFFFFF, 0x00200004}, {0xE3000C00, 0x00080000},
        {0xE3001201, 0x00002000},
    };
    EXPECT_EQ(capture.commands(), setup);

    drawn.clear();
    // A nonzero word at camera + 0x120, or a zero word at set + 0x8C4, skips the pass entirely: no
    // layer drawn and no setup command added.
    put_u32(drawn_camera + 0x120, 1);  // static on the camera
    call(game::layer_pass_draw, {drawn_set, drawn_camera});
    put_u32(drawn_camera + 0x120, 0);
    put_u32(drawn_set + 0x8C4, 0);
    call(game::layer_pass_draw, {drawn_set, drawn_camera});
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(capture.commands().size(), setup.size());
}

// layer_cmp_desc gives -1 only when the first is higher, layer_cmp_asc -1 only when it is lower;
// equal heights give 1 from both, ordering the first after the second.
TEST_F(LayerDrawTest, TheComparisonsPutEqualHeightsSecond) {
    constexpr std::uint32_t pointers = 0x80560000;
    put_u32(pointers, drawn_node(0));
    put_u32(pointers + 4, drawn_node(1));
    struct Case {
        float first, second;
        std::int32_t desc, asc;
    };
    for (const Case& c : {Case{3.0f, 1.0f, -1, 1}, Case{1.0f, 2.0f, 1, -1}, Case{2.0f, 2.0f, 1, 1}}) {
        put_f32(drawn_node(0) + 0x210, c.first);
        put_f32(drawn_node(1) + 0x210, c.second);
        call(game::layer_cmp_desc, {pointers, pointers + 4});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.desc) << c.first << " " << c.second;
        call(game::layer_cmp_asc, {pointers, pointers + 4});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.asc) << c.first << " " << c.second;
    }
    // Exchanges the two pointer words, not the nodes they point to.
    call(game::layer_ptr_swap, {pointers, pointers + 4});
    EXPECT_EQ(u32_at(pointers), drawn_node(1));
    EXPECT_EQ(u32_at(pointers + 4), drawn_node(0));
}

class LayerTrianglesTest : public LayerDrawTest {
protected:
    // The doubles and floats from 0x800FB8D0 to 0x800FB918 are constants the triangle code reads,
    // set to simple values so the expected vertices can be worked by hand.
    void SetUp() override {
        LayerDrawTest::SetUp();
        put_f64(0x800FB8E0, 0.25);  // share of the corner heights
        put_f64(0x800FB8E8, 0.5);
        put_f64(0x800FB8F0, 0.0);
        put_f64(0x800FB8F8, 0.0);   // corners cut when the far plane is met inside the edge
        put_f64(0x800FB900, 1.0);
        put_f64(0x800FB908, 1.0);
        put_f64(0x800FB910, 32.0);
        put_f32(0x800FB8D4, 1.0f);
        put_f32(0x800FB8D8, 64.0f);
        put_f32(0x800FB8D0, 2.0f);
        put_f32(0x800FB918, 2147483648.0f);
        put_u32(0x80104E6C, 1);
        // The far plane z = 80 cuts the outer corners at 0.8 of their edge.
        put_f32(drawn_camera + 0x310 + 8, 1.0f);
        put_f32(drawn_camera + 0x310 + 12, 80.0f);
        // Eye at height 10; far corners outer (z 100) and inner (z 50).
        put_point(0, 0, 10, 0);
        put_point(1, -100, corner_y, 100);
        put_point(2, 100, corner_y, 100);
        put_point(3, -40, corner_y, 50);
        put_point(4, 40, corner_y, 50);
        // Entry: fade over 20 units with scale 200, vertex colour, texture offset scale 3.
        put_f32(drawn_entry + 0x18, 20.0f);
        put_u8(drawn_entry + 0x28, 200);
        put_u8(drawn_entry + 2, 10);
        put_u8(drawn_entry + 3, 20);
        put_u8(drawn_entry + 4, 30);
        put_u8(drawn_entry + 5, 1);
        put_u8(drawn_entry + 6, 2);
        put_u8(drawn_entry + 7, 3);
        put_f32(drawn_entry + 0xC, 3.0f);
        put_f32(drawn_node(0) + 0x208, 1.0f);  // fully faded in
        put_f32(drawn_node(0) + 0x218, 1.0f);
        put_f32(drawn_node(0) + 0x220, 1.0f);
        put_f32(drawn_node(0) + 0x20C, 25.0f);  // drift: frame 25 / 4 = 6, image 6 mod 4 = 2
        // Texture: 4 images, rate divisor 4, 32 x 16 texels.
        put_u8(drawn_header + 0, 0);
        put_u8(drawn_header + 1, 4);
        put_u8(drawn_header + 2, 5);
        put_u8(drawn_header + 3, 4);
        // The node's texture at +0x14 must be asked for with -1; the answer is handle, which a
        // test sets to 0 to make it missing.
        fake(game::tex_res_get, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), drawn_node(0) + 0x14);
            EXPECT_EQ(vexo::arg_u32(c, 1), 0xFFFFFFFFu);
            vexo::return_s32(c, static_cast<std::int32_t>(handle));
        });
        fake(game::tex_read_header, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), drawn_handle);
            // Reports images as the image count, 1 as the second count and drawn_header as the
            // header.
            put_u32(vexo::arg_u32(c, 1), images);
            put_u32(vexo::arg_u32(c, 1) + 4, 1);
            put_u32(vexo::arg_u32(c, 1) + 8, drawn_header);
        });
        fake(game::tex_load_dl, [this](std::uint8_t* ram, MipsContext* c) {
            for (unsigned i = 0; i < 9; ++i) loaded.push_back(i < 4 ? vexo::arg_u32(c, i) : vexo::stack_arg_u32(ram, c, i - 4));
        });
        fake(game::gfx_set_combine, [this](std::uint8_t*, MipsContext* c) { combiners.push_back(vexo::arg_u32(c, 0)); });
    }

    // Triangles are 48 bytes, three vertices each; the looking-up triangles start at node + 0x28
    // and this group 240 bytes later, so area(3) is its fourth.
    std::uint32_t area(std::uint32_t triangle) const { return drawn_node(0) + 0x28 + 240 + 48 * triangle; }

    static constexpr float corner_y = -50.0f;  // looking down
    std::uint32_t handle = drawn_handle;
    std::uint32_t images = 4;
    std::vector<std::uint32_t> loaded;
    std::vector<std::uint32_t> combiners;
};

// Layer at height 0, eye at 10, corners at -50: one triangle of three vertices is written, and the
// words at 0x801381F0 and 0x801381E0 advance by 3 and 1.
TEST_F(LayerTrianglesTest, LookingDownDrawsTheFanTrianglesThatFaceDown) {
    put_f32(drawn_node(0) + 0x210, 0.0f);
    auto capture = capture_display_list();
    put_u32(0x801381F0, 100);
    put_u32(0x801381E0, 50);
    call(game::layer_draw, {drawn_node(0), drawn_camera});

    // s offset 2 x 32 x 3 = 192, t offset 2 x 16 x 3 = 96.
    EXPECT_EQ(loaded, (std::vector<std::uint32_t>{drawn_node(0) + 0x14, drawn_handle, 2, 0, 192, 96, 0, 0, 0xF}));
    // Format 0 selects combiner 0x21 and leaves the vertex colour white.
    EXPECT_EQ(combiners, std::vector<std::uint32_t>{0x21});
    // Of the fan (1,3) (3,4) (4,2) (2,1) only the last turns the other way.
    const std::vector<DisplayListCommand> expected = {
        {0xE7000000, 0}, {0x01003006, area(3)}, {0x05000204, 0}};
    EXPECT_EQ(capture.commands(), expected);
    EXPECT_EQ(u32_at(0x801381F0), 103u);
    EXPECT_EQ(u32_at(0x801381E0), 51u);
    // Eye opacity: (10 - 0.25 x 20) x 200 / (0.5 x 20) = 100. Texture coordinates drop whole
    // spans of 64 from the largest: (x - 64) x 32.
    EXPECT_EQ(vertex_at(area(3)), (LayerVertex{0, 0, 0, -2048, -2048, 255, 255, 255, 100}));
    // Corner 2 (100, 100) is cut at 0.8 of its edge toward the far plane, giving x 80, z 80, with
    // opacity 0 at the far edge.
    EXPECT_EQ(vertex_at(area(3) + 16), (LayerVertex{80, 0, 80, 512, 512, 255, 255, 255, 0}));
    EXPECT_EQ(vertex_at(area(3) + 32), (LayerVertex{-80, 0, 80, -4608, 512, 255, 255, 255, 0}));
}

// Corners at 200 lie above a layer at 40. Format 2 takes colour from the entry, so vertices carry
// 10, 20, 30 with opacity 200. One command with bytes 1, 2, 3 and 0xFF follows the pipe sync.
TEST_F(LayerTrianglesTest, LookingUpDrawsTheOthersInTheLayersColours) {
    for (std::uint32_t i = 1; i <= 4; ++i) put_f32(drawn_camera + 0x264 + 12 * i, 200.0f);
    put_u8(drawn_header + 0, 2);  // a kind that takes the entry's colours
    put_f32(drawn_node(0) + 0x210, 40.0f);  // 30 from the eye: the entry's full opacity
    put_u32(0x80104E6C, 0);
    auto capture = capture_display_list();
    call(game::layer_draw, {drawn_node(0), drawn_camera});
    EXPECT_EQ(combiners, std::vector<std::uint32_t>{0x20});
    const std::uint32_t first = drawn_node(0) + 0x28;
    const std::vector<DisplayListCommand> commands = capture.commands();
    ASSERT_EQ(commands.size(), 8u);
    EXPECT_EQ(commands[1], (DisplayListCommand{0xFB000000, 0x010203FF}));
    for (std::uint32_t k = 0; k < 3; ++k) {
        // Three triangles from the first group, at node + 0x28 + 48k, each one vertex load and one
        // triangle.
        EXPECT_EQ(commands[2 + 2 * k], (DisplayListCommand{0x01003006, first + 48 * k})) << k;
        EXPECT_EQ(commands[3 + 2 * k], (DisplayListCommand{0x05000204, 0})) << k;
    }
    EXPECT_EQ(vertex_at(first), (LayerVertex{0, 40, 0, -2048, -2048, 10, 20, 30, 200}));
    EXPECT_EQ(vertex_at(first + 16), (LayerVertex{-80, 40, 80, -4608, 512, 10, 20, 30, 0}));  // cut corner 1
    EXPECT_EQ(vertex_at(first + 32), (LayerVertex{-40, 40, 50, -3328, -448, 10, 20, 30, 0}));  // corner 3 kept
}

// A null handle or an image count of 0 stops before the load and writes no command.
TEST_F(LayerTrianglesTest, ATextureThatIsMissingOrEmptyDrawsNothing) {
    auto capture = capture_display_list();
    handle = 0;
    call(game::layer_draw, {drawn_node(0), drawn_camera});
    handle = drawn_handle;
    images = 0;
    call(game::layer_draw, {drawn_node(0), drawn_camera});
    EXPECT_TRUE(capture.commands().empty());
    EXPECT_TRUE(loaded.empty());
}

}  // namespace
