/*
 * Builds the F3D command table and its GE007, PD and Wave Race variants. setupF3D fills a GBI's
 * constants, handlers, reset and load functions; each variant calls it first and then replaces or
 * adds opcodes, so that order is required. Handlers read one command unit through readCommand and
 * forward decoded fields to state.rsp. Vertex numbers in triangle commands are byte offsets
 * divided by the vertex unit. Move-word decoding is also exposed through applyMoveWordF3D, with
 * fog optional.
 */
#include <array>

#include "lumora/interpreter/extended_commands.hpp"
#include "lumora/interpreter/gbi_f3d.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora::GBIHandlers {
namespace {

// F3D numbers its vertices in tens of bytes (the size of its vertex record), F3DWaveRace in fives.
constexpr std::uint32_t f3dVertexUnit = 10;
constexpr std::uint32_t waveRaceVertexUnit = 5;

// Byte 0 is the lowest: byteOf(0x11223344, 3) is 0x11.
std::uint32_t byteOf(std::uint32_t word, unsigned index) { return (word >> (8 * index)) & 0xFF; }

void matrix(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // Bits 23..16 of w0 are passed as the parameter byte, and w1 as the address.
    state.rsp.matrix(c.w1, static_cast<std::uint8_t>(commandBits(c.w0, 23, 16)));
}

void moveMemory(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    const std::uint32_t index = commandBits(c.w0, 23, 16);
    // The index selects what the address in w1 feeds; indices that are neither listed nor a light
    // slot are ignored.
    switch (index) {
        case 0x80:
            state.rsp.setViewport(c.w1);
            return;
        case 0x82:
            state.rsp.setLookAt(1, c.w1);
            return;
        case 0x84:
            state.rsp.setLookAt(0, c.w1);
            return;
        case 0x9E:
            state.rsp.forceMatrix(c.w1);
            // The matrix fills the three following command units.
            commandAddress += 24;
            return;
        default:
            // Even indices 0x86 to 0x94 are lights 0 to 7: 0x8A gives (0x8A - 0x86) / 2 = 2. Odd
            // indices in that range do nothing.
            if (index >= 0x86 && index <= 0x94 && (index & 1) == 0) state.rsp.setLight((index - 0x86) / 2, c.w1);
    }
}

void vertex(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // The count is bits 23..20 plus one, so 1 to 16; the first slot is bits 19..16.
    state.rsp.setVertex(c.w1, commandBits(c.w0, 23, 20) + 1, commandBits(c.w0, 19, 16));
}

void quadrangle(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // Bytes 0, 10, 20 and 30 give vertices 0 to 3; the two triangles share the edge a-d.
    const std::uint32_t a = byteOf(c.w1, 3) / f3dVertexUnit;
    const std::uint32_t b = byteOf(c.w1, 2) / f3dVertexUnit;
    const std::uint32_t d = byteOf(c.w1, 1) / f3dVertexUnit;
    const std::uint32_t e = byteOf(c.w1, 0) / f3dVertexUnit;
    state.rsp.drawTriangle(a, b, d);
    state.rsp.drawTriangle(a, d, e);
}

void clearGeometryMode(State& state, std::uint32_t& commandAddress) {
    state.rsp.clearGeometryMode(readCommand(state, commandAddress).w1);
}

void setGeometryMode(State& state, std::uint32_t& commandAddress) {
    state.rsp.setGeometryMode(readCommand(state, commandAddress).w1);
}

void texture(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // Bits 10..8 and 13..11 of w0 go first, then bits 7..0, then the high and low halves of w1.
    state.rsp.setTexture(static_cast<std::uint8_t>(commandBits(c.w0, 10, 8)), static_cast<std::uint8_t>(commandBits(c.w0, 13, 11)),
                         static_cast<std::uint8_t>(commandBits(c.w0, 7, 0)), static_cast<std::uint16_t>(commandBits(c.w1, 31, 16)),
                         static_cast<std::uint16_t>(commandBits(c.w1, 15, 0)));
}

void popMatrix(State& state, std::uint32_t& commandAddress) {
    // Only the model-view stack pops; a projection pop (w1 = 1) is not a command of F3D.
    if (readCommand(state, commandAddress).w1 == 0) state.rsp.popMatrix(1);
}

void triangle(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // Byte 3 of w1 is ignored; bytes 30, 40 and 50 give vertices 3, 4 and 5.
    state.rsp.drawTriangle(byteOf(c.w1, 2) / f3dVertexUnit, byteOf(c.w1, 1) / f3dVertexUnit,
                           byteOf(c.w1, 0) / f3dVertexUnit);
}

// Up to four triangles, one per byte of w1 from the lowest, each with its third vertex from the
// matching nibble of w0; the list stops after the last byte that has set bits above it.
void fourTriangles(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // An all-zero w1 draws nothing, even though a zero byte elsewhere still draws a triangle.
    if (c.w1 == 0) return;
    for (unsigned i = 0; i < 4; ++i) {
        const std::uint32_t b = byteOf(c.w1, i);
        // Byte 0x21 with a low w0 nibble of 5 draws vertices 1, 2 and 5; with w1 = 0x00000021, the
        // loop stops after it.
        state.rsp.drawTriangle(b & 0xF, b >> 4, (c.w0 >> (4 * i)) & 0xF);
        // The value is widened to 64 bits so the shift by 32 after the fourth byte is defined and
        // gives 0.
        if ((std::uint64_t{c.w1} >> (8 * (i + 1))) == 0) return;
    }
}

void vertexColorIndexed(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // Same count and first-slot layout as vertex, for the color-indexed form.
    state.rsp.setVertexColorIndexed(c.w1, commandBits(c.w0, 23, 20) + 1, commandBits(c.w0, 19, 16));
}

void vertexColorBase(State& state, std::uint32_t& commandAddress) {
    state.rsp.setVertexColorBase(readCommand(state, commandAddress).w1);
}

void vertexWaveRace(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // The count is in bits 15..9, and the first slot, in units of 5, is in bits 23..16: 0x14 gives
    // slot 4.
    state.rsp.setVertex(c.w1, commandBits(c.w0, 15, 9), commandBits(c.w0, 23, 16) / waveRaceVertexUnit);
}

void triangleFromBytes(State& state, std::uint32_t word) {
    state.rsp.drawTriangle(byteOf(word, 2) / waveRaceVertexUnit, byteOf(word, 1) / waveRaceVertexUnit,
                           byteOf(word, 0) / waveRaceVertexUnit);
}

void triangleWaveRace(State& state, std::uint32_t& commandAddress) {
    triangleFromBytes(state, readCommand(state, commandAddress).w1);
}

void twoTrianglesWaveRace(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // Each word carries one triangle in its low three bytes; the top byte of w0 is not used.
    triangleFromBytes(state, c.w0);
    triangleFromBytes(state, c.w1);
}

void quadrangleWaveRace(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    std::array<std::uint32_t, 4> v{};
    // v[0] is byte 3, so the triangles are bytes (3, 2, 1) and (3, 1, 0).
    for (unsigned i = 0; i < 4; ++i) v[i] = byteOf(c.w1, 3 - i) / waveRaceVertexUnit;
    state.rsp.drawTriangle(v[0], v[1], v[2]);
    state.rsp.drawTriangle(v[0], v[2], v[3]);
}

void setOtherModeLowF3D(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // Bits 7..0 and 15..8 of w0 go first and second and w1 passes through unchanged; the high half
    // below uses the same layout.
    state.rsp.setOtherModeL(commandBits(c.w0, 7, 0), commandBits(c.w0, 15, 8), c.w1);
}

void setOtherModeHighF3D(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    state.rsp.setOtherModeH(commandBits(c.w0, 7, 0), commandBits(c.w0, 15, 8), c.w1);
}

}  // namespace

// Installs the opcodes common to every F3D variant, image commands included; setupF3D runs this
// before adding its own entries.
void installSharedF3DCommands(GBI& gbi) {
    auto& h = gbi.handlers;
    h[0x00] = noOp;
    h[0x06] = callOrBranchList;
    h[0xB3] = rdpHalf2;
    h[0xB4] = rdpHalf1;
    h[0xB8] = endDisplayList;
    h[0xB9] = setOtherModeLowF3D;
    h[0xBA] = setOtherModeHighF3D;
    installImageCommands(gbi);
}

void applyMoveWordF3D(State& state, const CommandWords& c, bool withFog) {
    // The offset is bits 23..8 of w0, and the index in the switch is bits 7..0.
    const std::uint32_t offset = commandBits(c.w0, 23, 8);
    switch (commandBits(c.w0, 7, 0)) {
        case 2:
            // w1 = 0x80000060 gives (0x4000003 - 1) & 0xFF = 2.
            state.rsp.setLightCount(((c.w1 >> 5) - 1) & 0xFF);
            return;
        case 4:
            // Offsets below 4 name no clip ratio: the index wraps beyond the four ratios.
            state.rsp.setClipRatio((offset - 4) >> 3, static_cast<std::int16_t>(commandBits(c.w1, 15, 0)));
            return;
        case 6:
            // Bits 13..10 equal offset / 4, so offset 0x18 selects segment 6.
            state.rsp.setSegment(commandBits(c.w0, 13, 10), c.w1);
            return;
        case 8:
            // Without withFog, index 8 is accepted and does nothing; moveWordF3D always passes
            // true.
            if (withFog) state.rsp.setFog(commandBits(c.w1, 31, 16), commandBits(c.w1, 15, 0));
            return;
        case 10:
            // The index steps every 32 bytes: offset 0x40 names light 2.
            state.rsp.setLightColor(offset >> 5, c.w1);
            return;
        case 12:
            // With 40 bytes per vertex, offset 92 gives vertex 2, field 12.
            state.rsp.modifyVertex(offset / 40, offset % 40, c.w1);
            return;
        default:
            return;
    }
}

void moveWordF3D(State& state, std::uint32_t& commandAddress) {
    applyMoveWordF3D(state, readCommand(state, commandAddress), true);
}

// Installed as resetFunction; it sets the two look-at vectors to (0, 1, 0) and (1, 0, 0) and fog
// to 256 and 0.
void resetF3D(State& state) {
    state.rsp.setLookAtVectors({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    state.rsp.setFog(256, 0);
}

void setupF3D(GBI& gbi) {
    // F3D falls into the default constant layout.
    gbi.constants = gbiConstants(GBIFamily::F3D);
    auto& h = gbi.handlers;
    // Sprite base (0x09), culling (0xBE) and the no-op 0xC0 do nothing and have no entry.
    installSharedF3DCommands(gbi);
    h[0x01] = matrix;
    h[0x03] = moveMemory;
    h[0x04] = vertex;
    h[0xB5] = quadrangle;
    h[0xB6] = clearGeometryMode;
    h[0xB7] = setGeometryMode;
    h[0xBB] = texture;
    h[0xBC] = moveWordF3D;
    h[0xBD] = popMatrix;
    h[0xBF] = triangle;
    // No load function is set; each variant inherits this reset and the null load.
    gbi.resetFunction = resetF3D;
    gbi.loadFunction = nullptr;
}

void setupF3DGE007(GBI& gbi) {
    setupF3D(gbi);
    gbi.handlers[0xB1] = fourTriangles;
    // Overwrites popMatrix at 0xBD, so in GE007 both 0xBC and 0xBD decode as move-word.
    gbi.handlers[0xBD] = moveWordF3D;
}

void setupF3DPD(GBI& gbi) {
    setupF3D(gbi);
    // Vertex loads switch to the color-indexed form, and 0x07 sets its base.
    gbi.handlers[0x04] = vertexColorIndexed;
    gbi.handlers[0x07] = vertexColorBase;
    gbi.handlers[0xB1] = fourTriangles;
}

void setupF3DWaveRace(GBI& gbi) {
    setupF3D(gbi);
    auto& h = gbi.handlers;
    // The RDP half commands move down one opcode: 0xB4 is cleared, 0xB3 becomes half 1 and 0xB2
    // becomes half 2.
    h[0xB4] = nullptr;
    h[0xB3] = rdpHalf1;
    h[0xB2] = rdpHalf2;
    h[0x04] = vertexWaveRace;
    h[0xBF] = triangleWaveRace;
    h[0xB1] = twoTrianglesWaveRace;
    h[0xB5] = quadrangleWaveRace;
}

}  // namespace Lumora::GBIHandlers
