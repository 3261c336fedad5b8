#pragma once
// The reference back end of the render interface: draws into an RGBA8 image on the CPU with the same
// contract as the GPU pipeline (vertex colour times a bilinearly sampled, clamped texture; colour
// blended as source × source alpha + destination × (1 − source alpha), alpha as source + destination ×
// (1 − source alpha); scissor; transform then the frame's orthographic projection).

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "vexoui/engine/render_interface.hpp"
#include "vexoui/engine/rgba_image.hpp"

namespace vexoui::engine {

class SoftwareRenderer : public RenderInterface {
public:
    SoftwareRenderer(int width, int height);

    // Clears the target, the scissor and the transform for a new frame.
    void begin_frame(std::uint8_t red = 0, std::uint8_t green = 0, std::uint8_t blue = 0, std::uint8_t alpha = 0);
    // The same, with the target starting as a copy of `background` (of the target's size), as a
    // layer drawn over a picture that is already there.
    void begin_frame(const RgbaImage& background);
    const RgbaImage& image() const { return target_; }

    // Images handed over under a source name, from any thread; the first one queued under a name stays.
    void queue_image_from_bytes(const std::string& source, std::vector<std::uint8_t> file_bytes);
    void queue_image_from_rgba32(const std::string& source, std::vector<std::uint8_t> pixels, int width, int height);

    void render_geometry(const Vertex* vertices, int vertex_count, const std::uint32_t* indices, int index_count,
                         TextureHandle texture, float translate_x, float translate_y) override;
    void enable_scissor_region(bool enable) override { scissor_enabled_ = enable; }
    void set_scissor_region(int x, int y, int width, int height) override { scissor_ = {x, y, width, height}; }
    // A queued source, else a file path; a file that is not there gives the transparent texture.
    bool load_texture(TextureHandle& handle, int& width, int& height, const std::string& source) override;
    bool generate_texture(TextureHandle& handle, const std::uint8_t* rgba, int width, int height) override;
    void release_texture(TextureHandle handle) override;
    void set_transform(const Matrix4* transform) override;

    std::size_t live_textures() const { return textures_.size(); }

private:
    struct Queued {
        int kind;  // 0 file bytes, 1 RGBA8 pixels
        int width, height;
        std::vector<std::uint8_t> bytes;
    };
    struct Rect {
        int x, y, width, height;
    };
    void drain_queue();
    const RgbaImage& texture(TextureHandle handle);
    void draw_triangle(const Vertex* const corners[3], const float px[3], const float py[3], const RgbaImage& texture);

    RgbaImage target_;
    Matrix4 mvp_;
    Matrix4 projection_;
    bool scissor_enabled_ = false;
    Rect scissor_{0, 0, 0, 0};
    std::unordered_map<TextureHandle, RgbaImage> textures_;
    TextureHandle next_texture_ = 2;
    std::mutex queue_mutex_;
    std::vector<std::pair<std::string, Queued>> queue_;
    std::map<std::string, Queued> images_;
    RgbaImage white_, transparent_;
};

}  // namespace vexoui::engine
