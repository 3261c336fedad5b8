/*
 * Models the two-cycle blender, which mixes the combiner colour with the blend colour, the fog
 * colour, or the colour already in memory. Each cycle is four 2-bit selectors taken from omL.
 * resolveBlender returns a colour and a factor k, and blenderReadsMemory reports whether that
 * factor should weight the stored colour. The two functions apply the same memory-selector tests,
 * so they must stay in step when either changes. In two-cycle mode, a first cycle that only passes
 * one input through is deferred and folded into the second cycle.
 */
#include <algorithm>
#include <cmath>

#include "raster_reference_parts.hpp"

namespace testkit::raster {
namespace {

constexpr std::uint32_t forceBlend = 1u << 14;
constexpr std::uint32_t selCurrent = 0;
constexpr std::uint32_t selMemory = 1;
constexpr std::uint32_t alphaZero = 3;
constexpr std::uint32_t bOneMinusA = 0;
constexpr std::uint32_t bZero = 3;

struct Cycle {
    // p and m select colours, a selects the alpha weight for p, and b selects the weight for m.
    std::uint32_t p, a, m, b;
};

Cycle cycleOf(std::uint32_t omL, std::uint32_t shift) {
    // A shift of 16 reads the first cycle from bits 30, 26, 22 and 18; a shift of 14 reads the
    // second cycle from bits 28, 24, 20 and 16.
    return {(omL >> (shift + 14)) & 3u, (omL >> (shift + 10)) & 3u, (omL >> (shift + 6)) & 3u,
            (omL >> (shift + 2)) & 3u};
}

std::array<float, 3> colourOf(const BlenderInputs& in, std::uint32_t sel, const std::array<float, 3>& base) {
    if (sel == selCurrent) return base;
    if (sel == 2) return {in.blendColor[0], in.blendColor[1], in.blendColor[2]};
    if (sel == 3) return {in.fogColor[0], in.fogColor[1], in.fogColor[2]};
    // Selector 1 is memory, which is not known here, so it yields white; callers check for it
    // before relying on the colour.
    return {1.0f, 1.0f, 1.0f};
}

float alphaOf(const BlenderInputs& in, std::uint32_t a) {
    if (a == 0) return in.alpha;
    if (a == 1) return in.fogColor[3];
    if (a == 2) return in.shadeAlpha;
    return 0.0f;
}

float betaOf(std::uint32_t b, float a) {
    // b selector 0 gives 1 - a, selector 3 gives 0, and selectors 1 and 2 give 1.
    if (b == bOneMinusA) return 1.0f - a;
    if (b == bZero) return 0.0f;
    return 1.0f;
}

// A cycle counts as simple when it reduces to passing through one selected colour: either a is
// zero, or b is zero, or both sides select the same colour with complementary weights.
bool isSimple(const Cycle& c) { return c.a == alphaZero || c.b == bZero || (c.p == c.m && c.b == bOneMinusA); }

bool readsMemoryForced(const Cycle& c) {
    return (c.p == selMemory && c.a != alphaZero) || (c.m == selMemory && c.b != bZero);
}

Blend mixed(const BlenderInputs& in, const Cycle& c, const std::array<float, 3>& base) {
    const float a = alphaOf(in, c.a);
    const float b = betaOf(c.b, a);
    const auto p = colourOf(in, c.p, base);
    const auto m = colourOf(in, c.m, base);
    // Each channel's weighted sum is wrapped into a period of 263/255 (truncation keeps the sign)
    // and then divided by the weight sum, floored at 1/255. Example: p = m = 1 and a = b = 1 give
    // a sum of 2, which wraps to 0.9686, and dividing by 2 gives 0.4843.
    const float period = 263.0f / 255.0f;
    Blend blend{{}, 1.0f};
    for (int i = 0; i < 3; ++i) {
        const float sum = p[i] * a + m[i] * b;
        blend.res[i] = (sum - period * std::trunc(sum / period)) / std::max(a + b, 1.0f / 255.0f);
    }
    return blend;
}

Blend withMemory(const BlenderInputs& in, const Cycle& c, const std::array<float, 3>& base, const Blend& otherwise) {
    // The colour that does not come from memory is returned, with k set to 1 - a when p reads
    // memory and to a when m does.
    if (c.p == selMemory) return {colourOf(in, c.m, base), 1.0f - alphaOf(in, c.a)};
    if (c.m == selMemory) return {colourOf(in, c.p, base), alphaOf(in, c.a)};
    return otherwise;
}

}  // namespace

Blend resolveBlender(const BlenderInputs& in, std::uint32_t cycle, std::uint32_t omL, std::uint32_t outputMode) {
    const Cycle first = cycleOf(omL, 16);
    Cycle second = cycleOf(omL, 14);
    // The copy, output-mode and fill cases return before any cycle selectors are used. Output mode
    // 3 returns black with k = 0.
    if (cycle == cycleCopy) return {in.colour, in.alpha};
    if (outputMode == 1) return {in.colour, in.alpha * in.alpha};
    if (outputMode == 2) return {colourOf(in, first.p, in.colour), alphaOf(in, first.a) * alphaOf(in, second.a)};
    if (outputMode == 3) return {};
    if (cycle == cycleFill) return {in.colour, 1.0f};

    const bool force = (omL & forceBlend) != 0;
    const bool twoCycles = cycle == cycleTwo;
    Blend result;
    bool deferred = false;
    std::uint32_t deferredSel = 0;
    if (!twoCycles && !force) {
        // Without force-blend in one cycle, p's colour passes straight through; if p reads memory,
        // the result is black with k = 0.
        result = first.p == selMemory ? Blend{} : Blend{colourOf(in, first.p, in.colour), 1.0f};
    } else {
        const bool mem = first.p == selMemory || first.m == selMemory;
        if (isSimple(first)) {
            if (twoCycles) {
                deferred = true;
                // A simple first cycle is not evaluated in two-cycle mode. Its chosen selector (m
                // if a is zero, otherwise p) is instead substituted for the second cycle's
                // current-colour slot.
                deferredSel = first.a == alphaZero ? first.m : first.p;
            } else if (!mem) {
                result = {colourOf(in, first.a == alphaZero ? first.m : first.p, in.colour), 1.0f};
            }
        } else if (!mem) {
            result = mixed(in, first, in.colour);
        } else {
            result = withMemory(in, first, in.colour, result);
        }
    }
    if (!twoCycles) return result;

    // When the first cycle was deferred, no first result exists yet, so the second cycle works on
    // the raw combiner colour.
    const auto base = deferred ? in.colour : result.res;
    // Without force-blend, the second cycle passes p through; if p reads memory, the first result
    // is kept with k = 0.
    if (!force) return second.p == selMemory ? Blend{result.res, 0.0f} : Blend{colourOf(in, second.p, base), 1.0f};
    const bool simple = isSimple(second);
    bool mem = second.p == selMemory || second.m == selMemory;
    if (deferred) {
        // Only one slot is replaced, with p taking priority over m. simple was computed before
        // this substitution.
        if (second.p == selCurrent) {
            second.p = deferredSel;
            mem = mem || deferredSel == selMemory;
        } else if (second.m == selCurrent) {
            second.m = deferredSel;
            mem = mem || deferredSel == selMemory;
        }
    }
    if (simple) {
        if (mem) return {result.res, 0.0f};
        return {colourOf(in, second.a == alphaZero ? second.m : second.p, base), 1.0f};
    }
    if (!mem) return mixed(in, second, base);
    return withMemory(in, second, base, result);
}

bool blenderReadsMemory(std::uint32_t cycle, std::uint32_t omL) {
    if (cycle == cycleCopy || cycle == cycleFill) return false;
    const bool force = (omL & forceBlend) != 0;
    const Cycle first = cycleOf(omL, 16);
    const Cycle second = cycleOf(omL, 14);
    if (cycle == cycleTwo) {
        // In two-cycle mode, the second cycle is checked with the force-dependent test, but the
        // first is always checked with the forced test.
        if (force ? readsMemoryForced(second) : second.p == selMemory) return true;
        return readsMemoryForced(first);
    }
    return force ? readsMemoryForced(first) : first.p == selMemory;
}

}  // namespace testkit::raster
