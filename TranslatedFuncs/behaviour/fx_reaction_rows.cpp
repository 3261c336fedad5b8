/*
 * Reads one row of an element's reaction table and carries out the row's reactions through game
 * calls: an event dispatch, a positioned sound, or a follow-up effect spawned from the element.
 * The table is found through the element's definition entry. The follow-up spawn builds its
 * quaternion in a temporary stack frame so the game function can write it at a game address.
 * Removal is two helper calls made in a fixed order.
 */
#include "fx_reaction_rows.hpp"

#include "../support/abi.hpp"
#include "../world/event_table.hpp"
#include "fx_element_records.hpp"
#include "fx_system_records.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::effect::reaction {
namespace {

using abi::call;
using vexo::load_u32;
namespace el = effect::element;

// Fixed arguments for the game calls below: zeros fill the position-record and aim slots, and
// all-ones words fill the record and event-argument slots.
constexpr std::uint32_t no_position = 0;
constexpr std::uint32_t no_record = 0xFFFFFFFFu;
constexpr std::uint32_t no_argument = 0xFFFFFFFFu;
constexpr std::uint32_t no_aim = 0;

// Two loads: the element's definition entry, then the reaction-table address stored in that entry
// at entry::reactions.
std::uint32_t table_of(const std::uint8_t* rdram, std::uint32_t element) {
    return load_u32(rdram, load_u32(rdram, element + el::definition) + entry::reactions);
}

// Sign-extends the 16-bit id, so 0x8001 is passed as 0xFFFF8001 and none (0xFFFF) as 0xFFFFFFFF.
std::uint32_t signed_id(std::uint16_t id) { return static_cast<std::uint32_t>(static_cast<std::int16_t>(id)); }

}  // namespace

Row read_row(const std::uint8_t* rdram, std::uint32_t element, std::uint32_t row) {
    // Rows 18 and up return the defaults (every id none, both words zero), so callers react with
    // nothing. For row 5 the follow-up id is read at table+0x9A and the event words at table+0x28
    // and table+0x2C.
    if (row >= row_count) return {};
    const std::uint32_t table = table_of(rdram, element);
    return {vexo::load_u16(rdram, table + follow_up_ids + 2 * row), vexo::load_u16(rdram, table + event_ids + 2 * row),
            vexo::load_u16(rdram, table + sound_ids + 2 * row), load_u32(rdram, table + event_words + 8 * row),
            load_u32(rdram, table + event_words + 8 * row + 4)};
}

std::uint32_t event_flags(const std::uint8_t* rdram, std::uint16_t event) {
    return load_u32(rdram, event_table::entry(event) + event_table::flags);
}

void send_event(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t target, std::uint32_t element,
                std::uint16_t event, math::Vec3 at, std::uint32_t word_a, std::uint32_t word_b) {
    call(rdram, ctx, evt_dispatch,
         {target, element, event, no_argument, math::bits(at.x), math::bits(at.y), math::bits(at.z), word_a, word_b});
}

void play_sound(std::uint8_t* rdram, MipsContext* ctx, std::uint16_t sound, math::Vec3 at) {
    call(rdram, ctx, snd_req_server_a,
         {signed_id(sound), math::bits(at.x), math::bits(at.y), math::bits(at.z), no_position, no_record});
}

void spawn_at_contact(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element, std::uint16_t id,
                      math::Vec3 at, std::int32_t facing) {
    const std::uint32_t definition = load_u32(rdram, element + el::definition);
    const bool along_contact = (load_u32(rdram, definition + entry::flags) & def_contact_direction) != 0;
    // The same address is used twice: as the input to the quaternion builder, and as the source of
    // the three direction words copied into the spawn arguments.
    const std::uint32_t direction = along_contact ? contact::vector : element + el::velocity;
    abi::StackFrame frame(ctx, math::quat_bytes);
    const std::uint32_t q = frame.at(0);
    call(rdram, ctx, math_quat_from_dir, {q, direction});
    // The child keeps only the element's flags_passed_on bits, with follow_up_flag (bit 0) always
    // added.
    const std::uint32_t flags = (load_u32(rdram, element + el::flags) & el::flags_passed_on) | follow_up_flag;
    call(rdram, ctx, fx_spawn,
         {system::address, load_u32(rdram, element + el::caller_word), element, load_u32(rdram, element + el::owner),
          load_u32(rdram, element + el::shared_counter), load_u32(rdram, element + el::target), id,
          load_u32(rdram, direction), load_u32(rdram, direction + 4), load_u32(rdram, direction + 8),
          load_u32(rdram, q), load_u32(rdram, q + 4), load_u32(rdram, q + 8), load_u32(rdram, q + 12),
          math::bits(at.x), math::bits(at.y), math::bits(at.z), no_aim, static_cast<std::uint32_t>(facing), flags});
}

// The system-level helper runs first, then the per-element helper.
void remove_element(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element) {
    call(rdram, ctx, fx_helper_b, {system::address, element});
    call(rdram, ctx, fx_helper_a, {element});
}

}  // namespace game::effect::reaction
