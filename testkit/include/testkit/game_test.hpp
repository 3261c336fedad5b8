#pragma once
// Fixture for tests of game functions: the RDRAM image, the function map as at a game
// start, a fresh context in the 64-bit FPU mode with a stack in RDRAM, calls with the
// console's ABI, fakes and display-list capture.

#include <cstdint>
#include <initializer_list>

#include "game/variables.hpp"
#include "testkit/display_list.hpp"
#include "testkit/fakes.hpp"
#include "testkit/rdram_test.hpp"
#include "vexo/mips_context.hpp"

namespace testkit {

class GameTest : public RdramTest {
protected:
    // Above the console's 8 MiB, out of the game's way, inside the committed range.
    static constexpr std::uint32_t stack_pointer = 0x80FF0000;
    static constexpr std::uint32_t display_list_buffer = 0x80E00000;

    void SetUp() override;
    void TearDown() override;

    // Integer arguments: a0-a3, then the words at sp+0x10, sp+0x14, ... Each is taken
    // as a 32-bit value and held sign-extended, as registers hold it.
    void set_args(std::initializer_list<std::int64_t> args);
    void set_f12(float value);
    void set_f14(float value);
    void set_d12(double value);
    void set_d14(double value);

    // Calls a game function on the context. The test fails when the callee did not leave
    // sp, s0-s8, gp, ra and f20-f31 as it found them.
    void call(MipsFunction function, std::initializer_list<std::int64_t> args = {});
    // The same through vexo::lookup_function, as an indirect call finds it.
    void call_at(std::uint32_t addr, std::initializer_list<std::int64_t> args = {});

    // Results. Integer results must be held sign-extended; the test fails if not.
    std::uint32_t v0();
    std::uint32_t v1();
    std::uint64_t v0_v1();  // a 64-bit result: high word in v0, low word in v1
    float f0();
    double d0();

    // Fakes for this test only (restored at TearDown).
    void fake(MipsFunction function, Fake replacement);
    void fake_at(std::uint32_t addr, Fake replacement);
    void restore_fakes();

    // Points the display-list pointer (by default the game's) at a buffer.
    DisplayListCapture capture_display_list(std::uint32_t buffer = display_list_buffer,
                                            std::uint32_t pointer = game::variables::display_list_pointer);

    MipsContext ctx{};

private:
    std::uint32_t result_word(unsigned reg);

    FakeSet fakes_;
};

}  // namespace testkit
