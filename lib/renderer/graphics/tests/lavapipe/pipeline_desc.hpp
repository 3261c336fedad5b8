#pragma once
// A graphics pipeline description for tests: two shaders drawing into one RGBA8 target.

#include "tessel/render_pipeline_types.hpp"

namespace tessel::test_support {

inline RenderGraphicsPipelineDesc rgba8PipelineDescOf(const RenderPipelineLayout* layout, const RenderShader* vertex,
                                                      const RenderShader* pixel) {
    RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = layout;
    desc.vertexShader = vertex;
    desc.pixelShader = pixel;
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
    return desc;
}

}  // namespace tessel::test_support
