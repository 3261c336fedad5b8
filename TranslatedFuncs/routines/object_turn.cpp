// An object's orientation turned a step back toward upright each frame: by a fraction of the
// way for a free object, at a limited rate for one attached to a host, and only for an object
// on a floor triangle whose type turns.

#include "../core/heap_records.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/object_access.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_u32;

// Cartridge constants.
constexpr std::uint32_t upright_w = 0x800F8F58;         // f32, also the cap of the moving fraction
constexpr std::uint32_t moving_factor = 0x800F8F5C;     // f32
constexpr std::uint32_t settle_factor = 0x800F8F60;     // f64
constexpr std::uint32_t settle_bound = 0x800F8F68;      // f64
constexpr std::uint32_t settle_fraction = 0x800F8F70;   // f32
constexpr std::uint32_t model_item_tag = 0x800F8E64;

constexpr std::uint32_t request_flags = 4;
constexpr std::uint32_t anim_id_chunk = 1;
constexpr std::uint32_t anim_ids = 8;

// Animations during which an object with flag 0x1 may turn.
constexpr std::uint32_t turning_ids_first = 11100;
constexpr std::uint32_t turning_ids_count = 800;

constexpr std::uint32_t flag_turns_by_animation = 0x1;
constexpr std::uint32_t flag_hold_orientation = 0x1000;
constexpr std::uint16_t floor_upright = 0x1;

// For an object whose turning follows its animation: whether the current animation's id is
// one that turns.
bool animation_turns(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    const std::int16_t index = vexo::load_s16(rdram, obj + object::anim_index);
    if ((object::flags_of(rdram, obj) & object::flag_anim_table) == 0) return false;
    const std::uint32_t key = load_u32(rdram, obj + object::model_item);
    const std::uint32_t item = abi::call(rdram, ctx, res_get,
                                         {key, key, load_u32(rdram, obj + object::model_item_size), request_flags,
                                          0, 0, model_item_tag, 1});
    if (item == 0) return false;
    const std::uint32_t ids = abi::call(rdram, ctx, chunk_ptr, {load_u32(rdram, item + heap::block::mem), anim_id_chunk});
    const std::uint32_t id = load_u32(rdram, ids + anim_ids + 4 * static_cast<std::uint32_t>(index));
    return id - turning_ids_first < turning_ids_count;
}

float free_fraction(const std::uint8_t* rdram, bool moving) {
    const float step = load_f32(rdram, math::frame_time_factor);
    if (moving) {
        const float t = step * load_f32(rdram, moving_factor);
        const float cap = load_f32(rdram, upright_w);
        return t > cap ? cap : t;
    }
    const double p = static_cast<double>(step) * vexo::load_f64(rdram, settle_factor);
    return p > vexo::load_f64(rdram, settle_bound) ? load_f32(rdram, settle_fraction) : static_cast<float>(p);
}

}  // namespace

// a0 object: one turn step of its orientation quaternion toward (0, 0, 0, w).
GAME_FUNCTION(obj_turn_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if ((object::flags_of(rdram, obj) & flag_turns_by_animation) != 0 && !animation_turns(rdram, ctx, obj)) return;
    const bool moving = abi::call(rdram, ctx, obj_kind1_low_bits, {obj}) != 0;
    const std::uint32_t floor = load_u32(rdram, obj + object::floor_ref);
    if (floor == 0) return;
    const bool upright_floor = (vexo::load_u16(rdram, floor + 2) & floor_upright) != 0;
    if (abi::call(rdram, ctx, obj_type_bit2, {obj}) == 0) return;

    abi::StackFrame frame(ctx, math::quat_bytes);
    const std::uint32_t upright = frame.at(0);
    for (std::uint32_t k = 0; k < 12; k += 4) vexo::store_u32(rdram, upright + k, 0);
    vexo::store_u32(rdram, upright + 12, load_u32(rdram, upright_w));

    const std::uint32_t f = object::flags_of(rdram, obj);
    const std::uint32_t orientation = obj + object::orientation;
    const bool moving_free = moving && (f & flag_hold_orientation) == 0;
    if ((f & object::flag_player) != 0) {
        if (moving_free || upright_floor) abi::call(rdram, ctx, math_quat_approach, {orientation, upright});
        return;
    }
    abi::call(rdram, ctx, math_quat_slerp,
              {orientation, math::bits(free_fraction(rdram, moving_free)), orientation, upright});
}

}  // namespace game
