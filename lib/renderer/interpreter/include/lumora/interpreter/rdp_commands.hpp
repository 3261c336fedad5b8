#pragma once
// The RDP commands every command set carries, and the raw edge-walker triangles that only
// raw RDP lists carry.

#include <cstdint>

namespace Lumora {

class State;

namespace GBIHandlers {

// Ends the batch; at the top of a list followed by its end command, with the host's
// full-sync callback set, it ends the walk too.
void fullSync(State& state, std::uint32_t& address);
// Draws the raw triangle at address when its words fit in `availableUnits` 8-byte units and
// returns the address after it; else draws nothing and returns address.
std::uint32_t rdpTriangle(State& state, std::uint32_t address, std::uint32_t availableUnits);

}  // namespace GBIHandlers

}  // namespace Lumora
