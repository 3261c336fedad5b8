#pragma once
// Fields of the object records that effect elements come from or ride on.

#include <cstdint>

#include "../world/object_records.hpp"

namespace game::effect::owner {

inline constexpr std::uint8_t kind_object = object::class_actor;
inline constexpr std::uint32_t flags = object::flags;
inline constexpr std::uint32_t player_bits = 0x300000;  // in flags: the object has a large record
inline constexpr std::uint32_t large_record = object::linked_object;
inline constexpr std::uint32_t joint_matrices = object::matrix_word;  // 64-byte fixed-point matrices, or 0
inline constexpr std::uint32_t matrix = 0x074;                        // 4x4 f32
inline constexpr std::uint32_t emitter_of_kind0 = 0x120;              // the emitter a kind-0 owner names

}  // namespace game::effect::owner
