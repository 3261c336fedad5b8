#pragma once
// Which texels a draw's colour combiner reads, from the combiner words of the draw call.

#include <cstdint>

namespace Lumora {

struct CombinerWords {
    std::uint32_t ccL = 0;
    std::uint32_t ccH = 0;
};

// Whether the combiner reads texel `index` (0 or 1) in the cycle type of `otherMode` (omL low,
// omH high). In one-cycle mode the texel is looked for in the second cycle's inputs, and unless
// `oneCycleByIndex` texel 0 stands for any texel there.
bool combinerUsesTexel(const CombinerWords& combiner, std::uint64_t otherMode, std::uint32_t index, bool oneCycleByIndex);

}  // namespace Lumora
