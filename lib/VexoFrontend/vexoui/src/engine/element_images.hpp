#pragma once
// The textures of img elements: raster images through the render interface's load_texture, SVG
// documents rasterised at their drawn pixel size with the element's colour as currentColor.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "vexoui/engine/element.hpp"
#include "vexoui/engine/render_interface.hpp"

namespace vexoui::engine {

class ElementImages {
public:
    using Reporter = std::function<void(const std::string&)>;
    ElementImages(RenderInterface& render, Reporter reporter);
    ~ElementImages();
    ElementImages(const ElementImages&) = delete;
    ElementImages& operator=(const ElementImages&) = delete;

    // The texture to draw an img element with at a size in device pixels; nothing when it has none.
    std::optional<TextureHandle> texture_for(const Element& image, int device_width, int device_height);
    // Releases the textures of elements that were destroyed.
    void sweep();
    bool release_source(const std::string& source);

private:
    struct Entry {
        std::weak_ptr<const int> life;
        std::string source;  // as handed to load_texture, or the SVG's resolved path
        std::optional<TextureHandle> texture;
        bool failed = false;  // reported once; not retried until the source changes
        int svg_width = 0, svg_height = 0;
        Colour svg_colour;
    };
    void drop_texture(Entry& entry);
    bool load_raster(Entry& entry);
    bool load_svg(Entry& entry, const Element& image, int width, int height);

    RenderInterface& render_;
    Reporter report_;
    std::unordered_map<const Element*, Entry> entries_;
};

}  // namespace vexoui::engine
