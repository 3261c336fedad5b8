#pragma once
// Runs arbitrary bytes as graphics tasks of every microcode family, and as raw RDP ranges,
// over a sandbox of RDRAM. Shared by the seeded random test and the fuzz target.
//
// The workload thread takes every workload the full syncs hand off; with no device its
// output frames are not recorded.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <xxhash.h>

#include "lumora/app/emulator_configuration.hpp"
#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/app/user_configuration.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/display_list.hpp"
#include "lumora/interpreter/interpreter.hpp"
#include "lumora/interpreter/state.hpp"

namespace lumora_interpreter_testing {

class HostileListRunner {
public:
    static constexpr std::array<const char*, 11> microcodes = {
        "2.0D, 04-01-96 (F3D SDK 2.0E)",  "SW Version: 2.0G, 09-30-96 (GE007)", "SW Version: Unknown (PD)",
        "SW Version: 2.0D, 04-01-96 (Wave Race)", "F3DEX 1.23", "F3DEX2.fifo 2.08", "F3DZEX2.NoN.fifo 2.08J",
        "S2DEX 1.07", "S2DEX2.fifo 2.08", "L3DEX 1.23", "L3DEX2.fifo 2.08"};
    // One kind per microcode, then the raw RDP ranges.
    static constexpr std::uint32_t kindCount = microcodes.size() + 1;
    static constexpr std::uint32_t listAddress = 0x100000;
    static constexpr std::uint32_t microcodeBase = 0x7C0000;
    static constexpr std::uint32_t segmentBytes = 0x40;

    explicit HostileListRunner(std::uint64_t commandBudget) {
        Lumora::GBIDatabase database;
        for (std::uint32_t i = 0; i < microcodes.size(); ++i) {
            for (std::uint32_t b = 0; b < 4 * segmentBytes; b += 4) {
                Lumora::RDRAMView(sandbox_.data(), sandbox_.size()).writeU32(textAddress(i) + b, 0x9E3779B9u * (i + 1) + b);
            }
            const Lumora::GBIDescriptor* descriptor = Lumora::GBIDatabase::descriptor(microcodes[i]);
            database.text.push_back({segmentBytes, digest(textAddress(i)), {descriptor}});
            database.data.push_back({segmentBytes, digest(dataAddress(i)), {descriptor}});
        }
        interpreter_ = std::make_unique<Lumora::Interpreter>(std::move(database));
        interpreter_->commandBudget = commandBudget;
        userConfig_.developerMode = true;
        Lumora::WorkloadQueue::Core core;
        core.shared = &shared_;
        queue_.setFrameRecorder([](const Lumora::OutputFrame&) {});
        queue_.setup(core);
        makeState();

        // Each full sync first counts the lists that ended early in the workload it hands off.
        Lumora::GBIHandler& rdpSync = interpreter_->gbiManager().getRDPGBI().handlers[0x29];
        handOffSync() = rdpSync;
        rdpSync = countedSync;
        for (std::uint32_t i = 0; i < microcodes.size(); ++i) {
            interpreter_->loadUCodeGBI(textAddress(i), dataAddress(i), true);
            interpreter_->gbiManager().record(interpreter_->currentGBI()->family).handlers[0xE9] = countedSync;
        }
        snapshot_.assign(sandbox_.begin() + microcodeBase, sandbox_.end());
    }

    // Writes the list bytes into RDRAM at listAddress, as far as they fit below the microcode.
    void load(const std::uint8_t* list, std::size_t size) {
        listBytes_ = static_cast<std::uint32_t>(std::min<std::size_t>(size, microcodeBase - listAddress) & ~std::size_t{7});
        std::memcpy(sandbox_.data() + listAddress, list, listBytes_);
    }
    // Runs the loaded list from the 8-byte unit `first` on as one task of the kind, with the
    // segment bases given; returns the messages of lists that ended early.
    std::size_t run(std::uint32_t kind, std::uint32_t first, const std::array<std::uint32_t, 16>& segments) {
        std::memcpy(sandbox_.data() + microcodeBase, snapshot_.data(), snapshot_.size());
        queue_.currentWorkload().reset();
        endedBeforeSyncs() = 0;
        // A State of its own for each task: no full sync hands the tracked framebuffers on,
        // and writes into RDRAM between tasks would count as CPU writes into them, whose
        // upload needs frame building.
        makeState();
        state_->checkRAMBeforeNextList = 0;
        for (std::uint32_t s = 0; s < segments.size(); ++s) state_->rsp.setSegment(s, segments[s]);
        state_->setExtendedAddressing(true);
        const std::uint32_t start = listAddress + std::min(first * 8, listBytes_);

        if (kind % kindCount < microcodes.size()) {
            const std::uint32_t i = kind % kindCount;
            interpreter_->loadUCodeGBI(textAddress(i), dataAddress(i), true);
            // The pair may be the cached one, which the new State's RSP has not seen.
            if (const Lumora::GBI* gbi = interpreter_->currentGBI()) state_->rsp.setGBI(*gbi);
            interpreter_->processDisplayLists(sandbox_.data(), start);
        } else {
            const auto* end = reinterpret_cast<const std::uint32_t*>(sandbox_.data() + listAddress + listBytes_);
            interpreter_->processRDPLists(sandbox_.data(), start, end);
        }
        return endedBeforeSyncs() + endedLists(queue_.currentWorkload());
    }
    const Lumora::State& state() const { return *state_; }

private:
    static std::uint32_t textAddress(std::uint32_t i) { return microcodeBase + i * 4 * segmentBytes; }
    static std::uint32_t dataAddress(std::uint32_t i) { return textAddress(i) + 2 * segmentBytes; }
    void makeState() {
        state_ = std::make_unique<Lumora::State>(sandbox_.data(), &miIntr_, nullptr);
        Lumora::StateSetup setup;
        setup.workloadQueue = &queue_;
        setup.emulatorConfig = &emulatorConfig_;
        setup.enhancementConfig = &enhancementConfig_;
        setup.userConfig = &userConfig_;
        setup.interpreter = interpreter_.get();
        state_->setup(setup);
        interpreter_->setup(state_.get());
    }
    std::uint64_t digest(std::uint32_t address) const { return XXH3_64bits(sandbox_.data() + address, segmentBytes); }
    static std::size_t endedLists(const Lumora::Workload& workload) {
        std::size_t ended = 0;
        for (const Lumora::WorkloadMessage& m : workload.messages) {
            if (m.kind == Lumora::WorkloadMessage::DisplayList) ++ended;
        }
        return ended;
    }
    static Lumora::GBIHandler& handOffSync() {
        static Lumora::GBIHandler handler = nullptr;
        return handler;
    }
    static std::size_t& endedBeforeSyncs() {
        static std::size_t ended = 0;
        return ended;
    }
    static void countedSync(Lumora::State& state, std::uint32_t& address) {
        endedBeforeSyncs() += endedLists(state.currentWorkload());
        handOffSync()(state, address);
    }

    std::vector<std::uint8_t> sandbox_ = std::vector<std::uint8_t>(Lumora::State::rdramSize, 0);
    std::vector<std::uint8_t> snapshot_;
    std::uint32_t listBytes_ = 0;
    std::uint32_t miIntr_ = 0;
    Lumora::EmulatorConfiguration emulatorConfig_;
    Lumora::EnhancementConfiguration enhancementConfig_;
    Lumora::UserConfiguration userConfig_;
    Lumora::SharedQueueResources shared_;
    Lumora::WorkloadQueue queue_;
    std::unique_ptr<Lumora::State> state_;
    std::unique_ptr<Lumora::Interpreter> interpreter_;
};

}  // namespace lumora_interpreter_testing
