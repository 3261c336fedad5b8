#pragma once
// Writers of the records display lists point to, in the console's byte order, into an
// RDRAM image at physical addresses (0 is the image's first byte): vertices, matrices,
// lights, viewports and texels. They work on the runtime's reservation and on a small
// sandbox buffer alike, and write nothing else.

#include <cstdint>
#include <span>

namespace testkit {

// 16 bytes: position, flag, texture coordinates, then colour or normal and alpha.
struct ConsoleVertex {
    std::int16_t x = 0, y = 0, z = 0;
    std::uint16_t flag = 0;
    std::int16_t s = 0, t = 0;
    std::uint8_t rgba[4] = {};
};

// 16 bytes: colour, copy of the colour, direction (signed, 127 = 1.0), each padded to 4.
struct ConsoleLight {
    std::uint8_t color[3] = {};
    std::uint8_t colorCopy[3] = {};
    std::int8_t direction[3] = {};
};

// 16 bytes: scale then translation, four signed halfwords each (2 fractional bits).
struct ConsoleViewport {
    std::int16_t scale[4] = {};
    std::int16_t translation[4] = {};
};

void write_vertex(std::uint8_t* rdram, std::uint32_t address, const ConsoleVertex& vertex);
// Four vertices from address on: the square (-1, -1) to (1, 1) at z 2, counter-clockwise,
// texture coordinates 0 to 32 texels, the normal along z.
void write_lit_square(std::uint8_t* rdram, std::uint32_t address);
// 64 bytes of 16.16 fixed point: the sixteen integer halves, then the sixteen fraction
// halves, row by row. Each element is truncated to 1/65536.
void write_fixed_matrix(std::uint8_t* rdram, std::uint32_t address, const float (&elements)[16]);
void write_light(std::uint8_t* rdram, std::uint32_t address, const ConsoleLight& light);
void write_viewport(std::uint8_t* rdram, std::uint32_t address, const ConsoleViewport& viewport);
// Texels are bytes in the order the RDP reads them (a 16-bit texel high byte first).
void write_texels(std::uint8_t* rdram, std::uint32_t address, std::span<const std::uint8_t> texels);
void write_texels16(std::uint8_t* rdram, std::uint32_t address, std::span<const std::uint16_t> texels);
void write_f32(std::uint8_t* rdram, std::uint32_t address, float value);

}  // namespace testkit
