#pragma once
// Writers of display-list command words for each microcode family, and of the records the 2D
// microcodes read (backgrounds and object textures), into an RDRAM image at physical
// addresses. Vertex arguments are slot indices; each family's writer encodes them its way.

#include <cstdint>
#include <initializer_list>

#include "testkit/display_list.hpp"

namespace testkit {

// Appends commands one after another from a start address.
class DisplayListWriter {
public:
    DisplayListWriter(std::uint8_t* rdram, std::uint32_t start) : rdram_(rdram), start_(start), next_(start) {}

    DisplayListWriter& add(const DisplayListCommand& command);
    DisplayListWriter& add(std::initializer_list<DisplayListCommand> commands);
    std::uint32_t start() const { return start_; }
    // The address the next command goes to.
    std::uint32_t next() const { return next_; }

private:
    std::uint8_t* rdram_;
    std::uint32_t start_;
    std::uint32_t next_;
};

void write_command(std::uint8_t* rdram, std::uint32_t address, const DisplayListCommand& command);

// (value AND the field's mask) shifted to its place.
constexpr std::uint32_t bits(std::uint32_t value, unsigned high, unsigned low) {
    const unsigned width = high - low + 1;
    return (value & (width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1)) << low;
}
constexpr DisplayListCommand command(std::uint8_t byte, std::uint32_t w0Low24, std::uint32_t w1) {
    return {bits(byte, 31, 24) | bits(w0Low24, 23, 0), w1};
}

// RDP commands at their GBI numbers (0xC0 + number), shared by every family.
namespace rdp {
// The rectangle and the two half-word commands that carry s and t, then the steps: 0xB4 and
// 0xB3 in the F3D numbering, 0xE1 and 0xF1 in the F3DEX2 numbering.
void texture_rectangle(DisplayListWriter& list, std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry,
                       std::uint8_t tile, std::int16_t s, std::int16_t t, std::int16_t dsdx, std::int16_t dtdy,
                       std::uint8_t halfWord1, std::uint8_t halfWord2);
DisplayListCommand fill_rectangle(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry);
DisplayListCommand set_fill_color(std::uint32_t value);
DisplayListCommand set_combine(std::uint32_t high24, std::uint32_t low);
DisplayListCommand set_scissor(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry);
DisplayListCommand set_tile(std::uint8_t tile, std::uint8_t fmt, std::uint8_t siz, std::uint16_t line, std::uint16_t tmem);
DisplayListCommand set_tile_size(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt);
DisplayListCommand load_block(std::uint8_t tile, std::uint16_t lrs, std::uint16_t dxt);
DisplayListCommand load_tile(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt);
DisplayListCommand set_texture_image(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address);
DisplayListCommand set_color_image(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address);
DisplayListCommand set_depth_image(std::uint32_t address);
DisplayListCommand full_sync();
}  // namespace rdp

// F3D, its game variants and the F3D-numbered commands of F3DEX, L3DEX and S2DEX.
namespace f3d {
DisplayListCommand no_op(std::uint32_t w0Low24, std::uint32_t w1);
DisplayListCommand matrix(std::uint32_t address, std::uint8_t parameters);
DisplayListCommand move_memory(std::uint8_t index, std::uint32_t address);
DisplayListCommand vertex(std::uint32_t address, std::uint32_t count, std::uint32_t first);
DisplayListCommand display_list(std::uint32_t address, bool branch = false);
DisplayListCommand end_display_list();
DisplayListCommand rdp_half1(std::uint32_t value);
DisplayListCommand rdp_half2(std::uint32_t value);
DisplayListCommand quadrangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
DisplayListCommand clear_geometry_mode(std::uint32_t bits);
DisplayListCommand set_geometry_mode(std::uint32_t bits);
DisplayListCommand set_other_mode_low(std::uint32_t shift, std::uint32_t length, std::uint32_t bits);
DisplayListCommand set_other_mode_high(std::uint32_t shift, std::uint32_t length, std::uint32_t bits);
DisplayListCommand texture(std::uint8_t tile, std::uint8_t levels, std::uint8_t on, std::uint16_t scaleS, std::uint16_t scaleT);
DisplayListCommand move_word(std::uint8_t index, std::uint16_t offset, std::uint32_t value);
DisplayListCommand pop_matrix(std::uint32_t which);
DisplayListCommand triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
// F3DGE007 and F3DPD: one triangle per byte of w1 (low nibble, high nibble) and nibble of w0.
DisplayListCommand four_triangles(std::uint32_t w0Low24, std::uint32_t w1);
}  // namespace f3d

namespace f3dex {
DisplayListCommand vertex(std::uint32_t address, std::uint32_t count, std::uint32_t first);
DisplayListCommand load_microcode(std::uint32_t textAddress);
DisplayListCommand branch_on_depth(std::uint32_t slot, std::uint32_t depth);
DisplayListCommand two_triangles(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t e,
                                 std::uint32_t f);
DisplayListCommand modify_vertex(std::uint32_t slot, std::uint8_t offset, std::uint32_t value);
DisplayListCommand quadrangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
DisplayListCommand triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
DisplayListCommand line(std::uint32_t a, std::uint32_t b, std::uint8_t width);
}  // namespace f3dex

// F3DEX2, F3DZEX2, L3DEX2 and the F3DEX2-numbered commands of S2DEX2.
namespace f3dex2 {
DisplayListCommand no_op(std::uint32_t w0Low24, std::uint32_t w1);
DisplayListCommand vertex(std::uint32_t address, std::uint32_t count, std::uint32_t first);
DisplayListCommand modify_vertex(std::uint32_t slot, std::uint8_t offset, std::uint32_t value);
DisplayListCommand branch_on_depth(std::uint32_t slot, std::uint32_t depth);
DisplayListCommand triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
DisplayListCommand two_triangles(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t e,
                                 std::uint32_t f);
DisplayListCommand quadrangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
DisplayListCommand line(std::uint32_t a, std::uint32_t b, std::uint8_t width);
DisplayListCommand special1(std::uint8_t value);
DisplayListCommand texture(std::uint8_t tile, std::uint8_t levels, std::uint8_t on, std::uint16_t scaleS, std::uint16_t scaleT);
DisplayListCommand pop_matrix(std::uint32_t bytes);
DisplayListCommand geometry_mode(std::uint32_t keep, std::uint32_t set);
DisplayListCommand matrix(std::uint32_t address, std::uint8_t parameters);
DisplayListCommand move_word(std::uint8_t index, std::uint16_t offset, std::uint32_t value);
DisplayListCommand move_memory(std::uint8_t index, std::uint8_t offsetUnits, std::uint32_t address);
DisplayListCommand load_microcode(std::uint32_t textAddress);
DisplayListCommand display_list(std::uint32_t address, bool branch = false);
DisplayListCommand end_display_list();
DisplayListCommand rdp_half1(std::uint32_t value);
DisplayListCommand rdp_half2(std::uint32_t value);
// The field of `length` bits at `shift`.
DisplayListCommand set_other_mode_low(std::uint32_t shift, std::uint32_t length, std::uint32_t bits);
DisplayListCommand set_other_mode_high(std::uint32_t shift, std::uint32_t length, std::uint32_t bits);
DisplayListCommand set_other_modes(std::uint32_t high24, std::uint32_t low);

// Matrix parameter bits of the family (the push bit reads inverted).
inline constexpr std::uint8_t matrixNoPush = 0x00;
inline constexpr std::uint8_t matrixPush = 0x01;
inline constexpr std::uint8_t matrixLoad = 0x02;
inline constexpr std::uint8_t matrixProjection = 0x04;
// Move-memory indices and move-word indices.
inline constexpr std::uint8_t memoryViewport = 8;
inline constexpr std::uint8_t memoryLight = 10;
inline constexpr std::uint8_t memoryMatrix = 14;
inline constexpr std::uint8_t wordLightCount = 2;
inline constexpr std::uint8_t wordSegment = 6;
inline constexpr std::uint8_t wordFog = 8;
}  // namespace f3dex2

// The object and background commands of the 2D microcodes.
namespace s2dex {
DisplayListCommand background_1cycle(std::uint32_t recordAddress);
DisplayListCommand background_copy(std::uint32_t recordAddress);
DisplayListCommand object_render_mode(std::uint32_t mode);
// One of the four object loads (0 to 3) of a record of `length` bytes.
DisplayListCommand object_load(std::uint8_t which, std::uint32_t recordAddress, std::uint32_t length = 24);
}  // namespace s2dex

namespace s2dex2 {
DisplayListCommand background_1cycle(std::uint32_t recordAddress);
DisplayListCommand background_copy(std::uint32_t recordAddress);
DisplayListCommand object_render_mode(std::uint32_t mode);
DisplayListCommand object_load(std::uint8_t which, std::uint32_t recordAddress, std::uint32_t length = 24);
}  // namespace s2dex2

// A background of the 2D microcodes; coordinates in 10.2, image positions in 10.5, scales in
// 5.10 (in the copy form `scaleY` is the strip height in 10.2).
struct S2DBackground {
    std::uint16_t imageX = 0;
    std::uint16_t imageWidth = 0;
    std::int16_t frameX = 0;
    std::uint16_t frameWidth = 0;
    std::uint16_t imageY = 0;
    std::uint16_t imageHeight = 0;
    std::int16_t frameY = 0;
    std::uint16_t frameHeight = 0;
    std::uint32_t imageAddress = 0;
    std::uint16_t loadKind = 0;
    std::uint8_t format = 0;
    std::uint8_t pixelSize = 2;
    std::uint16_t palette = 0;
    std::uint16_t flip = 0;
    std::uint16_t scaleX = 1024;
    std::uint16_t scaleY = 1024;
    std::int32_t imageYOrigin = 0;
};

// An object texture: kind (0x30 palette, 0x33 block, 0x34 tile load), image, TMEM address and
// size, line and tag index, flag and mask.
struct S2DObjectTexture {
    std::uint32_t kind = 0x33;
    std::uint32_t imageAddress = 0;
    std::uint16_t tmem = 0;
    std::uint16_t size = 0;
    std::uint16_t line = 0;
    std::uint16_t tagIndex = 0;
    std::uint32_t flag = 0;
    std::uint32_t mask = 0;
};

void write_s2d_background(std::uint8_t* rdram, std::uint32_t address, const S2DBackground& background);
void write_s2d_object_texture(std::uint8_t* rdram, std::uint32_t address, const S2DObjectTexture& texture);

}  // namespace testkit
