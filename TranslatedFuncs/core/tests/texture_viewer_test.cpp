// The texture viewer: loading the selected entry, the selection arithmetic, the pointer
// swaps and the answers to the host link.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../libc/print_record.hpp"
#include "../texview_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

namespace tv = game::texview;
using Bytes = std::vector<std::uint8_t>;

// Exercises the texture viewer through its state record at tv::state. SetUp enables the viewer,
// points it at a three-entry offset table, writes the format strings and character sets its
// caption printing reads, fakes res_get to log each load and return load_result, and resets the
// viewer. put_entry builds the loaded entry block, whose chunks are a header, an image table, a
// palette table and an optional name, and keeps the addresses the tests compare selections
// against. Each test sets fields, calls viewer functions and checks fields, the caption, swapped
// pointers or link answers; the frame fixture adds fakes for the drawing calls.
constexpr std::uint32_t texture_table = 0x80200000;
constexpr std::uint32_t texture_base = 0x80300000;
constexpr std::uint32_t entry_block = 0x80400000;
constexpr std::uint32_t cache_item = 0x80410000;
constexpr std::uint32_t slot = 0x80420000;

class TextureViewerTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(tv::enabled, 1);
        put_u32(tv::texture_table_word, texture_table);
        put_u32(tv::texture_base_word, texture_base);
        put_offset_table(texture_table, {0x40, 0x40, 0x40});
        put_text(tv::caption_format_named, "%d %d/%d %s");
        put_text(tv::caption_format, "%d %d/%d");
        put_text(game::print::flag_characters, " +-#0");
        put_text(game::print::qualifier_characters, "hlL");
        put_text(game::print::lower_digits, "0123456789abcdef");
        // Logs the four arguments as a Load and returns load_result, which is the cache item by
        // default or 0 to make the load fail.
        fake(game::res_get, [this](std::uint8_t* r, MipsContext* c) {
            loads.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
            vexo::return_s32(c, static_cast<std::int32_t>(load_result));
            (void)r;
        });
        // The cache item's first word points at the entry block, which is how the viewer gets from
        // a loaded item to its chunks.
        put_u32(cache_item, entry_block);
        call(game::texview_reset);
    }

    // An offset-table block: the count, each chunk's offset, the end; returns the chunks.
    std::vector<std::uint32_t> put_offset_table(std::uint32_t at, const std::vector<std::uint32_t>& sizes) {
        const std::uint32_t n = static_cast<std::uint32_t>(sizes.size());
        put_u32(at, n);
        std::uint32_t offset = 4 * (n + 2);
        std::vector<std::uint32_t> chunks;
        for (std::uint32_t i = 0; i <= n; ++i) {
            put_u32(at + 4 + 4 * i, offset);
            if (i < n) {
                chunks.push_back(at + offset);
                offset += sizes[i];
            }
        }
        return chunks;
    }
    void put_text(std::uint32_t at, const std::string& text) {
        put_bytes(at, Bytes(text.begin(), text.end()));
        put_u8(at + static_cast<std::uint32_t>(text.size()), 0);
    }
    std::string text_at(std::uint32_t at) const {
        std::string text;
        // Reads bytes up to the terminating zero.
        for (char c = static_cast<char>(u8_at(at)); c != 0; c = static_cast<char>(u8_at(++at))) text.push_back(c);
        return text;
    }
    // An entry of three image chunks and two palette chunks, with or without a name.
    void put_entry(const std::string* name) {
        // The first chunk, 0x10 bytes, is the header; the image and palette tables hold three and
        // two 8-byte chunks.
        const auto chunks = put_offset_table(entry_block, name ? std::vector<std::uint32_t>{0x10, 0x40, 0x40, 0x40}
                                                               : std::vector<std::uint32_t>{0x10, 0x40, 0x40});
        header = chunks[0];
        images = put_offset_table(chunks[1], {8, 8, 8});
        palettes = put_offset_table(chunks[2], {8, 8});
        if (name) put_text(chunks[3], *name);
    }
    std::uint32_t field(std::uint32_t offset) const { return u32_at(tv::state + offset); }
    void set_field(std::uint32_t offset, std::uint32_t value) { put_u32(tv::state + offset, value); }

    struct Load {
        std::uint32_t key, cart, size, flags;
    };
    std::vector<Load> loads;
    std::uint32_t load_result = cache_item;
    std::uint32_t header = 0;
    std::vector<std::uint32_t> images, palettes;
};

TEST_F(TextureViewerTest, ResetTakesTheTableCountAndBlanksTheBuffers) {
    // Reset takes the entry count 3 from the table, zeroes the blank image and fills the blank
    // palette with 0xFF; init then sets the count to 1.
    EXPECT_EQ(field(tv::entry_count), 3u);
    EXPECT_EQ(u8_at(tv::state + tv::blank_image + tv::blank_image_size - 1), 0);
    EXPECT_EQ(u8_at(tv::state + tv::blank_palette), 0xFF);
    EXPECT_EQ(u8_at(tv::state + tv::blank_palette + tv::blank_palette_size - 1), 0xFF);
    call(game::texview_init);
    EXPECT_EQ(field(tv::entry_count), 1u);
}

TEST_F(TextureViewerTest, LoadPicksImageAndPaletteBySubIndexAndNamesTheEntry) {
    const std::string name = "brick.tex";
    put_entry(&name);
    set_field(tv::selection, 1);
    // A sub-index of -2 wraps by the three images to 1, which picks image 1 and, of the two
    // palettes, palette 1.
    set_field(tv::sub_index, static_cast<std::uint32_t>(-2));
    call(game::texview_load_entry);
    ASSERT_EQ(loads.size(), 1u);
    // Entry 1 sits at offset 0x54, that is 4 * 5 for the table's head plus one 0x40 entry, applied
    // to texture_base rather than to the table; its size 0x40 is the gap to the next offset.
    const std::uint32_t entry = texture_base + 4 * 5 + 0x40;
    EXPECT_EQ(loads[0].key, entry - 1);
    EXPECT_EQ(loads[0].cart, entry);
    EXPECT_EQ(loads[0].size, 0x40u);
    EXPECT_EQ(loads[0].flags, 9u);
    EXPECT_EQ(field(tv::sub_index), 1u) << "wrapped by the image count";
    EXPECT_EQ(field(tv::image), images[1]);
    EXPECT_EQ(field(tv::palette), palettes[1]);
    EXPECT_EQ(field(tv::header), header);
    EXPECT_EQ(field(tv::item), cache_item);
    EXPECT_EQ(field(tv::block), entry_block);
    // The caption gives the selection, the sub-index and the image count, then the name, which
    // "brick.tex" shows as "brick".
    EXPECT_EQ(text_at(tv::state + tv::caption), "1 1/3 brick");
}

TEST_F(TextureViewerTest, CaptionWithoutNameAndCutToItsBuffer) {
    put_entry(nullptr);
    call(game::texview_load_entry);
    EXPECT_EQ(text_at(tv::state + tv::caption), "0 0/3");

    const std::string long_name(300, 'x');
    put_entry(&long_name);
    call(game::texview_load_entry);
    const std::string caption = text_at(tv::state + tv::caption);
    // A 300-character name is cut so that the caption fills its buffer, less the terminating zero.
    EXPECT_EQ(caption.size(), tv::caption_size - 1);
    EXPECT_EQ(caption.substr(0, 8), "0 0/3 xx");
}

TEST_F(TextureViewerTest, AFailedLoadSelectsNothing) {
    put_entry(nullptr);
    set_field(tv::image, 0x1234);
    // A load returning 0 clears the item and the image, after which a swap leaves the slot as it
    // was.
    load_result = 0;
    call(game::texview_load_entry);
    EXPECT_EQ(field(tv::item), 0u);
    EXPECT_EQ(field(tv::image), 0u);
    put_u32(slot, 0x5555);
    call(game::texview_swap_image, {0x80000000, slot});
    EXPECT_EQ(u32_at(slot), 0x5555u);
}

TEST_F(TextureViewerTest, SelectionStepsWrapByTheEntryCount) {
    struct Case {
        MipsFunction step;
        std::uint32_t counter;
        std::int32_t from, to;
    };
    const Case cases[] = {
        {game::texview_back5, tv::counter_back5, 0, 2},  // |(0 + 3 - 5) rem 3|
        {game::texview_prev, tv::counter_prev, 0, 2},
        {game::texview_forward5, tv::counter_forward5, 2, 1},
        {game::texview_next, tv::counter_next, 2, 0},
    };
    // Forward 5 from 2 gives (2 + 5) rem 3 = 1, and next from 2 wraps to 0. A counter at 3 lets
    // the step act on this call, after which the counter returns to 0 and a reload is requested.
    for (const Case& c : cases) {
        set_field(tv::selection, static_cast<std::uint32_t>(c.from));
        put_u32(c.counter, 3);
        call(c.step);
        EXPECT_EQ(static_cast<std::int32_t>(field(tv::selection)), c.to) << c.from;
        EXPECT_EQ(u32_at(c.counter), 0u);
        EXPECT_EQ(field(tv::reload), 1u);
    }
}

TEST_F(TextureViewerTest, HeldButtonsActOnEveryFourthFrame) {
    std::vector<std::int32_t> sub;
    // From a zero counter the sub-index advances on the fourth call and on every fourth call after
    // it, so nine calls end at 2.
    for (int frame = 0; frame < 9; ++frame) {
        call(game::texview_sub_next);
        sub.push_back(static_cast<std::int32_t>(field(tv::sub_index)));
    }
    EXPECT_EQ(sub, (std::vector<std::int32_t>{0, 0, 0, 1, 1, 1, 1, 2, 2}));
}

TEST_F(TextureViewerTest, SwapsHideOrBlinkOnlyTheSelectedItem) {
    put_entry(nullptr);
    call(game::texview_load_entry);
    const std::uint32_t blank_image = tv::state + tv::blank_image;
    const auto swapped = [&](MipsFunction swap, std::uint32_t item, std::uint32_t before) {
        put_u32(slot, before);
        call(swap, {item, slot});
        return u32_at(slot);
    };
    // A nonzero slot of the loaded item gets the blank image or blank palette; a zero slot and
    // another item's slot are left alone.
    EXPECT_EQ(swapped(game::texview_swap_image, cache_item, 0x77), blank_image);
    EXPECT_EQ(swapped(game::texview_swap_palette, cache_item, 0x77), tv::state + tv::blank_palette);
    EXPECT_EQ(swapped(game::texview_swap_image, cache_item, 0), 0u) << "a zero pointer stays";
    EXPECT_EQ(swapped(game::texview_swap_image, cache_item + 4, 0x77), 0x77u);

    // With blink set, frame counter 13 yields the real first image and 12 the blank one.
    put_u8(tv::state + tv::blink, 1);
    set_field(tv::frame_counter, 13);
    EXPECT_EQ(swapped(game::texview_swap_image, cache_item, 0x77), images[0]);
    set_field(tv::frame_counter, 12);
    EXPECT_EQ(swapped(game::texview_swap_image, cache_item, 0x77), blank_image);

    // Freezing the viewer, or disabling it, stops the swap.
    set_field(tv::frozen, 1);
    EXPECT_EQ(swapped(game::texview_swap_image, cache_item, 0x77), 0x77u);
    set_field(tv::frozen, 0);
    put_u32(tv::enabled, 0);
    EXPECT_EQ(swapped(game::texview_swap_image, cache_item, 0x77), 0x77u);
}

TEST_F(TextureViewerTest, LinkQueriesDescribeTheSelection) {
    put_entry(nullptr);
    call(game::texview_load_entry);
    put_bytes(header, Bytes{4, 0, 5, 6});
    const std::pair<std::uint32_t, std::uint32_t> answers[] = {
        {0x101, images[0]}, {0x102, palettes[0]}, {0x103, 32}, {0x104, 64}, {0x105, 16}, {0x100, 0}, {0x107, 0}};
    for (const auto& [query, expected] : answers) {
        call(game::texview_link_query, {query});
        EXPECT_EQ(v0(), expected) << query;
    }
    // A first header byte of 7 makes bits_per_texel answer 0.
    put_u8(header, 7);
    call(game::texview_bits_per_texel);
    EXPECT_EQ(v0(), 0u);
    call(game::texview_link_query, {0x106});
    EXPECT_EQ(field(tv::frozen), 1u);
    put_u32(tv::enabled, 0);
    call(game::texview_link_query, {0x101});
    EXPECT_EQ(v0(), 0u);
}

class TextureViewerFrameTest : public TextureViewerTest {
protected:
    void SetUp() override {
        TextureViewerTest::SetUp();
        put_entry(nullptr);
        // Collects the third argument of each HUD post, which is compared with text_hide_mode and
        // text_blink_mode, and each drawn string as read from game memory.
        fake(game::hud_msg_post, [&](std::uint8_t*, MipsContext* c) { posted.push_back(vexo::arg_u32(c, 2)); });
        fake(game::gfx2d_load_texture, [](std::uint8_t*, MipsContext*) {});
        fake(game::gfx2d_set_pair_b8, [](std::uint8_t*, MipsContext*) {});
        fake(game::gfx2d_set_colors6, [](std::uint8_t*, MipsContext*) {});
        fake(game::gfx2d_draw_string,
             [&](std::uint8_t*, MipsContext* c) { drawn.push_back(text_at(vexo::arg_u32(c, 0))); });
    }
    std::vector<std::uint32_t> posted;
    std::vector<std::string> drawn;
};

TEST_F(TextureViewerFrameTest, DpadStepsTheSelectionAndZTheSubIndex) {
    // Left held for four frames steps the selection once, from 0 back to 2 by three entries, and
    // the step's reload makes the single load.
    put_u32(tv::buttons, tv::button::left);
    for (int frame = 0; frame < 4; ++frame) call(game::texview_frame);
    EXPECT_EQ(field(tv::selection), 2u);
    EXPECT_EQ(loads.size(), 1u) << "the step requested a reload";
    // With Z held, right changes the sub-index instead of the selection, and the drawn caption
    // shows both values.
    put_u32(tv::buttons, tv::button::z_trigger | tv::button::right);
    for (int frame = 0; frame < 4; ++frame) call(game::texview_frame);
    EXPECT_EQ(field(tv::selection), 2u);
    EXPECT_EQ(field(tv::sub_index), 1u);
    EXPECT_EQ(drawn.back(), "2 1/3");
}

TEST_F(TextureViewerFrameTest, RTriggerSwitchesToBlinkModeAndReloads) {
    call(game::texview_link_active);
    EXPECT_EQ(v0(), 0u);

    // R acts once per press: two held frames post one mode message, load once, clear the reload
    // request and draw the caption each frame, and the link then reports active.
    put_u32(tv::buttons, tv::button::r_trigger);
    call(game::texview_frame);
    call(game::texview_frame);  // still held: no second toggle
    EXPECT_EQ(posted, std::vector<std::uint32_t>{tv::text_hide_mode});
    EXPECT_EQ(loads.size(), 1u);
    EXPECT_EQ(field(tv::reload), 0u);
    EXPECT_EQ(drawn, (std::vector<std::string>{"0 0/3", "0 0/3"}));
    call(game::texview_link_active);
    EXPECT_EQ(v0(), 1u);

    // Releasing R and pressing it again posts the blink-mode message, and the blink byte is 0
    // afterwards.
    put_u32(tv::buttons, 0);
    call(game::texview_frame);
    put_u32(tv::buttons, tv::button::r_trigger);
    call(game::texview_frame);
    EXPECT_EQ(posted.back(), tv::text_blink_mode);
    EXPECT_EQ(u8_at(tv::state + tv::blink), 0);
}

}  // namespace
