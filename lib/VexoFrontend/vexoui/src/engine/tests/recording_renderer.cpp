/*
 * Counts or logs each texture and draw call before forwarding it to SoftwareRenderer, so tests can
 * check which textures are created, loaded and released while real pixels are still produced.
 */
#include "recording_renderer.hpp"

namespace vexoui::engine::testing {

// The name is logged before the base call, so failed loads appear in loaded too; only a successful
// load records its handle's source.
bool RecordingRenderer::load_texture(TextureHandle& handle, int& width, int& height, const std::string& name) {
    loaded.push_back(name);
    bool ok = SoftwareRenderer::load_texture(handle, width, height, name);
    if (ok) source[handle] = name;
    return ok;
}

bool RecordingRenderer::generate_texture(TextureHandle& handle, const std::uint8_t* rgba, int width, int height) {
    ++generated;
    return SoftwareRenderer::generate_texture(handle, rgba, width, height);
}

void RecordingRenderer::release_texture(TextureHandle handle) {
    ++released[handle];
    SoftwareRenderer::release_texture(handle);
}

void RecordingRenderer::render_geometry(const Vertex* vertices, int vertex_count, const std::uint32_t* indices,
                                        int index_count, TextureHandle texture, float translate_x, float translate_y) {
    ++draws;
    SoftwareRenderer::render_geometry(vertices, vertex_count, indices, index_count, texture, translate_x, translate_y);
}

}  // namespace vexoui::engine::testing
