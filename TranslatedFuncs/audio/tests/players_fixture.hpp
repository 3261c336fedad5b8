#pragma once
// Fixture for the players' tests: the library's data, an audio heap, a synthesizer record,
// fakes on the synthesizer's voice functions that record every call, bank records built
// in RDRAM, and a view of a player's pending events.

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "audio_test.hpp"

namespace audio_test {

// One call of a voice function: its name, the voice and the further arguments.
struct VoiceCall {
    std::string op;
    std::uint32_t voice;
    std::vector<std::int64_t> args;
    bool operator==(const VoiceCall&) const = default;
};
void PrintTo(const VoiceCall& call, std::ostream* os);

// A pending event: its kind, its due time from the last take, and its first payload word.
struct Pending {
    std::int16_t kind;
    std::int32_t due;
    std::uint32_t word;
    bool operator==(const Pending&) const = default;
};
void PrintTo(const Pending& pending, std::ostream* os);

std::int64_t bits(float value);

class PlayersTest : public AudioTest {
protected:
    static constexpr std::uint32_t synth_addr = 0x80300000;
    static constexpr std::uint32_t heap_addr = 0x80300100;
    static constexpr std::uint32_t heap_block = 0x80310000;
    static constexpr std::uint32_t heap_length = 0x40000;
    static constexpr std::uint32_t records_area = 0x80400000;
    // Values of the library's constants the tests use.
    static constexpr float initial_pitch = 1.0f;
    static constexpr float min_pitch = 0.125f;
    static constexpr float tremolo_start = 127.0f;

    void SetUp() override;

    // Space for a record; zeroed.
    std::uint32_t alloc(std::uint32_t bytes);
    std::uint32_t envelope(std::int32_t attack, std::int32_t decay, std::int32_t release, std::uint8_t attack_volume,
                           std::uint8_t decay_volume);
    std::uint32_t key_map(std::uint8_t key_min, std::uint8_t key_max, std::uint8_t key_base, std::int8_t detune = 0,
                          std::uint8_t velocity_min = 0, std::uint8_t velocity_max = 127);
    std::uint32_t sound(std::uint32_t env, std::uint32_t map, std::uint8_t pan = 64, std::uint8_t volume = 127);
    std::uint32_t instrument(std::initializer_list<std::uint32_t> sounds, std::uint8_t volume = 127, std::uint8_t pan = 64,
                             std::uint8_t priority = 5, std::int16_t bend_range = 200);
    std::uint32_t bank(std::initializer_list<std::uint32_t> instruments, std::uint32_t percussion = 0);

    // Recorded voice calls since the last take.
    std::vector<VoiceCall> take_calls();
    // The pending events of a queue, with due times summed from the head.
    std::vector<Pending> pending(std::uint32_t queue) const;

    // The wave every sound of the tests plays.
    std::uint32_t wave = 0;

private:
    void record(std::string op, std::uint32_t voice, std::vector<std::int64_t> args);

    std::vector<VoiceCall> calls_;
    std::uint32_t next_record_ = records_area;
};

}  // namespace audio_test
