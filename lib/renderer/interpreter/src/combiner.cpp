#include "lumora/interpreter/combiner.hpp"

namespace Lumora {
namespace {

// The inputs of one combiner cycle: colour a, b, c, d and alpha a, b, c, d.
struct CycleInputs {
    std::uint32_t a, b, c, d, alphaA, alphaB, alphaC, alphaD;

    // Colour c also reads a texel's alpha (k + 8); every other input names texel k as k + 1.
    bool selects(std::uint32_t texel) const {
        const std::uint32_t value = texel + 1;
        return a == value || b == value || d == value || c == value || c == texel + 8 || alphaA == value ||
               alphaB == value || alphaC == value || alphaD == value;
    }
};

CycleInputs firstCycle(const CombinerWords& w) {
    return {(w.ccL >> 20) & 0xF, (w.ccH >> 28) & 0xF, (w.ccL >> 15) & 0x1F, (w.ccH >> 15) & 7,
            (w.ccL >> 12) & 7,   (w.ccH >> 12) & 7,   (w.ccL >> 9) & 7,     (w.ccH >> 9) & 7};
}

CycleInputs secondCycle(const CombinerWords& w) {
    return {(w.ccL >> 5) & 0xF, (w.ccH >> 24) & 0xF, w.ccL & 0x1F,      (w.ccH >> 6) & 7,
            (w.ccH >> 21) & 7,  (w.ccH >> 3) & 7,    (w.ccH >> 18) & 7, w.ccH & 7};
}

enum CycleType : std::uint32_t { OneCycle = 0, TwoCycle = 1, Copy = 2, Fill = 3 };

}  // namespace

bool combinerUsesTexel(const CombinerWords& combiner, std::uint64_t otherMode, std::uint32_t index, bool oneCycleByIndex) {
    const auto cycleType = static_cast<std::uint32_t>(otherMode >> 52) & 3;
    if (cycleType == Copy) return index == 0;
    if (cycleType == Fill) return false;
    const CycleInputs second = secondCycle(combiner);
    if (cycleType == OneCycle && !oneCycleByIndex) return index == 0 && (second.selects(0) || second.selects(1));
    const CycleInputs first = cycleType == TwoCycle ? firstCycle(combiner) : second;
    if (first.selects(index)) return true;
    // The second cycle sees the tiles exchanged.
    return cycleType == TwoCycle && second.selects(1 - index);
}

}  // namespace Lumora
