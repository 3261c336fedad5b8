#pragma once
// The UI engine's drawing back end on the graphics layer: one fixed pipeline drawing the engine's
// triangle lists into the command list the present side records, the GPU textures the engine asks
// for, and images handed over as bytes from any thread. The holder opens and closes each frame's
// drawing: the projection, the reuse of the streamed geometry buffers and, when the device has 8
// samples for the swap-chain format, the multisampled UI layer resolved and blended over the frame.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessel/render_interface.hpp"
#include "vexoui/engine/render_interface.hpp"

namespace Lumora {
class DescriptorSetBuilder;
}

namespace vexoui {

// An image handed to the render interface under a source name.
struct ImageFromBytes {
    static constexpr std::uint32_t kFileBytes = 0;
    static constexpr std::uint32_t kRgba8Pixels = 1;

    std::uint32_t kind = kFileBytes;
    std::int32_t width = 0;   // pixels only
    std::int32_t height = 0;  // pixels only
    std::string source;
    std::vector<std::uint8_t> bytes;
};

// A streamed geometry buffer of the upload heap, mapped between a frame's start and end.
struct UploadBuffer {
    std::unique_ptr<tessel::RenderBuffer> buffer;
    std::uint32_t capacity = 0;
    std::uint32_t used = 0;
    std::uint8_t* mapped = nullptr;
    bool index_usage = false;
};

class RmlRenderInterface_Lumora_impl : public engine::RenderInterface {
public:
    static constexpr std::uint32_t kInitialVertexCapacity = 10240;
    static constexpr std::uint32_t kInitialIndexCapacity = 4096;
    static constexpr std::uint32_t kRowPitchAlignment = 256;
    static constexpr std::uint32_t kPushConstantBytes = 72;
    static constexpr std::uint32_t kLayerSamples = 8;

    RmlRenderInterface_Lumora_impl(tessel::RenderInterface* render_interface, tessel::RenderDevice* device);
    ~RmlRenderInterface_Lumora_impl() override;
    RmlRenderInterface_Lumora_impl(const RmlRenderInterface_Lumora_impl&) = delete;
    RmlRenderInterface_Lumora_impl& operator=(const RmlRenderInterface_Lumora_impl&) = delete;

    // False when the device could not make the pipeline (no shaders of the interface's format).
    bool valid() const { return pipeline_ != nullptr; }
    bool multisampled() const { return sample_count_ == kLayerSamples; }

    void render_geometry(const engine::Vertex* vertices, int vertex_count, const std::uint32_t* indices,
                         int index_count, engine::TextureHandle texture, float translate_x, float translate_y) override;
    void enable_scissor_region(bool enable) override;
    void set_scissor_region(int x, int y, int width, int height) override;
    bool load_texture(engine::TextureHandle& handle, int& width, int& height, const std::string& source) override;
    bool generate_texture(engine::TextureHandle& handle, const std::uint8_t* rgba, int width, int height) override;
    // The texture outlives the frame that may still draw it: it is destroyed at the next frame start.
    void release_texture(engine::TextureHandle handle) override;
    void set_transform(const engine::Matrix4* transform) override;

    // Any thread.
    void queue_image_from_bytes(const std::string& source, const std::vector<std::uint8_t>& bytes);
    void queue_image_from_rgba32(const std::string& source, const std::vector<std::uint8_t>& pixels, int width,
                                 int height);
    // Any thread: the named source's textures are released on the drawing thread at the next frame start.
    void queue_image_release(const std::string& source);

    void start(tessel::RenderCommandList* list, int width, int height);
    void end(tessel::RenderCommandList* list, tessel::RenderFramebuffer* target);

    // Read by tests and the frame's own checks.
    const engine::Matrix4& projection() const { return projection_; }
    const UploadBuffer& vertex_upload() const { return vertex_upload_; }
    const UploadBuffer& index_upload() const { return index_upload_; }
    std::uint32_t last_vertex_offset() const { return last_vertex_offset_; }
    std::size_t texture_count() const { return textures_.size(); }
    std::size_t deferred_release_count() const { return deferred_releases_.size(); }
    const tessel::RenderTexture* layer_target() const { return msaa_target_.get(); }

private:
    struct TextureEntry {
        std::unique_ptr<tessel::RenderTexture> texture;
        std::unique_ptr<tessel::RenderDescriptorSet> set;
        bool shader_read = false;
    };
    // Objects that a recorded frame may still use, destroyed at the next start.
    struct DeferredRelease {
        std::unique_ptr<tessel::RenderBuffer> buffer;
        std::unique_ptr<tessel::RenderTexture> texture;
        std::unique_ptr<tessel::RenderDescriptorSet> set;
        std::unique_ptr<tessel::RenderFramebuffer> framebuffer;
    };

    void create_pipelines(tessel::RenderFormat target_format);
    void create_layer_items(tessel::RenderFormat target_format);
    void resize_layer(int width, int height);
    bool stream(UploadBuffer& upload, const void* data, std::uint64_t bytes, std::uint32_t& offset);
    void replace_upload(UploadBuffer& upload, std::uint64_t capacity, bool map_now);
    std::unique_ptr<tessel::RenderDescriptorSet> texture_set(const tessel::RenderTexture* texture);
    bool create_texture_from_rgba(engine::TextureHandle handle, const std::uint8_t* pixels, int width, int height,
                                  bool flip, bool bgra);
    void ensure_builtin(engine::TextureHandle handle);
    void drain_image_queue();
    void drain_release_queue();
    void submit_upload_and_wait();

    tessel::RenderInterface* render_interface_;
    tessel::RenderDevice* device_;
    tessel::RenderFormat target_format_;
    std::uint32_t sample_count_ = 1;

    std::unique_ptr<tessel::RenderSampler> sampler_;
    std::unique_ptr<tessel::RenderShader> vertex_shader_;
    std::unique_ptr<tessel::RenderShader> pixel_shader_;
    std::unique_ptr<Lumora::DescriptorSetBuilder> sampler_set_;
    std::unique_ptr<Lumora::DescriptorSetBuilder> texture_set_layout_;
    std::unique_ptr<tessel::RenderPipelineLayout> layout_;
    std::unique_ptr<tessel::RenderPipeline> pipeline_;
    std::unique_ptr<tessel::RenderPipeline> msaa_pipeline_;

    std::unique_ptr<tessel::RenderTexture> msaa_target_;
    std::unique_ptr<tessel::RenderTexture> resolve_target_;
    std::unique_ptr<tessel::RenderFramebuffer> msaa_framebuffer_;
    std::unique_ptr<tessel::RenderDescriptorSet> resolve_set_;
    std::unique_ptr<tessel::RenderBuffer> fullscreen_triangle_;

    std::unique_ptr<tessel::RenderCommandQueue> copy_queue_;
    std::unique_ptr<tessel::RenderCommandList> copy_list_;
    std::unique_ptr<tessel::RenderCommandFence> copy_fence_;
    std::unique_ptr<tessel::RenderBuffer> texel_upload_;
    std::uint64_t texel_upload_capacity_ = 0;

    UploadBuffer vertex_upload_;
    UploadBuffer index_upload_;
    std::uint32_t last_vertex_offset_ = 0;
    std::vector<DeferredRelease> deferred_releases_;

    std::unordered_map<engine::TextureHandle, TextureEntry> textures_;
    engine::TextureHandle next_texture_handle_ = 2;

    bool scissor_enabled_ = false;
    int scissor_x_ = 0, scissor_y_ = 0, scissor_width_ = 0, scissor_height_ = 0;

    tessel::RenderCommandList* list_ = nullptr;
    int frame_width_ = 0, frame_height_ = 0;
    engine::Matrix4 transform_;
    engine::Matrix4 projection_;
    engine::Matrix4 mvp_;

    std::mutex queue_mutex_;
    std::vector<ImageFromBytes> image_queue_;
    std::vector<std::string> release_queue_;
    std::unordered_map<std::string, ImageFromBytes> images_;
};

// Holds at most one render interface, made on the renderer's device when the UI starts.
class RmlRenderInterface_Lumora {
public:
    RmlRenderInterface_Lumora();
    ~RmlRenderInterface_Lumora();

    // A previously held interface is destroyed after the new one exists.
    void init(tessel::RenderInterface* render_interface, tessel::RenderDevice* device);
    // Null while empty.
    engine::RenderInterface* get_render_interface();
    RmlRenderInterface_Lumora_impl* get();
    void start(tessel::RenderCommandList* list, int width, int height);
    void end(tessel::RenderCommandList* list, tessel::RenderFramebuffer* target);
    void reset();

private:
    std::unique_ptr<RmlRenderInterface_Lumora_impl> impl_;
};

}  // namespace vexoui
