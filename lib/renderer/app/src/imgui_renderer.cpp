/*
 * Records Dear ImGui draw data into a render command list. The constructor builds the sampler, the
 * font descriptor set, the pipeline layout and the pipeline, and stages the font atlas in an
 * upload buffer. On the first render call, uploadFont records the copy of the atlas into its
 * texture. Each render call then takes the next of framesInFlight vertex/index buffer pairs, and
 * fillBuffers packs every draw list into them back to back. Each draw command then gets a scissor
 * rectangle, its descriptor set and an indexed draw whose offsets are summed per list.
 * inspectorPushConstants and inspectorScissor compute the projection and the clip rectangles.
 */
#include "imgui_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <imgui.h>

#include "lumora/embedded_shaders.hpp"
#include "lumora/pipeline_layout_builder.hpp"

namespace Lumora {
namespace {

using namespace tessel;

static_assert(sizeof(ImDrawIdx) == 2, "the index buffer is recorded as 16-bit indices");
// 20 bytes is two float pairs plus a 4-byte packed color, matching the three input elements
// declared in the constructor.
static_assert(sizeof(ImDrawVert) == 20);

// D3D12 asks for 256-byte rows in buffer-to-texture copies; Vulkan accepts them too.
constexpr std::uint32_t uploadRowAlignment = 256;
// Bytes per texel of the RGBA32 atlas returned by GetTexDataAsRGBA32.
constexpr std::uint32_t fontTexelSize = 4;

// Buffers grow by half again of what is needed so that a window that grows a little each
// frame does not recreate them every frame.
std::uint64_t grownCapacity(std::uint64_t needed) { return needed + needed / 2; }

// Upload-heap buffers are filled from the CPU through map; both the font staging buffer and the
// per-frame vertex/index buffers come from here.
std::unique_ptr<RenderBuffer> makeUploadBuffer(RenderDevice* device, std::uint64_t size, RenderBufferFlags flags) {
    RenderBufferDesc desc;
    desc.size = size;
    desc.heapType = RenderHeapType::UPLOAD;
    desc.flags = flags;
    return device->createBuffer(desc);
}

std::unique_ptr<RenderShader> makeShader(RenderDevice* device, std::span<const std::uint32_t> words,
                                         const char* entry) {
    return device->createShader(words.data(), words.size_bytes(), entry, RenderShaderFormat::SPIRV);
}

}  // namespace

// Maps display coordinates to clip space so that displayX lands on -1 and displayX + width on +1.
// For example, with x 0 and width 800 the scale is 0.0025, so x 400 gives 0.
InspectorPushConstants inspectorPushConstants(float displayX, float displayY, float displayWidth, float displayHeight) {
    InspectorPushConstants constants{};
    constants.scale[0] = 2.0f / displayWidth;
    constants.scale[1] = 2.0f / displayHeight;
    constants.translate[0] = -1.0f - displayX * constants.scale[0];
    constants.translate[1] = -1.0f - displayY * constants.scale[1];
    return constants;
}

// Converts a clip rectangle from display coordinates to framebuffer pixels, clamped to [0, limit].
// Left and top are floored, while right and bottom are rounded up first. Example with origin 0 and
// scale 2: left 10.4 gives floor(20.8) = 20, and right 99.2 gives ceil 100, so 200.
RenderRect inspectorScissor(const float clip[4], const float displayPosition[2], const float framebufferScale[2],
                            std::uint32_t framebufferWidth, std::uint32_t framebufferHeight) {
    const auto toPixels = [](float value, float origin, float scale, std::uint32_t limit) {
        const float pixel = std::floor((value - origin) * scale);
        return static_cast<std::int32_t>(std::clamp(pixel, 0.0f, static_cast<float>(limit)));
    };
    RenderRect rect;
    rect.left = toPixels(clip[0], displayPosition[0], framebufferScale[0], framebufferWidth);
    rect.top = toPixels(clip[1], displayPosition[1], framebufferScale[1], framebufferHeight);
    rect.right = toPixels(std::ceil(clip[2]), displayPosition[0], framebufferScale[0], framebufferWidth);
    rect.bottom = toPixels(std::ceil(clip[3]), displayPosition[1], framebufferScale[1], framebufferHeight);
    // Inverted rectangles collapse to zero size, so callers can test for emptiness with <=.
    if (rect.right < rect.left) rect.right = rect.left;
    if (rect.bottom < rect.top) rect.bottom = rect.top;
    return rect;
}

// The sampler is baked in as immutable, so only the texture has to be set later. The layout is
// declared between begin and end before create.
InspectorDescriptorSet::InspectorDescriptorSet(const RenderSampler* sampler, RenderDevice* device) {
    begin();
    gTexture = addRange(RenderDescriptorRangeType::TEXTURE, 1, 1);
    gSampler = addImmutableSampler(2, &sampler, 1);
    end();
    create(device);
}

// The sampler must exist before fontSet_, and fontSet_ before the pipeline layout, because each is
// used to build the next.
InspectorRenderer::InspectorRenderer(RenderDevice* device, RenderFormat targetFormat) : device_(device) {
    RenderSamplerDesc samplerDesc;
    samplerDesc.addressU = RenderTextureAddressMode::CLAMP;
    samplerDesc.addressV = RenderTextureAddressMode::CLAMP;
    samplerDesc.addressW = RenderTextureAddressMode::CLAMP;
    sampler_ = device->createSampler(samplerDesc);
    fontSet_ = std::make_unique<InspectorDescriptorSet>(sampler_.get(), device);

    PipelineLayoutBuilder layout;
    layout.begin(false, true);
    // The push constants are the scale and translate from inspectorPushConstants, visible to the
    // vertex stage only.
    layout.addPushConstant(0, 0, 0, sizeof(InspectorPushConstants), RenderShaderStageFlag::VERTEX);
    layout.addDescriptorSet(fontSet_->descriptorSetDesc);
    layout.end();
    layout_ = layout.create(device);

    const auto vertexShader = makeShader(device, EmbeddedShaders::InspectorVS, "VSMain");
    const auto pixelShader = makeShader(device, EmbeddedShaders::InspectorPS, "PSMain");
    // One per-vertex slot whose stride is a whole ImDrawVert; the element offsets come from the
    // struct, so they follow its layout.
    const RenderInputSlot slot{0, sizeof(ImDrawVert), RenderInputSlotClassification::PER_VERTEX_DATA};
    const RenderInputElement elements[] = {
        {"POSITION", 0, 0, RenderFormat::R32G32_FLOAT, 0, offsetof(ImDrawVert, pos)},
        {"TEXCOORD", 0, 1, RenderFormat::R32G32_FLOAT, 0, offsetof(ImDrawVert, uv)},
        {"COLOR", 0, 2, RenderFormat::R8G8B8A8_UNORM, 0, offsetof(ImDrawVert, col)},
    };
    RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = layout_.get();
    desc.vertexShader = vertexShader.get();
    desc.pixelShader = pixelShader.get();
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = targetFormat;
    // Color uses ordinary alpha blending. Alpha uses ONE and INV_SRC_ALPHA, so the stored alpha
    // becomes src + dst × (1 − src).
    RenderBlendDesc& blend = desc.renderTargetBlend[0];
    blend.blendEnabled = true;
    blend.srcBlend = RenderBlend::SRC_ALPHA;
    blend.dstBlend = RenderBlend::INV_SRC_ALPHA;
    blend.srcBlendAlpha = RenderBlend::ONE;
    blend.dstBlendAlpha = RenderBlend::INV_SRC_ALPHA;
    desc.inputSlots = &slot;
    desc.inputSlotsCount = 1;
    desc.inputElements = elements;
    desc.inputElementsCount = 3;
    pipeline_ = device->createGraphicsPipeline(desc);

    // The atlas is copied into its texture by the first draw, on the present thread's list.
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    fontWidth_ = static_cast<std::uint32_t>(width);
    fontHeight_ = static_cast<std::uint32_t>(height);
    // Rounds each row up to the 256-byte alignment. For example, width 100 gives 400 bytes, padded
    // to 512, so fontRowTexels_ is 128.
    const std::uint32_t rowBytes =
        (fontWidth_ * fontTexelSize + uploadRowAlignment - 1) / uploadRowAlignment * uploadRowAlignment;
    fontRowTexels_ = rowBytes / fontTexelSize;
    fontTexture_ =
        device->createTexture(singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, fontWidth_, fontHeight_,
                                                     RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::NONE));
    fontUpload_ = makeUploadBuffer(device, std::uint64_t{rowBytes} * fontHeight_, RenderBufferFlag::NONE);
    if (auto* mapped = static_cast<std::uint8_t*>(fontUpload_->map())) {
        // Copies row by row because the source rows are tightly packed (width × 4 bytes) while the
        // staging rows are padded to rowBytes.
        for (std::uint32_t y = 0; y < fontHeight_; ++y) {
            std::memcpy(mapped + std::uint64_t{y} * rowBytes, pixels + std::uint64_t{y} * fontWidth_ * fontTexelSize,
                        std::size_t{fontWidth_} * fontTexelSize);
        }
        fontUpload_->unmap();
    }
    // Bound in the SHADER_READ layout, which is the layout uploadFont leaves the texture in.
    fontSet_->descriptorSet->setTexture(fontSet_->gTexture, fontTexture_.get(), RenderTextureLayout::SHADER_READ);
    // The texture ID is the descriptor set pointer. render casts GetTexID back to
    // RenderDescriptorSet*, so every texture ID given to ImGui must be one.
    io.Fonts->SetTexID(static_cast<ImTextureID>(fontSet_->descriptorSet.get()));
}

InspectorRenderer::~InspectorRenderer() = default;

// Moves the texture to COPY_DEST, copies from the padded staging footprint using fontRowTexels_ as
// the row length, then moves it back to SHADER_READ. fontUpload_ stays a member because the copy
// runs only when the list executes.
void InspectorRenderer::uploadFont(RenderCommandList& list) {
    RenderTextureBarrier toCopy{fontTexture_.get(), RenderTextureLayout::COPY_DEST};
    list.barriers(RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
    list.copyTextureRegion(RenderTextureCopyLocation::ofSubresource(fontTexture_.get()),
                           RenderTextureCopyLocation::ofPlacedFootprint(fontUpload_.get(), RenderFormat::R8G8B8A8_UNORM,
                                                                        fontWidth_, fontHeight_, 1, fontRowTexels_));
    RenderTextureBarrier toRead{fontTexture_.get(), RenderTextureLayout::SHADER_READ};
    list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &toRead, 1);
    fontUploaded_ = true;
}

// Each buffer is recreated only when it is missing or too small, at 1.5 times the need. For
// example, 1000 vertices are 20000 bytes, giving a capacity of 30000. Returns false if either map
// fails, after unmapping whichever one succeeded.
bool InspectorRenderer::fillBuffers(const ImDrawData& drawData, FrameBuffers& frame) {
    const std::uint64_t vertexBytes = std::uint64_t(drawData.TotalVtxCount) * sizeof(ImDrawVert);
    const std::uint64_t indexBytes = std::uint64_t(drawData.TotalIdxCount) * sizeof(ImDrawIdx);
    if (frame.vertices == nullptr || frame.vertexCapacity < vertexBytes) {
        frame.vertexCapacity = grownCapacity(vertexBytes);
        frame.vertices = makeUploadBuffer(device_, frame.vertexCapacity, RenderBufferFlag::VERTEX);
    }
    if (frame.indices == nullptr || frame.indexCapacity < indexBytes) {
        frame.indexCapacity = grownCapacity(indexBytes);
        frame.indices = makeUploadBuffer(device_, frame.indexCapacity, RenderBufferFlag::INDEX);
    }
    auto* vertices = static_cast<std::uint8_t*>(frame.vertices->map());
    auto* indices = static_cast<std::uint8_t*>(frame.indices->map());
    const bool mapped = vertices != nullptr && indices != nullptr;
    if (mapped) {
        for (int n = 0; n < drawData.CmdListsCount; ++n) {
            const ImDrawList& drawList = *drawData.CmdLists[n];
            const std::size_t listVertexBytes = std::size_t(drawList.VtxBuffer.Size) * sizeof(ImDrawVert);
            const std::size_t listIndexBytes = std::size_t(drawList.IdxBuffer.Size) * sizeof(ImDrawIdx);
            // Lists are packed back to back, and their indices stay relative to their own list;
            // render adds the per-list offsets.
            std::memcpy(vertices, drawList.VtxBuffer.Data, listVertexBytes);
            std::memcpy(indices, drawList.IdxBuffer.Data, listIndexBytes);
            vertices += listVertexBytes;
            indices += listIndexBytes;
        }
    }
    if (vertices != nullptr) frame.vertices->unmap();
    if (indices != nullptr) frame.indices->unmap();
    return mapped;
}

void InspectorRenderer::render(const ImDrawData& drawData, RenderCommandList& list) {
    const float framebufferWidth = drawData.DisplaySize.x * drawData.FramebufferScale.x;
    const float framebufferHeight = drawData.DisplaySize.y * drawData.FramebufferScale.y;
    // Nothing is recorded for a zero-sized framebuffer or draw data without indices, and in that
    // case the font upload is also put off.
    if (framebufferWidth <= 0.0f || framebufferHeight <= 0.0f || drawData.TotalIdxCount <= 0) return;
    // Recorded before any draw on the same list, so the atlas is readable by the time the first
    // draw samples it.
    if (!fontUploaded_) uploadFont(list);

    // Consecutive calls write to different buffer pairs, cycling through framesInFlight of them.
    // The index advances even when fillBuffers fails.
    FrameBuffers& frame = frames_[frameIndex_];
    frameIndex_ = (frameIndex_ + 1) % framesInFlight;
    if (!fillBuffers(drawData, frame)) return;

    const auto width = static_cast<std::uint32_t>(framebufferWidth);
    const auto height = static_cast<std::uint32_t>(framebufferHeight);
    RenderViewport viewport;
    viewport.width = framebufferWidth;
    viewport.height = framebufferHeight;
    list.setViewports(&viewport, 1);
    list.setPipeline(pipeline_.get());
    list.setGraphicsPipelineLayout(layout_.get());
    // The projection uses display units; the framebuffer scale enters only through the scissor
    // rectangles.
    const InspectorPushConstants constants = inspectorPushConstants(drawData.DisplayPos.x, drawData.DisplayPos.y,
                                                                    drawData.DisplaySize.x, drawData.DisplaySize.y);
    list.setGraphicsPushConstants(0, &constants, 0, sizeof(constants));
    const RenderInputSlot slot{0, sizeof(ImDrawVert), RenderInputSlotClassification::PER_VERTEX_DATA};
    // The views cover the whole capacity, not just the bytes written this frame.
    const RenderVertexBufferView vertexView{{frame.vertices.get(), 0},
                                            static_cast<std::uint32_t>(frame.vertexCapacity)};
    list.setVertexBuffers(0, &vertexView, 1, &slot);
    const RenderIndexBufferView indexView{
        {frame.indices.get(), 0}, static_cast<std::uint32_t>(frame.indexCapacity), RenderFormat::R16_UINT};
    list.setIndexBuffer(&indexView);

    const float displayPosition[2] = {drawData.DisplayPos.x, drawData.DisplayPos.y};
    const float framebufferScale[2] = {drawData.FramebufferScale.x, drawData.FramebufferScale.y};
    RenderDescriptorSet* boundSet = nullptr;
    std::int32_t listVertexOffset = 0;
    std::uint32_t listIndexOffset = 0;
    for (int n = 0; n < drawData.CmdListsCount; ++n) {
        const ImDrawList& drawList = *drawData.CmdLists[n];
        for (const ImDrawCmd& command : drawList.CmdBuffer) {
            // Callbacks run inline while the list is being recorded, in command order.
            if (command.UserCallback != nullptr) {
                // The reset request needs nothing: every command below sets what it uses.
                if (command.UserCallback != ImDrawCallback_ResetRenderState) command.UserCallback(&drawList, &command);
                continue;
            }
            const float clip[4] = {command.ClipRect.x, command.ClipRect.y, command.ClipRect.z, command.ClipRect.w};
            const RenderRect scissor = inspectorScissor(clip, displayPosition, framebufferScale, width, height);
            // A command whose clip rectangle is empty in pixels is skipped without a draw.
            if (scissor.right <= scissor.left || scissor.bottom <= scissor.top) continue;
            list.setScissors(&scissor, 1);
            auto* set = static_cast<RenderDescriptorSet*>(command.GetTexID());
            // The descriptor set is rebound only when the texture changes between commands.
            if (set != boundSet) {
                list.setGraphicsDescriptorSet(set, 0);
                boundSet = set;
            }
            // VtxOffset and IdxOffset are relative to their own list, so the list offsets address
            // the packed buffers. For example, if the first list has 100 vertices and 300 indices,
            // a second-list command with IdxOffset 6 starts at index 306 with base vertex 100.
            list.drawIndexedInstanced(command.ElemCount, 1, listIndexOffset + command.IdxOffset,
                                      listVertexOffset + static_cast<std::int32_t>(command.VtxOffset), 0);
        }
        // Advanced after each list's commands, including lists whose commands were all skipped.
        listVertexOffset += drawList.VtxBuffer.Size;
        listIndexOffset += static_cast<std::uint32_t>(drawList.IdxBuffer.Size);
    }
}

}  // namespace Lumora
