#pragma once
// Intrinsic sizes of image files for layout: raster images from their headers, SVG documents from
// their width, height or view box. Unreadable files have no size.

#include <map>
#include <optional>
#include <string>

#include "vexoui/engine/text_measurer.hpp"

namespace vexoui::engine {

class ImageFileSizes : public ImageSizeSource {
public:
    std::optional<ImageSize> image_size(const std::string& resolved_source) override;
    // Forgets what was read, for files that changed.
    void clear() { sizes_.clear(); }

private:
    std::map<std::string, std::optional<ImageSize>> sizes_;
};

}  // namespace vexoui::engine
