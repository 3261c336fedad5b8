#pragma once
// Draws Dear ImGui's draw data through tessel: one pipeline and layout holding the texture
// and its sampler, the font atlas uploaded on the first draw, vertex and index buffers per
// frame in flight, and scissors from the commands' clip rectangles. A command's texture id
// is a descriptor set of this renderer's set layout (the font atlas's is made here).

#include <array>
#include <cstdint>
#include <memory>

#include "lumora/descriptor_set_builder.hpp"
#include "tessel/render_interface.hpp"

struct ImDrawData;

namespace Lumora {

// Scale and offset that map display pixels to clip space.
struct InspectorPushConstants {
    float scale[2];
    float translate[2];
};
static_assert(sizeof(InspectorPushConstants) == 16);

InspectorPushConstants inspectorPushConstants(float displayX, float displayY, float displayWidth, float displayHeight);

// A clip rectangle (x1, y1, x2, y2 in display pixels) as a scissor in framebuffer pixels,
// clamped to the framebuffer; empty when nothing of it remains.
tessel::RenderRect inspectorScissor(const float clip[4], const float displayPosition[2],
                                    const float framebufferScale[2], std::uint32_t framebufferWidth,
                                    std::uint32_t framebufferHeight);

// The set layout every texture id refers to: a texture at binding 1, the sampler at binding 2.
struct InspectorDescriptorSet : DescriptorSetBuilder {
    InspectorDescriptorSet(const tessel::RenderSampler* sampler, tessel::RenderDevice* device = nullptr);
    std::uint32_t gTexture;
    std::uint32_t gSampler;
};

class InspectorRenderer {
public:
    static constexpr std::uint32_t framesInFlight = 2;

    // Takes the font atlas's pixels from the current ImGui context and sets its texture id.
    InspectorRenderer(tessel::RenderDevice* device, tessel::RenderFormat targetFormat);
    ~InspectorRenderer();

    // Records the draw data into the list, whose framebuffer is set.
    void render(const ImDrawData& drawData, tessel::RenderCommandList& list);

    InspectorDescriptorSet& fontSet() { return *fontSet_; }

private:
    struct FrameBuffers {
        std::unique_ptr<tessel::RenderBuffer> vertices;
        std::uint64_t vertexCapacity = 0;
        std::unique_ptr<tessel::RenderBuffer> indices;
        std::uint64_t indexCapacity = 0;
    };

    void uploadFont(tessel::RenderCommandList& list);
    bool fillBuffers(const ImDrawData& drawData, FrameBuffers& frame);

    tessel::RenderDevice* device_;
    std::unique_ptr<tessel::RenderSampler> sampler_;
    std::unique_ptr<InspectorDescriptorSet> fontSet_;
    std::unique_ptr<tessel::RenderPipelineLayout> layout_;
    std::unique_ptr<tessel::RenderPipeline> pipeline_;
    std::unique_ptr<tessel::RenderTexture> fontTexture_;
    std::unique_ptr<tessel::RenderBuffer> fontUpload_;
    std::uint32_t fontWidth_ = 0;
    std::uint32_t fontHeight_ = 0;
    std::uint32_t fontRowTexels_ = 0;
    bool fontUploaded_ = false;
    std::array<FrameBuffers, framesInFlight> frames_;
    std::uint32_t frameIndex_ = 0;
};

}  // namespace Lumora
