#pragma once
// The command tables of the older microcode families (F3D with its game variants, F3DEX and
// its line variant) and the commands every display-list family shares: display-list calls
// and returns, microcode loads, the RDP half words and the image commands that resolve
// segmented addresses through the RSP.

#include <cstdint>

#include "lumora/interpreter/display_list.hpp"
#include "lumora/interpreter/gbi.hpp"

namespace Lumora {

class State;

// Bits high down to low of a command word.
constexpr std::uint32_t commandBits(std::uint32_t word, unsigned high, unsigned low) {
    const unsigned width = high - low + 1;
    return (word >> low) & (width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1);
}

namespace GBIHandlers {

// Shared by every display-list family.
// w0 bit 16 clear calls the list at w1, set branches to it.
void callOrBranchList(State& state, std::uint32_t& commandAddress);
void loadMicrocode(State& state, std::uint32_t& commandAddress);
void rdpHalf1(State& state, std::uint32_t& commandAddress);
void rdpHalf2(State& state, std::uint32_t& commandAddress);
void setColorImage(State& state, std::uint32_t& commandAddress);
void setDepthImage(State& state, std::uint32_t& commandAddress);
void setTextureImage(State& state, std::uint32_t& commandAddress);
// Installs the shared image commands at 0xFD to 0xFF.
void installImageCommands(GBI& gbi);
// The commands F3D numbers alike in its families and S2DEX: no-op, display lists, RDP half
// words, other-mode fields and images.
void installSharedF3DCommands(GBI& gbi);

// F3D and F3DEX style commands that other families reuse.
void moveWordF3D(State& state, std::uint32_t& commandAddress);
// The F3D move word; without fog, index 8 does nothing (S2DEX).
void applyMoveWordF3D(State& state, const CommandWords& command, bool withFog);
// The F3D reset: look-at X (0, 1, 0), look-at Y (1, 0, 0) and fog (256, 0).
void resetF3D(State& state);

// F3DEX numbers vertices by twice their slot, in bits 23:17, 15:9 and 7:1 of a word; F3DEX2
// keeps these commands under other bytes.
void drawTriangleF3DEX(State& state, std::uint32_t word);
// The vertices of bits 23:17 and 15:9, the width in bits 7:0.
void drawLineF3DEX(State& state, std::uint32_t word);
void twoTrianglesF3DEX(State& state, std::uint32_t& commandAddress);
void modifyVertexF3DEX(State& state, std::uint32_t& commandAddress);
void branchOnDepthF3DEX(State& state, std::uint32_t& commandAddress);

void setupF3D(GBI& gbi);
void setupF3DGE007(GBI& gbi);
void setupF3DPD(GBI& gbi);
void setupF3DWaveRace(GBI& gbi);
void setupF3DEX(GBI& gbi);
void setupL3DEX(GBI& gbi);

}  // namespace GBIHandlers
}  // namespace Lumora
