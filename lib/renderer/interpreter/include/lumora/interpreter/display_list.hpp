#pragma once
// What every command handler shares: reading its command words, the calls, branches and
// ends of display lists, and the messages that end a walk early.

#include <cstdint>

namespace Lumora {

class State;

// The command address a handler sets to end the walk.
inline constexpr std::uint32_t endOfWalk = 0xFFFFFFFF;

struct CommandWords {
    std::uint32_t w0 = 0;
    std::uint32_t w1 = 0;
};

// The words of the command at address; zero outside the memory the commands come from
// (RDRAM, or the held bytes of a raw RDP command cut by the end of its range).
CommandWords readCommand(const State& state, std::uint32_t address);
// Steps address to the next 8-byte unit of a longer command and reads it.
CommandWords nextCommand(const State& state, std::uint32_t& address);

namespace DisplayList {

// Return addresses deeper than this end the walk: no real list nests so deep, and a list that
// calls itself would otherwise grow the stack until the host runs out of memory.
inline constexpr std::uint32_t nestingLimit = 4096;

// Pushes the command address and jumps to the segmented target.
void call(State& state, std::uint32_t& address, std::uint32_t segmentedTarget);
// Jumps to the segmented target.
void branch(State& state, std::uint32_t& address, std::uint32_t segmentedTarget);
// Returns to the caller, or ends the walk when the return stack is empty.
void end(State& state, std::uint32_t& address);
// In developer mode, the message that tells why a walk ended before its end command.
void reportEnd(State& state, const char* reason, std::uint32_t address);

}  // namespace DisplayList

namespace GBIHandlers {

// The end-of-list command of every command set: the full sync recognises it by this handler.
void endDisplayList(State& state, std::uint32_t& address);

}  // namespace GBIHandlers

}  // namespace Lumora
