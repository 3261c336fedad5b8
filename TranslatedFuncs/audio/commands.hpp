/*
 * Builds audio commands as pairs of 32-bit words and appends them to a command list in RDRAM. Each
 * builder in cmd puts the opcode in the top byte of the first word and a flag byte below it, with
 * operands in the remaining bits and the second word. CommandWriter stores a command's two words
 * at its cursor and advances by 8. `end` hands the cursor back, so a caller can pass it to another
 * function and continue with `move_to` at the pointer that function returns.
 */
#pragma once
// The audio commands the synthesizer writes into the command list, and the DMEM buffers
// they name (the synthesizer's offsets; the microcode adds its own base).

#include <cstdint>

#include "vexo/memory.hpp"

namespace game::al {

namespace dmem {
inline constexpr std::uint32_t resampler_out = 0x000;  // also the compressed ADPCM bytes
inline constexpr std::uint32_t loader_out = 0x140;
// The main and auxiliary buffers sit 0x140 bytes apart, which is room for 160 s16 samples each.
inline constexpr std::uint32_t main_left = 0x440;
inline constexpr std::uint32_t main_right = 0x580;
inline constexpr std::uint32_t aux_left = 0x6C0;
inline constexpr std::uint32_t aux_right = 0x800;
// The effects unit's work buffers and the input of its swept output taps.
inline constexpr std::uint32_t fx_work_1 = 0x000;
inline constexpr std::uint32_t fx_work_2 = 0x140;
inline constexpr std::uint32_t fx_resample_in = 0x280;
}  // namespace dmem

// w0 is stored before w1; w0 carries the opcode, flags and first operand, and w1 the rest.
struct Command {
    std::uint32_t w0;
    std::uint32_t w1;
};

namespace cmd {

inline constexpr std::uint32_t A_ADPCM = 0x01;
inline constexpr std::uint32_t A_CLEARBUFF = 0x02;
inline constexpr std::uint32_t A_ENVMIXER = 0x03;
inline constexpr std::uint32_t A_LOADBUFF = 0x04;
inline constexpr std::uint32_t A_RESAMPLE = 0x05;
inline constexpr std::uint32_t A_SAVEBUFF = 0x06;
inline constexpr std::uint32_t A_SEGMENT = 0x07;
inline constexpr std::uint32_t A_SETBUFF = 0x08;
inline constexpr std::uint32_t A_SETVOL = 0x09;
inline constexpr std::uint32_t A_DMEMMOVE = 0x0A;
inline constexpr std::uint32_t A_LOADADPCM = 0x0B;
inline constexpr std::uint32_t A_MIXER = 0x0C;
inline constexpr std::uint32_t A_INTERLEAVE = 0x0D;
inline constexpr std::uint32_t A_POLEF = 0x0E;
inline constexpr std::uint32_t A_SETLOOP = 0x0F;

// Flag bytes.
inline constexpr std::uint32_t adpcm_loop = 2;
inline constexpr std::uint32_t envmixer_init_aux = 0x09;
inline constexpr std::uint32_t envmixer_aux = 0x08;
inline constexpr std::uint32_t setvol_left_volume = 0x06;
inline constexpr std::uint32_t setvol_right_volume = 0x04;
inline constexpr std::uint32_t setvol_left_rate = 0x02;
inline constexpr std::uint32_t setvol_right_rate = 0x00;
inline constexpr std::uint32_t setvol_aux = 0x08;
inline constexpr std::uint32_t setbuff_aux = 0x08;

// Flags are cut to 8 bits. For example, op(A_SETBUFF, setbuff_aux) gives 0x08 << 24 | 0x08 << 16 =
// 0x08080000.
constexpr std::uint32_t op(std::uint32_t opcode, std::uint32_t flags = 0) {
    return opcode << 24 | (flags & 0xFF) << 16;
}
// Both values are cut to 16 bits. For example, halves(0x440, 0x280) gives 0x04400280.
constexpr std::uint32_t halves(std::uint32_t high, std::uint32_t low) {
    return (high & 0xFFFF) << 16 | (low & 0xFFFF);
}

constexpr Command adpcm(std::uint32_t flags, std::uint32_t state) { return {op(A_ADPCM, flags), state}; }
constexpr Command clear_buffer(std::uint32_t dmem, std::uint32_t bytes) {
    return {op(A_CLEARBUFF) | (dmem & 0xFFFFFF), bytes};
}
constexpr Command env_mixer(std::uint32_t flags, std::uint32_t state) { return {op(A_ENVMIXER, flags), state}; }
constexpr Command load_buffer(std::uint32_t addr) { return {op(A_LOADBUFF), addr}; }
constexpr Command resample(std::uint32_t flags, std::uint32_t pitch, std::uint32_t state) {
    return {op(A_RESAMPLE, flags) | (pitch & 0xFFFF), state};
}
constexpr Command save_buffer(std::uint32_t addr) { return {op(A_SAVEBUFF), addr}; }
constexpr Command segment() { return {op(A_SEGMENT), 0}; }
// The input offset fills the low 16 bits of w0, and the output and byte count share w1. For
// example, set_buffer(0, 0, 320) gives w0 0x08000000 and w1 0x00000140.
constexpr Command set_buffer(std::uint32_t in, std::uint32_t out, std::uint32_t bytes) {
    return {op(A_SETBUFF) | (in & 0xFFFF), halves(out, bytes)};
}
// Uses the same opcode with the aux flag set, so the three fields are read as the dry right, wet
// left and wet right buffers.
constexpr Command set_buffer_aux(std::uint32_t dry_right, std::uint32_t wet_left, std::uint32_t wet_right) {
    return {op(A_SETBUFF, setbuff_aux) | (dry_right & 0xFFFF), halves(wet_left, wet_right)};
}
constexpr Command set_vol(std::uint32_t flags, std::uint32_t value, std::uint32_t second) {
    return {op(A_SETVOL, flags) | (value & 0xFFFF), second};
}
// The source keeps 24 bits, but the destination and byte count keep only 16 each.
constexpr Command dmem_move(std::uint32_t source, std::uint32_t destination, std::uint32_t bytes) {
    return {op(A_DMEMMOVE) | (source & 0xFFFFFF), halves(destination, bytes)};
}
constexpr Command load_adpcm(std::uint32_t bytes, std::uint32_t addr) {
    return {op(A_LOADADPCM) | (bytes & 0xFFFFFF), addr};
}
constexpr Command mixer(std::uint32_t gain, std::uint32_t source, std::uint32_t destination) {
    return {op(A_MIXER) | (gain & 0xFFFF), halves(source, destination)};
}
constexpr Command interleave(std::uint32_t left, std::uint32_t right) { return {op(A_INTERLEAVE), halves(left, right)}; }
constexpr Command polef(std::uint32_t flags, std::uint32_t gain, std::uint32_t state) {
    return {op(A_POLEF, flags) | (gain & 0xFFFF), state};
}
constexpr Command set_loop(std::uint32_t state) { return {op(A_SETLOOP), state}; }

}  // namespace cmd

// Appends commands to a list in RDRAM.
class CommandWriter {
public:
    // The list must have room for every command written; `put` stores wherever the cursor points.
    CommandWriter(std::uint8_t* rdram, std::uint32_t at) : rdram_(rdram), at_(at) {}

    void put(Command command) {
        vexo::store_u32(rdram_, at_, command.w0);
        vexo::store_u32(rdram_, at_ + 4, command.w1);
        at_ += 8;
    }
    // Returns the address just past the last command written, which is the pointer a pull returns
    // to its caller.
    std::uint32_t end() const { return at_; }
    // Resumes at a pointer returned by another function, so the commands it wrote are kept rather
    // than overwritten.
    void move_to(std::uint32_t at) { at_ = at; }

private:
    std::uint8_t* rdram_;
    std::uint32_t at_;
};

}  // namespace game::al
