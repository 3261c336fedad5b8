#pragma once
// The picture a display list leaves in a 16-bit colour image when everything it draws is a
// rectangle: in the fill cycle the RDP writes the fill colour's 16-bit halves straight into
// the image; in the one and two cycles each pixel goes through the combiner and blender of
// the raster reference (shade and texture left out: the list loads none for them), mixed
// with what the image held as the blender asks. The reference of screenshots of frames built
// that way. Of the renderer's own commands (switched on by a no-op carrying their magic) it
// follows the scissor's: pushed, popped and set with its x counted from an origin (1024ths of
// the image's width in quarter pixels), and the rectangles' automatic alignment, which moves
// a rectangle only where the window is wider than the picture (in the picture it stays where
// it is). Commands that draw any other way are refused, not skipped, so a frame the reference
// cannot draw never passes as the picture it would show.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace testkit {

struct RectanglePicture {
    // The first command the reference cannot draw, as "XXXXXXXX XXXXXXXX"; empty when the
    // picture could be drawn.
    std::string refused;
    int width = 0;
    int height = 0;
    // 0xRRGGBB, row by row; black where nothing was drawn.
    std::vector<std::uint32_t> pixels;
};

// `commands`: pairs of words; `colour_image`: the address of the image to picture, `width` x
// `height` pixels (what is drawn into other images, such as the depth buffer, is left out).
RectanglePicture rectangle_picture(std::span<const std::uint32_t> commands, std::uint32_t colour_image, int width,
                                   int height);

// A 5-5-5-1 pixel as 0xRRGGBB, each channel widened by repeating its high bits.
std::uint32_t rgba5551_to_rgb(std::uint16_t pixel);

}  // namespace testkit
