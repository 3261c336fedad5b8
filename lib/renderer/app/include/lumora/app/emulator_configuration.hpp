#pragma once
// Switches of the emulation; not persistent.

namespace Lumora {

struct EmulatorConfiguration {
    bool postBlendNoise = true;
    bool postBlendNoiseNegative = false;
    bool renderToRAM = true;
    bool copyWithGPU = true;
    bool notifyFullSync = false;

    bool operator==(const EmulatorConfiguration&) const = default;
};

}  // namespace Lumora
