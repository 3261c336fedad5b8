/*
 * Holds up to four test-set bodies behind four distinct plain function pointers, since a
 * MipsFunction cannot carry captures; a slot without a body does nothing.
 */
#include "hook_probe.hpp"

#include <array>

namespace hook_probe {

namespace {

std::array<Body, 4> bodies;

template <int Which>
void run(std::uint8_t* rdram, MipsContext* ctx) {
    if (bodies[Which]) bodies[Which](rdram, ctx);
}

constexpr std::array<MipsFunction, 4> functions{run<0>, run<1>, run<2>, run<3>};

}  // namespace

void set(int which, Body body) { bodies[which] = std::move(body); }
MipsFunction function(int which) { return functions[which]; }
void reset() { bodies = {}; }

}  // namespace hook_probe
