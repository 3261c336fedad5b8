#pragma once
// RGBA8 images in memory: PNG reading and writing, and the difference between two images.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexoui::engine {

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, 4 bytes a pixel, straight alpha

    RgbaImage() = default;
    RgbaImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0) {}
    std::uint8_t* at(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4; }
    const std::uint8_t* at(int x, int y) const {
        return pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    }
};

bool write_png(const RgbaImage& image, const std::string& path);
std::optional<RgbaImage> read_png(const std::string& path);
// Any image file stb_image decodes (PNG among them), as RGBA8; nothing for damaged or oversized data.
std::optional<RgbaImage> decode_image(const std::uint8_t* bytes, std::size_t size);

struct ImageDifference {
    bool same_size = false;
    int max_channel_difference = 0;
    std::size_t pixels_over_tolerance = 0;
    // Where two images differ by more than the tolerance: red there, the expected image dimmed elsewhere.
    RgbaImage map;
};
ImageDifference compare_images(const RgbaImage& actual, const RgbaImage& expected, int tolerance);

}  // namespace vexoui::engine
