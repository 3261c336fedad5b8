#pragma once
// The command tables of the F3DEX2 family: F3DEX2, F3DZEX2 (a branch on W) and L3DEX2 (a line
// command). The family renumbers the RSP commands, reads the matrix push bit inverted and
// places other-mode fields from the top of the word.

#include <cstdint>

#include "lumora/interpreter/display_list.hpp"
#include "lumora/interpreter/gbi.hpp"

namespace Lumora {

class State;

namespace GBIHandlers {

// The commands F3DEX2 and S2DEX2 number alike: microcode loads, display lists, no-op, RDP
// half words, other modes and images.
void installSharedF3DEX2Commands(GBI& gbi);
// The F3DEX2 move word; without fog, index 8 does nothing (S2DEX2).
void applyMoveWordF3DEX2(State& state, const CommandWords& command, bool withFog);
// The F3DEX2 reset and load: the four clip ratios at 2.
void resetF3DEX2(State& state);

void setupF3DEX2(GBI& gbi);
void setupF3DZEX2(GBI& gbi);
void setupL3DEX2(GBI& gbi);

}  // namespace GBIHandlers
}  // namespace Lumora
