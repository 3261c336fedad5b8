/*
 * Turns draw attribute bits and flush reasons into display text, with a fallback for values not
 * listed.
 */
#include "lumora/interpreter/draw_attribute.hpp"

namespace Lumora {

// Matches bit exactly against each listed constant; any other value gives Unknown.
std::string_view DrawAttribute::name(std::uint32_t bit) {
    switch (bit) {
        case Zero: return "Zero";
        case UID: return "UID";
        case Tris: return "Tris";
        case Scissor: return "Scissor";
        case Combine: return "Combine";
        case Texture: return "Texture";
        case OtherMode: return "OtherMode";
        case GeometryMode: return "GeometryMode";
        case PrimColor: return "PrimColor";
        case EnvColor: return "EnvColor";
        case FogColor: return "FogColor";
        case FillColor: return "FillColor";
        case BlendColor: return "BlendColor";
        case Lights: return "Lights";
        case Extended: return "Extended";
        default: return "Unknown";
    }
}

std::string_view flushReasonText(std::uint32_t reason) {
    // The raw number is cast to FlushReason, so a value outside the enumerators listed here gets
    // the default text instead of failing.
    switch (static_cast<FlushReason>(reason)) {
        case FlushReason::SamplesColorImage: return "The next framebuffer pair samples from this color image.";
        case FlushReason::SamplesDepthImage: return "The next framebuffer pair samples from this depth image.";
        case FlushReason::ColorImageChanged: return "The color image was changed.";
        case FlushReason::DepthImageChanged: return "The depth image was changed.";
        case FlushReason::ProcessedAllDisplayLists: return "All display lists were processed.";
        default: return "No valid reason provided.";
    }
}

}  // namespace Lumora
