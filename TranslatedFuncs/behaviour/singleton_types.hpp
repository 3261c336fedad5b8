#pragma once
// What the object types that keep their state in fixed globals (types I, D, E and G) share:
// the hurt-script players, the meter of the 2D state record, the hit record they receive,
// the game's tint mode word, and the steps of their draw and event hooks that read alike.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::singleton {

// The 2D state record whose meter shows the health of the last object set up.
inline constexpr std::uint32_t meter_record = 0x8015B0A0;
inline constexpr std::uint32_t meter_object = meter_record + 0x40;  // 0 = none

// Tint mode word; cleared once a tinted model is drawn.
inline constexpr std::uint32_t tint_mode = 0x80103A50;

// Hit record handed to an event hook (a2).
inline constexpr std::uint32_t hit_source = 0x00;  // object, 0 none
inline constexpr std::uint32_t hit_amount = 0x04;  // s32
inline constexpr std::uint32_t hit_amount_low_byte = 0x07;
inline constexpr std::uint32_t hit_class = 0x0C;
inline constexpr std::uint32_t hit_detail = 0x10;  // hit detail record, 0 none
// Hit detail record.
inline constexpr std::uint32_t detail_class_word = 0x64;
inline constexpr std::uint32_t detail_bits = 0x65;  // u8: bits 0-1 part class, bit 2 pool

// Hit classes and the byte that, when 0, turns the strong ones into their weaker kin.
inline constexpr std::uint32_t class_random = 0x200, class_strong = 0x400, class_heavy = 0x100, class_light = 0x80;
inline constexpr std::uint32_t strong_classes_allowed = 0x801659B9;
inline constexpr std::uint32_t actor_class_bits = 0x7F80;

// Alert sent where no source object is named.
inline constexpr std::uint32_t alert_point = 0x80105940;
inline constexpr std::uint32_t alert_radius = 3;
inline constexpr std::uint8_t source_kind_effect = 2;
inline constexpr std::uint32_t source_owner = 0x134;

// Game flags that pick the hurt sound's pitch.
inline constexpr std::uint32_t game_flags = 0x801659C8;
inline constexpr std::uint32_t sub_sound_id = 0x48;  // s16 of the sub-record

// Frame-time scale that these types apply once per step.
inline constexpr std::uint32_t time_scale = 0x80104E7C;

// Object and actor bits.
inline constexpr std::uint32_t flag_active = 0x2000, flag_shown = 0x100;
inline constexpr std::uint32_t flag_hit_reaction = 0x08000000;
inline constexpr std::uint32_t actor_flag_reacting = 0x8000;
inline constexpr std::uint32_t flags2_dead = 0x8;
inline constexpr std::uint32_t step_counter = 0xCF;     // s8, at most 100
inline constexpr std::uint32_t reaction_timer = 0x174;  // f32
inline constexpr std::uint32_t draw_enable = brain::word_1a0;
inline constexpr std::int8_t step_counter_cap = 100;
inline constexpr std::int8_t hurt_sound_spacing = 10;

inline constexpr std::uint32_t state_dying = 53;
inline constexpr std::int8_t state_dead = 62;

// Script player records and the hurt scripts they play.
inline constexpr std::uint32_t player_i = 0x8016A680, player_d = 0x8016A7A0, player_e = 0x8016A840;
inline constexpr std::uint32_t player_g = 0x8016AA80;

inline std::uint32_t arg(const MipsContext* ctx, unsigned n) { return vexo::arg_u32(ctx, n); }

inline void set_bits(std::uint8_t* rdram, std::uint32_t at, std::uint32_t bits) {
    vexo::store_u32(rdram, at, vexo::load_u32(rdram, at) | bits);
}
inline void clear_bits(std::uint8_t* rdram, std::uint32_t at, std::uint32_t bits) {
    vexo::store_u32(rdram, at, vexo::load_u32(rdram, at) & ~bits);
}

// Draws the object tinted by its script player: the shadow pass when the context asks for
// it and `shadow` allows it, then the model with the player's tint.
void draw_tinted(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t context,
                 std::uint32_t player, bool shadow);

// Counts the step (at most 100) and scales the frame-time factor for the rest of the step.
void count_and_scale(std::uint8_t* rdram, std::uint32_t actor);

// Lowers the reaction timer by the frame-time factor, stopping at 0.
void run_down_reaction_timer(std::uint8_t* rdram, std::uint32_t actor);

// Calls the current state entry's step routine, where it has one.
void run_state_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor);

// The alert a hit raises: from the source object's position, from the fixed point when no
// source is named, none from an effect element without an owner.
void raise_hit_alert(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t hit);

// The hurt sound, at most once per 11 steps, at the pitch the game flags choose.
void play_hurt_sound(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor,
                     std::uint32_t usual_pitch, std::uint32_t pitch_0x100, std::uint32_t pitch_0x40);

// The blend factor after a hit, and the hit class that enters the actor flags.
void take_hit_class(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t hit);

// max(0, health - amount) into the health word.
void lower_health(std::uint8_t* rdram, std::uint32_t actor, std::int32_t amount);

inline void start_state(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor,
                        std::uint32_t id) {
    abi::call(rdram, ctx, obj_start_entry_by_id, {obj, actor, id});
}

}  // namespace game::singleton
