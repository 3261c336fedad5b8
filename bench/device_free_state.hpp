#pragma once
// A State set up without a device over the caller's RDRAM, with its own configurations and
// workload queue, as the interpreter benchmarks drive it.

#include <cstdint>

#include "lumora/app/emulator_configuration.hpp"
#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/state.hpp"

struct DeviceFreeState {
    explicit DeviceFreeState(std::uint8_t* rdram) : state(rdram, &miIntr, nullptr) {
        Lumora::StateSetup setup;
        setup.workloadQueue = &queue;
        setup.emulatorConfig = &emulatorConfig;
        setup.enhancementConfig = &enhancementConfig;
        state.setup(setup);
    }

    std::uint32_t miIntr = 0;
    Lumora::EmulatorConfiguration emulatorConfig;
    Lumora::EnhancementConfiguration enhancementConfig;
    Lumora::WorkloadQueue queue;
    Lumora::State state;
};
