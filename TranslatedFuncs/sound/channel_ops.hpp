#pragma once
// Steps the channel routines share: reaching a record and its manager, driving the
// channel's sound in the manager's sound player, the stop and release sequences, the
// sound lock, and the truncated floats the sound data stores.

#include <cstdint>

#include "channel_records.hpp"
#include "sound_manager_records.hpp"
#include "vexo/mips_context.hpp"

namespace game::snd {

// Record i of a channel table.
inline std::uint32_t channel_at(std::uint32_t table, std::int32_t index) {
    return table + snd_channel_table::records + snd_channel::size * static_cast<std::uint32_t>(index);
}

std::uint32_t manager_of(const std::uint8_t* rdram, std::uint32_t chan);

void store_s32(std::uint8_t* rdram, std::uint32_t at, std::int32_t value);
// Copies the three floats of a position.
void copy_position(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from);

// True when a walk over the table passes record `index` by: a free record, or the one
// whose start is being set up (read anew each time).
bool walk_skips(const std::uint8_t* rdram, std::uint32_t manager, std::uint32_t chan, std::int32_t index);

// Targets the channel's sound in the player (alSndpSetSound).
void select(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan);
// Selects the channel's sound; the player's state of it (0 stopped).
std::int32_t selected_state(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan);
// alSndpPlay on whatever sound the manager's player targets.
void play_target(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t manager);

// Asks the channel to stop: the player is told at once unless the channel started in
// the current frame, when the per-frame update acts on the request later.
void stop_sequence(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan);
// Hands the channel's sound back to the player and marks the record free.
void release_sequence(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan);

// The player's volume, pitch and pan of the channel's sound, through the channel's
// gain, doppler factor and pitch multiplier.
void send_volume(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan, std::int32_t volume);
void send_pitch(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan, float ratio);
void send_pan(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan, std::uint32_t pan);

// The float whose upper half is the u16 at `at` (int_to_fixed_float).
float half(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t at);
// The upper half of a float (float_top16).
std::uint16_t upper_half(std::uint8_t* rdram, MipsContext* ctx, float value);

// The manager's sound lock, taken and returned through snd_lock and snd_unlock, for the
// life of a C++ scope.
class SoundLock {
public:
    SoundLock(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t manager);
    ~SoundLock();
    SoundLock(const SoundLock&) = delete;
    SoundLock& operator=(const SoundLock&) = delete;

private:
    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t manager_;
};

}  // namespace game::snd
