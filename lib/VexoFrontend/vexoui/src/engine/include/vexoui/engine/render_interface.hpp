#pragma once
// The drawing contract between the engine and a graphics back end: indexed triangle lists of 20-byte
// vertices with a texture and a translation, a scissor rectangle, a transform, and textures loaded by
// source name or made from RGBA8 pixels.

#include <array>
#include <cstdint>
#include <string>

namespace vexoui::engine {

struct Vertex {
    float x, y;
    std::uint8_t red, green, blue, alpha;
    float u, v;
};
static_assert(sizeof(Vertex) == 20, "vertices are 20 bytes: position, RGBA8 colour, texture coordinate");

using TextureHandle = std::uint64_t;
// Always available: a 1x1 opaque white texture (untextured geometry) and a 1x1 transparent one.
inline constexpr TextureHandle kWhiteTexture = 0;
inline constexpr TextureHandle kTransparentTexture = 1;

// 4x4, row-major, applied to row vectors: a point (x, y, 0, 1) times the matrix.
using Matrix4 = std::array<float, 16>;
Matrix4 identity_matrix();
Matrix4 multiply(const Matrix4& first, const Matrix4& then);
// The frame's orthographic projection: pixel (0, 0) to (-1, 1) and (width, height) to (1, -1).
Matrix4 projection_matrix(int width, int height);

class RenderInterface {
public:
    virtual ~RenderInterface() = default;
    virtual void render_geometry(const Vertex* vertices, int vertex_count, const std::uint32_t* indices,
                                 int index_count, TextureHandle texture, float translate_x, float translate_y) = 0;
    virtual void enable_scissor_region(bool enable) = 0;
    virtual void set_scissor_region(int x, int y, int width, int height) = 0;
    // A source never provided gives the transparent texture, 1x1, and succeeds; an undecodable one fails.
    virtual bool load_texture(TextureHandle& handle, int& width, int& height, const std::string& source) = 0;
    // An empty size gives the white texture and succeeds.
    virtual bool generate_texture(TextureHandle& handle, const std::uint8_t* rgba, int width, int height) = 0;
    // The two built-in textures stay; an unknown or already released handle is ignored.
    virtual void release_texture(TextureHandle handle) = 0;
    // Null for none (identity).
    virtual void set_transform(const Matrix4* transform) = 0;
};

}  // namespace vexoui::engine
