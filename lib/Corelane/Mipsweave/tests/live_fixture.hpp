#pragma once
// Runs translated functions as native code made by the live generator, on an RDRAM image
// with a no-access page on either side of its 4 GiB reservation, and the same programs
// through the reference interpreter.

#include <cstdint>
#include <string>
#include <vector>

#include "mipsweave/context.hpp"
#include "mipsweave/live_generator.hpp"

namespace mipsweave_test {

class GuardedRdram {
public:
    GuardedRdram();
    ~GuardedRdram();
    GuardedRdram(const GuardedRdram&) = delete;
    GuardedRdram& operator=(const GuardedRdram&) = delete;

    std::uint8_t* rdram() const { return rdram_; }
    // Host address of a game address (sign-extended KSEG0 mapping).
    std::uint8_t* at(std::uint32_t address) const { return rdram_ + (address ^ 0x80000000u); }
    // Makes the whole reservation usable (pages get memory only when touched); only the
    // guard pages then fault.
    void commit_all();

    static constexpr std::size_t committed_size = 4u << 20;

private:
    std::uint8_t* base_ = nullptr;
    std::uint8_t* rdram_ = nullptr;
};

// What the generated code reported through its inputs' functions.
struct RuntimeCalls {
    std::vector<std::uint64_t> hook_slots;
    std::vector<std::uint32_t> events;
    std::vector<std::string> switch_errors;  // "name vram table"
    std::vector<std::uint32_t> breaks;
    std::vector<std::uint32_t> status_writes;
    std::uint32_t status = 0;
};
RuntimeCalls& runtime_calls();

// Inputs whose functions record into runtime_calls(); the section arrays point at the
// given vectors.
Mipsweave::LiveGeneratorInputs recording_inputs(const std::vector<std::int32_t>& local_addresses,
                                                const std::vector<std::int32_t>& reference_addresses);

struct LiveModule {
    bool translated = false;  // every function passed the translator core
    Mipsweave::LiveGeneratorOutput output;
};

// Translates every function of the context with a live generator and finishes it.
LiveModule build_live(const Mipsweave::Context& context, Mipsweave::LiveGeneratorInputs inputs);

// Local section addresses equal to the sections' link addresses.
std::vector<std::int32_t> link_addresses(const Mipsweave::Context& context);

}  // namespace mipsweave_test
