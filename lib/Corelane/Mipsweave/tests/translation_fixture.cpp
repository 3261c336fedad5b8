/*
 * Test helpers that run translate_function on a Context built by ContextBuilder. The recording
 * generator keeps each emitted operation, while the text stream and the captured standard streams
 * keep what the core printed.
 */
#include "translation_fixture.hpp"

#include <gtest/gtest.h>
#include <sstream>

#include "context_builder.hpp"
#include "mipsweave/translate.hpp"

namespace mipsweave_test {

Translation translate(const Mipsweave::Context& context, std::size_t function_index,
                      std::span<std::vector<std::uint32_t>> static_function_targets) {
    Translation translation;
    std::ostringstream text;
    // Capture starts before the call and is collected right after it, so only output printed
    // during this translation is kept.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    translation.ok = Mipsweave::translate_function(translation.generator, context, function_index, text,
                                                   static_function_targets, true);
    translation.err = testing::internal::GetCapturedStderr();
    translation.out = testing::internal::GetCapturedStdout();
    translation.text = text.str();
    return translation;
}

Mipsweave::Context context_of(const std::vector<std::string>& sources) {
    ContextBuilder builder;
    builder.add_section(0x80000000);
    for (std::size_t i = 0; i < sources.size(); ++i) builder.add_function("f" + std::to_string(i), sources[i]);
    return builder.build();
}

}  // namespace mipsweave_test
