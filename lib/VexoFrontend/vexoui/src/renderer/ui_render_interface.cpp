/*
 * Draws the UI's documents through the tessel device API. Between start and end, render_geometry
 * streams each batch's vertices and indices into two growing mapped upload buffers and records one
 * indexed draw with the current transform, scissor and texture. When 8-sample rendering is
 * supported, draws go into a multisampled layer, which end resolves and blends onto the target
 * with one full-screen triangle. Textures are uploaded synchronously on a separate copy queue.
 * Images can be queued by name from other threads under a mutex and become textures when loaded.
 * Buffers and textures that a recorded frame may still use wait in deferred_releases_ until the
 * next start.
 */
#include "vexoui/renderer/ui_render_interface.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>

#include "lumora/descriptor_set_builder.hpp"
#include "lumora/embedded_shaders.hpp"
#include "lumora/pipeline_layout_builder.hpp"
#include "lumora/textures/texture.hpp"
#include "lumora/textures/texture_cache.hpp"
#include "vexoui/engine/document_renderer.hpp"

namespace vexoui {

namespace {

using namespace tessel;

constexpr std::uint32_t kVertexBytes = sizeof(engine::Vertex);
constexpr std::uint32_t kIndexBytes = sizeof(std::uint32_t);
// Bytes per RGBA8 texel; row pitches and pixel buffer sizes are counted in these.
constexpr std::uint32_t kTexelBytes = 4;
constexpr std::uint32_t kSamplerBinding = 1;
constexpr std::uint32_t kTextureBinding = 2;
// Descriptor set slots in the pipeline layout: the sampler set is added first and the texture set
// second, matching these indices.
constexpr std::uint32_t kTextureSetIndex = 1;
constexpr std::uint32_t kSamplerSetIndex = 0;

// The composite of the multisampled layer: one triangle covering the frame, in clip space, with
// texture coordinates that put the layer's (0, 0) at the top-left corner.
constexpr engine::Vertex kFullscreenTriangle[3] = {
    {-1.0f, 1.0f, 255, 255, 255, 255, 0.0f, 0.0f},
    {-1.0f, -3.0f, 255, 255, 255, 255, 0.0f, 2.0f},
    {3.0f, 1.0f, 255, 255, 255, 255, 2.0f, 0.0f},
};

// Pushed to the vertex stage for each draw. Its size must equal the layout's push constant range,
// which the assertion checks.
struct PushConstants {
    engine::Matrix4 transform;
    float translation[2];
};
static_assert(sizeof(PushConstants) == RmlRenderInterface_Lumora_impl::kPushConstantBytes);

// One vertex stream in slot 0, stepped per vertex and shared by every draw and the composite.
const RenderInputSlot kInputSlot{0, kVertexBytes, RenderInputSlotClassification::PER_VERTEX_DATA};

std::unique_ptr<RenderBuffer> upload_heap_buffer(RenderDevice* device, std::uint64_t size, RenderBufferFlags flags) {
    RenderBufferDesc desc;
    desc.size = size;
    desc.heapType = RenderHeapType::UPLOAD;
    desc.flags = flags;
    return device->createBuffer(desc);
}

// Rounds up to a multiple of kRowPitchAlignment: with an alignment of 256, a 100-texel row of 400
// bytes gets a pitch of 512.
std::uint32_t aligned_row_pitch(std::uint32_t row_bytes) {
    const std::uint32_t a = RmlRenderInterface_Lumora_impl::kRowPitchAlignment;
    return (row_bytes + a - 1) / a * a;
}

}  // namespace

RmlRenderInterface_Lumora_impl::RmlRenderInterface_Lumora_impl(tessel::RenderInterface* render_interface,
                                                               tessel::RenderDevice* device)
    : render_interface_(render_interface),
      device_(device),
      target_format_(device->getCapabilities().swapChainFormat),
      transform_(engine::identity_matrix()),
      projection_(engine::identity_matrix()),
      mvp_(engine::identity_matrix()) {
    // sample_count_ is raised only when the swap chain format supports 8 samples; otherwise the UI
    // draws straight onto the target.
    if ((device->getSampleCountsSupported(target_format_) & RenderSampleCount::COUNT_8) != 0) {
        sample_count_ = kLayerSamples;
    }
    // Must be set before replace_upload, which picks the index or vertex buffer flag from it.
    index_upload_.index_usage = true;
    // The initial buffers are left unmapped; start maps them at the beginning of each frame.
    replace_upload(vertex_upload_, kInitialVertexCapacity, false);
    replace_upload(index_upload_, kInitialIndexCapacity, false);

    RenderSamplerDesc sampler;
    sampler.minFilter = RenderFilter::LINEAR;
    sampler.magFilter = RenderFilter::LINEAR;
    sampler.mipmapMode = RenderMipmapMode::LINEAR;
    sampler.addressU = RenderTextureAddressMode::CLAMP;
    sampler.addressV = RenderTextureAddressMode::CLAMP;
    sampler.addressW = RenderTextureAddressMode::CLAMP;
    sampler.mipLODBias = -0.5f;
    sampler.minLOD = 0.0f;
    sampler.maxLOD = std::numeric_limits<float>::max();
    sampler.maxAnisotropy = 16;
    sampler.anisotropyEnabled = false;
    sampler.comparisonEnabled = false;
    sampler.borderColor = RenderBorderColor::OPAQUE_BLACK;
    sampler_ = device->createSampler(sampler);

    // Without SPIR-V both shaders stay null and no pipeline is made, so render_geometry returns at
    // once for every batch.
    if (render_interface->getCapabilities().shaderFormat == RenderShaderFormat::SPIRV) {
        const auto vs = std::span<const std::uint32_t>(Lumora::EmbeddedShaders::UiVS);
        const auto ps = std::span<const std::uint32_t>(Lumora::EmbeddedShaders::UiPS);
        vertex_shader_ = device->createShader(vs.data(), vs.size_bytes(), "VSMain", RenderShaderFormat::SPIRV);
        pixel_shader_ = device->createShader(ps.data(), ps.size_bytes(), "PSMain", RenderShaderFormat::SPIRV);
    } else {
        // The UI's shaders exist only as SPIR-V: no other shader format can be built here.
        static bool reported = false;
        // The flag is static, so the message is printed once per process however many interfaces
        // are built.
        if (!reported) {
            reported = true;
            std::fprintf(stderr, "The UI is not drawn: its shaders exist only as SPIR-V\n");
        }
    }

    // The sampler is baked into its own set as an immutable sampler, so only the texture set
    // changes between draws.
    sampler_set_ = std::make_unique<Lumora::DescriptorSetBuilder>();
    const RenderSampler* samplers[] = {sampler_.get()};
    sampler_set_->begin();
    sampler_set_->addImmutableSampler(kSamplerBinding, samplers, 1);
    sampler_set_->end();
    sampler_set_->create(device);
    // Only the texture set's layout is built here; each texture gets its own set from texture_set.
    texture_set_layout_ = std::make_unique<Lumora::DescriptorSetBuilder>();
    texture_set_layout_->begin();
    texture_set_layout_->addRange(RenderDescriptorRangeType::TEXTURE, 1, kTextureBinding);
    texture_set_layout_->end();

    Lumora::PipelineLayoutBuilder layout;
    layout.begin(false, true);
    layout.addPushConstant(0, 0, 0, kPushConstantBytes, RenderShaderStageFlag::VERTEX);
    layout.addDescriptorSet(sampler_set_->descriptorSetDesc);
    layout.addDescriptorSet(texture_set_layout_->descriptorSetDesc);
    layout.end();
    layout_ = layout.create(device);

    // Pipelines, and with them the multisampled layer items, exist only when both shaders were
    // made.
    if (vertex_shader_ && pixel_shader_) create_pipelines(target_format_);

    // Texture uploads use their own copy queue, list and fence, so they can be submitted outside
    // the frame's command list.
    copy_queue_ = device->createCommandQueue(RenderCommandListType::COPY);
    copy_list_ = copy_queue_->createCommandList();
    copy_fence_ = device->createCommandFence();
}

// Tears down in a fixed order: cached and queued images, pending releases and copy objects go
// first. Then come the layer, pipelines, layout, descriptor sets, shaders, sampler and upload
// buffers, and the texture entries go last.
RmlRenderInterface_Lumora_impl::~RmlRenderInterface_Lumora_impl() {
    images_.clear();
    {
        // The queues are cleared under their mutex because other threads may still push to them.
        std::lock_guard lock(queue_mutex_);
        image_queue_.clear();
        release_queue_.clear();
    }
    deferred_releases_.clear();
    copy_fence_.reset();
    texel_upload_.reset();
    copy_list_.reset();
    copy_queue_.reset();
    msaa_framebuffer_.reset();
    resolve_set_.reset();
    msaa_target_.reset();
    resolve_target_.reset();
    fullscreen_triangle_.reset();
    msaa_pipeline_.reset();
    pipeline_.reset();
    layout_.reset();
    texture_set_layout_.reset();
    sampler_set_.reset();
    pixel_shader_.reset();
    vertex_shader_.reset();
    sampler_.reset();
    vertex_upload_.buffer.reset();
    index_upload_.buffer.reset();
    // Each entry's set goes before its texture.
    for (auto& [handle, entry] : textures_) entry.set.reset();
    textures_.clear();
}

void RmlRenderInterface_Lumora_impl::create_pipelines(tessel::RenderFormat target_format) {
    // Attributes are read from engine::Vertex at its own field offsets: position as two floats,
    // color as four normalized bytes, and texture coordinates as two floats.
    const RenderInputElement elements[] = {
        {"POSITION", 0, 0, RenderFormat::R32G32_FLOAT, 0, offsetof(engine::Vertex, x)},
        {"COLOR", 0, 1, RenderFormat::R8G8B8A8_UNORM, 0, offsetof(engine::Vertex, red)},
        {"TEXCOORD", 0, 2, RenderFormat::R32G32_FLOAT, 0, offsetof(engine::Vertex, u)},
    };
    RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = layout_.get();
    desc.vertexShader = vertex_shader_.get();
    desc.pixelShader = pixel_shader_.get();
    desc.primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
    desc.cullMode = RenderCullMode::NONE;
    desc.depthEnabled = false;
    desc.stencilEnabled = false;
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = target_format;
    RenderBlendDesc& blend = desc.renderTargetBlend[0];
    // Color blends as straight alpha, while destination alpha accumulates as source alpha plus
    // destination alpha times one minus source alpha.
    blend.blendEnabled = true;
    blend.srcBlend = RenderBlend::SRC_ALPHA;
    blend.dstBlend = RenderBlend::INV_SRC_ALPHA;
    blend.blendOp = RenderBlendOperation::ADD;
    blend.srcBlendAlpha = RenderBlend::ONE;
    blend.dstBlendAlpha = RenderBlend::INV_SRC_ALPHA;
    blend.blendOpAlpha = RenderBlendOperation::ADD;
    desc.inputSlots = &kInputSlot;
    desc.inputSlotsCount = 1;
    desc.inputElements = elements;
    desc.inputElementsCount = 3;
    pipeline_ = device_->createGraphicsPipeline(desc);
    if (multisampled()) {
        desc.multisampling.sampleCount = kLayerSamples;
        msaa_pipeline_ = device_->createGraphicsPipeline(desc);
        // The multisampled pipeline differs from the plain one only in sample count. Layer items
        // are made once here, and the layer textures wait for the first start, when the frame size
        // is known.
        create_layer_items(target_format);
    }
}

void RmlRenderInterface_Lumora_impl::create_layer_items(tessel::RenderFormat) {
    // One descriptor set for the resolved layer; each resize points it at the new resolve target.
    resolve_set_ = device_->createDescriptorSet(texture_set_layout_->descriptorSetDesc);
    fullscreen_triangle_ = upload_heap_buffer(device_, sizeof(kFullscreenTriangle), RenderBufferFlag::VERTEX);
    if (void* mapped = fullscreen_triangle_->map()) {
        std::memcpy(mapped, kFullscreenTriangle, sizeof(kFullscreenTriangle));
        fullscreen_triangle_->unmap();
    }
}

void RmlRenderInterface_Lumora_impl::resize_layer(int width, int height) {
    RenderTextureDesc desc =
        singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, static_cast<std::uint32_t>(width),
                               static_cast<std::uint32_t>(height), target_format_, RenderTextureFlag::RENDER_TARGET);
    // The resolve target is single-sample; the same description with kLayerSamples then gives the
    // multisampled color target.
    auto resolve_target = device_->createTexture(desc);
    desc.multisampling.sampleCount = kLayerSamples;
    auto msaa_target = device_->createTexture(desc);
    RenderTexture* colors[] = {msaa_target.get()};
    RenderFramebufferDesc framebuffer;
    framebuffer.colorAttachments = colors;
    framebuffer.colorAttachmentsCount = 1;
    // The frame that drew into the old layer has finished on the device: it goes now.
    msaa_framebuffer_ = device_->createFramebuffer(framebuffer);
    msaa_target_ = std::move(msaa_target);
    resolve_target_ = std::move(resolve_target);
    // The set must follow the new resolve target, or end would sample the texture just replaced.
    resolve_set_->setTexture(0, resolve_target_.get(), RenderTextureLayout::SHADER_READ);
}

// The old buffer is unmapped and moved to deferred_releases_, because draws already recorded this
// frame read from it; it is freed at the next start.
void RmlRenderInterface_Lumora_impl::replace_upload(UploadBuffer& upload, std::uint64_t capacity, bool map_now) {
    if (upload.buffer) {
        if (upload.mapped != nullptr) upload.buffer->unmap();
        DeferredRelease old;
        old.buffer = std::move(upload.buffer);
        deferred_releases_.push_back(std::move(old));
    }
    upload.buffer =
        upload_heap_buffer(device_, capacity, upload.index_usage ? RenderBufferFlag::INDEX : RenderBufferFlag::VERTEX);
    upload.capacity = static_cast<std::uint32_t>(capacity);
    // A fresh buffer starts empty, so the caller's data lands at offset 0.
    upload.used = 0;
    upload.mapped = map_now ? static_cast<std::uint8_t*>(upload.buffer->map()) : nullptr;
}

bool RmlRenderInterface_Lumora_impl::stream(UploadBuffer& upload, const void* data, std::uint64_t bytes,
                                            std::uint32_t& offset) {
    // The sum is taken in 64 bits, so used plus a large batch cannot wrap.
    const std::uint64_t needed = std::uint64_t{upload.used} + bytes;
    if (needed > upload.capacity) {
        // Grows to 1.5 times the need: used 1000 plus 600 bytes gives a capacity of 2400, and the
        // batch goes at offset 0 of the new buffer.
        const std::uint64_t capacity = needed + needed / 2;
        // A capacity past 32 bits fails the batch, since capacity and offsets are stored as 32-bit
        // values.
        if (capacity > std::numeric_limits<std::uint32_t>::max()) return false;
        replace_upload(upload, capacity, true);
    }
    // Also fails when called outside start and end, where the buffer is unmapped, or when mapping
    // the new buffer returned null.
    if (upload.mapped == nullptr) return false;
    offset = upload.used;
    std::memcpy(upload.mapped + offset, data, bytes);
    upload.used += static_cast<std::uint32_t>(bytes);
    return true;
}

void RmlRenderInterface_Lumora_impl::render_geometry(const engine::Vertex* vertices, int vertex_count,
                                                     const std::uint32_t* indices, int index_count,
                                                     engine::TextureHandle texture, float translate_x,
                                                     float translate_y) {
    // Nothing is recorded outside a frame, without a pipeline, or for an empty batch.
    if (list_ == nullptr || pipeline_ == nullptr || vertex_count <= 0 || index_count <= 0) return;
    // The two built-in handles get their 1×1 textures on first use.
    if (texture == engine::kWhiteTexture || texture == engine::kTransparentTexture) ensure_builtin(texture);
    auto entry = textures_.find(texture);
    if (entry == textures_.end()) {
        // A handle this interface never made or has released draws as untextured geometry.
        ensure_builtin(engine::kWhiteTexture);
        entry = textures_.find(engine::kWhiteTexture);
        if (entry == textures_.end()) return;
    }

    const std::uint64_t vertex_bytes = std::uint64_t{kVertexBytes} * static_cast<std::uint64_t>(vertex_count);
    const std::uint64_t index_bytes = std::uint64_t{kIndexBytes} * static_cast<std::uint64_t>(index_count);
    std::uint32_t vertex_offset = 0;
    std::uint32_t index_offset = 0;
    // If either stream fails, the batch is dropped; vertex bytes already copied are left unused.
    if (!stream(vertex_upload_, vertices, vertex_bytes, vertex_offset)) return;
    if (!stream(index_upload_, indices, index_bytes, index_offset)) return;
    last_vertex_offset_ = vertex_offset;

    // Viewport and scissor are set on every draw from the current frame size and scissor fields.
    RenderViewport viewport;
    viewport.width = static_cast<float>(frame_width_);
    viewport.height = static_cast<float>(frame_height_);
    list_->setViewports(&viewport, 1);
    RenderRect scissor;
    if (scissor_enabled_) {
        scissor.left = scissor_x_;
        scissor.top = scissor_y_;
        scissor.right = scissor_x_ + scissor_width_;
        scissor.bottom = scissor_y_ + scissor_height_;
    } else {
        scissor.right = frame_width_;
        scissor.bottom = frame_height_;
    }
    // The device refuses negative offsets; an empty rectangle draws nothing.
    scissor.left = std::clamp(scissor.left, 0, frame_width_);
    scissor.top = std::clamp(scissor.top, 0, frame_height_);
    // Example: in a 100×100 frame, x 50 with width −10 gives right 40, which is clamped up to left
    // 50, an empty rectangle. x −10 with width 30 gives left 0 and right 20.
    scissor.right = std::clamp(scissor.right, scissor.left, frame_width_);
    scissor.bottom = std::clamp(scissor.bottom, scissor.top, frame_height_);
    list_->setScissors(&scissor, 1);

    // The views start at this batch's offsets, so the draw below uses index and vertex base 0.
    const RenderIndexBufferView index_view{
        {index_upload_.buffer.get(), index_offset}, static_cast<std::uint32_t>(index_bytes), RenderFormat::R32_UINT};
    list_->setIndexBuffer(&index_view);
    const RenderVertexBufferView vertex_view{{vertex_upload_.buffer.get(), vertex_offset},
                                             static_cast<std::uint32_t>(vertex_bytes)};
    list_->setVertexBuffers(0, &vertex_view, 1, &kInputSlot);

    TextureEntry& used = entry->second;
    // Uploaded textures are left in the copy destination layout. Each one moves to shader read on
    // its first draw, and the flag keeps that barrier from repeating.
    if (!used.shader_read) {
        RenderTextureBarrier barrier{used.texture.get(), RenderTextureLayout::SHADER_READ};
        list_->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
        used.shader_read = true;
    }
    list_->setGraphicsDescriptorSet(used.set.get(), kTextureSetIndex);
    // Each draw pushes the combined transform and projection plus its own translation.
    PushConstants constants;
    constants.transform = mvp_;
    constants.translation[0] = translate_x;
    constants.translation[1] = translate_y;
    list_->setGraphicsPushConstants(0, &constants, 0, sizeof(constants));
    list_->drawIndexedInstanced(static_cast<std::uint32_t>(index_count), 1, 0, 0, 0);
}

void RmlRenderInterface_Lumora_impl::enable_scissor_region(bool enable) { scissor_enabled_ = enable; }

void RmlRenderInterface_Lumora_impl::set_scissor_region(int x, int y, int width, int height) {
    scissor_x_ = x;
    scissor_y_ = y;
    scissor_width_ = width;
    scissor_height_ = height;
}

// A null transform means identity. The combined matrix is rebuilt at once, because render_geometry
// reads only mvp_.
void RmlRenderInterface_Lumora_impl::set_transform(const engine::Matrix4* transform) {
    transform_ = transform != nullptr ? *transform : engine::identity_matrix();
    mvp_ = engine::multiply(transform_, projection_);
}

// Returns a set with the texture bound at slot 0, or null when the device made no set.
std::unique_ptr<tessel::RenderDescriptorSet> RmlRenderInterface_Lumora_impl::texture_set(
    const tessel::RenderTexture* texture) {
    auto set = device_->createDescriptorSet(texture_set_layout_->descriptorSetDesc);
    if (set) set->setTexture(0, texture, RenderTextureLayout::SHADER_READ);
    return set;
}

// Blocks until the copy queue reaches its fence, so the staging buffer can be rewritten and the
// texture is filled before any draw uses it.
void RmlRenderInterface_Lumora_impl::submit_upload_and_wait() {
    RenderCommandList* lists[] = {copy_list_.get()};
    copy_queue_->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, copy_fence_.get());
    copy_queue_->waitForCommandFence(copy_fence_.get());
}

// Creates the 1×1 texture under its fixed handle if it is not there yet. Any handle other than
// white gets the transparent pixel.
void RmlRenderInterface_Lumora_impl::ensure_builtin(engine::TextureHandle handle) {
    if (textures_.contains(handle)) return;
    const std::uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const std::uint8_t transparent[4] = {0, 0, 0, 0};
    create_texture_from_rgba(handle, handle == engine::kWhiteTexture ? white : transparent, 1, 1, false, false);
}

// Lays the pixels out at the aligned row pitch in a staging buffer, copies them into a new texture
// on the copy queue, and stores the texture with its own descriptor set under handle.
bool RmlRenderInterface_Lumora_impl::create_texture_from_rgba(engine::TextureHandle handle, const std::uint8_t* pixels,
                                                              int width, int height, bool flip, bool bgra) {
    // Zero or negative sizes fail. A device maximum of 0 means no limit is named, so only the
    // pitch check below applies.
    if (width <= 0 || height <= 0) return false;
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    const std::uint64_t max_size = device_->getCapabilities().maxTextureSize;
    if (max_size != 0 && (w > max_size || h > max_size)) return false;
    const RenderFormat format = bgra ? RenderFormat::B8G8R8A8_UNORM : RenderFormat::R8G8B8A8_UNORM;
    auto texture = device_->createTexture(
        singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, w, h, format, RenderTextureFlag::NONE));
    if (!texture) return false;

    // A device that names no largest size still gets rows whose pitch fits the copy's 32 bits.
    if (std::uint64_t{kTexelBytes} * w + kRowPitchAlignment > std::numeric_limits<std::uint32_t>::max()) return false;
    const std::uint32_t row_bytes = kTexelBytes * w;
    const std::uint32_t pitch = aligned_row_pitch(row_bytes);
    const std::uint64_t upload_bytes = std::uint64_t{pitch} * h;
    // The staging buffer only grows, to 1.5 times the need: a 256×256 texture with unpadded rows
    // needs 262144 bytes and gets 393216.
    if (texel_upload_capacity_ < upload_bytes) {
        texel_upload_.reset();
        texel_upload_capacity_ = upload_bytes * 3 / 2;
        texel_upload_ = upload_heap_buffer(device_, texel_upload_capacity_, RenderBufferFlag::NONE);
    }
    auto* mapped = texel_upload_ ? static_cast<std::uint8_t*>(texel_upload_->map()) : nullptr;
    if (mapped == nullptr) return false;
    // Unpadded, unflipped rows need only one copy; otherwise each row is copied separately. With
    // flip and h = 4, destination row 0 takes source row 3.
    if (!flip && pitch == row_bytes) {
        std::memcpy(mapped, pixels, upload_bytes);
    } else {
        for (std::uint32_t row = 0; row < h; ++row) {
            const std::uint32_t source_row = flip ? h - 1 - row : row;
            std::memcpy(mapped + std::uint64_t{row} * pitch, pixels + std::uint64_t{source_row} * row_bytes, row_bytes);
        }
    }
    texel_upload_->unmap();

    copy_list_->begin();
    RenderTextureBarrier to_copy{texture.get(), RenderTextureLayout::COPY_DEST};
    copy_list_->barriers(RenderBarrierStage::COPY, nullptr, 0, &to_copy, 1);
    copy_list_->copyTextureRegion(
        RenderTextureCopyLocation::ofSubresource(texture.get()),
        RenderTextureCopyLocation::ofPlacedFootprint(texel_upload_.get(), format, w, h, 1, pitch / kTexelBytes));
    copy_list_->end();
    submit_upload_and_wait();

    TextureEntry entry;
    entry.set = texture_set(texture.get());
    entry.texture = std::move(texture);
    textures_[handle] = std::move(entry);
    return true;
}

bool RmlRenderInterface_Lumora_impl::generate_texture(engine::TextureHandle& handle, const std::uint8_t* rgba,
                                                      int width, int height) {
    // Empty images share the white texture and take no handle; the others take the next handle in
    // sequence.
    if (width == 0 || height == 0) {
        handle = engine::kWhiteTexture;
        return true;
    }
    handle = next_texture_handle_++;
    return create_texture_from_rgba(handle, rgba, width, height, false, false);
}

// The queue is swapped out under the lock, so other threads are not held up while the entries move
// into images_.
void RmlRenderInterface_Lumora_impl::drain_image_queue() {
    std::vector<ImageFromBytes> queued;
    {
        std::lock_guard lock(queue_mutex_);
        queued.swap(image_queue_);
    }
    for (ImageFromBytes& image : queued) {
        // The first image handed over under a name stays.
        images_.try_emplace(image.source, std::move(image));
    }
}

// Loads a named image queued earlier. File bytes are decoded by TextureCache, and raw RGBA8 pixels
// are size-checked and uploaded; both go through the copy queue with a wait.
bool RmlRenderInterface_Lumora_impl::load_texture(engine::TextureHandle& handle, int& width, int& height,
                                                  const std::string& source) {
    drain_image_queue();
    const auto found = images_.find(source);
    // An unknown name still succeeds as the shared 1×1 transparent texture, so the document lays
    // it out without an error.
    if (found == images_.end()) {
        handle = engine::kTransparentTexture;
        width = 1;
        height = 1;
        return true;
    }
    const ImageFromBytes& image = found->second;
    std::unique_ptr<Lumora::Texture> made;
    std::unique_ptr<RenderBuffer> decoder_upload;
    if (image.kind == ImageFromBytes::kFileBytes) {
        copy_list_->begin();
        made = Lumora::TextureCache::loadTextureFromBytes(device_, copy_list_.get(), image.bytes.data(),
                                                          image.bytes.size(), decoder_upload);
        copy_list_->end();
        submit_upload_and_wait();
    } else if (image.kind == ImageFromBytes::kRgba8Pixels && image.width > 0 && image.height > 0) {
        // Pixels come from mods and thumbnails: their count is checked here, in 64 bits, before a row is read.
        const auto w = static_cast<std::uint64_t>(image.width);
        const auto h = static_cast<std::uint64_t>(image.height);
        const std::uint64_t max_size = device_->getCapabilities().maxTextureSize;
        const bool fits = max_size == 0 || (w <= max_size && h <= max_size);
        // The byte count must match exactly: a 2×3 image needs 4 × 2 × 3 = 24 bytes.
        if (fits && image.bytes.size() == kTexelBytes * w * h) {
            made = std::make_unique<Lumora::Texture>();
            copy_list_->begin();
            const bool built = made->setRGBA32(device_, copy_list_.get(), image.bytes.data(),
                                               static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                                               static_cast<std::uint32_t>(kTexelBytes * w), decoder_upload);
            copy_list_->end();
            submit_upload_and_wait();
            if (!built) made.reset();
        }
    }
    // The staging buffer is kept until after the wait, because the copy reads from it.
    decoder_upload.reset();
    // On failure, handle, width and height are left as the caller passed them.
    if (!made || !made->texture) return false;

    handle = next_texture_handle_++;
    width = static_cast<int>(made->width);
    height = static_cast<int>(made->height);
    TextureEntry entry;
    entry.set = texture_set(made->texture.get());
    entry.texture = std::move(made->texture);
    textures_[handle] = std::move(entry);
    return true;
}

// Built-in handles are shared and are never released. Other textures move to deferred_releases_,
// since the current frame may still draw with them, and are freed at the next start.
void RmlRenderInterface_Lumora_impl::release_texture(engine::TextureHandle handle) {
    if (handle == engine::kWhiteTexture || handle == engine::kTransparentTexture) return;
    const auto found = textures_.find(handle);
    if (found == textures_.end()) return;
    DeferredRelease retired;
    retired.set = std::move(found->second.set);
    retired.texture = std::move(found->second.texture);
    textures_.erase(found);
    deferred_releases_.push_back(std::move(retired));
}

void RmlRenderInterface_Lumora_impl::queue_image_from_bytes(const std::string& source,
                                                            const std::vector<std::uint8_t>& bytes) {
    // Any thread may call this: the bytes are copied and pushed under queue_mutex_, and they
    // become visible only at the next load_texture.
    ImageFromBytes image;
    image.kind = ImageFromBytes::kFileBytes;
    image.source = source;
    image.bytes = bytes;
    std::lock_guard lock(queue_mutex_);
    image_queue_.push_back(std::move(image));
}

void RmlRenderInterface_Lumora_impl::queue_image_from_rgba32(const std::string& source,
                                                             const std::vector<std::uint8_t>& pixels, int width,
                                                             int height) {
    ImageFromBytes image;
    image.kind = ImageFromBytes::kRgba8Pixels;
    image.width = width;
    image.height = height;
    image.source = source;
    image.bytes = pixels;
    std::lock_guard lock(queue_mutex_);
    image_queue_.push_back(std::move(image));
}

void RmlRenderInterface_Lumora_impl::queue_image_release(const std::string& source) {
    // Names are passed to engine::release_image_source at the next start, on the thread that runs
    // the frame.
    std::lock_guard lock(queue_mutex_);
    release_queue_.push_back(source);
}

void RmlRenderInterface_Lumora_impl::drain_release_queue() {
    std::vector<std::string> released;
    {
        std::lock_guard lock(queue_mutex_);
        released.swap(release_queue_);
    }
    for (const std::string& source : released) engine::release_image_source(source);
}

// Must run before any render_geometry in a frame, because it binds the pipeline and sampler set,
// maps the upload buffers and sets list_.
void RmlRenderInterface_Lumora_impl::start(tessel::RenderCommandList* list, int width, int height) {
    list_ = list;
    // The check compares against the previous frame's size, so frame_width_ and frame_height_ are
    // updated only below it.
    if (multisampled() && msaa_pipeline_ && (width != frame_width_ || height != frame_height_ || !msaa_target_)) {
        resize_layer(width, height);
    }
    const bool layer = multisampled() && msaa_pipeline_ && msaa_target_;
    if (pipeline_) {
        list->setPipeline(layer ? msaa_pipeline_.get() : pipeline_.get());
        list->setGraphicsPipelineLayout(layout_.get());
        list->setGraphicsDescriptorSet(sampler_set_->descriptorSet.get(), kSamplerSetIndex);
    }
    frame_width_ = width;
    frame_height_ = height;
    projection_ = engine::projection_matrix(width, height);
    mvp_ = engine::multiply(transform_, projection_);

    // The frame before this one has finished on the device: what it may have drawn with can go,
    // and so can the textures of sources released since.
    drain_release_queue();
    deferred_releases_.clear();
    // Each frame rewrites both upload buffers from offset 0 and maps any buffer that end or growth
    // left unmapped.
    for (UploadBuffer* upload : {&vertex_upload_, &index_upload_}) {
        upload->used = 0;
        if (upload->mapped == nullptr) upload->mapped = static_cast<std::uint8_t*>(upload->buffer->map());
    }
    // The layer is cleared to transparent black, so the composite in end blends in only what this
    // frame drew.
    if (layer) {
        RenderTextureBarrier barrier{msaa_target_.get(), RenderTextureLayout::COLOR_WRITE};
        list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
        list->setFramebuffer(msaa_framebuffer_.get());
        list->clearColor(0, RenderColor{0.0f, 0.0f, 0.0f, 0.0f});
    }
}

void RmlRenderInterface_Lumora_impl::end(tessel::RenderCommandList* list, tessel::RenderFramebuffer* target) {
    // Resolves the layer into the single-sample target, then draws that target over the caller's
    // framebuffer with the plain blended pipeline.
    if (multisampled() && msaa_pipeline_ && msaa_target_) {
        const RenderTextureBarrier to_resolve[] = {{msaa_target_.get(), RenderTextureLayout::RESOLVE_SOURCE},
                                                   {resolve_target_.get(), RenderTextureLayout::RESOLVE_DEST}};
        list->barriers(RenderBarrierStage::COPY, nullptr, 0, to_resolve, 2);
        list->resolveTexture(resolve_target_.get(), msaa_target_.get());
        RenderTextureBarrier to_read{resolve_target_.get(), RenderTextureLayout::SHADER_READ};
        list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &to_read, 1);

        list->setFramebuffer(target);
        list->setPipeline(pipeline_.get());
        list->setGraphicsPipelineLayout(layout_.get());
        list->setGraphicsDescriptorSet(sampler_set_->descriptorSet.get(), kSamplerSetIndex);
        list->setGraphicsDescriptorSet(resolve_set_.get(), kTextureSetIndex);
        RenderRect scissor;
        scissor.right = frame_width_;
        scissor.bottom = frame_height_;
        list->setScissors(&scissor, 1);
        const RenderVertexBufferView triangle{{fullscreen_triangle_.get(), 0}, sizeof(kFullscreenTriangle)};
        list->setVertexBuffers(0, &triangle, 1, &kInputSlot);
        PushConstants constants;
        // Identity transform and zero translation are used because the triangle's positions are
        // already in clip space.
        constants.transform = engine::identity_matrix();
        constants.translation[0] = 0.0f;
        constants.translation[1] = 0.0f;
        list->setGraphicsPushConstants(0, &constants, 0, sizeof(constants));
        list->drawInstanced(3, 1, 0, 0);
    }
    // The upload buffers are unmapped before the list is submitted, and list_ is cleared so draws
    // after end are ignored.
    for (UploadBuffer* upload : {&vertex_upload_, &index_upload_}) {
        if (upload->mapped != nullptr) upload->buffer->unmap();
        upload->mapped = nullptr;
    }
    list_ = nullptr;
}

RmlRenderInterface_Lumora::RmlRenderInterface_Lumora() = default;
RmlRenderInterface_Lumora::~RmlRenderInterface_Lumora() = default;

// Replaces any earlier implementation, which is destroyed only after the new one is built.
void RmlRenderInterface_Lumora::init(tessel::RenderInterface* render_interface, tessel::RenderDevice* device) {
    auto made = std::make_unique<RmlRenderInterface_Lumora_impl>(render_interface, device);
    impl_ = std::move(made);
}

engine::RenderInterface* RmlRenderInterface_Lumora::get_render_interface() { return impl_.get(); }
RmlRenderInterface_Lumora_impl* RmlRenderInterface_Lumora::get() { return impl_.get(); }

// Before init or after reset, start and end do nothing.
void RmlRenderInterface_Lumora::start(tessel::RenderCommandList* list, int width, int height) {
    if (impl_) impl_->start(list, width, height);
}

void RmlRenderInterface_Lumora::end(tessel::RenderCommandList* list, tessel::RenderFramebuffer* target) {
    if (impl_) impl_->end(list, target);
}

void RmlRenderInterface_Lumora::reset() { impl_.reset(); }

}  // namespace vexoui
