// The state tests of the movement step: each enters its state when the record's flags,
// inputs and health call for it and answers 1, else 0.

#include <cstdint>
#include <initializer_list>

#include "../scene/level_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "game/functions.hpp"
#include "player_states.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;

constexpr std::uint32_t slow_fall_limit = 0x800FDC14;         // f32
constexpr std::uint32_t airborne_limit = 0x800FDC18;          // f64
constexpr std::uint32_t state5_floor_steepness = 0x800FDC20;  // f32, least upward share of the ground normal

// Object flag bits of the record given as the second argument.
constexpr std::uint32_t flag_climbing = 0x80;
constexpr std::uint32_t flag_climb_started = 0x100;
constexpr std::uint32_t flag_state12 = 0x1000;
constexpr std::uint32_t flag_pattern_mask = 0x2003;
constexpr std::uint32_t flag_pattern_state10 = 0x2000;
constexpr std::uint32_t flag_state13 = 0x20000;
constexpr std::uint32_t flags_lowered = 0xC0000;

constexpr std::uint32_t state_flag_blocks_climb = 0x8000;
constexpr std::uint32_t button_state5 = 0x10;

// Ability bits of the type record.
constexpr std::uint32_t ability_climb = 0x2;
constexpr std::uint32_t ability_state5 = 0x4;

// Scene record bits.
constexpr std::uint16_t area_marked = 0x1000;
constexpr std::uint32_t area_spent = 0x800;

bool state_in(std::int32_t state, std::initializer_list<std::int32_t> states) {
    for (const std::int32_t s : states)
        if (s == state) return true;
    return false;
}

std::int32_t state_of(const std::uint8_t* rdram, std::uint32_t record) {
    return load_s32(rdram, record + bigrec::player_state);
}

bool alive(const std::uint8_t* rdram, std::uint32_t record) { return load_s32(rdram, record + bigrec::value) > 0; }

// The ability bits of the object's type record; an object without one has none.
std::uint32_t abilities(const std::uint8_t* rdram, std::uint32_t object) {
    const std::uint32_t type = load_u32(rdram, object + bigrec::type_rec);
    return type == 0 ? 0 : load_u32(rdram, type + type_record::kind_flags);
}

void answer(MipsContext* ctx, bool entered) { vexo::return_s32(ctx, entered ? 1 : 0); }

void enter_and_answer(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t object,
                      std::uint32_t state) {
    player_states::enter(rdram, ctx, record, object, state);
    answer(ctx, true);
}

}  // namespace

// a0 player record R, a1 its object: state 32 on a marked area that is not spent, for a
// living player on the ground.
GAME_FUNCTION(player_try_state32) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    if (!(load_f32(rdram, record + bigrec::airborne_time) <= 0.0f) || !alive(rdram, record)) return answer(ctx, false);
    const std::uint32_t scene = abi::call(rdram, ctx, obj_rec136, {object});
    if (scene == 0 || (vexo::load_u16(rdram, scene + level::region::area_flags) & area_marked) == 0 ||
        (load_u32(rdram, scene + level::region::state) & area_spent) != 0)
        return answer(ctx, false);
    enter_and_answer(rdram, ctx, record, object, 32);
}

// State 12 on object flag 0x1000 (a downed player only keeps the flag), else state 10 on a
// slow fall with the flag pattern 0x2000; the states listed already handle both.
GAME_FUNCTION(player_try_states_12_10) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    const std::uint32_t flags = load_u32(rdram, object + bigrec::move_flags);
    const std::int32_t state = state_of(rdram, record);
    if ((flags & flag_state12) != 0 && !state_in(state, {9, 10, 11, 12, 16, 17, 33})) {
        if (!alive(rdram, record)) {
            vexo::store_u32(rdram, record + bigrec::move_flags,
                            load_u32(rdram, record + bigrec::move_flags) | flag_state12);
            return answer(ctx, false);
        }
        return enter_and_answer(rdram, ctx, record, object, 12);
    }
    const float fall = load_f32(rdram, object + bigrec::vel + 4);
    if (alive(rdram, record) && (flags & flag_pattern_mask) == flag_pattern_state10 && fall <= 0.0f &&
        fall > load_f32(rdram, slow_fall_limit) && !state_in(state, {9, 10, 11, 12, 33}))
        return enter_and_answer(rdram, ctx, record, object, 10);
    answer(ctx, false);
}

GAME_FUNCTION(player_try_state13) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    const std::int32_t state = state_of(rdram, record);
    if (alive(rdram, record) && (load_u32(rdram, object + bigrec::move_flags) & flag_state13) != 0 && state != 13 &&
        state != 14)
        return enter_and_answer(rdram, ctx, record, object, 13);
    answer(ctx, false);
}

GAME_FUNCTION(player_try_state15) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    const std::uint32_t flags = load_u32(rdram, object + bigrec::move_flags);
    if (!alive(rdram, record) || (abilities(rdram, object) & ability_climb) == 0 || state_of(rdram, record) == 33 ||
        (load_u32(rdram, record + bigrec::state_flags) & state_flag_blocks_climb) != 0 ||
        (flags & flag_climbing) == 0 || !(load_f32(rdram, record + bigrec::vertical_hit_value) <= 0.0f))
        return answer(ctx, false);
    vexo::store_u32(rdram, object + bigrec::move_flags, flags | flag_climb_started);
    enter_and_answer(rdram, ctx, record, object, 15);
}

GAME_FUNCTION(player_try_state5) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    if (load_s32(rdram, record + bigrec::zoom_state) != 0) return answer(ctx, false);
    if (static_cast<double>(load_f32(rdram, record + bigrec::airborne_time)) > vexo::load_f64(rdram, airborne_limit))
        return answer(ctx, false);
    if ((load_u32(rdram, object + bigrec::move_flags) & flags_lowered) != 0) return answer(ctx, false);
    if (load_f32(rdram, record + object::ground_normal + 4) < load_f32(rdram, state5_floor_steepness))
        return answer(ctx, false);
    if ((abilities(rdram, object) & ability_state5) == 0) return answer(ctx, false);
    if ((load_u32(rdram, record + bigrec::buttons_new) & button_state5) == 0) return answer(ctx, false);
    enter_and_answer(rdram, ctx, record, object, 5);
}

// Stands in the list of state tests where no test applies.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(player_try_none) { vexo::return_s32(ctx, 0); }

}  // namespace game
