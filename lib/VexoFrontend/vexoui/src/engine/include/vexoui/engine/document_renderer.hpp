#pragma once
// Draws documents through a render interface, one document per call: backgrounds, borders with
// per-side widths and colours, rounded corners, opacity, transforms, overflow clipped by the scissor,
// text as glyph quads from the atlas, images and SVG icons. It owns the textures it makes: an
// element's are released when the element goes, and a source can be released everywhere.

#include <functional>
#include <memory>
#include <string>

#include "vexoui/engine/document.hpp"
#include "vexoui/engine/font_engine.hpp"
#include "vexoui/engine/render_interface.hpp"

namespace vexoui::engine {

class DocumentRenderer {
public:
    using Reporter = std::function<void(const std::string& message)>;
    // Damaged images and SVGs go to the reporter (standard error when none is given).
    DocumentRenderer(RenderInterface& render, FontEngine& fonts, Reporter reporter = {});
    ~DocumentRenderer();
    DocumentRenderer(const DocumentRenderer&) = delete;
    DocumentRenderer& operator=(const DocumentRenderer&) = delete;

    // Hidden documents draw nothing.
    void render(const Document& document);

    // Releases the textures made from a source (an image's source name as given to load_texture, or an
    // SVG's resolved path); they are made again when next drawn. True when one was released.
    bool release_source(const std::string& source);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// release_source on every live renderer; true when any released a texture.
bool release_image_source(const std::string& source);

}  // namespace vexoui::engine
