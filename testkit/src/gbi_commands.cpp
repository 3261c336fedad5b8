/*
 * Encodes display-list commands as pairs of 32-bit words and writes them into emulated RDRAM for
 * tests. Each namespace (rdp, f3d, f3dex, f3dex2, s2dex, s2dex2) has builders that pack their
 * arguments through bits() into fields of w0's low 24 bits and of w1, then tag them with that
 * family's opcode through command(). The builders only return values. Memory is written only by
 * write_command, by DisplayListWriter, which lays commands end to end, and by the two s2d record
 * writers, which lay out the records that s2dex commands point at.
 */
#include "testkit/gbi_commands.hpp"

#include "vexo/memory.hpp"

namespace testkit {
namespace {

// The vexo stores take addresses that carry 0x80000000 on top of the offsets used in this file, so
// callers pass plain offsets: offset 0x100 is stored at 0x80000100.
std::uint32_t game(std::uint32_t address) { return 0x80000000u + address; }
// Keeps a signed coordinate's two's-complement bits, so -1 becomes 0xFFFFFFFF before it is placed
// in a field.
std::uint32_t u(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// F3D numbers vertices by their record offset in tens, F3DEX-style families by twice the slot.
std::uint32_t f3dVertex(std::uint32_t slot) { return (slot * 10) & 0xFF; }
// Puts a, b and c in seven-bit fields that end at bits 17, 9 and 1, so the bytes 23..16, 15..8 and
// 7..0 read twice each slot: slots 1, 2 and 3 give 2, 4 and 6.
std::uint32_t doubled(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return bits(a, 23, 17) | bits(b, 15, 9) | bits(c, 7, 1);
}
// Adds a fourth doubled slot in the top byte, so the four slots fill all of w1.
std::uint32_t doubledQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return bits(a, 31, 25) | doubled(b, c, d);
}
// Stores the number of bits above the field and the field's length minus one. Shift 4 with length
// 2 gives 26 in bits 15..8 and 1 in bits 7..0, while the f3d forms store shift and length as they
// are given.
std::uint32_t f3dex2OtherModeFields(std::uint32_t shift, std::uint32_t length) {
    return bits(32 - shift - length, 15, 8) | bits(length - 1, 7, 0);
}
// Shared by the texture and color image commands; width is stored minus one, so an image 320
// pixels wide stores 319.
std::uint32_t imageFields(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width) {
    return bits(fmt, 23, 21) | bits(siz, 20, 19) | bits(width - 1u, 11, 0);
}
// Splits tile coordinates across both words: upper-left s and t go in the returned w0 fields, and
// the tile number with lower-right s and t go into w1 through the reference.
std::uint32_t tileFields(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt,
                         std::uint32_t& w1) {
    w1 = bits(tile, 26, 24) | bits(lrs, 23, 12) | bits(lrt, 11, 0);
    return bits(uls, 23, 12) | bits(ult, 11, 0);
}

}  // namespace

// w0 goes at address and w1 four bytes after it.
void write_command(std::uint8_t* rdram, std::uint32_t address, const DisplayListCommand& c) {
    vexo::store_u32(rdram, game(address), c.w0);
    vexo::store_u32(rdram, game(address + 4), c.w1);
}

// Writes at next_ and then moves next_ past the command, so commands lie end to end in call order.
DisplayListWriter& DisplayListWriter::add(const DisplayListCommand& c) {
    write_command(rdram_, next_, c);
    next_ += 8;
    return *this;
}

// Same as chaining add calls in list order.
DisplayListWriter& DisplayListWriter::add(std::initializer_list<DisplayListCommand> commands) {
    for (const DisplayListCommand& c : commands) add(c);
    return *this;
}

namespace rdp {
// Emits three commands. The first is the rectangle, with its lower-right corner in w0 and the tile
// and upper-left corner in w1. The second and third take their opcodes from halfWord1 and
// halfWord2 and carry s,t and then dsdx,dtdy in w1, so one helper serves families whose half-word
// opcodes differ, such as f3d's 0xB4 and f3dex2's 0xE1.
void texture_rectangle(DisplayListWriter& list, std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry,
                       std::uint8_t tile, std::int16_t s, std::int16_t t, std::int16_t dsdx, std::int16_t dtdy,
                       std::uint8_t halfWord1, std::uint8_t halfWord2) {
    // Casting through uint16_t stops a negative low value from spreading sign bits into the high
    // half.
    const auto pair = [](std::int16_t high, std::int16_t low) {
        return bits(static_cast<std::uint16_t>(high), 31, 16) | static_cast<std::uint16_t>(low);
    };
    list.add(command(0xE4, bits(u(lrx), 23, 12) | bits(u(lry), 11, 0),
                     bits(tile, 26, 24) | bits(u(ulx), 23, 12) | bits(u(uly), 11, 0)));
    list.add(command(halfWord1, 0, pair(s, t)));
    list.add(command(halfWord2, 0, pair(dsdx, dtdy)));
}
// Lower-right corner in w0 and upper-left in w1, the reverse of set_scissor.
DisplayListCommand fill_rectangle(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry) {
    return command(0xF6, bits(u(lrx), 23, 12) | bits(u(lry), 11, 0), bits(u(ulx), 23, 12) | bits(u(uly), 11, 0));
}
DisplayListCommand set_fill_color(std::uint32_t value) { return command(0xF7, 0, value); }
DisplayListCommand set_combine(std::uint32_t high24, std::uint32_t low) { return command(0xFC, high24, low); }
DisplayListCommand set_scissor(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry) {
    return command(0xED, bits(u(ulx), 23, 12) | bits(u(uly), 11, 0), bits(u(lrx), 23, 12) | bits(u(lry), 11, 0));
}
DisplayListCommand set_tile(std::uint8_t tile, std::uint8_t fmt, std::uint8_t siz, std::uint16_t line, std::uint16_t tmem) {
    return command(0xF5, bits(fmt, 23, 21) | bits(siz, 20, 19) | bits(line, 17, 9) | bits(tmem, 8, 0), bits(tile, 26, 24));
}
DisplayListCommand set_tile_size(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt) {
    std::uint32_t w1 = 0;
    const std::uint32_t low = tileFields(tile, uls, ult, lrs, lrt, w1);
    return command(0xF2, low, w1);
}
// Reuses the tile-size layout with zero upper-left coordinates and dxt in the lrt field.
DisplayListCommand load_block(std::uint8_t tile, std::uint16_t lrs, std::uint16_t dxt) {
    std::uint32_t w1 = 0;
    const std::uint32_t low = tileFields(tile, 0, 0, lrs, dxt, w1);
    return command(0xF3, low, w1);
}
DisplayListCommand load_tile(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt) {
    std::uint32_t w1 = 0;
    const std::uint32_t low = tileFields(tile, uls, ult, lrs, lrt, w1);
    return command(0xF4, low, w1);
}
DisplayListCommand set_texture_image(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address) {
    return command(0xFD, imageFields(fmt, siz, width), address);
}
DisplayListCommand set_color_image(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address) {
    return command(0xFF, imageFields(fmt, siz, width), address);
}
DisplayListCommand set_depth_image(std::uint32_t address) { return command(0xFE, 0, address); }
DisplayListCommand full_sync() { return command(0xE9, 0, 0); }
}  // namespace rdp

namespace f3d {
DisplayListCommand no_op(std::uint32_t w0Low24, std::uint32_t w1) { return command(0x00, w0Low24, w1); }
DisplayListCommand matrix(std::uint32_t address, std::uint8_t parameters) { return command(0x01, bits(parameters, 23, 16), address); }
DisplayListCommand move_memory(std::uint8_t index, std::uint32_t address) { return command(0x03, bits(index, 23, 16), address); }
// Stores count minus one and the first slot in two four-bit fields: 4 vertices from slot 2 give 3
// and 2. A count of 0 wraps to all ones before it is placed.
DisplayListCommand vertex(std::uint32_t address, std::uint32_t count, std::uint32_t first) {
    return command(0x04, bits(count - 1, 23, 20) | bits(first, 19, 16), address);
}
DisplayListCommand display_list(std::uint32_t address, bool branch) { return command(0x06, bits(branch ? 1 : 0, 16, 16), address); }
DisplayListCommand end_display_list() { return command(0xB8, 0, 0); }
DisplayListCommand rdp_half1(std::uint32_t value) { return command(0xB4, 0, value); }
DisplayListCommand rdp_half2(std::uint32_t value) { return command(0xB3, 0, value); }
// Each corner becomes a tenfold offset, one per byte of w1 from the top: corners 0, 1, 2, 3 give
// bytes 0, 10, 20, 30.
DisplayListCommand quadrangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return command(0xB5, 0, bits(f3dVertex(a), 31, 24) | bits(f3dVertex(b), 23, 16) | bits(f3dVertex(c), 15, 8) | f3dVertex(d));
}
DisplayListCommand clear_geometry_mode(std::uint32_t value) { return command(0xB6, 0, value); }
DisplayListCommand set_geometry_mode(std::uint32_t value) { return command(0xB7, 0, value); }
DisplayListCommand set_other_mode_low(std::uint32_t shift, std::uint32_t length, std::uint32_t value) {
    return command(0xB9, bits(shift, 15, 8) | bits(length, 7, 0), value);
}
DisplayListCommand set_other_mode_high(std::uint32_t shift, std::uint32_t length, std::uint32_t value) {
    return command(0xBA, bits(shift, 15, 8) | bits(length, 7, 0), value);
}
// on is ORed into the low byte as given, with levels in bits 13..11 and tile in bits 10..8; the S
// scale takes the upper half of w1.
DisplayListCommand texture(std::uint8_t tile, std::uint8_t levels, std::uint8_t on, std::uint16_t scaleS, std::uint16_t scaleT) {
    return command(0xBB, bits(levels, 13, 11) | bits(tile, 10, 8) | on, bits(scaleS, 31, 16) | scaleT);
}
// Offset goes in bits 23..8 and index in the low byte, the reverse of the f3dex2 form.
DisplayListCommand move_word(std::uint8_t index, std::uint16_t offset, std::uint32_t value) {
    return command(0xBC, bits(offset, 23, 8) | index, value);
}
DisplayListCommand pop_matrix(std::uint32_t which) { return command(0xBD, 0, which); }
DisplayListCommand triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return command(0xBF, 0, bits(f3dVertex(a), 23, 16) | bits(f3dVertex(b), 15, 8) | f3dVertex(c));
}
DisplayListCommand four_triangles(std::uint32_t w0Low24, std::uint32_t w1) { return command(0xB1, w0Low24, w1); }
}  // namespace f3d

namespace f3dex {
// The first slot takes the same seven-bit field that doubled() gives a slot, and count takes the
// six-bit field that ends at bit 10.
DisplayListCommand vertex(std::uint32_t address, std::uint32_t count, std::uint32_t first) {
    return command(0x04, bits(first, 23, 17) | bits(count, 15, 10), address);
}
DisplayListCommand load_microcode(std::uint32_t textAddress) { return command(0xAF, 0, textAddress); }
DisplayListCommand branch_on_depth(std::uint32_t slot, std::uint32_t depth) { return command(0xB0, bits(slot, 11, 1), depth); }
DisplayListCommand two_triangles(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t e,
                                 std::uint32_t f) {
    return command(0xB1, doubled(a, b, c), doubled(d, e, f));
}
DisplayListCommand modify_vertex(std::uint32_t slot, std::uint8_t offset, std::uint32_t value) {
    return command(0xB2, bits(offset, 23, 16) | bits(slot, 15, 1), value);
}
DisplayListCommand quadrangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return command(0xB5, 0, doubledQuad(a, b, c, d));
}
DisplayListCommand triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) { return command(0xBF, 0, doubled(a, b, c)); }
// Uses quadrangle's opcode; the two slots are placed as in doubled() and the width sits in w1's
// low byte.
DisplayListCommand line(std::uint32_t a, std::uint32_t b, std::uint8_t width) {
    return command(0xB5, 0, bits(a, 23, 17) | bits(b, 15, 9) | width);
}
}  // namespace f3dex

namespace f3dex2 {
DisplayListCommand no_op(std::uint32_t w0Low24, std::uint32_t w1) { return command(0xE0, w0Low24, w1); }
// Stores count in bits 19..12 and the end slot, first plus count, in bits 7..1. Five vertices from
// slot 2 give count 5 and end 7, so the low byte reads 14.
DisplayListCommand vertex(std::uint32_t address, std::uint32_t count, std::uint32_t first) {
    return command(0x01, bits(count, 19, 12) | bits(first + count, 7, 1), address);
}
DisplayListCommand modify_vertex(std::uint32_t slot, std::uint8_t offset, std::uint32_t value) {
    return command(0x02, bits(offset, 23, 16) | bits(slot, 15, 1), value);
}
DisplayListCommand branch_on_depth(std::uint32_t slot, std::uint32_t depth) { return command(0x04, bits(slot, 11, 1), depth); }
// The slots go in w0 and w1 is zero, unlike the f3dex form.
DisplayListCommand triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) { return command(0x05, doubled(a, b, c), 0); }
DisplayListCommand two_triangles(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t e,
                                 std::uint32_t f) {
    return command(0x06, doubled(a, b, c), doubled(d, e, f));
}
// Splits the quad along the a-c diagonal into a,b,c in w0 and a,c,d in w1, so the order of the
// corners decides the split.
DisplayListCommand quadrangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return command(0x07, doubled(a, b, c), doubled(a, c, d));
}
DisplayListCommand line(std::uint32_t a, std::uint32_t b, std::uint8_t width) {
    return command(0x08, bits(a, 23, 17) | bits(b, 15, 9) | width, 0);
}
DisplayListCommand special1(std::uint8_t value) { return command(0xD5, value, 0); }
// Unlike the f3d form, on is placed in bits 7..1, so on=1 sets bit 1.
DisplayListCommand texture(std::uint8_t tile, std::uint8_t levels, std::uint8_t on, std::uint16_t scaleS, std::uint16_t scaleT) {
    return command(0xD7, bits(levels, 13, 11) | bits(tile, 10, 8) | bits(on, 7, 1), bits(scaleS, 31, 16) | scaleT);
}
DisplayListCommand pop_matrix(std::uint32_t bytes) { return command(0xD8, 0, bytes); }
DisplayListCommand geometry_mode(std::uint32_t keep, std::uint32_t set) { return command(0xD9, keep, set); }
DisplayListCommand matrix(std::uint32_t address, std::uint8_t parameters) { return command(0xDA, parameters, address); }
DisplayListCommand move_word(std::uint8_t index, std::uint16_t offset, std::uint32_t value) {
    return command(0xDB, bits(index, 23, 16) | offset, value);
}
DisplayListCommand move_memory(std::uint8_t index, std::uint8_t offsetUnits, std::uint32_t address) {
    return command(0xDC, bits(offsetUnits, 15, 8) | index, address);
}
DisplayListCommand load_microcode(std::uint32_t textAddress) { return command(0xDD, 0, textAddress); }
DisplayListCommand display_list(std::uint32_t address, bool branch) { return command(0xDE, bits(branch ? 1 : 0, 16, 16), address); }
DisplayListCommand end_display_list() { return command(0xDF, 0, 0); }
DisplayListCommand rdp_half1(std::uint32_t value) { return command(0xE1, 0, value); }
DisplayListCommand rdp_half2(std::uint32_t value) { return command(0xF1, 0, value); }
DisplayListCommand set_other_mode_low(std::uint32_t shift, std::uint32_t length, std::uint32_t value) {
    return command(0xE2, f3dex2OtherModeFields(shift, length), value);
}
DisplayListCommand set_other_mode_high(std::uint32_t shift, std::uint32_t length, std::uint32_t value) {
    return command(0xE3, f3dex2OtherModeFields(shift, length), value);
}
DisplayListCommand set_other_modes(std::uint32_t high24, std::uint32_t low) { return command(0xEF, high24, low); }
}  // namespace f3dex2

namespace s2dex {
DisplayListCommand background_1cycle(std::uint32_t recordAddress) { return command(0x01, 0, recordAddress); }
DisplayListCommand background_copy(std::uint32_t recordAddress) { return command(0x02, 0, recordAddress); }
DisplayListCommand object_render_mode(std::uint32_t mode) { return command(0xB1, 0, mode); }
// Adds which & 3 to the base opcode, so only the low two bits of which count: which 5 gives 0xC2.
// length minus one fills the low byte, and a length of 0 wraps.
DisplayListCommand object_load(std::uint8_t which, std::uint32_t recordAddress, std::uint32_t length) {
    return command(static_cast<std::uint8_t>(0xC1 + (which & 3)), bits(length - 1, 7, 0), recordAddress);
}
}  // namespace s2dex

namespace s2dex2 {
DisplayListCommand background_1cycle(std::uint32_t recordAddress) { return command(0x09, 0, recordAddress); }
DisplayListCommand background_copy(std::uint32_t recordAddress) { return command(0x0A, 0, recordAddress); }
DisplayListCommand object_render_mode(std::uint32_t mode) { return command(0x0B, 0, mode); }
DisplayListCommand object_load(std::uint8_t which, std::uint32_t recordAddress, std::uint32_t length) {
    return command(static_cast<std::uint8_t>(0x05 + (which & 3)), bits(length - 1, 7, 0), recordAddress);
}
}  // namespace s2dex2

// Writes a 40-byte record at a: image and frame halfwords at 0..14, the image address at 16, the
// load kind at 20, format and pixel size as bytes at 22 and 23, four more halfwords at 24..30, the
// Y origin as a word at 32 and a zero word at 36.
void write_s2d_background(std::uint8_t* rdram, std::uint32_t a, const S2DBackground& b) {
    // Each halfword keeps only the low 16 bits of its value; a negative frameX such as -8 is
    // stored as 0xFFF8.
    const auto half = [&](std::uint32_t offset, std::uint32_t value) {
        vexo::store_u16(rdram, game(a + offset), static_cast<std::uint16_t>(value));
    };
    half(0, b.imageX);
    half(2, b.imageWidth);
    half(4, static_cast<std::uint16_t>(b.frameX));
    half(6, b.frameWidth);
    half(8, b.imageY);
    half(10, b.imageHeight);
    half(12, static_cast<std::uint16_t>(b.frameY));
    half(14, b.frameHeight);
    vexo::store_u32(rdram, game(a + 16), b.imageAddress);
    half(20, b.loadKind);
    vexo::store_u8(rdram, game(a + 22), b.format);
    vexo::store_u8(rdram, game(a + 23), b.pixelSize);
    half(24, b.palette);
    half(26, b.flip);
    half(28, b.scaleX);
    half(30, b.scaleY);
    vexo::store_u32(rdram, game(a + 32), static_cast<std::uint32_t>(b.imageYOrigin));
    // Writing zero here means no earlier RDRAM contents are left in the record's last word.
    vexo::store_u32(rdram, game(a + 36), 0);
}

// Six words, 24 bytes. tmem and size share the word at 8, and line and tagIndex share the word at
// 12, each pair with its first value in the upper half.
void write_s2d_object_texture(std::uint8_t* rdram, std::uint32_t a, const S2DObjectTexture& t) {
    vexo::store_u32(rdram, game(a), t.kind);
    vexo::store_u32(rdram, game(a + 4), t.imageAddress);
    vexo::store_u32(rdram, game(a + 8), bits(t.tmem, 31, 16) | t.size);
    vexo::store_u32(rdram, game(a + 12), bits(t.line, 31, 16) | t.tagIndex);
    vexo::store_u32(rdram, game(a + 16), t.flag);
    vexo::store_u32(rdram, game(a + 20), t.mask);
}

}  // namespace testkit
