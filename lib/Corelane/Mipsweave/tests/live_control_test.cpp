// Control flow, calls, relocations and finishing of the live generator, driven operation
// by operation as the translator core drives it.

#include <gtest/gtest.h>

#include <cstring>

#include "live_fixture.hpp"
#include "mipsweave/operations.hpp"

namespace mipsweave_test {
namespace {

using Mipsweave::InstrId;
using Mipsweave::InstructionContext;
using Mipsweave::LiveGenerator;

// A fresh context for each test, plus address lists that tests may change before calling inputs(),
// since inputs() reads them at that moment.
class LiveControl : public testing::Test {
protected:
    void SetUp() override { vexo::reset_context(ctx_); }

    Mipsweave::LiveGeneratorInputs inputs() { return recording_inputs(local_addresses_, reference_addresses_); }

    // An ASSERT inside a void helper returns only from the helper, so a bad output is never called
    // but the test body goes on.
    void run(const Mipsweave::LiveGeneratorOutput& output, std::size_t function = 0) {
        ASSERT_TRUE(output.good);
        output.functions[function](rdram_.rdram(), &ctx_);
    }

    // gpr[rt] = gpr[rs] + immediate, as "daddiu".
    static void add_immediate(LiveGenerator& generator, int rt, int rs, std::int16_t immediate) {
        InstructionContext fields;
        fields.rt = rt;
        fields.rs = rs;
        fields.imm16 = immediate;
        generator.process_binary_op(Mipsweave::binary_ops.at(InstrId::cpu_daddiu), fields);
    }

    // It opens a conditional block that must be closed with emit_branch_close.
    static void branch_if_equal(LiveGenerator& generator, int rs, int rt) {
        InstructionContext fields;
        fields.rs = rs;
        fields.rt = rt;
        generator.emit_branch_condition(Mipsweave::conditional_branch_ops.at(InstrId::cpu_beq), fields);
    }

    // The first entry, 0x80408000, is the base that the hi16/lo16 test's section offset is added
    // to.
    std::vector<std::int32_t> local_addresses_ = {static_cast<std::int32_t>(0x80408000u)};
    // Only index 3 is nonzero.
    std::vector<std::int32_t> reference_addresses_ = {0, 0, 0, static_cast<std::int32_t>(0x80200000u)};
    Mipsweave::Context context_;
    GuardedRdram rdram_;
    MipsContext ctx_;
};

TEST_F(LiveControl, HighAndLowRelocationsFormTheSectionAddress) {
    LiveGenerator generator(1, inputs());
    generator.emit_function_start("f", 0);
    InstructionContext hi;
    hi.rt = vexo::reg::t0;
    hi.imm16 = 0;
    hi.reloc_type = Mipsweave::reloc_mips_hi16;
    hi.reloc_target_section_offset = 0x1234;
    generator.process_unary_op(Mipsweave::unary_ops.at(InstrId::cpu_lui), hi);
    generator.emit_cop1_cs_read(vexo::reg::t2);  // any call between the two must not matter
    // lo is copied from hi so that the pair carries the same section offset and immediate.
    InstructionContext lo = hi;
    lo.rs = vexo::reg::t0;
    lo.rt = vexo::reg::t1;
    lo.reloc_type = Mipsweave::reloc_mips_lo16;
    generator.process_binary_op(Mipsweave::binary_ops.at(InstrId::cpu_addiu), lo);
    generator.emit_return(context_, 0);
    generator.emit_function_end();
    const auto output = generator.finish();
    run(output);
    // The target is 0x80408000 + 0x1234 = 0x80409234. Its low half, 0x9234, is negative as 16
    // bits, so the high half rounds up to 0x8041: t0 = sign-extended 0x80410000, and 0x80410000 -
    // 0x6DCC = 0x80409234.
    EXPECT_EQ(ctx_.gpr[vexo::reg::t0], 0xFFFFFFFF80410000ull);
    EXPECT_EQ(ctx_.gpr[vexo::reg::t1], 0xFFFFFFFF80409234ull);
}

TEST_F(LiveControl, UnsupportedRelocationsAndConstructsFailTheGeneration) {
    struct Case {
        const char* name;
        void (*emit)(LiveGenerator&, const Mipsweave::Context&);
    };
    // In every case, finish() must fail, leaving no functions and no code.
    const Case cases[] = {
        {"R_MIPS_26 in an operation",
         [](LiveGenerator& g, const Mipsweave::Context&) {
             InstructionContext f;
             f.rt = 8;
             f.reloc_type = Mipsweave::reloc_mips_26;
             g.process_binary_op(Mipsweave::binary_ops.at(InstrId::cpu_addiu), f);
         }},
        {"R_MIPS_32 in a store",
         [](LiveGenerator& g, const Mipsweave::Context&) {
             InstructionContext f;
             f.rt = 8;
             f.reloc_type = Mipsweave::reloc_mips_32;
             g.process_store_op(Mipsweave::store_ops.at(InstrId::cpu_sw), f);
         }},
        {"undefined label", [](LiveGenerator& g, const Mipsweave::Context&) { g.emit_goto("L_80001234"); }},
        {"nested branch",
         [](LiveGenerator& g, const Mipsweave::Context&) {
             // The second branch opens before the first closes, and only one close follows.
             branch_if_equal(g, 8, 9);
             branch_if_equal(g, 8, 9);
             g.emit_branch_close();
         }},
        {"unmatched close", [](LiveGenerator& g, const Mipsweave::Context&) { g.emit_branch_close(); }},
        {"named call", [](LiveGenerator& g, const Mipsweave::Context&) { g.emit_named_function_call("memcpy"); }},
    };
    for (const Case& c : cases) {
        LiveGenerator generator(1, inputs());
        generator.emit_function_start("f", 0);
        // This label exists so that the undefined-label case fails only because L_80001234 is
        // missing.
        generator.emit_label("L_80001230");
        c.emit(generator, context_);
        generator.emit_return(context_, 0);
        generator.emit_function_end();
        const auto output = generator.finish();
        EXPECT_FALSE(output.good) << c.name;
        EXPECT_TRUE(output.functions.empty()) << c.name;
        EXPECT_EQ(output.code, nullptr) << c.name;
    }
}

TEST_F(LiveControl, GotosReachLabelsBeforeAndAfterThemAndLabelsStayInTheirFunction) {
    // Both functions: t0 = 1; a forward goto skips "t0 += 100"; then t0 += 2 with a backward
    // goto until t0 is 9. Both use the same label names.
    LiveGenerator generator(2, inputs());
    // Both functions reuse the same label names, so a goto that resolved into the other function
    // would break the count.
    for (std::size_t f = 0; f < 2; ++f) {
        generator.emit_function_start("f" + std::to_string(f), f);
        // Trace: t0 = 1, the goto skips the +100, then the loop adds 2 each pass (3, 5, 7, 9)
        // until t0 equals t1. If the forward goto failed, t0 would start from 101 and would not
        // end at 9.
        add_immediate(generator, vexo::reg::t0, 0, 1);
        generator.emit_goto("L_skip");
        add_immediate(generator, vexo::reg::t0, vexo::reg::t0, 100);
        generator.emit_label("L_skip");
        generator.emit_label("L_loop");
        add_immediate(generator, vexo::reg::t0, vexo::reg::t0, 2);
        add_immediate(generator, vexo::reg::t1, 0, 9);
        InstructionContext fields;
        fields.rs = vexo::reg::t0;
        fields.rt = vexo::reg::t1;
        // While t0 differs from t1, the block jumps back to L_loop, and the close ends the loop.
        generator.emit_branch_condition(Mipsweave::conditional_branch_ops.at(InstrId::cpu_bne), fields);
        generator.emit_goto("L_loop");
        generator.emit_branch_close();
        generator.emit_return(context_, f);
        generator.emit_function_end();
    }
    const auto output = generator.finish();
    for (std::size_t f = 0; f < 2; ++f) {
        ctx_.gpr[vexo::reg::t0] = 0;
        run(output, f);
        EXPECT_EQ(ctx_.gpr[vexo::reg::t0], 9u);
    }
}

TEST_F(LiveControl, BranchesCompareAll64BitsAndSignedForms) {
    struct Case {
        InstrId branch;
        std::uint64_t rs, rt;
        bool taken;
    };
    // 0xFFFFFFFF80000000 is negative but 0x0000000080000000 is positive as 64-bit values.
    // 0x100000001 differs from 1 only in its upper word, and ~0 is -1, so blez is taken.
    const Case cases[] = {
        {InstrId::cpu_bltz, 0xFFFFFFFF80000000ull, 0, true},
        {InstrId::cpu_bltz, 0x0000000080000000ull, 0, false},
        {InstrId::cpu_beq, 0x100000001ull, 1, false},
        {InstrId::cpu_beq, 0x100000001ull, 0x100000001ull, true},
        {InstrId::cpu_bgtz, 1, 0, true},
        {InstrId::cpu_blez, ~0ull, 0, true},
    };
    for (const Case& c : cases) {
        LiveGenerator generator(1, inputs());
        generator.emit_function_start("f", 0);
        InstructionContext fields;
        fields.rs = vexo::reg::a0;
        // Only beq reads a second register, and the other forms get register 0.
        fields.rt = c.branch == InstrId::cpu_beq ? vexo::reg::a1 : 0;
        generator.emit_branch_condition(Mipsweave::conditional_branch_ops.at(c.branch), fields);
        // v0 becomes 1 only if the branch is taken.
        add_immediate(generator, vexo::reg::v0, 0, 1);
        generator.emit_branch_close();
        generator.emit_return(context_, 0);
        generator.emit_function_end();
        const auto output = generator.finish();
        ctx_.gpr[vexo::reg::a0] = c.rs;
        ctx_.gpr[vexo::reg::a1] = c.rt;
        ctx_.gpr[vexo::reg::v0] = 0;
        run(output);
        EXPECT_EQ(ctx_.gpr[vexo::reg::v0], c.taken ? 1u : 0u) << Mipsweave::mnemonic_of(c.branch) << " " << c.rs;
    }
}

// Builds two functions, each dispatching through a 5-entry table. Entry i sets v0 = 10 + i and
// returns.
class LiveJumpTable : public LiveControl {
protected:
    // Two functions, each dispatching through a 5-entry table: entry i sets v0 = 10 + i.
    Mipsweave::LiveGeneratorOutput build(bool relocatable) {
        // Section 0 starts at 0x80001000. The relocatable flag decides whether the table's address
        // is moved at run time.
        context_.sections.resize(1);
        context_.sections[0].vram = 0x80001000;
        context_.sections[0].relocatable = relocatable;
        LiveGenerator generator(2, inputs());
        for (std::size_t f = 0; f < 2; ++f) {
            Mipsweave::JumpTable table;
            // The tables are at 0x80001100 and 0x80001140, and jr_vram differs by one per
            // function, so error reports can be told apart.
            table.vram = 0x80001100 + 0x40 * static_cast<std::uint32_t>(f);
            table.jr_vram = 0x80001020 + static_cast<std::uint32_t>(f);
            table.section_index = 0;
            // Each entry is a case target and needs a label of the same address in the function.
            for (std::uint32_t i = 0; i < 5; ++i) table.entries.push_back(0x80001200 + 8 * i);
            generator.emit_function_start("switcher" + std::to_string(f), f);
            // t0 holds the table address plus 4 × index. For example, 0x80001108 selects entry 2,
            // which sets v0 = 12.
            generator.emit_switch(context_, table, vexo::reg::t0);
            for (std::uint32_t i = 0; i < 5; ++i) {
                generator.emit_label(fmt_label(0x80001200 + 8 * i));
                add_immediate(generator, vexo::reg::v0, 0, static_cast<std::int16_t>(10 + i));
                generator.emit_return(context_, f);
            }
            generator.emit_function_end();
        }
        return generator.finish();
    }

    // Formats "L_" followed by eight uppercase hex digits, the form the decoder uses for labels.
    static std::string fmt_label(std::uint32_t vram) {
        char text[16];
        std::snprintf(text, sizeof(text), "L_%08X", vram);
        return text;
    }
};

TEST_F(LiveJumpTable, DispatchesInRangeAndReportsOutOfRangeWithTheFunctionName) {
    const auto output = build(false);
    ASSERT_TRUE(output.good);
    // Offsets 0 to 16 select entries 0 to 4, so v0 goes from 10 to 14.
    for (std::uint32_t offset = 0; offset <= 16; offset += 4) {
        ctx_.gpr[vexo::reg::t0] = vexo::sign_extend(0x80001100 + offset);
        run(output, 0);
        EXPECT_EQ(ctx_.gpr[vexo::reg::v0], 10 + offset / 4);
    }
    ctx_.gpr[vexo::reg::v0] = 0;
    // Offset 20 is one past the fifth entry (5 × 4), and for function 1, 0x80001140 - 4 is just
    // below its table. Neither run touches v0.
    ctx_.gpr[vexo::reg::t0] = vexo::sign_extend(0x80001100 + 20);
    run(output, 0);
    ctx_.gpr[vexo::reg::t0] = vexo::sign_extend(0x80001140 - 4);
    run(output, 1);
    EXPECT_EQ(ctx_.gpr[vexo::reg::v0], 0u);
    // Each out-of-range dispatch reports the function name, jr_vram and table address.
    EXPECT_EQ(runtime_calls().switch_errors,
              (std::vector<std::string>{"switcher0 80001020 80001100", "switcher1 80001021 80001140"}));
    // With two switch functions built, the output owns two strings.
    EXPECT_EQ(output.owned_strings.size(), 2u);
}

TEST_F(LiveJumpTable, RelocatableTableDispatchesAtItsRunTimeAddress) {
    // This is set before build(), because inputs() reads it there. The table is 0x100 past section
    // 0's 0x80001000, so at run time it sits at 0x81000100.
    local_addresses_ = {static_cast<std::int32_t>(0x81000000u)};
    const auto output = build(true);
    // 0x81000100 + 12 selects entry 3, so v0 = 13.
    ctx_.gpr[vexo::reg::t0] = vexo::sign_extend(0x81000100 + 12);
    run(output, 0);
    EXPECT_EQ(ctx_.gpr[vexo::reg::v0], 13u);
    EXPECT_TRUE(runtime_calls().switch_errors.empty());
}

TEST_F(LiveJumpTable, MissingCaseLabelFailsTheGeneration) {
    context_.sections.resize(1);
    LiveGenerator generator(1, inputs());
    Mipsweave::JumpTable table;
    // No label L_80001200 is emitted for this entry, so finish() must fail.
    table.entries = {0x80001200};
    generator.emit_function_start("f", 0);
    generator.emit_switch(context_, table, vexo::reg::t0);
    generator.emit_return(context_, 0);
    generator.emit_function_end();
    EXPECT_FALSE(generator.finish().good);
}

TEST_F(LiveControl, HooksEventsPauseAndBreakReachTheRuntime) {
    auto in = inputs();
    // Function 0 gets entry hook slot 41 and return hook slot 42. Events are numbered from
    // base_event_index, so event 2 reports 12. pause_self is replaced to record 999.
    in.entry_hooks = {{0, 41}};
    in.return_hooks = {{0, 42}};
    in.base_event_index = 10;
    in.pause_self = [](std::uint8_t*) { runtime_calls().events.push_back(999); };
    LiveGenerator generator(1, std::move(in));
    generator.emit_function_start("f", 0);
    generator.emit_trigger_event(2);
    generator.emit_pause_self();
    generator.emit_do_break(0x80001234);
    InstructionContext fields;
    fields.rs = vexo::reg::a0;
    generator.emit_branch_condition(Mipsweave::conditional_branch_ops.at(InstrId::cpu_bgtz), fields);
    generator.emit_return(context_, 0);
    generator.emit_branch_close();
    generator.emit_return(context_, 0);
    generator.emit_function_end();
    const auto output = generator.finish();
    // a0 = 1 takes the early return inside the bgtz block, and a0 = 0 reaches the final one. Each
    // run records 41 and 42 once, so the return hook fires at whichever return is taken.
    ctx_.gpr[vexo::reg::a0] = 1;
    run(output);
    ctx_.gpr[vexo::reg::a0] = 0;
    run(output);
    EXPECT_EQ(runtime_calls().hook_slots, (std::vector<std::uint64_t>{41, 42, 41, 42}));
    EXPECT_EQ(runtime_calls().events, (std::vector<std::uint32_t>{12, 999, 12, 999}));
    EXPECT_EQ(runtime_calls().breaks, (std::vector<std::uint32_t>{0x80001234, 0x80001234}));
}

TEST_F(LiveControl, CoprocessorZeroStatusGoesThroughTheInputs) {
    LiveGenerator generator(1, inputs());
    // The status read comes from the runtime, not from generated state.
    runtime_calls().status = 0x2400FF01;
    generator.emit_function_start("f", 0);
    generator.emit_cop0_status_read(vexo::reg::t0);
    generator.emit_cop0_status_write(vexo::reg::t1);
    generator.emit_return(context_, 0);
    generator.emit_function_end();
    const auto output = generator.finish();
    // Only the low 32 bits of t1, 0x12345678, reach the status write.
    ctx_.gpr[vexo::reg::t1] = 0xFFFFFFFF12345678ull;
    run(output);
    EXPECT_EQ(ctx_.gpr[vexo::reg::t0], 0x2400FF01u);
    EXPECT_EQ(runtime_calls().status_writes, (std::vector<std::uint32_t>{0x12345678}));
}

// These have the same signature as generated functions, so they can be bound into call slots.
void add_one_to_v0(std::uint8_t*, MipsContext* ctx) { ctx->gpr[vexo::reg::v0] += 1; }
void add_ten_to_v0(std::uint8_t*, MipsContext* ctx) { ctx->gpr[vexo::reg::v0] += 10; }

TEST_F(LiveControl, ReferenceAndImportCallsAreBoundThroughTheirSlots) {
    LiveGenerator generator(2, inputs());
    generator.emit_function_start("caller", 0);
    // Calls go to import 4, then to a reference in section 3 at offset 0x120, then to import 4
    // again, then directly to function 1.
    generator.emit_function_call_reference_symbol(context_, Mipsweave::section_index_import, 4, 0);
    generator.emit_function_call_reference_symbol(context_, 3, 0, 0x120);
    generator.emit_function_call_reference_symbol(context_, Mipsweave::section_index_import, 4, 0);
    generator.emit_function_call(context_, 1);
    generator.emit_return(context_, 0);
    generator.emit_function_end();
    generator.emit_function_start("callee", 1);
    add_immediate(generator, vexo::reg::v0, vexo::reg::v0, 100);
    generator.emit_return(context_, 1);
    generator.emit_function_end();
    auto output = generator.finish();
    ASSERT_TRUE(output.good);
    ASSERT_EQ(output.num_reference_symbols(), 1u);
    // Only the reference call gets a slot, and it packs 0x120 into the upper word and 3 into the
    // lower word.
    EXPECT_EQ(output.get_reference_symbol(0), 0x0000012000000003ull);
    output.set_reference_symbol_jump(0, &add_ten_to_v0);
    output.populate_import_symbol_jumps(4, &add_one_to_v0);
    output.populate_import_symbol_jumps(5, &add_ten_to_v0);
    // Import 4 adds 1 twice, the reference adds 10 and the callee adds 100, so v0 = 2 + 10 + 100 =
    // 112. Import 5 is bound but never called.
    run(output);
    EXPECT_EQ(ctx_.gpr[vexo::reg::v0], 112u);
}

TEST_F(LiveControl, CallOfAFunctionNeverStartedFailsAtFinish) {
    LiveGenerator generator(2, inputs());
    generator.emit_function_start("caller", 0);
    // Function 1 is never started, so this call cannot be bound and finish() must fail.
    generator.emit_function_call(context_, 1);
    generator.emit_return(context_, 0);
    generator.emit_function_end();
    const auto output = generator.finish();
    EXPECT_FALSE(output.good);
    EXPECT_EQ(output.code, nullptr);
}

TEST_F(LiveControl, MovedOutputKeepsTheCodeAndEmptiesTheSource) {
    LiveGenerator generator(1, inputs());
    generator.emit_function_start("f", 0);
    add_immediate(generator, vexo::reg::v0, 0, 5);
    generator.emit_return(context_, 0);
    generator.emit_function_end();
    auto first = generator.finish();
    // There is no switch here, so the output owns no strings.
    EXPECT_TRUE(first.owned_strings.empty());
    Mipsweave::LiveGeneratorOutput second = std::move(first);
    // After the move, the source must report not good and hold no code, while the target still
    // runs and sets v0 to 5.
    EXPECT_FALSE(first.good);
    EXPECT_EQ(first.code, nullptr);
    run(second);
    EXPECT_EQ(ctx_.gpr[vexo::reg::v0], 5u);
}

}  // namespace
}  // namespace mipsweave_test
