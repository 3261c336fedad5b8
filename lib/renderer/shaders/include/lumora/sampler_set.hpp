#pragma once
// Ten samplers named by their U and V address modes; the first nine cover every pair of
// wrap, mirror and clamp (U slowest), the tenth clamps to the opaque-black border.

#include <memory>

#include "tessel/render_interface.hpp"

namespace Lumora {

struct SamplerSet {
    // Creates the ten samplers in member order with the given filter.
    void create(tessel::RenderDevice* device, tessel::RenderFilter filter, bool anisotropyEnabled);

    std::unique_ptr<tessel::RenderSampler> wrapWrap;
    std::unique_ptr<tessel::RenderSampler> wrapMirror;
    std::unique_ptr<tessel::RenderSampler> wrapClamp;
    std::unique_ptr<tessel::RenderSampler> mirrorWrap;
    std::unique_ptr<tessel::RenderSampler> mirrorMirror;
    std::unique_ptr<tessel::RenderSampler> mirrorClamp;
    std::unique_ptr<tessel::RenderSampler> clampWrap;
    std::unique_ptr<tessel::RenderSampler> clampMirror;
    std::unique_ptr<tessel::RenderSampler> clampClamp;
    std::unique_ptr<tessel::RenderSampler> borderBorder;
};

}  // namespace Lumora
