#pragma once
// A command set (GBI) of the RSP microcodes: its family, the bit patterns the family uses in
// matrix parameters and geometry-mode words, and the flags of the selected microcode.

#include <array>
#include <cstdint>
#include <unordered_map>

namespace Lumora {

class State;

// Runs one command; `commandAddress` is the RDRAM address of its words. A handler moves it to
// the last 8-byte unit it consumed, to a jump target minus 8, or to `endOfWalk`.
using GBIHandler = void (*)(State& state, std::uint32_t& commandAddress);
// Runs when a task starts with, or a display list loads, the microcode.
using GBIFunction = void (*)(State& state);

enum class GBIFamily : std::uint32_t {
    None = 0,
    RDP = 1,
    F3D = 2,
    F3DGE007 = 3,
    F3DPD = 4,
    F3DWaveRace = 5,
    F3DEX = 6,
    F3DEX2 = 7,
    F3DZEX2 = 8,
    S2DEX = 9,
    S2DEX2 = 10,
    L3DEX = 11,
    L3DEX2 = 12,
};

enum class GBIConstant : std::uint32_t {
    MatrixModelView = 0,
    MatrixProjection = 1,
    MatrixMul = 2,
    MatrixLoad = 3,
    MatrixNoPush = 4,
    MatrixPush = 5,
    TextureEnable = 6,
    ShadingSmooth = 7,
    CullFront = 8,
    CullBack = 9,
    CullBoth = 10,
};

struct GBI {
    using Handlers = std::array<GBIHandler, 256>;

    // Flag bytes of the selected microcode.
    static constexpr std::size_t noNearClippingFlag = 1;
    static constexpr std::size_t fifoHFlag = 3;

    GBIFamily family = GBIFamily::None;
    GBIFunction resetFunction = nullptr;
    GBIFunction loadFunction = nullptr;
    // By command byte; commands without a handler are skipped.
    Handlers handlers{};
    std::unordered_map<GBIConstant, std::uint32_t> constants;
    std::array<std::uint8_t, 4> flags = {};
    std::uint8_t pointLighting = 0;

    // The constant, or 0 when the family does not define it.
    std::uint32_t constant(GBIConstant key) const;
};

// The constants of a family: the F3DEX2 style for F3DEX2, F3DZEX2, L3DEX2 and S2DEX2, the F3D
// style for the other command sets, none for None and RDP.
std::unordered_map<GBIConstant, std::uint32_t> gbiConstants(GBIFamily family);

}  // namespace Lumora
