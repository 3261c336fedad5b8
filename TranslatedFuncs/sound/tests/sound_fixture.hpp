#pragma once
// Fixture for the channel tests: the server fixture's manager record with a real sound
// player (its sound states and event queue on the manager's audio heap), an effects bank
// of a few sounds, the channel table set up, the game constants the channel routines
// read, a listener at the origin (hearing range 100) that every listener search finds,
// and helpers that build layers and start channels. The current record's words read as
// 0 (full gain, no distance smoothing).

#include <cstdint>

#include "server_fixture.hpp"

namespace sound_test {

// Game constants the fixture writes, where tests compute with them.
inline constexpr float curve_in = 0.5f;    // volume curve: entry 90 - i = trunc((i * 0.5)^5)
inline constexpr float pan_scale = 63.0f;  // pan = trunc(s * 63 + 63)
inline constexpr double priority_scale = 2.0;

class ChannelTest : public ServerTest {
protected:
    static constexpr std::uint32_t player = m + mgr::player;
    static constexpr std::uint32_t listener = 0x80500000;
    static constexpr std::uint32_t layers = 0x80510000;
    static constexpr std::uint32_t volume_envelopes = 0x80520000;
    static constexpr std::uint32_t pitch_envelopes = 0x80521000;
    static constexpr std::uint32_t pan_envelopes = 0x80522000;
    static constexpr std::uint32_t scale_bounds = 0x80523000;
    static constexpr std::int16_t sound_count = 8;
    static constexpr std::int32_t max_sounds = 17;

    void SetUp() override;

    // The player's sound state of a slot.
    std::uint32_t sound_state(std::int32_t slot) const;
    std::int32_t player_state(std::int32_t slot) const;
    void set_player_state(std::int32_t slot, std::int32_t state);
    // The player's sound id of channel i (manager +0xDC).
    std::int16_t channel_sound(std::int32_t i) const { return s16_at(m + mgr::sound_ids + 2 * static_cast<std::uint32_t>(i)); }
    // The player's requests still queued: the kinds of its pending events, oldest first.
    std::vector<std::int16_t> queued_kinds() const;

    // A layer record at `layers` + 0x20 * n: sound number, priority, flags (curve in bits
    // 14-15), chance; no envelopes, base volume step 0, base pitch 0, no pitch offset.
    std::uint32_t layer(std::uint32_t n, std::int16_t number, std::int8_t priority, std::uint16_t curve_flags = 0,
                        std::int8_t chance = 100);
    // snd_chan_start; v0.
    std::uint32_t start(std::uint32_t rec, std::uint32_t handle = 1, std::uint32_t entry = 0);
    // A channel started and played as the server's start path does it (pending start ended),
    // with the given game sound id; its player state set to playing.
    std::uint32_t start_playing(std::uint32_t rec, std::int16_t sound_id = 300);
    // Fills channels 0 .. 15 with playing sounds of the given priorities.
    void fill_channels(const std::int8_t (&priorities)[16]);

    void put_vec3(std::uint32_t at, float x, float y, float z);
    // The listener at a position with a hearing range, facing along +z (identity matrix).
    void place_listener(float x, float y, float z, float range);
    std::int32_t lock_count() const { return s32_at(m + mgr::lock + game::queue_lock::count); }
    void advance_frame() { put_u32(m + mgr::frame_counter, u32_at(m + mgr::frame_counter) + 1); }
};

}  // namespace sound_test
