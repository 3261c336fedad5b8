// The movement flags a sweep carries for its mover (query move_flags): the wall class of
// the last wall hit, and the medium of the volume the mover is in, from a hit's material
// or from the scene record of its floor triangle.

#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_u32;

constexpr std::uint32_t wall_class_a = 0x200;
constexpr std::uint32_t wall_class_b = 0x400;
constexpr std::uint32_t wall_class_c = 0x800;
constexpr std::uint32_t volume_toggled = 0x1000;
constexpr std::uint32_t volume_ground = 0x2000;
constexpr std::uint32_t volume_bits = 0x7000;
constexpr std::uint32_t medium_a = 0x8000;
constexpr std::uint32_t medium_b = 0x10000;
constexpr std::uint32_t medium_bits = 0x38000;

constexpr std::uint32_t material_medium_a = 7;
constexpr std::uint32_t material_medium_b = 8;

// Scene record of a floor area.
constexpr std::uint32_t region_flags = 0x48;
constexpr std::uint32_t region_flag_medium_a = 0x400000;
constexpr std::uint32_t region_bits = 0x56;  // u16
constexpr std::uint16_t region_bit_medium_b = 0x80;

constexpr std::uint32_t flags_at(std::uint32_t query) { return query + sweep::query::move_flags; }

// The steps common to both medium updates; false when the mover is in no volume.
bool clear_medium(std::uint8_t* rdram, std::uint32_t query) {
    std::uint32_t flags = load_u32(rdram, flags_at(query));
    if ((flags & volume_toggled) != 0) flags &= ~volume_ground;
    flags &= ~medium_bits;
    vexo::store_u32(rdram, flags_at(query), flags);
    return (flags & volume_bits) != 0;
}

void set_flags(std::uint8_t* rdram, std::uint32_t query, std::uint32_t bits) {
    vexo::store_u32(rdram, flags_at(query), load_u32(rdram, flags_at(query)) | bits);
}

}  // namespace

// a0 query, a1 hit: the medium bit of the hit's material class.
GAME_FUNCTION(move_flags_from_material) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    if (!clear_medium(rdram, query)) return;
    const std::uint32_t material = load_u32(rdram, vexo::arg_u32(ctx, 1) + sweep::hit::material);
    if (material == material_medium_b) set_flags(rdram, query, medium_b);
    else if (material == material_medium_a) set_flags(rdram, query, medium_a);
}

// a0 query, a1 hit: the wall class of the hit's surface flags, the lowest class first.
GAME_FUNCTION(move_flags_from_wall) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, flags_at(query), load_u32(rdram, flags_at(query)) & ~(wall_class_a | wall_class_b | wall_class_c));
    const std::uint32_t surface = load_u32(rdram, vexo::arg_u32(ctx, 1) + sweep::hit::surface_flags);
    if ((surface & 0x20000000u) != 0) set_flags(rdram, query, wall_class_a);
    else if ((surface & 0x40000000u) != 0) set_flags(rdram, query, wall_class_b);
    else if ((surface & 0x80000000u) != 0) set_flags(rdram, query, wall_class_c);
}

// a0 query, a1 floor triangle: the medium of the triangle's floor area.
GAME_FUNCTION(move_flags_from_region) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    if (!clear_medium(rdram, query)) return;
    const std::uint32_t region = abi::call(rdram, ctx, scene_rec136_get, {world::record, vexo::arg_u32(ctx, 1)});
    if (region == 0) return;
    if ((load_u32(rdram, region + region_flags) & region_flag_medium_a) != 0) set_flags(rdram, query, medium_a);
    else if ((vexo::load_u16(rdram, region + region_bits) & region_bit_medium_b) != 0) set_flags(rdram, query, medium_b);
}

}  // namespace game
