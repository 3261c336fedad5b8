/*
 * Lays out one ADPCM wave in emulated memory the way a bank stores it: a 0x20-byte table, its
 * codebook right behind it, an optional loop record on the next 8-byte boundary, then the frames
 * on the following 8-byte boundary plus the requested misalignment. The table's fields are filled
 * last, to point at the book, the loop and the frames. The returned 16-byte boundary past the
 * frames gives the caller a place for the next wave.
 */
#include "encoded_wave.hpp"

#include "records.hpp"
#include "vexo/memory.hpp"

namespace audio_road {

using namespace game::al;

namespace {

constexpr std::uint32_t table_size = 0x20;
// The loop record ends after its 16 two-byte history entries.
constexpr std::uint32_t loop_size = wave_loop::state + 32;
constexpr std::uint32_t order = 2;

// alignment must be a power of two for the mask to work; for example, align_up(0x13, 8) = 0x18.
constexpr std::uint32_t align_up(std::uint32_t addr, std::uint32_t alignment) {
    return (addr + alignment - 1) & ~(alignment - 1);
}

}  // namespace

std::uint32_t write_adpcm_wave(std::uint8_t* rdram, std::uint32_t table, const AdpcmWave& wave) {
    const std::uint32_t book = table + table_size;
    vexo::store_u32(rdram, book + adpcm_book::order, order);
    vexo::store_u32(rdram, book + adpcm_book::npredictors, static_cast<std::uint32_t>(wave.book.size()));
    std::uint32_t at = book + adpcm_book::book;
    for (const Predictor& predictor : wave.book) {
        for (std::int16_t c : predictor) {
            vexo::store_u16(rdram, at, static_cast<std::uint16_t>(c));
            at += 2;
        }
    }

    std::uint32_t loop = 0;
    if (wave.loop != nullptr) {
        loop = align_up(at, 8);
        vexo::store_u32(rdram, loop + wave_loop::start, static_cast<std::uint32_t>(wave.loop->start));
        vexo::store_u32(rdram, loop + wave_loop::end, static_cast<std::uint32_t>(wave.loop->end));
        vexo::store_u32(rdram, loop + wave_loop::count, static_cast<std::uint32_t>(wave.loop->count));
        for (std::uint32_t i = 0; i < 16; ++i) {
            vexo::store_u16(rdram, loop + wave_loop::state + 2 * i, static_cast<std::uint16_t>(wave.loop->state[i]));
        }
        at = loop + loop_size;
    }

    // misalign is added after aligning, so the frames start exactly that many bytes past an 8-byte
    // boundary.
    const std::uint32_t base = align_up(at, 8) + wave.misalign;
    for (std::uint32_t i = 0; i < wave.frames.size(); ++i) vexo::store_u8(rdram, base + i, wave.frames[i]);

    vexo::store_u32(rdram, table + wave_table::base, base);
    vexo::store_u32(rdram, table + wave_table::len, static_cast<std::uint32_t>(wave.frames.size()));
    vexo::store_u8(rdram, table + wave_table::type, wave_table::adpcm);
    vexo::store_u8(rdram, table + wave_table::flags, 0);
    // Zero when the wave has no loop.
    vexo::store_u32(rdram, table + wave_table::loop, loop);
    vexo::store_u32(rdram, table + wave_table::book, book);
    return align_up(base + static_cast<std::uint32_t>(wave.frames.size()), 16);
}

}  // namespace audio_road
