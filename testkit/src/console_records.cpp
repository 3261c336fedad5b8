/*
 * Writes console-format records into RDRAM at physical addresses: vertices, 16.16 fixed-point
 * matrices, lights, viewports, texels and floats. Each field is stored through vexo's accessors
 * after game() turns the physical address into a game address. Each record is a fixed layout of
 * field offsets: 16 bytes for a vertex, light or viewport, and 64 bytes for a matrix.
 */
#include "testkit/console_records.hpp"

#include "vexo/memory.hpp"

namespace testkit {
namespace {

// The runtime's accessors take game addresses; physical 0 is game 0x80000000.
std::uint32_t game(std::uint32_t address) { return 0x80000000u + address; }

// The signed value is stored as its two's-complement bit pattern, so -1 becomes 0xFFFF.
void put_s16(std::uint8_t* rdram, std::uint32_t address, std::int16_t value) {
    vexo::store_u16(rdram, game(address), static_cast<std::uint16_t>(value));
}

}  // namespace

// The 16-byte layout puts x, y and z at 0, 2 and 4, the flag at 6, s and t at 8 and 10, and the
// four colour bytes at 12 to 15.
void write_vertex(std::uint8_t* rdram, std::uint32_t address, const ConsoleVertex& vertex) {
    put_s16(rdram, address, vertex.x);
    put_s16(rdram, address + 2, vertex.y);
    put_s16(rdram, address + 4, vertex.z);
    vexo::store_u16(rdram, game(address + 6), vertex.flag);
    put_s16(rdram, address + 8, vertex.s);
    put_s16(rdram, address + 10, vertex.t);
    for (std::uint32_t i = 0; i < 4; ++i) vexo::store_u8(rdram, game(address + 12 + i), vertex.rgba[i]);
}

// Writes four vertices 16 bytes apart, going round a 2-by-2 square at z = 2.
void write_lit_square(std::uint8_t* rdram, std::uint32_t address) {
    const std::int16_t corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        ConsoleVertex v;
        v.x = corners[i][0];
        v.y = corners[i][1];
        v.z = 2;
        // A positive corner gets 32 << 5 = 1024 as its texture coordinate, and a negative corner
        // gets 0.
        v.s = static_cast<std::int16_t>(corners[i][0] > 0 ? 32 << 5 : 0);
        v.t = static_cast<std::int16_t>(corners[i][1] > 0 ? 32 << 5 : 0);
        // Only the third colour byte is set here. The others keep ConsoleVertex's defaults.
        v.rgba[2] = 127;
        write_vertex(rdram, address + 16 * i, v);
    }
}

// Each element is scaled by 65536 and split in two: the integer halves fill the first 32 bytes and
// the fraction halves the next 32. For example, 1.5 becomes 0x00018000, giving 0x0001 and 0x8000,
// while -0.5 becomes 0xFFFF8000, giving 0xFFFF and 0x8000.
void write_fixed_matrix(std::uint8_t* rdram, std::uint32_t address, const float (&elements)[16]) {
    for (std::uint32_t i = 0; i < 16; ++i) {
        const auto fixed = static_cast<std::uint32_t>(static_cast<std::int32_t>(elements[i] * 65536.0f));
        vexo::store_u16(rdram, game(address + 2 * i), static_cast<std::uint16_t>(fixed >> 16));
        vexo::store_u16(rdram, game(address + 32 + 2 * i), static_cast<std::uint16_t>(fixed));
    }
}

void write_light(std::uint8_t* rdram, std::uint32_t address, const ConsoleLight& light) {
    // All 16 bytes are zeroed first, so the bytes that no field writes (3, 7 and 11 to 15) come
    // out zero.
    for (std::uint32_t i = 0; i < 16; ++i) vexo::store_u8(rdram, game(address + i), 0);
    for (std::uint32_t i = 0; i < 3; ++i) {
        vexo::store_u8(rdram, game(address + i), light.color[i]);
        vexo::store_u8(rdram, game(address + 4 + i), light.colorCopy[i]);
        vexo::store_u8(rdram, game(address + 8 + i), static_cast<std::uint8_t>(light.direction[i]));
    }
}

// The four scale halfwords go at 0 to 7 and the four translation halfwords at 8 to 15.
void write_viewport(std::uint8_t* rdram, std::uint32_t address, const ConsoleViewport& viewport) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        put_s16(rdram, address + 2 * i, viewport.scale[i]);
        put_s16(rdram, address + 8 + 2 * i, viewport.translation[i]);
    }
}

void write_texels(std::uint8_t* rdram, std::uint32_t address, std::span<const std::uint8_t> texels) {
    vexo::copy_to_rdram(rdram, game(address), texels.data(), texels.size());
}

// Each texel is stored as a halfword, so its bytes land in the same order as any other u16 store.
// write_texels copies its bytes as they are.
void write_texels16(std::uint8_t* rdram, std::uint32_t address, std::span<const std::uint16_t> texels) {
    for (std::size_t i = 0; i < texels.size(); ++i) {
        vexo::store_u16(rdram, game(address + static_cast<std::uint32_t>(2 * i)), texels[i]);
    }
}

void write_f32(std::uint8_t* rdram, std::uint32_t address, float value) { vexo::store_f32(rdram, game(address), value); }

}  // namespace testkit
