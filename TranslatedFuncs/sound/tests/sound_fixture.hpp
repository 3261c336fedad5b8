#pragma once
// Fixture for the sound server's tests: the sound manager record set up as the audio
// start-up leaves it (lock, sound player with its sound states and event queue, bank,
// channel table, levels), the game constants the sound routines read, and helpers that
// build layers, start channels and look at the player's sound states.

#include <cstdint>

#include "channel_records.hpp"
#include "sound_manager_records.hpp"
#include "testkit/game_test.hpp"

namespace sound_test {

class SoundTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t m = game::snd_manager::address;
    static constexpr std::uint32_t table = m + game::snd_manager::channel_table;
    static constexpr std::uint32_t player = m + game::snd_manager::player;
    static constexpr std::uint32_t listener = 0x80500000;
    static constexpr std::uint32_t layers = 0x80510000;
    static constexpr std::uint32_t sound_count = 8;

    void SetUp() override;

    static std::uint32_t chan(std::int32_t i) { return table + 4 + game::snd_channel::size * static_cast<std::uint32_t>(i); }
    std::uint32_t sound_state(std::int32_t slot) const;
    std::int32_t player_state(std::int32_t slot) const;
    void set_player_state(std::int32_t slot, std::int32_t state);
    std::int16_t sound_id_of_channel(std::int32_t i) const;

    // A layer record at `layers` + 0x20 * n: sound number, priority, chance, flags (curve in
    // bits 14-15), no envelopes, base volume step 0, base pitch `pitch`, no pitch offset.
    std::uint32_t layer(std::uint32_t n, std::int16_t number, std::int8_t priority, std::uint16_t curve_flags = 0,
                        std::int8_t chance = 100, std::int16_t pitch = 0);
    // snd_chan_start as the server calls it; the channel record or 0.
    std::uint32_t start(std::uint32_t rec, std::uint32_t handle = 1, std::uint32_t entry = 0);
    // Starts a layer on a channel and plays it as the server does; the pending start ends.
    std::uint32_t start_playing(std::uint32_t rec, std::int16_t sound_id = 300);
    // The listener at a position, with a hearing range and an identity orientation.
    void place_listener(float x, float y, float z, float range);
    void put_vec3(std::uint32_t at, float x, float y, float z);
    std::int32_t s32(std::uint32_t addr) const { return static_cast<std::int32_t>(u32_at(addr)); }
    std::int16_t s16(std::uint32_t addr) const { return static_cast<std::int16_t>(u16_at(addr)); }
    std::int32_t lock_count() const { return s32(m + game::snd_manager::lock + 0x1C); }
};

}  // namespace sound_test
