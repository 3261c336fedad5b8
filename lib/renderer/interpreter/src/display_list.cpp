/*
 * Moves a display-list walk's address through commands of 8 bytes. Reads go to the interpreter's
 * command source when one is attached, else to the state's RDRAM. call pushes the current address,
 * branch jumps, and end pops a return address or stops the walk.
 */
#include "lumora/interpreter/display_list.hpp"

#include <cstdio>

#include "lumora/app/user_configuration.hpp"
#include "lumora/interpreter/interpreter.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora {

CommandWords readCommand(const State& state, std::uint32_t address) {
    const Interpreter* interpreter = state.ext().interpreter;
    const RDRAMView& source = interpreter != nullptr ? interpreter->commandSource() : state.rdram();
    CommandWords words;
    source.readCommand(address, words.w0, words.w1);
    return words;
}

CommandWords nextCommand(const State& state, std::uint32_t& address) {
    address += 8;
    return readCommand(state, address);
}

namespace DisplayList {

void call(State& state, std::uint32_t& address, std::uint32_t segmentedTarget) {
    // Past the nesting limit the walk stops instead of pushing.
    if (state.returnDepth() >= nestingLimit) {
        reportEnd(state, "display lists nested deeper than the limit", address);
        address = endOfWalk;
        return;
    }
    state.pushReturnAddress(address);
    branch(state, address, segmentedTarget);
}

void branch(State& state, std::uint32_t& address, std::uint32_t segmentedTarget) {
    // Minus 8 because nextCommand adds 8 before reading, so the next read lands on the target.
    address = state.rsp.fromSegmented(segmentedTarget) - 8;
}

// An empty return stack ends the walk.
void end(State& state, std::uint32_t& address) { address = state.popReturnAddress().value_or(endOfWalk); }

void reportEnd(State& state, const char* reason, std::uint32_t address) {
    const UserConfiguration* config = state.ext().userConfig;
    // Reported only in developer mode; snprintf cuts the text to 159 characters.
    if (config == nullptr || !config->developerMode) return;
    char text[160];
    std::snprintf(text, sizeof(text), "Display list ended early at 0x%08X: %s.", address, reason);
    state.currentWorkload().addMessage(WorkloadMessage::DisplayList, text, address);
}

}  // namespace DisplayList

namespace GBIHandlers {

void endDisplayList(State& state, std::uint32_t& address) { DisplayList::end(state, address); }

}  // namespace GBIHandlers

}  // namespace Lumora
