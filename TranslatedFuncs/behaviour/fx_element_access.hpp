#pragma once
// Small reads and writes of an element and of the objects it meets, shared by the reactions
// and the object contacts.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "fx_element_records.hpp"
#include "vexo/memory.hpp"

namespace game::effect::access {

inline std::uint16_t effect_id(const std::uint8_t* rdram, std::uint32_t e) {
    return vexo::load_u16(rdram, e + element::effect_id);
}

// Response code n (0..2) of the element.
inline std::int8_t response(const std::uint8_t* rdram, std::uint32_t e, std::uint32_t n) {
    return static_cast<std::int8_t>(vexo::load_u8(rdram, e + element::responses + n));
}

inline void set_flags(std::uint8_t* rdram, std::uint32_t e, std::uint32_t bits) {
    vexo::store_u32(rdram, e + element::flags, vexo::load_u32(rdram, e + element::flags) | bits);
}

// The type kind of an object: the first word of its type record.
inline std::int32_t type_kind(const std::uint8_t* rdram, std::uint32_t obj) {
    return vexo::load_s32(rdram, vexo::load_u32(rdram, obj + object::type_record) + type_record::kind);
}

inline bool is_actor(const std::uint8_t* rdram, std::uint32_t obj) {
    return vexo::load_u8(rdram, obj + object::record_class) == object::class_actor;
}

// A record that is a player's own actor (0 is none).
inline bool is_player(const std::uint8_t* rdram, std::uint32_t obj) {
    return obj != 0 && is_actor(rdram, obj) && (vexo::load_u32(rdram, obj + object::flags) & object::flag_player) != 0;
}

// v scaled to the length, through the game's square root; a zero vector stays as it is.
inline math::Vec3 scaled_to(std::uint8_t* rdram, MipsContext* ctx, math::Vec3 v, float length) {
    const float norm = math::call_sqrtf(rdram, ctx, v.x * v.x + v.y * v.y + v.z * v.z);
    if (norm == 0.0f) return v;
    const float f = length / norm;
    return {v.x * f, v.y * f, v.z * f};
}

}  // namespace game::effect::access
