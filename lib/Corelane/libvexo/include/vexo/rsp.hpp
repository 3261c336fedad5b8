#pragma once
// The runner of non-graphics RSP tasks: each task runs as one call of the translated
// microcode function that the port's lookup gives for it, on a shared data memory.

#include <cstddef>
#include <cstdint>

namespace ostrel {
struct OSTask;
}

namespace vexo::rsp {

// Returns an exit reason; ucode_exit_normal means the task finished normally.
using UcodeFunction = std::int32_t (*)(std::uint8_t* rdram, std::uint32_t ucode);
inline constexpr std::int32_t ucode_exit_normal = 1;

struct UcodeLookup {
    // The microcode function for the task, or null when there is none.
    UcodeFunction (*lookup)(const ostrel::OSTask* task);
};

// The RSP data memory, shared by the runner and every microcode function; it keeps its
// contents from task to task. Words are in host order like RDRAM: the byte at DMEM
// address A is at offset (A xor 3).
inline constexpr std::size_t dmem_size = 0x1000;
extern std::uint8_t dmem[dmem_size];

// Where each task puts its record (64 bytes) and how much microcode data it loads.
inline constexpr std::uint32_t dmem_task_offset = 0xFC0;
inline constexpr std::uint32_t dmem_data_size = 0xF80;

// The RSP's reciprocal and inverse-square-root tables, built by init.
inline constexpr std::size_t rsp_table_size = 512;
extern std::uint16_t reciprocal_table[rsp_table_size];
extern std::uint16_t inverse_sqrt_table[rsp_table_size];

void set_ucode_lookup(const UcodeLookup& lookup);

// Builds both tables; called once before the first task runs.
void init();

// Runs the task at `task` (a host pointer into RDRAM). True when its microcode ended
// normally; false, with a message on stderr, when there was no microcode or it failed.
bool run_task(std::uint8_t* rdram, ostrel::OSTask* task);

}  // namespace vexo::rsp
