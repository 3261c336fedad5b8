// The animated icon of a player's view and the own score with its lead marker.

#include <cstdint>
#include <cstdlib>

#include "../support/abi.hpp"
#include "front_records.hpp"
#include "game/functions.hpp"
#include "hud_overlay.hpp"
#include "overlay_player_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace op = overlay_player;

// Element selector passed to hud::layout_position to place the animated icon; score_element does
// the same for the score.
constexpr std::uint32_t icon_element = 0x14;
constexpr std::uint32_t score_element = 0x18;
constexpr std::uint32_t icon_scale = 0x800F2A74;
constexpr std::uint32_t score_scale = 0x800F2A78;
constexpr std::uint32_t marker_offset = 0x800F2A7C;
constexpr std::uint32_t highlighted_alpha = 255;
constexpr std::uint32_t plain_alpha = 150;
constexpr std::uint32_t marker_alpha = 200;
constexpr std::uint32_t lead_image = 0x203;
constexpr std::uint32_t behind_image = 0x204;
constexpr std::uint32_t timed_mode = 4;
// In timed mode the lead is divided by this and truncated toward zero. For example, a lead of 75
// shows 2, and a lead of -29 shows 0, which draws no marker.
constexpr std::int32_t timed_lead_unit = 30;
// Marker frames run from 0 to 3. A shown lead of magnitude 1 to 3 picks frame magnitude - 1, and 4
// or more picks frame 3.
constexpr std::int64_t last_marker_frame = 3;

}  // namespace

// a0 player record, a1 view record.
GAME_FUNCTION(hud_draw_anim_icon) {
    const std::uint32_t p = vexo::arg_u32(ctx, 0);
    const std::uint32_t image = vexo::load_u32(rdram, p + op::icon_image);
    const std::int32_t frame = vexo::load_s32(rdram, p + op::icon_frame);
    // A negative frame stops both drawing and the frame advance below, so it works as an off
    // switch for the icon.
    if (image == 0 || frame < 0) return;
    const hud::Position at = hud::layout_position(rdram, hud::layout_entry(rdram, ctx, p), icon_element,
                                                  hud::view_at(rdram, vexo::arg_u32(ctx, 1)));
    const std::uint32_t s = vexo::load_u32(rdram, p + op::selection);
    std::uint32_t alpha =
        vexo::load_u8(rdram, s + op::selection_record::highlight) != 0 ? highlighted_alpha : plain_alpha;
    bool shown = true;
    // A positive blink count is decremented on every call and forces full alpha. Counting down,
    // (blink - 1) % 8 gives four hidden calls (7 to 4) and then four shown calls (3 to 0), so
    // blink 1 ends shown.
    const std::int32_t blink = vexo::load_s32(rdram, p + op::icon_blink);
    if (blink > 0) {
        vexo::store_u32(rdram, p + op::icon_blink, static_cast<std::uint32_t>(blink - 1));
        shown = (blink - 1) % 8 < 4;
        alpha = highlighted_alpha;
    }
    if (shown) {
        abi::call(rdram, ctx, gfx2d_begin_cached, {alpha});
        const float scale = vexo::load_f32(rdram, icon_scale);
        hud::draw_image(rdram, ctx, image, static_cast<std::uint32_t>(frame), at, scale, scale);
    }
    const std::int32_t loops = vexo::load_s32(rdram, p + op::icon_loops);
    if (loops == 0) return;
    const std::int32_t next = frame + 1;
    // The frame advances by one per call up to icon_last_frame, then wraps to 0. For example, with
    // last frame 3 and loops 1: frames 1, 2, 3, then 0 with loops set to 0, after which frame 0
    // stays.
    if (next <= vexo::load_s32(rdram, p + op::icon_last_frame)) {
        vexo::store_u32(rdram, p + op::icon_frame, static_cast<std::uint32_t>(next));
        return;
    }
    vexo::store_u32(rdram, p + op::icon_frame, 0);
    if (loops > 0) vexo::store_u32(rdram, p + op::icon_loops, static_cast<std::uint32_t>(loops - 1));
}

// a0 player record, a1 view record; stack +0x10 the lead (signed).
GAME_FUNCTION(hud_draw_score_lead) {
    const std::uint32_t p = vexo::arg_u32(ctx, 0);
    // The first stack argument, reinterpreted as signed, so a negative value means behind.
    const std::int32_t lead = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 0));
    const hud::Position at = hud::layout_position(rdram, hud::layout_entry(rdram, ctx, p), score_element,
                                                  hud::view_at(rdram, vexo::arg_u32(ctx, 1)));
    const std::uint32_t g = vexo::load_u32(rdram, score_scale);
    abi::call(rdram, ctx, hud_draw_number_right,
              {static_cast<std::uint32_t>(hud::score_of(rdram, hud::own_id(rdram, p))), hud::bits(at.x),
               hud::bits(at.y), g, g, g});
    // f0 is read straight after hud_draw_number_right returns, before any later call can overwrite
    // it. The marker is placed from this value.
    const float digits_left = vexo::fpr_f32(ctx, 0);
    if (lead == 0) return;
    const std::uint32_t image = lead > 0 ? lead_image : behind_image;
    std::int32_t shown = lead;
    if (vexo::load_u32(rdram, front_records::game_mode_word) == timed_mode) {
        shown = abi::div_s32_unguarded(lead, timed_lead_unit).quotient;
        if (shown == 0) return;  // under one unit: no marker, as for no lead
    }
    // Widened before llabs, so INT32_MIN cannot overflow when negated.
    const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(shown));
    const auto frame = static_cast<std::uint32_t>(magnitude >= 4 ? last_marker_frame : magnitude - 1);
    abi::call(rdram, ctx, gfx2d_begin_cached, {marker_alpha});
    const float xf = hud::screen_x_factor(rdram);
    // The marker sits marker_offset (scaled by xf) left of digits_left, on the score's row.
    hud::draw_image(rdram, ctx, image, frame, {digits_left - xf * vexo::load_f32(rdram, marker_offset), at.y}, xf,
                    hud::screen_y_factor(rdram));
}

}  // namespace game
