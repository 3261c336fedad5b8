#include "testkit/rectangle_picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "testkit/raster_reference.hpp"

namespace testkit {

namespace {

// Commands that set state the picture does not read, or load data without drawing: no
// operation, matrices, vertices, the geometry mode, moves, syncs, the depth image, tiles and
// textures while nothing samples them.
bool draws_nothing(std::uint32_t op) {
    switch (op) {
    case 0x00: case 0x01: case 0xD7: case 0xD8: case 0xD9: case 0xDA: case 0xDB: case 0xDC:
    case 0xE0: case 0xE6: case 0xE7: case 0xE8: case 0xE9: case 0xEE:
    case 0xF0: case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xFD: case 0xFE:
        return true;
    default:
        return false;
    }
}

constexpr std::uint32_t cycle_copy = 2;
constexpr std::uint32_t cycle_fill = 3;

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
    raster::Draw draw;
    draw.resolution = {static_cast<float>(width), static_cast<float>(height)};
    const raster::NoTextures textures;
    // The scissor in quarter pixels: upper left inclusive, lower right exclusive.
    std::uint32_t scissor[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i + 1 < commands.size(); i += 2) {
        const std::uint32_t w0 = commands[i];
        const std::uint32_t w1 = commands[i + 1];
        const std::uint32_t op = w0 >> 24;
        const auto refuse = [&] {
            picture.refused = hex_command(w0, w1);
            return picture;
        };
        switch (op) {
        case 0xFF:
            image = w1 & 0x03FFFFFF;
            image_size = w0 >> 19 & 3u;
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
            draw.rdp.primLOD[0] = static_cast<float>(w0 & 0xFF) / 255.0f;
            continue;
        case 0xFB: set_colour(draw.rdp.envColor, w1); continue;
        case 0xED:
            scissor[0] = w0 >> 12 & 0xFFF;
            scissor[1] = w0 & 0xFFF;
            scissor[2] = w1 >> 12 & 0xFFF;
            scissor[3] = w1 & 0xFFF;
            continue;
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
        const auto first = [](std::uint32_t quarters) { return static_cast<std::int64_t>((quarters + 3) / 4); };
        const auto end = [fill](std::uint32_t quarters) {
            return static_cast<std::int64_t>(fill ? quarters / 4 + 1 : (quarters + 3) / 4);
        };
        const std::int64_t x0 = std::max(first(w1 >> 12 & 0xFFF), first(scissor[0]));
        const std::int64_t y0 = std::max(first(w1 & 0xFFF), first(scissor[1]));
        const std::int64_t x1 = std::min({end(w0 >> 12 & 0xFFF), first(scissor[2]), static_cast<std::int64_t>(width)});
        const std::int64_t y1 = std::min({end(w0 & 0xFFF), first(scissor[3]), static_cast<std::int64_t>(height)});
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
