/*
 * Scans and rewrites a range of 8-byte display-list commands in RDRAM, each read as w0 at the
 * position and w1 four bytes later. widest_scissor picks the set-scissor with the greatest x.
 * widen_scissors extends full-screen scissors to the width of their colour image. remove_edge_bars
 * blanks fill-rectangles that form thin bars along the edges of a given scissor.
 * varkon_dl_frame_end calls them in that order over the frame's list.
 */
#include "display_list_patches.hpp"

#include "display_list_commands.hpp"
#include "vexo/memory.hpp"

namespace varkon::dl {

namespace {

// A bar is at most 16 units thick and lies within 16 units of an edge.
constexpr std::uint32_t edge_bar_thickness = 16;
// 4091 + 4 = 4095 is the largest value that fits in the 12-bit field.
constexpr std::uint32_t max_widened_lry = 4091;
constexpr std::uint32_t max_field = 0xFFF;

std::uint32_t w0_at(const std::uint8_t* rdram, std::uint32_t position) { return vexo::load_u32(rdram, position); }
std::uint32_t w1_at(const std::uint8_t* rdram, std::uint32_t position) { return vexo::load_u32(rdram, position + 4); }

// Width units of a colour image: (width - 1) * 4 + 4.
std::uint32_t colour_image_units(std::uint32_t w0) { return (w0 & 0xFFF) * 4 + 4; }

// Units match the scissor fields. With widest {1280, 960}, a rectangle from (0, 0) to (12, 960) is
// vertical: width 12 ≤ 16, height 960 × 4 ≥ 960, and ulx 0 is at the left edge.
bool is_edge_bar(std::uint32_t ulx, std::uint32_t uly, std::uint32_t lrx, std::uint32_t lry, Scissor widest) {
    const std::uint32_t width = lrx - ulx;
    const std::uint32_t height = lry - uly;
    const bool vertical = width <= edge_bar_thickness && height * 4 >= widest.lry &&
                          (ulx <= edge_bar_thickness || lrx + edge_bar_thickness >= widest.lrx);
    const bool horizontal = height <= edge_bar_thickness && width * 4 >= widest.lrx &&
                            (uly <= edge_bar_thickness || lry + edge_bar_thickness >= widest.lry);
    return vertical || horizontal;
}

}  // namespace

Scissor widest_scissor(const std::uint8_t* rdram, std::uint32_t begin, std::uint32_t end) {
    Scissor widest;
    bool found = false;
    for (std::uint32_t position = begin; position < end; position += 8) {
        if (opcode(w0_at(rdram, position)) != op_set_scissor) continue;
        const std::uint32_t w1 = w1_at(rdram, position);
        // Only a strictly greater x replaces the current pick, so the first scissor wins on ties.
        if (!found || high_field(w1) > widest.lrx) {
            widest = {high_field(w1), low_field(w1)};
            found = true;
        }
    }
    return widest;
}

void widen_scissors(std::uint8_t* rdram, std::uint32_t begin, std::uint32_t end) {
    // The first colour image in the range also applies to any scissors that come before it.
    std::uint32_t units = 0;
    for (std::uint32_t position = begin; position < end; position += 8) {
        const std::uint32_t w0 = w0_at(rdram, position);
        if (opcode(w0) == op_set_colour_image) {
            units = colour_image_units(w0);
            break;
        }
    }
    for (std::uint32_t position = begin; position < end; position += 8) {
        const std::uint32_t w0 = w0_at(rdram, position);
        if (opcode(w0) == op_set_colour_image) units = colour_image_units(w0);
        // Only scissors whose w0 bits below the opcode are all zero are candidates.
        if (opcode(w0) != op_set_scissor || (w0 & 0xFFFFFF) != 0) continue;
        const std::uint32_t w1 = w1_at(rdram, position);
        const std::uint32_t lry = low_field(w1);
        // A widened x that no longer fits its 12-bit field would spill into the mode byte.
        if (units < 5 || units > max_field || high_field(w1) != units - 4 || lry < 1 || lry > max_widened_lry) continue;
        // The top byte of w1 is kept, x goes to bits 12-23, and lry + 4 goes to the low 12 bits.
        vexo::store_u32(rdram, position + 4, (w1 & 0xFF000000) | units << 12 | (lry + 4));
    }
}

void remove_edge_bars(std::uint8_t* rdram, std::uint32_t begin, std::uint32_t end, Scissor widest) {
    for (std::uint32_t position = begin; position < end; position += 8) {
        const std::uint32_t w0 = w0_at(rdram, position);
        if (opcode(w0) != op_fill_rectangle) continue;
        const std::uint32_t w1 = w1_at(rdram, position);
        const std::uint32_t lrx = high_field(w0), lry = low_field(w0), ulx = high_field(w1), uly = low_field(w1);
        // Reversed rectangles are skipped, so the unsigned width and height in is_edge_bar cannot
        // wrap.
        if (lrx < ulx || lry < uly || !is_edge_bar(ulx, uly, lrx, lry, widest)) continue;
        vexo::store_u32(rdram, position, 0);
        vexo::store_u32(rdram, position + 4, 0);
    }
}

}  // namespace varkon::dl
