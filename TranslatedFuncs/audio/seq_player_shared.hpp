#pragma once
// What the sequence player and the compressed sequence player share beyond the game
// functions both call: creation, the handler's common event kinds, MIDI messages, and
// small accessors of the player record.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::al::seqp {

std::uint32_t drvr(const std::uint8_t* rdram, std::uint32_t player);
std::int32_t state(const std::uint8_t* rdram, std::uint32_t player);
void set_state(std::uint8_t* rdram, std::uint32_t player, std::int32_t value);
std::uint32_t queue(std::uint32_t player);
// The ALChanState of a MIDI channel.
std::uint32_t channel_state(const std::uint8_t* rdram, std::uint32_t player, std::uint32_t channel);

// A float converted to an unsigned integer as the library converts it; the low byte.
std::uint8_t unsigned_low_byte(float value);

// Creation from an ALSeqpConfig. The standard player also takes the debug flags and
// clears its loop fields.
void create(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t config, std::uint32_t handler,
            bool standard);

// Handles the event kinds both handlers treat alike (note end, envelope, API tick,
// volume, priority, bank, final stop, oscillators); false for any other kind.
bool handle_shared_event(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t event);

// Kind 17 once the pending events of the given kinds are flushed: notes killed or
// released over 50000 microseconds, then stopping until the final stop.
void release_all_and_stop(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player);

// The voice handler's loop: acts on the player's next event and takes the queue's next
// one until an event lies ahead, then advances the player's time; returns the
// microseconds until that event.
using EventHandler = void (*)(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t event);
std::int32_t service(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, EventHandler handle_event);

// The end of the sequence: stopping, with the final stop behind every pending event.
void end_of_sequence(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player);

// A MIDI message. The compressed player also posts the note off of a note on that
// carries a duration.
void handle_midi(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t event, bool posts_note_off);

}  // namespace game::al::seqp
