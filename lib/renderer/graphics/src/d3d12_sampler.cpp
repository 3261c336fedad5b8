/*
 * Turns a back-end-neutral sampler description into a D3D12_SAMPLER_DESC. The filter is either one
 * of the two anisotropic values or a bit mask built from the min, mag and mip modes plus
 * comparison. Address modes pass through by number, with wrap as the fallback. Comparison
 * functions outside one range, and border colours other than the two opaque ones, fall back to
 * fixed defaults.
 */
#include "d3d12_sampler.hpp"

namespace tessel {

namespace {

// Any mode not listed, including values outside the enum, becomes wrap.
D3D12_TEXTURE_ADDRESS_MODE addressModeOf(RenderTextureAddressMode mode) {
    switch (mode) {
        case RenderTextureAddressMode::MIRROR:
        case RenderTextureAddressMode::CLAMP:
        case RenderTextureAddressMode::BORDER:
        case RenderTextureAddressMode::MIRROR_ONCE:
            return static_cast<D3D12_TEXTURE_ADDRESS_MODE>(mode);  // the same numbers
        default:
            return D3D12_TEXTURE_ADDRESS_MODE_WRAP;
    }
}

}  // namespace

D3D12_SAMPLER_DESC d3d12SamplerDesc(const RenderSamplerDesc& desc) {
    D3D12_SAMPLER_DESC sampler{};
    if (desc.anisotropyEnabled) {
        sampler.Filter = desc.comparisonEnabled ? D3D12_FILTER_COMPARISON_ANISOTROPIC : D3D12_FILTER_ANISOTROPIC;
    } else {
        // Each linear choice sets its own bit, so linear minification and mip with point
        // magnification gives 0x11.
        UINT filter = 0;
        if (desc.minFilter == RenderFilter::LINEAR) filter |= 0x10;
        if (desc.magFilter == RenderFilter::LINEAR) filter |= 0x4;
        if (desc.mipmapMode == RenderMipmapMode::LINEAR) filter |= 0x1;
        if (desc.comparisonEnabled) filter |= 0x80;
        sampler.Filter = static_cast<D3D12_FILTER>(filter);
    }
    sampler.AddressU = addressModeOf(desc.addressU);
    sampler.AddressV = addressModeOf(desc.addressV);
    sampler.AddressW = addressModeOf(desc.addressW);
    sampler.MipLODBias = desc.mipLODBias;
    // Without anisotropy the count is forced to 1, whatever the description holds.
    sampler.MaxAnisotropy = desc.anisotropyEnabled ? desc.maxAnisotropy : 1;
    const auto comparison = static_cast<std::uint32_t>(desc.comparisonFunc);
    // Values 2 to 8 pass through by number; anything else, or comparison switched off, becomes
    // NEVER, so 9 gives NEVER.
    sampler.ComparisonFunc = desc.comparisonEnabled && comparison >= 2 && comparison <= 8
                                 ? static_cast<D3D12_COMPARISON_FUNC>(comparison)
                                 : D3D12_COMPARISON_FUNC_NEVER;
    const float black[4] = {0, 0, 0, 0};
    const float opaqueBlack[4] = {0, 0, 0, 1};
    const float white[4] = {1, 1, 1, 1};
    const float* border = desc.borderColor == RenderBorderColor::OPAQUE_BLACK   ? opaqueBlack
                          : desc.borderColor == RenderBorderColor::OPAQUE_WHITE ? white
                                                                                : black;
    for (int i = 0; i < 4; ++i) sampler.BorderColor[i] = border[i];
    sampler.MinLOD = desc.minLOD;
    sampler.MaxLOD = desc.maxLOD;
    return sampler;
}

}  // namespace tessel
