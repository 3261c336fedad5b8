/*
 * Turns MIPS assembly text into 32-bit instruction words for tests. Each mnemonic maps to a base
 * word and an operand layout (Form). `source_lines` splits the text into label and instruction
 * lines. `assemble` first gives every label the address of the next instruction, then encodes each
 * instruction with a `LineAssembler` that knows its own address and the label table. Encoding
 * problems throw std::invalid_argument carrying the offending line. `console_order` byte-swaps
 * finished words for the code image.
 */
#include "assembler.hpp"

#include <map>
#include <stdexcept>
#include <unordered_map>

namespace mipsweave_test {
namespace {

// Each form fixes how many operands a line must have, the order they are read in and the bit
// fields they land in; `encode` has one case per form.
enum class Form {
    None,
    Code,
    RdRsRt,
    RdRtRs,
    RdRtSa,
    RdRt,
    Jalr,
    Rs,
    Rd,
    RsRt,
    RtRsImm,
    RtImm,
    RsImm,
    Memory,
    CacheOp,
    Branch2,
    Branch1,
    Branch0,
    Jump,
    CopMove,
    Fp3,
    Fp2,
    FpCompare,
};

// `base` holds the opcode and function bits with every operand field zero; `encode` ORs the
// operands into it as its `form` dictates.
struct Encoding {
    std::uint32_t base;
    Form form;
};

// Primary opcode in bits 26..31, e.g. op(9) = 0x24000000 (addiu).
constexpr std::uint32_t op(std::uint32_t primary) { return primary << 26; }
// Primary opcode 0 leaves only the function code in the low six bits.
constexpr std::uint32_t special(std::uint32_t funct) { return funct; }
// Primary opcode 1 with the selector in the rt field (bits 16..20), e.g. regimm(17) = 0x04110000.
constexpr std::uint32_t regimm(std::uint32_t rt) { return op(1) | rt << 16; }
// Coprocessor z uses primary opcode 0x10 + z with its sub-operation in the rs field, e.g. cop(1,
// 16) = 0x44000000 | 0x02000000 = 0x46000000.
constexpr std::uint32_t cop(std::uint32_t z, std::uint32_t rs) { return op(0x10 + z) | rs << 21; }
// Coprocessor branches put 8 in the rs field and a selector in the rt field, which the table sets
// to 0..3 for the f, t, fl and tl variants, e.g. cop_branch(1, 1) = 0x45010000.
constexpr std::uint32_t cop_branch(std::uint32_t z, std::uint32_t nd_tf) { return cop(z, 8) | nd_tf << 16; }
// A floating-point operation is coprocessor 1 with the format in the rs field and the function
// code in the low six bits.
constexpr std::uint32_t fp(std::uint32_t fmt, std::uint32_t funct) { return cop(1, fmt) | funct; }
// Format values passed to fp as the rs sub-operation.
constexpr std::uint32_t fmt_s = 16, fmt_d = 17, fmt_w = 20, fmt_l = 21;

// A std::map keeps the names sorted, so `assembler_mnemonics` lists them alphabetically.
std::map<std::string, Encoding> make_encodings() {
    // Aliases reuse real base words: "b" is beq with rs and rt left 0 (compare $zero with $zero),
    // "negu" is subu with rs left 0 (rd = $zero - rt), and "nop" is the all-zero word. The
    // coprocessor 2 moves spell out op(0x12) with the sub-operation at bit 21, the same bits
    // cop(2, ...) would give.
    std::map<std::string, Encoding> e = {
        {"nop", {0, Form::None}},
        {"j", {op(2), Form::Jump}},
        {"jal", {op(3), Form::Jump}},
        {"beq", {op(4), Form::Branch2}},
        {"bne", {op(5), Form::Branch2}},
        {"blez", {op(6), Form::Branch1}},
        {"bgtz", {op(7), Form::Branch1}},
        {"b", {op(4), Form::Branch0}},
        {"addi", {op(8), Form::RtRsImm}},
        {"addiu", {op(9), Form::RtRsImm}},
        {"slti", {op(10), Form::RtRsImm}},
        {"sltiu", {op(11), Form::RtRsImm}},
        {"andi", {op(12), Form::RtRsImm}},
        {"ori", {op(13), Form::RtRsImm}},
        {"xori", {op(14), Form::RtRsImm}},
        {"lui", {op(15), Form::RtImm}},
        {"beql", {op(20), Form::Branch2}},
        {"bnel", {op(21), Form::Branch2}},
        {"blezl", {op(22), Form::Branch1}},
        {"bgtzl", {op(23), Form::Branch1}},
        {"daddi", {op(24), Form::RtRsImm}},
        {"daddiu", {op(25), Form::RtRsImm}},
        {"ldl", {op(26), Form::Memory}},
        {"ldr", {op(27), Form::Memory}},
        {"lb", {op(32), Form::Memory}},
        {"lh", {op(33), Form::Memory}},
        {"lwl", {op(34), Form::Memory}},
        {"lw", {op(35), Form::Memory}},
        {"lbu", {op(36), Form::Memory}},
        {"lhu", {op(37), Form::Memory}},
        {"lwr", {op(38), Form::Memory}},
        {"lwu", {op(39), Form::Memory}},
        {"sb", {op(40), Form::Memory}},
        {"sh", {op(41), Form::Memory}},
        {"swl", {op(42), Form::Memory}},
        {"sw", {op(43), Form::Memory}},
        {"sdl", {op(44), Form::Memory}},
        {"sdr", {op(45), Form::Memory}},
        {"swr", {op(46), Form::Memory}},
        {"cache", {op(47), Form::CacheOp}},
        {"ll", {op(48), Form::Memory}},
        {"lwc1", {op(49), Form::Memory}},
        {"lwc2", {op(50), Form::Memory}},
        {"pref", {op(51), Form::CacheOp}},
        {"lld", {op(52), Form::Memory}},
        {"ldc1", {op(53), Form::Memory}},
        {"ldc2", {op(54), Form::Memory}},
        {"ld", {op(55), Form::Memory}},
        {"sc", {op(56), Form::Memory}},
        {"swc1", {op(57), Form::Memory}},
        {"swc2", {op(58), Form::Memory}},
        {"scd", {op(60), Form::Memory}},
        {"sdc1", {op(61), Form::Memory}},
        {"sdc2", {op(62), Form::Memory}},
        {"sd", {op(63), Form::Memory}},

        {"sll", {special(0), Form::RdRtSa}},
        {"srl", {special(2), Form::RdRtSa}},
        {"sra", {special(3), Form::RdRtSa}},
        {"sllv", {special(4), Form::RdRtRs}},
        {"srlv", {special(6), Form::RdRtRs}},
        {"srav", {special(7), Form::RdRtRs}},
        {"jr", {special(8), Form::Rs}},
        {"jalr", {special(9), Form::Jalr}},
        {"movz", {special(10), Form::RdRsRt}},
        {"movn", {special(11), Form::RdRsRt}},
        {"syscall", {special(12), Form::Code}},
        {"break", {special(13), Form::Code}},
        {"sync", {special(15), Form::None}},
        {"mfhi", {special(16), Form::Rd}},
        {"mthi", {special(17), Form::Rs}},
        {"mflo", {special(18), Form::Rd}},
        {"mtlo", {special(19), Form::Rs}},
        {"dsllv", {special(20), Form::RdRtRs}},
        {"dsrlv", {special(22), Form::RdRtRs}},
        {"dsrav", {special(23), Form::RdRtRs}},
        {"mult", {special(24), Form::RsRt}},
        {"multu", {special(25), Form::RsRt}},
        {"div", {special(26), Form::RsRt}},
        {"divu", {special(27), Form::RsRt}},
        {"dmult", {special(28), Form::RsRt}},
        {"dmultu", {special(29), Form::RsRt}},
        {"ddiv", {special(30), Form::RsRt}},
        {"ddivu", {special(31), Form::RsRt}},
        {"add", {special(32), Form::RdRsRt}},
        {"addu", {special(33), Form::RdRsRt}},
        {"sub", {special(34), Form::RdRsRt}},
        {"subu", {special(35), Form::RdRsRt}},
        {"negu", {special(35), Form::RdRt}},
        {"and", {special(36), Form::RdRsRt}},
        {"or", {special(37), Form::RdRsRt}},
        {"xor", {special(38), Form::RdRsRt}},
        {"nor", {special(39), Form::RdRsRt}},
        {"slt", {special(42), Form::RdRsRt}},
        {"sltu", {special(43), Form::RdRsRt}},
        {"dadd", {special(44), Form::RdRsRt}},
        {"daddu", {special(45), Form::RdRsRt}},
        {"dsub", {special(46), Form::RdRsRt}},
        {"dsubu", {special(47), Form::RdRsRt}},
        {"tge", {special(48), Form::RsRt}},
        {"tgeu", {special(49), Form::RsRt}},
        {"tlt", {special(50), Form::RsRt}},
        {"tltu", {special(51), Form::RsRt}},
        {"teq", {special(52), Form::RsRt}},
        {"tne", {special(54), Form::RsRt}},
        {"dsll", {special(56), Form::RdRtSa}},
        {"dsrl", {special(58), Form::RdRtSa}},
        {"dsra", {special(59), Form::RdRtSa}},
        {"dsll32", {special(60), Form::RdRtSa}},
        {"dsrl32", {special(62), Form::RdRtSa}},
        {"dsra32", {special(63), Form::RdRtSa}},

        {"bltz", {regimm(0), Form::Branch1}},
        {"bgez", {regimm(1), Form::Branch1}},
        {"bltzl", {regimm(2), Form::Branch1}},
        {"bgezl", {regimm(3), Form::Branch1}},
        {"tgei", {regimm(8), Form::RsImm}},
        {"tgeiu", {regimm(9), Form::RsImm}},
        {"tlti", {regimm(10), Form::RsImm}},
        {"tltiu", {regimm(11), Form::RsImm}},
        {"teqi", {regimm(12), Form::RsImm}},
        {"tnei", {regimm(14), Form::RsImm}},
        {"bltzal", {regimm(16), Form::Branch1}},
        {"bgezal", {regimm(17), Form::Branch1}},
        {"bltzall", {regimm(18), Form::Branch1}},
        {"bgezall", {regimm(19), Form::Branch1}},

        {"mfc0", {cop(0, 0), Form::CopMove}},
        {"dmfc0", {cop(0, 1), Form::CopMove}},
        {"cfc0", {cop(0, 2), Form::CopMove}},
        {"mtc0", {cop(0, 4), Form::CopMove}},
        {"dmtc0", {cop(0, 5), Form::CopMove}},
        {"ctc0", {cop(0, 6), Form::CopMove}},
        {"bc0f", {cop_branch(0, 0), Form::Branch0}},
        {"bc0t", {cop_branch(0, 1), Form::Branch0}},
        {"bc0fl", {cop_branch(0, 2), Form::Branch0}},
        {"bc0tl", {cop_branch(0, 3), Form::Branch0}},
        {"tlbr", {cop(0, 16) | 1, Form::None}},
        {"tlbwi", {cop(0, 16) | 2, Form::None}},
        {"tlbwr", {cop(0, 16) | 6, Form::None}},
        {"tlbp", {cop(0, 16) | 8, Form::None}},
        {"eret", {cop(0, 16) | 24, Form::None}},

        {"mfc1", {cop(1, 0), Form::CopMove}},
        {"dmfc1", {cop(1, 1), Form::CopMove}},
        {"cfc1", {cop(1, 2), Form::CopMove}},
        {"mtc1", {cop(1, 4), Form::CopMove}},
        {"dmtc1", {cop(1, 5), Form::CopMove}},
        {"ctc1", {cop(1, 6), Form::CopMove}},
        {"bc1f", {cop_branch(1, 0), Form::Branch0}},
        {"bc1t", {cop_branch(1, 1), Form::Branch0}},
        {"bc1fl", {cop_branch(1, 2), Form::Branch0}},
        {"bc1tl", {cop_branch(1, 3), Form::Branch0}},
        {"cvt.d.s", {fp(fmt_s, 33), Form::Fp2}},
        {"cvt.s.d", {fp(fmt_d, 32), Form::Fp2}},
        {"cvt.s.w", {fp(fmt_w, 32), Form::Fp2}},
        {"cvt.d.w", {fp(fmt_w, 33), Form::Fp2}},
        {"cvt.s.l", {fp(fmt_l, 32), Form::Fp2}},
        {"cvt.d.l", {fp(fmt_l, 33), Form::Fp2}},

        {"mfc2", {op(0x12), Form::CopMove}},
        {"cfc2", {op(0x12) | 2 << 21, Form::CopMove}},
        {"mtc2", {op(0x12) | 4 << 21, Form::CopMove}},
        {"ctc2", {op(0x12) | 6 << 21, Form::CopMove}},
    };
    // Both formats receive every arithmetic and compare entry generated below.
    const std::pair<std::string, std::uint32_t> formats[] = {{"s", fmt_s}, {"d", fmt_d}};
    // Each base name maps to a function code and form; the loop below appends ".s" or ".d", so
    // integer "add" and floating "add.s" stay separate entries.
    const std::pair<std::string, std::pair<std::uint32_t, Form>> arithmetic[] = {
        {"add", {0, Form::Fp3}},      {"sub", {1, Form::Fp3}},      {"mul", {2, Form::Fp3}},
        {"div", {3, Form::Fp3}},      {"sqrt", {4, Form::Fp2}},     {"abs", {5, Form::Fp2}},
        {"mov", {6, Form::Fp2}},      {"neg", {7, Form::Fp2}},      {"round.l", {8, Form::Fp2}},
        {"trunc.l", {9, Form::Fp2}},  {"ceil.l", {10, Form::Fp2}},  {"floor.l", {11, Form::Fp2}},
        {"round.w", {12, Form::Fp2}}, {"trunc.w", {13, Form::Fp2}}, {"ceil.w", {14, Form::Fp2}},
        {"floor.w", {15, Form::Fp2}}, {"cvt.w", {36, Form::Fp2}},   {"cvt.l", {37, Form::Fp2}}};
    // A condition's position is its offset from function code 48, so the order of this list
    // matters.
    const char* conditions[] = {"f",  "un",   "eq",  "ueq", "olt", "ult", "ole", "ule",
                                "sf", "ngle", "seq", "ngl", "lt",  "nge", "le",  "ngt"};
    // Example: ("d", fmt_d) with "add" gives "add.d" = fp(17, 0), and condition index 2 with "s"
    // gives "c.eq.s" = fp(16, 50).
    for (const auto& [suffix, fmt] : formats) {
        for (const auto& [name, funct_form] : arithmetic) {
            e[name + "." + suffix] = {fp(fmt, funct_form.first), funct_form.second};
        }
        for (std::uint32_t c = 0; c < 16; ++c)
            e[std::string("c.") + conditions[c] + "." + suffix] = {fp(fmt, 48 + c), Form::FpCompare};
    }
    return e;
}

// The table is built on the first call as a function-local static and shared by every later call.
const std::map<std::string, Encoding>& encodings() {
    static const std::map<std::string, Encoding> table = make_encodings();
    return table;
}

// ABI register names; "fp" and "s8" both map to 30. Names are tried before numbers, so "$fp" is
// register 30, not a floating-point register.
const std::unordered_map<std::string, std::uint32_t> register_names = {
    {"zero", 0}, {"at", 1},  {"v0", 2},  {"v1", 3},  {"a0", 4},  {"a1", 5},  {"a2", 6},  {"a3", 7},  {"t0", 8},
    {"t1", 9},   {"t2", 10}, {"t3", 11}, {"t4", 12}, {"t5", 13}, {"t6", 14}, {"t7", 15}, {"s0", 16}, {"s1", 17},
    {"s2", 18},  {"s3", 19}, {"s4", 20}, {"s5", 21}, {"s6", 22}, {"s7", 23}, {"t8", 24}, {"t9", 25}, {"k0", 26},
    {"k1", 27},  {"gp", 28}, {"sp", 29}, {"fp", 30}, {"s8", 30}, {"ra", 31}};

// Only spaces and tabs are stripped. The result views the input, and an all-blank input gives an
// empty view.
std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The message is the reason followed by the whole line, so a failing test shows what it could not
// read.
[[noreturn]] void reject(std::string_view line, const char* why) {
    throw std::invalid_argument(std::string(why) + ": " + std::string(line));
}

// Encodes one instruction line at address `vram_`. The line is kept as a view and the labels by
// reference, so both must outlive the object.
class LineAssembler {
public:
    LineAssembler(std::string_view line, std::uint32_t vram, const std::map<std::string, std::uint32_t>& labels)
        : line_(line), vram_(vram), labels_(labels) {
        // The mnemonic runs up to the first space or tab. A line with no blank has no operands.
        const auto space = line.find_first_of(" \t");
        mnemonic_ = std::string(line.substr(0, space));
        if (space != std::string_view::npos) {
            // `rest` begins at the blank, and every comma-separated piece is trimmed, e.g. "lw
            // $at, 0x100($at)" gives operands "$at" and "0x100($at)".
            std::string_view rest = line.substr(space);
            while (!rest.empty()) {
                const auto comma = rest.find(',');
                operands_.push_back(std::string(trim(rest.substr(0, comma))));
                if (comma == std::string_view::npos) break;
                rest = rest.substr(comma + 1);
            }
        }
    }

    // Looks up the base word, checks the operand count the form requires, and ORs each parsed
    // operand into its field. Any parse error throws instead of returning.
    std::uint32_t encode() {
        const auto found = encodings().find(mnemonic_);
        if (found == encodings().end()) reject(line_, "unknown mnemonic");
        const Encoding& e = found->second;
        std::uint32_t w = e.base;
        switch (e.form) {
            case Form::None:
                expect(0);
                break;
            case Form::Code:
                // The code operand is optional and fills the 20 bits from bit 6 up, e.g. "break 7"
                // gives 0x0D | 7 << 6 = 0x1CD.
                if (!operands_.empty()) w |= (number(0) & 0xFFFFF) << 6;
                break;
            case Form::RdRsRt:
                expect(3);
                w |= rd(reg(0)) | rs(reg(1)) | rt(reg(2));
                break;
            case Form::RdRtRs:
                expect(3);
                w |= rd(reg(0)) | rt(reg(1)) | rs(reg(2));
                break;
            case Form::RdRtSa:
                expect(3);
                // The shift amount keeps only five bits, so 32 would encode as 0; the 64-bit
                // shifts above 31 use the separate "32" mnemonics.
                w |= rd(reg(0)) | rt(reg(1)) | (number(2) & 31) << 6;
                break;
            case Form::RdRt:
                expect(2);
                w |= rd(reg(0)) | rt(reg(1));
                break;
            case Form::Jalr:
                // With one operand, jalr links through $ra (31) and jumps to that register.
                if (operands_.size() == 1)
                    w |= rd(31) | rs(reg(0));
                else {
                    expect(2);
                    w |= rd(reg(0)) | rs(reg(1));
                }
                break;
            case Form::Rs:
                expect(1);
                w |= rs(reg(0));
                break;
            case Form::Rd:
                expect(1);
                w |= rd(reg(0));
                break;
            case Form::RsRt:
                expect(2);
                w |= rs(reg(0)) | rt(reg(1));
                break;
            case Form::RtRsImm:
                expect(3);
                // Example: "addiu $t0, $t0, 1" gives 0x24000000 | 8 << 16 | 8 << 21 | 1 =
                // 0x25080001.
                w |= rt(reg(0)) | rs(reg(1)) | imm(2);
                break;
            case Form::RtImm:
                expect(2);
                w |= rt(reg(0)) | imm(1);
                break;
            case Form::RsImm:
                expect(2);
                w |= rs(reg(0)) | imm(1);
                break;
            case Form::Memory:
                expect(2);
                // Loads and stores read "rt, offset(base)"; `memory` supplies both base and offset
                // fields.
                w |= rt(reg(0)) | memory(1);
                break;
            case Form::CacheOp:
                expect(2);
                // The first operand is a plain number, not a register, placed in the rt field as
                // the operation selector.
                w |= rt(number(0) & 31) | memory(1);
                break;
            case Form::Branch2:
                expect(3);
                // Example at vram 0x80000000: "beq $a0, $zero, 0x80000010" gives rs 4, rt 0 and
                // offset (0x10 - 4) / 4 = 3.
                w |= rs(reg(0)) | rt(reg(1)) | branch(2);
                break;
            case Form::Branch1:
                expect(2);
                w |= rs(reg(0)) | branch(1);
                break;
            case Form::Branch0:
                expect(1);
                w |= branch(0);
                break;
            case Form::Jump:
                expect(1);
                // The field holds a word index with the top four address bits dropped, e.g. "j
                // 0x80000000" gives 0x08000000.
                w |= (target(0) >> 2) & 0x03FFFFFF;
                break;
            case Form::CopMove:
                expect(2);
                // The general register goes in rt and the coprocessor register in rd, e.g. "mtc1
                // $t0, $f12" gives rt 8 and rd 12.
                w |= rt(reg(0)) | rd(reg(1));
                break;
            case Form::Fp3:
                expect(3);
                // Operands are written fd, fs, ft: fd goes to bit 6, fs to the rd position and ft
                // to the rt position.
                w |= (reg(0) << 6) | rd(reg(1)) | rt(reg(2));
                break;
            case Form::Fp2:
                expect(2);
                w |= (reg(0) << 6) | rd(reg(1));
                break;
            case Form::FpCompare:
                expect(2);
                // A compare has no destination, only fs in the rd position and ft in the rt
                // position.
                w |= rd(reg(0)) | rt(reg(1));
                break;
        }
        return w;
    }

private:
    // These helpers shift without masking; every register passed in is already checked to be at
    // most 31.
    static std::uint32_t rs(std::uint32_t r) { return r << 21; }
    static std::uint32_t rt(std::uint32_t r) { return r << 16; }
    static std::uint32_t rd(std::uint32_t r) { return r << 11; }

    // The count must match exactly, so extra operands are rejected as firmly as missing ones.
    void expect(std::size_t count) const {
        if (operands_.size() != count) reject(line_, "wrong operand count");
    }

    std::uint32_t reg(std::size_t i) const { return parse_register(operands_.at(i)); }

    // Requires a leading '$' and at least one more character. ABI names are tried first; then an
    // optional 'f' is stripped and the rest must be a number from 0 to 31, so "$12" and "$f12"
    // both give 12.
    std::uint32_t parse_register(std::string_view text) const {
        if (text.size() < 2 || text[0] != '$') reject(line_, "register expected");
        std::string_view name = text.substr(1);
        if (const auto named = register_names.find(std::string(name)); named != register_names.end())
            return named->second;
        if (name[0] == 'f') name = name.substr(1);
        const std::uint32_t value = static_cast<std::uint32_t>(parse_number(name));
        // A negative number wraps to a large unsigned value and is rejected here too.
        if (value > 31) reject(line_, "register out of range");
        return value;
    }

    // Base 0 accepts decimal, "0x" hexadecimal and leading-zero octal, plus a sign. The whole text
    // must be consumed, so "12abc" is rejected.
    std::int64_t parse_number(std::string_view text) const {
        try {
            std::size_t used = 0;
            const std::int64_t value = std::stoll(std::string(text), &used, 0);
            // `reject` throws std::invalid_argument, a std::logic_error, so it lands in the catch
            // below and is re-raised with the same "bad number" text.
            if (used != text.size()) reject(line_, "bad number");
            return value;
        } catch (const std::logic_error&) {
            // Catches stoll's std::invalid_argument for text with no digits and std::out_of_range
            // for values beyond 64 bits.
            reject(line_, "bad number");
        }
    }

    // Truncates to 32 bits, so "-1" becomes 0xFFFFFFFF; callers mask to their field width.
    std::uint32_t number(std::size_t i) const { return static_cast<std::uint32_t>(parse_number(operands_.at(i))); }
    // Keeps the low 16 bits without a range check, e.g. "-4" gives 0xFFFC and "0x12345" gives
    // 0x2345.
    std::uint32_t imm(std::size_t i) const { return number(i) & 0xFFFF; }

    // Splits "offset(base)" at the first '(' and requires a closing ')'. An empty offset means 0.
    // Example: "0x100($at)" gives base "$at" in the rs field and 0x100 in the low 16 bits.
    std::uint32_t memory(std::size_t i) const {
        const std::string& text = operands_.at(i);
        const auto open = text.find('(');
        if (open == std::string::npos || text.back() != ')') reject(line_, "offset(base) expected");
        const std::string_view offset = trim(std::string_view(text).substr(0, open));
        const std::uint32_t value = offset.empty() ? 0 : static_cast<std::uint32_t>(parse_number(offset)) & 0xFFFF;
        return rs(parse_register(trim(std::string_view(text).substr(open + 1, text.size() - open - 2)))) | value;
    }

    // A label name wins over a numeric reading; without a match the text must parse as an address.
    std::uint32_t target(std::size_t i) const {
        const std::string& text = operands_.at(i);
        if (const auto label = labels_.find(text); label != labels_.end()) return label->second;
        return static_cast<std::uint32_t>(parse_number(text));
    }

    // The offset is counted from the instruction after this one, in words. Example: "b idle" at
    // 0x80000000 targeting itself gives delta -4, which encodes as -1 & 0xFFFF = 0xFFFF.
    std::uint32_t branch(std::size_t i) const {
        const std::int64_t delta = static_cast<std::int64_t>(target(i)) - (static_cast<std::int64_t>(vram_) + 4);
        // The target must be word-aligned and within a signed 16-bit word offset, from -0x8000 * 4
        // to 0x7FFF * 4.
        if (delta % 4 != 0 || delta < -0x20000 || delta > 0x1FFFC) reject(line_, "branch target out of reach");
        return static_cast<std::uint32_t>(delta / 4) & 0xFFFF;
    }

    std::string_view line_;
    std::uint32_t vram_;
    const std::map<std::string, std::uint32_t>& labels_;
    std::string mnemonic_;
    std::vector<std::string> operands_;
};

// Splits on both newlines and ';', so "jr $ra; nop" is two lines. In each piece, '#' starts a
// comment, and "name: instr" splits into a label line and an instruction line.
std::vector<std::string_view> source_lines(std::string_view source) {
    std::vector<std::string_view> lines;
    while (!source.empty()) {
        const auto end = source.find_first_of("\n;");
        std::string_view line = source.substr(0, end);
        if (const auto comment = line.find('#'); comment != std::string_view::npos) line = line.substr(0, comment);
        line = trim(line);
        // "name: instruction" is a label line followed by an instruction line.
        if (const auto colon = line.find(':'); colon != std::string_view::npos && colon + 1 < line.size()) {
            // The label keeps its colon, which is how `assemble` tells label lines apart; a bare
            // "name:" skips this branch and is pushed whole below.
            lines.push_back(line.substr(0, colon + 1));
            line = trim(line.substr(colon + 1));
        }
        // Blank pieces are dropped, so no pushed line is empty and `assemble` can safely read
        // back().
        if (!line.empty()) lines.push_back(line);
        if (end == std::string_view::npos) break;
        source = source.substr(end + 1);
    }
    return lines;
}

}  // namespace

// Two passes over the same lines. The first gives each label the address of the next instruction,
// so branches can name labels defined later; the second encodes each instruction at its address.
std::vector<std::uint32_t> assemble(std::uint32_t vram, std::string_view source) {
    const std::vector<std::string_view> lines = source_lines(source);
    std::map<std::string, std::uint32_t> labels;
    std::uint32_t pc = vram;
    for (const std::string_view line : lines) {
        // A label takes the current pc without advancing it, e.g. in "jr $ra; nop; c0: jr $ra"
        // placed at 0x80000000, c0 gets 0x80000008. A repeated label keeps its last address.
        if (line.back() == ':')
            labels[std::string(line.substr(0, line.size() - 1))] = pc;
        else
            pc += 4;
    }
    std::vector<std::uint32_t> words;
    pc = vram;
    for (const std::string_view line : lines) {
        if (line.back() == ':') continue;
        words.push_back(LineAssembler(line, pc, labels).encode());
        pc += 4;
    }
    return words;
}

// No labels are available, so every branch or jump target must be numeric.
std::uint32_t assemble_one(std::string_view line, std::uint32_t vram) {
    const std::map<std::string, std::uint32_t> no_labels;
    return LineAssembler(trim(line), vram, no_labels).encode();
}

// Names come out in the map's sorted order.
std::vector<std::string> assembler_mnemonics() {
    std::vector<std::string> names;
    for (const auto& [name, encoding] : encodings()) names.push_back(name);
    return names;
}

// Reverses the bytes of each word, e.g. 0x25080001 becomes 0x01000825.
std::vector<std::uint32_t> console_order(std::span<const std::uint32_t> words) {
    std::vector<std::uint32_t> stored;
    stored.reserve(words.size());
    for (const std::uint32_t word : words) stored.push_back(__builtin_bswap32(word));
    return stored;
}

}  // namespace mipsweave_test
