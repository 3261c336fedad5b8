#pragma once
// The display-list interpreter as the renderer application drives it. It knows no microcode
// yet, so it walks nothing: the lists it is given are left as they are.

#include <cstdint>

namespace Lumora {

class State;

class Interpreter {
public:
    void setup(State* state) { state_ = state; }
    State* state() const { return state_; }
    void processDisplayLists(std::uint8_t* memory, std::uint32_t startAddress);
    void processRDPLists(std::uint8_t* memory, std::uint32_t startAddress, const std::uint32_t* endPointer);

    // The command byte that carries the extended commands; 0 while they are off.
    std::uint8_t extendedOpcode = 0;

private:
    State* state_ = nullptr;
};

}  // namespace Lumora
