/*
 * Handlers that several microcode families share. Each reads the 8-byte command at commandAddress
 * with readCommand, takes fields out of its two words with commandBits, and passes them to the RSP
 * state, the display-list walker or the interpreter. The word that rdpHalf1 stores stays in State
 * until loadMicrocode reads it, so that command has to run first. installImageCommands fills the
 * three image opcodes of a handler table.
 */
#include "lumora/interpreter/gbi_f3d.hpp"
#include "lumora/interpreter/interpreter.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora::GBIHandlers {
namespace {

// Format, pixel size and width, decoded from w0 of a color or texture image command.
struct ImageFields {
    std::uint8_t fmt;
    std::uint8_t siz;
    std::uint16_t width;
};

// The width field holds the width less one, so a field of 319 gives 320. The largest field, 0xFFF,
// gives 4096, which still fits the 16-bit cast.
ImageFields imageFields(std::uint32_t w0) {
    return {static_cast<std::uint8_t>(commandBits(w0, 23, 21)), static_cast<std::uint8_t>(commandBits(w0, 20, 19)),
            static_cast<std::uint16_t>(commandBits(w0, 11, 0) + 1)};
}

}  // namespace

void callOrBranchList(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // When bit 16 of w0 is set the command branches, and when it is clear it calls. Both take w1
    // as the list address.
    if (commandBits(c.w0, 16, 16) != 0) {
        DisplayList::branch(state, commandAddress, c.w1);
    } else {
        DisplayList::call(state, commandAddress, c.w1);
    }
}

void loadMicrocode(State& state, std::uint32_t& commandAddress) {
    // The microcode addresses are physical: no segment applies.
    const CommandWords c = readCommand(state, commandAddress);
    Interpreter* interpreter = state.ext().interpreter;
    // With no interpreter attached, the command is read and dropped. Otherwise w1 goes to
    // loadUCodeGBI together with the word stored by the last rdpHalf1 command.
    if (interpreter != nullptr) interpreter->loadUCodeGBI(c.w1, state.rdpHalf1, false);
}

void rdpHalf1(State& state, std::uint32_t& commandAddress) { state.rdpHalf1 = readCommand(state, commandAddress).w1; }

void rdpHalf2(State& state, std::uint32_t& commandAddress) { state.rdpHalf2 = readCommand(state, commandAddress).w1; }

void setColorImage(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    const ImageFields f = imageFields(c.w0);
    // w1 is passed as the image address just as it was read.
    state.rsp.setColorImage(f.fmt, f.siz, f.width, c.w1);
}

void setDepthImage(State& state, std::uint32_t& commandAddress) {
    state.rsp.setDepthImage(readCommand(state, commandAddress).w1);
}

void setTextureImage(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    const ImageFields f = imageFields(c.w0);
    state.rsp.setTextureImage(f.fmt, f.siz, f.width, c.w1);
}

void installImageCommands(GBI& gbi) {
    gbi.handlers[0xFD] = setTextureImage;
    gbi.handlers[0xFE] = setDepthImage;
    gbi.handlers[0xFF] = setColorImage;
}

}  // namespace Lumora::GBIHandlers
