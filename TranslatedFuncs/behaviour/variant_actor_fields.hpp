#pragma once
// The variant actor's own fields: its type area (actor offsets) and the sub-record and path
// element fields its locomotion reads, beside the selection lists of each variant.

#include <cstdint>

namespace game::variant_actor {

// Type area (actor offsets).
inline constexpr std::uint32_t tilt = 0x160;            // f32, radians
inline constexpr std::uint32_t roll = 0x164;            // f32, radians
inline constexpr std::uint32_t variant_timer = 0x180;   // f32
inline constexpr std::uint32_t anim_request = 0x190;    // not 0: play requested_anim
inline constexpr std::uint32_t requested_anim = 0x194;  // 32000: none

inline constexpr std::uint32_t no_anim = 32000;

// Actor flags.
inline constexpr std::uint32_t flag_variant_change = 0x8000;
inline constexpr std::uint32_t flag_held_turn = 0x400000;  // scaled turn limit, no chasing start
// State flags (actor +0x3C).
inline constexpr std::uint32_t state_flag_far_arrival = 0x400;
inline constexpr std::uint32_t state_flag_timer_always = 0x10000;

// Sub-record (object word +0x18).
inline constexpr std::uint32_t sub_flag_open_pause = 0x10000000;  // in actor_variant::sub_link_flags
inline constexpr std::uint32_t sub_variant_fields = 0x9C;         // u16, three 5-bit fields
inline constexpr std::uint32_t sub_chase_far = 0xAE;              // u16, not 0: chase with state 6

// Path element (world_ref_elem of the actor's world reference).
inline constexpr std::uint32_t elem_flags = 0x14;  // u16
inline constexpr std::uint32_t elem_flag_stop = 0x1;
inline constexpr std::uint32_t elem_first_mask = 0x16;   // u16
inline constexpr std::uint32_t elem_second_mask = 0x18;  // u16
inline constexpr std::uint32_t elem_anim = 0x1A;         // s16: 0 none, no_anim clears the request
inline constexpr std::uint32_t elem_pause = 0x34;        // f32

// Selection lists by variant index 0..2.
inline constexpr std::uint32_t idle_lists[] = {0x80106E80, 0x80106EB0, 0x80106EE0};
inline constexpr std::uint32_t path_lists[] = {0x80106F10, 0x80106F40, 0x80106F70};

inline bool has_lists(std::int32_t index) { return index >= 0 && index <= 2; }

}  // namespace game::variant_actor
