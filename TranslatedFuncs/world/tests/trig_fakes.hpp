#pragma once
// Table-free stand-ins for the game's trigonometry (whose tables come with the cartridge):
// sinf and cosf by the host, and an arc cosine that records the cosine a routine hands to
// `math_trig_table`.

#include <cmath>
#include <vector>

#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"

namespace object_test {

inline testkit::Fake recording_arccos(std::vector<float>& arguments) {
    return [&arguments](std::uint8_t*, MipsContext* c) {
        const float q = vexo::fpr_f32(c, 12);
        arguments.push_back(q);
        vexo::set_fpr_f32(c, 0, std::acos(q));
    };
}

// A game function of one float in f12 and a float result, computed by the host.
inline testkit::Fake host_float_function(float (*f)(float)) {
    return [f](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, f(vexo::fpr_f32(c, 12))); };
}

inline float host_sin(float x) { return std::sin(x); }
inline float host_cos(float x) { return std::cos(x); }

}  // namespace object_test
