// The texture viewer's single steps: the selection and sub-index moved by held buttons
// with auto-repeat.

#include "texture_viewer_steps.hpp"

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "texview_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"

namespace game {

namespace texview {

namespace {
// The old count is tested: frames with counts 0, 1 and 2 return false and the fourth held frame
// steps, so a held button steps every fourth frame.
constexpr std::uint32_t repeat_after = 3;
}  // namespace

bool auto_repeat(std::uint8_t* rdram, std::uint32_t counter) {
    const std::uint32_t old = vexo::load_u32(rdram, counter);
    vexo::store_u32(rdram, counter, old + 1);
    // Signed comparison: a counter above 0x7FFFFFFF reads negative and waits.
    if (static_cast<std::int32_t>(old) < static_cast<std::int32_t>(repeat_after)) return false;
    vexo::store_u32(rdram, counter, 0);
    // Each step asks the next frame to load the new entry.
    vexo::store_u32(rdram, state + reload, 1);
    return true;
}

void step_selection(std::uint8_t* rdram, std::int32_t k, std::uint32_t break_address) {
    const std::int32_t n = vexo::load_s32(rdram, state + entry_count);
    const std::int32_t current = vexo::load_s32(rdram, state + selection);
    // Sums wrap as unsigned to avoid signed overflow.
    const auto wrapping_sum = [](std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    };
    std::int32_t next = 0;
    if (k > 0) {
        next = abi::div_s32(wrapping_sum(current, k), n, break_address).remainder;
    } else {
        // E.g. n = 10, current 2, k = -5: 7 rem 10 = 7; n = 3, current 0, k = -5: -2 rem 3 = -2,
        // negated to 2.
        next = abi::div_s32(wrapping_sum(wrapping_sum(current, n), k), n, break_address).remainder;
        if (next < 0) next = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(next));
    }
    vexo::store_u32(rdram, state + selection, static_cast<std::uint32_t>(next));
}

void step_sub_index(std::uint8_t* rdram, std::int32_t k) {
    // Unbounded here; texview_load_entry reduces it per count.
    vexo::store_u32(rdram, state + sub_index, vexo::load_u32(rdram, state + sub_index) + static_cast<std::uint32_t>(k));
}

}  // namespace texview

namespace {

// Game addresses of the steps, where their division by a zero count traps.
constexpr std::uint32_t next_address = 0x002873D8;
constexpr std::uint32_t prev_address = 0x00287458;
constexpr std::uint32_t back5_address = 0x002875FC;
constexpr std::uint32_t forward5_address = 0x002876A0;

// The same as step_if without the button test, which the caller has made.
void selection_step(std::uint8_t* rdram, std::uint32_t counter, std::int32_t k, std::uint32_t break_address) {
    if (texview::auto_repeat(rdram, counter)) texview::step_selection(rdram, k, break_address);
}

void sub_index_step(std::uint8_t* rdram, std::uint32_t counter, std::int32_t k) {
    if (texview::auto_repeat(rdram, counter)) texview::step_sub_index(rdram, k);
}

}  // namespace

// Each exported step keeps its own counter and trap address.
GAME_FUNCTION(texview_next) { selection_step(rdram, texview::counter_next, 1, next_address); }
GAME_FUNCTION(texview_prev) { selection_step(rdram, texview::counter_prev, -1, prev_address); }
GAME_FUNCTION(texview_back5) { selection_step(rdram, texview::counter_back5, -5, back5_address); }
GAME_FUNCTION(texview_forward5) { selection_step(rdram, texview::counter_forward5, 5, forward5_address); }
GAME_FUNCTION(texview_sub_prev) { sub_index_step(rdram, texview::counter_sub_prev, -1); }
GAME_FUNCTION(texview_sub_next) { sub_index_step(rdram, texview::counter_sub_next, 1); }

}  // namespace game
