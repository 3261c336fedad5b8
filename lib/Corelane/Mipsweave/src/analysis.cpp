/*
 * Finds jump tables by walking a function's instructions once, in order, tracking a symbolic state
 * for each of the 32 registers and for each stack word written through sp. The tracked sequence is
 * lui, then addiu, then addu with an index register, then lw, then jr. When a jr's register holds
 * a loaded table address, or a GOT-relative one, a JumpTable is recorded. Afterwards the
 * GOT-relative tables are turned into addresses through the section's gp, the tables are sorted by
 * address, and the entries of each are read from the code image until they leave the function or
 * reach the next table.
 */
#include "mipsweave/analysis.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <cstdio>

namespace Mipsweave {
namespace {

// Reads a big-endian word. The caller must already have checked that position + 4 fits in bytes.
std::uint32_t read_big_endian(const std::vector<std::uint8_t>& bytes, std::uint64_t position) {
    return static_cast<std::uint32_t>(bytes[position]) << 24 | static_cast<std::uint32_t>(bytes[position + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[position + 2]) << 8 | static_cast<std::uint32_t>(bytes[position + 3]);
}

// Stack words through sp must be aligned and at or above sp; anything else is refused.
bool stack_offset_valid(std::int16_t offset, const char* what) {
    // A non-multiple of 4 cannot map to a stack word index, and a negative offset would give a
    // negative index.
    if (offset % 4 != 0) {
        fmt::print(stderr, "Invalid alignment on offset for {}: {}\n", what, offset);
        return false;
    }
    if (offset < 0) {
        fmt::print(stderr, "Negative offset for {}: {}\n", what, offset);
        return false;
    }
    return true;
}

// Folds an addu into rd's state when one source carries a base (a GOT offset or a lui) and the
// other is the index register. The addu address and the index register are recorded for the later
// jump table. Example: after lui t0,0x8012, addu t0,t0,t1 keeps lui_value 0x80120000 and sets
// addend_reg to t1.
void analyze_addu(const Instruction& in, RegisterStates& regs) {
    const int rs = in.rs();
    const int rt = in.rt();
    RegisterState& out = regs[in.rd()];
    const RegisterState* base = nullptr;
    int other = 0;
    // A GOT offset wins over a lui: exactly one source must carry one for it to count as the base.
    if (regs[rs].has_got_offset != regs[rt].has_got_offset) {
        base = regs[rs].has_got_offset ? &regs[rs] : &regs[rt];
        other = regs[rs].has_got_offset ? rt : rs;
    } else if ((rs == reg_gp || rt == reg_gp) && regs[rs].has_loaded_got_offset != regs[rt].has_loaded_got_offset) {
        out = regs[rs].has_loaded_got_offset ? regs[rs] : regs[rt];
        return;
    } else if (regs[rs].has_lui != regs[rt].has_lui) {
        base = regs[rs].has_lui ? &regs[rs] : &regs[rt];
        other = regs[rs].has_lui ? rt : rs;
    } else {
        // Adding $zero acts as a move and copies the other register's state. Any other addu clears
        // rd.
        out = rs == 0 ? regs[rt] : rt == 0 ? regs[rs] : RegisterState{};
        return;
    }
    RegisterState combined = *base;
    combined.addu_vram = in.vram();
    combined.addend_reg = static_cast<std::uint8_t>(other);
    combined.has_addend = true;
    out = combined;
}

// Handles a non-stack lw: a load through base + index gives a table address, and a load from gp +
// imm gives a GOT slot. Any other load clears rt.
void analyze_table_load(const Instruction& in, RegisterStates& regs, bool use_gp) {
    const RegisterState source = regs[in.rs()];
    RegisterState loaded;
    const std::int16_t imm = in.imm16();
    if (source.has_lui && source.has_addend) {
        loaded.loaded_lw_vram = in.vram();
        loaded.loaded_addend_reg = source.addend_reg;
        loaded.loaded_addu_vram = source.addu_vram;
        // Example: lui 0x8012 then addiu -0x10 then lw 0(t0) gives 0x80120000 + 0xFFFFFFF0, which
        // is 0x8011FFF0 with wraparound. An address is recorded only when at most one of addiu and
        // the lw immediate contributes an offset.
        if (imm == 0) {
            loaded.loaded_address = source.lui_value + static_cast<std::uint32_t>(source.addiu_value);
            loaded.has_loaded_address = true;
        } else if (!source.has_addiu) {
            loaded.loaded_address = source.lui_value + static_cast<std::uint32_t>(std::int32_t{imm});
            loaded.has_loaded_address = true;
        }
    } else if (source.has_got_offset && source.has_addend) {
        loaded.loaded_lw_vram = in.vram();
        loaded.loaded_address = static_cast<std::uint16_t>(imm);
        loaded.loaded_addend_reg = source.addend_reg;
        loaded.loaded_addu_vram = source.addu_vram;
        loaded.got_offset = source.got_offset;
        loaded.has_loaded_got_offset = true;
    } else if (use_gp && in.rs() == reg_gp) {
        loaded.got_offset = static_cast<std::uint16_t>(imm);
        loaded.has_got_offset = true;
    }
    regs[in.rt()] = loaded;
}

}  // namespace

// Updates the register and stack states for one instruction and may append a JumpTable. It returns
// false only for a misaligned or negative sp offset in lw or sw.
bool analyze_instruction(const Instruction& in, std::vector<JumpTable>& jump_tables, RegisterStates& regs,
                         std::vector<RegisterState>& stack_states, bool use_gp) {
    const int rs = in.rs();
    const int rt = in.rt();
    switch (in.id()) {
        case InstrId::cpu_lui:
            regs[rt] = RegisterState{};
            // Example: imm16 0x8012 gives lui_value 0x80120000. The cast to uint16 first keeps the
            // sign from spreading into the upper bits.
            regs[rt].lui_value = static_cast<std::uint32_t>(static_cast<std::uint16_t>(in.imm16())) << 16;
            regs[rt].has_lui = true;
            return true;
        case InstrId::cpu_addiu: {
            RegisterState state = regs[rs];
            // Only one addiu offset can be tracked, so a second one makes the value unknown.
            if (state.has_addiu) {
                // After two addius the value is no longer known.
                state = RegisterState{};
            } else {
                state.addiu_value = in.imm16();
                state.has_addiu = true;
            }
            regs[rt] = state;
            return true;
        }
        case InstrId::cpu_addu:
            analyze_addu(in, regs);
            return true;
        case InstrId::cpu_or:
        case InstrId::cpu_daddu:
            // Treated as a move only when one source is $zero: or a0,s0,$zero copies s0's state.
            // Two real sources clear rd.
            regs[in.rd()] = rs != 0 && rt != 0 ? RegisterState{} : regs[rs != 0 ? rs : rt];
            return true;
        case InstrId::cpu_lw:
            if (rs == reg_sp) {
                if (!stack_offset_valid(in.imm16(), "lw from stack")) return false;
                // Example: sw ra,0x14(sp) stores into stack word 5. A lw from a word never written
                // reads as an unknown state.
                const std::size_t word = static_cast<std::size_t>(in.imm16() / 4);
                regs[rt] = word < stack_states.size() ? stack_states[word] : RegisterState{};
            } else {
                analyze_table_load(in, regs, use_gp);
            }
            return true;
        case InstrId::cpu_sw:
            if (rs == reg_sp) {
                if (!stack_offset_valid(in.imm16(), "sw to stack")) return false;
                const std::size_t word = static_cast<std::size_t>(in.imm16() / 4);
                if (word >= stack_states.size()) stack_states.resize(word + 1);
                stack_states[word] = regs[rt];
            }
            return true;
        case InstrId::cpu_jr:
            // A jr through $ra is a return and never forms a jump table.
            if (rs != reg_ra && (regs[rs].has_loaded_address || regs[rs].has_loaded_got_offset)) {
                const RegisterState& state = regs[rs];
                JumpTable table;
                table.vram = state.loaded_address;
                table.addend_reg = state.loaded_addend_reg;
                table.lw_vram = state.loaded_lw_vram;
                table.addu_vram = state.loaded_addu_vram;
                table.jr_vram = in.vram();
                // got_offset is set only for GOT-based tables, and analyze_function uses its
                // presence to resolve them through gp.
                if (!state.has_loaded_address) table.got_offset = state.got_offset;
                jump_tables.push_back(std::move(table));
            }
            return true;
        default:
            // Any other instruction that writes a register leaves that register's value unknown.
            if (in.writes_rd()) regs[in.rd()] = RegisterState{};
            if (in.writes_rt()) regs[rt] = RegisterState{};
            return true;
    }
}

namespace {

bool contains(const Section& section, std::uint32_t vram) {
    return section.vram <= vram && std::uint64_t{vram} < std::uint64_t{section.vram} + section.size;
}

// Compares as 64-bit so that vram + size cannot wrap past 2^32.
bool overlaps(const Section& a, const Section& b) {
    return std::uint64_t{a.vram} < std::uint64_t{b.vram} + b.size &&
           std::uint64_t{b.vram} < std::uint64_t{a.vram} + a.size;
}

void print_size_failure(const JumpTable& table) {
    fmt::print(stdout, "Failed to determine size of jump table at 0x{:08X} for instruction at 0x{:08X}\n", table.vram,
               table.jr_vram);
}

// Reads a table's entries until they stop pointing into the function or reach `end`.
void read_entries(const Context& context, const Function& function, std::optional<std::uint32_t> gp_value,
                  std::uint64_t end, JumpTable& table) {
    // A table may lie in a different section from the function. It is searched for among sections
    // that do not overlap the home section, and that section's ROM-to-vram shift is used.
    const Section* home =
        function.section_index < context.sections.size() ? &context.sections[function.section_index] : nullptr;
    table.section_index = function.section_index;
    // Unsigned wraparound lets a vram map to a ROM offset. Example: vram 0x80100000 at ROM 0x1000
    // gives delta 0x7FF01000, and table 0x80100200 then maps to position 0x1200.
    std::uint32_t delta = function.rom_offset - function.vram;
    if (home != nullptr && !contains(*home, table.vram)) {
        for (std::size_t s = 0; s < context.sections.size(); ++s) {
            const Section& other = context.sections[s];
            if (!overlaps(other, *home) && contains(other, table.vram)) {
                table.section_index = static_cast<std::uint16_t>(s);
                delta = other.rom_offset - other.vram;
                break;
            }
        }
    }
    table.rom_offset = table.vram + delta;
    const std::uint64_t function_end = std::uint64_t{function.vram} + 4 * std::uint64_t{function.words.size()};
    for (std::uint64_t a = table.vram; a < end; a += 4) {
        const std::uint32_t position = static_cast<std::uint32_t>(delta + a);
        // Reading stops at the end of the image, at the next table's start (end), or at the first
        // word that is not an address inside this function.
        if (std::uint64_t{position} + 4 > context.code_image.size()) break;
        std::uint32_t entry = read_big_endian(context.code_image, position);
        // GOT-based tables store entries relative to gp, so gp is added back before the range
        // check.
        if (table.got_offset && gp_value) entry += *gp_value;
        if (entry < function.vram || entry >= function_end) break;
        table.entries.push_back(entry);
    }
}

}  // namespace

// Runs the register walk, resolves GOT tables, then reads entries. It fails on a bad stack offset,
// on a GOT slot outside the image, or on a table with no valid entries.
bool analyze_function(const Context& context, const Function& function, const std::vector<Instruction>& instructions,
                      std::vector<JumpTable>& jump_tables) {
    const Section* section =
        function.section_index < context.sections.size() ? &context.sections[function.section_index] : nullptr;
    const std::optional<std::uint32_t> gp_value = section != nullptr ? section->gp_value : std::nullopt;
    const bool use_gp = gp_value.has_value();

    RegisterState reg_states[32];
    std::vector<RegisterState> stack_states;
    for (const Instruction& instruction : instructions) {
        if (!analyze_instruction(instruction, jump_tables, reg_states, stack_states, use_gp)) return false;
    }

    if (use_gp) {
        for (JumpTable& table : jump_tables) {
            if (!table.got_offset) continue;
            // Turns the vram gp + got_offset into a ROM position using the function's vram-to-ROM
            // shift.
            const std::uint32_t position = function.rom_offset + *gp_value + *table.got_offset - function.vram;
            if (std::uint64_t{position} + 4 > context.code_image.size()) {
                print_size_failure(table);
                return false;
            }
            table.vram += read_big_endian(context.code_image, position) + section->vram;
        }
    }

    // The sort must follow GOT resolution, because that step changes table.vram. Each table's
    // extent is bounded by the next table's start.
    std::sort(jump_tables.begin(), jump_tables.end(),
              [](const JumpTable& a, const JumpTable& b) { return a.vram < b.vram; });
    for (std::size_t t = 0; t < jump_tables.size(); ++t) {
        const std::uint64_t end = t + 1 < jump_tables.size() ? jump_tables[t + 1].vram : 0xFFFFFFFFull;
        read_entries(context, function, gp_value, end, jump_tables[t]);
        if (jump_tables[t].entries.empty()) {
            print_size_failure(jump_tables[t]);
            return false;
        }
    }
    return true;
}

}  // namespace Mipsweave
