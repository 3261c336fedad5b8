/*
 * Keeps one texture entry per img element, keyed by the element's address, and hands back the
 * texture to draw it with. texture_for resolves the element's src and reloads when the source
 * changes, or for an SVG when its pixel size or colour changes. It also remembers failures, so
 * each one is reported once. Each entry holds a weak life token of its element: sweep drops
 * entries whose element is gone, release_source drops one source's textures so they reload on the
 * next request, and the destructor releases everything still held.
 */
#include "element_images.hpp"

#include <algorithm>
#include <fstream>

#include "vexoui/engine/document.hpp"
#include "vexoui/engine/svg_rasteriser.hpp"

namespace vexoui::engine {

namespace {

// Sources with this prefix go to the renderer exactly as written and are never treated as SVG.
constexpr std::string_view kQueuedPrefix = "?/";

bool is_svg(std::string_view source) {
    if (source.size() < 4) return false;
    auto tail = source.substr(source.size() - 4);
    // Only the source side is lowercased, so ".SVG" and ".Svg" match the lowercase literal as
    // well.
    return std::equal(tail.begin(), tail.end(), ".svg", [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

// The source name an img element's "src" stands for: queued names as written, others against the
// document's folder. Nothing when the path leaves that folder.
std::optional<std::string> source_of(const Element& image) {
    auto src = image.get_attribute("src");
    if (!src || src->empty()) return std::nullopt;
    if (src->starts_with(kQueuedPrefix)) return *src;
    const Document* document = image.owner_document();
    return document ? document->resolve_source(*src) : std::nullopt;
}

std::optional<std::vector<std::uint8_t>> read_file(const std::string& path, std::size_t limit) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return std::nullopt;
    // The file is opened at its end, so tellg gives its size, and a file over the limit is refused
    // before any byte is read.
    auto size = static_cast<std::uintmax_t>(file.tellg());
    if (size > limit) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) return std::nullopt;
    return bytes;
}

}  // namespace

ElementImages::ElementImages(RenderInterface& render, Reporter reporter) : render_(render), report_(std::move(reporter)) {}

ElementImages::~ElementImages() {
    for (auto& [element, entry] : entries_) drop_texture(entry);
}

void ElementImages::drop_texture(Entry& entry) {
    // The white and transparent handles are not released to the renderer; the entry only forgets
    // them.
    if (entry.texture && *entry.texture != kWhiteTexture && *entry.texture != kTransparentTexture)
        render_.release_texture(*entry.texture);
    entry.texture.reset();
}

void ElementImages::sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // An expired token means the element was destroyed, so its texture is released and its
        // entry removed.
        if (it->second.life.expired()) {
            drop_texture(it->second);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

bool ElementImages::release_source(const std::string& source) {
    bool released = false;
    for (auto& [element, entry] : entries_) {
        if (entry.source != source || !entry.texture) continue;
        drop_texture(entry);
        // Clearing the failed flag lets the next texture_for call load this source again.
        entry.failed = false;
        released = true;
    }
    return released;
}

bool ElementImages::load_raster(Entry& entry) {
    TextureHandle handle = kTransparentTexture;
    int width = 0, height = 0;
    if (!render_.load_texture(handle, width, height, entry.source)) {
        report_("image could not be decoded: " + entry.source);
        return false;
    }
    entry.texture = handle;
    return true;
}

bool ElementImages::load_svg(Entry& entry, const Element& image, int width, int height) {
    auto bytes = read_file(entry.source, kMaxSvgBytes);
    if (!bytes) {
        report_("SVG missing or too large: " + entry.source);
        return false;
    }
    std::string error;
    Colour colour = image.computed().colour;
    auto pixels = rasterise_svg(*bytes, width, height, colour, error);
    if (!pixels) {
        report_("SVG not drawn (" + error + "): " + entry.source);
        return false;
    }
    TextureHandle handle = kTransparentTexture;
    // A failure here is not reported, but the caller still marks the entry failed.
    if (!render_.generate_texture(handle, pixels->pixels.data(), width, height)) return false;
    entry.texture = handle;
    entry.svg_width = width, entry.svg_height = height, entry.svg_colour = colour;
    return true;
}

std::optional<TextureHandle> ElementImages::texture_for(const Element& image, int width, int height) {
    auto source = source_of(image);
    // The first request for an element creates a default entry. The life token is refreshed on
    // every call, since an address may now belong to a different element.
    Entry& entry = entries_[&image];
    entry.life = image.life();
    if (!source) {
        drop_texture(entry);
        entry.source.clear();
        return std::nullopt;
    }
    if (entry.source != *source) {
        drop_texture(entry);
        entry.source = *source;
        entry.failed = false;
    }
    // Queued names are never rasterised, even when they end in ".svg".
    bool svg = !source->starts_with(kQueuedPrefix) && is_svg(*source);
    // Zero or negative sizes are treated as 1, so a 0×0 request is drawn at 1×1.
    width = std::max(width, 1), height = std::max(height, 1);
    // An SVG is drawn again when its pixel size or its colour changes.
    if (svg && entry.texture &&
        (entry.svg_width != width || entry.svg_height != height || !(entry.svg_colour == image.computed().colour))) {
        drop_texture(entry);
        entry.failed = false;
    }
    // A failed load leaves failed set, so later calls return nothing and report nothing until the
    // source changes.
    if (!entry.texture && !entry.failed) entry.failed = !(svg ? load_svg(entry, image, width, height) : load_raster(entry));
    return entry.texture;
}

}  // namespace vexoui::engine
