#pragma once
// A synthetic cartridge holding what the game's sound start-up maps and reads: the
// directory item that places the sound data, a bank file with one music instrument
// playing one ADPCM wave, an empty effects bank, the wave's frames in the sample data and
// a sound definition block with one music piece.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace testkit::sound {

// An ADPCM predictor: two rows of eight coefficients.
using Predictor = std::array<std::int16_t, 16>;

// Cartridge offsets.
inline constexpr std::uint32_t directory_item = 0x1E0000;
inline constexpr std::uint32_t bank_block = 0x200000;
inline constexpr std::uint32_t bank_block_size = 0x1000;
inline constexpr std::uint32_t sample_data = 0x210000;
inline constexpr std::uint32_t definition_block = 0x220000;
inline constexpr std::uint32_t definition_block_size = 0x1000;
inline constexpr std::size_t image_size = 0x400000;

struct Envelope {
    std::int32_t attack_us;
    std::int32_t decay_us;
    std::int32_t release_us;
    std::uint8_t attack_volume;
    std::uint8_t decay_volume;
};

struct MusicInstrument {
    std::uint8_t volume;
    std::uint8_t pan;
    std::uint8_t sound_volume;
    std::uint8_t sound_pan;
    std::uint8_t key_base;
    Envelope envelope;
    std::span<const Predictor> book;  // order 2
    std::span<const std::uint8_t> frames;         // the wave's 9-byte ADPCM frames
};

struct MusicPiece {
    std::int32_t key;
    std::int32_t base_level;
    std::uint16_t fade_time;  // upper half of an f32
    std::span<const std::uint8_t> sequence;  // a compressed sequence
};

// Writes the directory item, the bank block, the wave's frames and the definition block into
// `image` at the offsets above; the bank file's pointers are game addresses for a mapping of
// the bank block at `bank_mapped_at`.
void write_sound_data(std::vector<std::uint8_t>& image, std::uint32_t bank_mapped_at, const MusicInstrument& instrument,
                      const MusicPiece& piece);

// An image holding only that; the bank file's pointers are game addresses for a mapping of the bank block
// at `bank_mapped_at`, since the game uses them as they stand.
std::vector<std::uint8_t> make_sound_cartridge(std::uint32_t bank_mapped_at, const MusicInstrument& instrument,
                                               const MusicPiece& piece);

// A compressed sequence of one track: program 0 on channel 0, then one note of `ticks`
// ticks (below 128) at `division` ticks per quarter note, then the end of the track.
std::vector<std::uint8_t> one_note_sequence(std::uint8_t key, std::uint8_t velocity, std::uint8_t ticks,
                                            std::uint32_t division);

}  // namespace testkit::sound
