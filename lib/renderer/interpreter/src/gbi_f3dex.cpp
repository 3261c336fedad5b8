/*
 * Builds the F3DEX and L3DEX handler tables, and the F3DEX index decoders that F3DEX2 reuses.
 * setupF3DEX builds a full F3D table in a scratch GBI, copies a fixed list of its entries and its
 * constants, then installs the opcodes whose layout differs. setupL3DEX runs setupF3DEX and then
 * replaces opcode 0xB5. Triangle and line indices are 7-bit fields, each taken from one byte of a
 * command word.
 */
#include "lumora/interpreter/gbi_f3d.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora::GBIHandlers {
namespace {

// F3DEX numbers its vertices in steps of 2: the seven bits above bit 0 of a byte.
std::uint32_t vertexOf(std::uint32_t word, unsigned low) { return commandBits(word, low + 6, low); }

void vertex(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // Bits 15..10 of w0 give the vertex count, which tops out at 63. Bits 23..17 give the first
    // slot, and w1 gives the address.
    state.rsp.setVertex(c.w1, commandBits(c.w0, 15, 10), commandBits(c.w0, 23, 17));
}

void quadrangle(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // The four indices are read from the bytes of w1, high to low. The two triangles a-b-d and
    // a-d-e share the a-d edge.
    const std::uint32_t a = vertexOf(c.w1, 25);
    const std::uint32_t b = vertexOf(c.w1, 17);
    const std::uint32_t d = vertexOf(c.w1, 9);
    const std::uint32_t e = vertexOf(c.w1, 1);
    state.rsp.drawTriangle(a, b, d);
    state.rsp.drawTriangle(a, d, e);
}

void triangle(State& state, std::uint32_t& commandAddress) { drawTriangleF3DEX(state, readCommand(state, commandAddress).w1); }

void line(State& state, std::uint32_t& commandAddress) { drawLineF3DEX(state, readCommand(state, commandAddress).w1); }

}  // namespace

// Reads bytes 2, 1 and 0 of the word. The top byte is never read, so the same decoder works on w1
// for F3DEX and on w0 (below its opcode) for F3DEX2.
void drawTriangleF3DEX(State& state, std::uint32_t word) {
    state.rsp.drawTriangle(vertexOf(word, 17), vertexOf(word, 9), vertexOf(word, 1));
}

void drawLineF3DEX(State& state, std::uint32_t word) {
    // The low byte goes to drawLine as a whole 8-bit value, not as an index.
    state.rsp.drawLine(vertexOf(word, 17), vertexOf(word, 9), commandBits(word, 7, 0));
}

void twoTrianglesF3DEX(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // Each word holds one triangle in the same byte layout, and the opcode byte of w0 lies above
    // the bits that are read.
    drawTriangleF3DEX(state, c.w0);
    drawTriangleF3DEX(state, c.w1);
}

void modifyVertexF3DEX(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // Bits 15..1 drop bit 0 in the same way that vertexOf does.
    state.rsp.modifyVertex(commandBits(c.w0, 15, 1), commandBits(c.w0, 23, 16), c.w1);
}

void branchOnDepthF3DEX(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // Passes the word stored by the preceding rdpHalf1 command, and passes commandAddress by
    // reference so that branchZ can move it.
    state.rsp.branchZ(state.rdpHalf1, commandBits(c.w0, 11, 1), c.w1, commandAddress);
}

void setupF3DEX(GBI& gbi) {
    // The F3D entries that F3DEX keeps, with the same handlers.
    GBI f3d;
    // The scratch table only supplies handlers and constants. Opcodes outside the list below, and
    // not set afterwards, keep whatever gbi already held.
    setupF3D(f3d);
    for (const std::uint8_t kept : {0x00, 0x01, 0x03, 0x06, 0xB3, 0xB4, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xFD,
                                    0xFE, 0xFF}) {
        gbi.handlers[kept] = f3d.handlers[kept];
    }
    gbi.constants = f3d.constants;
    auto& h = gbi.handlers;
    h[0x04] = vertex;
    h[0xAF] = loadMicrocode;
    h[0xB0] = branchOnDepthF3DEX;
    h[0xB1] = twoTrianglesF3DEX;
    h[0xB2] = modifyVertexF3DEX;
    h[0xB5] = quadrangle;
    h[0xBF] = triangle;
    // The same function runs on both reset and load.
    gbi.resetFunction = resetF3D;
    gbi.loadFunction = resetF3D;
}

void setupL3DEX(GBI& gbi) {
    setupF3DEX(gbi);
    // L3DEX puts line drawing on the opcode that F3DEX uses for quadrangles.
    gbi.handlers[0xB5] = line;
}

}  // namespace Lumora::GBIHandlers
