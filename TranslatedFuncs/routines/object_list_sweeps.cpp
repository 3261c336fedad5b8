// The object passes of a sweep: every object of the world's first list against its body,
// and the boxed objects of the second list, chosen by their bounds and the segment's entry,
// sorted nearest first and tested until a hit nearer than the next candidate is held.

#include "../behaviour/fx_element_records.hpp"
#include "../math/game_math.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_access.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_u32;

namespace q = sweep::query;
namespace el = effect::element;

constexpr std::uint32_t sort_compare = 0x0022AC3C;  // coll_hit_compare
constexpr std::uint32_t sort_swap = 0x0022AC00;     // coll_hit_swap
constexpr std::uint32_t multiplayer = game_state::state_mode;
constexpr std::uint32_t owner_hit_age = 0x800F8BF0;  // f32

constexpr std::uint32_t max_candidates = 32;
constexpr std::uint32_t candidate_size = 8;  // object, entry fraction
constexpr std::uint16_t skipped_type_id = 1615;
constexpr std::uint32_t element_reaches_owner = 0x40;  // bit of the element definition's first word

std::uint32_t filter_bits(const std::uint8_t* rdram, std::uint32_t filter) {
    return load_u32(rdram, filter + sweep::filter::bits);
}

bool has_player_flags(const std::uint8_t* rdram, std::uint32_t obj) {
    return (object::flags_of(rdram, obj) & object::flag_player) != 0;
}

// Whether the first list's object is tested, by its class.
bool body_tested(const std::uint8_t* rdram, std::uint32_t filter, std::uint32_t obj) {
    switch (object::class_of(rdram, obj)) {
        case object::class_pickup:
            return (filter_bits(rdram, filter) & sweep::filter::test_kind3_objects) != 0;
        case object::class_actor:
            return (filter_bits(rdram, filter) & sweep::filter::actors_with_health_only) == 0 ||
                   vexo::load_u32(rdram, obj + object::hit_points) != 0;
        default:
            return true;
    }
}

// Whether an effect element leaves out the object: its own owner, unless the owner is a
// player that takes hits and the element is old enough and of no exempt kind.
bool element_skips(const std::uint8_t* rdram, std::uint32_t element, std::uint32_t obj) {
    if (load_u32(rdram, element + el::owner) != obj) return false;
    if (has_player_flags(rdram, obj)) {
        const std::uint32_t record = load_u32(rdram, obj + object::linked_object);
        if (record != 0 && vexo::load_u8(rdram, record + bigrec::hit_threshold_on) != 0) {
            const std::uint16_t id = vexo::load_u16(rdram, element + el::effect_id);
            return load_f32(rdram, owner_hit_age) > load_f32(rdram, element + el::total_age) || id == 4004 ||
                   id == 48 || id == 49 || id == 50;
        }
    }
    const std::uint32_t definition = load_u32(rdram, element + el::definition);
    if (definition != 0 && (load_u32(rdram, definition) & element_reaches_owner) != 0) return true;
    const std::int32_t kind = object::kind_of(rdram, obj);
    return kind == 1 || kind == 4;
}

// The query's swept bounds overlap the object's, strictly, tested x, z, y.
bool bounds_overlap(const std::uint8_t* rdram, std::uint32_t query, std::uint32_t obj) {
    const Vec3 q_lo = math::load_vec3(rdram, query + q::bounds_min);
    const Vec3 q_hi = math::load_vec3(rdram, query + q::bounds_max);
    const Vec3 lo = math::load_vec3(rdram, obj + object::box_min);
    const Vec3 hi = math::load_vec3(rdram, obj + object::box_max);
    return q_hi.x > lo.x && hi.x > q_lo.x && q_hi.z > lo.z && hi.z > q_lo.z && q_hi.y > lo.y && hi.y > q_lo.y;
}

}  // namespace

// a0 query: every object of the world's first list but the mover against its body.
GAME_FUNCTION(sweep_objects_all) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t filter = load_u32(rdram, query + q::filter);
    if (vexo::load_s8(rdram, filter + sweep::filter::response) == 0 || filter == sweep::filter::no_object_bodies)
        return;
    abi::StackFrame frame(ctx, sweep::cylinder::size);
    const std::uint32_t cylinder = frame.at(0);
    abi::call(rdram, ctx, sweep_cyl_bounds, {query, cylinder});

    const std::uint32_t mover = load_u32(rdram, query + q::mover);
    for (std::int32_t i = 0; i < vexo::load_s32(rdram, world::record + world::list_a_count); ++i) {
        const std::uint32_t obj = load_u32(rdram, world::record + world::list_a + 4 * static_cast<std::uint32_t>(i));
        if (obj == mover || !body_tested(rdram, filter, obj)) continue;
        abi::call(rdram, ctx, sweep_obj_body, {query, cylinder, obj});
    }
}

// a0 query: up to 32 boxed objects of the world's second list whose bounds the segment
// enters, nearest first, each against its body or its boxes.
GAME_FUNCTION(sweep_objects_boxed) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t filter = load_u32(rdram, query + q::filter);
    const std::int8_t response = vexo::load_s8(rdram, filter + sweep::filter::response);
    if (response == 0 || (filter_bits(rdram, filter) & sweep::filter::test_boxed_objects) == 0) return;

    abi::StackFrame frame(ctx, max_candidates * candidate_size + 16 + sweep::cylinder::size);
    const std::uint32_t candidates = frame.at(0);
    const std::uint32_t start = frame.at(max_candidates * candidate_size);
    const std::uint32_t fraction = start + 12;
    const std::uint32_t cylinder = start + 16;
    math::store_vec3(rdram, start, math::load_vec3(rdram, query + q::start));

    const std::uint32_t mover = load_u32(rdram, query + q::mover);
    const bool element_mover = mover != 0 && vexo::load_u8(rdram, mover + el::kind) == el::kind_element;
    const std::uint32_t result_object = load_u32(rdram, load_u32(rdram, sweep::result_pointer) + sweep::result::object);
    std::uint32_t count = 0;
    for (std::int32_t i = 0; i < vexo::load_s32(rdram, world::record + world::list_b_count) && count < max_candidates;
         ++i) {
        const std::uint32_t obj = load_u32(rdram, world::record + world::list_b + 4 * static_cast<std::uint32_t>(i));
        if (obj == mover) continue;
        if (response == static_cast<std::int8_t>(sweep::response::pass_through) && obj == result_object) continue;
        if ((filter_bits(rdram, filter) & sweep::filter::skip_kind_1615) != 0 &&
            vexo::load_u16(rdram, obj + object::type_id) == skipped_type_id)
            continue;
        if (element_mover && element_skips(rdram, mover, obj)) continue;
        if (!bounds_overlap(rdram, query, obj)) continue;
        if (abi::call(rdram, ctx, sweep_box_entry, {query, obj + object::box_min, fraction}) == 0) continue;
        const std::uint32_t slot = candidates + candidate_size * count++;
        store_u32(rdram, slot, obj);
        store_u32(rdram, slot + 4, load_u32(rdram, fraction));
    }
    if (count == 0) return;
    abi::call(rdram, ctx, qsort, {candidates, count, candidate_size, sort_compare, sort_swap});

    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t slot = candidates + candidate_size * k;
        if (!(load_f32(rdram, query + q::best_fraction) > load_f32(rdram, slot + 4))) break;
        const std::uint32_t obj = load_u32(rdram, slot);
        if (has_player_flags(rdram, obj) && load_u32(rdram, multiplayer) == 0) {
            abi::call(rdram, ctx, sweep_cyl_bounds, {query, cylinder});
            abi::call(rdram, ctx, sweep_obj_body, {query, cylinder, obj});
        } else {
            abi::call(rdram, ctx, sweep_obj_model_box, {query, obj, start, query + q::bounds_min});
        }
    }
}

}  // namespace game
