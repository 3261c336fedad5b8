// The mode elements of the team mode (the own team's bars beside the other teams') and
// of the marker mode (the own score with its lead and a timed marker in the view).

#include <cstdint>

#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "gfx2d_records.hpp"
#include "hud_overlay.hpp"
#include "overlay_player_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace op = overlay_player;
namespace sel = overlay_player::selection_record;

// Layout elements that hold the own score and the selection record's second number.
constexpr std::uint32_t score_element = 0x18;
constexpr std::uint32_t second_number_element = 0x1C;
// Raw f32 bits, passed unchanged as the x scale, y scale and third value of each right-aligned
// number.
constexpr std::uint32_t team_number_scale = 0x800F2A80;
constexpr std::uint32_t bar_width_share = 0x800F2A88;   // f64
constexpr std::uint32_t bar_height_share = 0x800F2A90;  // f64
constexpr std::uint32_t panel_bottom_margin = 0x800F2A98;
constexpr std::uint32_t panel_shift = 0x800F2A9C;
constexpr std::uint8_t backing_alpha = 100;
constexpr std::uint8_t bar_alpha = 0x80;
// The backing covers four rows even when fewer slots are present.
constexpr std::int32_t panel_rows = 4;

// Four player slots of 264 bytes each. Byte 0x05 marks a present slot and byte 0x1B holds its
// team.
constexpr std::uint32_t slot_records = 0x80165C60;
constexpr std::uint32_t slot_size = 264;
constexpr std::uint32_t slot_count = 4;
constexpr std::uint32_t slot_present = 0x05;
constexpr std::uint32_t slot_team = 0x1B;

// The f32 timer must be positive for the marker to show.
constexpr std::uint32_t marker_timer = 0x801251E0;
constexpr std::uint32_t marker_condition_byte = match_rec::at(match_rec::flag_2e);
constexpr std::uint32_t marker_condition_word = match_rec::at(match_rec::word_40);  // must be -1
constexpr std::uint32_t marker_alpha_source = 0x801029C0;
constexpr std::uint32_t marker_alpha_scale = 0x800F2AA8;
constexpr std::uint32_t marker_place = 0x800F2AA0;  // f64, share of the view
constexpr std::uint32_t marker_offset = 0x800F2AAC;
constexpr std::uint32_t marker_scale = 0x800F2AB0;
constexpr std::uint32_t marker_image = 0x1FB;

void draw_number_right(std::uint8_t* rdram, MipsContext* ctx, std::int32_t value, hud::Position at, std::uint32_t g) {
    abi::call(rdram, ctx, hud_draw_number_right,
              {static_cast<std::uint32_t>(value), hud::bits(at.x), hud::bits(at.y), g, g, g});
}

// The panel sits 2 * xf inside the view's right edge and margin * yf above its bottom. Rows are h
// + trunc(xf) apart. Example: view x 160, width 160, xf 1, w 40 gives left = 278; on a 320-wide
// screen, 160 < 278, so the panel moves left by panel_shift * xf.
void draw_team_bars(std::uint8_t* rdram, MipsContext* ctx, const hud::View& v, std::uint32_t own_team) {
    const float xf = hud::screen_x_factor(rdram);
    const float yf = hud::screen_y_factor(rdram);
    const std::int32_t w = abi::truncate_to_s32(static_cast<double>(v.width) * vexo::load_f64(rdram, bar_width_share));
    const std::int32_t h =
        abi::truncate_to_s32(static_cast<double>(v.height) * vexo::load_f64(rdram, bar_height_share));
    const std::int32_t gap = abi::truncate_to_s32(xf);
    const std::int32_t row = h + gap;
    std::int32_t left = abi::truncate_to_s32((v.width + v.x) - 2.0f * xf - static_cast<float>(w));
    const std::int32_t top = abi::truncate_to_s32((v.y + v.height) - yf * vexo::load_f32(rdram, panel_bottom_margin) -
                                                  static_cast<float>(panel_rows * row));
    if (vexo::load_s32(rdram, gfx2d::screen_width) / 2 < left) {
        left = abi::truncate_to_s32(static_cast<float>(left) - xf * vexo::load_f32(rdram, panel_shift));
    }
    // The dark backing extends one pixel above and to the left of the bars.
    hud::overlay_fill(rdram, ctx, {0, 0, 0, backing_alpha}, left - 1, top - 1, left + w, top + panel_rows * row);
    std::int32_t y = top;
    // An absent slot does not advance y, so present slots pack from the top.
    for (std::uint32_t i = 0; i < slot_count; ++i) {
        const std::uint32_t slot = slot_records + slot_size * i;
        if (vexo::load_u8(rdram, slot + slot_present) == 0) continue;
        const std::uint32_t team = vexo::load_u8(rdram, slot + slot_team);
        const std::uint32_t colour = abi::call(rdram, ctx, find_record8, {team});
        const bool own = team == own_team;
        // The own team's bar spans the full width; other teams' bars cover the right two-thirds.
        // With w 30 those run from left + 10 to left + 29.
        const std::int32_t start = own ? left : left + w / 3;
        const std::int32_t end = own ? left + w - 1 : left + w / 3 + (2 * w) / 3 - 1;
        hud::overlay_fill(rdram, ctx, hud::colour_of(rdram, colour, bar_alpha), start, y, end, y + h - 1);
        y += row;
    }
}

}  // namespace

// a0 player record, a1 view record.
GAME_FUNCTION(hud_draw_team_panel) {
    // An event arms five icon loops and clears the flag. The own score is always drawn, the second
    // number only when panels are not suppressed, and the team bars always.
    const std::uint32_t p = vexo::arg_u32(ctx, 0);
    const std::uint32_t view = vexo::arg_u32(ctx, 1);
    const std::uint32_t s = vexo::load_u32(rdram, p + op::selection);
    if (vexo::load_u8(rdram, s + sel::event_flag) != 0) {
        vexo::store_u8(rdram, s + sel::event_flag, 0);
        vexo::store_u32(rdram, p + op::icon_loops, 5);
    }
    abi::call(rdram, ctx, hud_draw_anim_icon, {p, view});
    const hud::View v = hud::view_at(rdram, view);
    const std::uint32_t layout = hud::layout_entry(rdram, ctx, p);
    const std::uint32_t g = vexo::load_u32(rdram, team_number_scale);
    draw_number_right(rdram, ctx, hud::score_of(rdram, hud::own_id(rdram, p)),
                      hud::layout_position(rdram, layout, score_element, v), g);
    if (vexo::load_u8(rdram, hud::no_panels_byte) == 0) {
        draw_number_right(rdram, ctx, vexo::load_s32(rdram, s + sel::second_number),
                          hud::layout_position(rdram, layout, second_number_element, v), g);
    }
    draw_team_bars(rdram, ctx, v, vexo::load_u8(rdram, s + sel::team_id));
}

// a0 player record, a1 view record, a2 and a3 passed on to the score.
GAME_FUNCTION(hud_draw_score_marker) {
    // An event arms a 30-unit blink and is cleared; the highlight flag arms one loop on every call
    // while set. The score and lead are always drawn, and the marker only when all four conditions
    // hold.
    const std::uint32_t p = vexo::arg_u32(ctx, 0);
    const std::uint32_t view = vexo::arg_u32(ctx, 1);
    const std::uint32_t s = vexo::load_u32(rdram, p + op::selection);
    if (vexo::load_u8(rdram, s + sel::event_flag) != 0) {
        vexo::store_u8(rdram, s + sel::event_flag, 0);
        vexo::store_u32(rdram, p + op::icon_blink, 30);
    }
    if (vexo::load_u8(rdram, s + sel::highlight) != 0) vexo::store_u32(rdram, p + op::icon_loops, 1);
    abi::call(rdram, ctx, hud_draw_anim_icon, {p, view});
    const std::int32_t lead = hud::own_lead(rdram, hud::own_id(rdram, p));
    abi::call(rdram, ctx, hud_draw_score_lead,
              {p, view, vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3), static_cast<std::uint32_t>(lead)});
    const bool shown = vexo::load_f32(rdram, marker_timer) > 0.0f && vexo::load_u8(rdram, marker_condition_byte) != 0 &&
                       vexo::load_u8(rdram, s + sel::marker_hidden) == 0 &&
                       vexo::load_s32(rdram, marker_condition_word) == -1;
    if (!shown) return;
    const hud::View v = hud::view_at(rdram, view);
    const double place = vexo::load_f64(rdram, marker_place);
    const auto alpha = static_cast<std::uint32_t>(
        abi::truncate_to_s32(vexo::load_f32(rdram, marker_alpha_scale) * vexo::load_f32(rdram, marker_alpha_source)));
    // The marker's anchor is view origin + view size * place, and the image is drawn k screen
    // factors up and to the left of it.
    const std::int32_t x = abi::truncate_to_s32(static_cast<double>(v.x) + static_cast<double>(v.width) * place);
    const std::int32_t y = abi::truncate_to_s32(static_cast<double>(v.y) + static_cast<double>(v.height) * place);
    // The marker's alpha is the f32 at marker_alpha_scale times the f32 at marker_alpha_source,
    // truncated and passed to gfx2d_begin_cached.
    abi::call(rdram, ctx, gfx2d_begin_cached, {alpha});
    const float k = vexo::load_f32(rdram, marker_offset);
    const float scale = vexo::load_f32(rdram, marker_scale);
    hud::draw_image(rdram, ctx, marker_image, 0,
                    {static_cast<float>(x) - hud::screen_x_factor(rdram) * k,
                     static_cast<float>(y) - hud::screen_y_factor(rdram) * k},
                    scale, scale);
}

}  // namespace game
