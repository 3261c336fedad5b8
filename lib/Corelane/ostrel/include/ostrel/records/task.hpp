#pragma once
// The console library's RSP task record (OSTask) and its task types.

#include <cstdint>

namespace ostrel {

// The game's task record. RDRAM holds words in host order, so a host pointer into RDRAM
// reads the record directly.
struct OSTask {
    std::uint32_t type;
    std::uint32_t flags;
    std::uint32_t ucode_boot;
    std::uint32_t ucode_boot_size;
    std::uint32_t ucode;
    std::uint32_t ucode_size;
    std::uint32_t ucode_data;
    std::uint32_t ucode_data_size;
    std::uint32_t dram_stack;
    std::uint32_t dram_stack_size;
    std::uint32_t output_buff;
    std::uint32_t output_buff_size;
    std::uint32_t data_ptr;
    std::uint32_t data_size;
    std::uint32_t yield_data_ptr;
    std::uint32_t yield_data_size;
};
static_assert(sizeof(OSTask) == 0x40);

inline constexpr std::uint32_t task_type_graphics = 1;
inline constexpr std::uint32_t task_type_audio = 2;

}  // namespace ostrel
