#pragma once
// The description of a swap chain.

#include <cstdint>

#include "tessel/render_format.hpp"

namespace tessel {

class RenderWindow;

struct RenderSwapChainDesc {
    RenderWindow* renderWindow = nullptr;  // must outlive the swap chain
    RenderFormat format = RenderFormat::UNKNOWN;
    std::uint32_t textureCount = 0;  // asked for; the surface may need more
    // The caller paces presentation itself and calls wait().
    bool waitable = false;
    // How many presents may be outstanding when the caller waits.
    std::uint32_t maxFrameLatency = 0;
};

}  // namespace tessel
