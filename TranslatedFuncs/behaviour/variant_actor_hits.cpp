// The variant actor's event hook: a hit spreads an alert from its point, makes the attacker
// the target, takes hit points as the current variant allows, plays the hit sound, raises
// the blend byte, records the hit class and starts a death, corpse-hit, special or flinch
// reaction; with it the choice of the death state and of a hit animation.

#include <cstdint>
#include <initializer_list>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/hit_records.hpp"
#include "../world/object_records.hpp"
#include "../world/world_records.hpp"
#include "actor_steps.hpp"
#include "actor_variants.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using actor_step::start_state;
using vexo::load_s16;
using vexo::load_s32;
using vexo::load_s8;
using vexo::load_u16;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_u32;

// Hit record words.
constexpr std::uint32_t hit_source = 0x00;
// A signed word that is subtracted from the hit points. A negative value raises them.
constexpr std::uint32_t hit_damage = 0x04;  // s32
constexpr std::uint32_t hit_force = 0x08;   // f32
constexpr std::uint32_t hit_class = 0x0C;
// When it is nonzero, its zone_bits byte feeds the variant-11 middle band and the zone reactions
// in react_alive.
constexpr std::uint32_t hit_detail = 0x10;  // zone record, 0 none

// Covers bits 7 to 14. set_class and actor_a_hit_anim_pick replace only these bits of the actor
// flags and keep the rest.
constexpr std::uint32_t class_bits = 0x7F80;
constexpr std::uint32_t class_128 = 0x80, class_256 = 0x100, class_512 = 0x200, class_1024 = 0x400;
// Equals class_512 | class_1024, so any hit carrying either bit counts as heavy.
constexpr std::uint32_t class_heavy = 0x600;
// Both bits are set when the attacker's sub-record kind is 1 and cleared otherwise. This happens
// only under the sides rule and for attackers of another type id.
constexpr std::uint32_t flags_hit_target = 0xC0000;

// The point the alert spreads from when the hit record has no source.
constexpr std::uint32_t watched_point = 0x80105940;
// Passed to actor_clear_word40 when a variant-13 actor is killed.
constexpr std::uint32_t meter_record = 0x8015B0A0;
// When this byte is 0, class 1024 drops to 512 and 256 drops to 128, and actor_a_death_state never
// picks a special death.
constexpr std::uint32_t mode_flag_byte = 0x801659B9;
constexpr std::uint32_t sound_flags = 0x801659C8;
// The random bit replaces the sound id. For the parameter, flag b takes precedence over flag c,
// and with neither bit set sound_param is used.
constexpr std::uint32_t sound_flag_random = 0x800, sound_flag_b = 0x100, sound_flag_c = 0x40;
constexpr std::uint32_t sound_param = 0x800FB9F4, sound_param_b = 0x800FB9FC, sound_param_c = 0x800FBA00;
constexpr std::uint32_t unsigned_threshold = 0x800FB9F8;
// The same level is used for the actor's own alert and for the alert over the world list.
constexpr std::uint32_t alert_level = 3;
constexpr std::uint32_t sound_owner_request = 51;

// Routines of other groups reached by game address.
constexpr std::uint32_t random_sound_id_at = 0x0021F0F8;
// Called with the object alone. Each returns a hit animation id for one case of the part bits in
// actor_a_hit_anim_pick.
constexpr std::uint32_t sub_half82_at = 0x0029C100;
constexpr std::uint32_t sub_half84_at = 0x0029C110;
constexpr std::uint32_t sub_half86_at = 0x0029C120;

// Actor fields.
constexpr std::uint32_t blend_byte = brain::type_byte_cc;  // u8
// A hit sound plays only when this is at least 11, and playing it resets the counter to 0.
constexpr std::uint32_t step_counter = 0x0CF;              // s8
// Written both as a float (0.0) and as the raw word 99. Variant 11 compares the raw word, while
// reaction_code_of reads it as a float.
constexpr std::uint32_t reaction_code = 0x1BC;             // f32, or the word 99

// Sub-record fields.
constexpr std::uint32_t sub_kind = 0x00;
constexpr std::uint32_t sub_link_flags = actor_variant::sub_link_flags;
constexpr std::uint32_t sub_flag_flinch = 0x20000;
constexpr std::uint32_t sub_hit_sound = 0x48;      // s16
constexpr std::uint32_t sub_special_death = 0x77;  // s8, -1 none
constexpr std::uint32_t sub_corpse_slot_a = 0x79;  // s8, negative: empty
constexpr std::uint32_t sub_corpse_slot_b = 0x7A;
constexpr std::uint32_t sub_corpse_slot_c = 0x7B;
// Stored one lower than the id: actor_a_death_state adds 1 before looking it up.
constexpr std::uint32_t sub_death_anim = 0x7E;     // s16, the animation id less 1
// Each mask is read through variant_field, so only the current variant's field decides.
constexpr std::uint32_t sub_mask_corpse_a = 0xA0;  // u16 masks, three 5-bit fields each
constexpr std::uint32_t sub_mask_hit_256 = 0xA2;
constexpr std::uint32_t sub_mask_hit_heavy = 0xA4;
constexpr std::uint32_t sub_mask_reaction_37 = 0xAA;
constexpr std::uint32_t sub_mask_reaction_38 = 0xAC;

// Part bits of the actor's half +0x11A.
constexpr std::uint16_t part_c = 0x2, part_b = 0x8, part_front = 0x20, part_back = 0x80, part_whole = 0x100;

constexpr std::int8_t state_corpse = 62, state_death_b = 54, state_flinch = 52, state_reaction_26 = 26;
constexpr std::uint32_t state_death = 53, state_death_c = 55, state_recover = 4;

// The actor's current state id, compared against the state constants above.
std::int8_t state_of(const std::uint8_t* rdram, std::uint32_t actor) {
    return load_s8(rdram, actor + brain::current_id);
}
// The current variant index, 0 to 2 for a variant that has its own fields.
std::int8_t variant_index(const std::uint8_t* rdram, std::uint32_t actor) {
    return load_s8(rdram, actor + brain::state_index);
}
std::uint32_t sub_of(const std::uint8_t* rdram, std::uint32_t obj) {
    return load_u32(rdram, obj + object::type_record);
}

// The current variant's 5-bit field of the sub-record half at `offset`.
std::uint16_t variant_field(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t actor, std::uint32_t offset) {
    return load_u16(rdram, sub_of(rdram, obj) + offset) & actor_variant::mask(variant_index(rdram, actor));
}

// Reinterprets v0 as signed, so that a returned 0xFFFFFFFF compares equal to -1.
std::int32_t call_s32(std::uint8_t* rdram, MipsContext* ctx, MipsFunction f,
                      std::initializer_list<std::uint32_t> args) {
    return static_cast<std::int32_t>(abi::call(rdram, ctx, f, args));
}

std::int32_t anim_index_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::int32_t id) {
    // A result of -1 means the object has no animation for that id. The callers test for it before
    // playing.
    return call_s32(rdram, ctx, obj_anim_pick, {obj, static_cast<std::uint32_t>(id), 0xFFFFFFFFu});
}

// The selector among three by variant index; -1 for another index.
std::int32_t select_by_variant(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor,
                               const MipsFunction (&selectors)[3]) {
    // An index outside 0 to 2 gives -1 without calling any selector.
    const std::int8_t index = variant_index(rdram, actor);
    if (index < 0 || index > 2) return -1;
    return call_s32(rdram, ctx, selectors[index], {obj, actor});
}

std::int32_t hit_points(const std::uint8_t* rdram, std::uint32_t actor) {
    return load_s32(rdram, actor + brain::hit_points);
}
void set_hit_points(std::uint8_t* rdram, std::uint32_t actor, std::int32_t value) {
    store_u32(rdram, actor + brain::hit_points, static_cast<std::uint32_t>(value));
}

// old holds the hit points before the hit. dead means they are now 0, and killed means they fell
// to 0 from a nonzero value. A corpse hit again is dead but not killed.
struct Damage {
    std::int32_t old = 0;
    bool dead = false;
    bool killed = false;
};

// Takes the damage and gives the hit points before it (0 when they were 0).
std::int32_t clamped_damage(std::uint8_t* rdram, std::uint32_t actor, std::int32_t damage) {
    const std::int32_t before = load_s32(rdram, actor + brain::hit_points);
    const std::int32_t after =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(before) - static_cast<std::uint32_t>(damage));
    set_hit_points(rdram, actor, after < 1 ? 0 : after);
    return before;
}

// The code kept in the float +0x1BC: its unsigned integer value, read back as the upper half
// of a float's bits.
std::int32_t reaction_code_of(const std::uint8_t* rdram, std::uint32_t actor) {
    // The float is first truncated to an unsigned integer. That integer, shifted left by 16, is
    // read as float bits and truncated again to give the code.
    const std::uint32_t u = math::truncate_unsigned(vexo::load_f32(rdram, actor + reaction_code),
                                                    vexo::load_f32(rdram, unsigned_threshold));
    return static_cast<std::int32_t>(math::truncate_word(std::bit_cast<float>(u << 16)));
}

// Step 2. Returns false when the hit ends here.
bool take_damage(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t record,
                 Damage& d) {
    const std::int32_t damage = load_s32(rdram, record + hit_damage);
    // vb is the variant byte of the current index in the state bytes, and it chooses how damage
    // applies.
    const std::int8_t vb =
        load_s8(rdram, actor + brain::state_bytes + static_cast<std::uint32_t>(variant_index(rdram, actor)));
    bool plain = false;
    switch (vb) {
        case 13: {
            const std::int32_t k = reaction_code_of(rdram, actor);
            // Codes 5 and 55 take damage normally and can die. For any other code, damage is taken
            // only if it leaves more than 0: 40 points against 50 damage leaves everything
            // unchanged, and d.old stays 0.
            if (k == 5 || k == 55) {
                d.old = clamped_damage(rdram, actor, damage);
                if (hit_points(rdram, actor) == 0) {
                    d.dead = true;
                    if (d.old != 0) {
                        d.killed = true;
                        abi::call(rdram, ctx, actor_clear_word40, {meter_record});
                    }
                }
            } else {
                const std::int32_t h = hit_points(rdram, actor);
                const std::int32_t left =
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(h) - static_cast<std::uint32_t>(damage));
                if (left > 0) {
                    d.old = h;
                    set_hit_points(rdram, actor, left);
                }
            }
            break;
        }
        // Index 0 behaves like the default case. Any other index never drops below 1000 and
        // reports 1000 as old: 1200 points against 500 damage leaves 1000.
        case 10:
            d.old = clamped_damage(rdram, actor, damage);
            if (variant_index(rdram, actor) == 0) {
                plain = true;
            } else if (hit_points(rdram, actor) < 1000) {
                set_hit_points(rdram, actor, 1000);
                d.old = 1000;
            }
            break;
        // The bands test the points before damage. Inside a band, damage is taken without clamping
        // and code 99 is marked. At or below 51455 with 99 marked, the actor starts state 26
        // instead. No case here sets the dead flags.
        case 11: {
            const std::int32_t h = hit_points(rdram, actor);
            const std::uint32_t detail = load_u32(rdram, record + hit_detail);
            const std::uint8_t zone = detail != 0 ? load_u8(rdram, detail + hit::zone_bits) : 0;
            const bool high = h > 102399 && h < 256256;
            const bool middle = h >= 51456 && h <= 102399 && zone != 0 && (zone & hit::zone_class_mask) == 1;
            if (high || middle) {
                d.old = h;
                store_u32(rdram, actor + reaction_code, 99);
                store_u32(rdram, actor + brain::hit_points,
                          static_cast<std::uint32_t>(h) - static_cast<std::uint32_t>(damage));
            } else if (h <= 51455 && load_u32(rdram, actor + reaction_code) == 99) {
                vexo::store_u16(rdram, actor + brain::part_bits,
                                static_cast<std::uint16_t>(load_u16(rdram, actor + brain::part_bits) & ~part_whole));
                start_state(rdram, ctx, obj, actor, static_cast<std::uint32_t>(state_reaction_26));
                vexo::store_f32(rdram, actor + reaction_code, 0.0f);
                abi::call(rdram, ctx, objlink_spawn, {obj, 1, obj});
            }
            break;
        }
        // While in state 26 the whole hit is dropped: no sound, no class and no reaction.
        // Otherwise damage is taken, but death is never flagged.
        case 12:
            if (state_of(rdram, actor) == state_reaction_26) return false;
            d.old = clamped_damage(rdram, actor, damage);
            break;
        default:
            d.old = clamped_damage(rdram, actor, damage);
            plain = true;
            break;
    }
    // Only the default case, and case 10 at index 0, can reach dead or killed through this check.
    if (plain && hit_points(rdram, actor) == 0) {
        d.dead = true;
        d.killed = d.old != 0;
    }
    return true;
}

// Step 1: the point the alert spreads from, and the attacker (0 none). Returns false when
// the hit spreads no alert.
bool impact(const std::uint8_t* rdram, std::uint32_t source, std::uint32_t& point, std::uint32_t& attacker) {
    // With no source, the alert spreads from the watched point. An element without an owner
    // spreads nothing. An element owned by an actor names that owner as the attacker, and any
    // other source spreads from its position with no attacker.
    attacker = 0;
    if (source == 0) {
        point = watched_point;
        return true;
    }
    point = source + object::position;
    const std::uint8_t cls = load_u8(rdram, source + object::record_class);
    if (cls == object::class_element) {
        const std::uint32_t owner = load_u32(rdram, source + object::owner);
        if (owner == 0) return false;
        if (load_u8(rdram, owner + object::record_class) == object::class_actor) attacker = owner;
    } else if (cls == object::class_actor) {
        attacker = source;
    }
    return true;
}

void play_hit_sound(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    // The sub-record's s16 is sign-extended, and 0 means the type has no hit sound.
    std::uint32_t id = static_cast<std::uint32_t>(load_s16(rdram, sub_of(rdram, obj) + sub_hit_sound));
    if (id == 0 || load_s8(rdram, actor + step_counter) < 11) return;
    const std::uint32_t flags = load_u32(rdram, sound_flags);
    if ((flags & sound_flag_random) != 0) id = abi::call_at(rdram, ctx, random_sound_id_at, {});
    std::uint32_t param = sound_param;
    if ((flags & sound_flag_b) != 0)
        param = sound_param_b;
    else if ((flags & sound_flag_c) != 0)
        param = sound_param_c;
    // Any earlier request of this owner is stopped before the new one. The position travels as
    // three raw words, and the id is re-sign-extended from 16 bits.
    abi::call(rdram, ctx, snd_req_stop_owner, {obj, sound_owner_request});
    const std::uint32_t p = obj + object::position;
    abi::call(rdram, ctx, snd_req_server_a_alt,
              {static_cast<std::uint32_t>(static_cast<std::int16_t>(id)), load_u32(rdram, p), load_u32(rdram, p + 4),
               load_u32(rdram, p + 8), 0, obj, load_u32(rdram, param)});
    // A stream whose user value is this object is stopped too.
    if (abi::call(rdram, ctx, snd_req_stream_user_value, {}) == obj) abi::call(rdram, ctx, snd_req_stream_stop, {});
    vexo::store_u8(rdram, actor + step_counter, 0);
}

void set_class(std::uint8_t* rdram, std::uint32_t actor, std::uint32_t cls) {
    store_u32(rdram, actor + brain::flags, (load_u32(rdram, actor + brain::flags) & ~class_bits) | cls);
}

// Step 7 for an actor still alive: a special reaction to the hit's zone, or a flinch.
bool react_alive(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t record,
                 std::uint32_t cls) {
    const std::int8_t state = state_of(rdram, actor);
    const std::uint32_t detail = load_u32(rdram, record + hit_detail);
    // A hit with a zone record, outside states 28 to 34, takes the zone path first.
    if (detail != 0 && (state < 28 || state > 34)) {
        const std::uint8_t zone = load_u8(rdram, detail + hit::zone_bits);
        // Zone class 2 always ends here with no push, even when the variant's mask is 0 and no
        // state starts.
        if ((zone & hit::zone_class_mask) == 2) {
            const bool side = (zone & hit::zone_side) != 0;
            if (variant_field(rdram, obj, actor, side ? sub_mask_reaction_38 : sub_mask_reaction_37) != 0)
                start_state(rdram, ctx, obj, actor, side ? 38 : 37);
            return false;
        }
    }
    // States 17 and 18 with a finished animation return to state_recover.
    if (load_u8(rdram, actor + brain::finished_count) != 0 && (state == 17 || state == 18)) {
        start_state(rdram, ctx, obj, actor, state_recover);
        return false;
    }
    // A heavy hit flinches only with the sub-record's flinch bit and when the actor is not already
    // flinching. This is the only case here that pushes.
    if (state != state_flinch && (cls & class_heavy) != 0 &&
        (load_u32(rdram, sub_of(rdram, obj) + sub_link_flags) & sub_flag_flinch) != 0) {
        start_state(rdram, ctx, obj, actor, static_cast<std::uint32_t>(state_flinch));
        return true;
    }
    return false;
}

}  // namespace

// a0 object, a1 actor, a2 hit record (its class may be rewritten). f0: the knock-back angle
// when the hit pushes the actor.
GAME_FUNCTION(actor_a_event_hook) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t record = vexo::arg_u32(ctx, 2);
    const std::uint32_t source = load_u32(rdram, record + hit_source);

    std::uint32_t point = 0, attacker = 0;
    // The alert reaches both this actor and the world list, from the same point and at the same
    // level.
    if (impact(rdram, source, point, attacker)) {
        abi::call(rdram, ctx, obj_falloff_max, {obj, actor, point, alert_level});
        abi::call(rdram, ctx, obj_list_falloff_max, {world::record, alert_level, point});
    }
    // Retargeting happens only with the sides rule word at 0 and an attacker of another type id.
    if (load_u32(rdram, hit::sides_rule) == 0 && attacker != 0 &&
        load_u16(rdram, attacker + object::type_id) != load_u16(rdram, obj + object::type_id)) {
        std::uint32_t flags = load_u32(rdram, actor + brain::flags);
        if (load_s32(rdram, sub_of(rdram, attacker) + sub_kind) == 1) {
            store_u32(rdram, actor + brain::reference_object, attacker);
            store_u32(rdram, actor + brain::word_88, attacker);
            flags |= flags_hit_target;
        } else {
            flags &= ~flags_hit_target;
        }
        store_u32(rdram, actor + brain::flags, flags);
    }

    Damage d;
    // This ends the hit early only for variant 12 in state 26.
    if (!take_damage(rdram, ctx, obj, actor, record, d)) return;

    // A corpse, or an actor whose animation has finished, is silent unless the hit took points
    // from it.
    if (d.old != 0 || (state_of(rdram, actor) != state_corpse && load_u8(rdram, actor + brain::finished_count) == 0))
        play_hit_sound(rdram, ctx, obj, actor);

    const std::int32_t damage = load_s32(rdram, record + hit_damage);
    const std::uint32_t blend = load_u8(rdram, actor + blend_byte);
    // Sums below 255, which include negative damage, set the byte to 255. Otherwise the low byte
    // of the damage is added with wraparound: 200 plus 100 stores 44.
    if (static_cast<std::int64_t>(blend) + damage < 255)
        vexo::store_u8(rdram, actor + blend_byte, 255);
    else
        vexo::store_u8(rdram, actor + blend_byte,
                       static_cast<std::uint8_t>(blend + (static_cast<std::uint32_t>(damage) & 0xFF)));

    std::uint32_t cls = load_u32(rdram, record + hit_class);
    // A class carrying the 512 bit becomes exactly 1024, dropping its other bits, for 500 of the
    // 1000 values of rand % 1000.
    if ((cls & class_512) != 0 && abi::call(rdram, ctx, math_rand, {}) % 1000 <= 499) cls = class_1024;
    if (load_u8(rdram, mode_flag_byte) == 0) {
        if (cls == class_1024)
            cls = class_512;
        else if (cls == class_256)
            cls = class_128;
    }
    // The final class is written back to the hit record and into the actor's flags.
    store_u32(rdram, record + hit_class, cls);
    set_class(rdram, actor, cls);

    bool push = false;
    // A kill releases the slot, sets bit 0x8 of flags2 and starts the chosen death state. It
    // pushes only for state 53 with the 512 bit still in the class.
    if (d.killed) {
        abi::call(rdram, ctx, obj_release_slot_10c, {obj, actor});
        store_u32(rdram, obj + object::flags2, load_u32(rdram, obj + object::flags2) | 0x8);
        const std::uint32_t n = abi::call(rdram, ctx, actor_a_death_state, {obj, actor, record});
        if (n == state_death && (cls & class_512) != 0) push = true;
        start_state(rdram, ctx, obj, actor, n);
    } else if (d.dead) {
        abi::call(rdram, ctx, obj_release_slot_10c, {obj, actor});
        const std::int8_t state = state_of(rdram, actor);
        // A corpse hit replays a hit animation only outside states 54 and 62, with the animation
        // finished and a heavy class. It plays from the start with the class set to 512.
        if (state != state_death_b && state != state_corpse && load_u8(rdram, actor + brain::finished_count) != 0 &&
            (cls & class_heavy) != 0) {
            set_class(rdram, actor, class_512);
            const std::int32_t id = call_s32(rdram, ctx, actor_a_hit_anim_pick, {obj, actor});
            if (id != -1) {
                const std::int32_t v = anim_index_of(rdram, ctx, obj, id);
                if (v != -1) {
                    push = true;
                    vexo::store_u16(rdram, actor + brain::anim_id, static_cast<std::uint16_t>(id));
                    vexo::store_u8(rdram, actor + brain::anim_index, static_cast<std::uint8_t>(v));
                    vexo::store_u8(rdram, actor + brain::finished_count, 0);
                    store_u32(rdram, actor + brain::entry_time, 0);
                }
            }
        }
    } else {
        push = react_alive(rdram, ctx, obj, actor, record, cls);
    }

    const float force = vexo::load_f32(rdram, record + hit_force);
    // A push also needs a source and a force above 0; a NaN force fails. The vector points from
    // the source to the object.
    if (!push || source == 0 || !(force > 0.0f)) return;
    abi::StackFrame frame(ctx, math::vec3_bytes);
    const math::Vec3 a = math::load_vec3(rdram, obj + object::position);
    const math::Vec3 b = math::load_vec3(rdram, source + object::position);
    const math::Vec3 v{a.x - b.x, a.y - b.y, a.z - b.z};
    math::store_vec3(rdram, frame.at(0), v);
    // The angle is computed, and left in f0, only when the force exceeds the distance. Otherwise
    // f0 is left as it was.
    if (force > math::call_sqrtf(rdram, ctx, v.x * v.x + v.y * v.y + v.z * v.z))
        abi::call(rdram, ctx, math_vec_xz_angle, {frame.at(0)});
}

// a0 object, a1 actor, a2 hit record: v0 = the death state, 53, 54 or 55.
GAME_FUNCTION(actor_a_death_state) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t record = vexo::arg_u32(ctx, 2);
    abi::call(rdram, ctx, math_rand, {});
    // The plain death is 53. The special death needs the mode byte, the 1024 bit and a
    // special-death byte other than -1; it gives 54 when the stored animation exists and 55
    // otherwise.
    std::uint32_t state = state_death;
    const std::uint32_t sub = sub_of(rdram, obj);
    if (load_u8(rdram, mode_flag_byte) != 0 && (load_u32(rdram, record + hit_class) & class_1024) != 0 &&
        load_s8(rdram, sub + sub_special_death) != -1) {
        const std::int32_t id = load_s16(rdram, sub + sub_death_anim) + 1;
        state = anim_index_of(rdram, ctx, obj, id) != -1 ? static_cast<std::uint32_t>(state_death_b) : state_death_c;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(state));
}

// a0 object, a1 actor: v0 = the hit animation for the class in the actor's flags, -1 for
// none, 0 for an object whose sub-record is not of kind 1. The class may become 128.
GAME_FUNCTION(actor_a_hit_anim_pick) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = sub_of(rdram, obj);
    // A sub-record of any kind but 1 returns 0 with the class untouched.
    if (load_s32(rdram, sub + sub_kind) != 1) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t flags = load_u32(rdram, actor + brain::flags);
    std::uint32_t cls = flags & class_bits;
    const std::uint32_t rest = flags & ~class_bits;
    std::int32_t id = -1;

    // A heavy class with the heavy mask picks from the heavy selectors. A class-256 match below
    // overrides that choice.
    if ((flags & class_heavy) != 0 && variant_field(rdram, obj, actor, sub_mask_hit_heavy) != 0)
        id = select_by_variant(rdram, ctx, obj, actor, {tabsel_entry_107a60, tabsel_entry_107a90, tabsel_entry_107ac0});
    if ((cls & class_256) != 0) {
        if (variant_field(rdram, obj, actor, sub_mask_hit_256) != 0)
            id = select_by_variant(rdram, ctx, obj, actor,
                                   {tabsel_entry_1079d0, tabsel_entry_107a00, tabsel_entry_107a30});
        // Runs even when id is -1. When no index is found, the whole class becomes 128.
        if (anim_index_of(rdram, ctx, obj, id) == -1) cls = class_128;
    }

    // With no id yet, index 0 tries the part bits in order: the whole part, then neither, back or
    // front, then b, then c. Empty corpse slots skip their routines.
    if (id == -1) {
        const std::int8_t index = variant_index(rdram, actor);
        if (index == 0) {
            const std::uint16_t parts = load_u16(rdram, actor + brain::part_bits);
            if ((parts & part_whole) == 0 && load_s8(rdram, sub + sub_corpse_slot_a) >= 0) {
                id = static_cast<std::int32_t>(abi::call_at(rdram, ctx, sub_half82_at, {obj}));
            } else if ((parts & (part_front | part_back)) == 0) {
                id = 7104;
            } else if ((parts & part_back) == 0) {
                id = 7001;
            } else if ((parts & part_front) == 0) {
                id = 7003;
            } else if ((parts & part_b) == 0 && load_s8(rdram, sub + sub_corpse_slot_b) >= 0) {
                id = static_cast<std::int32_t>(abi::call_at(rdram, ctx, sub_half84_at, {obj}));
            } else if ((parts & part_c) == 0 && load_s8(rdram, sub + sub_corpse_slot_c) >= 0) {
                id = static_cast<std::int32_t>(abi::call_at(rdram, ctx, sub_half86_at, {obj}));
            }
        }
        if (id == -1 && index >= 0 && index <= 2) {
            static constexpr std::int32_t ranges[] = {2000, 2100, 2200};
            const std::int16_t current = load_s16(rdram, actor + brain::anim_id);
            // The corpse selectors apply when the current animation lies within 24 of the
            // variant's base. For example, index 1 with anim 2110 falls within 2100 to 2124; any
            // other case uses the plain selectors.
            if (variant_field(rdram, obj, actor, sub_mask_corpse_a) != 0 && current >= ranges[index] &&
                current <= ranges[index] + 24)
                id = select_by_variant(rdram, ctx, obj, actor,
                                       {tabsel_entry_107940, tabsel_entry_107970, tabsel_entry_1079a0});
            else
                id = select_by_variant(rdram, ctx, obj, actor,
                                       {tabsel_entry_1078b0, tabsel_entry_1078e0, tabsel_entry_107910});
        }
    }
    // The possibly lowered class is stored back into the flags, and the other flag bits are kept.
    store_u32(rdram, actor + brain::flags, cls | rest);
    vexo::return_s32(ctx, id);
}

}  // namespace game
