// The state-entry sequence of the player records.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "player_states.hpp"
#include "vexo/memory.hpp"

namespace game::player_states {

namespace {

// Cleared on every entry: the shake that a hit started ends with the state.
constexpr std::uint32_t shake_flag = 0x00800000;

// Reads the word `field` of the state table entry for `state`.
std::uint32_t entry_word(const std::uint8_t* rdram, std::uint32_t state, std::uint32_t field) {
    return vexo::load_u32(rdram, entry(state) + field);
}

}  // namespace

bool enter(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t argument, std::uint32_t state) {
    // The old state and its flags are saved as the previous ones before the switch, so they are
    // still available to the entry routine.
    const std::uint32_t old_state = vexo::load_u32(rdram, record + bigrec::player_state);
    const std::uint32_t old_flags = vexo::load_u32(rdram, record + bigrec::state_flags);
    vexo::store_u32(rdram, record + bigrec::player_state, state);
    vexo::store_u32(rdram, record + bigrec::prev_state, old_state);
    vexo::store_u32(rdram, record + bigrec::previous_state_word, old_flags);
    vexo::store_u32(rdram, record + bigrec::obj_flags, vexo::load_u32(rdram, record + bigrec::obj_flags) & ~shake_flag);

    // The entry routine may itself enter another state, which is why the state is read again
    // afterwards.
    if (const std::uint32_t routine = entry_word(rdram, state, enter_routine); routine != 0)
        abi::call_at(rdram, ctx, routine, {record, argument});

    const std::uint32_t now = vexo::load_u32(rdram, record + bigrec::player_state);
    // Flags and the nonzero animation id come from whichever state is current after the routine
    // ran.
    vexo::store_u32(rdram, record + bigrec::state_flags, entry_word(rdram, now, state_flags));
    if (const std::uint32_t id = entry_word(rdram, now, animation_id); id != 0)
        vexo::store_u32(rdram, record + bigrec::sub_mode, id);
    // When the routine moved the record elsewhere, the call answers false and state_time is left
    // untouched.
    if (now != state) return false;
    vexo::store_f32(rdram, record + bigrec::state_time, 0.0f);
    return true;
}

}  // namespace game::player_states
