// The view child: an invisible object under a screen's root that now and then fires a burst of
// short-lived effects (a glow or a flicker on one of the screen's objects, or a swarm of image
// particles that wait, fade in while they fly, hold, fade out and remove themselves), and the
// effect kinds its bursts make.

#include <bit>
#include <cstdint>

#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "frontend_calls.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "ui_messages.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"
#include "widget_records.hpp"

namespace game {
namespace {

using frontend::random_between;

namespace ob = uiobj;
namespace vc = uiviewchild;
namespace pt = uiparticle;
namespace gl = uiglow;

using vexo::arg_u32;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Messages of the view child and its effects.
constexpr std::uint32_t msg_burst = 27;
// The set-up message carries a different parameter for each receiver: for the view child, a block
// of mode, duration and count words; for a glow or a flicker, the target object; for a particle,
// nothing.
constexpr std::uint32_t msg_setup = 29;
constexpr std::uint32_t msg_stop = 30;

// Handler addresses that ui_obj_create_handler binds to new objects; the view child's create case
// reads the id pair block passed with them.
constexpr std::uint32_t view_child_handler = 0x00416B64;
constexpr std::uint32_t particle_handler = 0x00416DB8;
constexpr std::uint32_t glow_handler = 0x00416130;
constexpr std::uint32_t flicker_handler = 0x00417494;

// Game data of the view child (f32 unless said).
constexpr std::uint32_t tag_text = 0x800F5150;
// One word is passed as both words of ui_obj_set_words_30 when the view child is created.
constexpr std::uint32_t view_size_word = 0x800F51D8;  // the word both relative sizes take
// Range of the random pause between bursts, drawn by next_pause.
constexpr std::uint32_t pause_low = 0x800F5154;
constexpr std::uint32_t pause_high = 0x800F5158;
// Range of the burst duration, used only when the requested duration is negative.
constexpr std::uint32_t duration_low = 0x800F51DC;
constexpr std::uint32_t duration_high = 0x800F51E0;

// Game data of the burst (f32 unless said).
constexpr std::uint32_t glow_arg_factor = 0x800F50BC;
constexpr std::uint32_t flicker_arg_factor = 0x800F50C0;
// Spacing between particle delays: duration divided by particle count, times this factor.
constexpr std::uint32_t spacing_factor = 0x800F50C4;
// A single game value with three uses: the extra move time of mode 3, the start y of a narrow
// rising particle, and the base from which depth shrinks a rising particle's scale.
constexpr std::uint32_t one = 0x800F50C8;  // the mode-3 extra time, rising start y, scale base
constexpr std::uint32_t spark_x_high = 0x800F50CC;
constexpr std::uint32_t spark_y_high = 0x800F50D0;
// Both coordinates of a circle point are offset from this one value, so the circle's centre lies
// on the diagonal x = y.
constexpr std::uint32_t centre = 0x800F50D8;  // f64
constexpr std::uint32_t arc_radius_low = 0x800F50E0;
constexpr std::uint32_t arc_radius_high = 0x800F50E4;
// Upper end of the random depth z that each particle draws; only mode 6 uses z, for its lift time
// and its scale.
constexpr std::uint32_t depth_high = 0x800F50E8;
// A particle waits i × spacing × a random factor from this range; because i counts down, the first
// particle made waits longest.
constexpr std::uint32_t delay_low = 0x800F50EC;
constexpr std::uint32_t delay_high = 0x800F50F0;
// Copied into every recipe; particle_create later clamps it.
constexpr std::uint32_t hold_factor = 0x800F50F4;
// If a draw from this range is not greater than the move time, the move time is replaced by a
// short random time, so a long burst duration is more likely to be replaced.
constexpr std::uint32_t long_test_low = 0x800F50F8;
constexpr std::uint32_t long_test_high = 0x800F50FC;
constexpr std::uint32_t short_time_low = 0x800F5100;
constexpr std::uint32_t short_time_high = 0x800F5104;
// Added to the move time of mode 4 only.
constexpr std::uint32_t arc_extra_time = 0x800F5108;
constexpr std::uint32_t spark_y_low = 0x800F510C;
// Mode 6 narrow move time = (z + one)² × move × this factor.
constexpr std::uint32_t rising_time_factor = 0x800F5110;
// Mode 6 wide particles share one angle for both ends, and the two ends lie on circles with radii
// from the inner and outer ranges.
constexpr std::uint32_t ring_angle_high = 0x800F5114;
constexpr std::uint32_t ring_inner_low = 0x800F5118;
constexpr std::uint32_t ring_inner_high = 0x800F511C;
constexpr std::uint32_t ring_outer_low = 0x800F5120;
constexpr std::uint32_t ring_outer_high = 0x800F5124;
// Mode 4 starts at a random angle and ends at that angle turned by sign × unit × q, each end on
// its own random radius.
constexpr std::uint32_t arc_angle_high = 0x800F5128;
constexpr std::uint32_t arc_turn_low = 0x800F512C;
constexpr std::uint32_t arc_turn_high = 0x800F5130;
constexpr std::uint32_t arc_turn_unit = 0x800F5138;  // f64
// Modes 3 and 5 use one random point for both start and end, so these particles stay in place and
// only fade.
constexpr std::uint32_t standing_high = 0x800F5140;
// Start frame for every mode but 5; particle_setup picks a random frame only when this is
// negative.
constexpr std::uint32_t first_frame = 0x800F5144;
// Image speed of mode 5, whose frames start at 0; other modes get speed 0.
constexpr std::uint32_t once_animation = 0x800F5148;
// Mode 6 scale = one − z² × this factor, so deeper particles draw smaller.
constexpr std::uint32_t scale_depth_factor = 0x800F514C;

// Game data of the particle (f32 unless said).
constexpr std::uint32_t move_low = 0x800F525C;
constexpr std::uint32_t move_high = 0x800F5260;
// The hold factor is compared in double against each test value, then replaced by the f32 floor or
// ceiling.
constexpr std::uint32_t hold_floor_test = 0x800F5268;  // f64
constexpr std::uint32_t hold_floor = 0x800F5270;
constexpr std::uint32_t hold_ceiling_test = 0x800F5278;  // f64
constexpr std::uint32_t hold_ceiling = 0x800F5280;
// Added to frames / speed to give the pass time of a play-once particle.
constexpr std::uint32_t pass_extra = 0x800F5284;
// Width and height a particle takes when its parent or its image has no size.
constexpr std::uint32_t fallback_size = 0x800F5288;
// The lowest wait before a particle starts fading in, even when its delay is zero.
constexpr std::uint32_t least_delay = 0x800F528C;
// Passed as the rate to both tween steps of a particle tick.
constexpr std::uint32_t step_rate = 0x800F5290;
// While flickering and fading, the particle's effective opacity is multiplied by a draw from this
// range on each draw.
constexpr std::uint32_t flicker_low = 0x800F5294;
constexpr std::uint32_t flicker_high = 0x800F5298;
// Lowest durations of the fade in, the hold and the fade out; the hold time is (hold_share − 2 ×
// hold) × move.
constexpr std::uint32_t least_fade_in = 0x800F529C;
constexpr std::uint32_t hold_share = 0x800F52A0;
constexpr std::uint32_t least_hold = 0x800F52A4;
constexpr std::uint32_t least_fade_out = 0x800F52A8;

// Game data of the glow and the flicker.
constexpr std::uint32_t glow_fade_age = 0x800F50B8;
// Life of a flicker object; each draw dims its target by a factor from the dim range.
constexpr std::uint32_t flicker_life_low = 0x800F5328;
constexpr std::uint32_t flicker_life_high = 0x800F532C;
constexpr std::uint32_t flicker_dim_low = 0x800F5330;
constexpr std::uint32_t flicker_dim_high = 0x800F5334;

// Screen width (s32) and x scale (f32), both used to turn an image's pixel size into a size
// relative to the parent.
constexpr std::uint32_t screen_width = 0x801149E0;  // s32
constexpr std::uint32_t screen_scale_x = 0x801149E8;
// Divisor of an image's height times the screen width; an image 111 high on a screen 640 wide
// gives 111 × 640 / 222 = 320 before that is divided by the parent height.
constexpr std::int32_t image_height_unit = 222;

// OR-ed into the view child's style word at create.
constexpr std::uint32_t style_no_layout = 0x400000;
// Mode 0 means draw from the bag; 1 and 2 act on a target object, 3 to 6 make particles, and any
// other non-zero mode makes a burst do nothing.
constexpr std::uint32_t mode_count = 6;
constexpr std::uint32_t mode_glow = 1;
constexpr std::uint32_t mode_flicker = 2;
constexpr std::uint32_t mode_sparks = 3;
constexpr std::uint32_t mode_arc = 4;
constexpr std::uint32_t mode_animated = 5;
constexpr std::uint32_t mode_rising = 6;
// The image is chosen per mode: 3440 for mode 6, a random one of 3410 to 3414 for mode 5, and 3430
// for modes 3 and 4.
constexpr std::int16_t rising_image = 3440;
constexpr std::int16_t spark_image = 3430;
constexpr std::int32_t animated_image_first = 3410;
constexpr std::int32_t animated_image_last = 3414;
constexpr std::int16_t glow_image = 3420;
// Base red, green and blue of a particle, each shifted by a random value from −20 to 20, so red
// and green land in 70..110 and blue in 120..160, all within a byte.
constexpr std::uint8_t particle_colour[3] = {90, 90, 140};
constexpr std::int32_t colour_spread = 20;
// Opacity at the end of a particle's fade in and at the start of its fade out.
constexpr float particle_peak = 0.6f;
// A glow's strength rises from 0 to 0.65 over 1.5; at the fade mark it is re-aimed at −0.01, so it
// drops below zero and the glow removes itself.
constexpr float glow_peak = 0.65f;
constexpr float glow_rise_time = 1.5f;
constexpr float glow_end = -0.01f;
constexpr float glow_rate = 1.0f;

using screen_helpers::bits;
std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return load_u32(rdram, addr); }
float f32(const std::uint8_t* rdram, std::uint32_t addr) { return load_f32(rdram, addr); }
// Returns b when a is not greater, so equal values and NaN in a give b.
float larger(float a, float b) { return a > b ? a : b; }

// Every handler fetches its local block through this on each message; no block address is kept
// between messages.
std::uint32_t local(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t size) {
    return abi::call(rdram, ctx, obj_local_data, {obj, size});
}

std::uint32_t send(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t msg, std::uint32_t param,
                   std::uint32_t extra) {
    return abi::call(rdram, ctx, obj_send_message, {obj, msg, param, extra});
}

// Both bounds are f32 words of the game's data, read at each call.
float random_in(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t low, std::uint32_t high) {
    return random_between(rdram, ctx, f32(rdram, low), f32(rdram, high));
}

// Callers use both bounds as reachable values, as in 0..count − 1 when picking from the bag.
std::int32_t random_int(std::uint8_t* rdram, MipsContext* ctx, std::int32_t low, std::int32_t high) {
    return static_cast<std::int32_t>(
        abi::call(rdram, ctx, rand_range, {static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(high)}));
}

bool random_bit(std::uint8_t* rdram, MipsContext* ctx) { return abi::call(rdram, ctx, rand_bit, {}) != 0; }

// The game's trig routines take their angle in FPR 12 and return in FPR 0, following the MIPS
// float convention, so the argument is set before the call and the result read after it.
float game_trig(std::uint8_t* rdram, MipsContext* ctx, MipsFunction fn, float angle) {
    vexo::set_fpr_f32(ctx, 12, angle);
    abi::call(rdram, ctx, fn, {});
    return vexo::fpr_f32(ctx, 0);
}

void mark_removed(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    abi::call(rdram, ctx, ui_obj_mark_removed, {obj});
}

// Burst effects are attached to the view child, so an empty child list means every effect of the
// last burst has removed itself.
bool has_child(const std::uint8_t* rdram, std::uint32_t obj) { return word(rdram, obj + ob::first_child) != 0; }

float next_pause(std::uint8_t* rdram, MipsContext* ctx) { return random_in(rdram, ctx, pause_low, pause_high); }

// A point on a circle about the centre, formed in double precision.
void circle_point(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t out, double radius, float angle) {
    // x = centre + r·cos a and y = centre + r·sin a, summed in double; angle 0 gives (centre + r,
    // centre).
    const double m0 = vexo::load_f64(rdram, centre);
    store_f32(rdram, out + 0, static_cast<float>(m0 + radius * game_trig(rdram, ctx, cosf, angle)));
    store_f32(rdram, out + 4, static_cast<float>(m0 + radius * game_trig(rdram, ctx, sinf, angle)));
}

// One particle of a burst, the counter i running n .. 1.
void burst_particle(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t view, std::uint32_t recipe, std::uint32_t mode,
                    float duration, float spacing, std::int32_t i, bool wide, bool reverse, std::int32_t k) {
    // Drawn for every mode, so each particle consumes one random draw even when z is never used.
    const float z = random_between(rdram, ctx, 0.0f, f32(rdram, depth_high));
    // The recipe block is shared by all the particles of a burst, so it is cleared each time; any
    // field left unwritten for this mode stays zero.
    for (std::uint32_t off = 0; off < pt::recipe_size; off += 4) store_u32(rdram, recipe + off, 0);
    // The move time starts as the burst duration and is adjusted by mode below.
    float move = duration;
    store_f32(rdram, recipe + pt::hold_factor, f32(rdram, hold_factor));
    // With a spacing of 0.25 and a random factor of 1, particle i = 4 waits 1.0 and i = 1 waits
    // 0.25.
    store_f32(rdram, recipe + pt::delay,
              static_cast<float>(i) * spacing * random_in(rdram, ctx, delay_low, delay_high));
    if (!(random_in(rdram, ctx, long_test_low, long_test_high) > move))
        move = random_in(rdram, ctx, short_time_low, short_time_high);
    // Only mode 5 plays its image once; particle_setup and the waiting timer then use the pass
    // time.
    store_u32(rdram, recipe + pt::play_once, mode == mode_animated ? 1 : 0);
    // Mode 3 also sets the flicker flag on about half its particles, one random bit each.
    if (mode == mode_sparks) {
        move += f32(rdram, one);
        store_u32(rdram, recipe + pt::flicker, random_bit(rdram, ctx) ? 1 : 0);
    } else if (mode == mode_arc) {
        move += f32(rdram, arc_extra_time);
    }

    const std::uint32_t start = recipe + pt::start_rect;
    const std::uint32_t end = recipe + pt::end_rect;
    // Narrow mode 6: the end is a random point, the start y is 'one', and the start x equals the
    // end x unless k < 3, in which case it is one of the two upper bounds; k is drawn once per
    // burst, so all of a burst's particles share that choice.
    if (mode == mode_rising && !wide) {
        const float ex = random_between(rdram, ctx, 0.0f, f32(rdram, spark_x_high));
        const float ey = random_in(rdram, ctx, spark_y_low, spark_y_high);
        store_f32(rdram, end + 0, ex);
        store_f32(rdram, end + 4, ey);
        store_f32(rdram, start + 4, f32(rdram, one));
        float sx = ex;
        if (k < 3) sx = f32(rdram, random_bit(rdram, ctx) ? spark_y_high : spark_x_high);
        store_f32(rdram, start + 0, sx);
        // The move time here builds on the value already chosen above, scaled by lift squared; z =
        // 0 gives move × one² × factor.
        const float lift = z + f32(rdram, one);
        move = lift * lift * move * f32(rdram, rising_time_factor);
    } else if (mode == mode_rising) {
        const float a = random_between(rdram, ctx, 0.0f, f32(rdram, ring_angle_high));
        const float r1 = random_in(rdram, ctx, ring_inner_low, ring_inner_high);
        const float r2 = random_in(rdram, ctx, ring_outer_low, ring_outer_high);
        circle_point(rdram, ctx, reverse ? end : start, r1, a);
        circle_point(rdram, ctx, reverse ? start : end, r2, a);
    } else if (mode == mode_arc) {
        const float a0 = random_between(rdram, ctx, 0.0f, f32(rdram, arc_angle_high));
        const float r1 = random_in(rdram, ctx, arc_radius_low, arc_radius_high);
        const float q = random_in(rdram, ctx, arc_turn_low, arc_turn_high);
        // The rand_sign result multiplies the turn, choosing its direction for this particle.
        const auto sign = static_cast<std::int32_t>(abi::call(rdram, ctx, rand_sign, {}));
        const auto a1 = static_cast<float>(a0 + sign * vexo::load_f64(rdram, arc_turn_unit) * q);
        const float r2 = random_in(rdram, ctx, arc_radius_low, arc_radius_high);
        circle_point(rdram, ctx, start, r1, a0);
        circle_point(rdram, ctx, end, r2, a1);
    } else {
        const float sx = random_between(rdram, ctx, 0.0f, f32(rdram, standing_high));
        const float sy = random_between(rdram, ctx, 0.0f, f32(rdram, standing_high));
        store_f32(rdram, start + 0, sx);
        store_f32(rdram, start + 4, sy);
        store_f32(rdram, end + 0, sx);
        store_f32(rdram, end + 4, sy);
    }
    // A move time of zero or less is replaced by a random one in particle_create.
    store_f32(rdram, recipe + pt::move_time, move);

    // The create message copies the recipe into the particle's own data, which is what lets the
    // next particle reuse the same block.
    const std::uint32_t p = abi::call(rdram, ctx, ui_particle_create, {recipe});
    std::int16_t image = spark_image;
    if (mode == mode_rising) image = rising_image;
    if (mode == mode_animated)
        image = static_cast<std::int16_t>(random_int(rdram, ctx, animated_image_first, animated_image_last));
    vexo::store_u16(rdram, p + ob::image, static_cast<std::uint16_t>(image));
    // Mode 5 animates from frame 0; the others hold a still frame at speed 0.
    store_f32(rdram, p + ob::image_frame, mode == mode_animated ? 0.0f : f32(rdram, first_frame));
    store_f32(rdram, p + ob::image_speed, mode == mode_animated ? f32(rdram, once_animation) : 0.0f);
    for (std::uint32_t c = 0; c < 3; ++c) {
        const std::int32_t v = particle_colour[c] + random_int(rdram, ctx, -colour_spread, colour_spread);
        vexo::store_u8(rdram, p + ob::colour + c, static_cast<std::uint8_t>(v));
    }
    // With scale_depth_factor f and z = 0.5, the scale is one − 0.25 f, used for both axes.
    if (mode == mode_rising) {
        const float scale = f32(rdram, one) - z * z * f32(rdram, scale_depth_factor);
        store_f32(rdram, p + ob::scale_x, scale);
        store_f32(rdram, p + ob::scale_y, scale);
    }
    // The particle is attached before its set-up because particle_setup reads the parent's width
    // and height to size the particle.
    abi::call(rdram, ctx, ui_obj_attach, {view, p});
    send(rdram, ctx, p, msg_setup, 0, 0);
}

// Mode 0 draws the modes from a bag of all six, so every mode comes once in six bursts.
std::uint32_t burst_mode(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t data) {
    // A non-zero stored mode is used for every burst; only mode 0 draws from the bag.
    const std::uint32_t mode = word(rdram, data + vc::mode);
    if (mode != 0) return mode;
    // When empty, the bag is refilled with 1..bag_size and six counted; a pick swaps the last live
    // slot into its place. Example: bag 1..6 with index 2 picks 3, the count drops to 5 and slot 2
    // gets 6.
    std::int32_t count = load_s32(rdram, data + vc::bag_count);
    if (count < 1) {
        for (std::uint32_t m = 0; m < vc::bag_size; ++m) store_u32(rdram, data + vc::bag + 4 * m, m + 1);
        count = static_cast<std::int32_t>(mode_count);
    }
    const auto i = static_cast<std::uint32_t>(random_int(rdram, ctx, 0, count - 1));
    const std::uint32_t picked = word(rdram, data + vc::bag + 4 * i);
    --count;
    store_u32(rdram, data + vc::bag_count, static_cast<std::uint32_t>(count));
    store_u32(rdram, data + vc::bag + 4 * i, word(rdram, data + vc::bag + 4 * static_cast<std::uint32_t>(count)));
    return picked;
}

void burst_target_effect(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t view, std::uint32_t data,
                         std::uint32_t mode) {
    // Nothing is made without ids, a first id, or a found target; the burst then leaves no child,
    // and the view child goes straight back to idle.
    const std::int32_t ids = load_s32(rdram, data + vc::id_count);
    const std::uint32_t first = word(rdram, data + vc::first_id);
    if (ids <= 0 || first == 0) return;
    // The target is the object whose id is first + r, looked up under the view child.
    const auto r = static_cast<std::uint32_t>(random_int(rdram, ctx, 0, ids - 1));
    const std::uint32_t target = abi::call(rdram, ctx, obj_find_by_id, {view, first + r});
    if (target == 0) return;
    const bool glow = mode == mode_glow;
    const float duration = f32(rdram, data + vc::duration);
    // The creation argument scales with the burst duration, using a different factor for a glow
    // than for a flicker.
    const std::int32_t arg = abi::truncate_to_s32(duration * f32(rdram, glow ? glow_arg_factor : flicker_arg_factor));
    const std::uint32_t effect = abi::call(rdram, ctx, ui_obj_create_handler,
                                           {0, glow ? glow_handler : flicker_handler, static_cast<std::uint32_t>(arg)});
    // Attached under the view child so that it counts as a burst child until it removes itself;
    // the set-up message then hands it the target.
    abi::call(rdram, ctx, ui_obj_attach, {view, effect});
    send(rdram, ctx, effect, msg_setup, target, 0);
}

}  // namespace

// a0 parent, a1 first id, a2 id count: v0 the new view child, put first among the parent's
// children.
GAME_FUNCTION(ui_view_child_create) {
    // The id pair lives on this stack frame only through the create call; the create case copies
    // both words into the local data.
    const std::uint32_t parent = arg_u32(ctx, 0);
    abi::StackFrame frame(ctx, vc::pair_size);
    const std::uint32_t pair = frame.at(0);
    store_u32(rdram, pair + vc::pair_first_id, arg_u32(ctx, 1));
    store_u32(rdram, pair + vc::pair_id_count, arg_u32(ctx, 2));
    const std::uint32_t obj = abi::call(rdram, ctx, ui_obj_create_handler, {0, view_child_handler, pair});
    // A parent of zero leaves the new object unattached.
    if (parent != 0) abi::call(rdram, ctx, ui_obj_attach_front, {parent, obj});
    vexo::return_s32(ctx, static_cast<std::int32_t>(obj));
}

// a0 view child, a1 duration (f32), a2 count: random modes from now on.
GAME_FUNCTION(ui_view_child_set) {
    // Mode 0 selects bag-drawn modes. The duration and count words pass through raw: a negative
    // duration means a random one per burst, and a negative count means 2 to 5 bursts.
    abi::call(rdram, ctx, ui_send_setup3, {arg_u32(ctx, 0), 0, arg_u32(ctx, 1), arg_u32(ctx, 2)});
}

// a0 object, a1..a3 the three words of a set-up message.
GAME_FUNCTION(ui_send_setup3) {
    // The three words sit on this frame while the message is sent, and the receiver's set-up case
    // reads them then.
    abi::StackFrame frame(ctx, vc::setup_size);
    const std::uint32_t words = frame.at(0);
    store_u32(rdram, words + vc::setup_mode, arg_u32(ctx, 1));
    store_u32(rdram, words + vc::setup_duration, arg_u32(ctx, 2));
    store_u32(rdram, words + vc::setup_count, arg_u32(ctx, 3));
    send(rdram, ctx, arg_u32(ctx, 0), msg_setup, words, 0);
}

// a0 object, a2 the word passed with the stop message.
GAME_FUNCTION(ui_send_stop) { send(rdram, ctx, arg_u32(ctx, 0), msg_stop, 0, arg_u32(ctx, 2)); }

// Any message left with a result of 0 is passed on to the default handler, so only a draw while
// idle bypasses it.
GAME_FUNCTION(ui_view_child_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    const std::uint32_t param = arg_u32(ctx, 2);
    const std::uint32_t extra = arg_u32(ctx, 3);
    std::uint32_t result = 0;
    switch (msg) {
        case uimsg::create: {
            const std::uint32_t data = local(rdram, ctx, obj, vc::size);
            // The tag text stays inside the local data whatever the game data holds.
            for (std::uint32_t i = 0; i < vc::size; ++i) {
                const std::uint8_t c = vexo::load_u8(rdram, tag_text + i);
                vexo::store_u8(rdram, data + vc::tag + i, c);
                if (c == 0) break;
            }
            // Marks the view child's style before it is sized from the game data word.
            store_u32(rdram, obj + ob::style, word(rdram, obj + ob::style) | style_no_layout);
            const std::uint32_t size = word(rdram, view_size_word);
            abi::call(rdram, ctx, ui_obj_set_words_30, {obj, size, size});
            // Creation parameter is the id pair block that ui_view_child_create built.
            store_u32(rdram, data + vc::first_id, word(rdram, param + vc::pair_first_id));
            store_u32(rdram, data + vc::id_count, word(rdram, param + vc::pair_id_count));
            // A new view child starts idle but has no timer running, so it makes no burst until a
            // set-up message starts its pause.
            store_u32(rdram, data + vc::idle, 1);
            break;
        }
        case msg_setup: {
            const std::uint32_t data = local(rdram, ctx, obj, vc::size);
            // The stop message also goes through the default handler before the pause timer is
            // set.
            send(rdram, ctx, obj, msg_stop, 0, 0);
            store_f32(rdram, obj + ob::timer, next_pause(rdram, ctx));
            const auto count = static_cast<std::int32_t>(word(rdram, param + vc::setup_count));
            store_u32(rdram, data + vc::mode, word(rdram, param + vc::setup_mode));
            store_u32(rdram, data + vc::duration_request, word(rdram, param + vc::setup_duration));
            store_u32(rdram, data + vc::count_request, static_cast<std::uint32_t>(count));
            // A negative count is replaced by 2 to 5 bursts; a count of 0 is stored as is.
            store_u32(rdram, data + vc::bursts_left,
                      static_cast<std::uint32_t>(count < 0 ? random_int(rdram, ctx, 2, 5) : count));
            break;
        }
        case msg_stop:
            store_f32(rdram, obj + ob::timer, 0.0f);
            break;
        case uimsg::timer_expired:
            // A timer expiry is ignored while effects of the last burst are still alive.
            if (word(rdram, local(rdram, ctx, obj, vc::size) + vc::idle) == 1) send(rdram, ctx, obj, msg_burst, 0, 0);
            break;
        case msg_burst: {
            const std::uint32_t data = local(rdram, ctx, obj, vc::size);
            float duration = f32(rdram, data + vc::duration_request);
            // A negative request draws a new random duration for each burst; the chosen value is
            // kept for ui_view_child_burst to read.
            if (duration < 0.0f) duration = random_in(rdram, ctx, duration_low, duration_high);
            store_f32(rdram, data + vc::duration, duration);
            abi::call(rdram, ctx, ui_view_child_burst, {obj});
            // A burst that made nothing leaves the view child idle, and the timer it sets brings
            // the next burst after the duration without counting one off.
            store_u32(rdram, data + vc::idle, has_child(rdram, obj) ? 0 : 1);
            store_f32(rdram, obj + ob::timer, duration);
            break;
        }
        case uimsg::tick: {
            const std::uint32_t data = local(rdram, ctx, obj, vc::size);
            // Runs once per burst when its last effect is gone. More than one left counts down and
            // schedules a pause; 1 goes to 0 with no new pause; at 0 each end schedules another
            // pause and the count stays 0; a negative count schedules nothing.
            if (word(rdram, data + vc::idle) == 0 && !has_child(rdram, obj)) {
                store_u32(rdram, data + vc::idle, 1);
                const std::int32_t left = load_s32(rdram, data + vc::bursts_left);
                if (left > 1) {
                    store_u32(rdram, data + vc::bursts_left, static_cast<std::uint32_t>(left - 1));
                    store_f32(rdram, obj + ob::timer, next_pause(rdram, ctx));
                } else if (left == 1) {
                    store_u32(rdram, data + vc::bursts_left, 0);
                } else if (left == 0) {
                    store_f32(rdram, obj + ob::timer, next_pause(rdram, ctx));
                }
            }
            break;
        }
        case uimsg::draw:
            // A result of 1 keeps the default handler from drawing the view child while it is
            // idle.
            if (word(rdram, local(rdram, ctx, obj, vc::size) + vc::idle) == 1) result = 1;
            break;
        default:
            break;
    }
    if (result == 0) result = abi::call(rdram, ctx, obj_default_handler, {obj, msg, param, extra});
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

// a0 view child: one burst of the next mode.
GAME_FUNCTION(ui_view_child_burst) {
    const std::uint32_t view = arg_u32(ctx, 0);
    const std::uint32_t data = local(rdram, ctx, view, vc::size);
    const std::uint32_t mode = burst_mode(rdram, ctx, data);
    if (mode == mode_glow || mode == mode_flicker) {
        burst_target_effect(rdram, ctx, view, data, mode);
        return;
    }
    // Mode 2 and below were handled above, so only modes 3 to 6 go on; any other mode returns
    // here.
    if (mode < mode_sparks || mode > mode_rising) return;
    bool wide = false;
    bool reverse = false;
    if (mode == mode_rising) {
        // A random value of 1 to 10 below 4 makes a mode 6 burst wide; only a wide burst draws the
        // reverse bit.
        wide = random_int(rdram, ctx, 1, 10) < 4;
        if (wide) reverse = random_bit(rdram, ctx);
    }
    const std::int32_t k = random_int(rdram, ctx, 1, 10);
    std::int32_t n = 0;
    // Particle counts: 10 to 20 for mode 6, 3 to 7 for mode 4, 2 to 5 for modes 3 and 5.
    if (mode == mode_rising)
        n = random_int(rdram, ctx, 10, 20);
    else if (mode == mode_arc)
        n = random_int(rdram, ctx, 3, 7);
    else
        n = random_int(rdram, ctx, 2, 5);
    const float duration = f32(rdram, data + vc::duration);
    // Duration 2.0 over 4 particles gives 0.5 × spacing_factor.
    const float spacing = duration / static_cast<float>(n) * f32(rdram, spacing_factor);
    // One recipe block serves the whole loop.
    abi::StackFrame frame(ctx, pt::recipe_size);
    for (std::int32_t i = n; i >= 1; --i)
        burst_particle(rdram, ctx, view, frame.at(0), mode, duration, spacing, i, wide, reverse, k);
}

// a0 particle creation block: v0 the new particle.
GAME_FUNCTION(ui_particle_create) {
    // The creation block is passed through as the creation parameter, and its create case copies
    // it.
    vexo::return_s32(ctx, static_cast<std::int32_t>(
                              abi::call(rdram, ctx, ui_obj_create_handler, {0, particle_handler, arg_u32(ctx, 0)})));
}

namespace {

void particle_create(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t data,
                     std::uint32_t recipe) {
    // The recipe becomes the head of the particle's local data, and its 16-byte start rect becomes
    // the object's relative rect.
    for (std::uint32_t off = 0; off < pt::recipe_size; off += 4)
        store_u32(rdram, data + off, word(rdram, recipe + off));
    for (std::uint32_t off = 0; off < 16; off += 4)
        store_u32(rdram, obj + ob::rel_x + off, word(rdram, data + pt::start_rect + off));
    if (f32(rdram, data + pt::move_time) <= 0.0f)
        store_f32(rdram, data + pt::move_time, random_in(rdram, ctx, move_low, move_high));
    const float hold = f32(rdram, data + pt::hold_factor);
    // Not greater than the floor test, NaN included, gives the floor; at or above the ceiling test
    // gives the ceiling; anything else is kept.
    if (!(static_cast<double>(hold) > vexo::load_f64(rdram, hold_floor_test)))
        store_f32(rdram, data + pt::hold_factor, f32(rdram, hold_floor));
    else if (static_cast<double>(hold) >= vexo::load_f64(rdram, hold_ceiling_test))
        store_f32(rdram, data + pt::hold_factor, f32(rdram, hold_ceiling));
}

// Image frame, pass length and size from the particle's image, then the wait before it shows.
void particle_setup(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t data) {
    const std::int16_t image = vexo::load_s16(rdram, obj + ob::image);
    // Frame count of the particle's image, from the image header.
    const auto frames = static_cast<std::int32_t>(abi::call(
        rdram, ctx, gfx2d_image_header_short, {static_cast<std::uint32_t>(static_cast<std::int32_t>(image))}));
    if (f32(rdram, obj + ob::image_frame) < 0.0f) {
        // With zero frames the draw range is 0..−1, and a negative result is clamped to frame 0.
        const std::int32_t f = random_int(rdram, ctx, 0, frames - 1);
        store_f32(rdram, obj + ob::image_frame, static_cast<float>(f < 0 ? 0 : f));
    }
    const float rate = f32(rdram, obj + ob::image_speed);
    // Five frames at speed 10 give a pass time of 0.5 + pass_extra.
    if (word(rdram, data + pt::play_once) != 0 && frames > 0 && rate > 0.0f)
        store_f32(rdram, data + pt::pass_time, static_cast<float>(frames) / rate + f32(rdram, pass_extra));
    // Resized only when the image is non-zero and at least one relative size is set; relative
    // sizes left at zero stay zero.
    if ((f32(rdram, obj + ob::rel_w) != 0.0f || f32(rdram, obj + ob::rel_h) != 0.0f) && image != 0) {
        const std::uint32_t parent = word(rdram, obj + ob::parent);
        const float pw = parent != 0 ? f32(rdram, parent + ob::w) : 0.0f;
        const float ph = parent != 0 ? f32(rdram, parent + ob::h) : 0.0f;
        abi::StackFrame frame(ctx, 8);
        store_u32(rdram, frame.at(0), 0);
        store_u32(rdram, frame.at(4), 0);
        abi::call(rdram, ctx, gfx2d_image_size,
                  {static_cast<std::uint32_t>(static_cast<std::int32_t>(image)),
                   static_cast<std::uint32_t>(abi::truncate_to_s32(f32(rdram, obj + ob::image_frame))), frame.at(0),
                   frame.at(4)});
        const std::int32_t iw = load_s32(rdram, frame.at(0));
        const std::int32_t ih = load_s32(rdram, frame.at(4));
        float nw = f32(rdram, fallback_size);
        float nh = nw;
        // With parent or image size zero, both sizes fall back to fallback_size and
        // ui_obj_set_words_30 is not called.
        if (pw != 0.0f && ph != 0.0f && iw != 0 && ih != 0) {
            // Width: image pixels × screen x scale / parent width. Height: image pixels × screen
            // width / 222 in integer division, then / parent height.
            nw = static_cast<float>(iw) * f32(rdram, screen_scale_x) / pw;
            const std::int32_t scaled =
                abi::div_s32_unguarded(
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(ih) *
                                              static_cast<std::uint32_t>(load_s32(rdram, screen_width))),
                    image_height_unit)
                    .quotient;
            nh = static_cast<float>(scaled) / ph;
            abi::call(rdram, ctx, ui_obj_set_words_30, {obj, bits(nw), bits(nh)});
        }
        if (f32(rdram, obj + ob::rel_w) != 0.0f) store_f32(rdram, obj + ob::rel_w, nw);
        if (f32(rdram, obj + ob::rel_h) != 0.0f) store_f32(rdram, obj + ob::rel_h, nh);
    }
    // A non-zero end size is replaced by the object's relative size, so the rect tween keeps the
    // fitted size.
    if (f32(rdram, data + pt::end_w) != 0.0f) store_f32(rdram, data + pt::end_w, f32(rdram, obj + ob::rel_w));
    if (f32(rdram, data + pt::end_h) != 0.0f) store_f32(rdram, data + pt::end_h, f32(rdram, obj + ob::rel_h));
    store_u32(rdram, data + pt::state, pt::state_waiting);
    // The particle stays invisible in the waiting state until this timer first expires.
    store_f32(rdram, obj + ob::timer, larger(f32(rdram, data + pt::delay), f32(rdram, least_delay)));
}

void fade(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t data, float from, float to, float time) {
    abi::call(rdram, ctx, tween1_init, {data + pt::opacity_tween, bits(from), bits(to), bits(time)});
}

// States advance on each timer expiry: waiting, fading in, holding, fading out, then removal.
void particle_timer(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t data) {
    const float hold = f32(rdram, data + pt::hold_factor);
    switch (word(rdram, data + pt::state)) {
        case pt::state_waiting: {
            store_u32(rdram, data + pt::state, pt::state_fading_in);
            // The rect tween runs from the object's relative rect to the end rect over the move
            // time, passed as raw bits.
            abi::call(rdram, ctx, tween4_init,
                      {data + pt::rect_tween, obj + ob::rel_x, data + pt::end_rect, word(rdram, data + pt::move_time)});
            // The rect tween has already taken the move time; only the fade and hold times use the
            // pass time that replaces it here.
            if (word(rdram, data + pt::play_once) != 0 && f32(rdram, obj + ob::image_speed) > 0.0f) {
                store_u32(rdram, data + pt::move_time, word(rdram, data + pt::pass_time));
                store_f32(rdram, obj + ob::image_frame, 0.0f);
            }
            // With hold 0.2 and move 3: fade in max(0.6, least), hold max((hold_share − 0.4) × 3,
            // least), fade out max(0.6, least).
            const float t = larger(f32(rdram, data + pt::move_time) * hold, f32(rdram, least_fade_in));
            store_f32(rdram, obj + ob::timer, t);
            fade(rdram, ctx, data, 0.0f, particle_peak, t);
            break;
        }
        case pt::state_fading_in:
            store_u32(rdram, data + pt::state, pt::state_holding);
            store_f32(rdram, obj + ob::timer,
                      larger((f32(rdram, hold_share) - 2.0f * hold) * f32(rdram, data + pt::move_time),
                             f32(rdram, least_hold)));
            break;
        case pt::state_holding: {
            store_u32(rdram, data + pt::state, pt::state_fading_out);
            const float t = larger(f32(rdram, data + pt::move_time) * hold, f32(rdram, least_fade_out));
            store_f32(rdram, obj + ob::timer, t);
            fade(rdram, ctx, data, particle_peak, 0.0f, t);
            break;
        }
        case pt::state_fading_out:
            mark_removed(rdram, ctx, obj);
            break;
        default:
            break;
    }
}

}  // namespace

GAME_FUNCTION(ui_particle_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    const std::uint32_t param = arg_u32(ctx, 2);
    std::uint32_t result = 0;
    switch (msg) {
        case uimsg::create:
            particle_create(rdram, ctx, obj, local(rdram, ctx, obj, pt::size), param);
            break;
        case msg_setup:
            particle_setup(rdram, ctx, obj, local(rdram, ctx, obj, pt::size));
            break;
        case uimsg::timer_expired:
            particle_timer(rdram, ctx, obj, local(rdram, ctx, obj, pt::size));
            break;
        case uimsg::tick: {
            const std::uint32_t data = local(rdram, ctx, obj, pt::size);
            // The tweens advance only after waiting, by the frame time in the message's word and
            // the game's step rate.
            if (word(rdram, data + pt::state) != pt::state_waiting) {
                const std::uint32_t dt = word(rdram, param);
                const std::uint32_t rate = word(rdram, step_rate);
                abi::call(rdram, ctx, tween1_step, {data + pt::opacity_tween, dt, rate});
                abi::call(rdram, ctx, tween4_step, {data + pt::rect_tween, dt, rate});
            }
            break;
        }
        case uimsg::layout: {
            const std::uint32_t data = local(rdram, ctx, obj, pt::size);
            if (word(rdram, data + pt::state) != pt::state_waiting) {
                // Once waiting is over, each layout overwrites the object's opacity and relative
                // rect with the tweens' current values.
                store_u32(rdram, obj + ob::opacity, word(rdram, data + pt::opacity_current));
                for (std::uint32_t off = 0; off < 16; off += 4)
                    store_u32(rdram, obj + ob::rel_x + off, word(rdram, data + pt::rect_current + off));
            }
            break;
        }
        case uimsg::draw: {
            const std::uint32_t data = local(rdram, ctx, obj, pt::size);
            const std::uint32_t state = word(rdram, data + pt::state);
            if (state == pt::state_waiting) {
                // Returns 1 while the particle waits, as the view child does while idle.
                result = 1;
            } else if (word(rdram, data + pt::flicker) != 0 &&
                       (state == pt::state_fading_in || state == pt::state_fading_out)) {
                // The flicker dims only during fades and is drawn anew on each draw; the held part
                // stays steady.
                store_f32(rdram, obj + ob::eff_opacity,
                          f32(rdram, obj + ob::eff_opacity) * random_in(rdram, ctx, flicker_low, flicker_high));
            }
            break;
        }
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

// A glow over a target: fades in, fades out once its age passes the game's mark, and goes
// when its strength falls below zero.
GAME_FUNCTION(ui_glow_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    const std::uint32_t param = arg_u32(ctx, 2);
    const std::uint32_t extra = arg_u32(ctx, 3);
    std::uint32_t result = 0;
    switch (msg) {
        case msg_setup: {
            const std::uint32_t data = local(rdram, ctx, obj, gl::size);
            store_u32(rdram, data + gl::target, param);
            // These two words are written here and not read by the glow.
            store_u32(rdram, data + gl::unused_zero, 0);
            store_u32(rdram, data + gl::unused_minus_one, 0xFFFFFFFFu);
            abi::call(rdram, ctx, tween1_init,
                      {data + gl::strength_tween, bits(0.0f), bits(glow_peak), bits(glow_rise_time)});
            // The glow image, and a white tint written into all three colour bytes.
            abi::call(rdram, ctx, ui_obj_set_words_54, {obj, static_cast<std::uint32_t>(glow_image), bits(0.0f)});
            for (std::uint32_t c = 0; c < 3; ++c) vexo::store_u8(rdram, obj + ob::colour + c, 255);
            break;
        }
        case uimsg::tick: {
            const std::uint32_t data = local(rdram, ctx, obj, gl::size);
            // The age is read before and after the object's own tick handling, to catch the tick
            // in which it crosses the fade mark.
            const float before = f32(rdram, obj + ob::age);
            abi::call(rdram, ctx, obj_call_handler, {obj, msg, param, extra});
            abi::call(rdram, ctx, tween1_step, {data + gl::strength_tween, word(rdram, param), bits(glow_rate)});
            const float mark = f32(rdram, glow_fade_age);
            const float now = f32(rdram, obj + ob::age);
            // Fires only on the tick that crosses the mark: with a mark of 2, an age going from
            // 1.98 to 2.01 re-aims the tween from its current strength to −0.01 over 2, and later
            // ticks start above the mark.
            if (!(before > mark) && !(now < mark))
                abi::call(rdram, ctx, tween1_init,
                          {data + gl::strength_tween, word(rdram, data + gl::strength), bits(glow_end), bits(mark)});
            // Once re-aimed, the strength passes below zero and the glow removes itself.
            if (f32(rdram, data + gl::strength) < 0.0f) mark_removed(rdram, ctx, obj);
            // The tick is reported handled after the object's handler has already run above.
            result = 1;
            break;
        }
        case uimsg::draw: {
            const std::uint32_t data = local(rdram, ctx, obj, gl::size);
            const std::uint32_t target = word(rdram, data + gl::target);
            if (target != 0) {
                // The glow copies the target's 16 bytes from ob::x onward on each draw, so it
                // follows the target, and its opacity is scaled by the current strength.
                for (std::uint32_t off = 0; off < 16; off += 4)
                    store_u32(rdram, obj + ob::x + off, word(rdram, target + ob::x + off));
                store_f32(rdram, obj + ob::eff_opacity,
                          f32(rdram, obj + ob::eff_opacity) * f32(rdram, data + gl::strength));
            }
            break;
        }
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

// A flicker on a target for one random time.
GAME_FUNCTION(ui_flicker_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    const std::uint32_t param = arg_u32(ctx, 2);
    switch (msg) {
        case msg_setup:
            store_u32(rdram, local(rdram, ctx, obj, gl::flicker_size) + gl::flicker_target, param);
            store_f32(rdram, obj + ob::timer, random_in(rdram, ctx, flicker_life_low, flicker_life_high));
            break;
        case uimsg::draw: {
            const std::uint32_t target = word(rdram, local(rdram, ctx, obj, gl::flicker_size) + gl::flicker_target);
            // The flicker dims its target's effective opacity by a new random factor on each of
            // its own draws, not its own opacity.
            if (target != 0)
                store_f32(
                    rdram, target + ob::eff_opacity,
                    f32(rdram, target + ob::eff_opacity) * random_in(rdram, ctx, flicker_dim_low, flicker_dim_high));
            break;
        }
        case uimsg::timer_expired:
            // The flicker ends when its one random life runs out; the view child sees it gone on a
            // later tick.
            mark_removed(rdram, ctx, obj);
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
