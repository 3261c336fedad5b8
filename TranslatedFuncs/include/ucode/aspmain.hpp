#pragma once
// The game's audio microcode as native code. The port's microcode lookup hands
// aspMain_run to the RSP task runner for audio tasks; the runner has then put the
// microcode data at DMEM 0x000-0xF7F and the task record at 0xFC0-0xFFF of its DMEM
// (vexo::rsp::dmem), on which the microcode works.

#include <cstdint>

namespace ucode {

inline constexpr std::int32_t exit_list_done = 1;
inline constexpr std::int32_t exit_unknown_jump_target = 3;

// A vexo::rsp::UcodeFunction: runs the command list whose RDRAM address and byte length
// are the task record's words at DMEM 0xFF0 and 0xFF4. rdram points at physical address
// 0; the microcode address is not used.
std::int32_t aspMain_run(std::uint8_t* rdram, std::uint32_t ucode);

// One audio task on the runner's DMEM whose microcode data is already in place: puts the
// list address and length where the task record holds them and runs the microcode.
// Returns its exit reason.
std::int32_t run_audio_task(std::uint8_t* rdram, std::uint32_t list_address, std::uint32_t list_length);

}  // namespace ucode
