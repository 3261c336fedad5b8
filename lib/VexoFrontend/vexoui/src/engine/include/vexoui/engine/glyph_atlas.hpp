#pragma once
// Glyph bitmaps packed into RGBA8 atlas pages (white, coverage in alpha). A page's texture is made
// through the render interface when the page has changed since its last upload; packing never moves
// a glyph, so a new page leaves every earlier quad valid.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "vexoui/engine/render_interface.hpp"

namespace vexoui::engine {

struct AtlasSlot {
    int page;
    int x, y, width, height;
};

class GlyphAtlas {
public:
    static constexpr int kPageSize = 512;

    GlyphAtlas();
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // Copies an 8-bit coverage bitmap (rows of `pitch` bytes) into a page; nothing for an empty or
    // oversized bitmap.
    std::optional<AtlasSlot> add(int width, int height, const std::uint8_t* coverage, int pitch);

    // Makes the textures of pages changed since the last upload, releasing their previous textures.
    void upload(RenderInterface& render);
    // Forgets every texture (the render interface is going away or was reset); pages keep their pixels.
    void release(RenderInterface& render);

    int page_count() const { return static_cast<int>(pages_.size()); }
    TextureHandle page_texture(int page) const;
    const std::uint8_t* page_pixels(int page) const;

private:
    struct Page;
    std::vector<std::unique_ptr<Page>> pages_;
};

}  // namespace vexoui::engine
