// Malformed modules are refused without reading past their last byte. Each parse reads
// from a heap block of exactly the module's size, so the sanitizer build catches any read
// beyond it.
#include "lumora/embedded_shaders.hpp"
#include "lumora/spirv_program.hpp"
#include "module_files.hpp"

#include <gtest/gtest.h>
#include <spirv/unified1/spirv.hpp>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>

namespace Lumora {
namespace {

using Testing::findInstruction;
using Testing::instructionStarts;
using Testing::loadModule;

// The first bytes of the module in a heap block of exactly that size.
std::unique_ptr<std::uint8_t[]> exactCopy(const std::vector<std::uint32_t>& module, std::size_t sizeInBytes) {
    // Only `sizeInBytes` bytes are allocated and copied, which may be fewer than the module's
    // words hold, and need not be a multiple of four.
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[sizeInBytes]);
    std::memcpy(bytes.get(), module.data(), sizeInBytes);
    return bytes;
}

void setWordCount(std::vector<std::uint32_t>& module, std::uint32_t word, std::uint32_t count) {
    // Only the high 16 bits change; the opcode in the low half is kept.
    module[word] = (count << 16) | (module[word] & 0xFFFF);
}

struct Malformation {
    const char* name;
    std::function<void(std::vector<std::uint32_t>&)> apply;
    const char* message;
};

TEST(SpirvMalformedModule, IsRefusedWithItsMessage) {
    // Word 5 is the first instruction after the five-word header; `m[3]` is the id bound, so ids
    // equal to it or above lie beyond the bound.
    const Malformation cases[] = {
        {"zero word count", [](auto& m) { setWordCount(m, 5, 0); },
         "SPIR-V Parsing error. Instruction at word 5 has an invalid word count of 0.\n"},
        {"last instruction runs past the end",
         [](auto& m) { setWordCount(m, static_cast<std::uint32_t>(m.size() - 1), 2); },
         "has an invalid word count of 2.\n"},
        {"result id beyond its instruction", [](auto& m) { setWordCount(m, findInstruction(m, spv::OpTypeVoid), 1); },
         "is too short for its result.\n"},
        {"result id beyond an instruction with a result type",
         [](auto& m) { setWordCount(m, findInstruction(m, spv::OpConstant), 2); }, "is too short for its result.\n"},
        {"operand naming no result", [](auto& m) { m[findInstruction(m, spv::OpIAdd) + 3] = 0; },
         "SPIR-V Parsing error. Result 0 is not valid.\n"},
        {"type id beyond the bound", [](auto& m) { m[findInstruction(m, spv::OpIAdd) + 1] = m[3]; },
         "SPIR-V Parsing error. Invalid Type ID: "},
        {"branch to an id beyond the bound", [](auto& m) { m[findInstruction(m, spv::OpBranch) + 1] = m[3] + 5; },
         "SPIR-V Parsing error. Invalid Operand ID: "},
        {"phi parent naming no result", [](auto& m) { m[findInstruction(m, spv::OpPhi) + 4] = 0; },
         "SPIR-V Parsing error. Invalid Parent ID: 0.\n"},
        {"SpecId that would wrap the table's size",
         [](auto& m) { m[findInstruction(m, spv::OpDecorate, 1) + 3] = 0xFFFFFFFF; },
         "SPIR-V Parsing error. SpecId 4294967295 is too large.\n"},
        {"id bound above the SPIR-V limit", [](auto& m) { m[3] = 0xFFFFFFFF; },
         "SPIR-V Parsing error. Id bound 4294967295 is above the SPIR-V limit.\n"},
        {"wrong magic number", [](auto& m) { m[0] = 0x03022307; }, "Invalid SPIR-V Magic Number on header.\n"},
    };
    for (const auto& malformation : cases) {
        SCOPED_TRACE(malformation.name);
        // Every case starts from a freshly loaded module, so one malformation never carries into
        // the next.
        auto module = loadModule("selection");
        malformation.apply(module);
        SpirvProgram program;
        // The parser's messages are read back from stderr.
        testing::internal::CaptureStderr();
        const auto copy = exactCopy(module, module.size() * 4);
        const bool parsed = program.parse(copy.get(), module.size() * 4);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(parsed);
        // A substring match, since some messages go on with the offending id or word index.
        EXPECT_NE(message.find(malformation.message), std::string::npos) << message;
    }
}

TEST(SpirvMalformedModule, TruncationInsideAnInstructionOrTheHeaderIsRefused) {
    const auto module = loadModule("selection");
    const auto starts = instructionStarts(module);
    const std::set<std::size_t> boundaries(starts.begin(), starts.end());
    testing::internal::CaptureStderr();
    // Every byte length from empty up to one byte short of the whole module.
    for (std::size_t size = 0; size < module.size() * 4; ++size) {
        SpirvProgram program;
        const auto copy = exactCopy(module, size);
        const bool parsed = program.parse(copy.get(), size);
        const std::size_t words = size / 4;
        // Lengths shorter than the header or ending inside an instruction must fail. `size / 4`
        // rounds down, so a length with a partial last word is checked only when its whole words
        // also end mid-instruction; lengths that end on a boundary may parse and are not checked.
        if (words < 5 || !boundaries.contains(words)) {
            EXPECT_FALSE(parsed) << "size " << size;
        }
    }
    const std::string message = testing::internal::GetCapturedStderr();
    // At least one of the cut lengths must be refused for too few words.
    EXPECT_NE(message.find("Not enough words in SPIR-V.\n"), std::string::npos);
}

// Random word changes, word-count changes and cuts. A parse that succeeds must describe
// only instructions that lie inside the module, and order every one of them.
TEST(SpirvMalformedModule, RandomMutationsNeverReadPastTheModule) {
    std::vector<std::vector<std::uint32_t>> originals = {loadModule("selection"), loadModule("loop_phi"),
                                                         loadModule("switch_with_int64_constant")};
    for (const EmbeddedShaders::Module& module : EmbeddedShaders::modules) {
        originals.emplace_back(module.words.begin(), module.words.end());
    }
    // A fixed seed, so a failing mutation repeats on every run.
    std::mt19937 random(20261214);
    testing::internal::CaptureStderr();
    int parsedCount = 0;
    for (int iteration = 0; iteration < 30000; ++iteration) {
        // Iterations cycle through the test modules and every embedded module in turn.
        auto module = originals[iteration % originals.size()];
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int change = 0; change < changes; ++change) {
            // Offsets start at 5, so the header itself is never mutated.
            const std::size_t word = 5 + random() % (module.size() - 5);
            switch (random() % 4) {
                case 0:
                    module[word] = static_cast<std::uint32_t>(random());
                    break;
                case 1:
                    module[word] ^= 1u << (random() % 32);
                    break;
                case 2:
                    // Word counts from 0 to 5, including the invalid 0.
                    setWordCount(module, static_cast<std::uint32_t>(word), random() % 6);
                    break;
                default:
                    // An id one below, at or one above the bound in `m[3]`, the edge where bound
                    // checks go wrong.
                    module[word] = module[3] + static_cast<std::uint32_t>(random() % 3) - 1;
                    break;
            }
        }
        std::size_t size = module.size() * 4;
        // One time in four the module is cut to a random byte length below its full size, possibly
        // to nothing.
        if (random() % 4 == 0) {
            size = random() % size;
        }
        SpirvProgram program;
        const auto copy = exactCopy(module, size);
        if (!program.parse(copy.get(), size)) {
            continue;
        }
        ++parsedCount;
        for (const auto& instruction : program.instructions) {
            // Each instruction the parse kept must have a nonzero word count and end within the
            // parsed word count.
            const std::uint32_t count = program.words[instruction.wordIndex] >> 16;
            ASSERT_GT(count, 0u);
            ASSERT_LE(instruction.wordIndex + count, program.wordCount);
        }
        // Every parsed instruction must also appear in the instruction order.
        ASSERT_EQ(program.instructionOrder.size(), program.instructions.size());
    }
    testing::internal::GetCapturedStderr();
    // At least one mutated module must still parse, so the checks in the loop actually ran.
    EXPECT_GT(parsedCount, 0) << "no mutation left a module that parses";
}

}  // namespace
}  // namespace Lumora
