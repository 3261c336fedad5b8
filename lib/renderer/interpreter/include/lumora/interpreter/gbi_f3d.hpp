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

// F3D and F3DEX style commands that other families reuse.
void setOtherModeLowF3D(State& state, std::uint32_t& commandAddress);
void setOtherModeHighF3D(State& state, std::uint32_t& commandAddress);
void moveWordF3D(State& state, std::uint32_t& commandAddress);
// The F3D move word; without fog, index 8 does nothing (S2DEX).
void applyMoveWordF3D(State& state, const CommandWords& command, bool withFog);
// The F3D reset: look-at X (0, 1, 0), look-at Y (1, 0, 0) and fog (256, 0).
void resetF3D(State& state);

void setupF3D(GBI& gbi);
void setupF3DGE007(GBI& gbi);
void setupF3DPD(GBI& gbi);
void setupF3DWaveRace(GBI& gbi);
void setupF3DEX(GBI& gbi);
void setupL3DEX(GBI& gbi);

}  // namespace GBIHandlers
}  // namespace Lumora
