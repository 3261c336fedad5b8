#include "module_files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace Lumora::Testing {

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
    const bool parsed = program.parse(module.data(), module.size() * 4);
    return {parsed, testing::internal::GetCapturedStderr()};
}

std::vector<std::uint32_t> instructionStarts(const std::vector<std::uint32_t>& module) {
    std::vector<std::uint32_t> starts;
    for (std::size_t word = 5; word < module.size() && (module[word] >> 16) != 0; word += module[word] >> 16) {
        starts.push_back(static_cast<std::uint32_t>(word));
    }
    return starts;
}

std::uint32_t findInstruction(const std::vector<std::uint32_t>& module, std::uint32_t opcode, int occurrence) {
    for (const std::uint32_t start : instructionStarts(module)) {
        if ((module[start] & 0xFFFF) == opcode && occurrence-- == 0) {
            return start;
        }
    }
    ADD_FAILURE() << "no instruction with opcode " << opcode;
    return 0;
}

}  // namespace Lumora::Testing
