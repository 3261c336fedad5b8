#pragma once
// Reading a row of an element's reaction table and carrying out its three reactions (event,
// follow-up effect, sound), and the way an element leaves at once after a contact.

#include <cstdint>

#include "../math/game_math.hpp"
#include "fx_reaction_records.hpp"
#include "vexo/mips_context.hpp"

namespace game::effect::reaction {

struct Row {
    std::uint16_t follow_up = none;
    std::uint16_t event = none;
    std::uint16_t sound = none;
    std::uint32_t event_word_a = 0;
    std::uint32_t event_word_b = 0;
};

// Row `row` of the element's reaction table; a row past the table reacts with nothing.
Row read_row(const std::uint8_t* rdram, std::uint32_t element, std::uint32_t row);

// The flags word of an event-table row.
std::uint32_t event_flags(const std::uint8_t* rdram, std::uint16_t event);

// The event sent from the element to `target` at a point, with the row's two words.
void send_event(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t target, std::uint32_t element,
                std::uint16_t event, math::Vec3 at, std::uint32_t word_a, std::uint32_t word_b);

// The sound played once at a point, following nothing.
void play_sound(std::uint8_t* rdram, MipsContext* ctx, std::uint16_t sound, math::Vec3 at);

// A follow-up effect started at a level contact point, headed along the contact vector or the
// element's velocity.
void spawn_at_contact(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element, std::uint16_t id,
                      math::Vec3 at, std::int32_t facing);

// The element leaves its lists at once and releases its looping sound.
void remove_element(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element);

}  // namespace game::effect::reaction
