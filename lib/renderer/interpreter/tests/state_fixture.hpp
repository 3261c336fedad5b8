#pragma once
// The State without a device over a heap sandbox of RDRAM, filling the write slot of a
// workload queue that has no threads.

#include <vector>

#include <gtest/gtest.h>

#include "lumora/app/emulator_configuration.hpp"
#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/gbi.hpp"
#include "lumora/interpreter/state.hpp"

namespace lumora_interpreter_testing {

class StateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Lumora::StateSetup setup;
        setup.workloadQueue = &queue;
        setup.emulatorConfig = &emulatorConfig;
        setup.enhancementConfig = &enhancementConfig;
        state.setup(setup);
    }

    Lumora::Workload& workload() { return queue.currentWorkload(); }
    // The RSP takes the family's matrix and geometry-mode bits.
    void useCommandSet(Lumora::GBIFamily family) {
        Lumora::GBI gbi;
        gbi.constants = Lumora::gbiConstants(family);
        state.rsp.setGBI(gbi);
    }
    Lumora::FramebufferPair& pair() { return workload().framebufferPairs[workload().currentFramebufferPairIndex()]; }

    std::vector<std::uint8_t> sandbox = std::vector<std::uint8_t>(Lumora::State::rdramSize, 0);
    std::uint32_t miIntr = 0;
    Lumora::EmulatorConfiguration emulatorConfig;
    Lumora::EnhancementConfiguration enhancementConfig;
    Lumora::WorkloadQueue queue;
    Lumora::State state{sandbox.data(), &miIntr, nullptr};
};

}  // namespace lumora_interpreter_testing
