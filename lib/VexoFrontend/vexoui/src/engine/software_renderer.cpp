/*
 * Rasterises the engine's textured, vertex-coloured triangles into an RGBA image in memory. Images
 * can be queued from other threads, either as encoded file bytes or as raw RGBA pixels, under
 * queue_mutex_. load_texture drains that queue into images_ and decodes on demand, and falls back
 * to reading the source as a file path. render_geometry projects vertices through mvp_, which is
 * either the projection alone or a set transform times the projection. draw_triangle then fills
 * each triangle within the optional scissor, interpolating colour and texture coordinates and
 * blending source-over. kWhiteTexture samples a 1x1 white image, and unknown handles sample a
 * transparent one.
 */
#include "vexoui/engine/software_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace vexoui::engine {

namespace {

// Files larger than 64 MiB are rejected by load_texture before being read.
constexpr std::uintmax_t kMaxImageFileBytes = 64u << 20;

struct Colour4 {
    float r, g, b, a;
};

Colour4 sample_bilinear(const RgbaImage& texture, float u, float v) {
    // Texel centres lie at half-texel offsets, so coordinates are shifted by half a texel before
    // splitting into whole and fractional parts. For example, width 4 and u 0.5 give x 1.5, which
    // blends texels 1 and 2 equally. Non-finite coordinates sample the corner texel.
    float x = u * static_cast<float>(texture.width) - 0.5f, y = v * static_cast<float>(texture.height) - 0.5f;
    if (!std::isfinite(x) || !std::isfinite(y)) x = y = 0;
    float fx = std::floor(x), fy = std::floor(y);
    float tx = x - fx, ty = y - fy;
    auto clamp_x = [&](float value) { return std::clamp(static_cast<int>(value), 0, texture.width - 1); };
    auto clamp_y = [&](float value) { return std::clamp(static_cast<int>(value), 0, texture.height - 1); };
    // Clamping the float to [-1, 1e6] keeps the int conversion in range. clamp_x and clamp_y then
    // pin neighbours to the edge texel, so sampling clamps at the borders rather than wrapping.
    int x0 = clamp_x(std::clamp(fx, -1.f, 1e6f)), x1 = clamp_x(std::clamp(fx + 1, -1.f, 1e6f));
    int y0 = clamp_y(std::clamp(fy, -1.f, 1e6f)), y1 = clamp_y(std::clamp(fy + 1, -1.f, 1e6f));
    const std::uint8_t* p00 = texture.at(x0, y0);
    const std::uint8_t* p10 = texture.at(x1, y0);
    const std::uint8_t* p01 = texture.at(x0, y1);
    const std::uint8_t* p11 = texture.at(x1, y1);
    float out[4];
    for (int c = 0; c < 4; ++c) {
        // Each channel is interpolated along x on both rows, then along y, and scaled from bytes
        // to 0..1.
        float top = p00[c] + (p10[c] - p00[c]) * tx;
        float bottom = p01[c] + (p11[c] - p01[c]) * tx;
        out[c] = (top + (bottom - top) * ty) / 255.f;
    }
    return {out[0], out[1], out[2], out[3]};
}

// Clamps to 0..1 and rounds to the nearest byte, so 0.5 becomes 128.
std::uint8_t to_byte(float value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.f, 1.f) * 255.f)); }

// A 1x1 image with every channel set to value. It backs the white and transparent fallback
// textures.
RgbaImage solid(std::uint8_t value) {
    RgbaImage image(1, 1);
    std::fill(image.pixels.begin(), image.pixels.end(), value);
    return image;
}

// Top and left edges own the pixels whose centres lie exactly on them, so that triangles sharing an
// edge never blend a pixel twice.
bool owns(float w, float edge_x, float edge_y) { return w > 0 || (w == 0 && (edge_y > 0 || (edge_y == 0 && edge_x < 0))); }

// Which side of the edge a to b the point lies on, times the edge's length. Evaluated from the same
// endpoint whichever way the edge runs, so that two triangles sharing an edge get exactly opposite
// values and a point on it belongs to exactly one of them.
float edge_function(float ax, float ay, float bx, float by, float px, float py) {
    if (ax < bx || (ax == bx && ay < by)) return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    return -((ax - bx) * (py - by) - (ay - by) * (px - bx));
}

}  // namespace

// The target is at least 1x1 even for zero or negative sizes, and the projection maps that pixel
// space.
SoftwareRenderer::SoftwareRenderer(int width, int height)
    : target_(std::max(width, 1), std::max(height, 1)),
      projection_(projection_matrix(target_.width, target_.height)),
      white_(solid(255)),
      transparent_(solid(0)) {
    mvp_ = projection_;
}

// Clears every pixel to the given colour and resets per-frame state: the scissor is turned off and
// any transform from the last frame is dropped.
void SoftwareRenderer::begin_frame(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha) {
    for (std::size_t i = 0; i < target_.pixels.size(); i += 4) {
        target_.pixels[i] = red, target_.pixels[i + 1] = green, target_.pixels[i + 2] = blue, target_.pixels[i + 3] = alpha;
    }
    scissor_enabled_ = false;
    mvp_ = projection_;
}

void SoftwareRenderer::begin_frame(const RgbaImage& background) {
    // Clears with the other overload's default arguments, then copies the background only when its
    // size matches the target exactly; otherwise the cleared colour stays.
    begin_frame();
    if (background.pixels.size() == target_.pixels.size()) target_.pixels = background.pixels;
}

void SoftwareRenderer::queue_image_from_bytes(const std::string& source, std::vector<std::uint8_t> file_bytes) {
    std::lock_guard lock(queue_mutex_);
    // Kind 0 marks encoded bytes with no size. Kind 1 marks raw RGBA pixels with their width and
    // height.
    queue_.push_back({source, {0, 0, 0, std::move(file_bytes)}});
}

void SoftwareRenderer::queue_image_from_rgba32(const std::string& source, std::vector<std::uint8_t> pixels, int width,
                                               int height) {
    std::lock_guard lock(queue_mutex_);
    queue_.push_back({source, {1, width, height, std::move(pixels)}});
}

void SoftwareRenderer::drain_queue() {
    std::lock_guard lock(queue_mutex_);
    // emplace leaves an existing entry in place, so a source already in images_ keeps its earlier
    // image.
    for (auto& [source, image] : queue_) images_.emplace(source, std::move(image));
    queue_.clear();
}

bool SoftwareRenderer::load_texture(TextureHandle& handle, int& width, int& height, const std::string& source) {
    drain_queue();
    std::optional<RgbaImage> decoded;
    // Queued images take precedence over the file system. Their bytes stay in images_, so each
    // later load of the same source decodes them again.
    if (auto it = images_.find(source); it != images_.end()) {
        const Queued& image = it->second;
        if (image.kind == 0) {
            decoded = decode_image(image.bytes.data(), image.bytes.size());
        } else if (image.kind == 1 && image.width > 0 && image.height > 0 &&
                   image.bytes.size() >= std::size_t(image.width) * std::size_t(image.height) * 4) {
            decoded.emplace(image.width, image.height);
            std::copy_n(image.bytes.begin(), decoded->pixels.size(), decoded->pixels.begin());
        }
    } else {
        std::ifstream file(source, std::ios::binary | std::ios::ate);
        if (!file) {
            // A source that is neither queued nor openable counts as loaded and gets the 1x1
            // transparent texture, so it draws nothing. An oversize file, a failed read or a
            // failed decode returns false.
            handle = kTransparentTexture, width = height = 1;
            return true;
        }
        // The file was opened at its end, so tellg gives its size; the code then seeks back to
        // read it.
        auto size = static_cast<std::uintmax_t>(file.tellg());
        if (size > kMaxImageFileBytes) return false;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        file.seekg(0);
        file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (file) decoded = decode_image(bytes.data(), bytes.size());
    }
    if (!decoded) return false;
    width = decoded->width, height = decoded->height;
    // Handles are handed out in increasing order from next_texture_ and are never reused.
    handle = next_texture_++;
    textures_.emplace(handle, std::move(*decoded));
    return true;
}

bool SoftwareRenderer::generate_texture(TextureHandle& handle, const std::uint8_t* rgba, int width, int height) {
    // An empty size gets the shared white texture instead of a new one. Otherwise rgba must hold
    // width*height*4 bytes.
    if (width <= 0 || height <= 0) {
        handle = kWhiteTexture;
        return true;
    }
    RgbaImage image(width, height);
    std::copy_n(rgba, image.pixels.size(), image.pixels.begin());
    handle = next_texture_++;
    textures_.emplace(handle, std::move(image));
    return true;
}

void SoftwareRenderer::release_texture(TextureHandle handle) { textures_.erase(handle); }

void SoftwareRenderer::set_transform(const Matrix4* transform) {
    // The element transform is applied first, then the projection. A null transform restores the
    // plain projection.
    mvp_ = transform ? multiply(*transform, projection_) : projection_;
}

const RgbaImage& SoftwareRenderer::texture(TextureHandle handle) {
    if (handle == kWhiteTexture) return white_;
    auto it = textures_.find(handle);
    return it == textures_.end() ? transparent_ : it->second;
}

void SoftwareRenderer::render_geometry(const Vertex* vertices, int vertex_count, const std::uint32_t* indices,
                                       int index_count, TextureHandle handle, float translate_x, float translate_y) {
    const RgbaImage& tex = texture(handle);
    std::vector<float> px(static_cast<std::size_t>(std::max(vertex_count, 0))), py(px.size());
    for (std::size_t i = 0; i < px.size(); ++i) {
        float x = vertices[i].x + translate_x, y = vertices[i].y + translate_y;
        const Matrix4& m = mvp_;
        // Vertices are taken as (x, y, 0, 1), so the z terms drop out and entries 12, 13 and 15
        // supply the constant parts. A w of exactly 0 is treated as 1.
        float cx = x * m[0] + y * m[4] + m[12];
        float cy = x * m[1] + y * m[5] + m[13];
        float cw = x * m[3] + y * m[7] + m[15];
        if (cw == 0) cw = 1;
        // Maps -1..1 to the target's pixels with y flipped. For example, cx/cw = 0 on an 800 wide
        // target gives 400, and cy/cw = 1 gives row 0.
        px[i] = (cx / cw + 1) * 0.5f * static_cast<float>(target_.width);
        py[i] = (1 - cy / cw) * 0.5f * static_cast<float>(target_.height);
    }
    // Indices are read in threes. A trailing partial group is ignored, and triangles that name a
    // vertex past vertex_count are skipped.
    for (int t = 0; t + 2 < index_count; t += 3) {
        std::uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a >= px.size() || b >= px.size() || c >= px.size()) continue;
        const Vertex* corners[3] = {&vertices[a], &vertices[b], &vertices[c]};
        const float xs[3] = {px[a], px[b], px[c]}, ys[3] = {py[a], py[b], py[c]};
        draw_triangle(corners, xs, ys, tex);
    }
}

void SoftwareRenderer::draw_triangle(const Vertex* const v[3], const float px[3], const float py[3], const RgbaImage& tex) {
    // Twice the signed area. Zero-area and non-finite triangles are not drawn.
    float area = (px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0]);
    if (!std::isfinite(area) || area == 0) return;
    // Walk the corners in one orientation so the ownership rule sees consistent edges.
    int order[3] = {0, 1, 2};
    // For negative area, swapping the last two corners flips the winding. order records the swap
    // so the weights can be mapped back to the original vertices.
    if (area < 0) std::swap(order[1], order[2]), area = -area;
    float x[3], y[3];
    for (int i = 0; i < 3; ++i) x[i] = px[order[i]], y[i] = py[order[i]];

    int left = 0, top = 0, right = target_.width, bottom = target_.height;
    if (scissor_enabled_) {
        left = std::max(left, scissor_.x), top = std::max(top, scissor_.y);
        right = std::min(right, scissor_.x + scissor_.width), bottom = std::min(bottom, scissor_.y + scissor_.height);
    }
    auto floor_clamped = [](float value, int low, int high) {
        return static_cast<int>(std::clamp(std::floor(value), static_cast<float>(low), static_cast<float>(high)));
    };
    int x0 = floor_clamped(std::min({x[0], x[1], x[2]}), left, right);
    // The bounds cover every pixel the triangle's extent touches, clamped to the scissor and the
    // target. The + 1 is there because the upper bounds are exclusive.
    int x1 = floor_clamped(std::max({x[0], x[1], x[2]}) + 1, left, right);
    int y0 = floor_clamped(std::min({y[0], y[1], y[2]}), top, bottom);
    int y1 = floor_clamped(std::max({y[0], y[1], y[2]}) + 1, top, bottom);

    for (int row = y0; row < y1; ++row) {
        float sy = static_cast<float>(row) + 0.5f;
        for (int column = x0; column < x1; ++column) {
            float sx = static_cast<float>(column) + 0.5f;
            float w[3];
            bool inside = true;
            for (int e = 0; e < 3 && inside; ++e) {
                // w[e] is the weight of corner e, taken from the edge opposite it. The loop stops
                // at the first edge that rejects the pixel.
                int i = (e + 1) % 3, j = (e + 2) % 3;  // edge opposite corner e
                float ex = x[j] - x[i], ey = y[j] - y[i];
                w[e] = edge_function(x[i], y[i], x[j], y[j], sx, sy);
                inside = owns(w[e], ex, ey);
            }
            if (!inside) continue;
            float b[3];
            // Dividing by the now positive area gives weights that sum to 1, written back under
            // the vertices' original indices.
            for (int i = 0; i < 3; ++i) b[order[i]] = w[i] / area;
            Colour4 colour{0, 0, 0, 0};
            float u = 0, tv = 0;
            for (int i = 0; i < 3; ++i) {
                colour.r += b[i] * v[i]->red, colour.g += b[i] * v[i]->green;
                colour.b += b[i] * v[i]->blue, colour.a += b[i] * v[i]->alpha;
                u += b[i] * v[i]->u, tv += b[i] * v[i]->v;
            }
            Colour4 texel = sample_bilinear(tex, u, tv);
            // Vertex colours are bytes, so they are scaled to 0..1 and multiplied by the texel.
            // The blend is source-over on non-premultiplied colour: source times alpha plus
            // destination times one minus alpha.
            float sr = texel.r * colour.r / 255.f, sg = texel.g * colour.g / 255.f;
            float sb = texel.b * colour.b / 255.f, sa = texel.a * colour.a / 255.f;
            std::uint8_t* d = target_.at(column, row);
            float dr = d[0] / 255.f, dg = d[1] / 255.f, db = d[2] / 255.f, da = d[3] / 255.f;
            d[0] = to_byte(sr * sa + dr * (1 - sa));
            d[1] = to_byte(sg * sa + dg * (1 - sa));
            d[2] = to_byte(sb * sa + db * (1 - sa));
            // Alpha adds the source's coverage over what remains of the destination. For example,
            // source 0.5 over destination 1 stays 1.
            d[3] = to_byte(sa + da * (1 - sa));
        }
    }
}

}  // namespace vexoui::engine
