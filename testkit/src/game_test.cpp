/*
 * GameTest is the fixture for calling game functions directly. SetUp maps and loads the game's
 * code sections, resets the CPU context and sets the stack pointer. call places integer arguments
 * as the MIPS calling convention does, runs the function and checks that callee-saved registers
 * came back unchanged. Results are read from v0, v1 and f0 with a sign-extension check. Fakes
 * installed through the fixture are removed in TearDown.
 */
#include "testkit/game_test.hpp"

#include <cstring>
#include <iterator>
#include <utility>

#include "game/tables.hpp"
#include "vexo/memory.hpp"
#include "vexo/overlays.hpp"
#include "vexo/rdram.hpp"
#include "vexo/runtime.hpp"

namespace testkit {

namespace {

// The first four integer arguments go in a0 to a3. Later ones go on the stack from sp + 0x10,
// above the space kept for the four register arguments.
constexpr unsigned first_stack_argument = 4;
constexpr std::uint32_t stack_arguments_offset = 0x10;

// The function map of a game start: both code sections mapped and entered at their own
// game addresses.
void start_game_sections(std::uint8_t* rdram) {
    std::span<vexo::SectionRecord> sections = game::sections();
    static constexpr std::int32_t overlay_indices[] = {-1};
    vexo::overlays::register_sections({sections.data(), sections.size(), game::total_section_slots},
                                      {overlay_indices, std::size(overlay_indices)});
    vexo::overlays::init_overlays();
    for (const vexo::SectionRecord& section : sections) {
        // ASSERT_TRUE returns only from this helper, so SetUp checks HasFatalFailure after calling
        // it. Each section's memory is committed before its code is loaded into it.
        ASSERT_TRUE(vexo::commit_mapped_memory(rdram, section.vram, section.size));
        vexo::overlays::load_overlays(section.rom_offset, section.vram, section.size);
    }
}

// What a callee must leave as it found it.
struct SavedRegisters {
    // All 32 registers are copied, but only those in preserved_gprs are compared.
    std::uint64_t gpr[32];
    std::uint64_t fpr[12];  // f20-f31

    explicit SavedRegisters(const MipsContext& ctx) {
        std::memcpy(gpr, ctx.gpr, sizeof gpr);
        // Copies fpr[20] to fpr[31], which are twelve entries.
        std::memcpy(fpr, &ctx.fpr[20], sizeof fpr);
    }
};

constexpr unsigned preserved_gprs[] = {
    vexo::reg::s0, vexo::reg::s1, vexo::reg::s2, vexo::reg::s3, vexo::reg::s4, vexo::reg::s5,
    vexo::reg::s6, vexo::reg::s7, vexo::reg::s8, vexo::reg::gp, vexo::reg::sp, vexo::reg::ra,
};

void expect_preserved(const SavedRegisters& before, const MipsContext& after) {
    for (unsigned reg : preserved_gprs) {
        EXPECT_EQ(after.gpr[reg], before.gpr[reg]) << "the callee changed gpr " << reg;
    }
    for (unsigned i = 0; i < 12; ++i) {
        // before.fpr[i] holds f(20+i), because the copy started at fpr[20].
        EXPECT_EQ(after.fpr[20 + i], before.fpr[i]) << "the callee changed f" << 20 + i;
    }
}

}  // namespace

void GameTest::SetUp() {
    RdramTest::SetUp();
    // If the base fixture failed, rdram cannot be used, so the rest of SetUp is skipped.
    if (HasFatalFailure()) return;
    start_game_sections(rdram);
    if (HasFatalFailure()) return;
    vexo::reset_context(ctx);
    vexo::set_fpu_64bit_mode(&ctx);
    // Registers are 64 bits wide and hold 32-bit values sign-extended, so the stack address is
    // widened the same way.
    ctx.gpr[vexo::reg::sp] = vexo::sign_extend(stack_pointer);
}

void GameTest::TearDown() {
    // Fakes are undone before the base fixture tears down.
    restore_fakes();
    RdramTest::TearDown();
}

void GameTest::set_args(std::initializer_list<std::int64_t> args) {
    unsigned index = 0;
    // sp is read from the context, so if a test has moved the stack, stack arguments follow it.
    const auto sp = static_cast<std::uint32_t>(ctx.gpr[vexo::reg::sp]);
    for (std::int64_t arg : args) {
        // Each argument is cut to 32 bits. For example, {1,2,3,4,5,6} puts 1 to 4 in a0 to a3, 5
        // at sp+0x10 and 6 at sp+0x14.
        const auto word = static_cast<std::uint32_t>(arg);
        if (index < first_stack_argument) {
            ctx.gpr[vexo::reg::a0 + index] = vexo::sign_extend(word);
        } else {
            vexo::store_u32(rdram, sp + stack_arguments_offset + 4 * (index - first_stack_argument), word);
        }
        ++index;
    }
}

void GameTest::set_f12(float value) { vexo::set_fpr_f32(&ctx, 12, value); }
void GameTest::set_f14(float value) { vexo::set_fpr_f32(&ctx, 14, value); }
void GameTest::set_d12(double value) { vexo::set_fpr_f64(&ctx, 12, value); }
void GameTest::set_d14(double value) { vexo::set_fpr_f64(&ctx, 14, value); }

void GameTest::call(MipsFunction function, std::initializer_list<std::int64_t> args) {
    // If the function is null, including when lookup_function finds nothing, the assertion ends
    // the call here.
    ASSERT_NE(function, nullptr);
    set_args(args);
    // The snapshot is taken after set_args, which writes only argument registers and stack memory.
    const SavedRegisters before(ctx);
    function(rdram, &ctx);
    expect_preserved(before, ctx);
}

void GameTest::call_at(std::uint32_t addr, std::initializer_list<std::int64_t> args) {
    call(vexo::lookup_function(addr), args);
}

std::uint32_t GameTest::result_word(unsigned reg) {
    const std::uint64_t value = ctx.gpr[reg];
    // 0xFFFFFFFF80000000 passes this check, but 0x0000000080000000 fails it.
    EXPECT_EQ(value, vexo::sign_extend(static_cast<std::uint32_t>(value)))
        << "gpr " << reg << " does not hold a sign-extended 32-bit value";
    return static_cast<std::uint32_t>(value);
}

std::uint32_t GameTest::v0() { return result_word(vexo::reg::v0); }
std::uint32_t GameTest::v1() { return result_word(vexo::reg::v1); }

std::uint64_t GameTest::v0_v1() {
    // A 64-bit result comes back in the pair: v0 holds the high word and v1 the low word.
    return (static_cast<std::uint64_t>(v0()) << 32) | v1();
}

float GameTest::f0() { return vexo::fpr_f32(&ctx, 0); }
double GameTest::d0() { return vexo::fpr_f64(&ctx, 0); }

void GameTest::fake(MipsFunction function, Fake replacement) { fakes_.replace(function, std::move(replacement)); }
void GameTest::fake_at(std::uint32_t addr, Fake replacement) { fakes_.replace_at(addr, std::move(replacement)); }
void GameTest::restore_fakes() { fakes_.restore(); }

DisplayListCapture GameTest::capture_display_list(std::uint32_t buffer, std::uint32_t pointer) {
    return DisplayListCapture(rdram, pointer, buffer);
}

}  // namespace testkit
