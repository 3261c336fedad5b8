#pragma once
// SVG documents rasterised with librsvg to an RGBA8 image of a given pixel size.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexoui/engine/property.hpp"
#include "vexoui/engine/rgba_image.hpp"

namespace vexoui::engine {

inline constexpr std::size_t kMaxSvgBytes = 4u << 20;
inline constexpr int kMaxSvgSide = 4096;

// The document scaled into width × height with 'currentColor' as `current_colour`. Nothing, with the
// reason in `error`, for damaged documents, empty or oversized sizes.
std::optional<RgbaImage> rasterise_svg(const std::vector<std::uint8_t>& document, int width, int height,
                                       Colour current_colour, std::string& error);

}  // namespace vexoui::engine
