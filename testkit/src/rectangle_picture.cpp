#include "testkit/rectangle_picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "lumora/interpreter/extended_commands.hpp"
#include "testkit/raster_reference.hpp"

namespace testkit {

namespace {

// Commands that set state the picture does not read, or load data without drawing: no
// operation, matrices, vertices, the geometry mode, moves, syncs, the depth image, tiles and
// textures while nothing samples them.
bool draws_nothing(std::uint32_t op) {
    switch (op) {
    case 0x00: case 0x01: case 0xD7: case 0xD8: case 0xD9: case 0xDA: case 0xDB: case 0xDC:
    case 0xE6: case 0xE7: case 0xE8: case 0xEE:
    case 0xF0: case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xFD: case 0xFE:
        return true;
    default:
        return false;
    }
}

constexpr std::uint32_t cycle_copy = 2;
constexpr std::uint32_t cycle_fill = 3;

// The renderer's own commands (extended_commands.hpp): switched on by a no-op of the command
// set carrying their magic, with a command byte of the list's choosing, and off again by the
// disable mode or a full sync. A marker marks a word in memory, which the picture does not show.
constexpr std::uint32_t op_no_op = 0xE0;
constexpr std::uint32_t op_full_sync = 0xE9;
constexpr std::uint32_t extended_off = 0x100;  // no command byte
// The renderer takes command 1 for a no-op too.
constexpr std::uint32_t extended_no_op_too = 1;
// An origin (of 1024ths of the image's width, in quarter pixels: 0x400 is its right edge) at
// or above this places nothing.
constexpr std::uint32_t no_origin = 0x800;

// A scissor in quarter pixels: upper left inclusive, lower right exclusive.
struct Scissor {
    std::int64_t ulx = 0, uly = 0, lrx = 0, lry = 0;
};

std::string hex_command(std::uint32_t w0, std::uint32_t w1) {
    char text[18];
    std::snprintf(text, sizeof(text), "%08X %08X", w0, w1);
    return text;
}

// The bits an other-mode setter replaces: its length and shift from its first word.
std::uint32_t mode_mask(std::uint32_t w0) {
    const std::uint32_t length = (w0 & 0xFF) + 1;
    const std::uint32_t shift = 32 - (w0 >> 8 & 0xFF) - length;
    if (shift >= 32 || length > 32) return 0;
    const std::uint64_t bits = ((std::uint64_t{1} << length) - 1) << shift;
    return static_cast<std::uint32_t>(bits);
}

void set_colour(float (&colour)[4], std::uint32_t rgba) {
    for (int i = 0; i < 4; ++i) colour[i] = static_cast<float>(rgba >> (24 - 8 * i) & 0xFF) / 255.0f;
}

std::uint32_t channel_byte(float value) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

std::uint32_t rgba5551_to_rgb(std::uint16_t pixel) {
    const auto widen = [](std::uint32_t five) { return five << 3 | five >> 2; };
    return widen(pixel >> 11 & 31u) << 16 | widen(pixel >> 6 & 31u) << 8 | widen(pixel >> 1 & 31u);
}

RectanglePicture rectangle_picture(std::span<const std::uint32_t> commands, std::uint32_t colour_image, int width,
                                   int height) {
    RectanglePicture picture{{}, width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0)};
    std::uint32_t image = 0;
    std::uint32_t image_size = 0;
    std::uint32_t fill_colour = 0;
    std::uint32_t image_width = 0;
    raster::Draw draw;
    draw.resolution = {static_cast<float>(width), static_cast<float>(height)};
    const raster::NoTextures textures;
    Scissor scissor;
    std::vector<Scissor> pushed_scissors;
    // The byte of the renderer's own commands while they are on, `extended_off` while not.
    std::uint32_t extended = extended_off;
    for (std::size_t i = 0; i + 1 < commands.size(); i += 2) {
        const std::uint32_t w0 = commands[i];
        const std::uint32_t w1 = commands[i + 1];
        const std::uint32_t op = w0 >> 24;
        const auto refuse = [&] {
            picture.refused = hex_command(w0, w1);
            return picture;
        };
        if (op == extended) {
            switch (w0 & 0xFFFFFF) {
            case Lumora::ExtendedCommands::NoOp:
            case extended_no_op_too:
                continue;
            // Placed by the rectangle's size and centre at the nearer edge of a wider window,
            // a rectangle keeps its place in the image itself: leaving it where it is.
            case Lumora::ExtendedCommands::RectAutoAlign: continue;
            case Lumora::ExtendedCommands::PushScissor: pushed_scissors.push_back(scissor); continue;
            case Lumora::ExtendedCommands::PopScissor:
                if (pushed_scissors.empty()) return refuse();
                scissor = pushed_scissors.back();
                pushed_scissors.pop_back();
                continue;
            case Lumora::ExtendedCommands::SetScissorAligned: {
                // The corners follow in the next command, 16 bits each; each x counts from its
                // origin (w1 bits 2-13 for the left, 14-25 for the right).
                if (i + 3 >= commands.size()) return refuse();
                const std::uint32_t c0 = commands[i + 2];
                const std::uint32_t c1 = commands[i + 3];
                i += 2;
                const auto from_origin = [image_width](std::uint32_t x, std::uint32_t origin) {
                    const std::int64_t at = x;
                    return origin >= no_origin ? at : at + (std::int64_t{image_width} * origin >> 8);
                };
                scissor = {from_origin(c0 >> 16, w1 >> 2 & 0xFFF), c0 & 0xFFFF, from_origin(c1 >> 16, w1 >> 14 & 0xFFF),
                           c1 & 0xFFFF};
                continue;
            }
            default: return refuse();
            }
        }
        switch (op) {
        case op_no_op:
            if ((w0 & 0xFFFFFF) != Lumora::ExtendedCommands::magic) continue;
            switch (w1 >> Lumora::ExtendedCommands::modeShift) {
            case Lumora::ExtendedCommands::Marker: continue;
            case Lumora::ExtendedCommands::Enable: extended = w1 & 0xFF; continue;
            case Lumora::ExtendedCommands::Disable: extended = extended_off; continue;
            case Lumora::ExtendedCommands::Call:
            case Lumora::ExtendedCommands::Branch: return refuse();
            default: continue;
            }
        case op_full_sync: extended = extended_off; continue;
        case 0xFF:
            image = w1 & 0x03FFFFFF;
            image_size = w0 >> 19 & 3u;
            image_width = (w0 & 0xFFF) + 1;
            continue;
        case 0xE2:
            draw.params.omL = (draw.params.omL & ~mode_mask(w0)) | (w1 & mode_mask(w0));
            continue;
        case 0xE3:
            draw.params.omH = (draw.params.omH & ~mode_mask(w0)) | (w1 & mode_mask(w0));
            continue;
        case 0xFC:
            draw.params.ccL = w0 & 0xFFFFFF;
            draw.params.ccH = w1;
            continue;
        case 0xF7: fill_colour = w1; continue;
        case 0xF8: set_colour(draw.rdp.fogColor, w1); continue;
        case 0xF9: set_colour(draw.rdp.blendColor, w1); continue;
        case 0xFA:
            set_colour(draw.rdp.primColor, w1);
            draw.rdp.primLOD[0] = static_cast<float>(w0 & 0xFF) / 256.0f;  // the RDP keeps it in 256ths
            continue;
        case 0xFB: set_colour(draw.rdp.envColor, w1); continue;
        case 0xED: scissor = {w0 >> 12 & 0xFFF, w0 & 0xFFF, w1 >> 12 & 0xFFF, w1 & 0xFFF}; continue;
        case 0xF6: break;
        default:
            if (!draws_nothing(op)) return refuse();
            continue;
        }

        // A rectangle: its corners in quarter pixels.
        const std::uint32_t cycle = draw.params.omH >> 20 & 3u;
        if (cycle == cycle_copy) return refuse();
        if (image != (colour_image & 0x03FFFFFF)) continue;
        if (image_size != 2) return refuse();
        // The fill cycle covers both corners, the others leave the lower right edges out; the
        // scissor leaves its own lower right edges out.
        const bool fill = cycle == cycle_fill;
        const auto first = [](std::int64_t quarters) { return quarters < 0 ? -(-quarters / 4) : (quarters + 3) / 4; };
        const auto end = [fill, first](std::int64_t quarters) { return fill ? quarters / 4 + 1 : first(quarters); };
        const std::int64_t x0 = std::max({first(w1 >> 12 & 0xFFF), first(scissor.ulx), std::int64_t{0}});
        const std::int64_t y0 = std::max({first(w1 & 0xFFF), first(scissor.uly), std::int64_t{0}});
        const std::int64_t x1 = std::min({end(w0 >> 12 & 0xFFF), first(scissor.lrx), static_cast<std::int64_t>(width)});
        const std::int64_t y1 = std::min({end(w0 & 0xFFF), first(scissor.lry), static_cast<std::int64_t>(height)});
        for (std::int64_t y = y0; y < y1; ++y) {
            for (std::int64_t x = x0; x < x1; ++x) {
                std::uint32_t& pixel = picture.pixels[static_cast<std::size_t>(y * width + x)];
                if (fill) {
                    pixel = rgba5551_to_rgb(static_cast<std::uint16_t>((x & 1) == 0 ? fill_colour >> 16 : fill_colour));
                    continue;
                }
                raster::Fragment fragment;
                fragment.x = static_cast<std::int32_t>(x);
                fragment.y = static_cast<std::int32_t>(y);
                const raster::PixelOutput out = raster::rasterPixel(draw, fragment, textures);
                if (out.discarded) continue;
                // What the image held, weighed by the blender's factor.
                const float k = out.blendFactor[3];
                std::uint32_t mixed = 0;
                for (int c = 0; c < 3; ++c) {
                    const float held = static_cast<float>(pixel >> (16 - 8 * c) & 0xFF) / 255.0f;
                    mixed |= channel_byte(std::clamp(out.colour[c], 0.0f, 1.0f) * k + held * (1.0f - k)) << (16 - 8 * c);
                }
                pixel = mixed;
            }
        }
    }
    return picture;
}

}  // namespace testkit
