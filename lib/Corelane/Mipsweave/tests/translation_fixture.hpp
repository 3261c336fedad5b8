#pragma once
// Translates one function of a Context through the recording generator, keeping what the
// core printed on each stream.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "mipsweave/context.hpp"
#include "recording_generator.hpp"

namespace mipsweave_test {

struct Translation {
    bool ok = false;
    RecordingGenerator generator;
    std::string text;  // the text output
    std::string out;   // standard output
    std::string err;   // standard error

    std::vector<std::string> lines() const { return generator.lines(); }
};

Translation translate(const Mipsweave::Context& context, std::size_t function_index,
                      std::span<std::vector<std::uint32_t>> static_function_targets = {});

// A Context with one relocatable section at 0x80000000 holding the given functions, named
// f0, f1, ... in order.
Mipsweave::Context context_of(const std::vector<std::string>& sources);

}  // namespace mipsweave_test
