#include "lumora/embedded_shaders.hpp"
#include "lumora/spirv_instruction.hpp"
#include "lumora/spirv_program.hpp"

#include <gtest/gtest.h>
#include <spirv/unified1/spirv.hpp>

namespace Lumora {
namespace {

TEST(EmbeddedShaders, EveryModuleParsesWithoutDebugInstructions) {
    ASSERT_FALSE(EmbeddedShaders::modules.empty());
    for (const EmbeddedShaders::Module& module : EmbeddedShaders::modules) {
        SCOPED_TRACE(module.name);
        SpirvProgram program;
        ASSERT_TRUE(program.parse(module.words.data(), module.words.size_bytes()));
        EXPECT_FALSE(program.instructions.empty());
        for (const auto& instruction : program.instructions) {
            const std::uint32_t opcode = Spirv::opcodeOf(program.words[instruction.wordIndex]);
            EXPECT_NE(opcode, spv::OpName);
            EXPECT_NE(opcode, spv::OpSource);
        }
    }
}

}  // namespace
}  // namespace Lumora
