// Decoding the mesh stream: triangles, matrix and vertex loads and vertex colours.

#include "mesh_stream.hpp"

#include "dl_words.hpp"
#include "model_block_records.hpp"
#include "vexo/memory.hpp"

namespace game::mesh_stream {

namespace {

// A byte with bit 7 set starts a triangle; otherwise bits 5-6 choose the command kind.
constexpr std::uint8_t triangle_bit = 0x80;
constexpr std::uint8_t kind_mask = 0x60;
constexpr std::uint8_t kind_matrix = 0x40;
constexpr std::uint8_t kind_vertices = 0x20;
constexpr std::uint8_t kind_colour = 0x60;

// The three 5-bit vertex slots packed in a byte pair.
std::uint32_t triangle_of(std::uint8_t a, std::uint8_t b) {
    // The slots are bits 2-6 of the first byte, bits 5-9 of the pair and bits 0-4 of the second
    // byte: bytes 0x84 and 0x43 give slots 1, 2 and 3.
    const std::uint32_t pair = static_cast<std::uint32_t>(a) << 8 | b;
    return gbi::triangle((a >> 2) & 31, (pair >> 5) & 31, b & 31);
}

}  // namespace

std::uint8_t Reader::byte(std::uint32_t n) const { return vexo::load_u8(rdram_, at_ + n); }

// Each call writes one command, advances past its bytes and returns false at the stream's end.
// vertices_ counts the vertices already loaded, so each load takes the next run from segment 2.
bool Reader::next(Command& command) {
    const std::uint8_t b0 = byte(0);
    const std::uint8_t b1 = byte(1);
    if (b0 & triangle_bit) {
        const std::uint8_t b2 = byte(2);
        // Two triangle byte pairs in a row merge into one two-triangle command; a lone pair makes
        // a one-triangle command.
        if (b2 & triangle_bit) {
            command = {static_cast<std::uint32_t>(gbi::op_tri2) << 24 | triangle_of(b0, b1), triangle_of(b2, byte(3))};
            at_ += 4;
        } else {
            command = {static_cast<std::uint32_t>(gbi::op_tri1) << 24 | triangle_of(b0, b1), 0};
            at_ += 2;
        }
        return true;
    }
    switch (b0 & kind_mask) {
    case kind_matrix:
        command = {gbi::mtx_load_modelview, model_block::segment1_matrices + b1 * model_block::matrix_size};
        at_ += 2;
        return true;
    case kind_vertices: {
        // A count field of 0 means 32, and the first slot comes from bits 5-9 of the pair.
        const std::uint32_t n = (b1 & 31) == 0 ? 32 : (b1 & 31);
        const std::uint32_t first = ((static_cast<std::uint32_t>(b0) << 8 | b1) >> 5) & 31;
        command = {gbi::vtx(n, first), model_block::segment2_vertices + model_block::vertex_size * vertices_};
        vertices_ += n;
        at_ += 2;
        return true;
    }
    case kind_colour:
        // The slot in bits 0-4 of the first byte, doubled, is added to the command word. The next
        // four bytes form the colour, first byte highest.
        command = {gbi::modify_vtx_colour + (b0 & 31) * 2u,
                   static_cast<std::uint32_t>(b1) << 24 | static_cast<std::uint32_t>(byte(2)) << 16 |
                       static_cast<std::uint32_t>(byte(3)) << 8 | byte(4)};
        at_ += 5;
        return true;
    default: return false;  // the end byte; a byte with bits 5-7 clear ends the stream too
    }
}

}  // namespace game::mesh_stream
