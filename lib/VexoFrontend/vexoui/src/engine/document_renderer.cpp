/*
 * Renders a document in two passes. First, render_document walks the tree and calls Impl as a
 * RenderSink, which records Commands (mesh, texture or atlas page, transform, scissor) instead of
 * drawing. Then, after the glyph atlas is uploaded, execute replays the commands and changes
 * render state only when a command's state differs from the previous one. Clipping is a stack of
 * screen-space scissor rectangles, each intersected with the one enclosing it. Every live renderer
 * is kept in a global registry, so release_image_source can ask each one to drop images for a
 * source.
 */
#include "vexoui/engine/document_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>

#include "box_geometry.hpp"
#include "glyph_run.hpp"
#include "text_field_painter.hpp"
#include "element_images.hpp"
#include "vexoui/engine/render.hpp"

namespace vexoui::engine {

namespace {

// Integer screen pixels. The defaulted equality lets execute tell when the scissor changes.
struct ScissorRect {
    int x, y, width, height;
    friend bool operator==(const ScissorRect&, const ScissorRect&) = default;
};

// One draw call, with the state it needs; glyph batches name an atlas page, whose texture is known
// only after the frame's glyphs were rasterised.
struct Command {
    Mesh mesh;
    TextureHandle texture = kWhiteTexture;
    // -1 means the command uses texture. Any other value names an atlas page.
    int atlas_page = -1;
    // nullopt stands for the identity transform, so set_transform is given null.
    std::optional<Matrix4> transform;
    std::optional<ScissorRect> scissor;
};

bool is_identity(const Affine& t) { return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && t.e == 0 && t.f == 0; }

// Places the 2D affine transform in a 4x4 matrix, with the translation e, f at elements 12 and 13.
Matrix4 to_matrix(const Affine& t) { return {t.a, t.b, 0, 0, t.c, t.d, 0, 0, 0, 0, 1, 0, t.e, t.f, 0, 1}; }

// Opacity is clamped to [0, 1] and scales alpha: alpha 200 at opacity 0.5 gives 100.
Colour faded(Colour c, float opacity) {
    c.alpha = static_cast<std::uint8_t>(std::lround(std::clamp(opacity, 0.f, 1.f) * c.alpha));
    return c;
}

// Guards the registry set, which constructors, destructors and release_image_source all touch.
std::mutex registry_mutex;
std::set<DocumentRenderer*>& registry() {
    static std::set<DocumentRenderer*> renderers;
    return renderers;
}

}  // namespace

struct DocumentRenderer::Impl : RenderSink {
    RenderInterface& render;
    FontEngine& fonts;
    Reporter report;
    ElementImages images;
    std::vector<Command> commands;
    std::vector<std::optional<ScissorRect>> clips;
    std::vector<PositionedGlyph> glyphs;

    Impl(RenderInterface& r, FontEngine& f, Reporter reporter)
        : render(r), fonts(f), report(std::move(reporter)), images(r, [this](const std::string& m) { report(m); }) {}

    // Each new command takes the clip at the top of the stack at the moment it is recorded.
    Command& command(const Affine& transform) {
        Command& c = commands.emplace_back();
        if (!is_identity(transform)) c.transform = to_matrix(transform);
        c.scissor = clips.empty() ? std::nullopt : clips.back();
        return c;
    }

    void draw_box(const DrawBox& box) override {
        const Element& element = *box.element;
        const auto& v = element.computed();
        const auto& layout = element.box();
        BoxShape shape{box.x, box.y, box.width, box.height,
                       {layout.border.top, layout.border.right, layout.border.bottom, layout.border.left},
                       {v.border_radius[0], v.border_radius[1], v.border_radius[2], v.border_radius[3]}};
        // Background and border share one command, which is discarded when neither adds any
        // triangles.
        Command& c = command(box.transform);
        append_background(c.mesh, shape, faded(v.background, box.opacity));
        Colour borders[4];
        for (int i = 0; i < 4; ++i) borders[i] = faded(v.border_colour[i], box.opacity);
        append_border(c.mesh, shape, borders);
        if (c.mesh.empty()) commands.pop_back();

        // The content box lies inside the border and padding. The image and the text field both
        // draw within it.
        float content_x = box.x + layout.border.left + layout.padding.left;
        float content_y = box.y + layout.border.top + layout.padding.top;
        float content_w = box.width - layout.border.horizontal() - layout.padding.horizontal();
        float content_h = box.height - layout.border.vertical() - layout.padding.vertical();
        if (element.tag() == "img") draw_image(element, box, content_x, content_y, content_w, content_h);
        // A text field's painting is clipped to its content box.
        if (auto* field = dynamic_cast<const InputElement*>(&element); field && field->is_text_field()) {
            push_clip(content_x, content_y, content_w, content_h, box.transform);
            paint_text_field(fonts, *field, content_x, content_y, content_w, content_h, box.opacity, sink_for(box.transform));
            pop_clip();
        }
    }

    void draw_image(const Element& element, const DrawBox& box, float x, float y, float w, float h) {
        if (w <= 0 || h <= 0) return;
        // The scale on each axis is the length of a transform column. The image is requested at
        // its on-screen pixel size, so 100 wide at scale 2 asks for 200.
        float scale_x = std::hypot(box.transform.a, box.transform.b), scale_y = std::hypot(box.transform.c, box.transform.d);
        auto texture = images.texture_for(element, static_cast<int>(std::lround(w * scale_x)),
                                          static_cast<int>(std::lround(h * scale_y)));
        // When no texture is available, nothing is drawn for the image.
        if (!texture) return;
        Command& c = command(box.transform);
        c.texture = *texture;
        append_quad(c.mesh, x, y, x + w, y + h, faded(element.computed().image_colour, box.opacity));
    }

    // Meshes of white geometry (atlas page -1) or glyphs (their page) under a transform.
    MeshSink sink_for(const Affine& transform) {
        // The transform is captured by value. The clip is taken from the stack when each mesh
        // arrives, not when the sink is made.
        return [this, transform](Mesh mesh, int atlas_page) {
            Command& c = command(transform);
            c.mesh = std::move(mesh);
            c.atlas_page = atlas_page;
        };
    }

    void draw_text(const Element& text, const TextLine& line, float x, float y, const Affine& transform,
                   float opacity) override {
        draw_glyph_run(fonts, text.computed(), line.text, x, y, faded(text.computed().colour, opacity), sink_for(transform));
    }

    void push_clip(float x, float y, float width, float height, const Affine& transform) override {
        // The four corners are transformed, and their bounding box is rounded outwards to whole
        // pixels.
        float xs[4] = {x, x + width, x + width, x}, ys[4] = {y, y, y + height, y + height};
        for (int i = 0; i < 4; ++i) transform.apply(xs[i], ys[i]);
        float left = std::floor(*std::min_element(xs, xs + 4)), right = std::ceil(*std::max_element(xs, xs + 4));
        float top = std::floor(*std::min_element(ys, ys + 4)), bottom = std::ceil(*std::max_element(ys, ys + 4));
        // The rectangle is intersected with the enclosing clip, so nested clips can only shrink.
        if (!clips.empty() && clips.back()) {
            const ScissorRect& outer = *clips.back();
            left = std::max(left, static_cast<float>(outer.x));
            top = std::max(top, static_cast<float>(outer.y));
            right = std::min(right, static_cast<float>(outer.x + outer.width));
            bottom = std::min(bottom, static_cast<float>(outer.y + outer.height));
        }
        // Values are clamped before the cast so that huge floats stay within int range. Disjoint
        // clips give negative sizes, which become 0.
        auto clamp_int = [](float value) { return static_cast<int>(std::clamp(value, -1e8f, 1e8f)); };
        clips.push_back(ScissorRect{clamp_int(left), clamp_int(top), std::max(0, clamp_int(right - left)),
                                    std::max(0, clamp_int(bottom - top))});
    }

    void pop_clip() override {
        // A pop with nothing pushed is ignored.
        if (!clips.empty()) clips.pop_back();
    }

    void execute() {
        // Execution starts from a known state with no transform and no scissor. The two locals
        // track what has been set.
        render.set_transform(nullptr);
        render.enable_scissor_region(false);
        std::optional<Matrix4> transform;
        std::optional<ScissorRect> scissor;
        for (const Command& c : commands) {
            if (c.transform != transform) {
                transform = c.transform;
                render.set_transform(transform ? &*transform : nullptr);
            }
            if (c.scissor != scissor) {
                if (c.scissor) {
                    // The scissor is enabled only when switching from no scissor to a scissor.
                    if (!scissor) render.enable_scissor_region(true);
                    render.set_scissor_region(c.scissor->x, c.scissor->y, c.scissor->width, c.scissor->height);
                } else {
                    render.enable_scissor_region(false);
                }
                scissor = c.scissor;
            }
            // Atlas page textures are looked up only now, after the upload that follows recording.
            TextureHandle texture = c.atlas_page >= 0 ? fonts.atlas().page_texture(c.atlas_page) : c.texture;
            render.render_geometry(c.mesh.vertices.data(), static_cast<int>(c.mesh.vertices.size()), c.mesh.indices.data(),
                                   static_cast<int>(c.mesh.indices.size()), texture, 0, 0);
        }
        // Render state is left reset so that later drawing starts clean.
        if (transform) render.set_transform(nullptr);
        if (scissor) render.enable_scissor_region(false);
    }
};

DocumentRenderer::DocumentRenderer(RenderInterface& render, FontEngine& fonts, Reporter reporter)
    : impl_(std::make_unique<Impl>(render, fonts, reporter ? std::move(reporter) : [](const std::string& m) {
          std::fprintf(stderr, "ui images: %s\n", m.c_str());
      })) {
    std::lock_guard lock(registry_mutex);
    registry().insert(this);
}

DocumentRenderer::~DocumentRenderer() {
    std::lock_guard lock(registry_mutex);
    registry().erase(this);
}

void DocumentRenderer::render(const Document& document) {
    // The previous frame's commands and clips are cleared before recording starts.
    impl_->images.sweep();
    impl_->commands.clear();
    impl_->clips.clear();
    render_document(document, *impl_);
    // Must come after render_document has rasterised the frame's glyphs and before execute looks
    // up page textures.
    impl_->fonts.atlas().upload(impl_->render);
    impl_->execute();
}

bool DocumentRenderer::release_source(const std::string& source) { return impl_->images.release_source(source); }

bool release_image_source(const std::string& source) {
    std::lock_guard lock(registry_mutex);
    bool released = false;
    // The call comes before the ||, so every renderer is asked even after one has already released
    // the source.
    for (DocumentRenderer* renderer : registry()) released = renderer->release_source(source) || released;
    return released;
}

}  // namespace vexoui::engine
