/*
 * Connects a LiveGenerator to the shared translator: the constructor builds its emission state for
 * a fixed number of functions, and translate_function_live runs translate_function with this
 * generator.
 */
#include "live_state.hpp"
#include "mipsweave/translate.hpp"

namespace Mipsweave {

LiveGenerator::LiveGenerator(std::size_t function_count, LiveGeneratorInputs inputs)
    : inputs_(std::move(inputs)), state_(std::make_unique<State>(function_count)) {}

LiveGenerator::~LiveGenerator() = default;

bool translate_function_live(LiveGenerator& generator, const Context& context, std::size_t function_index,
                             std::ostream& text_out, std::span<std::vector<std::uint32_t>> static_function_targets,
                             bool tag_reference_relocations) {
    return translate_function(generator, context, function_index, text_out, static_function_targets,
                              tag_reference_relocations);
}

}  // namespace Mipsweave
