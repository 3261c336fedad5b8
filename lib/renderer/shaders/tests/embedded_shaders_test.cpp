/*
 * Checks every module the build embedded. Each module must hold instructions after the five-word
 * SPIR-V header, and their word counts must walk cleanly to the end. None of the instructions may
 * be OpName or OpSource. Modules marked parsed must also pass SpirvProgram::parse.
 */
#include "lumora/embedded_shaders.hpp"
#include "lumora/spirv_instruction.hpp"
#include "lumora/spirv_program.hpp"

#include <gtest/gtest.h>
#include <spirv/unified1/spirv.hpp>

namespace Lumora {
namespace {

// Fixed modules only reach the graphics API; the others must also parse.
TEST(EmbeddedShaders, EveryModuleIsWithoutDebugInstructionsAndTheParsedOnesParse) {
    ASSERT_FALSE(EmbeddedShaders::modules.empty());
    for (const EmbeddedShaders::Module& module : EmbeddedShaders::modules) {
        SCOPED_TRACE(module.name);
        if (module.parsed) {
            SpirvProgram program;
            EXPECT_TRUE(program.parse(module.words.data(), module.words.size_bytes()));
        }
        constexpr std::size_t headerWords = 5;
        ASSERT_GT(module.words.size(), headerWords);
        for (std::size_t i = headerWords; i < module.words.size();) {
            const std::uint32_t opcode = Spirv::opcodeOf(module.words[i]);
            const std::uint32_t count = Spirv::wordCountOf(module.words[i]);
            // A zero word count would leave i unchanged and loop forever, so the walk stops there.
            ASSERT_NE(count, 0u) << "word " << i;
            EXPECT_NE(opcode, spv::OpName);
            EXPECT_NE(opcode, spv::OpSource);
            i += count;
        }
    }
}

}  // namespace
}  // namespace Lumora
