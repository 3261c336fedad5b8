/*
 * Loads SPIR-V binaries from the LUMORA_TEST_MODULES folder and runs SpirvProgram's parse and
 * specialize while capturing what they print to the standard error stream. Modules can also be
 * checked with the SPIRV-Tools validator. instructionStarts walks the instruction stream, and
 * countInstructions and findInstruction both build on it, so any change to how instructions are
 * walked affects all three.
 */
#include "module_files.hpp"

#include <gtest/gtest.h>
#include <spirv-tools/libspirv.hpp>

#include <cstring>
#include <fstream>
#include <iterator>

namespace Lumora::Testing {

// A missing file fails the test and yields no words. Trailing bytes beyond a multiple of 4 are
// dropped, so 22 bytes give 5 words. Bytes are copied in host order.
std::vector<std::uint32_t> loadModule(const std::string& name) {
    const std::string path = std::string(LUMORA_TEST_MODULES) + "/" + name + ".spv";
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.is_open()) << path;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::uint32_t> words(bytes.size() / 4);
    std::copy(bytes.begin(), bytes.begin() + words.size() * 4, reinterpret_cast<char*>(words.data()));
    return words;
}

ParseOutcome parseCapturingErrors(SpirvProgram& program, const std::vector<std::uint32_t>& module) {
    testing::internal::CaptureStderr();
    // parse takes a size in bytes, so the word count is multiplied by 4.
    const bool parsed = program.parse(module.data(), module.size() * 4);
    return {parsed, testing::internal::GetCapturedStderr()};
}

SpecializeOutcome specializeCapturingErrors(const SpirvProgram& program, const std::vector<SpecConstant>& constants,
                                            bool optimize) {
    // The output starts with 3 bytes. If specialize leaves it untouched, the size check below
    // fails, since 3 % 4 is 3.
    std::vector<std::uint8_t> bytes{1, 2, 3};
    testing::internal::CaptureStderr();
    const bool specialized =
        program.specialize(constants.data(), static_cast<std::uint32_t>(constants.size()), bytes, optimize);
    SpecializeOutcome outcome{specialized, testing::internal::GetCapturedStderr(), {}};
    outcome.words.resize(bytes.size() / 4);
    std::memcpy(outcome.words.data(), bytes.data(), outcome.words.size() * 4);
    EXPECT_EQ(bytes.size() % 4, 0u);
    return outcome;
}

std::string validationErrors(const std::vector<std::uint32_t>& module, bool vulkan) {
    spvtools::SpirvTools tools(vulkan ? SPV_ENV_VULKAN_1_0 : SPV_ENV_UNIVERSAL_1_3);
    std::string messages;
    // Every message is appended with a newline, whatever its level.
    tools.SetMessageConsumer([&messages](spv_message_level_t, const char*, const spv_position_t&, const char* text) {
        messages += text;
        messages += '\n';
    });
    // A failed validation that printed nothing still returns a non-empty string, so an empty
    // result always means valid.
    if (!tools.Validate(module) && messages.empty()) messages = "invalid module";
    return messages;
}

int countInstructions(const std::vector<std::uint32_t>& module, std::uint32_t opcode) {
    int count = 0;
    for (const std::uint32_t start : instructionStarts(module)) count += (module[start] & 0xFFFF) == opcode;
    return count;
}

std::vector<std::uint32_t> instructionStarts(const std::vector<std::uint32_t>& module) {
    std::vector<std::uint32_t> starts;
    // Instructions start after the 5-word header. The high 16 bits of each instruction's first
    // word give its length in words: a 4-word instruction at word 5 puts the next one at word 9. A
    // length of zero stops the walk instead of looping forever.
    for (std::size_t word = 5; word < module.size() && (module[word] >> 16) != 0; word += module[word] >> 16) {
        starts.push_back(static_cast<std::uint32_t>(word));
    }
    return starts;
}

std::uint32_t findInstruction(const std::vector<std::uint32_t>& module, std::uint32_t opcode, int occurrence) {
    for (const std::uint32_t start : instructionStarts(module)) {
        // The short-circuit means occurrence only counts down on matching opcodes, so occurrence 1
        // returns the second match.
        if ((module[start] & 0xFFFF) == opcode && occurrence-- == 0) {
            return start;
        }
    }
    ADD_FAILURE() << "no instruction with opcode " << opcode;
    return 0;
}

}  // namespace Lumora::Testing
