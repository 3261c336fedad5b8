// The computer player's trigger control: when the driven owner presses its trigger. A pause and a
// burst count are loaded with random spread from the current kind's trigger entry; the pause runs
// down, the owner must face the target within a skill-scaled tolerance, and then the trigger is
// pressed for the burst. Also the random drift of the aim offset.

#include <cmath>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

// Stores a signed word through its unsigned bit pattern, so the negative trigger states -1 and -2
// are kept in memory as two's-complement words.
void store_s32(std::uint8_t* rdram, std::uint32_t at, std::int32_t value) {
    vexo::store_u32(rdram, at, static_cast<std::uint32_t>(value));
}

using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s32;
using vexo::load_u32;

// Trigger entries: 16 bytes per kind (base pause, pause spread, base count, count spread).
constexpr std::uint32_t trigger_entries = 0x801096F0;
// Entries are found by the owner's current kind alone, with no range check here; kind 3, for
// example, reads its four words at the table start plus 48 bytes.
constexpr std::uint32_t trigger_entry_size = 16;
constexpr std::uint32_t entry_pause = 0x0;
constexpr std::uint32_t entry_pause_spread = 0x4;
constexpr std::uint32_t entry_count = 0x8;
constexpr std::uint32_t entry_count_spread = 0xC;
// The burst entry carries a second set of the four words after the first.
constexpr std::uint32_t burst_second_set = 0x10;

// Each table holds one 32-bit word per kind, read at table + 4 x kind.
constexpr std::uint32_t trigger_classes = 0x800FC930;  // s32 per kind
constexpr std::uint32_t aim_classes = 0x800F34D0;      // s32 per kind

constexpr std::uint32_t timer_random_range = 0x800FC9BC;  // f32
constexpr std::uint32_t skill_pause_base = 0x800FC9C0;    // f64
constexpr std::uint32_t turn_rate_scale = 0x800FC9C8;     // f32
constexpr std::uint32_t tolerance_base = 0x800FC9D0;      // f64
constexpr std::uint32_t tolerance_scale = 0x800FC9D8;     // f64

constexpr std::uint32_t burst_start_range = 0x800FC99C;   // f32
constexpr std::uint32_t burst_start_chance = 0x800FC9A0;  // f64
constexpr std::uint32_t burst_reload_range = 0x800FC9A8;  // f32
constexpr std::uint32_t burst_second_range = 0x800FC9AC;  // f32
constexpr std::uint32_t burst_second_limit = 0x800FC9B0;  // f32
constexpr std::uint32_t burst_first_range = 0x800FC9B4;   // f32
constexpr std::uint32_t burst_first_limit = 0x800FC9B8;   // f32

constexpr std::uint32_t drift_skill_base = 0x800FC914;   // f32
constexpr std::uint32_t drift_skill_scale = 0x800FC918;  // f32
constexpr std::uint32_t drift_base = 0x800FC91C;         // f32
constexpr std::uint32_t drift_scale = 0x800FC920;        // f32
constexpr std::uint32_t drift_step_down = 0x800FC924;    // f32: added when the draw is not above the drift
constexpr std::uint32_t drift_step_up = 0x800FC928;      // f32: added when the draw is above the drift

// Values of trigger_pause: -2 means the timers were never loaded, so objb_trigger_update loads
// them before anything else. -1 means a burst is running and the count is spent one frame at a
// time. objb_trigger_burst also stores -1 into trigger_delay.
constexpr std::int32_t pause_not_loaded = -2;
constexpr std::int32_t burst_running = -1;
// Values written to the record's trigger word: released, pressed, or held (the last is used only
// by objb_trigger_hold).
constexpr std::int32_t trigger_released = 0;
constexpr std::int32_t trigger_pressed = 1;
constexpr std::int32_t trigger_held = 5;

// objb_trigger_update sends classes 0 and 1 to objb_trigger_single and class 4 to
// objb_trigger_hold; any other class leaves the trigger word as it was.
constexpr std::uint32_t class_single_a = 0;
constexpr std::uint32_t class_single_b = 1;
constexpr std::uint32_t class_hold = 4;
constexpr std::int32_t aim_class_marker = 9;
constexpr std::int32_t kind_aim_frame_only = 20;
constexpr std::int32_t kind_needs_marker = 21;
constexpr std::int32_t marker_ready = 2;

std::uint32_t owner_of(const std::uint8_t* rdram, std::uint32_t record) {
    return load_u32(rdram, record + objb::owner);
}

std::int32_t kind_of(const std::uint8_t* rdram, std::uint32_t record) {
    return load_s32(rdram, owner_of(rdram, record) + bigrec::cur_kind);
}

// For example, kind 2 gives trigger_entries + 32.
std::uint32_t entry_of(std::int32_t kind) {
    return trigger_entries + trigger_entry_size * static_cast<std::uint32_t>(kind);
}

// The target's player record; 0 when the record has no target.
std::uint32_t target_player(const std::uint8_t* rdram, std::uint32_t record) {
    // The target field points at a record whose self word is the player record; only that
    // indirection is followed.
    const std::uint32_t target = load_u32(rdram, record + objb::target);
    return target == 0 ? 0 : load_u32(rdram, target + bigrec::self);
}

// The float stored at range is passed as the argument to math_rand_b, and its f0 result comes
// back; what the draw spans is up to that routine.
float random_float(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t range) {
    return math::call_f32(rdram, ctx, math_rand_b, load_f32(rdram, range));
}

// base + spread x r in floats, truncated toward zero.
std::int32_t spread(const std::uint8_t* rdram, std::uint32_t words, float r) {
    const float base = static_cast<float>(load_s32(rdram, words));
    const float width = static_cast<float>(load_s32(rdram, words + 4));
    // With base 10, spread 4 and r = 0.5, the sum is 12.0 and the result is 12. A negative sum
    // truncates toward zero, so -2.7 gives -2.
    return static_cast<std::int32_t>(math::truncate_word(base + width * r));
}

float angle_to(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t owner, std::uint32_t player) {
    const math::Vec3 p = math::load_vec3(rdram, player + bigrec::pos);
    // The three position floats go in as raw bit patterns, after the owner in a0, and the angle
    // comes back in f0. Callers compare it with tolerances in the units that routine uses.
    abi::call(rdram, ctx, obj_angle_to_point, {owner, math::bits(p.x), math::bits(p.y), math::bits(p.z)});
    return vexo::fpr_f32(ctx, 0);
}

float aim_tolerance(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    abi::call(rdram, ctx, objb_aim_tolerance, {record});
    return vexo::fpr_f32(ctx, 0);
}

void timers_set(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t entry) {
    abi::call(rdram, ctx, objb_trigger_timers_set, {record, entry});
}

}  // namespace

GAME_FUNCTION(objb_trigger_update) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    // A null record does nothing, so no owner is read.
    if (record == 0) return;
    const std::uint32_t owner = owner_of(rdram, record);
    const std::int32_t kind = load_s32(rdram, owner + bigrec::cur_kind);
    const std::uint32_t entry = entry_of(kind);
    // The timers load only while pause is still -2 and the owner's restored_type equals its
    // cur_kind; until then the frame returns before dispatch. After loading, pause is no longer
    // -2, so this branch stays closed until -2 is stored again.
    if (load_s32(rdram, record + objb::trigger_pause) == pause_not_loaded) {
        // Timers are first loaded once the kind asked for is the one held.
        if (load_s32(rdram, owner + bigrec::restored_type) != kind) return;
        timers_set(rdram, ctx, record, entry);
    }
    // The class word is indexed by the same kind as the entry, so the handler always gets that
    // kind's trigger entry.
    const std::uint32_t cls = load_u32(rdram, trigger_classes + 4 * static_cast<std::uint32_t>(kind));
    if (cls == class_single_a || cls == class_single_b) {
        abi::call(rdram, ctx, objb_trigger_single, {record, entry});
    } else if (cls == class_hold) {
        abi::call(rdram, ctx, objb_trigger_hold, {record, entry});
    }
}

// Runs one frame in this order: a missing or protected target resets and releases; a positive
// pause counts down; a spent count releases and reloads; a running burst presses and spends the
// count; otherwise the aim test may start a burst.
GAME_FUNCTION(objb_trigger_single) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t entry = vexo::arg_u32(ctx, 1);
    const std::uint32_t owner = owner_of(rdram, record);
    const std::int32_t kind = load_s32(rdram, owner + bigrec::cur_kind);
    const std::uint32_t target = target_player(rdram, record);
    // A protected target is not fired at; its timers stay freshly loaded.
    if (target == 0 || load_f32(rdram, target + bigrec::protect_time) > 0.0f) {
        // Reloads from the current kind's entry, the same one objb_trigger_update passes in, so
        // the pause starts over each frame the target stays protected.
        timers_set(rdram, ctx, record, entry_of(kind));
        store_s32(rdram, record + objb::trigger, trigger_released);
        return;
    }
    const std::int32_t pause = load_s32(rdram, record + objb::trigger_pause);
    // A pause of 3 waits three frames (3, 2, 1); on the frame it reads 0 the checks below run.
    if (pause > 0) {
        store_s32(rdram, record + objb::trigger_pause, pause - 1);
        return;
    }
    const std::int32_t count = load_s32(rdram, record + objb::trigger_count);
    // A count below 1 ends the burst. It also covers a count loaded as 0 or negative, which
    // releases and reloads on every frame the pause is 0.
    if (count < 1) {
        store_s32(rdram, record + objb::trigger, trigger_released);
        timers_set(rdram, ctx, record, entry);
        return;
    }
    // Traced with count 3: the frame that starts the burst presses; the next three frames press
    // and leave counts 2, 1, 0; the fifth frame finds 0, releases and reloads. That is four
    // pressed frames. Kind 20 spends the count the same way but stores released.
    if (pause == burst_running) {
        store_s32(rdram, record + objb::trigger, kind == kind_aim_frame_only ? trigger_released : trigger_pressed);
        store_s32(rdram, record + objb::trigger_count, count - 1);
        return;
    }
    // Kind 21 never starts a burst until word_ee4 equals 2. A kind whose aim class is 9 waits on
    // the same word instead of the angle. Every other kind needs the angle's magnitude within
    // aim_tolerance.
    const bool marker = load_s32(rdram, owner + bigrec::word_ee4) == marker_ready;
    if (kind == kind_needs_marker && !marker) return;
    if (load_s32(rdram, aim_classes + 4 * static_cast<std::uint32_t>(kind)) == aim_class_marker) {
        if (!marker) return;
    } else if (std::fabs(angle_to(rdram, ctx, owner, target)) > aim_tolerance(rdram, ctx, record)) {
        return;
    }
    // Pressing here and marking pause -1 makes the following frames take the burst branch above.
    store_s32(rdram, record + objb::trigger, trigger_pressed);
    store_s32(rdram, record + objb::trigger_pause, burst_running);
}

GAME_FUNCTION(objb_trigger_hold) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t entry = vexo::arg_u32(ctx, 1);
    if (record == 0) return;
    // Pause counts down first. At pause 0 each frame holds and lowers the count. When the count
    // reaches 0, pause becomes -1, and from then on each frame only repeats the angle test below.
    const std::int32_t pause = load_s32(rdram, record + objb::trigger_pause);
    if (pause > 0) {
        store_s32(rdram, record + objb::trigger_pause, pause - 1);
        return;
    }
    if (pause == 0) {
        store_s32(rdram, record + objb::trigger, trigger_held);
        store_s32(rdram, record + objb::trigger_count, load_s32(rdram, record + objb::trigger_count) - 1);
    }
    // While the count is nonzero the frame ends here; with pause still 0, the next frame lowers it
    // again.
    if (load_s32(rdram, record + objb::trigger_count) != 0) return;
    store_s32(rdram, record + objb::trigger_pause, burst_running);
    // Without a target there is nothing to aim at: release as on a turn within tolerance.
    const std::uint32_t target = target_player(rdram, record);
    // This test compares the angle exactly as obj_angle_to_point returns it, while
    // objb_trigger_single compares its magnitude.
    if (target == 0 || angle_to(rdram, ctx, owner_of(rdram, record), target) <= aim_tolerance(rdram, ctx, record)) {
        store_s32(rdram, record + objb::trigger, trigger_released);
        // Reloading stores a fresh non-negative pause, so the hold cycle starts over from the
        // countdown.
        timers_set(rdram, ctx, record, entry);
    } else {
        store_s32(rdram, record + objb::trigger, trigger_held);
    }
}

GAME_FUNCTION(objb_trigger_timers_set) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t entry = vexo::arg_u32(ctx, 1);
    // Two separate draws per call: one for the pause, one for the count.
    const std::int32_t p = spread(rdram, entry + entry_pause, random_float(rdram, ctx, timer_random_range));
    const double skill = load_f32(rdram, record + objb::skill);
    // The pause is computed in double: spread x 2 x (skill_pause_base - skill). For example, a
    // spread of 10 with the base 0.5 above skill gives 10.0, stored as 10 frames. When skill
    // exceeds the base the product is negative, and objb_trigger_single treats any pause not above
    // 0 as ready.
    const double pause = static_cast<double>(p) * 2.0 * (load_f64(rdram, skill_pause_base) - skill);
    store_s32(rdram, record + objb::trigger_pause, static_cast<std::int32_t>(math::truncate_word(pause)));
    // Skill does not scale the count; it is just the spread of the count words.
    const std::int32_t count = spread(rdram, entry + entry_count, random_float(rdram, ctx, timer_random_range));
    store_s32(rdram, record + objb::trigger_count, count);
}

GAME_FUNCTION(objb_aim_tolerance) {
    abi::call(rdram, ctx, objb_skill_turn_rate, {vexo::arg_u32(ctx, 0)});
    const float w = vexo::fpr_f32(ctx, 0);
    // Here w is objb_skill_turn_rate's f0 result. The tolerance is tolerance_scale x
    // (tolerance_base - w squared x turn_rate_scale), so a faster turn rate narrows it. For
    // example, scale 2, base 1 and a turn term of 0.25 give 1.5.
    const double turn = (w * w) * load_f32(rdram, turn_rate_scale);
    math::return_f32(ctx,
                     static_cast<float>(load_f64(rdram, tolerance_scale) * (load_f64(rdram, tolerance_base) - turn)));
}

GAME_FUNCTION(objb_trigger_burst) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t entry = vexo::arg_u32(ctx, 1);
    // trigger_delay counts down. Only on the frame it goes from 1 to 0 is the start chance drawn.
    // A failed draw leaves the delay at 0, and nothing here counts it again.
    const std::int32_t delay = load_s32(rdram, record + objb::trigger_delay);
    if (delay > 0) {
        store_s32(rdram, record + objb::trigger_delay, delay - 1);
        if (delay - 1 == 0) {
            const double r = random_float(rdram, ctx, burst_start_range);
            if (r < load_f64(rdram, burst_start_chance)) {
                // A started burst marks the delay -1 and loads its pause and count from the second
                // set, each with its own draw.
                store_s32(rdram, record + objb::trigger_delay, burst_running);
                const float r1 = random_float(rdram, ctx, burst_start_range);
                store_s32(rdram, record + objb::trigger_pause,
                          spread(rdram, entry + burst_second_set + entry_pause, r1));
                const float r2 = random_float(rdram, ctx, burst_start_range);
                store_s32(rdram, record + objb::trigger_count,
                          spread(rdram, entry + burst_second_set + entry_count, r2));
            }
        }
    }
    // While the delay is -1 the count drops every frame, starting on the very frame it was loaded.
    // At 0 it reloads from the first set and clears burst_flag. The delay itself stays -1, so the
    // count keeps running down and reloading.
    if (load_s32(rdram, record + objb::trigger_delay) == burst_running) {
        const std::int32_t count = load_s32(rdram, record + objb::trigger_count) - 1;
        store_s32(rdram, record + objb::trigger_count, count);
        if (count == 0) {
            const float r3 = random_float(rdram, ctx, burst_reload_range);
            store_s32(rdram, record + objb::trigger_pause, spread(rdram, entry + entry_pause, r3));
            const float r4 = random_float(rdram, ctx, burst_reload_range);
            store_s32(rdram, record + objb::trigger_count, spread(rdram, entry + entry_count, r4));
            store_s32(rdram, record + objb::burst_flag, 0);
        } else {
            store_s32(rdram, record + objb::burst_flag, 1);
        }
    }
    const std::int32_t pause = load_s32(rdram, record + objb::trigger_pause);
    if (pause > 0) {
        store_s32(rdram, record + objb::trigger_pause, pause - 1);
        return;
    }
    // A burst_flag of 0 or less picks the first set's range, pause words and angle limit; a
    // positive flag picks the second set.
    const bool first_set = load_s32(rdram, record + objb::burst_flag) <= 0;
    const float r5 = random_float(rdram, ctx, first_set ? burst_first_range : burst_second_range);
    // The next pause is drawn before the target test, so a frame without a target still uses one
    // draw. The pause stays 0 and the next frame tries again.
    const std::int32_t next = spread(rdram, entry + (first_set ? 0 : burst_second_set) + entry_pause, r5);
    const float limit = load_f32(rdram, first_set ? burst_first_limit : burst_second_limit);
    const std::uint32_t target = target_player(rdram, record);
    if (target == 0) return;
    // Past the limit nothing is stored; pause stays 0, so the press is retried on each later
    // frame.
    if (angle_to(rdram, ctx, owner_of(rdram, record), target) <= limit) {
        store_s32(rdram, record + objb::trigger, trigger_pressed);
        store_s32(rdram, record + objb::trigger_pause, next);
    }
}

GAME_FUNCTION(objb_random_delay) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const float skill = load_f32(rdram, record + objb::skill);
    // The drift half-width is w = drift_scale x (drift_base + drift_skill_scale x
    // (drift_skill_base - skill)), computed in float.
    const float w =
        load_f32(rdram, drift_scale) * (load_f32(rdram, drift_base) + load_f32(rdram, drift_skill_scale) *
                                                                          (load_f32(rdram, drift_skill_base) - skill));
    // math_rand_range takes its bounds in f12 and f14, here -w and w, and returns the draw in f0.
    vexo::set_fpr_f32(ctx, 12, -w);
    vexo::set_fpr_f32(ctx, 14, w);
    abi::call(rdram, ctx, math_rand_range, {});
    const float x = vexo::fpr_f32(ctx, 0);
    const float drift = load_f32(rdram, record + objb::drift);
    // The drift moves by a fixed step, chosen by which side of the current drift the draw lands
    // on. For example, drift 0.2 with a draw of 0.5 adds drift_step_up.
    float v = drift + load_f32(rdram, x > drift ? drift_step_up : drift_step_down);
    // When bigrec_cur_type_bit4 returns nonzero the stored drift is forced to 0; the draw has
    // already been made.
    if (abi::call(rdram, ctx, bigrec_cur_type_bit4, {owner_of(rdram, record)}) != 0) v = 0.0f;
    vexo::store_f32(rdram, record + objb::drift, v);
    math::return_f32(ctx, v);
}

}  // namespace game
