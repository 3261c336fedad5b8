/*
 * Decodes 32-bit MIPS words into InstrId values and renders them as text, all driven by one
 * description table. Each entry in instruction_list.inc gives a mnemonic, a decode table, a slot,
 * an operand format and flags, and its position in that list is its InstrId. DecodeTables places
 * each identifier into a 64-slot array per table once, at static initialisation. decode chooses
 * the table from the opcode field and, for coprocessors, from sub-fields. The Instruction
 * constructor then rewrites a few encodings to pseudo-instructions, and the flag queries and
 * disassemble read the entry for the final id.
 */
#include "mipsweave/decoder.hpp"

#include <fmt/format.h>
#include <array>

namespace Mipsweave {
namespace {

enum class Table : std::uint8_t {
    Primary,
    Special,
    Regimm,
    Cop0,
    Cop0Bc,
    Cop0Co,
    Cop1,
    Cop1Bc,
    Cop1S,
    Cop1D,
    Cop1W,
    Cop1L,
    Cop2,
    Pseudo
};

enum class Format : std::uint8_t {
    None,
    Code,
    Jump,
    Branch,
    RsBranch,
    RsRtBranch,
    RtRsImm,
    RtRsUImm,
    RtUImm,
    RsImm,
    RtOffsetBase,
    FtOffsetBase,
    CopRtOffsetBase,
    OpOffsetBase,
    RdRtSa,
    RdRtRs,
    RdRsRt,
    RdRt,
    RdRs,
    Rs,
    Rd,
    RsRt,
    RtCop0Rd,
    RtFs,
    RtCop1Cs,
    RtCop2Rd,
    FdFsFt,
    FdFs,
    FsFt,
};

// Bit flags combined in Description::flags.
enum Flag : std::uint8_t { IsBranch = 1, WritesRd = 2, WritesRt = 4 };

struct Description {
    std::string_view mnemonic;
    Table table;
    std::uint8_t slot;
    Format format;
    std::uint8_t flags;
};

// Indexed by InstrId. The trailing INVALID entry sits after every listed instruction.
constexpr Description descriptions[] = {
#define MIPSWEAVE_INSTRUCTION(name, mnemonic, table, slot, format, flags) \
    {mnemonic, Table::table, slot, Format::format, flags},
#include "mipsweave/instruction_list.inc"
#undef MIPSWEAVE_INSTRUCTION
    {"INVALID", Table::Pseudo, 0, Format::None, 0},
};

// Pseudo is the last enumerator, so its value is the number of real decode tables, 13.
constexpr std::size_t table_count = static_cast<std::size_t>(Table::Pseudo);

// One 64-slot array of identifiers per decode table, filled from the descriptions.
struct DecodeTables {
    std::array<std::array<InstrId, 64>, table_count> slots;

    DecodeTables() {
        for (auto& table : slots) table.fill(InstrId::invalid);
        // Stops before the trailing INVALID entry. Pseudo entries get no slot, so decode never
        // returns them.
        for (std::size_t i = 0; i + 1 < std::size(descriptions); ++i) {
            const Description& d = descriptions[i];
            if (d.table != Table::Pseudo) slots[static_cast<std::size_t>(d.table)][d.slot] = static_cast<InstrId>(i);
        }
    }

    // Masking with 63 keeps any slot within the 64-entry array.
    InstrId at(Table table, std::uint32_t slot) const { return slots[static_cast<std::size_t>(table)][slot & 63]; }
};

const DecodeTables decode_tables;

const Description& describe(InstrId id) { return descriptions[static_cast<std::size_t>(id)]; }

// The fmt field (bits 25..21) picks the sub-table: 0x08 branches, 0x10 single, 0x11 double, 0x14
// word, 0x15 long. Any other fmt value indexes the Cop1 table by fmt itself.
InstrId decode_cop1(std::uint32_t word) {
    const std::uint32_t rs = (word >> 21) & 31;
    const std::uint32_t funct = word & 63;
    switch (rs) {
        case 0x08:
            // Bits 17..16 choose among the four coprocessor branch variants.
            return decode_tables.at(Table::Cop1Bc, (word >> 16) & 3);
        case 0x10:
            return decode_tables.at(Table::Cop1S, funct);
        case 0x11:
            return decode_tables.at(Table::Cop1D, funct);
        case 0x14:
            return decode_tables.at(Table::Cop1W, funct);
        case 0x15:
            return decode_tables.at(Table::Cop1L, funct);
        default:
            return decode_tables.at(Table::Cop1, rs);
    }
}

InstrId decode_cop0(std::uint32_t word) {
    const std::uint32_t rs = (word >> 21) & 31;
    if (rs == 0x08) return decode_tables.at(Table::Cop0Bc, (word >> 16) & 3);
    if (rs == 0x10) return decode_tables.at(Table::Cop0Co, word & 63);
    return decode_tables.at(Table::Cop0, rs);
}

// The opcode field is bits 31..26. Special, Regimm and the coprocessors index deeper tables, and
// every other opcode indexes Primary directly.
InstrId decode(std::uint32_t word) {
    switch (word >> 26) {
        case 0x00:
            return decode_tables.at(Table::Special, word & 63);
        case 0x01:
            return decode_tables.at(Table::Regimm, (word >> 16) & 31);
        case 0x10:
            return decode_cop0(word);
        case 0x11:
            return decode_cop1(word);
        case 0x12:
            return decode_tables.at(Table::Cop2, (word >> 21) & 31);
        default:
            return decode_tables.at(Table::Primary, word >> 26);
    }
}

constexpr std::array<std::string_view, 32> gpr_names = {
    "$zero", "$at", "$v0", "$v1", "$a0", "$a1", "$a2", "$a3", "$t0", "$t1", "$t2", "$t3", "$t4", "$t5", "$t6", "$t7",
    "$s0",   "$s1", "$s2", "$s3", "$s4", "$s5", "$s6", "$s7", "$t8", "$t9", "$k0", "$k1", "$gp", "$sp", "$fp", "$ra"};

// Widened to 64 bits before negating, so INT32_MIN prints as -0x80000000 without overflowing.
std::string signed_hex(std::int32_t value) {
    return value < 0 ? fmt::format("-0x{:X}", -static_cast<std::int64_t>(value)) : fmt::format("0x{:X}", value);
}

}  // namespace

Instruction::Instruction(std::uint32_t word, std::uint32_t vram) : word_(word), vram_(vram), id_(decode(word)) {
    // An all-zero word is reported as nop. beq $zero,$zero, which always branches, becomes b, and
    // subu with rs $zero becomes negu.
    if (word == 0) {
        id_ = InstrId::cpu_nop;
    } else if (id_ == InstrId::cpu_beq && rs() == 0 && rt() == 0) {
        id_ = InstrId::cpu_b;
    } else if (id_ == InstrId::cpu_subu && rs() == 0) {
        id_ = InstrId::cpu_negu;
    }
}

bool Instruction::is_branch() const { return (describe(id_).flags & IsBranch) != 0; }
bool Instruction::writes_rd() const { return (describe(id_).flags & WritesRd) != 0; }
bool Instruction::writes_rt() const { return (describe(id_).flags & WritesRt) != 0; }

std::uint32_t Instruction::branch_vram() const {
    // Jump targets keep the top 4 bits of the delay slot's address. Example: word 0x0C000400 at
    // 0x80001000 gives 0x80000000 | 0x1000 = 0x80001000.
    if (describe(id_).format == Format::Jump) return ((vram_ + 4) & 0xF0000000u) | ((word_ & 0x03FFFFFFu) << 2);
    // Branch offsets are counted in words from the delay slot. Example: imm16 -1 at 0x80001000
    // gives 0x80001004 - 4 = 0x80001000.
    return vram_ + 4 + static_cast<std::uint32_t>(static_cast<std::int32_t>(imm16()) * 4);
}

std::string_view Instruction::mnemonic() const { return describe(id_).mnemonic; }

std::string_view mnemonic_of(InstrId id) { return describe(id).mnemonic; }

std::string Instruction::disassemble() const {
    const Description& d = describe(id_);
    const auto gpr = [](int reg) { return gpr_names[static_cast<std::size_t>(reg)]; };
    // Branch targets print as labels named by their address, such as L_80001000.
    const auto label = [this] { return fmt::format("L_{:08X}", branch_vram()); };
    const auto offset_base = [this, &gpr] { return fmt::format("{}({})", signed_hex(imm16()), gpr(rs())); };
    const std::string_view m = d.mnemonic;
    switch (d.format) {
        case Format::None:
            return std::string(m);
        case Format::Code: {
            // The 20-bit code field (bits 25..6) is printed only when it is nonzero.
            const std::uint32_t code = (word_ >> 6) & 0xFFFFF;
            return code == 0 ? std::string(m) : fmt::format("{} 0x{:X}", m, code);
        }
        case Format::Jump:
            // jal prints its absolute target address, while the other jumps print a label.
            return id_ == InstrId::cpu_jal ? fmt::format("{} 0x{:08X}", m, branch_vram())
                                           : fmt::format("{} {}", m, label());
        case Format::Branch:
            return fmt::format("{} {}", m, label());
        case Format::RsBranch:
            return fmt::format("{} {}, {}", m, gpr(rs()), label());
        case Format::RsRtBranch:
            return fmt::format("{} {}, {}, {}", m, gpr(rs()), gpr(rt()), label());
        case Format::RtRsImm:
            return fmt::format("{} {}, {}, {}", m, gpr(rt()), gpr(rs()), signed_hex(imm16()));
        case Format::RtRsUImm:
            return fmt::format("{} {}, {}, 0x{:X}", m, gpr(rt()), gpr(rs()), word_ & 0xFFFF);
        case Format::RtUImm:
            return fmt::format("{} {}, 0x{:X}", m, gpr(rt()), word_ & 0xFFFF);
        case Format::RsImm:
            return fmt::format("{} {}, {}", m, gpr(rs()), signed_hex(imm16()));
        case Format::RtOffsetBase:
            return fmt::format("{} {}, {}", m, gpr(rt()), offset_base());
        case Format::FtOffsetBase:
            return fmt::format("{} $f{}, {}", m, ft(), offset_base());
        case Format::CopRtOffsetBase:
            return fmt::format("{} ${}, {}", m, rt(), offset_base());
        case Format::OpOffsetBase:
            return fmt::format("{} 0x{:X}, {}", m, rt(), offset_base());
        case Format::RdRtSa:
            return fmt::format("{} {}, {}, {}", m, gpr(rd()), gpr(rt()), sa());
        case Format::RdRtRs:
            return fmt::format("{} {}, {}, {}", m, gpr(rd()), gpr(rt()), gpr(rs()));
        case Format::RdRsRt:
            return fmt::format("{} {}, {}, {}", m, gpr(rd()), gpr(rs()), gpr(rt()));
        case Format::RdRt:
            return fmt::format("{} {}, {}", m, gpr(rd()), gpr(rt()));
        case Format::RdRs:
            // A jalr that links to $ra (rd 31) prints only its source register.
            return rd() == 31 ? fmt::format("{} {}", m, gpr(rs())) : fmt::format("{} {}, {}", m, gpr(rd()), gpr(rs()));
        case Format::Rs:
            return fmt::format("{} {}", m, gpr(rs()));
        case Format::Rd:
            return fmt::format("{} {}", m, gpr(rd()));
        case Format::RsRt:
            return fmt::format("{} {}, {}", m, gpr(rs()), gpr(rt()));
        case Format::RtCop0Rd:
            return fmt::format("{} {}, ${}", m, gpr(rt()), rd());
        case Format::RtFs:
            return fmt::format("{} {}, $f{}", m, gpr(rt()), fs());
        // The control register number is taken from the rd field position and printed without a
        // name.
        case Format::RtCop1Cs:
            return fmt::format("{} {}, ${}", m, gpr(rt()), rd());
        case Format::RtCop2Rd:
            return fmt::format("{} {}, ${}", m, gpr(rt()), rd());
        case Format::FdFsFt:
            return fmt::format("{} $f{}, $f{}, $f{}", m, fd(), fs(), ft());
        case Format::FdFs:
            return fmt::format("{} $f{}, $f{}", m, fd(), fs());
        case Format::FsFt:
            return fmt::format("{} $f{}, $f{}", m, fs(), ft());
    }
    return std::string(m);
}

}  // namespace Mipsweave
