// The large records touching a falling, stuck or carried element: a touch handler of the
// element's id, or its owner, may take it.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/float_calls.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "fx_element_records.hpp"
#include "fx_element_update_steps.hpp"
#include "fx_update_records.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::effect::update {
namespace {

namespace el = element;
using vexo::load_f32;
using vexo::load_u32;

// An element riding a target is checked for touch only when the target's type-record kind equals
// one of these two values.
constexpr std::int32_t carrier_kind_a = 10;
constexpr std::int32_t carrier_kind_b = 6;
// A large record whose player state word equals this value is skipped by the walk in
// taken_by_large_record.
constexpr std::int32_t state_gone = 2;

// A stuck or impacting element is always checked. Otherwise only an element riding a target is
// checked, and only when that target's type kind is 10 or 6. An element with none of the three
// flags is never checked.
bool touch_checked(const std::uint8_t* rdram, std::uint32_t element) {
    const std::uint32_t flags = load_u32(rdram, element + el::flags);
    if ((flags & (el::flag_stuck | el::flag_impact)) != 0) return true;
    if ((flags & el::flag_rides_target) == 0) return false;
    const std::uint32_t target = load_u32(rdram, element + el::target);
    const std::int32_t kind = vexo::load_s32(rdram, load_u32(rdram, target + object::type_record) + type_record::kind);
    return kind == carrier_kind_a || kind == carrier_kind_b;
}

// The test is a vertical band, then a horizontal circle. The element's y must lie from the
// record's top minus the margin up to top plus the util_1361 height plus the margin, so a top of
// 10, height 5 and margin 1 accept y from 9 to 16. Its xz distance must also be under the
// util_float_1362 radius plus a second margin.
bool touches(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element, std::uint32_t large) {
    const float margin = load_f32(rdram, touch_height_margin);
    const math::Vec3 at = math::load_vec3(rdram, element + el::position);
    const math::Vec3 l = math::load_vec3(rdram, large + object::position);
    const float top = load_f32(rdram, large + object::height_offset) + l.y;
    // The comparisons are negated, so a NaN on either side rejects the touch instead of passing
    // it.
    if (!(top - margin <= at.y)) return false;
    const float height = world_calls::call_f0(rdram, ctx, util_1361, {large});
    if (!(at.y <= top + height + margin)) return false;
    const float dx = l.x - at.x;
    const float dz = l.z - at.z;
    const float distance = math::call_sqrtf(rdram, ctx, dx * dx + dz * dz);
    const float radius = world_calls::call_f0(rdram, ctx, util_float_1362, {large});
    return distance < radius + load_f32(rdram, touch_radius_margin);
}

// The id is read unsigned and each entry's id signed, so effect ids above 32767 match no entry.
// Each matching entry's handler gets the record, the entry and 0. The first nonzero return takes
// the element, and later matching entries are not called.
bool handler_takes(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element, std::uint32_t large) {
    const std::int32_t id = vexo::load_u16(rdram, element + el::effect_id);
    for (std::uint32_t i = 0; i < touch::entry_count; ++i) {
        const std::uint32_t entry = touch::table + touch::entry_size * i;
        if (vexo::load_s16(rdram, entry + touch::effect_id) != id) continue;
        if (abi::call_at(rdram, ctx, load_u32(rdram, entry + touch::handler), {large, entry, 0}) != 0) return true;
    }
    return false;
}

// Any of the three response bytes may allow this. It also needs the record to be the element's own
// owner, to be of actor class and to carry the player flag.
bool owner_takes(const std::uint8_t* rdram, std::uint32_t element, std::uint32_t large) {
    bool may = false;
    for (std::uint32_t i = 0; i < 3; ++i) may |= vexo::load_s8(rdram, element + el::responses + i) == el::response_owner_takes;
    return may && load_u32(rdram, element + el::owner) == large &&
           vexo::load_u8(rdram, large + object::record_class) == object::class_actor &&
           (load_u32(rdram, large + object::flags) & object::flag_player) != 0;
}

}  // namespace

// The walk starts at the list head and follows next_player links until 0. It skips records with a
// zero value word or the gone state. The first record that both touches and takes the element sets
// flag_taken and ends the walk.
bool taken_by_large_record(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element) {
    if (!touch_checked(rdram, element)) return false;
    for (std::uint32_t large = load_u32(rdram, bigrec::list_head); large != 0;
         large = load_u32(rdram, large + bigrec::next_player)) {
        if (vexo::load_s32(rdram, large + bigrec::value) == 0 || vexo::load_s32(rdram, large + bigrec::player_state) == state_gone)
            continue;
        if (!touches(rdram, ctx, element, large)) continue;
        // Handlers are asked first; when one takes the element, owner_takes is not evaluated.
        if (handler_takes(rdram, ctx, element, large) || owner_takes(rdram, element, large)) {
            vexo::store_u32(rdram, element + el::flags, load_u32(rdram, element + el::flags) | el::flag_taken);
            return true;
        }
    }
    return false;
}

}  // namespace game::effect::update
