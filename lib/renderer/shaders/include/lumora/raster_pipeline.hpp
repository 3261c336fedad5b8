#pragma once
// Raster pipelines: the record that describes one to create, the graphics description built
// from it, the vertex input every raster pipeline reads and the fixed sample positions.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tessel/render_interface.hpp"

namespace Lumora {

struct PipelineCreation {
    tessel::RenderDevice* device = nullptr;
    const tessel::RenderPipelineLayout* pipelineLayout = nullptr;
    const tessel::RenderShader* vertexShader = nullptr;
    const tessel::RenderShader* pixelShader = nullptr;
    bool alphaBlend = false;
    // Culls front faces.
    bool culling = false;
    bool depthClipDisabled = false;
    bool depthTest = false;
    bool depthWrite = false;
    // The alpha channel accumulates coverage.
    bool coverageWrap = false;
    bool usesHDR = false;
    std::vector<tessel::RenderSpecConstant> specConstants;
    tessel::RenderMultisampling multisampling;
};

namespace RasterShader {

// Position, texture coordinate and colour, each in a vertex buffer of its own.
std::span<const tessel::RenderInputSlot> inputSlots();
std::span<const tessel::RenderInputElement> inputElements();

// The graphics description of `creation` on a device with the given capabilities; it points
// into `creation` (specialisation constants) and the static input tables.
tessel::RenderGraphicsPipelineDesc graphicsPipelineDesc(const PipelineCreation& creation,
                                                        const tessel::RenderDeviceCapabilities& capabilities);
std::unique_ptr<tessel::RenderPipeline> createPipeline(const PipelineCreation& creation);

// `sampleCount` samples at the fixed positions of 2, 4 and 8 samples; one sample where
// custom positions are not supported, since multisampling is only used where they are.
tessel::RenderMultisampling generateMultisampling(std::uint32_t sampleCount, bool sampleLocationsSupported);

}  // namespace RasterShader
}  // namespace Lumora
