#pragma once
// Floor triangles of the geometry block as the floor searches read them.

#include <cstdint>

#include "../math/collision_records.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"

namespace game::floor {

inline constexpr std::uint16_t flag_volume = 0x0040;    // on it only between its two heights
inline constexpr std::uint16_t flag_filtered = 0x1000;
inline constexpr std::uint32_t surface_kind_bits = 0x6;
inline constexpr std::uint32_t surface_kind_filtered = 0x2;

inline bool contains_xz(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t tri, float x, float z) {
    return abi::call(rdram, ctx, coll_tri_contains_xz, {tri, math::bits(x), math::bits(z)}) != 0;
}

// The triangle's lower (point-query) and upper (plane) heights at (x, z).
inline float lower_height(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t tri, float x, float z) {
    abi::call(rdram, ctx, coll_tri_point_query, {tri, math::bits(x), math::bits(z)});
    return vexo::fpr_f32(ctx, 0);
}
inline float upper_height(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t tri, float x, float z) {
    abi::call(rdram, ctx, coll_tri_plane_height, {tri, math::bits(x), math::bits(z)});
    return vexo::fpr_f32(ctx, 0);
}

inline std::uint16_t flags(const std::uint8_t* rdram, std::uint32_t tri) {
    return vexo::load_u16(rdram, tri + coll::tri::flags);
}

}  // namespace game::floor
