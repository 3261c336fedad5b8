/*
 * Maps section 0, looks up the routine at 0x002023D0 and runs it on one context over several a0
 * values, checking the status register, the FPU mode flag, the odd-register base and that a0 is
 * left unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "game/functions.hpp"
#include "overlay_setup.hpp"
#include "vexo/runtime.hpp"

namespace {

// The expected results of one a0 value; cases run in sequence on the same context, so each also
// checks that earlier state is overwritten.
struct StatusCase {
    std::uint64_t a0;
    std::uint32_t status;
    std::uint8_t fpu_64bit_mode;
    std::size_t odd_fpr_offset;  // bytes from fpr[0]
};

// Applied in order to one fresh context.
constexpr StatusCase status_cases[] = {
    {0x24000000, 0x24000000, 1, 8},
    {0x20000000, 0x20000000, 0, 4},
    // Only the low 32 bits of a0 are written.
    {0xFFFFFFFFA4000001, 0xA4000001, 1, 8},
    {0x1234567824000001, 0x24000001, 1, 8},
};

TEST(PiCommand, SetStatusIsReachedByAddressAndWritesTheStatusRegister) {
    load_game_section_0();
    // The lookup only resolves after load_game_section_0 has registered and mapped the section.
    const MipsFunction set_status = vexo::lookup_function(0x002023D0);
    ASSERT_EQ(set_status, &game::picmd_set_status);

    MipsContext ctx;
    vexo::reset_context(ctx);
    for (const StatusCase& c : status_cases) {
        SCOPED_TRACE(c.a0);
        ctx.gpr[vexo::reg::a0] = c.a0;
        set_status(nullptr, &ctx);
        EXPECT_EQ(ctx.cop0_status, c.status);
        EXPECT_EQ(ctx.fpu_64bit_mode, c.fpu_64bit_mode);
        // From the table, 0x24000000 gives mode 1 with the odd base 8 bytes past fpr[0], and
        // 0x20000000 gives mode 0 with 4 bytes.
        EXPECT_EQ(ctx.odd_fpr_base, reinterpret_cast<std::uint8_t*>(&ctx.fpr[0]) + c.odd_fpr_offset);
        EXPECT_EQ(ctx.gpr[vexo::reg::a0], c.a0);
    }
}

}  // namespace
