// Generated loads and stores stay inside the RDRAM reservation whatever a register holds,
// and a syscall ends the program instead of calling through nothing.

#include <gtest/gtest.h>

#include <cstring>

#include "live_fixture.hpp"
#include "mipsweave/operations.hpp"
#include "testkit/child_process.hpp"

namespace mipsweave_test {
namespace {

using Mipsweave::InstrId;
using Mipsweave::InstructionContext;

// Builds a one-function program around a single load or store, with a0 as the base register, t0 as
// the value register and a chosen offset, and runs it against GuardedRdram memory.
class LiveAccess : public testing::Test {
protected:
    // Store ids are dispatched through store_ops. Every other id, including the loads, is looked
    // up in binary_ops, and at() throws if the id is absent.
    Mipsweave::LiveGeneratorOutput build(InstrId id, std::int16_t offset) {
        // addresses_ is passed as both address lists.
        Mipsweave::LiveGenerator generator(1, recording_inputs(addresses_, addresses_));
        generator.emit_function_start("f", 0);
        InstructionContext fields;
        fields.rs = vexo::reg::a0;
        fields.rt = vexo::reg::t0;
        fields.imm16 = offset;
        if (auto store = Mipsweave::store_ops.find(id); store != Mipsweave::store_ops.end()) {
            generator.process_store_op(store->second, fields);
        } else {
            generator.process_binary_op(Mipsweave::binary_ops.at(id), fields);
        }
        // A function needs a return and an end before finish() can produce callable code.
        generator.emit_return(context_, 0);
        generator.emit_function_end();
        return generator.finish();
    }

    std::vector<std::int32_t> addresses_ = {0};
    Mipsweave::Context context_;
    GuardedRdram rdram_;
};

TEST_F(LiveAccess, AddressIsTheSignExtendedLowWord) {
    const std::uint32_t marker = 0xCAFEF00D;
    // The marker is placed where the sign-extended low word of a0 plus the offset points:
    // 0x80000000 + 0x10.
    std::memcpy(rdram_.at(0x80000010), &marker, 4);
    const auto output = build(InstrId::cpu_lw, 0x10);
    ASSERT_TRUE(output.good);
    MipsContext ctx;
    vexo::reset_context(ctx);
    // The upper word 0x00000001 must be ignored, so only 0x80000000 forms the base.
    ctx.gpr[vexo::reg::a0] = 0x0000000180000000ull;
    output.functions[0](rdram_.rdram(), &ctx);
    // lw sign-extends the loaded word to 64 bits in t0.
    EXPECT_EQ(ctx.gpr[vexo::reg::t0], vexo::sign_extend(marker));
}

TEST_F(LiveAccess, NoAccessLeavesTheReservation) {
    // With the whole reservation committed, only an address outside it can fault.
    rdram_.commit_all();
    const InstrId accesses[] = {InstrId::cpu_ld, InstrId::cpu_lw, InstrId::cpu_lh, InstrId::cpu_lbu, InstrId::cpu_ldl,
                                InstrId::cpu_ldr, InstrId::cpu_lwl, InstrId::cpu_lwr, InstrId::cpu_sd, InstrId::cpu_sw,
                                InstrId::cpu_sh, InstrId::cpu_sb, InstrId::cpu_sdl, InstrId::cpu_sdr, InstrId::cpu_swl,
                                InstrId::cpu_swr};
    // These bases include 32-bit edges, 64-bit extremes, and values whose upper words disagree
    // with their sign-extended low words.
    const std::uint64_t bases[] = {0x7FFFFFFFull, 0x000000007FFFFFF9ull, 0xFFFFFFFF80000000ull, 0x7FFFFFFFFFFFFFFFull,
                                   0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull, 0x0000000180000000ull};
    for (InstrId id : accesses) {
        // The offsets 7, -1 and 32767 push a base past each edge and test misaligned
        // unaligned-access forms.
        for (std::int16_t offset : {std::int16_t{0}, std::int16_t{7}, std::int16_t{-1}, std::int16_t{32767}}) {
            const auto output = build(id, offset);
            ASSERT_TRUE(output.good);
            for (std::uint64_t base : bases) {
                MipsContext ctx;
                vexo::reset_context(ctx);
                ctx.gpr[vexo::reg::a0] = base;
                ctx.gpr[vexo::reg::t0] = 0x0123456789ABCDEFull;
                // Leaving the reservation would touch a guard page and kill the test.
                output.functions[0](rdram_.rdram(), &ctx);
            }
        }
    }
    // Besides not faulting, sw must store only the low word of t0: 0x89ABCDEF from
    // 0x0123456789ABCDEF.
    const std::uint64_t top_word = 0x0123456789ABCDEFull;
    MipsContext ctx;
    vexo::reset_context(ctx);
    ctx.gpr[vexo::reg::a0] = 0x7FFFFFFCull;
    ctx.gpr[vexo::reg::t0] = top_word;
    // The output is a temporary, so it only needs to live until this call returns.
    build(InstrId::cpu_sw, 0).functions[0](rdram_.rdram(), &ctx);
    std::uint32_t stored;
    std::memcpy(&stored, rdram_.at(0x7FFFFFFC), 4);
    EXPECT_EQ(stored, 0x89ABCDEFu);
}

// The syscall ends the process, so it runs in a child process. The child must exit with status 1
// and name the address given to emit_syscall on stderr.
TEST_F(LiveAccess, SyscallEndsTheProgramNamingTheInstruction) {
    Mipsweave::LiveGenerator generator(1, recording_inputs(addresses_, addresses_));
    generator.emit_function_start("f", 0);
    generator.emit_syscall(0x80001234);
    generator.emit_return(context_, 0);
    generator.emit_function_end();
    const auto output = generator.finish();
    ASSERT_TRUE(output.good);
    const auto result = testkit::run_in_child([&] {
        MipsContext ctx;
        vexo::reset_context(ctx);
        output.functions[0](rdram_.rdram(), &ctx);
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("0x80001234"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace mipsweave_test
