// Hits on a player character: the intake that finds who dealt a hit and scales it, the
// application that lowers the player's value with its pushes, sway, rumble, flash and
// sound, and the timed state change that ends in a self-hit.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../scene/level_records.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/hit_records.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/player_slot_records.hpp"
#include "../world/world_records.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "player_states.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s32;
using vexo::load_s8;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// The constants of one use of the sway impulse rule: doubles but the large limit.
struct SwayConstants {
    // Impulse magnitudes at or below this double give the fixed small_value, carrying the
    // impulse's sign.
    std::uint32_t small_limit;
    std::uint32_t small_value;
    // Magnitudes above small_limit and below this f32 scale linearly with the impulse; at or above
    // it the result is scale times the sign alone.
    std::uint32_t large_limit;  // f32
    std::uint32_t scale;
};

// Zero means single player for multiplayer(); the value 6 also enables the attacker-role scaling
// in the intake.
constexpr std::uint32_t game_mode = game_state::state_mode;
// The intake drops every hit while the bit is set; the application still lets a below-ground hit
// through.
constexpr std::uint32_t game_flags = 0x801659C8;  // bit 0: only death kind 29 applies
// Signed percent applied in the intake when attacker and target share a group, after the
// attacker's own adjustment.
constexpr std::uint32_t same_team_percent = 0x801659E8;
constexpr std::uint32_t world_state = 0x801660F4;  // 1 and 3 stop every intake
// Signed percent applied by the application to every multiplayer hit without the exact-amount
// flag, after the target's adjustment.
constexpr std::uint32_t damage_percent = 0x80124EA4;
// Any non-zero word makes the application return 0 before the value or the heal word change.
constexpr std::uint32_t application_stopped = 0x8015AAB0;
constexpr std::uint32_t overlay_group = 0x801647C0;
// Word index into low_value_texts; the word found there is posted with hud_msg_post when the value
// first drops to 15 units.
constexpr std::uint32_t low_value_text_index = 0x800FFE00;
constexpr std::uint32_t low_value_texts = 0x80101F68;  // words

// Application constants (f32 unless marked).
constexpr std::uint32_t push_scale = 0x800FD950;
// Both sway factors start at this value; a source well ahead of or behind the player replaces the
// pair.
constexpr std::uint32_t sway_factor = 0x800FD954;
constexpr std::uint32_t push_cap = 0x800FD958;
// The horizontal offset to the source is rescaled to this length before it is turned into side and
// ahead parts.
constexpr std::uint32_t push_direction_length = 0x800FD95C;
constexpr std::uint32_t ahead_limit = 0x800FD960;
constexpr std::uint32_t ahead_sway = 0x800FD964;
constexpr std::uint32_t behind_limit = 0x800FD968;
constexpr std::uint32_t behind_sway = 0x800FD96C;
// Rumble strength is whole hit units times this, capped at rumble_cap and kept for
// rumble_duration.
constexpr std::uint32_t rumble_per_unit = 0x800FD9B0;
constexpr std::uint32_t rumble_cap = 0x800FD9B4;
constexpr std::uint32_t rumble_duration = 0x800FD9B8;
// Used for the negated push; second_sway for the positive one.
constexpr SwayConstants first_sway{0x800FD970, 0x800FD978, 0x800FD980, 0x800FD988};
constexpr SwayConstants second_sway{0x800FD990, 0x800FD998, 0x800FD9A0, 0x800FD9A8};

// Timed state change.
constexpr std::uint32_t shake_chance_scale = 0x800FE06C;
constexpr std::uint32_t shake_chance = 0x800FE070;
constexpr std::uint32_t shake_impulse = 0x800FE074;
constexpr std::uint32_t shake_impulse_other = 0x800FE078;
constexpr SwayConstants shake_sway{0x800FE080, 0x800FE088, 0x800FE090, 0x800FE098};
constexpr std::uint32_t shake_source_strength = 0x800FE0A0;
// Passed as an f32 to shake_source_add alongside a zero, at the view's eye point.
constexpr float shake_source_reach = 204.8f;
constexpr std::uint32_t view_eye_point = 0x128;  // f32 x, y, z of the view record
// In the 24.8 form of hit amounts, 12800 / 256 is 50 units.
constexpr std::uint32_t self_hit_amount = 12800;
constexpr float self_hit_force = 25.6f;
constexpr std::uint32_t self_hit_flags = 0x80;

// Added to the record's pad word to form the target for the rumble entry keyed 17.
constexpr std::uint32_t controller_rumble_target = 0x140;
constexpr std::uint32_t rumble_key = 17;
constexpr std::uint32_t area_hurts = 0x40;  // of the floor's scene record area flags
constexpr std::int32_t death_kind_none = -1;
constexpr std::int32_t death_kind_hurting_floor = 20;
constexpr std::int32_t death_kind_below_ground = 29;
// States 16 and 17 make the intake drop hits; state 18 skips the flash and the hurt counter in the
// application.
constexpr std::int32_t state_no_hits_a = 16, state_no_hits_b = 17, state_no_flash = 18;
constexpr std::uint8_t special_attacker_type = 17;
constexpr std::int32_t overkill_margin = -7679;  // the value went 30 units or more below 0
constexpr std::int32_t low_value_line = 3840;    // 15 units
// Written to the AI record's aggressor timer together with the attacker, when an AI-driven player
// is hit by another player.
constexpr std::uint32_t attacker_memory = 500;
// Requested when an actor without the player flag is the source, and the hit then has no attacker.
constexpr std::uint32_t sound_unowned_hit = 4496;
constexpr std::uint32_t sound_slot_value_change = 11;
// Set in the move flags, it suppresses the sound played when the value crosses a whole unit.
constexpr std::uint32_t flag_silent_value = 0x1000;
constexpr std::uint32_t state_rest = 2;
constexpr std::uint32_t kind_info_use_id = 0x4;  // s16 of the type record obj_type_info gives

// The compiled code multiplies in 32 bits and keeps the low word.
std::int32_t times(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Integer percent of an amount: 255 at 50 gives 12750 / 100 = 127; 1000 at 120 gives 1200.
std::int32_t percent_of(std::int32_t amount, std::int32_t percent) {
    return abi::div_s32_unguarded(times(amount, percent), 100).quotient;
}

bool multiplayer(const std::uint8_t* rdram) { return load_u32(rdram, game_mode) != 0; }

// Reads a signed byte of the selection block the record's sel word points to; the block must exist
// for any record passed here.
std::int8_t selection_s8(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t field) {
    return load_s8(rdram, load_u32(rdram, record + bigrec::sel) + field);
}

bool has_player_flags(const std::uint8_t* rdram, std::uint32_t object) {
    return (load_u32(rdram, object + object::flags) & object::flag_player) != 0;
}

// A non-zero answer from current_rec_field38 makes both the intake and the application drop the
// hit.
bool current_record_busy(std::uint8_t* rdram, MipsContext* ctx) {
    return abi::call(rdram, ctx, current_rec_field38, {}) != 0;
}

// Who dealt the hit and whether the attacker's boost counts it four times.
struct Attacker {
    // The target's own record for a sourceless hit, 0 when the source cannot be traced to a
    // player.
    std::uint32_t record = 0;
    bool boosted = false;
};

// A zero source is a self-hit by the target and is never boosted; only element and actor sources
// are traced, all other classes give no attacker.
Attacker find_attacker(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t source) {
    if (source == 0) return {record, false};
    const std::uint8_t source_class = vexo::load_u8(rdram, source + object::record_class);
    // An element counts only when its owner is a player-flagged actor; it is boosted only while
    // the owner's kind_time is positive, its current type has bit 4, and that type's use id equals
    // the element's kind id.
    if (source_class == object::class_element) {
        const std::uint32_t owner = load_u32(rdram, source + object::owner);
        if (owner == 0 || vexo::load_u8(rdram, owner + object::record_class) != object::class_actor ||
            !has_player_flags(rdram, owner))
            return {};
        bool boosted = false;
        if (load_f32(rdram, owner + bigrec::kind_time) > 0.0f &&
            abi::call(rdram, ctx, bigrec_cur_type_bit4, {owner}) != 0) {
            const std::uint32_t info =
                abi::call(rdram, ctx, obj_type_info, {load_u32(rdram, owner + bigrec::cur_kind)});
            boosted = info != 0 && vexo::load_s16(rdram, info + kind_info_use_id) ==
                                       static_cast<std::int32_t>(vexo::load_u16(rdram, source + object::kind_id));
        }
        return {owner, boosted};
    }
    // A player-flagged actor attacks through its self record and is boosted while its current type
    // has bit 4 and its kind_time is positive.
    if (source_class == object::class_actor) {
        if (!has_player_flags(rdram, source)) {
            abi::call(rdram, ctx, snd_req_server_a_ex, {sound_unowned_hit});
            return {};
        }
        const std::uint32_t attacker = load_u32(rdram, source + bigrec::self);
        const bool boosted = abi::call(rdram, ctx, bigrec_cur_type_bit4, {attacker}) != 0 &&
                             load_f32(rdram, attacker + bigrec::kind_time) > 0.0f;
        return {attacker, boosted};
    }
    return {};
}

// Adds the hit's push to the accumulator of the side it came from and returns the two sway
// factors, which depend on whether the source stands ahead of or behind the player.
struct SwayFactors {
    // first scales the negated push impulse for first_sway, second the positive impulse for
    // second_sway.
    float first;
    float second;
};

// The four accumulators lie at push_accumulators: left, right, front, back, each f32 four bytes
// apart.
SwayFactors push_from_source(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t heading_object,
                             std::uint32_t source, float strength) {
    const float factor = load_f32(rdram, sway_factor);
    SwayFactors sway{factor, factor};
    const std::uint32_t left = record + bigrec::push_accumulators, right = left + 4, front = left + 8, back = left + 12;
    auto add = [rdram](std::uint32_t at, float amount) { store_f32(rdram, at, load_f32(rdram, at) + amount); };
    // Without a source the whole strength goes to the back accumulator and both default factors
    // are kept.
    if (source == 0) {
        add(back, strength);
        return sway;
    }
    // Only the horizontal offset counts; a source at the player's own x and z keeps a zero offset,
    // so every accumulator gains 0.
    float dx = load_f32(rdram, source + bigrec::pos) - load_f32(rdram, record + bigrec::pos);
    float dz = load_f32(rdram, source + bigrec::pos + 8) - load_f32(rdram, record + bigrec::pos + 8);
    if (const float length = math::call_sqrtf(rdram, ctx, dx * dx + dz * dz); length != 0.0f) {
        const float scale = load_f32(rdram, push_direction_length) / length;
        dx *= scale;
        dz *= scale;
    }
    const float heading = load_f32(rdram, heading_object + bigrec::heading);
    const float c = math::call_cosf(rdram, ctx, heading);
    const float sn = math::call_sinf(rdram, ctx, heading);
    // The offset is rotated into the heading object's frame; with heading 0 (cos 1, sin 0), side
    // is -dz and ahead is -dx, so a source at dz = +L gives side -L and the back accumulator gains
    // L times strength.
    const float side = -sn * dx - c * dz;
    const float ahead = sn * dz - c * dx;
    // A source far enough ahead sways only through the first factor, one far enough behind only
    // through the second; in between both keep sway_factor.
    if (ahead > load_f32(rdram, ahead_limit)) {
        sway = {load_f32(rdram, ahead_sway), 0.0f};
    } else if (ahead < load_f32(rdram, behind_limit)) {
        sway = {0.0f, load_f32(rdram, behind_sway)};
    }
    // Each part adds its magnitude to one accumulator only, so every accumulator only grows.
    if (side <= 0.0f)
        add(back, -(side * strength));
    else
        add(front, side * strength);
    if (ahead <= 0.0f)
        add(left, -(ahead * strength));
    else
        add(right, ahead * strength);
    return sway;
}

// Turns an impulse into a target or a queued amount of the view offset spring.
void apply_sway_impulse(std::uint8_t* rdram, std::uint32_t record, float impulse, const SwayConstants& constants) {
    // Picks one of three bands for the magnitude; the small and large bands keep only the
    // impulse's sign, the middle band keeps its size.
    const double sign = impulse >= 0.0f ? 1.0 : -1.0;
    const float magnitude = impulse < 0.0f ? -impulse : impulse;
    float m;
    if (static_cast<double>(magnitude) <= load_f64(rdram, constants.small_limit))
        m = static_cast<float>(load_f64(rdram, constants.small_value) * sign);
    else if (magnitude < load_f32(rdram, constants.large_limit))
        m = static_cast<float>(load_f64(rdram, constants.scale) * static_cast<double>(impulse));
    else
        m = static_cast<float>(load_f64(rdram, constants.scale) * sign);

    // A result opposing the current target, or meeting a target of zero, is queued as a magnitude
    // in the positive or negative slot, which keeps the larger one; one matching the target's sign
    // only replaces it when larger. Example: target 0.5 and m -0.3 raise the negative queue to at
    // least 0.3; target -0.2 and m -0.5 set the target to -0.5. A zero result changes nothing.
    const std::uint32_t target = record + bigrec::spring_target;
    const float current = load_f32(rdram, target);
    if (m < 0.0f) {
        if (current >= 0.0f) {
            const std::uint32_t queued = record + bigrec::spring_negative;
            if (-m > load_f32(rdram, queued)) store_f32(rdram, queued, -m);
        } else if (m < current) {
            store_f32(rdram, target, m);
        }
    } else if (m > 0.0f) {
        if (current <= 0.0f) {
            const std::uint32_t queued = record + bigrec::spring_positive;
            if (m > load_f32(rdram, queued)) store_f32(rdram, queued, m);
        } else if (m > current) {
            store_f32(rdram, target, m);
        }
    }
}

}  // namespace

// a0 world object, a1 unused, a2 hit record.
GAME_FUNCTION(bigrec_hit_intake) {
    // The second argument is never read; the world object's self word gives the player record.
    const std::uint32_t object = vexo::arg_u32(ctx, 0);
    const std::uint32_t hit_record = vexo::arg_u32(ctx, 2);
    const std::uint32_t record = load_u32(rdram, object + bigrec::self);
    // Cleared first so a dropped hit leaves 0; the application writes the amount actually taken
    // here.
    store_u32(rdram, record + bigrec::heal_value, 0);

    if (abi::call(rdram, ctx, float_helper_1257, {}) != 0 || current_record_busy(rdram, ctx)) return;
    const std::uint32_t state_word = load_u32(rdram, world_state);
    if (state_word == 1 || state_word == 3 || (load_u32(rdram, game_flags) & 1) != 0) return;
    const std::int32_t state = load_s32(rdram, record + bigrec::player_state);
    if (state == state_no_hits_a || state == state_no_hits_b) return;
    // The pair of tests together drops the hit; either alone does not.
    if (abi::call(rdram, ctx, obj_flag_15ac, {record}) != 0 && load_u32(rdram, record + bigrec::link_saved_value) != 0)
        return;

    // Stays -1 and is passed on as 0xFFFFFFFF unless the floor triangle's scene record has the
    // hurting area flag, which gives 20.
    std::int32_t death_kind = death_kind_none;
    if (const std::uint32_t floor = load_u32(rdram, record + bigrec::floor_tri); floor != 0) {
        const std::uint32_t scene = abi::call(rdram, ctx, scene_rec136_get, {world::record, floor});
        if (scene != 0 && (vexo::load_u16(rdram, scene + level::region::area_flags) & area_hurts) != 0)
            death_kind = death_kind_hurting_floor;
    }

    const Attacker attacker = find_attacker(rdram, ctx, record, load_u32(rdram, hit_record + hit::source));
    const std::uint32_t flags = load_u32(rdram, hit_record + hit::flags);
    std::int32_t amount = load_s32(rdram, hit_record + hit::amount);
    // With the exact-amount flag none of the scaling below applies.
    if ((flags & hit::flag_exact_amount) == 0) {
        // A boosted attacker counts the hit four times, e.g. 256 becomes 1024.
        if (attacker.boosted) amount = times(amount, 4);
        const std::uint32_t by = attacker.record;
        if (multiplayer(rdram) && by != 0 && by != record) {
            // The attacker's signed adjustment raises or lowers the hit: an adjustment of 20 gives
            // 120 percent.
            amount = percent_of(amount, 100 + selection_s8(rdram, by, player_slot::percent_adjust));
            // In mode 6 an attacker of type 17 scales by 90 plus 5 per role: role 1 gives 95
            // percent, role 2 100, role 3 105; role 0 leaves the amount.
            if (load_u32(rdram, game_mode) == 6 &&
                vexo::load_u8(rdram, by + bigrec::char_type) == special_attacker_type) {
                const auto role = static_cast<std::int32_t>(abi::call(rdram, ctx, state_lives_lost_entry, {by}));
                if (role != 0) amount = percent_of(amount, times(5, role) + 90);
            }
            if (selection_s8(rdram, by, player_slot::group) == selection_s8(rdram, record, player_slot::group))
                amount = percent_of(amount, load_s32(rdram, same_team_percent));
        }
    }

    // Amounts of zero or below never reach the application, but the attacker is still remembered
    // below.
    if (amount > 0)
        abi::call(rdram, ctx, bigrec_hit_apply,
                  {record, object, static_cast<std::uint32_t>(amount), flags, static_cast<std::uint32_t>(death_kind),
                   attacker.record, hit_record});

    // Self-hits and untraced hits leave the AI's aggressor unchanged.
    if (attacker.record != 0 && attacker.record != record && load_u32(rdram, record + bigrec::ai_driven) != 0) {
        const std::uint32_t ai = load_u32(rdram, record + bigrec::ai);
        store_u32(rdram, ai + objb::aggressor, attacker.record);
        store_u32(rdram, ai + objb::aggressor_timer, attacker_memory);
    }
}

// a0 player record, a1 heading object, a2 amount (24.8), a3 hit flags; stack: death kind,
// source player record, hit record. v0 = 1 when the hit took the player down in a
// multiplayer mode.
GAME_FUNCTION(bigrec_hit_apply) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t heading_object = vexo::arg_u32(ctx, 1);
    // Amounts are 24.8: 256 is one unit of the value.
    auto amount = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const std::uint32_t flags = vexo::arg_u32(ctx, 3);
    const auto death_kind = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 0));
    const std::uint32_t attacker = vexo::stack_arg_u32(rdram, ctx, 1);
    const std::uint32_t hit_record = vexo::stack_arg_u32(rdram, ctx, 2);
    // A below-ground death kind passes the game flag bit, skips the multiplayer scaling and
    // ignores protection.
    const bool below_ground = death_kind == death_kind_below_ground;

    store_u32(rdram, record + bigrec::heal_value, 0);
    const std::int32_t old_value = load_s32(rdram, record + bigrec::value);
    if (current_record_busy(rdram, ctx) || load_u32(rdram, application_stopped) != 0) return vexo::return_s32(ctx, 0);
    if ((load_u32(rdram, game_flags) & 1) != 0 && !below_ground) return vexo::return_s32(ctx, 0);
    // Only states 2 and above take hits, compared unsigned.
    if (load_u32(rdram, record + bigrec::player_state) < 2) return vexo::return_s32(ctx, 0);

    // Holding a linked record cuts the hit to a fifth, e.g. 1280 becomes 256.
    if (load_u32(rdram, record + bigrec::linked_record) != 0) amount = abi::div_s32_unguarded(amount, 5).quotient;
    if (!below_ground && multiplayer(rdram) &&
        (hit_record == 0 || (load_u32(rdram, hit_record + hit::flags) & hit::flag_exact_amount) == 0)) {
        // The target's adjustment lowers the hit, e.g. 20 gives 80 percent, then the global damage
        // percent applies; the recorded hit is clipped to the current value, so value 512 with
        // amount 1024 records 512.
        amount = percent_of(amount, 100 - selection_s8(rdram, record, player_slot::percent_adjust));
        amount = percent_of(amount, load_s32(rdram, damage_percent));
        const std::int32_t current = load_s32(rdram, record + bigrec::value);
        abi::call(rdram, ctx, state_record_hit,
                  {record, attacker, static_cast<std::uint32_t>(current < amount ? current : amount), hit_record});
    }
    // Protection returns after the hit has already been recorded by state_record_hit, but before
    // the value changes.
    if (load_f32(rdram, record + bigrec::protect_time) > 0.0f && !below_ground) return vexo::return_s32(ctx, 0);

    // A value of 0 or below counts as already down, so bigrec_die and state_player_died fire only
    // on the step from up to down.
    bool was_down = true;
    if (old_value != 0) {
        was_down = old_value < 1;
        const auto left =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(old_value) - static_cast<std::uint32_t>(amount));
        // Set to 1 when the hit overshoots zero by 30 units or more, e.g. old 2560 with amount
        // 10496 leaves -7936.
        store_u32(rdram, record + bigrec::word_13a8, left < overkill_margin ? 1 : 0);
    }
    // The value never goes below 0: old 512 and amount 1024 take 512 and leave 0.
    const std::int32_t taken = old_value < amount ? old_value : amount;
    const std::int32_t new_value = old_value - taken;
    // The same new value is written to the record's value, its multiplayer health and the
    // companion's multiplayer health.
    for (const std::uint32_t copy : {bigrec::value, bigrec::mp_health, bigrec::companion + bigrec::mp_health})
        store_u32(rdram, record + copy, static_cast<std::uint32_t>(new_value));
    store_u32(rdram, record + bigrec::heal_value, static_cast<std::uint32_t>(taken));

    // A fatal hit gives a bright, short flash of 255 for 12; any other gives 110 for 45.
    std::uint32_t flash_level = 110, flash_time = 45;
    if (new_value < 1) {
        if (!was_down)
            abi::call(rdram, ctx, bigrec_die, {record, heading_object, flags, static_cast<std::uint32_t>(death_kind)});
        flash_level = 255;
        flash_time = 12;
    } else {
        // Fires only on the hit that crosses 15 units downward in single player, e.g. 4000 to
        // 3800.
        if (old_value > low_value_line && new_value <= low_value_line && !multiplayer(rdram)) {
            const std::uint32_t text = load_u32(rdram, low_value_texts + 4 * load_u32(rdram, low_value_text_index));
            abi::call(rdram, ctx, hud_msg_post, {overlay_group, load_u32(rdram, record + bigrec::view), text});
        }
        // The push strength is the hit relative to the record's scaled value, clamped to between 0
        // and push_cap.
        const auto full = static_cast<std::int32_t>(abi::call(rdram, ctx, obj_scaled_value, {record}));
        float strength = static_cast<float>(amount) * load_f32(rdram, push_scale) / static_cast<float>(full);
        if (strength <= 0.0f) strength = 0.0f;
        if (const float cap = load_f32(rdram, push_cap); strength > cap) strength = cap;
        const std::uint32_t source = hit_record == 0 ? 0 : load_u32(rdram, hit_record + hit::source);
        const SwayFactors sway = push_from_source(rdram, ctx, record, heading_object, source, strength);
        apply_sway_impulse(rdram, record, -strength * sway.first, first_sway);
        apply_sway_impulse(rdram, record, strength * sway.second, second_sway);

        // Hits under 256 give no rumble; 1024 gives 4 units of rumble_per_unit.
        if (const std::int32_t units = amount >> 8; units != 0) {
            float rumble = static_cast<float>(units) * load_f32(rdram, rumble_per_unit);
            if (const float cap = load_f32(rdram, rumble_cap); rumble > cap) rumble = cap;
            abi::call(rdram, ctx, obj_find_keyed_entry,
                      {world::record, load_u32(rdram, record + bigrec::pad) + controller_rumble_target, rumble_key, 0,
                       0, 0, vexo::load_u32(rdram, rumble_duration), math::bits(rumble)});
        }
    }

    // The flash only in single player with link_flag clear; the hurt counter grows by 15 times the
    // raw amount capped at 100, so amount 5 adds 75 and amount 256 adds 100.
    const std::uint32_t view = load_u32(rdram, record + bigrec::view);
    if (load_s32(rdram, record + bigrec::player_state) != state_no_flash && view != 0) {
        if (load_u32(rdram, record + bigrec::link_flag) == 0 && !multiplayer(rdram))
            abi::call(rdram, ctx, view_damage_flash_set, {view, flash_level, flash_time});
        const std::int32_t hurt = times(15, amount);
        abi::call(rdram, ctx, bigrec_add_15a8_cap100, {record, static_cast<std::uint32_t>(hurt < 100 ? hurt : 100)});
    }
    // The sound plays only when the whole-unit part changes: 1000 to 700 goes from 3 to 2 and
    // plays, 1000 to 800 stays 3 and does not.
    if ((old_value >> 8) != (new_value >> 8) && (load_u32(rdram, record + bigrec::move_flags) & flag_silent_value) == 0)
        abi::call(rdram, ctx, bigrec_play_sound, {record, sound_slot_value_change});

    std::int32_t result = 0;
    // Without an attacker the player is counted as taking themself down.
    if (multiplayer(rdram) && new_value < 1 && !was_down) {
        result = 1;
        const std::uint32_t killer = attacker != 0 ? attacker : record;
        abi::call(rdram, ctx, state_player_died,
                  {static_cast<std::uint32_t>(selection_s8(rdram, record, player_slot::player_index)),
                   static_cast<std::uint32_t>(selection_s8(rdram, killer, player_slot::player_index)), hit_record});
    }
    vexo::return_s32(ctx, result);
}

// a0 player record: a random view shake, then, once the countdown ends or the value is gone,
// back to the rest state with a self-hit from the record's stored source.
GAME_FUNCTION(bigrec_timer_hit_step) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    // Only a record with a view shakes, and then only on steps where the random draw exceeds
    // shake_chance; rand_bit picks between the two impulse constants.
    if (const std::uint32_t view = load_u32(rdram, record + bigrec::view); view != 0) {
        const float chance = math::call_f32(rdram, ctx, math_rand_b, load_f32(rdram, shake_chance_scale));
        if (chance > load_f32(rdram, shake_chance)) {
            const std::uint32_t impulse_at =
                abi::call(rdram, ctx, rand_bit, {}) != 0 ? shake_impulse_other : shake_impulse;
            apply_sway_impulse(rdram, record, load_f32(rdram, impulse_at), shake_sway);
            abi::call(rdram, ctx, shake_source_add,
                      {overlay_group, math::bits(0.0f), math::bits(shake_source_reach), 0,
                       load_u32(rdram, shake_source_strength), 0, load_u32(rdram, view + view_eye_point),
                       load_u32(rdram, view + view_eye_point + 4), load_u32(rdram, view + view_eye_point + 8)});
        }
    }
    // The countdown lives in push_value and falls by the frame time factor each call.
    const std::uint32_t countdown = record + bigrec::push_value;
    store_f32(rdram, countdown, load_f32(rdram, countdown) - load_f32(rdram, math::frame_time_factor));
    // The step ends here while time is left and the value is at least 1; otherwise the record
    // rests and takes the self-hit below.
    if (!(load_f32(rdram, countdown) <= 0.0f) && load_s32(rdram, record + bigrec::value) >= 1) return;

    player_states::enter(rdram, ctx, record, record, state_rest);

    // The stack frame holds a hit record filled by obj_store_record5 from the stored last hit
    // record, 12800 (50 units), the force and flags 0x80.
    abi::StackFrame frame(ctx, hit::record_size);
    abi::call(rdram, ctx, obj_store_record5,
              {frame.at(0), load_u32(rdram, record + bigrec::last_hit_record), self_hit_amount,
               math::bits(self_hit_force), self_hit_flags, 0});
    // The stored source and record are cleared after being handed over, so the next countdown does
    // not reuse them.
    store_u32(rdram, record + bigrec::last_hit_source, 0);
    store_u32(rdram, record + bigrec::last_hit_record, 0);
    // The record itself is passed as the world object, so the intake reads its self word to find
    // the player record.
    abi::call(rdram, ctx, bigrec_hit_intake, {record, record + bigrec::obj_state, frame.at(0)});
}

}  // namespace game
