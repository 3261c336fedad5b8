/*
 * Declares the sampler conversion and a sampler object. The object converts its description once,
 * at construction, and keeps the border colour and shader visibility beside it for the
 * descriptor-set code that reads them.
 */
#pragma once

#include "d3d12_headers.hpp"
#include "tessel/render_interface.hpp"

namespace tessel {

D3D12_SAMPLER_DESC d3d12SamplerDesc(const RenderSamplerDesc& desc);

// Only a description: descriptor sets write the sampler's descriptor.
class D3D12Sampler final : public RenderSampler {
public:
    explicit D3D12Sampler(const RenderSamplerDesc& desc)
        : samplerDesc_(d3d12SamplerDesc(desc)),
          borderColor_(desc.borderColor),
          shaderVisibility_(desc.shaderVisibility) {}

    const D3D12_SAMPLER_DESC& samplerDesc() const { return samplerDesc_; }
    RenderBorderColor borderColor() const { return borderColor_; }
    RenderShaderVisibility shaderVisibility() const { return shaderVisibility_; }

private:
    D3D12_SAMPLER_DESC samplerDesc_;
    RenderBorderColor borderColor_;
    RenderShaderVisibility shaderVisibility_;
};

}  // namespace tessel
