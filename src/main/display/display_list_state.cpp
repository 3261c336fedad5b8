/*
 * Holds the single frame State as a function-local static, and the helpers that read and advance
 * the game's write position stored at pointer_address.
 */
#include "display_list_state.hpp"

#include "vexo/memory.hpp"
#include "vexo/rdram.hpp"

namespace varkon::dl {

namespace {

constexpr std::uint64_t kseg0 = 0x80000000;

}  // namespace

State& state() {
    static State frame_state;
    return frame_state;
}

bool in_rdram(std::uint32_t address, std::uint64_t size) {
    // The sum is computed in 64 bits, so a large size cannot wrap past the bound. Valid addresses
    // run from the kseg0 base up to the base plus the committed size.
    return address >= kseg0 && address + size <= kseg0 + vexo::rdram_committed_size;
}

std::uint32_t write_position(const std::uint8_t* rdram) { return vexo::load_u32(rdram, state().pointer_address); }

bool append(std::uint8_t* rdram, const std::uint32_t* words, std::uint32_t word_count) {
    const std::uint32_t position = write_position(rdram);
    // The whole block is checked before the first store, so a refusal leaves both the list and the
    // write position unchanged.
    if (!in_rdram(position, std::uint64_t{word_count} * 4)) return false;
    for (std::uint32_t i = 0; i < word_count; ++i) vexo::store_u32(rdram, position + 4 * i, words[i]);
    vexo::store_u32(rdram, state().pointer_address, position + 4 * word_count);
    return true;
}

}  // namespace varkon::dl
