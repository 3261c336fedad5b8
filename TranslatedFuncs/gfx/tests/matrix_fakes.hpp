#pragma once
// Stand-ins for the placement tests: sine and cosine of the host in place of the game's
// table-driven ones (whose tables come with the cartridge), and a float matrix kept as it
// is where the game converts it to fixed point, so tests read its elements directly.

#include <cmath>
#include <cstdint>
#include <functional>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace gfx_test {

using InstallFake = std::function<void(MipsFunction, testkit::Fake)>;

inline void use_host_trig(const InstallFake& fake) {
    fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
    fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
}

// math_mtx_f2l(a0 float matrix, a1 slot) copies the 16 floats into the slot.
inline void keep_float_matrices(const InstallFake& fake) {
    fake(game::math_mtx_f2l, [](std::uint8_t* r, MipsContext* c) {
        for (std::uint32_t i = 0; i < 64; i += 4)
            vexo::store_u32(r, vexo::arg_u32(c, 1) + i, vexo::load_u32(r, vexo::arg_u32(c, 0) + i));
    });
}

}  // namespace gfx_test
