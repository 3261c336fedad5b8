/*
 * Reads and writes 8-bit RGBA images through stb_image, and compares two images pixel by pixel.
 * Each decoding path checks the size in the file's header before decoding, then from_stb checks
 * the decoded size again, copies the pixels into an RgbaImage and frees stb's buffer.
 * compare_images returns the largest channel difference, the number of pixels over a tolerance,
 * and a map that shows where they are.
 */
#include "vexoui/engine/rgba_image.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace vexoui::engine {

namespace {

constexpr int kMaxImageSide = 16384;

// Frees the stb buffer on every non-null path, and returns nullopt when the size is zero or too
// large. Both callers ask stb for four channels.
std::optional<RgbaImage> from_stb(std::uint8_t* data, int width, int height) {
    if (!data) return std::nullopt;
    std::optional<RgbaImage> image;
    if (width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide) {
        image.emplace(width, height);
        std::copy_n(data, image->pixels.size(), image->pixels.begin());
    }
    stbi_image_free(data);
    return image;
}

}  // namespace

bool write_png(const RgbaImage& image, const std::string& path) {
    if (image.width <= 0 || image.height <= 0) return false;
    // Rows are packed tightly at width*4 bytes. Returns false for an empty image or a failed
    // write.
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4) != 0;
}

std::optional<RgbaImage> read_png(const std::string& path) {
    int width = 0, height = 0, channels = 0;
    // Reading the header first rejects images that are too large before any pixel memory is
    // allocated.
    if (!stbi_info(path.c_str(), &width, &height, &channels) || width > kMaxImageSide || height > kMaxImageSide)
        return std::nullopt;
    return from_stb(stbi_load(path.c_str(), &width, &height, &channels, 4), width, height);
}

std::optional<RgbaImage> decode_image(const std::uint8_t* bytes, std::size_t size) {
    // stb takes the length as an int, so larger buffers are rejected.
    if (!bytes || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    int width = 0, height = 0, channels = 0;
    auto length = static_cast<int>(size);
    if (!stbi_info_from_memory(bytes, length, &width, &height, &channels) || width > kMaxImageSide || height > kMaxImageSide)
        return std::nullopt;
    return from_stb(stbi_load_from_memory(bytes, length, &width, &height, &channels, 4), width, height);
}

// When the sizes differ, only same_size is set. Otherwise each pixel is scored by its worst
// channel difference, alpha included. Example: (100,0,0,255) against (90,0,0,255) with tolerance 8
// scores 10, so the pixel is painted red and counted. Pixels within tolerance show the expected
// colour at one third brightness, and every map pixel is opaque.
ImageDifference compare_images(const RgbaImage& actual, const RgbaImage& expected, int tolerance) {
    ImageDifference result;
    result.same_size = actual.width == expected.width && actual.height == expected.height;
    if (!result.same_size) return result;
    result.map = RgbaImage(expected.width, expected.height);
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const std::uint8_t* a = actual.at(x, y);
            const std::uint8_t* e = expected.at(x, y);
            int worst = 0;
            for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(a[c] - e[c]));
            result.max_channel_difference = std::max(result.max_channel_difference, worst);
            std::uint8_t* m = result.map.at(x, y);
            if (worst > tolerance) {
                ++result.pixels_over_tolerance;
                m[0] = 255, m[1] = 0, m[2] = 0;
            } else {
                m[0] = static_cast<std::uint8_t>(e[0] / 3), m[1] = static_cast<std::uint8_t>(e[1] / 3),
                m[2] = static_cast<std::uint8_t>(e[2] / 3);
            }
            m[3] = 255;
        }
    return result;
}

}  // namespace vexoui::engine
