// Whether a mover may cross from its floor area into the neighbour across one edge: three
// area properties are borders that the caller's filter or the mover's type must allow to
// be left or entered.

#include "../math/collision_records.hpp"
#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_u16;
using vexo::load_u32;

// Flag halfword of a floor triangle: property A, and the access class in bits 0x6 whose
// value 2 keeps out movers without the filter's bit.
constexpr std::uint16_t triangle_property_a = 0x1000;
constexpr std::uint16_t access_mask = 0x6;
constexpr std::uint16_t access_restricted = 0x2;
constexpr std::uint32_t filter_enters_restricted = 0x10;

// The region record: property B in its word +0x48, C in its halfword +0x56.
constexpr std::uint32_t region_flags = 0x48;
constexpr std::uint32_t region_property_b = 0x400000;
constexpr std::uint32_t region_bits = 0x56;
constexpr std::uint16_t region_property_c = 0x80;

// An area without a region record (its number past the level's records) has neither
// region property.
bool has_property_b(const std::uint8_t* rdram, std::uint32_t region) {
    return region != 0 && (load_u32(rdram, region + region_flags) & region_property_b) != 0;
}
bool has_property_c(const std::uint8_t* rdram, std::uint32_t region) {
    return region != 0 && (load_u16(rdram, region + region_bits) & region_property_c) != 0;
}

struct Border {
    std::uint32_t leave_bit;
    MipsFunction may_leave;
    std::uint32_t enter_bit;
    MipsFunction may_enter;
};

constexpr Border border_a{0x800000, obj_kind1_flag400, 0x400000, obj_kind1_flag200};
constexpr Border border_b{0x2000000, obj_kind1_flag20, 0x1000000, obj_kind1_check_10};
constexpr Border border_c{0x8000000, obj_kind1_flag1000, 0x4000000, obj_kind1_check_800};

// False when the property differs and neither the filter nor the mover allows the change.
bool may_cross(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t filter_bits, std::uint32_t mover,
               const Border& border, bool here, bool there) {
    if (here == there) return true;
    const std::uint32_t bit = here ? border.leave_bit : border.enter_bit;
    if ((filter_bits & bit) != 0) return true;
    return abi::call(rdram, ctx, here ? border.may_leave : border.may_enter, {mover}) != 0;
}

}  // namespace

// a0 query, a1 current floor triangle, a2 edge 0..2: v0 = the neighbour when the mover may
// cross into it, else 0.
GAME_FUNCTION(region_cross_allowed) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t current = vexo::arg_u32(ctx, 1);
    const std::uint32_t next = load_u32(rdram, current + coll::tri::nbr1 + 4 * vexo::arg_u32(ctx, 2));
    if (next == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t here = abi::call(rdram, ctx, scene_rec136_get, {world::record, current});
    const std::uint32_t there = abi::call(rdram, ctx, scene_rec136_get, {world::record, next});
    const std::uint32_t mover = load_u32(rdram, query + sweep::query::mover);
    const std::uint32_t filter_bits = load_u32(rdram, load_u32(rdram, query + sweep::query::filter) + sweep::filter::bits);
    const std::uint16_t next_flags = load_u16(rdram, next + coll::tri::flags);
    bool allowed = (filter_bits & filter_enters_restricted) != 0 || (next_flags & access_mask) != access_restricted;
    allowed = allowed && may_cross(rdram, ctx, filter_bits, mover, border_a,
                                   (load_u16(rdram, current + coll::tri::flags) & triangle_property_a) != 0,
                                   (next_flags & triangle_property_a) != 0);
    allowed = allowed && may_cross(rdram, ctx, filter_bits, mover, border_b, has_property_b(rdram, here),
                                   has_property_b(rdram, there));
    allowed = allowed && may_cross(rdram, ctx, filter_bits, mover, border_c, has_property_c(rdram, here),
                                   has_property_c(rdram, there));
    vexo::return_s32(ctx, allowed ? static_cast<std::int32_t>(next) : 0);
}

}  // namespace game
