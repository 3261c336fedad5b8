/*
 * Builds a cartridge image holding one music instrument and one piece. write_sound_data clears and
 * fills a directory item pointing at the bank block, the sample data and the definition block.
 * write_bank_block links its records with pointers of bank_mapped_at plus a record offset, while
 * write_definition_block lays out nested chunks whose offsets are relative to each chunk.
 * one_note_sequence builds a byte stream suitable for MusicPiece::sequence.
 */
#include "testkit/sound_cartridge.hpp"

#include <initializer_list>
#include <iterator>

#include "testkit/cartridge.hpp"
#include "testkit/cartridge_writer.hpp"

namespace testkit::sound {

namespace {

// Records inside the bank block.
constexpr std::uint32_t music_bank_file = 0x100;
// Offsets from the bank block's start. The pointers written are bank_mapped_at plus these offsets,
// so they are addresses where the block is mapped, not offsets into the cartridge.
constexpr std::uint32_t music_bank = 0x140;
constexpr std::uint32_t music_instrument = 0x180;
constexpr std::uint32_t music_sound = 0x1C0;
constexpr std::uint32_t envelope_record = 0x1E0;
constexpr std::uint32_t key_map = 0x1F0;
constexpr std::uint32_t effects_bank_file = 0x200;
constexpr std::uint32_t effects_bank = 0x240;
constexpr std::uint32_t effects_instrument = 0x280;
constexpr std::uint32_t wave_table = 0x300;
constexpr std::uint32_t codebook = 0x340;

// Parts of the definition block: the effects part with six empty tables, the music part
// with its key table and its piece table (information record, then sequence).
constexpr std::uint32_t effects_part = 0x100;
constexpr std::uint32_t music_part = 0x400;
constexpr std::uint32_t sub_block_size = 0x40;
constexpr std::uint32_t effects_tables = 6;
constexpr std::uint32_t music_keys = 0x40;
constexpr std::uint32_t piece_table = 0x80;
constexpr std::uint32_t piece_info = 0x40;
constexpr std::uint32_t piece_sequence = 0x80;

constexpr std::uint32_t cseq_track_offsets = 16;
constexpr std::uint32_t cseq_header_size = 0x44;

// Clearing first makes every field not written below read as zero; b is an offset into the
// cartridge, and at() gives the mapped address of a record.
void write_bank_block(CartridgeWriter& w, std::uint32_t mapped, const MusicInstrument& inst) {
    const auto at = [&](std::uint32_t record) { return mapped + record; };
    const std::uint32_t b = bank_block;
    w.clear(b, bank_block_size);
    w.put_u32(b + 0x4, at(music_bank_file));
    w.put_u32(b + 0xC, at(effects_bank_file));

    w.put_u32(b + music_bank_file + 0x4, at(music_bank));
    w.put_u16(b + music_bank + 0x0, 1);  // instruments
    w.put_u32(b + music_bank + 0xC, at(music_instrument));
    w.put_u8(b + music_instrument + 0x0, inst.volume);
    w.put_u8(b + music_instrument + 0x1, inst.pan);
    w.put_u8(b + music_instrument + 0x2, 5);  // priority
    w.put_u16(b + music_instrument + 0xC, 200);  // bend range
    w.put_u16(b + music_instrument + 0xE, 1);    // sounds
    w.put_u32(b + music_instrument + 0x10, at(music_sound));

    w.put_u32(b + music_sound + 0x0, at(envelope_record));
    w.put_u32(b + music_sound + 0x4, at(key_map));
    w.put_u32(b + music_sound + 0x8, at(wave_table));
    w.put_u8(b + music_sound + 0xC, inst.sound_pan);
    w.put_u8(b + music_sound + 0xD, inst.sound_volume);

    w.put_u32(b + envelope_record + 0x0, static_cast<std::uint32_t>(inst.envelope.attack_us));
    w.put_u32(b + envelope_record + 0x4, static_cast<std::uint32_t>(inst.envelope.decay_us));
    w.put_u32(b + envelope_record + 0x8, static_cast<std::uint32_t>(inst.envelope.release_us));
    w.put_u8(b + envelope_record + 0xC, inst.envelope.attack_volume);
    w.put_u8(b + envelope_record + 0xD, inst.envelope.decay_volume);

    w.put_u8(b + key_map + 0x0, 0);    // velocities
    w.put_u8(b + key_map + 0x1, 127);
    w.put_u8(b + key_map + 0x2, 0);    // keys
    w.put_u8(b + key_map + 0x3, 127);
    w.put_u8(b + key_map + 0x4, inst.key_base);

    // The effects bank: one instrument without sounds.
    w.put_u32(b + effects_bank_file + 0x4, at(effects_bank));
    // The count says one instrument, but its record stays cleared, so it has no sounds.
    w.put_u16(b + effects_bank + 0x0, 1);
    w.put_u32(b + effects_bank + 0xC, at(effects_instrument));

    // The wave: its frames lie at the start of the sample data, so its base is 0.
    w.put_u32(b + wave_table + 0x0, 0);
    // The wave's length is the byte count of inst.frames, the same bytes that write_sound_data
    // places at sample_data.
    w.put_u32(b + wave_table + 0x4, static_cast<std::uint32_t>(inst.frames.size()));
    w.put_u8(b + wave_table + 0x8, 0);  // ADPCM
    w.put_u32(b + wave_table + 0xC, 0);  // no loop
    w.put_u32(b + wave_table + 0x10, at(codebook));
    w.put_u32(b + codebook + 0x0, 2);  // order
    w.put_u32(b + codebook + 0x4, static_cast<std::uint32_t>(inst.book.size()));
    std::uint32_t p = b + codebook + 0x8;
    for (const Predictor& predictor : inst.book) {
        for (std::int16_t c : predictor) {
            w.put_u16(p, static_cast<std::uint16_t>(c));
            p += 2;
        }
    }
}

// A chunk: its count, then one offset per entry and the end offset, each relative to it.
void write_chunk(CartridgeWriter& w, std::uint32_t at, std::initializer_list<std::uint32_t> offsets) {
    // The count excludes the final end offset. {0x100, 0x400, size} writes 2, then the three
    // offsets.
    w.put_u32(at, static_cast<std::uint32_t>(offsets.size() - 1));
    std::uint32_t p = at + 4;
    for (std::uint32_t offset : offsets) {
        w.put_u32(p, offset);
        p += 4;
    }
}

void write_definition_block(CartridgeWriter& w, const MusicPiece& piece) {
    const std::uint32_t d = definition_block;
    w.clear(d, definition_block_size);
    write_chunk(w, d, {effects_part, music_part, definition_block_size});

    const std::uint32_t effects = d + effects_part;
    w.put_u32(effects, effects_tables);
    // Writes count 6, then seven offsets 0x40, 0x80 and so on up to 0x1C0, the last being the end;
    // each table is a cleared 0x40 sub-block.
    for (std::uint32_t k = 0; k <= effects_tables; ++k) w.put_u32(effects + 4 + 4 * k, sub_block_size * (k + 1));

    const std::uint32_t music = d + music_part;
    const auto sequence_size = static_cast<std::uint32_t>(piece.sequence.size());
    // With a 20-byte sequence, the music part's end offset is 0x80 + 0x80 + 20 = 0x114.
    write_chunk(w, music, {music_keys, piece_table, piece_table + piece_sequence + sequence_size});
    w.put_u32(music + music_keys + 4, 1);  // key count
    w.put_u32(music + music_keys + 8, static_cast<std::uint32_t>(piece.key));

    const std::uint32_t pieces = music + piece_table;
    // These offsets are relative to the piece table: the information record at 0x40 and the
    // sequence at 0x80.
    write_chunk(w, pieces, {piece_info, piece_sequence, piece_sequence + sequence_size});
    w.put_u32(pieces + piece_info, static_cast<std::uint32_t>(piece.base_level));
    w.put_u16(pieces + piece_info + 4, piece.fade_time);
    w.put_bytes(pieces + piece_sequence, piece.sequence);
}

}  // namespace

// Bytes 12-15 and 24-31 of the directory item stay zero after the clear; the other words are start
// and end offsets of blocks.
void write_sound_data(std::vector<std::uint8_t>& image, std::uint32_t bank_mapped_at, const MusicInstrument& instrument,
                      const MusicPiece& piece) {
    CartridgeWriter w(image);
    w.clear(directory_item, 32);
    w.put_u32(directory_item + 0, bank_block);
    w.put_u32(directory_item + 4, bank_block + bank_block_size);
    w.put_u32(directory_item + 8, sample_data);
    w.put_u32(directory_item + 16, definition_block);
    w.put_u32(directory_item + 20, definition_block + definition_block_size);
    write_bank_block(w, bank_mapped_at, instrument);
    // The frames start exactly at sample_data, matching the wave's base of 0.
    w.put_bytes(sample_data, instrument.frames);
    write_definition_block(w, piece);
}

std::vector<std::uint8_t> make_sound_cartridge(std::uint32_t bank_mapped_at, const MusicInstrument& instrument,
                                               const MusicPiece& piece) {
    // The image is made with the program's name and image_size before the sound data is written
    // over it.
    std::vector<std::uint8_t> image = make_cartridge_image(image_size, "SOUND ROAD");
    write_sound_data(image, bank_mapped_at, instrument, piece);
    return image;
}

// The header is 0x44 bytes: 16 track offset words, of which only track 0's is nonzero, then the
// division at byte 0x40 (4 * 16).
std::vector<std::uint8_t> one_note_sequence(std::uint8_t key, std::uint8_t velocity, std::uint8_t ticks,
                                            std::uint32_t division) {
    std::vector<std::uint8_t> bytes(cseq_header_size, 0);
    CartridgeWriter w(bytes);
    // Track 0 begins right after the header, at 0x44.
    w.put_u32(0, cseq_header_size);  // track 0; the other tracks are empty
    w.put_u32(4 * cseq_track_offsets, division);
    // Each event is preceded by a delta time: 0 before the program change and the note, then ticks
    // before the end event, so the note sounds before the track ends.
    const std::uint8_t track[] = {0x00, 0xC0, 0x00,                // program 0
                                  0x00, 0x90, key, velocity, ticks,  // the note and its duration
                                  ticks, 0xFF, 0x2F};              // the end, once it has sounded
    bytes.insert(bytes.end(), std::begin(track), std::end(track));
    return bytes;
}

}  // namespace testkit::sound
