#pragma once
// The fields of the RDP's other-mode words that frame building decides draws by.

#include <cstdint>

namespace Lumora::OtherModeFields {

// omH bits 20-21.
enum CycleType : std::uint32_t { OneCycle = 0, TwoCycle = 1, Copy = 2, Fill = 3 };
// omL bits 10-11.
constexpr std::uint32_t decalZMode = 3;
// omH bits 6-7.
constexpr std::uint32_t noiseDither = 2;

inline std::uint32_t cycleType(std::uint32_t omH) { return (omH >> 20) & 3; }
inline std::uint32_t zMode(std::uint32_t omL) { return (omL >> 10) & 3; }
inline std::uint32_t ditherMode(std::uint32_t omH) { return (omH >> 6) & 3; }
inline bool depthCompare(std::uint32_t omL) { return (omL & 0x10) != 0; }
inline bool depthUpdate(std::uint32_t omL) { return (omL & 0x20) != 0; }
// The low bit of the coverage-destination field.
inline bool coverageWrap(std::uint32_t omL) { return (omL & 0x100) != 0; }

}  // namespace Lumora::OtherModeFields
