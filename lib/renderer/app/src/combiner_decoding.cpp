/*
 * Turns color combiner and blender mode words into readable text for an ImGui view.
 * combineFieldsOf cuts the eight fields of one combine cycle out of two words. The color fields go
 * through a mapping function per slot into a shared 21-name table, while the alpha fields index
 * 8-entry tables directly. BlenderAnalysis decodes the P, A, M and B inputs of both blender cycles
 * and counts the used and computed cycles. It then classifies whether simple emulation suffices or
 * which approximation applies, and draw prints all of it.
 */
#include "lumora/app/combiner_decoding.hpp"

#include <array>

#include <imgui.h>

namespace Lumora {
namespace {

// The index of C_ZERO in colorInputNames; the codeOf functions return it for values that have no
// input of their own.
constexpr std::uint32_t codeZero = 20;

// Indexed by the codes that the codeOf functions return, not by raw field values.
constexpr std::array<std::string_view, 21> colorInputNames = {"C_COMBINED",
                                                              "C_TEXEL0",
                                                              "C_TEXEL1",
                                                              "C_PRIMITIVE",
                                                              "C_SHADE",
                                                              "C_ENVIRONMENT",
                                                              "C_KEY_CENTER",
                                                              "C_KEY_SCALE",
                                                              "C_COMBINED_ALPHA",
                                                              "C_TEXEL0_ALPHA",
                                                              "C_TEXEL1_ALPHA",
                                                              "C_PRIMITIVE_ALPHA",
                                                              "C_SHADE_ALPHA",
                                                              "C_ENV_ALPHA",
                                                              "C_LOD_FRACTION",
                                                              "C_PRIM_LOD_FRAC",
                                                              "C_NOISE",
                                                              "C_K4",
                                                              "C_K5",
                                                              "C_ONE",
                                                              "C_ZERO"};

constexpr std::array<std::string_view, 8> alphaAddendNames = {"A_COMBINED", "A_TEXEL0",      "A_TEXEL1", "A_PRIMITIVE",
                                                              "A_SHADE",    "A_ENVIRONMENT", "A_ONE",    "A_ZERO"};
constexpr std::array<std::string_view, 8> alphaFactorNames = {
    "A_LOD_FRACTION", "A_TEXEL0", "A_TEXEL1", "A_PRIMITIVE", "A_SHADE", "A_ENVIRONMENT", "A_PRIM_LOD_FRAC", "A_ZERO"};

// The raw fields of one cycle, as the combine command lays them out.
struct CombineFields {
    // a to d are the color fields and alphaA to alphaD the alpha fields. a and b are 4 bits wide,
    // c is 5 bits, and d and every alpha field are 3 bits.
    std::uint32_t a, b, c, d, alphaA, alphaB, alphaC, alphaD;
};

// Cycle 0 uses its own layout, and any other cycle number reads the second layout. For example,
// high = 0x00F00000 gives a = 15 for cycle 0.
CombineFields combineFieldsOf(const CombineWords& w, std::uint32_t cycle) {
    if (cycle == 0) {
        return {(w.high >> 20) & 0xF, (w.low >> 28) & 0xF, (w.high >> 15) & 0x1F, (w.low >> 15) & 0x7,
                (w.high >> 12) & 0x7, (w.low >> 12) & 0x7, (w.high >> 9) & 0x7,   (w.low >> 9) & 0x7};
    }
    return {(w.high >> 5) & 0xF, (w.low >> 24) & 0xF, w.high & 0x1F,       (w.low >> 6) & 0x7,
            (w.low >> 21) & 0x7, (w.low >> 3) & 0x7,  (w.low >> 18) & 0x7, w.low & 0x7};
}

// Values 0 to 5 name the same input in every field; the fields differ above.
std::uint32_t codeOfA(std::uint32_t value) {
    // 6 maps to C_ONE (19), 7 to C_NOISE (16), and 8 to 15 to C_ZERO.
    if (value <= 5) return value;
    return value == 6 ? 19 : value == 7 ? 16 : codeZero;
}

std::uint32_t codeOfB(std::uint32_t value) {
    // 6 stays C_KEY_CENTER, 7 maps to C_K4 (17), and 8 to 15 to C_ZERO.
    if (value <= 6) return value;
    return value == 7 ? 17 : codeZero;
}

std::uint32_t codeOfC(std::uint32_t value) {
    // Values 8 to 15 map through fromEight: 8 gives C_TEXEL0_ALPHA (9) and 15 gives C_K5 (18).
    // Values 16 to 31 give C_ZERO.
    static constexpr std::array<std::uint32_t, 8> fromEight = {9, 10, 11, 12, 13, 14, 15, 18};
    if (value <= 5) return value;
    if (value == 6) return 7;
    if (value == 7) return 8;
    if (value <= 15) return fromEight[value - 8];
    return codeZero;
}

std::uint32_t codeOfD(std::uint32_t value) {
    // 6 maps to C_ONE and 7 to C_ZERO.
    if (value <= 5) return value;
    return value == 6 ? 19 : codeZero;
}

// Each term carries its raw field value. For example, a=1, b=15, c=4, d=7 give "(C_TEXEL0(1) -
// C_ZERO(15)) * C_SHADE(4) + C_ZERO(7)".
std::string equationText(std::string_view a, std::uint32_t av, std::string_view b, std::uint32_t bv, std::string_view c,
                         std::uint32_t cv, std::string_view d, std::uint32_t dv) {
    std::string text = "(";
    const auto term = [&text](std::string_view name, std::uint32_t value) {
        text += name;
        text += '(';
        text += std::to_string(value);
        text += ')';
    };
    term(a, av);
    text += " - ";
    term(b, bv);
    text += ") * ";
    term(c, cv);
    text += " + ";
    term(d, dv);
    return text;
}

constexpr std::array<std::string_view, 4> blenderColorNames = {"CC_OR_BLENDER", "FRAMEBUFFER_COLOR", "BLEND_COLOR",
                                                               "FOG_COLOR"};
constexpr std::array<std::string_view, 4> blenderAlphaNames = {"CC_ALPHA", "FOG_ALPHA", "SHADE_ALPHA", "ZERO"};
constexpr std::array<std::string_view, 4> blenderBetaNames = {"ONE_MINUS_A", "FRAMEBUFFER_ALPHA", "ONE", "ZERO"};

// Blender input values that the analysis names.
constexpr std::uint32_t inputCombined = 0;
// Index of FRAMEBUFFER_COLOR in blenderColorNames.
constexpr std::uint32_t inputFramebuffer = 1;
// Index of ZERO in blenderAlphaNames.
constexpr std::uint32_t alphaZero = 3;
// Index of ONE_MINUS_A in blenderBetaNames.
constexpr std::uint32_t betaOneMinusA = 0;
// Index of ZERO in blenderBetaNames.
constexpr std::uint32_t betaZero = 3;

// The force-blend bit sits in otherModeLow, and the 2-bit cycle type sits at bit 20 of
// otherModeHigh.
constexpr std::uint32_t forceBlendBit = 14;
constexpr std::uint32_t cycleTypeShift = 20;

}  // namespace

namespace CombinerText {

std::string_view inputName(std::uint32_t code) {
    // Codes past the table give C_UNKNOWN, though every codeOf result is at most 20.
    return code < colorInputNames.size() ? colorInputNames[code] : "C_UNKNOWN";
}

std::string colorFormula(const CombineWords& words, std::uint32_t cycle) {
    const CombineFields f = combineFieldsOf(words, cycle);
    return equationText(inputName(codeOfA(f.a)), f.a, inputName(codeOfB(f.b)), f.b, inputName(codeOfC(f.c)), f.c,
                        inputName(codeOfD(f.d)), f.d);
}

std::string alphaFormula(const CombineWords& words, std::uint32_t cycle) {
    const CombineFields f = combineFieldsOf(words, cycle);
    // The 3-bit alpha fields keep every index inside the 8-entry tables. B uses the addend names,
    // and only C uses the factor names.
    return equationText(alphaAddendNames[f.alphaA], f.alphaA, alphaAddendNames[f.alphaB], f.alphaB,
                        alphaFactorNames[f.alphaC], f.alphaC, alphaAddendNames[f.alphaD], f.alphaD);
}

}  // namespace CombinerText

namespace BlenderText {

// Masking with 3 keeps any value inside the 4-entry tables.
std::string_view colorInputName(std::uint32_t value) { return blenderColorNames[value & 3]; }
std::string_view alphaInputName(std::uint32_t value) { return blenderAlphaNames[value & 3]; }
std::string_view betaInputName(std::uint32_t value) { return blenderBetaNames[value & 3]; }

}  // namespace BlenderText

BlenderAnalysis::BlenderAnalysis(std::uint32_t otherModeLow, std::uint32_t otherModeHigh) {
    for (std::uint32_t i = 0; i < 2; ++i) {
        // Cycle 1's inputs sit two bits below cycle 0's.
        const std::uint32_t shift = 2 * i;
        Cycle& cycle = cycles[i];
        // Cycle 0 reads P, A, M and B from bits 30, 26, 22 and 18; cycle 1 reads them from 28, 24,
        // 20 and 16.
        cycle.p = (otherModeLow >> (30 - shift)) & 3;
        cycle.a = (otherModeLow >> (26 - shift)) & 3;
        cycle.m = (otherModeLow >> (22 - shift)) & 3;
        cycle.b = (otherModeLow >> (18 - shift)) & 3;
    }

    // Cycle type 0 uses one cycle, 1 uses two, and 2 or 3 use none.
    switch ((otherModeHigh >> cycleTypeShift) & 3) {
        case 0:
            cyclesUsed = 1;
            break;
        case 1:
            cyclesUsed = 2;
            break;
        default:
            cyclesUsed = 0;
            break;  // copy and fill modes do not blend
    }
    const bool forced = (otherModeLow >> forceBlendBit & 1) != 0;
    // Without force blend the last used cycle is not computed. For example, two-cycle mode
    // computes 1 cycle, one-cycle mode computes 0, and forced two-cycle mode computes 2.
    cyclesComputed = forced ? cyclesUsed : (cyclesUsed > 0 ? cyclesUsed - 1 : 0);

    for (std::int32_t i = 0; i < cyclesComputed; ++i) {
        Cycle& c = cycles[i];
        // The output equals P when A is zero, when B is zero, or when P equals M with B = 1 - A,
        // since P*A + P*(1-A) = P.
        c.passthrough = c.a == alphaZero || c.b == betaZero || (c.p == c.m && c.b == betaOneMinusA);
        // Only B = 1 - A keeps the two weights summing to one; any other non-passthrough B can
        // push the sum past one.
        c.numeratorCanOverflow = !c.passthrough && c.b != betaOneMinusA;
        c.usesFramebufferColor = c.p == inputFramebuffer || c.m == inputFramebuffer;
    }

    const Cycle& c0 = cycles[0];
    const Cycle& c1 = cycles[1];
    // With no computed cycles simpleEmulation is not assigned here.
    if (cyclesComputed == 1) {
        simpleEmulation = !(c0.usesFramebufferColor && c0.numeratorCanOverflow);
    } else if (cyclesComputed == 2) {
        // Two cycles rule out simple emulation when the first cycle reads the framebuffer without
        // passing through, or the second reads it and can overflow.
        simpleEmulation =
            !((c0.usesFramebufferColor && !c0.passthrough) || (c1.usesFramebufferColor && c1.numeratorCanOverflow));
    }

    if (cyclesComputed == 2 && !simpleEmulation) {
        // Both approximations need M to be the framebuffer and B = 1 - A in both cycles.
        // Approximation 1 also needs both P to be CC_OR_BLENDER and both A to be CC_ALPHA.
        // Approximation 2 needs only the second P to be CC_OR_BLENDER, with the first P not the
        // framebuffer. Otherwise approximation is not assigned here.
        const bool framebufferMultiplied = c0.m == inputFramebuffer && c1.m == inputFramebuffer;
        const bool plainBeta = c0.b == betaOneMinusA && c1.b == betaOneMinusA;
        if (framebufferMultiplied && plainBeta && c0.p == inputCombined && c1.p == inputCombined && c0.a == 0 &&
            c1.a == 0) {
            approximation = 1;
        } else if (framebufferMultiplied && plainBeta && c1.p == inputCombined && c0.p != inputFramebuffer) {
            approximation = 2;
        }
    }
}

void BlenderAnalysis::draw() const {
    ImGui::Text("Blender cycles used: %d", cyclesUsed);
    ImGui::Text("Blender cycles computed: %d", cyclesComputed);
    ImGui::Text("Blender simple emulation: %d", simpleEmulation ? 1 : 0);
    if (!simpleEmulation) ImGui::Text("Blender approximation: %d", approximation);
    // Both cycles are printed even when fewer were computed.
    for (std::int32_t i = 0; i < 2; ++i) {
        const Cycle& c = cycles[i];
        const std::string p(BlenderText::colorInputName(c.p));
        const std::string a(BlenderText::alphaInputName(c.a));
        const std::string m(BlenderText::colorInputName(c.m));
        const std::string b(BlenderText::betaInputName(c.b));
        ImGui::Text("Cycle #%d:", i);
        ImGui::Indent();
        ImGui::Text("P: %s", p.c_str());
        ImGui::Text("M: %s", m.c_str());
        ImGui::Text("A: %s", a.c_str());
        ImGui::Text("B: %s", b.c_str());
        ImGui::Text("Color = (%s * %s + %s * %s)", p.c_str(), a.c_str(), m.c_str(), b.c_str());
        // The divisor is shown only on the last computed cycle; with none computed no cycle
        // matches.
        if (i == cyclesComputed - 1) {
            ImGui::SameLine();
            ImGui::Text(" / (%s + %s)", a.c_str(), b.c_str());
        }
        // The per-cycle flags are shown only when simple emulation does not apply.
        if (!simpleEmulation) {
            ImGui::Text("Passthrough: %d", c.passthrough ? 1 : 0);
            ImGui::Text("Numerator can overflow: %d", c.numeratorCanOverflow ? 1 : 0);
            ImGui::Text("Uses framebuffer color: %d", c.usesFramebufferColor ? 1 : 0);
        }
        ImGui::Unindent();
    }
}

}  // namespace Lumora
