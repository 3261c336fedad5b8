#pragma once
// The sixteen audio commands. Each runs with the command's two words on the state of
// one microcode call.

#include <cstdint>

#include "../dmem.hpp"

namespace ucode::audio {

struct AudioTask {
    std::uint8_t* rdram;  // physical address 0
    Dmem dmem;
};

// Flags, w0 bits 16-23.
inline constexpr std::uint32_t flag_init = 0x01;
inline constexpr std::uint32_t flag_loop = 0x02;      // A_ADPCM
inline constexpr std::uint32_t flag_continue = 0x02;  // A_RESAMPLE
inline constexpr std::uint32_t flag_left = 0x02;      // A_SETVOL
inline constexpr std::uint32_t flag_vol = 0x04;
inline constexpr std::uint32_t flag_aux = 0x08;

constexpr std::uint32_t command_flags(std::uint32_t w0) { return (w0 >> 16) & 0xFF; }

// The RDRAM address a segmented w1 names: segment base (the word at 0x320 + 4 x bits
// 24-31) plus bits 0-23.
std::uint32_t resolve_segmented(Dmem dmem, std::uint32_t w1);

void a_segment(AudioTask& task, std::uint32_t w0, std::uint32_t w1);
void a_setbuff(AudioTask& task, std::uint32_t w0, std::uint32_t w1);
void a_setvol(AudioTask& task, std::uint32_t w0, std::uint32_t w1);
void a_setloop(AudioTask& task, std::uint32_t w0, std::uint32_t w1);
void a_loadbuff(AudioTask& task, std::uint32_t w0, std::uint32_t w1);
void a_savebuff(AudioTask& task, std::uint32_t w0, std::uint32_t w1);
void a_loadadpcm(AudioTask& task, std::uint32_t w0, std::uint32_t w1);
void a_clearbuff(AudioTask& task, std::uint32_t w0, std::uint32_t w1);
void a_dmemmove(AudioTask& task, std::uint32_t w0, std::uint32_t w1);
void a_mixer(AudioTask& task, std::uint32_t w0, std::uint32_t w1);
void a_interleave(AudioTask& task, std::uint32_t w0, std::uint32_t w1);
void a_polef(AudioTask& task, std::uint32_t w0, std::uint32_t w1);
void a_adpcm(AudioTask& task, std::uint32_t w0, std::uint32_t w1);
void a_resample(AudioTask& task, std::uint32_t w0, std::uint32_t w1);
void a_envmixer(AudioTask& task, std::uint32_t w0, std::uint32_t w1);

}  // namespace ucode::audio
