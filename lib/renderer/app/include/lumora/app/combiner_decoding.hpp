#pragma once
// Readable forms of a draw call's two programmable RDP stages for the debugger: the colour
// combiner as one equation per cycle for colour and for alpha, and the blender as its inputs
// per cycle with a judgement of how the renderer can emulate it. Both work on plain words.

#include <cstdint>
#include <string>
#include <string_view>

namespace Lumora {

// The words of the RDP's combine command: the high word carries colour A and C of both
// cycles and alpha A and C of the first cycle, the low word the rest.
struct CombineWords {
    std::uint32_t high = 0;
    std::uint32_t low = 0;
};

namespace CombinerText {

// The colour input's name; "C_UNKNOWN" for codes past 20.
std::string_view inputName(std::uint32_t code);
// "(A(a) - B(b)) * C(c) + D(d)" for cycle 0 or 1, with each field's raw value in brackets.
std::string colorFormula(const CombineWords& words, std::uint32_t cycle);
std::string alphaFormula(const CombineWords& words, std::uint32_t cycle);

}  // namespace CombinerText

struct BlenderAnalysis {
    struct Cycle {
        std::uint32_t p = 0;
        std::uint32_t a = 0;
        std::uint32_t m = 0;
        std::uint32_t b = 0;
        bool passthrough = false;
        bool numeratorCanOverflow = false;
        bool usesFramebufferColor = false;
    };

    BlenderAnalysis(std::uint32_t otherModeLow, std::uint32_t otherModeHigh);

    // Draws the analysis and both cycles' inputs into the current ImGui window.
    void draw() const;

    std::int32_t cyclesUsed = 0;
    std::int32_t cyclesComputed = 0;
    bool simpleEmulation = true;
    std::int32_t approximation = 0;
    Cycle cycles[2];
};

namespace BlenderText {

std::string_view colorInputName(std::uint32_t value);  // P and M
std::string_view alphaInputName(std::uint32_t value);  // A
std::string_view betaInputName(std::uint32_t value);   // B

}  // namespace BlenderText

}  // namespace Lumora
