/*
 * Handler table of the F3DEX2 family and its F3DZEX2 and L3DEX2 variants, plus pieces that S2DEX2
 * reuses: the move-word decoder and the shared opcodes from 0xDD to 0xF1 together with the image
 * commands. setupF3DEX2 sets the constants, installs the family's own opcodes and then the shared
 * ones. Each variant calls setupF3DEX2 first and then replaces one opcode. Triangle and line
 * commands reuse the F3DEX decoders, but read them from w0.
 */
#include "lumora/interpreter/gbi_f3dex2.hpp"

#include "lumora/interpreter/extended_commands.hpp"
#include "lumora/interpreter/gbi_f3d.hpp"
#include "lumora/interpreter/interpreter.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora::GBIHandlers {
namespace {

// The count and the slot after the last one; a count above the end index names no slots.
void vertex(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    const std::uint32_t count = commandBits(c.w0, 19, 12);
    // Bits 7..1 of w0 give the end index. A count of 4 with an end of 10 starts at slot 6 and
    // fills slots 6 to 9.
    state.rsp.setVertex(c.w1, count, commandBits(c.w0, 7, 1) - count);
}

void branchOnW(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // Like the F3DEX depth branch, but it calls branchW with the same arguments.
    state.rsp.branchW(state.rdpHalf1, commandBits(c.w0, 11, 1), c.w1, commandAddress);
}

void triangle(State& state, std::uint32_t& commandAddress) { drawTriangleF3DEX(state, readCommand(state, commandAddress).w0); }

void line(State& state, std::uint32_t& commandAddress) { drawLineF3DEX(state, readCommand(state, commandAddress).w0); }

// Only the H variants compute the model-view-projection matrix on request.
void special1(State& state, std::uint32_t& commandAddress) {
    // Only a low byte of 1 goes any further; every other value does nothing.
    if (commandBits(readCommand(state, commandAddress).w0, 7, 0) != 1) return;
    const Interpreter* interpreter = state.ext().interpreter;
    // Needs both an interpreter and its current GBI. Without either one, no matrix is computed.
    const GBI* gbi = interpreter == nullptr ? nullptr : interpreter->currentGBI();
    if (gbi != nullptr && gbi->flags[GBI::fifoHFlag] != 0) state.rsp.computeModelViewProjection();
}

void texture(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // Passes two 3-bit fields, a 7-bit field, and the high and low halves of w1, in that order.
    state.rsp.setTexture(static_cast<std::uint8_t>(commandBits(c.w0, 10, 8)), static_cast<std::uint8_t>(commandBits(c.w0, 13, 11)),
                         static_cast<std::uint8_t>(commandBits(c.w0, 7, 1)), static_cast<std::uint16_t>(commandBits(c.w1, 31, 16)),
                         static_cast<std::uint16_t>(commandBits(c.w1, 15, 0)));
}

// w1 counts bytes of the stack: 64 a matrix.
void popMatrix(State& state, std::uint32_t& commandAddress) { state.rsp.popMatrix(readCommand(state, commandAddress).w1 >> 6); }

void geometryMode(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // The low 24 bits of w0 and the whole of w1 go to modifyGeometryMode unchanged.
    state.rsp.modifyGeometryMode(commandBits(c.w0, 23, 0), c.w1);
}

// The push bit reads inverted: a parameter byte of 0 pushes.
void matrix(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // The XOR flips only the bits set in matrixPushBit and leaves the other parameter bits as
    // given.
    state.rsp.matrix(c.w1, static_cast<std::uint8_t>(commandBits(c.w0, 7, 0) ^ state.rsp.matrixPushBit));
}

void moveWord(State& state, std::uint32_t& commandAddress) {
    applyMoveWordF3DEX2(state, readCommand(state, commandAddress), true);
}

void moveMemory(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // The low byte of w0 selects the target, and w1 is the address in every case.
    switch (commandBits(c.w0, 7, 0)) {
        case 8:
            state.rsp.setViewport(c.w1);
            return;
        case 10: {
            // Look-at X and Y take the first two 24-byte records, the lights the rest.
            const std::uint32_t k = commandBits(c.w0, 15, 8);
            // Record indices 0 to 5 are look-at: 3 gives look-at 1. Higher indices are lights: 24
            // gives light 24/3 - 2 = 6. Only the low 5 bits of k count.
            if (((k >> 1) & 0xF) < 3) {
                state.rsp.setLookAt((k & 0x1F) / 3, c.w1);
            } else {
                state.rsp.setLight((k & 0x1F) / 3 - 2, c.w1);
            }
            return;
        }
        case 14:
            state.rsp.forceMatrix(c.w1);
            return;
        // Every other index is read and ignored.
        default:
            return;
    }
}

// The field is given by its length less one and its distance from the top of the word.
std::uint32_t otherModeLength(std::uint32_t w0) { return commandBits(w0, 7, 0) + 1; }
// For a length byte of 1 (length 2) and a distance byte of 10, the shift is 31 - 1 - 10 = 20. A
// negative result is clamped to 0.
std::uint32_t otherModeShift(std::uint32_t w0) {
    const std::int32_t shift = 31 - static_cast<std::int32_t>(commandBits(w0, 7, 0)) - static_cast<std::int32_t>(commandBits(w0, 15, 8));
    return shift > 0 ? static_cast<std::uint32_t>(shift) : 0;
}

void setOtherModeLowF3DEX2(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    state.rsp.setOtherModeL(otherModeLength(c.w0), otherModeShift(c.w0), c.w1);
}

void setOtherModeHighF3DEX2(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    state.rsp.setOtherModeH(otherModeLength(c.w0), otherModeShift(c.w0), c.w1);
}

void setOtherModesF3DEX2(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // The low 24 bits of w0 and the whole of w1 are passed through as they were read.
    state.rsp.setOtherMode(commandBits(c.w0, 23, 0), c.w1);
}

}  // namespace

// Bits 23..16 of w0 pick the target and the low 16 bits give the offset. When withFog is false,
// the fog index is read but does nothing; the S2DEX2 handler uses this.
void applyMoveWordF3DEX2(State& state, const CommandWords& c, bool withFog) {
    const std::uint32_t offset = commandBits(c.w0, 15, 0);
    switch (commandBits(c.w0, 23, 16)) {
        case 0:
            state.rsp.insertMatrix(static_cast<std::uint16_t>(offset), c.w1);
            return;
        case 2:
            // Each light takes 24 bytes, so a w1 of 72 sets 3 lights.
            state.rsp.setLightCount(c.w1 / 24);
            return;
        case 4:
            // Offsets 4, 12 and 20 become indices 0, 1 and 2. The value is the low half of w1,
            // read as signed.
            state.rsp.setClipRatio((offset - 4) >> 3, static_cast<std::int16_t>(commandBits(c.w1, 15, 0)));
            return;
        case 6:
            // Bits 5..2 are the offset divided by 4, so the segment number lies between 0 and 15.
            state.rsp.setSegment(commandBits(c.w0, 5, 2), c.w1);
            return;
        case 8:
            if (withFog) state.rsp.setFog(commandBits(c.w1, 31, 16), commandBits(c.w1, 15, 0));
            return;
        case 10:
            // 24 bytes per light, so an offset of 48 colors light 2.
            state.rsp.setLightColor(offset / 24, c.w1);
            return;
        case 12:
            // Passes true only when w1 is 0.
            state.rsp.setModelViewProjectionChanged(c.w1 == 0);
            return;
        default:
            return;
    }
}

// Both reset and load restore the clip ratios to 2.
void resetF3DEX2(State& state) { state.rsp.setClipRatios(2); }

void installSharedF3DEX2Commands(GBI& gbi) {
    auto& h = gbi.handlers;
    h[0xDD] = loadMicrocode;
    h[0xDE] = callOrBranchList;
    h[0xDF] = endDisplayList;
    h[0xE0] = noOp;
    h[0xE1] = rdpHalf1;
    h[0xE2] = setOtherModeLowF3DEX2;
    h[0xE3] = setOtherModeHighF3DEX2;
    h[0xEF] = setOtherModesF3DEX2;
    h[0xF1] = rdpHalf2;
    // Installed last, so the image opcodes 0xFD to 0xFF override anything set before.
    installImageCommands(gbi);
}

void setupF3DEX2(GBI& gbi) {
    // Constants come from the shared family table, not from F3D.
    gbi.constants = gbiConstants(GBIFamily::F3DEX2);
    // Culling (0x03), the line of F3DEX2 (0x08) and DMA transfers (0xD6) do nothing.
    auto& h = gbi.handlers;
    h[0x01] = vertex;
    h[0x02] = modifyVertexF3DEX;
    h[0x04] = branchOnDepthF3DEX;
    h[0x05] = triangle;
    h[0x06] = twoTrianglesF3DEX;
    h[0x07] = twoTrianglesF3DEX;
    h[0xD5] = special1;
    h[0xD7] = texture;
    h[0xD8] = popMatrix;
    h[0xD9] = geometryMode;
    h[0xDA] = matrix;
    h[0xDB] = moveWord;
    h[0xDC] = moveMemory;
    // Runs after the family opcodes; none of these lists overlap.
    installSharedF3DEX2Commands(gbi);
    gbi.resetFunction = resetF3DEX2;
    gbi.loadFunction = resetF3DEX2;
}

void setupF3DZEX2(GBI& gbi) {
    setupF3DEX2(gbi);
    // F3DZEX2 keeps everything except opcode 0x04, which becomes the W branch.
    gbi.handlers[0x04] = branchOnW;
}

void setupL3DEX2(GBI& gbi) {
    setupF3DEX2(gbi);
    // Fills opcode 0x08, which plain F3DEX2 leaves doing nothing.
    gbi.handlers[0x08] = line;
}

}  // namespace Lumora::GBIHandlers
