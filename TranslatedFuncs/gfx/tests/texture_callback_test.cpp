// The texture loader callback: on the resource cache's job thread it recolours the
// palettes by the variant of the load and rebuilds a file of one image and one palette;
// the edge cases run it directly on a prepared cache entry.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../core/tests/core_services.hpp"
#include "testkit/cartridge.hpp"
#include "testkit/child_process.hpp"
#include "texture_fixture.hpp"
#include "vexo/rom.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The callback's code address, passed to res_get and named in the break message. The file is built
// at scratch, copied to file_offset in the cartridge, and loaded from cartridge address file_rom.
constexpr std::uint32_t callback = 0x002877D0;
constexpr std::uint32_t scratch = 0x80500000;
constexpr std::uint32_t file_offset = 0x2000;
constexpr std::uint32_t file_rom = 0x10000000 + file_offset;

// The second palette's colours. Variants recolour 0xF83F and 0x07FE, while 0x0000 and 0x0001 stay
// as they are in every variant, so the low alpha bit survives.
const std::vector<std::uint16_t> test_colours = {0xF83F, 0x0000, 0x0001, 0x07FE};

gfx_test::TextureFile three_images_two_palettes(std::uint8_t format) {
    // The header is format, 1, 3, 3, 0, 0; the images are 40, 48 and 56 bytes; the second palette
    // is test_colours.
    return {{format, 1, 3, 3, 0, 0}, {40, 48, 56}, {{0x1111, 0x2222}, test_colours}};
}

// The job thread runs the callback for loads through the resource cache.
class TextureCallbackJobTest : public core_test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Stops if the base setup has already failed; the fake turns xfer_start_threads into a
        // no-op.
        if (HasFatalFailure()) return;
        fake(game::xfer_start_threads, [](std::uint8_t*, MipsContext*) {});
    }

    // The file as the cartridge holds it: big-endian words, as the game reads them.
    gfx_test::TextureLayout put_in_cartridge(const gfx_test::TextureFile& f) {
        // The file is written at scratch and copied byte by byte into the cartridge image; size_
        // keeps its length for res_get.
        const auto layout = gfx_test::write_texture(rdram, scratch, f);
        size_ = layout.end - scratch;
        Bytes image = testkit::make_cartridge_image(0x10000, "TEXTURES");
        for (std::uint32_t b = 0; b < size_; ++b) image[file_offset + b] = u8_at(scratch + b);
        vexo::set_rom_contents(std::move(image));
        return layout;
    }

    // The file data of each loaded item: key bits 30-31 carry the variant.
    std::vector<std::uint32_t> load(const std::vector<std::uint32_t>& keys, std::uint32_t index) {
        std::vector<std::uint32_t> files;
        run_main([&](MipsContext* c) {
            call_on(c, game::start_service_threads, {});
            for (std::uint32_t key : keys) {
                // The arguments are key, ROM address, size, 0, index, callback, 0 and 1. The
                // handle's first word is the file data; a zero handle is recorded as 0.
                const std::uint32_t h = call_on(c, game::res_get, {key, file_rom, size_, 0, index, callback, 0, 1});
                files.push_back(h != 0 ? u32_at(h) : 0);
            }
        });
        return files;
    }

    std::uint32_t size_ = 0;
};

TEST_F(TextureCallbackJobTest, VariantsRecolourRgbaPalettesAndKeepTheAlphaBit) {
    put_in_cartridge(three_images_two_palettes(1));
    // The keys share one ROM address and differ only in bits 30-31, so they select variants 0 to
    // 3.
    const auto files = load({file_rom, file_rom | 1u << 30, file_rom | 2u << 30, file_rom | 3u << 30}, 1);
    const std::vector<std::vector<std::uint16_t>> expected = {
        test_colours,
        {0x07FF, 0x0000, 0x0001, 0xF83E},
        {0xFFFF, 0x0000, 0x0001, 0x003E},
        {0x003F, 0x0000, 0x0001, 0xFFFE},
    };
    ASSERT_EQ(files.size(), 4u);
    for (std::size_t v = 0; v < 4; ++v) {
        ASSERT_NE(files[v], 0u) << v;
        // Word +12 of the rebuilt file is the palette bank offset, and word +4 of that bank is the
        // offset of the one palette kept.
        const std::uint32_t palette_bank = files[v] + u32_at(files[v] + 12);
        const std::uint32_t palette = palette_bank + u32_at(palette_bank + 4);
        for (std::uint32_t c = 0; c < 4; ++c) EXPECT_EQ(u16_at(palette + 2 * c), expected[v][c]) << v << " " << c;
    }
}

TEST_F(TextureCallbackJobTest, PaletteModeForcesTheGreyBlueVariantButNotOnIaPalettes) {
    put_in_cartridge(three_images_two_palettes(0));
    // Sets the palette-mode word to 1, which turns 0xF83F into 0x0029 for format 0.
    put_u32(0x80104F14, 1);
    auto files = load({file_rom}, 1);
    ASSERT_NE(files[0], 0u);
    // +16 skips the bank's count word and two offsets, 12 bytes rounded up to 8.
    std::uint32_t palette = files[0] + u32_at(files[0] + 12) + 16;
    EXPECT_EQ(u16_at(palette), 0x0029);
    EXPECT_EQ(u16_at(palette + 6), 0x0028);  // R 0, G 31, B 31: 496 / 12 = 41, alpha clear

    put_in_cartridge(three_images_two_palettes(3));
    // Format 3 palettes are left unchanged; the key differs from the first load's.
    files = load({file_rom + 0x100}, 1);
    ASSERT_NE(files[0], 0u);
    palette = files[0] + u32_at(files[0] + 12) + 16;
    EXPECT_EQ(u16_at(palette), 0xF83F);
}

TEST_F(TextureCallbackJobTest, IndexFiveOfThreeImagesAndTwoPalettesKeepsImageTwoAndPaletteOne) {
    const auto source = put_in_cartridge(three_images_two_palettes(2));
    const auto files = load({file_rom + 5}, 5);
    ASSERT_NE(files[0], 0u);
    const std::uint32_t n = files[0];
    // The rebuilt file holds header, one image and one palette. Its block of a count word and four
    // offsets takes 20 bytes, rounded to 24. The 6-byte header rounds to 8, so the image bank
    // starts at 32. That bank is 16 bytes of words plus 56 image bytes, so the palette bank starts
    // at 32 + 72.
    const std::uint32_t b1 = 24 + 8, b2 = b1 + 56 + 16;
    EXPECT_EQ(u32_at(n), 3u);
    EXPECT_EQ(u32_at(n + 4), 24u);
    EXPECT_EQ(u32_at(n + 8), b1);
    EXPECT_EQ(u32_at(n + 12), b2);
    for (std::uint32_t b = 0; b < 6; ++b) EXPECT_EQ(u8_at(n + 24 + b), u8_at(source.header + b)) << b;
    EXPECT_EQ(u32_at(n + b1), 1u);
    EXPECT_EQ(u32_at(n + b1 + 4), 16u);
    // write_texture fills image 2 with 0x30 plus the position.
    for (std::uint32_t b = 0; b < 56; ++b) EXPECT_EQ(u8_at(n + b1 + 16 + b), 0x30 + b) << b;
    EXPECT_EQ(u32_at(n + b2), 1u);
    EXPECT_EQ(u32_at(n + b2 + 4), 16u);
    EXPECT_EQ(u16_at(n + b2 + 16), 0xF83F);  // format 2 is never recoloured
}

// Direct calls on a cache entry whose fetch and allocation are faked.
class TextureCallbackTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t entry = 0x80400000;
    static constexpr std::uint32_t handle = 0x80400100;
    static constexpr std::uint32_t new_header = 0x80400200;
    static constexpr std::uint32_t new_data = 0x80600000;
    static constexpr std::uint32_t file_at = 0x80410000;

    void SetUp() override {
        GameTest::SetUp();
        // entry points at handle, handle points at the file, and new_header points at new_data.
        put_u32(entry, handle);
        put_u32(handle, file_at);
        put_u32(new_header, new_data);
        fake(game::res_fetch, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
        // Records the size argument and returns new_header, or 0 when allocation_fails is set.
        fake(game::mem_block_alloc_flags, [this](std::uint8_t*, MipsContext* c) {
            allocated = core_test::arg(c, 1);
            vexo::return_s32(c, static_cast<std::int32_t>(allocation_fails ? 0 : new_header));
        });
        // Writes the new value into the slot, which is how entry ends up holding new_header.
        fake(game::mem_slot_replace, [this](std::uint8_t*, MipsContext* c) {
            put_u32(core_test::arg(c, 0), core_test::arg(c, 1));
        });
    }

    std::uint32_t allocated = 0;
    bool allocation_fails = false;
};

TEST_F(TextureCallbackTest, WholeFileRequestsAndNegativeIndicesRebuildNothing) {
    gfx_test::write_texture(rdram, file_at, three_images_two_palettes(1));
    // Negative indices allocate nothing and keep the old handle.
    for (std::int32_t index : {-1, -3}) {
        call(game::tex_callback, {index, entry});
        EXPECT_EQ(allocated, 0u) << index;
        EXPECT_EQ(u32_at(entry), handle);
    }
}

TEST_F(TextureCallbackTest, WithoutPalettesThePaletteBankIsOneZeroWordAndEndsEightBytesOn) {
    gfx_test::write_texture(rdram, file_at, {{0, 1, 3, 3, 0, 0}, {512}, {}});
    put_u32(new_data + 560, 0xAAAAAAAA);
    call(game::tex_callback, {0, entry});
    // With a 6-byte header and one 512-byte image, the image bank is 16 + 512 bytes, so the
    // palette bank sits at 32 + 528 = 560. The pre-filled 0xAAAAAAAA proves a zero count word is
    // written there, and the 8-byte bank brings the size to 568.
    EXPECT_EQ(u32_at(new_data + 8), 32u);  // 24 + 6 rounded to 8
    EXPECT_EQ(u32_at(new_data + 12), 560u);
    EXPECT_EQ(u32_at(new_data + 560), 0u);
    EXPECT_EQ(allocated, 568u);
    EXPECT_EQ(u32_at(entry), new_header);
}

TEST_F(TextureCallbackTest, FailedAllocationEmptiesTheEntryAndFailedFetchLeavesIt) {
    gfx_test::write_texture(rdram, file_at, three_images_two_palettes(1));
    allocation_fails = true;
    // A failed allocation writes 0 into entry; a failed fetch (res_fetch returning 0) leaves entry
    // untouched.
    call(game::tex_callback, {0, entry});
    EXPECT_EQ(u32_at(entry), 0u);

    put_u32(entry, handle);
    fake(game::res_fetch, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    call(game::tex_callback, {0, entry});
    EXPECT_EQ(u32_at(entry), handle);
}

TEST_F(TextureCallbackTest, EmptyImageBankReachesTheBreakTrap) {
    gfx_test::write_texture(rdram, file_at, {{1, 1, 3, 3, 0, 0}, {}, {test_colours}});
    // The break trap ends the process, so the call runs in a child process and the test checks its
    // exit status and output.
    const testkit::ChildResult result = testkit::run_in_child([&] { call(game::tex_callback, {-1, entry}); });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "Encountered break at original vram 0x002877D0\n");
}

}  // namespace
