/*
 * Packs glyph coverage bitmaps into square RGBA pages with the stb rectangle packer and turns
 * changed pages into render textures. add writes coverage into the alpha channel of the first page
 * with room and opens a new page when none has room. upload must run before the returned slots can
 * show on a texture, and release drops the textures so the next upload recreates them.
 */
#include "vexoui/engine/glyph_atlas.hpp"

#include <stb/stb_rect_pack.h>

namespace vexoui::engine {

struct GlyphAtlas::Page {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(std::size_t{kPageSize} * kPageSize * 4, 0);
    stbrp_context packer{};
    // One packer node per pixel column of the page width.
    std::vector<stbrp_node> nodes = std::vector<stbrp_node>(kPageSize);
    std::optional<TextureHandle> texture;
    bool dirty = true;

    Page() {
        // Colour channels start white and alpha starts at 0, so a texel's alpha is the glyph's
        // coverage and the quad's vertex colour supplies the tint.
        for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
        stbrp_init_target(&packer, kPageSize, kPageSize, nodes.data(), static_cast<int>(nodes.size()));
    }
};

GlyphAtlas::GlyphAtlas() = default;
GlyphAtlas::~GlyphAtlas() = default;

std::optional<AtlasSlot> GlyphAtlas::add(int width, int height, const std::uint8_t* coverage, int pitch) {
    constexpr int kPadding = 1;  // keeps bilinear sampling from reaching a neighbour
    // Sizes that could not fit even an empty page are refused here, so a fresh page always packs.
    if (width <= 0 || height <= 0 || width + kPadding > kPageSize || height + kPadding > kPageSize) return std::nullopt;
    stbrp_rect rect{};
    // Padding is reserved on the right and bottom only and is never written, so it keeps the alpha
    // 0 of a new page; a 10×12 glyph takes 11×13.
    rect.w = width + kPadding;
    rect.h = height + kPadding;
    int page_index = -1;
    for (std::size_t i = 0; i < pages_.size() && page_index < 0; ++i)
        if (stbrp_pack_rects(&pages_[i]->packer, &rect, 1) && rect.was_packed) page_index = static_cast<int>(i);
    if (page_index < 0) {
        pages_.push_back(std::make_unique<Page>());
        if (!stbrp_pack_rects(&pages_.back()->packer, &rect, 1) || !rect.was_packed) return std::nullopt;
        page_index = static_cast<int>(pages_.size()) - 1;
    }
    Page& page = *pages_[static_cast<std::size_t>(page_index)];
    // pitch is the source's row stride in bytes and may exceed width.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            page.pixels[(static_cast<std::size_t>(rect.y + row) * kPageSize + static_cast<std::size_t>(rect.x + column)) * 4 + 3] =
                coverage[static_cast<std::ptrdiff_t>(row) * pitch + column];
    page.dirty = true;
    // The slot reports the unpadded size.
    return AtlasSlot{page_index, rect.x, rect.y, width, height};
}

void GlyphAtlas::upload(RenderInterface& render) {
    for (auto& page : pages_) {
        if (!page->dirty) continue;
        // The whole page is uploaded again as a new texture rather than patched.
        if (page->texture) render.release_texture(*page->texture);
        page->texture.reset();
        TextureHandle handle = kTransparentTexture;
        if (render.generate_texture(handle, page->pixels.data(), kPageSize, kPageSize)) page->texture = handle;
        // The flag is cleared even when generation failed; the page then draws as transparent
        // until a later add marks it dirty again.
        page->dirty = false;
    }
}

void GlyphAtlas::release(RenderInterface& render) {
    for (auto& page : pages_) {
        if (page->texture) render.release_texture(*page->texture);
        page->texture.reset();
        // The pixels stay in memory, so the next upload rebuilds every page.
        page->dirty = true;
    }
}

TextureHandle GlyphAtlas::page_texture(int page) const {
    if (page < 0 || page >= page_count()) return kTransparentTexture;
    return pages_[static_cast<std::size_t>(page)]->texture.value_or(kTransparentTexture);
}

const std::uint8_t* GlyphAtlas::page_pixels(int page) const {
    if (page < 0 || page >= page_count()) return nullptr;
    return pages_[static_cast<std::size_t>(page)]->pixels.data();
}

}  // namespace vexoui::engine
