// Generated code against the reference interpreter: the same program from the same
// registers and memory must leave the same registers, HI, LO, condition flag and memory.

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "assembler.hpp"
#include "context_builder.hpp"
#include "live_fixture.hpp"
#include "mips_interpreter.hpp"

namespace mipsweave_test {
namespace {

// Code is assembled at code_vram, and a0 points at data_vram on entry; before each run, data_size
// bytes from there are zeroed and refilled, and afterwards they are compared.
constexpr std::uint32_t code_vram = 0x80000400;
constexpr std::uint32_t data_vram = 0x80100000;
constexpr std::size_t data_size = 64;

// HI, LO and the condition flag live only inside a function: the tail copies them to
// k0, k1 and at. The head gives all three a defined start.
std::string framed(const std::string& body) {
    // c.f.s compares false whatever f0 holds, so the head clears the flag. At the tail, at is set
    // to 0, and the ori that sets it to 1 runs only when bc1f is not taken, that is when the flag
    // is true.
    return "c.f.s $f0, $f0\nmthi $zero\nmtlo $zero\n" + body +
           "\nmfhi $k0\nmflo $k1\nori $at, $zero, 0\nbc1f flag_clear\nnop\nori $at, $zero, 1\n"
           "flag_clear:\njr $ra\nnop\n";
}

// Starting state for one run: register overrides applied after reset, the 32-bit words written at
// the start of the data window, and the FPU register mode.
struct Start {
    std::vector<std::pair<int, std::uint64_t>> gprs;
    std::vector<std::pair<int, std::uint64_t>> fprs;
    // The eight words fill the first 32 of the 64 window bytes; prepare leaves the rest zero.
    std::vector<std::uint32_t> data = {0x00112233, 0x44556677, 0x8899AABB, 0xCCDDEEFF,
                                       0xF0E1D2C3, 0xB4A59687, 0x78695A4B, 0x3C2D1E0F};
    bool fpu_64bit = true;
};

struct Result {
    MipsContext ctx;
    std::vector<std::uint8_t> data;
};

class LiveOracle : public testing::Test {
protected:
    // Both engines start from identical state. The context is reset, a0 gets data_vram
    // sign-extended, the overrides come last so a test can replace a0 too, and the window is
    // zeroed and filled with the words as host uint32 values.
    void prepare(const Start& start, MipsContext& ctx) {
        vexo::reset_context(ctx);
        if (start.fpu_64bit) {
            ctx.fpu_64bit_mode = 1;
            // In the 64-bit mode, odd registers are reached through fpr[1] itself; in the 32-bit
            // mode, odd_fpr_base is left as reset_context set it.
            ctx.odd_fpr_base = reinterpret_cast<std::uint8_t*>(&ctx.fpr[1]);
        }
        ctx.gpr[vexo::reg::a0] = vexo::sign_extend(data_vram);
        for (auto [n, value] : start.gprs) ctx.gpr[n] = value;
        for (auto [n, value] : start.fprs) ctx.fpr[n] = value;
        std::memset(rdram_.at(data_vram), 0, data_size);
        for (std::size_t i = 0; i < start.data.size(); ++i) {
            std::memcpy(rdram_.at(data_vram + 4 * static_cast<std::uint32_t>(i)), &start.data[i], 4);
        }
    }

    Result collect(const MipsContext& ctx) {
        // Copies the context and the window, so the next run on the same rdram_ cannot change this
        // result.
        Result result{ctx, std::vector<std::uint8_t>(rdram_.at(data_vram), rdram_.at(data_vram) + data_size)};
        // Pointers differ between two contexts; the slots they select are compared.
        result.ctx.odd_fpr_base = nullptr;
        return result;
    }

    // Builds a one-function context from the framed body and translates it. The inputs' local and
    // reference section addresses both equal the link addresses. The single generated function
    // then runs on the shared RDRAM. If translation fails, it records a test failure and returns a
    // default Result.
    Result run_live(const std::string& body, const Start& start) {
        ContextBuilder builder;
        builder.add_section(code_vram);
        builder.add_function("program", framed(body));
        const Mipsweave::Context context = builder.build();
        const auto addresses = link_addresses(context);
        LiveModule module = build_live(context, recording_inputs(addresses, addresses));
        if (!module.translated || !module.output.good) {
            ADD_FAILURE() << "not translated: " << body;
            return {};
        }
        MipsContext ctx;
        prepare(start, ctx);
        // functions[0] is the only function, and it returns through the jr $ra that framed
        // appends.
        module.output.functions[0](rdram_.rdram(), &ctx);
        return collect(ctx);
    }

    Result run_interpreter(const std::string& body, const Start& start) {
        MipsContext ctx;
        prepare(start, ctx);
        // The interpreter runs the same assembled words from code_vram on the same rdram_, which
        // prepare has just refilled.
        interpret(assemble(code_vram, framed(body)), code_vram, rdram_.rdram(), ctx);
        return collect(ctx);
    }

    // Compares all 32 GPRs, so HI, LO and the flag are checked through k0, k1 and at. Memory
    // outside the data window is not compared.
    void expect_same(const std::string& body, const Start& start = {}) {
        const Result live = run_live(body, start);
        const Result reference = run_interpreter(body, start);
        for (int n = 0; n < 32; ++n) {
            EXPECT_EQ(live.ctx.gpr[n], reference.ctx.gpr[n]) << "gpr " << n << " after\n" << body;
            EXPECT_EQ(live.ctx.fpr[n], reference.ctx.fpr[n]) << "fpr " << n << " after\n" << body;
        }
        EXPECT_EQ(live.data, reference.data) << "memory after\n" << body;
    }

    GuardedRdram rdram_;
};

// The exact bits of a double, for putting precise values into FPR slots.
std::uint64_t bits(double value) {
    std::uint64_t b;
    std::memcpy(&b, &value, 8);
    return b;
}

// A float's 32 bits, zero-extended into the slot: 1.5f gives 0x3FC00000.
std::uint64_t bits(float value) {
    std::uint32_t b;
    std::memcpy(&b, &value, 4);
    return b;
}

// INT32_MIN as a 32-bit result would sit sign-extended in a register, and the 64-bit minimum;
// dividing either by -1 overflows.
constexpr std::uint64_t int_min32 = 0xFFFFFFFF80000000ull;
constexpr std::uint64_t int_min64 = 0x8000000000000000ull;

// Every body runs with each ordered pair of the 13 values in t0 and t1, which is 169 runs per
// body. 33 and 65 test how shift amounts are masked: sllv by 33 uses 33 & 31 = 1.
// 0x00000000FFFFFFFF is a word that is not sign-extended. The last body writes $zero, including a
// load through whatever address t0 holds.
TEST_F(LiveOracle, IntegerOperationsOnEdgeValues) {
    const std::vector<std::uint64_t> values = {0, 1, 5, ~0ull, 0x7FFFFFFF, int_min32, int_min64, 0x7FFFFFFFFFFFFFFF,
                                               33, 65, 0x123456789ABCDEF0, 0xFFFFFFFFFFFFFFFB, 0x00000000FFFFFFFF};
    const std::vector<std::string> bodies = {
        "addu $t2, $t0, $t1\nsubu $t3, $t0, $t1\ndaddu $t4, $t0, $t1\ndsubu $t5, $t0, $t1\nnegu $t6, $t1",
        "and $t2, $t0, $t1\nor $t3, $t0, $t1\nxor $t4, $t0, $t1\nnor $t5, $t0, $t1",
        "andi $t2, $t0, 0x8001\nori $t3, $t0, 0xFFFF\nxori $t4, $t0, 0x8000\nlui $t5, 0x8040",
        "addiu $t2, $t0, -1\ndaddiu $t3, $t0, -32768\naddi $t4, $t0, 32767\ndaddi $t5, $t0, 1",
        "slt $t2, $t0, $t1\nsltu $t3, $t0, $t1\nslti $t4, $t0, 0\nsltiu $t5, $t0, 0\nslti $t6, $t0, -1\nsltiu $t7, $t0, -1",
        "sll $t2, $t0, 31\nsrl $t3, $t0, 1\nsra $t4, $t0, 7\ndsll $t5, $t0, 3\ndsrl $t6, $t0, 31\ndsra $t7, $t0, 1",
        "dsll32 $t2, $t0, 1\ndsrl32 $t3, $t0, 0\ndsra32 $t4, $t0, 31",
        "sllv $t2, $t0, $t1\nsrlv $t3, $t0, $t1\nsrav $t4, $t0, $t1\ndsllv $t5, $t0, $t1\ndsrlv $t6, $t0, $t1\n"
        "dsrav $t7, $t0, $t1",
        "mult $t0, $t1", "multu $t0, $t1", "dmult $t0, $t1", "dmultu $t0, $t1",
        "div $t0, $t1", "divu $t0, $t1", "ddiv $t0, $t1", "ddivu $t0, $t1",
        "mthi $t0\nmtlo $t1\nmfhi $t2\nmflo $t3",
        "addu $zero, $t0, $t1\nlw $zero, 0($t0)\nsll $zero, $t0, 3",
    };
    for (const std::string& body : bodies) {
        for (std::uint64_t a : values) {
            for (std::uint64_t b : values) {
                Start start;
                start.gprs = {{vexo::reg::t0, a}, {vexo::reg::t1, b}};
                expect_same(body, start);
                // Stops at the first failing pair, so one wrong instruction does not flood the
                // log.
                if (HasFailure()) return;
            }
        }
    }
}

// Both overflowing divisions must give LO = the dividend and HI = 0 instead of trapping on the
// host. Division by zero of -5 (0xFFFFFFFFFFFFFFFB) must give HI (k0) = -5 and LO (k1) = 1,
// because the dividend is negative.
TEST_F(LiveOracle, SignedDivisionWithoutHostTraps) {
    Start start;
    start.gprs = {{vexo::reg::t0, int_min32}, {vexo::reg::t1, ~0ull}};
    expect_same("div $t0, $t1", start);
    start.gprs = {{vexo::reg::t0, int_min64}, {vexo::reg::t1, ~0ull}};
    expect_same("ddiv $t0, $t1", start);
    const Result result = run_live("ddiv $t0, $t1", start);
    EXPECT_EQ(result.ctx.gpr[vexo::reg::k1], int_min64);
    EXPECT_EQ(result.ctx.gpr[vexo::reg::k0], 0u);
    start.gprs = {{vexo::reg::t0, 0xFFFFFFFFFFFFFFFBull}, {vexo::reg::t1, 0}};
    const Result by_zero = run_live("div $t0, $t1", start);
    EXPECT_EQ(by_zero.ctx.gpr[vexo::reg::k0], 0xFFFFFFFFFFFFFFFBull);
    EXPECT_EQ(by_zero.ctx.gpr[vexo::reg::k1], 1u);
}

// Offsets 8 to 15 from a0 cover every byte position within a word and a doubleword, including
// misaligned plain loads and stores.
TEST_F(LiveOracle, LoadsAndStoresAtEveryOffset) {
    for (int offset = 0; offset < 8; ++offset) {
        for (const char* op : {"lwl", "lwr", "ldl", "ldr", "lb", "lbu", "lh", "lhu", "lw", "lwu", "ld"}) {
            Start start;
            start.gprs = {{vexo::reg::t0, 0xA5A5A5A5C3C3C3C3ull}};
            expect_same(std::string(op) + " $t0, " + std::to_string(8 + offset) + "($a0)", start);
        }
        for (const char* op : {"swl", "swr", "sdl", "sdr", "sb", "sh", "sw", "sd"}) {
            Start start;
            start.gprs = {{vexo::reg::t0, 0x0102030405060708ull}};
            expect_same(std::string(op) + " $t0, " + std::to_string(8 + offset) + "($a0)", start);
        }
    }
}

// Checks the layout itself, not just agreement. Data word 2 becomes the high half and word 3 the
// low half, so 0x11111111 and 0x22222222 load as 0x1111111122222222, and sd writes its high word
// first.
TEST_F(LiveOracle, DoublewordsKeepTheFirstWordHigh) {
    Start start;
    start.data = {0, 0, 0x11111111, 0x22222222};
    const Result loaded = run_live("ld $t0, 8($a0)", start);
    EXPECT_EQ(loaded.ctx.gpr[vexo::reg::t0], 0x1111111122222222ull);
    start.gprs = {{vexo::reg::t0, 0xAAAAAAAABBBBBBBBull}};
    const Result stored = run_live("sd $t0, 0($a0)", start);
    std::uint32_t first, second;
    std::memcpy(&first, stored.data.data(), 4);
    std::memcpy(&second, stored.data.data() + 4, 4);
    EXPECT_EQ(first, 0xAAAAAAAAu);
    EXPECT_EQ(second, 0xBBBBBBBBu);
}

// With fpu_64bit false, lwc1 into f3 changes the high half of fpr[2], and fpr[3] keeps its start
// value. The word at offset 4, 0x44556677, turns 0x1111111122222222 into 0x4455667722222222.
TEST_F(LiveOracle, OddSingleRegisterInThe32BitMode) {
    Start start;
    start.fpu_64bit = false;
    start.fprs = {{2, 0x1111111122222222ull}, {3, 0x3333333344444444ull}};
    expect_same("lwc1 $f3, 4($a0)\nswc1 $f3, 16($a0)\nmtc1 $t0, $f1\nmfc1 $t1, $f3", start);
    const Result result = run_live("lwc1 $f3, 4($a0)", start);
    EXPECT_EQ(result.ctx.fpr[2], 0x4455667722222222ull);
    EXPECT_EQ(result.ctx.fpr[3], 0x3333333344444444ull);
}

// Pairs cover equal signed zeros, a NaN operand, equality, overflow (1e300 squared, and already
// infinity once narrowed to float) and mixed signs.
TEST_F(LiveOracle, FloatingPointArithmeticAndComparisons) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<double, double>> pairs = {{1.5, 2.25}, {-0.0, 0.0}, {nan, 1.0}, {3.0, 3.0},
                                                          {1e300, 1e300}, {-7.0, 2.0}};
    const std::vector<std::string> bodies = {
        "add.s $f4, $f0, $f2\nsub.s $f6, $f0, $f2\nmul.s $f8, $f0, $f2\ndiv.s $f10, $f0, $f2",
        "add.d $f4, $f0, $f2\nsub.d $f6, $f0, $f2\nmul.d $f8, $f0, $f2\ndiv.d $f10, $f0, $f2",
        "neg.s $f4, $f0\nabs.s $f6, $f0\nsqrt.s $f8, $f0\nmov.s $f10, $f2",
        "neg.d $f4, $f0\nabs.d $f6, $f0\nsqrt.d $f8, $f0\nmov.d $f10, $f2",
        "c.eq.s $f0, $f2", "c.ueq.s $f0, $f2", "c.lt.s $f0, $f2", "c.ult.s $f0, $f2", "c.le.s $f0, $f2",
        "c.un.s $f0, $f2", "c.eq.d $f0, $f2", "c.lt.d $f0, $f2", "c.ole.d $f0, $f2", "c.ngt.d $f0, $f2",
    };
    for (const std::string& body : bodies) {
        for (auto [a, b] : pairs) {
            Start start;
            // Any body containing ".d " reads doubles, which includes each c.*.d compare; the rest
            // read singles from the low 32 bits of the slot.
            const bool is_double = body.find(".d ") != std::string::npos;
            start.fprs = {{0, is_double ? bits(a) : bits(static_cast<float>(a))},
                          {2, is_double ? bits(b) : bits(static_cast<float>(b))}};
            expect_same(body, start);
        }
    }
}

// Sets the FCSR rounding code with ctc1, converts, reads the register back into t8, and writes 0
// so the next run starts in round-to-nearest. The inputs include ties, values beyond the int32 and
// int64 ranges, NaN and infinity.
TEST_F(LiveOracle, ConversionsInEveryRoundingMode) {
    const std::vector<double> inputs = {2.5, -2.5, 3.5, -0.5, 0.49999997, 3e9, -3e9, 1e19, -1e300,
                                        std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::infinity(), 2147483647.5, -2147483648.0};
    const std::vector<std::string> from_single = {"cvt.w.s", "trunc.w.s", "round.w.s", "ceil.w.s", "floor.w.s",
                                                  "cvt.l.s", "cvt.d.s"};
    const std::vector<std::string> from_double = {"cvt.w.d", "trunc.w.d", "round.w.d", "ceil.w.d", "floor.w.d",
                                                  "cvt.l.d", "cvt.s.d"};
    for (int mode = 0; mode < 4; ++mode) {
        const std::string set_mode = "ori $t9, $zero, " + std::to_string(mode) + "\nctc1 $t9, $31\n";
        const std::string restore = "\nctc1 $zero, $31";
        for (double input : inputs) {
            for (const std::string& op : from_single) {
                Start start;
                start.fprs = {{0, bits(static_cast<float>(input))}};
                expect_same(set_mode + op + " $f4, $f0\ncfc1 $t8, $31" + restore, start);
            }
            for (const std::string& op : from_double) {
                Start start;
                start.fprs = {{0, bits(input)}};
                expect_same(set_mode + op + " $f4, $f0\ncfc1 $t8, $31" + restore, start);
            }
        }
        // 16777217 is 2^24 + 1, which a float cannot hold exactly, so cvt.s.w rounds it by the
        // current mode. cvt.*.w uses only the low word of each value.
        for (std::uint64_t integer : std::vector<std::uint64_t>{16777217, ~0ull, int_min64, 0x7FFFFFFF}) {
            Start start;
            start.fprs = {{0, integer}};
            expect_same(set_mode + "cvt.s.w $f4, $f0\ncvt.d.w $f6, $f0\ncvt.s.l $f8, $f0\ncvt.d.l $f10, $f0" + restore,
                        start);
        }
    }
    // Confirms that restoring code 0 through ctc1 left the host in round-to-nearest for the later
    // tests.
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

// Code 3 written through ctc1 must read back as 3 through cfc1.
TEST_F(LiveOracle, ControlRegisterReadsBackTheRoundingMode) {
    const Result result = run_live("ori $t0, $zero, 3\nctc1 $t0, $31\ncfc1 $t1, $31\nctc1 $zero, $31", {});
    EXPECT_EQ(result.ctx.gpr[vexo::reg::t1], 3u);
}

// Straight-line programs drawn from a fixed seed over a few registers, the data window and
// the FPU.
std::string random_program(std::mt19937& random) {
    static const std::vector<std::string> templates = {
        "addu $D, $A, $B", "subu $D, $A, $B", "daddu $D, $A, $B", "dsubu $D, $A, $B", "and $D, $A, $B",
        "or $D, $A, $B", "xor $D, $A, $B", "nor $D, $A, $B", "slt $D, $A, $B", "sltu $D, $A, $B",
        "sllv $D, $A, $B", "srlv $D, $A, $B", "srav $D, $A, $B", "dsllv $D, $A, $B", "dsrlv $D, $A, $B",
        "dsrav $D, $A, $B", "sll $D, $A, S", "srl $D, $A, S", "sra $D, $A, S", "dsll32 $D, $A, S",
        "dsra32 $D, $A, S", "addiu $D, $A, I", "daddiu $D, $A, I", "slti $D, $A, I", "sltiu $D, $A, I",
        "andi $D, $A, U", "ori $D, $A, U", "xori $D, $A, U", "lui $D, U", "mult $A, $B", "multu $A, $B",
        "div $A, $B", "divu $A, $B", "dmult $A, $B", "dmultu $A, $B", "ddiv $A, $B", "ddivu $A, $B",
        "mfhi $D", "mflo $D", "lw $D, M($a0)", "lb $D, M($a0)", "lhu $D, M($a0)", "lwl $D, M($a0)",
        "lwr $D, M($a0)", "ldl $D, M($a0)", "ldr $D, M($a0)", "sb $A, M($a0)", "sh $A, M($a0)",
        "sw $A, M($a0)", "swl $A, M($a0)", "swr $A, M($a0)", "sdl $A, M($a0)", "sdr $A, M($a0)",
        "sd $A, M($a0)", "ld $D, M($a0)", "dmtc1 $A, $fF", "dmfc1 $D, $fF", "add.d $fF, $fF, $fF",
        "mul.s $fF, $fF, $fF", "c.lt.d $fF, $fF", "c.eq.s $fF, $fF", "cvt.d.l $fF, $fF", "trunc.w.d $fF, $fF",
    };
    // Including zero means both writes to and reads from $zero are exercised.
    static const std::vector<std::string> registers = {"t0", "t1", "t2", "t3", "t4", "t5", "zero"};
    std::string program;
    for (int i = 0; i < 30; ++i) {
        std::string line = templates[random() % templates.size()];
        const auto replace = [&](const std::string& key, const std::string& value) {
            // Replaces only the first match. random() is still drawn for every placeholder even
            // when the template lacks it, so each line uses exactly 11 draws and the stream stays
            // the same for a given seed.
            if (auto at = line.find(key); at != std::string::npos) line.replace(at, key.size(), value);
        };
        replace("$D", "$" + registers[random() % registers.size()]);
        replace("$A", "$" + registers[random() % registers.size()]);
        replace("$B", "$" + registers[random() % registers.size()]);
        // Three calls, so a template with three FPR operands gets each replaced; the values are
        // f0, f2, f4 or f6.
        for (int f = 0; f < 3; ++f) replace("$fF", "$f" + std::to_string(2 * (random() % 4)));
        replace(" S", " " + std::to_string(random() % 32));
        replace(" I", " " + std::to_string(static_cast<int>(random() % 65536) - 32768));
        replace(" U", " " + std::to_string(random() % 65536));
        // Offsets 0 to 47 keep every access inside the 64-byte window: a doubleword at 47 is
        // masked down to 40 and ends at byte 47.
        replace(" M(", " " + std::to_string(random() % 48) + "(");
        program += line + "\n";
    }
    return program;
}

TEST_F(LiveOracle, SeededRandomStraightLinePrograms) {
    std::mt19937 random(20261214);
    for (int i = 0; i < 60; ++i) {
        const std::string program = random_program(random);
        Start start;
        // Registers 8 to 13 get 64-bit values built from two 32-bit draws, and f0 to f6 get
        // doubles.
        for (int n = 8; n <= 13; ++n) start.gprs.emplace_back(n, (std::uint64_t{random()} << 32) | random());
        for (int n = 0; n < 8; n += 2) start.fprs.emplace_back(n, bits(static_cast<double>(random()) / 7.0));
        expect_same(program, start);
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace mipsweave_test
