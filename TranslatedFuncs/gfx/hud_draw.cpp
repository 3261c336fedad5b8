// The screen overlay of one player's view: the item block, the element of the game mode,
// and the notice panel, the score table or the edge markers.

#include <array>
#include <cstdint>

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
namespace sel = overlay_player::selection_record;

// Layout elements.
constexpr std::uint32_t item_icon_element = 0x00;
// Offsets of elements within the player's layout entry. hud::layout_position turns each one into a
// point inside the view. score_element is used only by the time display of mode 4.
constexpr std::uint32_t value_element = 0x04;
constexpr std::uint32_t kind_icon_element = 0x08;
constexpr std::uint32_t count_element = 0x0C;
constexpr std::uint32_t message_element = 0x10;
constexpr std::uint32_t score_element = 0x18;

// Image id of the item block's base icon. It is drawn at frame 0 at the item_icon_element
// position, and the f32 at item_icon_scale is used for both axes.
constexpr std::uint32_t item_icon = 0x211;
constexpr std::uint32_t item_icon_scale = 0x800F2B58;
constexpr std::uint32_t number_scale = 0x800F2B80;
constexpr std::uint32_t value_alpha = 0x800F2B84;
// The image id is a signed 16-bit value read at kind_icons + 12 * kind and sign-extended to a
// word. For example, kind 2 reads the halfword at kind_icons + 24.
constexpr std::uint32_t kind_icons = 0x800FE4D4;  // s16 image id, 12 bytes per kind
constexpr std::uint32_t kind_icon_stride = 12;

// One icon per item timer. limit, step and scale are addresses of f32 values that are read on
// every call; image is an image id. step is how far the row moves up before this icon is drawn,
// and limit is the timer value at or below which the icon blinks.
struct TimedIcon {
    std::uint32_t limit;
    std::uint32_t step;
    std::uint32_t image;
    std::uint32_t scale;
};
// Entry i goes with timer slot i at op::item_timers + op::item_timer_stride * i, so the order of
// the entries matters.
constexpr std::array<TimedIcon, 3> timed_icons{{
    {0x800F2B5C, 0x800F2B60, 0x216, 0x800F2B64},
    {0x800F2B68, 0x800F2B6C, 0x215, 0x800F2B70},
    {0x800F2B74, 0x800F2B78, 0x217, 0x800F2B7C},
}};

// item_message_timer is set to 35 when the item type changes and drops by one on each call that
// draws the message. Below 16 the message fades out.
constexpr std::int16_t message_calls = 35;
constexpr std::int16_t message_fade_calls = 16;
constexpr std::uint32_t message_fade_step = 0x800F2B88;
constexpr std::uint32_t message_scale = 0x800F2B8C;
constexpr std::uint32_t message_colour = 0x800F2B54;
constexpr std::uint32_t message_style = 6;
// Table of word pointers indexed by item type id. A nonzero entry holds, at +8, a pointer to an
// array of text pointers indexed by the word at text_variant.
constexpr std::uint32_t type_entries = 0x8010BAC8;
constexpr std::uint32_t type_texts = 0x08;  // of the type entry: one text per text variant
constexpr std::uint32_t text_variant = 0x800FFE00;

// Raw f32 bits, passed unchanged as the x scale, y scale and alpha of hud_draw_time.
constexpr std::uint32_t time_scale = 0x800F2BB4;
constexpr std::int32_t no_item = -1;

// Per-call values gathered once so the helpers do not reread them. selection is the pointer held
// at op::selection of the player record, and layout comes from hud::layout_entry.
struct Overlay {
    std::uint32_t player;
    std::uint32_t view_record;
    std::uint32_t selection;
    hud::View view;
    std::uint32_t layout;
};

// row is a copy, so the caller's icon position is left unchanged. An active timer moves the row up
// by its step even while its icon blinks off, which keeps the icons below it in place.
void draw_timed_icons(std::uint8_t* rdram, MipsContext* ctx, const Overlay& o, hud::Position row) {
    for (std::size_t i = 0; i < timed_icons.size(); ++i) {
        const TimedIcon& icon = timed_icons[i];
        const float timer = vexo::load_f32(rdram, o.player + op::item_timers + op::item_timer_stride * i);
        // Written as !(timer > 0) so that a NaN timer is skipped as well as zero or negative ones.
        if (!(timer > 0.0f)) continue;
        row.y -= vexo::load_f32(rdram, icon.step);
        // The blink only applies once the timer is at or below its limit. Example: timer 13.5
        // truncates to 13, and 13 % 8 = 5 >= 4, so the icon is hidden; timer 9.2 gives 1, so it is
        // shown.
        const bool blink_off = timer <= vexo::load_f32(rdram, icon.limit) && abi::truncate_to_s32(timer) % 8 >= 4;
        if (blink_off) continue;
        const float scale = vexo::load_f32(rdram, icon.scale);
        hud::draw_image(rdram, ctx, icon.image, 0, row, scale, scale);
    }
}

// The single scale is passed as both x scale and y scale, followed by the alpha factor and a
// trailing 0.
void draw_number_left(std::uint8_t* rdram, MipsContext* ctx, std::int32_t value, hud::Position at, float scale,
                      float alpha_factor) {
    const std::uint32_t g = hud::bits(scale);
    abi::call(rdram, ctx, hud_draw_number_left,
              {static_cast<std::uint32_t>(value), hud::bits(at.x), hud::bits(at.y), g, g, hud::bits(alpha_factor), 0});
}

// The message with the item type's text, fading over its last calls.
void draw_item_message(std::uint8_t* rdram, MipsContext* ctx, const Overlay& o, std::int32_t type, float g) {
    // The last type is stored on every call, so any change, including a change to no_item,
    // restarts the timer at 35. With no_item the function returns before drawing or decrementing.
    const std::uint32_t p = o.player;
    if (type != vexo::load_s32(rdram, p + op::last_item_type)) {
        vexo::store_u16(rdram, p + op::item_message_timer, static_cast<std::uint16_t>(message_calls));
    }
    vexo::store_u32(rdram, p + op::last_item_type, static_cast<std::uint32_t>(type));
    const std::int16_t timer = vexo::load_s16(rdram, p + op::item_message_timer);
    if (type == no_item || timer <= 0) return;
    // type is non-negative here because no_item has already returned. A zero entry or a zero text
    // array draws nothing and leaves the timer unchanged.
    const std::uint32_t entry = vexo::load_u32(rdram, type_entries + 4 * static_cast<std::uint32_t>(type));
    const std::uint32_t texts = entry != 0 ? vexo::load_u32(rdram, entry + type_texts) : 0;
    if (texts == 0) return;
    const std::uint32_t text = vexo::load_u32(rdram, texts + 4 * vexo::load_u32(rdram, text_variant));
    // In the last 15 calls alpha is timer * fade step (timer 8 gives 8 * step); before that it is
    // the number scale g. It is then clamped to [0, m], and m is also the text scale.
    const float alpha = timer < message_fade_calls ? static_cast<float>(timer) * vexo::load_f32(rdram, message_fade_step) : g;
    const float m = vexo::load_f32(rdram, message_scale);
    const float factor = alpha <= 0.0f ? 0.0f : (alpha >= m ? m : alpha);
    const hud::Position at = hud::layout_position(rdram, o.layout, message_element, o.view);
    abi::call(rdram, ctx, gfx2d_draw_text,
              {text, message_style, hud::bits(at.x), hud::bits(at.y), hud::bits(m), hud::bits(m), hud::bits(factor),
               hud::bits(0.0f), message_colour});
    // The decrement comes after the draw, and timer is at least 1 here, so the stored halfword
    // stops at 0.
    vexo::store_u16(rdram, p + op::item_message_timer, static_cast<std::uint16_t>(timer - 1));
}

// Reached only when the player's value is positive. The kind icon and its count appear only when
// the type's info record gave a kind.
void draw_item_block(std::uint8_t* rdram, MipsContext* ctx, const Overlay& o, std::int32_t type, std::int32_t kind,
                     std::int32_t value) {
    abi::call(rdram, ctx, gfx2d_begin_cached, {255});
    const hud::Position icon_at = hud::layout_position(rdram, o.layout, item_icon_element, o.view);
    const float icon_scale = vexo::load_f32(rdram, item_icon_scale);
    hud::draw_image(rdram, ctx, item_icon, 0, icon_at, icon_scale, icon_scale);
    draw_timed_icons(rdram, ctx, o, icon_at);
    // The number scale g is reused as the kind icon's scale, the count's scale and alpha, and the
    // message's full alpha.
    const float g = vexo::load_f32(rdram, number_scale);
    draw_number_left(rdram, ctx, value, hud::layout_position(rdram, o.layout, value_element, o.view), g,
                     vexo::load_f32(rdram, value_alpha));
    if (kind != no_item) {
        const auto count = static_cast<std::int32_t>(
            abi::call(rdram, ctx, obj_type_short, {o.player, static_cast<std::uint32_t>(type)}));
        abi::call(rdram, ctx, gfx2d_begin_cached, {255});
        const auto image = static_cast<std::uint32_t>(
            static_cast<std::int32_t>(vexo::load_s16(rdram, kind_icons + kind_icon_stride * static_cast<std::uint32_t>(kind))));
        hud::draw_image(rdram, ctx, image, 0, hud::layout_position(rdram, o.layout, kind_icon_element, o.view), g, g);
        draw_number_left(rdram, ctx, count, hud::layout_position(rdram, o.layout, count_element, o.view), g, g);
    }
    // The message is drawn last, after both numbers.
    draw_item_message(rdram, ctx, o, type, g);
}

// Arms the animated icon from the selection record's event flag, as each mode wants it.
void arm_icon(std::uint8_t* rdram, const Overlay& o, std::uint32_t mode) {
    const std::uint32_t p = o.player;
    const bool event = vexo::load_u8(rdram, o.selection + sel::event_flag) != 0;
    const bool highlight = vexo::load_u8(rdram, o.selection + sel::highlight) != 0;
    if (event) vexo::store_u8(rdram, o.selection + sel::event_flag, 0);
    switch (mode) {
        case 1:
        case 8:
            if (event) vexo::store_u32(rdram, p + op::icon_loops, 5);
            break;
        case 2:
            if (event) vexo::store_u32(rdram, p + op::icon_blink, 30);
            if (highlight) vexo::store_u32(rdram, p + op::icon_loops, 1);
            break;
        case 3:
            if (event) vexo::store_u32(rdram, p + op::icon_loops, 7);
            break;
        case 4:
            if (highlight) vexo::store_u32(rdram, p + op::icon_loops, 1);
            break;
        case 6:
            if (event) vexo::store_u32(rdram, p + op::icon_blink, 30);
            // Mode 6 rewrites the icon frame on every call, one below the selection record's frame
            // source.
            vexo::store_u32(rdram, p + op::icon_frame, vexo::load_u32(rdram, o.selection + sel::frame_source) - 1);
            break;
        default:
            break;
    }
}

// Modes 5 and 7 hand the whole element to their own routines and pass a2 and a3 on. Modes 1 to 4,
// 6 and 8 arm and draw the animated icon. Any other mode, 0 included, draws nothing.
void draw_mode_element(std::uint8_t* rdram, MipsContext* ctx, const Overlay& o, std::uint32_t a2, std::uint32_t a3) {
    const std::uint32_t mode = vexo::load_u32(rdram, front_records::game_mode_word);
    const std::uint32_t p = o.player;
    switch (mode) {
        case 5:
            abi::call(rdram, ctx, hud_draw_score_marker, {p, o.view_record, a2, a3});
            return;
        case 7:
            abi::call(rdram, ctx, hud_draw_team_panel, {p, o.view_record, a2, a3});
            return;
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
        case 8:
            break;
        default:
            return;
    }
    arm_icon(rdram, o, mode);
    abi::call(rdram, ctx, hud_draw_anim_icon, {p, o.view_record});
    const std::uint32_t own = hud::own_id(rdram, p);
    // Mode 4 shows the own score through hud_draw_time at score_element. The other icon modes show
    // the score with the own lead.
    if (mode == 4) {
        const hud::Position at = hud::layout_position(rdram, o.layout, score_element, o.view);
        const std::uint32_t s = vexo::load_u32(rdram, time_scale);
        abi::call(rdram, ctx, hud_draw_time,
                  {static_cast<std::uint32_t>(hud::score_of(rdram, own)), hud::bits(at.x), hud::bits(at.y), s, s, s});
        return;
    }
    abi::call(rdram, ctx, hud_draw_score_lead,
              {p, o.view_record, a2, a3, static_cast<std::uint32_t>(hud::own_lead(rdram, own))});
}

}  // namespace

// a0 player record, a1 view record, a2 and a3 horizontal and vertical scale (passed on).
GAME_FUNCTION(hud_draw) {
    const std::uint32_t p = vexo::arg_u32(ctx, 0);
    const std::uint32_t v = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    const auto type = vexo::load_s32(rdram, p + op::item_type);
    // Type records exist for the ids 0 to 26 only; -1 (no item) has none.
    const std::uint32_t info =
        type == no_item ? 0 : abi::call(rdram, ctx, obj_type_info, {static_cast<std::uint32_t>(type)});
    // The kind is the signed first byte of the type's info record, or -1 when there is no item or
    // no record.
    const std::int32_t kind = info != 0 ? vexo::load_s8(rdram, info) : no_item;
    // Rounds the raw value up to whole units of 256. Raw 0 gives 0, raw 1 gives 1, and raw 0x101
    // gives 0x200 >> 8 = 2. The addition is unsigned and the shift arithmetic after the signed
    // cast.
    const std::int32_t value =
        static_cast<std::int32_t>(vexo::load_u32(rdram, p + op::value) + 0xFFu) >> 8;
    const Overlay o{p, v, vexo::load_u32(rdram, p + op::selection), hud::view_at(rdram, v), hud::layout_entry(rdram, ctx, p)};
    // With a value of 0 or less the item block, including its message and its timers, is not drawn
    // at all.
    if (value > 0) draw_item_block(rdram, ctx, o, type, kind, value);
    draw_mode_element(rdram, ctx, o, a2, a3);
    // The mode element is drawn before this check. A nonzero no_panels_byte suppresses only the
    // three panels below.
    if (vexo::load_u8(rdram, hud::no_panels_byte) != 0) return;
    // The panels are exclusive. The notice panel wins when the selection's notice flag is set and
    // the player's notice_panel_off byte is clear. Otherwise the scoreboard shows when the value
    // is below 1, and the edge markers show when it is 1 or more.
    const bool notice = vexo::load_u8(rdram, o.selection + sel::notice_flag) != 0 &&
                        vexo::load_u8(rdram, p + op::notice_panel_off) == 0;
    if (notice) {
        abi::call(rdram, ctx, hud_draw_notice_panel, {p, v, a2, a3});
    } else if (value < 1) {
        abi::call(rdram, ctx, hud_draw_scoreboard, {p, v, a2, a3});
    } else {
        abi::call(rdram, ctx, hud_draw_edge_markers, {p, v});
    }
}

}  // namespace game
