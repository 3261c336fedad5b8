// The view side of a player record: the reset of its motion, view and zoom fields when a
// player is set up or comes back, the zoom with its toggle and adjust buttons, and the
// overlay model that rises into the view while zoomed and is drawn in front of everything.

#include <cstdint>

#include "../core/display_list_writer.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/type_descriptors.hpp"
#include "../world/type_records.hpp"
#include "game/functions.hpp"
#include "overlay_record.hpp"
#include "player_globals.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::bits;
using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s16;
using vexo::load_s32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_f32;
using vexo::store_u32;
namespace ov = overlay_record;

// Multiplied by ov::matrix_size in bigrec_overlay_draw to choose which of the overlay's matrix
// slots receives this draw's fixed-point matrix.
constexpr std::uint32_t frame_parity = 0x80104E6C;
// Its remainder by readout_modulus is row 3 of the one-player readout.
constexpr std::uint32_t frame_counter = 0x80104E70;
// The screen width and height divide the view's width and height, giving the readout's scale
// factors.
constexpr std::uint32_t screen_width = 0x801149E0;
constexpr std::uint32_t screen_height = 0x801149E4;
constexpr std::uint32_t draw_mode_byte = 0x801659B8;
constexpr std::uint32_t zoom_notice = 0x801647F8;  // set to 2 when zoom turns on in the one-player game
// A bit word that bigrec_reset_fields tests against option_no_flash, option_lowered and
// option_zoomed.
constexpr std::uint32_t start_options = 0x8015AD24;
constexpr std::uint32_t start_zoom = 0x8015B094;       // f32
constexpr std::uint32_t start_value_66c = 0x8015AD28;  // f32
constexpr std::uint32_t light_word = 0x80103A50;
constexpr std::uint32_t light_floats = 0x80103A54;  // four floats
constexpr std::uint32_t depth_fill_target = 0x8013D8C0;
constexpr std::uint32_t model_state = 0x80103310;
constexpr std::uint32_t wide_column_scale = 0x8010A478;  // f32 bits, used as they stand

// A record with a nonzero ai_driven word reads this block. Any other record reads player_inputs
// plus player_input_size times its player_index. For example, index 2 reads 0x80131ED0 + 0x448 =
// 0x80132318.
constexpr std::uint32_t computer_input = 0x80132990;
constexpr std::uint32_t player_inputs = 0x80131ED0;
constexpr std::uint32_t player_input_size = 0x224;

// Cartridge constants.
constexpr std::uint32_t limit_kind10_multi = 0x800FD810, limit_kind10_single = 0x800FD814;
// bigrec_zoom_update picks the limit by the record's kind and the mode. Kinds 10 and 13 each have
// a multiplayer and a one-player value, and every other kind reads limit_other.
constexpr std::uint32_t limit_kind13_multi = 0x800FD818, limit_kind13_single = 0x800FD81C;
constexpr std::uint32_t limit_other = 0x800FD820;
// The in-step is added to the target and capped at the limit. The out-step is subtracted and
// floored at zoom_least.
constexpr std::uint32_t zoom_in_step = 0x800FD824, zoom_out_step = 0x800FD828, zoom_least = 0x800FD82C;
// Once the target is 0, a zoom below this value is set straight to 0 instead of being approached
// further.
constexpr std::uint32_t zoom_snap = 0x800FD830;
// These reset values are used only when start_options has option_zoomed, except reset_sway, which
// is always used.
constexpr std::uint32_t reset_sway = 0x800FD860, reset_aim_w = 0x800FD864, reset_limit = 0x800FD868;
constexpr std::uint32_t reset_timer = 0x800FD86C, reset_turn = 0x800FD870, reset_depth = 0x800FD874;
// Written into the overlay's turn on every step unless the current overlay is the swinging one.
constexpr std::uint32_t steady_turn = 0x800FD6F0;
constexpr std::uint32_t rise_time = 0x800FD6F8;  // f64
// The timer jumps to this value when the rise completes.
constexpr std::uint32_t shown_timer = 0x800FD700;
// Coefficients for curve(); the single-player swinging overlay's depth while rising.
constexpr std::uint32_t swing_rise[4] = {0x800FD708, 0x800FD710, 0x800FD718, 0x800FD720};  // f64
constexpr std::uint32_t swing_rise_turn = 0x800FD728;
constexpr std::uint32_t swing_fall[4] = {0x800FD730, 0x800FD738, 0x800FD740, 0x800FD748};  // f64
constexpr std::uint32_t swing_fall_turn = 0x800FD750;
// Only three coefficients are used, in c2 * (c1 - c0 * t), so the tilt is linear in the timer.
constexpr std::uint32_t tilt_curve[3] = {0x800FD758, 0x800FD760, 0x800FD768};  // f64
constexpr std::uint32_t light_level = 0x800FD770;
constexpr std::uint32_t wide_row_scale = 0x800FD774;
// Chosen by the video mode word: 1 gives set 0, 2 gives set 1, and any other value gives set 2.
// Each set holds doubles at 0, 8, 0x10 and 0x18 for the x curve, then f32 words at 0x20 (first row
// y) and 0x24 (row step).
constexpr std::uint32_t readout_sets[3] = {0x800FD778, 0x800FD7A0, 0x800FD7C8};
// Rows 0 to 6 pass the three words of set a to the number draw, and rows 7 and 8 pass those of set
// b.
constexpr std::uint32_t readout_glyph_a[3] = {0x800FD7F0, 0x800FD7F4, 0x800FD7F8};
constexpr std::uint32_t readout_glyph_b[3] = {0x800FD804, 0x800FD808, 0x800FD80C};
constexpr std::uint32_t readout_heading_scale = 0x800FD7FC, readout_angle_scale = 0x800FD800;

// The toggle counts only when its bit is both held and new in the same frame. The adjust bit must
// be held for the in and out bits to act.
constexpr std::uint32_t button_toggle = 0x100;
constexpr std::uint32_t button_adjust = 0x10;
constexpr std::uint32_t button_in = 0x8;
constexpr std::uint32_t button_out = 0x4;
constexpr std::uint32_t toggle_sound = 3322;
constexpr std::uint32_t option_no_flash = 0x1, option_lowered = 0x2, option_zoomed = 0x4;
constexpr std::uint32_t lowered_state_flag = 0x80;
constexpr std::int32_t kind_long = 10, kind_scope = 13;
// Any row passed through mod_readout is a remainder of division by 9999, so its size stays below
// 9999.
constexpr std::uint32_t readout_modulus = 9999;
constexpr std::int32_t readout_last_row = 2701;

// View record: the viewport in screen pixels.
constexpr std::uint32_t view_width = 0x29C, view_height = 0x2A0, view_left = 0x2A4, view_top = 0x2A8;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }
double f64(const std::uint8_t* rdram, std::uint32_t at) { return load_f64(rdram, at); }
// Any mode word other than mode_single counts as multiplayer, including mode_special_type.
bool multiplayer(const std::uint8_t* rdram) { return load_s32(rdram, player::mode_word) != player::mode_single; }

// The overlay id of a kind; a record without a valid kind has no overlay and no zoom.
std::int16_t overlay_id_of(const std::uint8_t* rdram, std::int32_t kind) {
    // Kinds outside the descriptor table give 0. bigrec_zoom_update treats any id below 1 as "no
    // overlay" and forces the zoom off.
    if (kind < 0 || kind >= type_desc::type_ids) return 0;
    const std::uint32_t d = load_u32(rdram, type_desc::descriptor_slot(static_cast<std::uint32_t>(kind)));
    return load_s16(rdram, d + type_desc::value_14);
}

// When the same id is requested again, the overlay is raised at once. A different id is only
// recorded, and bigrec_overlay_step swaps the model in once the overlay is hidden.
void request_overlay(std::uint8_t* rdram, std::uint32_t overlay, std::int32_t id) {
    if (load_s32(rdram, overlay + ov::requested_id) == id) store_u32(rdram, overlay + ov::state, ov::rising);
    store_u32(rdram, overlay + ov::requested_id, static_cast<std::uint32_t>(id));
}

// Hidden and falling are left as they are, so repeated calls on a lowering overlay change nothing.
// Rising and shown both turn into falling.
void lower_overlay(std::uint8_t* rdram, std::uint32_t overlay) {
    const std::int32_t state = load_s32(rdram, overlay + ov::state);
    if (state != ov::hidden && state != ov::falling) store_u32(rdram, overlay + ov::state, ov::falling);
}

// c3 + c2 * (c1 - c0 * t), formed in double.
float curve(const std::uint8_t* rdram, const std::uint32_t (&c)[4], float t) {
    // The formula is evaluated in double and narrowed once at the end.
    return static_cast<float>(f64(rdram, c[3]) + f64(rdram, c[2]) * (f64(rdram, c[1]) - f64(rdram, c[0]) * t));
}

float tilt_at(const std::uint8_t* rdram, float t) {
    return static_cast<float>(f64(rdram, tilt_curve[2]) * (f64(rdram, tilt_curve[1]) - f64(rdram, tilt_curve[0]) * t));
}

void zero_words(std::uint8_t* rdram, std::uint32_t record, std::initializer_list<std::uint32_t> offsets) {
    for (const std::uint32_t offset : offsets) store_u32(rdram, record + offset, 0);
}

// Writes `words` consecutive zero words; for example, 7 words clear 28 bytes.
void zero_run(std::uint8_t* rdram, std::uint32_t at, std::uint32_t words) {
    for (std::uint32_t i = 0; i < words; ++i) store_u32(rdram, at + 4 * i, 0);
}

std::int32_t magnitude(std::int32_t v) { return abi::abs_s32(v); }
std::int32_t mod_readout(std::int32_t v) { return abi::div_s32_unguarded(v, readout_modulus).remainder; }

// The column of nine numbers beside the overlay in the one-player game.
void draw_readout(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t overlay, std::uint32_t view) {
    // The readout shows values of the record obj_get_34 returns for bigrec::holder. Without one,
    // nothing is drawn.
    const std::uint32_t p = abi::call(rdram, ctx, obj_get_34, {bigrec::holder});
    if (p == 0) return;
    // Both factors map screen pixels to the view. For example, a 160-pixel-wide view on a
    // 320-pixel screen gives sx = 0.5.
    const float sx = f32(rdram, view + view_width) / static_cast<float>(load_s32(rdram, screen_width));
    const float sy = f32(rdram, view + view_height) / static_cast<float>(load_s32(rdram, screen_height));
    const auto video = static_cast<std::int32_t>(abi::call(rdram, ctx, video_mode_word, {}));
    const std::uint32_t set = readout_sets[video == 1 ? 0 : (video == 2 ? 1 : 2)];
    // The overlay timer feeds the x formula, so the column slides with the overlay as it rises and
    // falls.
    const double timer = f32(rdram, overlay + ov::timer);
    const auto x = static_cast<float>(
        (f64(rdram, set + 0x18) - f64(rdram, set + 0x10) * (f64(rdram, set + 8) - f64(rdram, set) * timer)) * sx);
    // Only the first row's y is scaled by sy. row_step is added to it unscaled for each row.
    float y = sy * f32(rdram, set + 0x20);
    const float row_step = f32(rdram, set + 0x24);

    auto truncated = [](float v) { return abi::truncate_to_s32(v); };
    std::int32_t rows[9];
    rows[0] = mod_readout(static_cast<std::int32_t>(abi::call(rdram, ctx, math_rand, {})));
    // The heading and pitch rows show magnitudes, while the zoom row keeps its sign.
    rows[1] = magnitude(truncated(f32(rdram, p + bigrec::heading) * f32(rdram, readout_heading_scale)));
    rows[2] = truncated(f32(rdram, p + bigrec::zoom) * f32(rdram, readout_angle_scale));
    rows[3] = mod_readout(load_s32(rdram, frame_counter));
    rows[4] = magnitude(truncated(f32(rdram, p + bigrec::view_pitch) * f32(rdram, readout_angle_scale)));
    rows[5] = rows[6] = 0;
    // Rows 5 and 6 stay 0 unless quad_ready holds a record. In that case they are the first and
    // third coordinates of its position, reduced and made positive.
    if (const std::uint32_t hit = load_u32(rdram, p + bigrec::quad_ready); hit != 0) {
        rows[5] = magnitude(mod_readout(truncated(f32(rdram, hit + bigrec::pos))));
        rows[6] = magnitude(mod_readout(truncated(f32(rdram, hit + bigrec::pos + 8))));
    }
    const std::uint32_t kind = load_u32(rdram, p + bigrec::restored_type);
    // Row 7 is the restored kind multiplied by obj_type_short's result, taken as a 32-bit product.
    rows[7] = static_cast<std::int32_t>(kind * abi::call(rdram, ctx, obj_type_short, {p, kind}));
    rows[8] = readout_last_row;

    for (unsigned row = 0; row < 9; ++row) {
        // Each row is drawn at the same x, with y advanced by row_step after every row.
        const std::uint32_t(&glyph)[3] = row < 7 ? readout_glyph_a : readout_glyph_b;
        abi::call(rdram, ctx, hud_draw_number_left,
                  {static_cast<std::uint32_t>(rows[row]), bits(x), bits(y), load_u32(rdram, glyph[0]),
                   load_u32(rdram, glyph[1]), load_u32(rdram, glyph[2]), 4});
        y += row_step;
    }
}

}  // namespace

// a0 overlay record (a1, the player record, is not read).
GAME_FUNCTION(bigrec_overlay_step) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    const std::int32_t current = load_s32(rdram, e + ov::current_id);
    // Only the swinging overlay keeps a turn of its own. Every other overlay is reset to
    // steady_turn on each step.
    if (current != ov::swinging_id) store_u32(rdram, e + ov::turn, load_u32(rdram, steady_turn));

    const std::int32_t requested = load_s32(rdram, e + ov::requested_id);
    // A new request takes effect only while the overlay is hidden, so the model never changes
    // while it is visible. bigrec_zoom_update lowers the overlay first.
    if (requested != current && load_s32(rdram, e + ov::state) == ov::hidden) {
        const auto index = static_cast<std::int32_t>(
            abi::call(rdram, ctx, scene_find_id, {player::world_record, static_cast<std::uint32_t>(requested)}));
        // When the id is not found, the model is cleared but state and current_id stay as they
        // were, so the lookup repeats on the next step.
        if (index == -1) {
            store_u32(rdram, e + ov::model, 0);
        } else {
            store_u32(
                rdram, e + ov::model,
                abi::call(rdram, ctx, scene_table58_entry, {player::world_record, static_cast<std::uint32_t>(index)}));
            store_u32(rdram, e + ov::state, ov::rising);
            store_u32(rdram, e + ov::current_id, static_cast<std::uint32_t>(requested));
        }
    }

    // Read again because the swap above may have changed current_id.
    const bool swinging = load_s32(rdram, e + ov::current_id) == ov::swinging_id;
    const float dt = f32(rdram, player::frame_time);
    switch (load_s32(rdram, e + ov::state)) {
        case ov::rising: {
            float t = f32(rdram, e + ov::timer) + dt;
            // The comparison is made in double against rise_time. Reaching it ends the rise and
            // sets the timer to shown_timer rather than leaving it at the overshoot.
            if (t >= f64(rdram, rise_time)) {
                store_u32(rdram, e + ov::state, ov::shown);
                t = f32(rdram, shown_timer);
            }
            store_f32(rdram, e + ov::timer, t);
            // A non-swinging overlay tilts along tilt_at. In multiplayer, a swinging overlay stays
            // flat and unturned. In the one-player game it is flat, turned by swing_rise_turn, and
            // its depth follows the swing_rise curve.
            if (!swinging) {
                store_f32(rdram, e + ov::tilt, tilt_at(rdram, t));
            } else if (multiplayer(rdram)) {
                store_f32(rdram, e + ov::turn, 0.0f);
                store_f32(rdram, e + ov::tilt, 0.0f);
            } else {
                store_f32(rdram, e + ov::tilt, 0.0f);
                store_u32(rdram, e + ov::turn, load_u32(rdram, swing_rise_turn));
                store_f32(rdram, e + ov::position + 8, curve(rdram, swing_rise, t));
            }
            break;
        }
        case ov::falling: {
            float t = f32(rdram, e + ov::timer) - dt;
            // The timer is clamped at 0, and reaching it hides the overlay. Only then can
            // bigrec_overlay_step swap in a pending request.
            if (t <= 0.0f) {
                store_u32(rdram, e + ov::state, ov::hidden);
                t = 0.0f;
            }
            store_f32(rdram, e + ov::timer, t);
            if (!swinging) {
                store_f32(rdram, e + ov::tilt, tilt_at(rdram, t));
            } else if (multiplayer(rdram)) {
                store_f32(rdram, e + ov::turn, 0.0f);
            } else {
                store_u32(rdram, e + ov::turn, load_u32(rdram, swing_fall_turn));
                store_f32(rdram, e + ov::position + 8, curve(rdram, swing_fall, t));
            }
            break;
        }
        // Shown and hidden overlays keep their timer and pose.
        default:
            break;
    }
}

// a0 overlay record, a1 view record.
GAME_FUNCTION(bigrec_overlay_draw) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    const std::uint32_t view = vexo::arg_u32(ctx, 1);
    // The cache reset happens before the early return, so it runs on every call.
    abi::call(rdram, ctx, gfx_cache_reset, {});
    // Nothing is drawn without a model or while the state word is 0.
    if (load_u32(rdram, e + ov::model) == 0 || load_u32(rdram, e + ov::state) == 0) return;

    // Dither and alpha override are set for the overlay and restored to 0x40 and override 0 at the
    // end. The early return above comes before either change.
    abi::call(rdram, ctx, gfx_set_rgb_dither, {0xC0});
    abi::call(rdram, ctx, gfx_set_alpha_override, {1, 32});
    dl::append(rdram, 0xE3000C00, 0x00080000);  // perspective texturing
    dl::append(rdram, 0xE3001201, 0x00002000);  // bilinear filtering
    // The light word is cleared and all four light floats take the same level.
    store_u32(rdram, light_word, 0);
    for (std::uint32_t i = 0; i < 4; ++i) store_u32(rdram, light_floats + 4 * i, load_u32(rdram, light_level));

    const float width = f32(rdram, view + view_width), height = f32(rdram, view + view_height);
    const float left = f32(rdram, view + view_left), top = f32(rdram, view + view_top);
    auto word = [](float v) { return static_cast<std::uint32_t>(abi::truncate_to_s32(v)); };
    // Fills the depth target over the view rectangle, truncated to whole pixels, so the overlay
    // drawn next is not hidden by scene depth.
    abi::call(rdram, ctx, frame_fill_dl,
              {depth_fill_target, word(left), word(left + width), word(top), word(top + height), 0});

    {
        // Holds two float matrices on the MIPS stack. The frame is released at the end of this
        // block, before the 2D pass.
        abi::StackFrame frame(ctx, 2 * ov::matrix_size);
        const std::uint32_t m = frame.at(0), m2 = frame.at(ov::matrix_size);
        auto w = [&](std::uint32_t offset) { return load_u32(rdram, e + offset); };
        // The order is scale, then turn about y, then tilt about x, then translate, then swap rows
        // y and z. Reordering these calls changes the pose.
        abi::call(rdram, ctx, math_mtx_scale, {m, w(ov::scale), w(ov::scale + 4), w(ov::scale + 8)});
        abi::call(rdram, ctx, math_mtx_postrotate_y, {m, w(ov::turn)});
        abi::call(rdram, ctx, math_mtx_postrotate_x, {m, w(ov::tilt)});
        abi::call(rdram, ctx, math_mtx_translate, {m, w(ov::position), w(ov::position + 4), w(ov::position + 8)});
        abi::call(rdram, ctx, math_mtx_swap_rows_yz, {m});
        // The copy is widened only in video mode 2, and only the copy is converted and drawn.
        abi::call(rdram, ctx, math_mtx_copy, {m2, m});
        if (abi::call(rdram, ctx, video_mode_word, {}) == 2) {
            const std::uint32_t row = load_u32(rdram, wide_row_scale);
            abi::call(rdram, ctx, math_mtx_scale_columns, {m2, load_u32(rdram, wide_column_scale), row, row});
        }
        // The fixed-point matrix is written into the overlay record itself, at the slot chosen by
        // frame_parity, and that slot is passed to the model draw.
        const std::uint32_t fixed = e + ov::matrices + ov::matrix_size * load_u32(rdram, frame_parity);
        abi::call(rdram, ctx, math_mtx_f2l, {m2, fixed});

        abi::call(rdram, ctx, gfx_state_clear, {});
        abi::call(rdram, ctx, gfx_draw_model_set1, {load_u32(rdram, e + ov::model), fixed, model_state, 0, 0});
        abi::call(rdram, ctx, gfx_draw_model_pair, {});
    }
    abi::call(rdram, ctx, gfx2d_begin, {load_u8(rdram, draw_mode_byte)});
    // The number column is drawn only in the one-player game, after the 2D pass begins.
    if (!multiplayer(rdram)) draw_readout(rdram, ctx, e, view);

    abi::call(rdram, ctx, gfx_set_rgb_dither, {0x40});
    abi::call(rdram, ctx, gfx_set_alpha_override, {0, 32});
}

// a0 player record.
GAME_FUNCTION(bigrec_zoom_update) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t overlay = record + bigrec::overlay;
    const bool multi = multiplayer(rdram);
    const std::int32_t kind = load_s32(rdram, record + bigrec::cur_kind);
    std::uint32_t limit_at = limit_other;
    if (kind == kind_long) limit_at = multi ? limit_kind10_multi : limit_kind10_single;
    if (kind == kind_scope) limit_at = multi ? limit_kind13_multi : limit_kind13_single;
    const float limit = f32(rdram, limit_at);
    // zoom_limit is refreshed on every call, so a change of kind takes effect on the next frame.
    store_f32(rdram, record + bigrec::zoom_limit, limit);

    const std::int16_t overlay_id = overlay_id_of(rdram, kind);
    const std::uint32_t sel = load_u32(rdram, record + bigrec::sel);
    const bool zoomed = load_s32(rdram, record + bigrec::zoom_state) != 0;
    const bool held_special = load_s32(rdram, player::mode_word) == player::mode_special_type &&
                              load_u8(rdram, sel + player::sel::holds_special) != 0;
    // An invalid overlay id, or a zoom held while a special is held in special mode, switches the
    // zoom off. The sound plays only if it was on.
    if (overlay_id < 1 || (zoomed && held_special)) {
        if (zoomed) abi::call(rdram, ctx, snd_req_server_a_ex, {toggle_sound});
        store_u32(rdram, record + bigrec::zoom_state, 0);
        lower_overlay(rdram, overlay);
    } else if (!zoomed) {
        // While not zoomed, the overlay is lowered on every frame.
        lower_overlay(rdram, overlay);
    }

    float target = 0.0f;
    // With a zero value word, the target stays 0 and the zoom is approached back to 0.
    if (load_u32(rdram, record + bigrec::value) != 0) {
        const std::uint32_t held = load_u32(rdram, record + bigrec::buttons_held);
        const std::uint32_t pressed = load_u32(rdram, record + bigrec::buttons_new);
        if ((held & pressed & button_toggle) != 0) {
            if (load_u32(rdram, record + bigrec::zoom_state) == 0) {
                // Turning on requires an overlay id. In the one-player game it also sets
                // zoom_notice to 2, and the target starts at the limit.
                if (overlay_id != 0) {
                    if (!multi) store_u32(rdram, zoom_notice, 2);
                    store_u32(rdram, record + bigrec::zoom_state, 1);
                    abi::call(rdram, ctx, snd_req_server_a_ex, {toggle_sound});
                    store_f32(rdram, record + bigrec::zoom_target, limit);
                    request_overlay(rdram, overlay, overlay_id);
                }
            } else {
                store_u32(rdram, record + bigrec::zoom_state, 0);
                abi::call(rdram, ctx, snd_req_server_a_ex, {toggle_sound});
                lower_overlay(rdram, overlay);
            }
        }
        // zoom_state is 1 while zoomed and idle, and 2 on any frame the adjust buttons moved the
        // target.
        if (load_u32(rdram, record + bigrec::zoom_state) != 0) {
            target = f32(rdram, record + bigrec::zoom_target);
            store_u32(rdram, record + bigrec::zoom_state, 1);
            if ((held & button_adjust) != 0) {
                // The in and out steps may both apply in one frame, the in-step first. Clamping
                // happens after each.
                if ((held & button_in) != 0) {
                    target += f32(rdram, zoom_in_step);
                    if (target > limit) target = limit;
                    store_u32(rdram, record + bigrec::zoom_state, 2);
                }
                if ((held & button_out) != 0) {
                    target -= f32(rdram, zoom_out_step);
                    if (target < f32(rdram, zoom_least)) target = f32(rdram, zoom_least);
                    store_u32(rdram, record + bigrec::zoom_state, 2);
                }
            }
        }
    }

    // When not zoomed the stored target becomes 0, so turning the zoom on again starts from the
    // limit.
    store_f32(rdram, record + bigrec::zoom_target, target);
    // The step runs after this frame's requests and lowerings, so they act in the same frame.
    abi::call(rdram, ctx, bigrec_overlay_step, {overlay, record});
    // Moves the zoom toward the target through math_approach_ptr, with 0.5 as its last argument.
    abi::call(rdram, ctx, math_approach_ptr, {record + bigrec::zoom, bits(target), bits(0.5f)});
    if (target == 0.0f && f32(rdram, record + bigrec::zoom) < f32(rdram, zoom_snap))
        store_f32(rdram, record + bigrec::zoom, 0.0f);
}

// a0 player record.
GAME_FUNCTION(bigrec_reset_fields) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    // Chooses the input source described by computer_input and player_inputs, and rec_init_clear
    // is given that address together with the record's input field.
    const std::uint32_t input = load_u32(rdram, r + bigrec::ai_driven) != 0
                                    ? computer_input
                                    : player_inputs + player_input_size * load_u32(rdram, r + bigrec::player_index);
    abi::call(rdram, ctx, rec_init_clear, {r + bigrec::input, input});

    zero_words(rdram, r, {bigrec::forward_speed, bigrec::side_speed, bigrec::horizontal_speed, bigrec::vertical_speed});
    store_u32(rdram, r + bigrec::ground_contact, 1);
    zero_words(rdram, r,
               {bigrec::dash_forward, bigrec::dash_side, bigrec::dash_cooldown, bigrec::airborne_time,
                bigrec::speed_phase, bigrec::speed_phase + 4, bigrec::look_lock, bigrec::walk_lock,
                bigrec::timer_source, bigrec::timer_copy, bigrec::timer_limit, bigrec::timer_counter});
    // Clears seven consecutive words starting at view_pitch.
    zero_run(rdram, r + bigrec::view_pitch, 7);

    // obj_type_scaled_f8 answers in f0, which becomes the y component of the eye offset.
    abi::call(rdram, ctx, obj_type_scaled_f8, {r});
    store_f32(rdram, r + bigrec::eye_offset + 4, vexo::fpr_f32(ctx, 0));
    zero_words(rdram, r,
               {bigrec::eye_offset + 8, bigrec::view_word_df4, bigrec::view_word_df8, bigrec::view_word_dfc,
                bigrec::smoothed_value});
    // resting_sway and speed_factor both take the reset_sway value.
    store_u32(rdram, r + bigrec::resting_sway, load_u32(rdram, reset_sway));
    store_u32(rdram, r + bigrec::speed_factor, load_u32(rdram, reset_sway));

    // pending_pos starts as a word-by-word copy of the current position.
    for (std::uint32_t i = 0; i < math::vec3_bytes; i += 4)
        store_u32(rdram, r + bigrec::pending_pos + i, load_u32(rdram, r + bigrec::pos + i));
    zero_words(rdram, r,
               {bigrec::state_time, bigrec::word_cec, bigrec::step_distance, bigrec::spring_offset,
                bigrec::spring_negative, bigrec::spring_positive, bigrec::spring_target});
    const std::uint32_t type = load_u32(rdram, r + bigrec::type_rec);
    // A record without a type record gets a linked_size of 0.
    store_u32(rdram, r + bigrec::linked_size, type != 0 ? load_u32(rdram, type + type_record::kind11_factor_base) : 0);

    zero_words(rdram, r,
               {bigrec::marker2_vel + 8, bigrec::view_offset, bigrec::second_factor, bigrec::second_view_offset,
                bigrec::zoom, bigrec::zoom_target, bigrec::zoom_state, bigrec::word_ee4, bigrec::use_phase_time,
                bigrec::aim_word_eec, bigrec::word_ef0});
    // The marker ids are set to all ones, not zero.
    store_u32(rdram, r + bigrec::marker2_id, 0xFFFFFFFFu);
    zero_run(rdram, r + bigrec::marker2_pos, 5);
    zero_run(rdram, r + bigrec::aim_orient, 3);
    store_u32(rdram, r + bigrec::aim_orient + 12, load_u32(rdram, reset_aim_w));
    store_u32(rdram, r + bigrec::seen_target, 0);
    store_u32(rdram, r + bigrec::marker1_id, 0xFFFFFFFFu);
    zero_run(rdram, r + bigrec::marker1_pos, 6);

    // Called with the record as both arguments and 2 as the third. bigrec::player_state, read
    // below, is the state as it stands after this call.
    abi::call(rdram, ctx, bigrec_set_state, {r, r, 2});

    zero_words(rdram, r,
               {bigrec::linked_record, bigrec::word_fa0, bigrec::word_fa4, bigrec::word_fa8, bigrec::word_fb0,
                bigrec::float_db0});

    const std::uint32_t options = load_u32(rdram, start_options);
    // link_flag is 1 only when option_no_flash is set and link_flag_seen is still 0.
    store_u32(rdram, r + bigrec::link_flag,
              (options & option_no_flash) != 0 && load_u32(rdram, r + bigrec::link_flag_seen) == 0 ? 1 : 0);
    if ((options & option_lowered) != 0 && type != 0) {
        store_u32(rdram, r + bigrec::second_factor, 1);
        store_u32(rdram, r + bigrec::view_offset, load_u32(rdram, type + type_record::kind11_lowering_depth));
        const std::uint32_t state = load_u32(rdram, r + bigrec::player_state);
        // The word is looked up in the current state's table entry. When nonzero, it is the
        // address whose word gets lowered_state_flag ORed in.
        const std::uint32_t flags_at =
            load_u32(rdram, player::state_table + player::state_entry_size * state + player::state_flags_address);
        if (flags_at != 0) store_u32(rdram, flags_at, load_u32(rdram, flags_at) | lowered_state_flag);
    }
    // A start already zoomed requests the overlay and runs one step so the model is looked up. It
    // then overrides the rise: state shown, with timer, turn and depth set from the reset
    // constants and tilt at 0.
    if ((options & option_zoomed) != 0) {
        const std::uint32_t overlay = r + bigrec::overlay;
        store_u32(rdram, r + bigrec::zoom_state, 1);
        store_u32(rdram, r + bigrec::zoom, load_u32(rdram, start_zoom));
        store_u32(rdram, r + bigrec::zoom_target, load_u32(rdram, start_zoom));
        store_u32(rdram, r + bigrec::zoom_limit, load_u32(rdram, reset_limit));
        request_overlay(rdram, overlay, overlay_id_of(rdram, load_s32(rdram, r + bigrec::cur_kind)));
        abi::call(rdram, ctx, bigrec_overlay_step, {overlay, r});
        store_u32(rdram, overlay + ov::state, ov::shown);
        store_f32(rdram, overlay + ov::tilt, 0.0f);
        store_f32(rdram, overlay + ov::spare_a4, 0.0f);
        store_u32(rdram, overlay + ov::timer, load_u32(rdram, reset_timer));
        store_u32(rdram, overlay + ov::turn, load_u32(rdram, reset_turn));
        store_u32(rdram, overlay + ov::position + 8, load_u32(rdram, reset_depth));
    }
    store_u32(rdram, r + bigrec::start_value_66c, load_u32(rdram, start_value_66c));
}

}  // namespace game
