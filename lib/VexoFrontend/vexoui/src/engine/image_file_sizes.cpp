/*
 * Reports the intrinsic pixel size of image files and caches each answer by path. SVG files,
 * recognised by their extension, are measured through librsvg; other files are probed with
 * stb_image's header reader.
 */
#include "vexoui/engine/image_file_sizes.hpp"

#include <fstream>
#include <iterator>

#include <librsvg/rsvg.h>
#include <stb/stb_image.h>

#include "vexoui/engine/svg_rasteriser.hpp"

namespace vexoui::engine {

namespace {

std::optional<ImageSize> svg_size(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    // A file that cannot be opened or exceeds kMaxSvgBytes gives no size, and nothing is parsed.
    if (!file || static_cast<std::uintmax_t>(file.tellg()) > kMaxSvgBytes) return std::nullopt;
    file.seekg(0);
    std::string bytes((std::istreambuf_iterator<char>(file)), {});
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), nullptr);
    if (!handle) return std::nullopt;
    double width = 0, height = 0;
    std::optional<ImageSize> size;
    // The pixel size is used when librsvg can give one; otherwise the viewBox dimensions stand in,
    // and with neither the result stays empty.
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) && width > 0 && height > 0) {
        size = ImageSize{static_cast<float>(width), static_cast<float>(height)};
    } else {
        gboolean has_width, has_height, has_viewbox;
        RsvgLength w, h;
        RsvgRectangle viewbox;
        rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &w, &has_height, &h, &has_viewbox, &viewbox);
        if (has_viewbox && viewbox.width > 0 && viewbox.height > 0)
            size = ImageSize{static_cast<float>(viewbox.width), static_cast<float>(viewbox.height)};
    }
    // Once created, the handle is released on every path.
    g_object_unref(handle);
    return size;
}

bool ends_with_svg(const std::string& path) {
    // Case-insensitive check on the last four characters, so "icon.SVG" counts.
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (auto& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".svg";
}

}  // namespace

std::optional<ImageSize> ImageFileSizes::image_size(const std::string& path) {
    // Missing sizes are cached too, so a missing or unreadable file is probed only once; keys are
    // the path text exactly as given.
    if (auto it = sizes_.find(path); it != sizes_.end()) return it->second;
    std::optional<ImageSize> size;
    if (ends_with_svg(path)) {
        size = svg_size(path);
    } else {
        int width = 0, height = 0, channels = 0;
        // stbi_info reads only the header, so the pixels are never decoded.
        if (stbi_info(path.c_str(), &width, &height, &channels) && width > 0 && height > 0)
            size = ImageSize{static_cast<float>(width), static_cast<float>(height)};
    }
    return sizes_[path] = size;
}

}  // namespace vexoui::engine
