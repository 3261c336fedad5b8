// The phase steps of an element's update: the stuck and attached countdowns, the decision of
// an attached element to fall off its target, the start of the impact and its landing.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "fx_element_records.hpp"
#include "fx_element_update_steps.hpp"
#include "fx_system_records.hpp"
#include "fx_update_records.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::effect::update {
namespace {

namespace el = element;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Effect ids with steps of their own.
constexpr std::uint16_t id_dart = 5;
// Ids 5, 23 and 57 can ask for the impact from the stuck step; 5 and 23 also test for falling off
// while attached; only 23 takes falling gravity at impact.
constexpr std::uint16_t id_heavy_dart = 23;
constexpr std::uint16_t id_bolt = 57;
// Ids 50 and 4004 never start the impact from attached_step; they can only ask for its end.
constexpr std::uint16_t id_held_a = 50;
constexpr std::uint16_t id_held_b = 4004;
// Id 5000 asks for the impact on its first attached step, without any test of its target.
constexpr std::uint16_t id_drop_at_once = 5000;

// Fields of the target an attached element rides on.
constexpr std::int8_t target_entry_holding = 33;
// An actor target in entry 53 whose shield byte is non-zero cannot hold a dart.
constexpr std::int8_t target_entry_shielded = 53;
constexpr std::uint32_t target_shield_byte = 0x24B;  // u8
constexpr std::uint32_t target_loose_bit = 0x20;     // in the brain flags
// These are compared with the first word of the target's type record, as type_kind reads it.
constexpr std::int32_t type_kind_actor = 1;
constexpr std::int32_t type_kind_platform = 7;
constexpr std::int32_t holder_state_holding = 33;

// start asks for start_impact; end also makes it cut the lifetime to 1 frame. A default Decision
// asks for neither.
struct Decision {
    bool start = false;
    bool end = false;
};

std::uint32_t flags_of(const std::uint8_t* rdram, std::uint32_t element) { return load_u32(rdram, element + el::flags); }
std::uint16_t id_of(const std::uint8_t* rdram, std::uint32_t element) {
    return vexo::load_u16(rdram, element + el::effect_id);
}
std::int32_t type_kind(const std::uint8_t* rdram, std::uint32_t record) {
    return vexo::load_s32(rdram, load_u32(rdram, record + object::type_record) + type_record::kind);
}
std::int8_t entry_id(const std::uint8_t* rdram, std::uint32_t target) {
    return vexo::load_s8(rdram, target + object::current_entry_id);
}

// The value is stored as 16 bits, so 70000 frames would be stored as 4464.
void set_lifetime(std::uint8_t* rdram, std::uint32_t element, std::int32_t frames) {
    vexo::store_u16(rdram, element + el::lifetime, static_cast<std::uint16_t>(frames));
}

// The stuck step; true when it asks for the impact.
bool stuck_step(std::uint8_t* rdram, std::uint32_t element, float dt) {
    // Each stuck frame restarts the lifetime from stuck_life_factor times the rate and sets age
    // back to 0.
    const float rate = load_f32(rdram, element + el::rate);
    set_lifetime(rdram, element, abi::truncate_to_s32(load_f32(rdram, stuck_life_factor) * rate));
    store_f32(rdram, element + el::age, 0.0f);
    // part_index serves as the stuck countdown: part_index 10 with a rate of 60 and a dt of 0.05
    // leaves 7; a negative result is clamped to 0.
    const float left =
        static_cast<float>(vexo::load_s8(rdram, element + el::part_index)) - load_f32(rdram, stuck_countdown_rate) * dt;
    const std::int32_t countdown = left >= 0.0f ? abi::truncate_to_s32(left) : 0;
    vexo::store_u8(rdram, element + el::part_index, static_cast<std::uint8_t>(countdown));
    const std::uint16_t id = id_of(rdram, element);
    // The countdown plays no part in this answer; only the id and the slide flag decide it.
    return (id == id_dart || id == id_heavy_dart || id == id_bolt) && (flags_of(rdram, element) & flag_slide) != 0;
}

// Ids 50 and 4004 stay only while their holder keeps them: the player's large record in its
// holding state, or an actor in its holding entry.
bool held_element_dropped(const std::uint8_t* rdram, std::uint32_t element, std::uint32_t target) {
    const std::uint32_t target_flags = load_u32(rdram, target + object::flags);
    // The player path applies only while the game mode word is non-zero and the target is the
    // player's own actor.
    if (vexo::load_s32(rdram, effect::globals::game_mode) != 0 &&
        vexo::load_u8(rdram, target + object::record_class) == object::class_actor &&
        (target_flags & object::flag_player) != 0) {
        const std::uint32_t holder = load_u32(rdram, target + object::linked_object);
        // The holder keeps the element only when its large record is in state 33, has a value of
        // at least 1 and names this element as its last hit.
        const bool holding = vexo::load_s32(rdram, holder + bigrec::player_state) == holder_state_holding &&
                             vexo::load_s32(rdram, holder + bigrec::value) >= 1 &&
                             load_u32(rdram, holder + bigrec::last_hit_record) == element;
        return !holding;
    }
    // Any other target keeps the element only in entry 33 with entry play on.
    return !(entry_id(rdram, target) == target_entry_holding && (target_flags & object::flag_entry_play) != 0);
}

// The part bits of the target that the hit byte covers; 0 when it names no part.
std::uint32_t part_mask(std::uint8_t hit) {
    // Bit 0x10 picks the upper pair: a hit byte of 0x12 gives 3 and 0x02 gives 12, and a low pair
    // of 0 names no part.
    const bool upper = (hit & 0x10) != 0;
    switch (hit & 3) {
        case 1: return 0x100;
        case 2: return upper ? 3 : 12;
        case 3: return upper ? 48 : 192;
        default: return 0;
    }
}

// Ids 5 and 23 fall off a target that can no longer hold them.
bool dart_falls(const std::uint8_t* rdram, std::uint32_t element, std::uint32_t target) {
    const std::uint32_t target_flags = load_u32(rdram, target + object::flags);
    const std::int32_t kind = type_kind(rdram, target);
    // The dart is held only if it is not sliding, entry play is on, a platform target rides
    // platforms, and a shielded actor's shield byte is 0.
    const bool held = (flags_of(rdram, element) & flag_slide) == 0 && (target_flags & object::flag_entry_play) != 0 &&
                      !(kind == type_kind_platform && (target_flags & object::flag_rides_platforms) == 0) &&
                      !(kind == type_kind_actor && entry_id(rdram, target) == target_entry_shielded &&
                        vexo::load_u8(rdram, target + target_shield_byte) != 0);
    if (!held) return true;
    // A held dart on a player falls only below 1 hit point; the part test is skipped for players.
    if ((target_flags & object::flag_player) != 0) return vexo::load_s32(rdram, target + object::hit_points) < 1;
    const std::uint32_t mask = part_mask(vexo::load_u8(rdram, element + el::hit_byte));
    // A named part missing from the part bits drops the dart: a mask of 12 against part bits of
    // 0x3 gives 0, so the dart falls.
    if (mask != 0 && (mask & vexo::load_u16(rdram, target + object::part_bits)) == 0) return true;
    return (load_u32(rdram, target + object::brain_flags) & target_loose_bit) != 0;
}

Decision attached_step(std::uint8_t* rdram, std::uint32_t element) {
    // Like the stuck step, each attached frame restarts the lifetime and the age, here from
    // attached_life_factor.
    set_lifetime(rdram, element, abi::truncate_to_s32(load_f32(rdram, attached_life_factor) * load_f32(rdram, element + el::rate)));
    store_f32(rdram, element + el::age, 0.0f);
    const std::uint32_t target = load_u32(rdram, element + el::target);
    switch (id_of(rdram, element)) {
        case id_drop_at_once: return {true, false};
        case id_held_a:
        case id_held_b: return {false, held_element_dropped(rdram, element, target)};
        case id_dart:
        case id_heavy_dart: return {dart_falls(rdram, element, target), false};
        // Any other id asks for nothing, so it stays attached this frame.
        default: return {};
    }
}

void start_impact(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element, bool end) {
    const std::uint32_t flags = flags_of(rdram, element);
    // Clearing riding and stuck while setting impact makes the final check in run_phase_steps run
    // the landing query in this same frame.
    store_u32(rdram, element + el::flags, (flags & ~(el::flag_rides_target | el::flag_stuck)) | el::flag_impact);
    vexo::store_u8(rdram, element + el::facing, static_cast<std::uint8_t>(el::facing_direction));
    store_f32(rdram, element + el::age, 0.0f);
    // A random turn of r mod 360 angle units goes into the third angle: r = 725 gives 5 times
    // angle_unit.
    const std::uint32_t r = abi::call(rdram, ctx, math_rand, {});
    store_f32(rdram, element + el::angles + 8, static_cast<float>(r % 360) * load_f32(rdram, angle_unit));
    if (id_of(rdram, element) == id_heavy_dart) store_f32(rdram, element + el::gravity, load_f32(rdram, falling_gravity));
    store_f32(rdram, element + el::velocity + 4, 0.0f);
    if ((flags & flag_slide) != 0) {
        const float speed = load_f32(rdram, slide_speed);
        // A sliding element moves back against its direction: a direction x of 0.6 with a speed of
        // 2 gives a velocity x of -1.2.
        store_f32(rdram, element + el::velocity, -load_f32(rdram, element + el::direction) * speed);
        store_f32(rdram, element + el::velocity + 8, -load_f32(rdram, element + el::direction + 8) * speed);
        const math::Vec3 drift = math::load_vec3(rdram, contact::record + contact::drift);
        const float factor = load_f32(rdram, drift_factor);
        math::Vec3 at = math::load_vec3(rdram, element + el::position);
        at = {at.x + drift.x * factor, at.y + drift.y * factor, at.z + drift.z * factor};
        math::store_vec3(rdram, element + el::position, at);
        // Position and previous_position both take the drifted point, so they are equal after the
        // shift.
        math::store_vec3(rdram, element + el::previous_position, at);
    } else {
        store_f32(rdram, element + el::velocity, 0.0f);
        store_f32(rdram, element + el::velocity + 8, 0.0f);
    }
    store_u32(rdram, element + el::follow_scratch, 0);
    // An end request leaves one frame of life, overriding the lifetime the attached step has just
    // set.
    if (end) set_lifetime(rdram, element, 1);
}

// A falling element asks the level where it lands.
void landing_query(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element) {
    // Only a hit changes the facing; the age reset and the surface copy happen whether or not the
    // level was hit.
    if (query_level(rdram, ctx, element) != 0) {
        vexo::store_u8(rdram, element + el::facing, static_cast<std::uint8_t>(el::facing_ground_near));
        const std::uint32_t hit_object = load_u32(rdram, contact::record + contact::object);
        // A hit object whose type kind is 0 stops the element's gravity; any other kind keeps it.
        if (hit_object != 0 && type_kind(rdram, hit_object) == 0) store_f32(rdram, element + el::gravity, 0.0f);
    }
    store_f32(rdram, element + el::age, 0.0f);
    copy_surface_bit(rdram, element);
}

}  // namespace

// Passes the position as raw float bits in argument words, with the address of the collision
// settings last; both callers treat a non-zero return as a hit.
std::uint32_t query_level(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element) {
    const std::uint32_t at = element + el::position;
    return abi::call(rdram, ctx, s0_float_1237,
                     {element, load_u32(rdram, at), load_u32(rdram, at + 4), load_u32(rdram, at + 8),
                      element + el::collision_settings});
}

void copy_surface_bit(std::uint8_t* rdram, std::uint32_t element) {
    // The status bit is mirrored into flag_surface, set when present and cleared otherwise, and
    // the other flags are left as they were.
    const bool surface = (load_u32(rdram, element + el::collision_status) & status_surface) != 0;
    const std::uint32_t flags = flags_of(rdram, element) & ~el::flag_surface;
    store_u32(rdram, element + el::flags, surface ? flags | el::flag_surface : flags);
}

void run_phase_steps(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element) {
    const float dt = load_f32(rdram, frame_step);
    Decision decision;
    // The stuck step runs first; if the element also rides a target, the attached decision
    // replaces the stuck one entirely.
    if ((flags_of(rdram, element) & el::flag_stuck) != 0) decision.start = stuck_step(rdram, element, dt);
    if ((flags_of(rdram, element) & el::flag_rides_target) != 0) decision = attached_step(rdram, element);
    if (decision.start || decision.end) start_impact(rdram, ctx, element, decision.end);
    // Runs for any element in impact that is not stuck, including one whose impact started just
    // above.
    if ((flags_of(rdram, element) & (el::flag_stuck | el::flag_impact)) == el::flag_impact) landing_query(rdram, ctx, element);
}

}  // namespace game::effect::update
