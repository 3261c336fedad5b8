/*
 * Supplies the debugger's highlight colours and the labels for framebuffer pairs and projections.
 * Each colour is packed to RGBA32 on its first call and reused after that, and each label joins a
 * name to an index.
 */
#include "lumora/app/debugger_selection.hpp"

#include "lumora/frame/workload.hpp"
#include "lumora/interpreter/texel.hpp"

namespace Lumora {

namespace DebuggerHighlight {

// Packed once: the packing rounds, and every frame tints with the same words.
std::uint32_t hover() {
    static const std::uint32_t color = Texel::float4ToRGBA32({1.0f, 0.0f, 1.0f, 0.5f});
    return color;
}

std::uint32_t allNative() {
    static const std::uint32_t color = Texel::float4ToRGBA32({0.25f, 0.75f, 0.25f, 0.5f});
    return color;
}

std::uint32_t someNative() {
    static const std::uint32_t color = Texel::float4ToRGBA32({0.25f, 0.25f, 0.75f, 0.5f});
    return color;
}

std::uint32_t noNative() {
    static const std::uint32_t color = Texel::float4ToRGBA32({0.75f, 0.25f, 0.25f, 0.5f});
    return color;
}

std::uint32_t neutral() {
    static const std::uint32_t color = Texel::float4ToRGBA32({0.25f, 0.25f, 0.25f, 0.5f});
    return color;
}

}  // namespace DebuggerHighlight

std::string DebuggerInspector::framebufferPairLabel(std::uint32_t pairIndex) {
    // Example: pair 3 gives "Framebuffers #3".
    return "Framebuffers #" + std::to_string(pairIndex);
}

std::string DebuggerInspector::projectionLabel(const Workload& workload, std::uint32_t pairIndex,
                                               std::uint32_t projectionIndex) {
    std::uint32_t type = 0;
    // An out-of-range pair or projection leaves type 0, and the label then names whatever 0
    // matches in the switch below.
    if (pairIndex < workload.framebufferPairs.size()) {
        const FramebufferPair& pair = workload.framebufferPairs[pairIndex];
        if (projectionIndex < pair.projections.size()) type = pair.projections[projectionIndex].type;
    }
    const char* name = "Unknown";
    switch (type) {
        case Projection::Perspective:
            name = "Perspective";
            break;
        case Projection::Orthographic:
            name = "Orthographic";
            break;
        case Projection::Rectangle:
            name = "Rectangle";
            break;
        case Projection::Triangle:
            name = "Triangle";
            break;
        default:
            break;
    }
    // Example: projection 2 of type Orthographic gives "Orthographic #2".
    return std::string(name) + " #" + std::to_string(projectionIndex);
}

}  // namespace Lumora
