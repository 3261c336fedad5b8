/*
 * Sets up a test fixture that writes guest memory for a player, its selection record and its view,
 * then replaces the 2D drawing routines with fakes. Each fake reads its register and stack
 * arguments and appends what it was asked to draw to one of the member vectors. SetUp writes
 * format strings, print tables, the player-to-selection link, the view's four floats and a few
 * screen globals, and only then installs the recorders. Tests call a game function and compare the
 * vectors afterwards. put_layout and put_scores fill tables that some routines read, and text_at,
 * rgba_at, f and bits convert between guest memory or bit patterns and host values.
 */
#pragma once
// A player's view for the overlay tests, with the 2D routines below the overlay replaced
// by recorders: image draws, digit rows, texts, combine and begin alphas, fills.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "print_tables.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace hud_test {

// The guest regions are 0x10000 apart, so the offsets the tests write (up to player + 0x1384)
// never reach the next region.
inline constexpr std::uint32_t player = 0x80600000;
inline constexpr std::uint32_t selection = 0x80610000;
inline constexpr std::uint32_t view = 0x80620000;
inline constexpr std::uint32_t texts = 0x80630000;  // scratch texts of a test
inline constexpr std::uint32_t game_mode = 0x801659C0;
// Faked by address with fake_at, not through a game:: symbol.
inline constexpr std::uint32_t gfx2d_draw_text_at = 0x0022262C;

struct ImageDraw {
    std::uint32_t image, frame;
    std::int32_t x, y;
    float sx, sy;
    // The defaulted equality lets EXPECT_EQ compare whole vectors of records; TextDraw and
    // MessageDraw have none and are checked field by field.
    bool operator==(const ImageDraw&) const = default;
};

struct DigitRow {
    std::uint32_t font;
    // Copied from the guest array at argument 1; argument 2 gives the count.
    std::vector<std::uint32_t> glyphs;
    float x, y;
    bool right_aligned;
    bool operator==(const DigitRow&) const = default;
};

struct TextDraw {
    std::string text;
    std::int32_t x, y;
    std::uint32_t alpha, shade;
    float scale;
};

struct Fill {
    std::uint32_t rgba;
    std::int32_t left, top, right, bottom;
    bool operator==(const Fill&) const = default;
};

struct MessageDraw {
    // The guest address of the text, not its characters.
    std::uint32_t text;
    float x, y, factor;
};

class HudTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The callbacks route the table writes through this fixture's own put_text and put_u32.
        gfx_test_support::put_print_tables([this](std::uint32_t at, const std::string& t) { put_text(at, t); },
                                           [this](std::uint32_t at, std::uint32_t w) { put_u32(at, w); });
        put_text(0x800F2BD0, "%d");
        put_text(0x800F2BC8, "%0*d");
        put_text(0x800F2BBC, "%d:%02d");
        // The player points at the selection record, so tests set selection fields directly at
        // selection + offset.
        put_u32(player + 0x6D8, selection);
        // Later positions derive from these: the view centre is (20 + 160/2, 10 + 120/2) = (100,
        // 70), and the right edge is 160 + 20 = 180.
        put_f32(view + 0x29C, 160.0f);
        put_f32(view + 0x2A0, 120.0f);
        put_f32(view + 0x2A4, 20.0f);
        put_f32(view + 0x2A8, 10.0f);
        put_f32(0x801149E8, 1.0f);
        put_f32(0x801149EC, 1.0f);
        put_u32(0x801149E0, 320);
        // Installed last, after all the data is written, so every test starts with each recorder
        // active.
        record_calls();
    }

    void record_calls() {
        fake(game::gfx2d_draw_image_id, [this](std::uint8_t* r, MipsContext* c) {
            // The third stack argument must be 1 on every image draw.
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 2), 1u) << "scaled";
            images.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), static_cast<std::int32_t>(vexo::arg_u32(c, 2)),
                              static_cast<std::int32_t>(vexo::arg_u32(c, 3)), f(vexo::stack_arg_u32(r, c, 0)),
                              f(vexo::stack_arg_u32(r, c, 1))});
        });
        const auto row = [this](bool right) {
            return [this, right](std::uint8_t* r, MipsContext* c) {
                DigitRow d{vexo::arg_u32(c, 0), {}, f(vexo::arg_u32(c, 3)), f(vexo::stack_arg_u32(r, c, 0)), right};
                for (std::uint32_t i = 0; i < vexo::arg_u32(c, 2); ++i)
                    d.glyphs.push_back(vexo::load_u32(r, vexo::arg_u32(c, 1) + 4 * i));
                rows.push_back(d);
                // Returns the end x in f0. A left-to-right row returns its start unchanged, and a
                // right-to-left row returns 8 less per glyph: 3 glyphs from x 100 return 76.
                vexo::set_fpr_f32(c, 0, right ? d.x - 8.0f * static_cast<float>(d.glyphs.size()) : d.x);
            };
        };
        fake(game::gfx2d_draw_frames_ltr, row(false));
        fake(game::gfx2d_draw_frames_rtl, row(true));
        fake(game::gfx2d_set_combine,
             [this](std::uint8_t*, MipsContext* c) { combine_alphas.push_back(vexo::arg_u32(c, 2)); });
        fake(game::gfx2d_begin_cached,
             [this](std::uint8_t*, MipsContext* c) { begin_alphas.push_back(vexo::arg_u32(c, 0)); });
        // Both begin variants feed one list, so tests cannot tell which one ran.
        fake(game::gfx2d_begin, [this](std::uint8_t*, MipsContext* c) { begin_alphas.push_back(vexo::arg_u32(c, 0)); });
        fake(game::gfx2d_draw_string, [this](std::uint8_t* r, MipsContext* c) {
            const std::string t = text_at(vexo::arg_u32(c, 0));
            strings.push_back({t, static_cast<std::int32_t>(vexo::arg_u32(c, 1)),
                               static_cast<std::int32_t>(vexo::arg_u32(c, 2)), vexo::arg_u32(c, 3),
                               vexo::stack_arg_u32(r, c, 1), f(vexo::stack_arg_u32(r, c, 2))});
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 0), 0u) << "never centred";
            // Returns the start x plus 10 per character, which gives callers a predictable end:
            // "TITLE" drawn at 50 ends at 100.
            vexo::set_fpr_f32(c, 0,
                              static_cast<float>(static_cast<std::int32_t>(vexo::arg_u32(c, 1))) + 10.0f * t.size());
        });
        fake_at(gfx2d_draw_text_at, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), 6u) << "style";
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 4), 0x800F2B54u) << "colour record";
            messages.push_back(
                {vexo::arg_u32(c, 0), f(vexo::arg_u32(c, 2)), f(vexo::arg_u32(c, 3)), f(vexo::stack_arg_u32(r, c, 2))});
        });
        fake(game::frame_overlay_dl, [this](std::uint8_t* r, MipsContext* c) {
            // The first argument must be this fixed address on every fill.
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013D8C0u);
            fills.push_back({rgba_at(vexo::arg_u32(c, 1)), static_cast<std::int32_t>(vexo::arg_u32(c, 2)),
                             static_cast<std::int32_t>(vexo::arg_u32(c, 3)),
                             static_cast<std::int32_t>(vexo::stack_arg_u32(r, c, 0)),
                             static_cast<std::int32_t>(vexo::stack_arg_u32(r, c, 1))});
        });
    }

    std::uint32_t rgba_at(std::uint32_t at) const {
        // The first byte becomes the most significant, so the bytes 20 00 00 80 give 0x20000080.
        return static_cast<std::uint32_t>(u8_at(at)) << 24 | static_cast<std::uint32_t>(u8_at(at + 1)) << 16 |
               static_cast<std::uint32_t>(u8_at(at + 2)) << 8 | u8_at(at + 3);
    }

    // One element of the layout entry of index 0, video mode 0.
    void put_layout(std::uint32_t element, std::int16_t x, std::int16_t y) {
        // The element is a byte offset into the table; x comes first, then y, each 16 bits.
        put_u16(0x800F2770 + element, static_cast<std::uint16_t>(x));
        put_u16(0x800F2770 + element + 2, static_cast<std::uint16_t>(y));
    }

    // The score list: ids in list order with their scores.
    void put_scores(const std::vector<std::pair<std::uint32_t, std::int32_t>>& list) {
        // The count comes first, then the ids in order, and each score is indexed by its id. For
        // {1, 9}, the value 9 goes to 0x80124F94, so a duplicate id overwrites the earlier score.
        put_u32(0x80124F24, static_cast<std::uint32_t>(list.size()));
        for (std::size_t i = 0; i < list.size(); ++i) {
            put_u32(0x80124F28 + 4 * static_cast<std::uint32_t>(i), list[i].first);
            put_u32(0x80124F90 + 4 * list[i].first, static_cast<std::uint32_t>(list[i].second));
        }
    }

    void put_text(std::uint32_t at, const std::string& text) {
        // i runs to size() so that the terminating zero is written too.
        for (std::uint32_t i = 0; i <= text.size(); ++i) put_u8(at + i, i < text.size() ? text[i] : 0);
    }

    std::string text_at(std::uint32_t at) const {
        std::string s;
        // Reads until a zero byte, with no length limit.
        for (std::uint8_t c; (c = u8_at(at + static_cast<std::uint32_t>(s.size()))) != 0;) s += static_cast<char>(c);
        return s;
    }

    // Reinterprets float arguments that arrive in integer registers or stack slots.
    static float f(std::uint32_t bits) { return std::bit_cast<float>(bits); }
    static std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

    // Appended in call order and never cleared here; a test that calls twice clears the lists
    // itself.
    std::vector<ImageDraw> images;
    std::vector<DigitRow> rows;
    std::vector<std::uint32_t> combine_alphas;
    std::vector<std::uint32_t> begin_alphas;
    std::vector<TextDraw> strings;
    std::vector<MessageDraw> messages;
    std::vector<Fill> fills;
};

}  // namespace hud_test
