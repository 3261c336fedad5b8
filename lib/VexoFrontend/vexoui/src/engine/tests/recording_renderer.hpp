#pragma once
// A software renderer that also records the texture traffic, for tests of who makes and frees textures.

#include <map>
#include <string>
#include <vector>

#include "vexoui/engine/software_renderer.hpp"

namespace vexoui::engine::testing {

class RecordingRenderer : public SoftwareRenderer {
public:
    using SoftwareRenderer::SoftwareRenderer;

    int generated = 0;
    std::vector<std::string> loaded;              // sources, in order
    std::map<TextureHandle, int> released;        // how often each handle was released
    std::map<TextureHandle, std::string> source;  // the source a loaded handle came from
    int draws = 0;

    bool load_texture(TextureHandle& handle, int& width, int& height, const std::string& name) override;
    bool generate_texture(TextureHandle& handle, const std::uint8_t* rgba, int width, int height) override;
    void release_texture(TextureHandle handle) override;
    void render_geometry(const Vertex* vertices, int vertex_count, const std::uint32_t* indices, int index_count,
                         TextureHandle texture, float translate_x, float translate_y) override;
};

}  // namespace vexoui::engine::testing
