// Texture references, headers and requests: what reaches the resource cache and what is
// read back from a loaded file.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "texture_fixture.hpp"
#include "vexo/native_args.hpp"

namespace {

// Checks three texture calls against fakes: building a resource request from a texture reference,
// filling a reference from the level's table, and reading the header of a file written into
// emulated memory. The fixture replaces res_get so every request records its four register
// arguments and four stack arguments and returns a fixed pointer, and the first test compares that
// list. ref and info are scratch records. The word at texture_requests_handle points at the file
// placed at texture_requests_file_at, which is how tex_read_header finds it.
constexpr std::uint32_t ref = 0x80400000;
constexpr std::uint32_t info = 0x80400010;
constexpr std::uint32_t texture_requests_handle = 0x80400020;
constexpr std::uint32_t texture_requests_file_at = 0x80410000;

class TextureRequestTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        fake(game::res_get, [this](std::uint8_t* r, MipsContext* c) {
            // Cleared on each call, so a test compares only the latest request's arguments.
            args.clear();
            for (unsigned n = 0; n < 4; ++n) args.push_back(vexo::arg_u32(c, n));
            for (unsigned n = 0; n < 4; ++n) args.push_back(vexo::stack_arg_u32(r, c, n));
            // The first test checks this value with v0, so the request callers hand res_get's
            // result back unchanged.
            vexo::return_s32(c, 0x80123450);
        });
    }

    std::vector<std::uint32_t> args;
};

TEST_F(TextureRequestTest, KeyFoldsInIndexAndPaletteModeOrNamesTheWholeFile) {
    struct Case {
        std::uint32_t palette_mode, substitution;
        std::int32_t index;
        MipsFunction request;
        std::vector<std::uint32_t> expected;
    };
    // The fifth argument is the index. With no substitution, the key is the base word plus the
    // index, plus 0x80 for palette mode 1: 0x00123400 + 7 = 0x00123407 and 0x00123400 + 0x80 + 2 =
    // 0x00123482. With the word at 0x80104EF0 set, the key is base - 1 (0x001233FF) and the index
    // argument is -1. The last stack argument is 0 for tex_res_get and 1 for the sync variant.
    const Case cases[] = {
        {1, 0, 2, game::tex_res_get, {0x00123482, 0x00123400, 0x900, 0, 2, 0x002877D0, 0x800FB210, 0}},
        {0, 0, 7, game::tex_res_get_sync, {0x00123407, 0x00123400, 0x900, 0, 7, 0x002877D0, 0x800FB210, 1}},
        {3, 1, 7, game::tex_res_get, {0x001233FF, 0x00123400, 0x900, 0, 0xFFFFFFFF, 0x002877D0, 0x800FB210, 0}},
    };
    // Set once, so every case reads the same reference. Its two words reappear as the second and
    // third arguments.
    call(game::tex_ref_set, {ref, 0x00123400, 0x900});
    for (const Case& c : cases) {
        call(game::tex_set_palette_mode, {c.palette_mode});
        // Written on every case, so no case keeps the previous case's substitution flag.
        put_u32(0x80104EF0, c.substitution);
        call(c.request, {ref, c.index});
        EXPECT_EQ(args, c.expected) << c.index;
        EXPECT_EQ(v0(), 0x80123450u);
    }
}

TEST_F(TextureRequestTest, LevelTextureEntryComesFromTheWorldsTableWithVariantBitsKept) {
    put_u32(ref, 0xC0000000);
    // The fake writes straight through the two word pointers it receives, as the real table lookup
    // is expected to do.
    fake(game::scene_table54_entry, [this](std::uint8_t*, MipsContext* c) {
        args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
        put_u32(vexo::arg_u32(c, 2), 0x00200040);
        put_u32(vexo::arg_u32(c, 3), 0x180);
    });
    call(game::tex_helper_a, {ref, 6});
    // The helper passes the table address, the id, and the addresses of both reference words.
    EXPECT_EQ(args, (std::vector<std::uint32_t>{0x8013DC70, 6, ref, ref + 4}));
    // The looked-up word replaces the whole first word, so the preset 0xC0000000 is gone.
    EXPECT_EQ(u32_at(ref), 0x00200040u);
    // Given the variant bits explicitly, tex_ref_set stores both words exactly as passed.
    call(game::tex_ref_set, {ref, 0xC0200040, 0x180});
    EXPECT_EQ(u32_at(ref), 0xC0200040u);
    EXPECT_EQ(u32_at(ref + 4), 0x180u);
}

TEST_F(TextureRequestTest, HeaderReadFillsCountsAndHeaderOrThreeZeroWords) {
    // The returned layout gives the header address that the record's third word must hold.
    const auto layout = gfx_test::write_texture(rdram, texture_requests_file_at, {{0, 1, 3, 3, 0, 0}, {8, 8, 8}, {}});
    put_u32(texture_requests_handle, texture_requests_file_at);
    call(game::tex_read_header, {texture_requests_handle, info});
    EXPECT_EQ(u32_at(info), 3u);
    EXPECT_EQ(u32_at(info + 4), 0u);
    EXPECT_EQ(u32_at(info + 8), layout.header);

    // Clearing the file's first word makes the read report three zero words instead of a count and
    // a header.
    put_u32(texture_requests_file_at, 0);
    call(game::tex_read_header, {texture_requests_handle, info});
    EXPECT_EQ(u32_at(info), 0u);
    EXPECT_EQ(u32_at(info + 4), 0u);
    EXPECT_EQ(u32_at(info + 8), 0u);
}

}  // namespace
