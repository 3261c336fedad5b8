#pragma once
// Finds a function's jump tables in one linear pass over its instructions, tracking how
// each register and stack word was built, then sizes each table from the code image.

#include <cstdint>
#include <optional>
#include <vector>

#include "mipsweave/context.hpp"
#include "mipsweave/decoder.hpp"

namespace Mipsweave {

struct RegisterState {
    std::uint32_t lui_value = 0;
    std::int32_t addiu_value = 0;
    std::uint32_t addu_vram = 0;
    std::uint8_t addend_reg = 0;
    std::uint32_t got_offset = 0;
    bool has_lui = false;
    bool has_addiu = false;
    bool has_addend = false;
    bool has_got_offset = false;
    std::uint32_t loaded_lw_vram = 0;
    std::uint32_t loaded_addu_vram = 0;
    std::uint32_t loaded_address = 0;
    std::uint8_t loaded_addend_reg = 0;
    bool has_loaded_address = false;
    bool has_loaded_got_offset = false;
};

struct JumpTable {
    std::uint32_t vram = 0;
    std::uint8_t addend_reg = 0;
    std::uint32_t rom_offset = 0;
    std::uint32_t lw_vram = 0;
    std::uint32_t addu_vram = 0;
    std::uint32_t jr_vram = 0;
    std::uint16_t section_index = 0;
    std::optional<std::uint32_t> got_offset;
    std::vector<std::uint32_t> entries;
};

using RegisterStates = RegisterState[32];

bool analyze_instruction(const Instruction& instruction, std::vector<JumpTable>& jump_tables,
                         RegisterStates& reg_states, std::vector<RegisterState>& stack_states, bool use_gp);

bool analyze_function(const Context& context, const Function& function, const std::vector<Instruction>& instructions,
                      std::vector<JumpTable>& jump_tables);

}  // namespace Mipsweave
