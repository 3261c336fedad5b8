/*
 * Builds ten samplers on one device. All of them share the caller's min and mag filter and
 * anisotropy switch, and they differ only in how their U and V axes treat coordinates outside the
 * texture.
 */
#include "lumora/sampler_set.hpp"

#include <limits>

namespace Lumora {

using tessel::RenderTextureAddressMode;

void SamplerSet::create(tessel::RenderDevice* device, tessel::RenderFilter filter, bool anisotropyEnabled) {
    const auto make = [&](RenderTextureAddressMode u, RenderTextureAddressMode v) {
        tessel::RenderSamplerDesc desc;
        desc.minFilter = filter;
        desc.magFilter = filter;
        desc.mipmapMode = tessel::RenderMipmapMode::LINEAR;
        desc.addressU = u;
        desc.addressV = v;
        desc.addressW = RenderTextureAddressMode::CLAMP;
        // A negative LOD bias makes sampling pick a slightly sharper mip level than the computed
        // one.
        desc.mipLODBias = -0.25f;
        desc.maxAnisotropy = 16;
        desc.anisotropyEnabled = anisotropyEnabled;
        desc.comparisonFunc = tessel::RenderComparisonFunction::NEVER;
        desc.comparisonEnabled = false;
        desc.borderColor = tessel::RenderBorderColor::OPAQUE_BLACK;
        desc.minLOD = 0.0f;
        // The largest float as maxLOD puts no upper limit on the mip levels that can be reached.
        desc.maxLOD = std::numeric_limits<float>::max();
        desc.shaderVisibility = tessel::RenderShaderVisibility::ALL;
        return device->createSampler(desc);
    };
    constexpr auto wrap = RenderTextureAddressMode::WRAP;
    constexpr auto mirror = RenderTextureAddressMode::MIRROR;
    constexpr auto clamp = RenderTextureAddressMode::CLAMP;
    constexpr auto border = RenderTextureAddressMode::BORDER;
    // Each field is named for its U mode followed by its V mode, and W always clamps.
    wrapWrap = make(wrap, wrap);
    wrapMirror = make(wrap, mirror);
    wrapClamp = make(wrap, clamp);
    mirrorWrap = make(mirror, wrap);
    mirrorMirror = make(mirror, mirror);
    mirrorClamp = make(mirror, clamp);
    clampWrap = make(clamp, wrap);
    clampMirror = make(clamp, mirror);
    clampClamp = make(clamp, clamp);
    // This is the only pair that uses BORDER, so it is the only one that returns opaque black
    // outside the texture.
    borderBorder = make(border, border);
}

}  // namespace Lumora
