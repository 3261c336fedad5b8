/*
 * Finds the id operands of supported SPIR-V instructions so the program parser can link each use
 * to its definition. operandLayoutOf maps an opcode to where its ids start, how many there are,
 * how far apart they sit, and one literal to step over. IdOperands walks an instruction with that
 * layout and yields one word position per next() call. ControlFlowTargets does the same for the
 * label operands of the branch and merge opcodes that isControlFlow selects. Both stop at the
 * instruction's word count, so a short instruction yields fewer positions instead of reading past
 * its end.
 */
#include "lumora/spirv_instruction.hpp"

#include <spirv/unified1/spirv.hpp>

namespace Lumora::Spirv {

namespace {

// As an id count, allIds means no limit: next never decrements it, so ids run to the instruction's
// last word.
constexpr std::uint32_t allIds = 0xFFFFFFFF;
constexpr std::uint32_t noLiteral = 0xFFFFFFFF;

// firstWord is the word index of the first id. idCount is how many ids to yield. stride is the
// distance in words from one id to the next. literalIndex is how many operands have been passed
// when the literal is reached. stringLiteral says the literal is a NUL-terminated string that may
// span several words, rather than a single word.
struct OperandLayout {
    std::uint32_t firstWord;
    std::uint32_t idCount;
    std::uint32_t stride = 1;
    std::uint32_t literalIndex = noLiteral;
    bool stringLiteral = false;
};

OperandLayout operandLayoutOf(std::uint32_t opcode) {
    using namespace spv;
    switch (opcode) {
        case OpExtInst:
            // For OpExtInst, word 3 is the set id and word 4 the literal instruction number. That
            // literal is skipped after the set id, and words 5 onward are operand ids.
            return {3, allIds, 1, 1};
        case OpEntryPoint:
            // For OpEntryPoint, word 2 is the function id. The entry name string is then skipped,
            // however many words it takes, before the interface ids.
            return {2, allIds, 1, 1, true};
        case OpExecutionMode:
        case OpDecorate:
        case OpMemberDecorate:
        case OpBranchConditional:
        case OpSwitch:
        case OpReturnValue:
            return {1, 1};
        case OpTypeVector:
        case OpTypeImage:
        case OpTypeSampledImage:
        case OpTypeRuntimeArray:
            return {2, 1};
        case OpTypeArray:
            return {2, 2};
        case OpTypeStruct:
        case OpTypeFunction:
            return {2, allIds};
        case OpTypePointer:
        case OpLoad:
        case OpCompositeExtract:
        case OpCopyObject:
        case OpTranspose:
        case OpImage:
        case OpImageQueryLevels:
        case OpConvertFToU:
        case OpConvertFToS:
        case OpConvertSToF:
        case OpConvertUToF:
        case OpBitcast:
        case OpSNegate:
        case OpFNegate:
        case OpAny:
        case OpAll:
        case OpLogicalNot:
        case OpNot:
        case OpBitReverse:
        case OpBitCount:
        case OpDPdx:
        case OpDPdy:
        case OpFwidth:
        case OpCopyLogical:
            return {3, 1};
        case OpConstantComposite:
        case OpFunctionCall:
        case OpAccessChain:
        case OpCompositeConstruct:
            return {3, allIds};
        case OpFunction:
        case OpVariable:
            return {4, 1};
        case OpStore:
            return {1, 2};
        case OpVectorShuffle:
        case OpCompositeInsert:
        case OpSampledImage:
        case OpImageQuerySizeLod:
        case OpLogicalEqual:
        case OpLogicalNotEqual:
        case OpLogicalOr:
        case OpLogicalAnd:
            return {3, 2};
        case OpImageSampleImplicitLod:
        case OpImageSampleExplicitLod:
        case OpImageSampleProjImplicitLod:
        case OpImageSampleProjExplicitLod:
        case OpImageFetch:
        case OpImageRead:
            return {3, allIds, 1, 2};
        case OpImageSampleDrefImplicitLod:
        case OpImageSampleDrefExplicitLod:
        case OpImageSampleProjDrefImplicitLod:
        case OpImageSampleProjDrefExplicitLod:
        case OpImageGather:
        case OpImageDrefGather:
            return {3, allIds, 1, 3};
        case OpImageWrite:
            return {1, allIds, 1, 3};
        case OpSelect:
        case OpBitFieldSExtract:
        case OpBitFieldUExtract:
            return {3, 3};
        case OpBitFieldInsert:
            return {3, 4};
        case OpPhi:
            // OpPhi holds (value, parent label) pairs from word 3. A stride of 2 yields only the
            // values; checkOperands walks the parent labels itself.
            return {3, allIds, 2};
        default:
            if (isOpcodeInRange(opcode, OpIAdd, OpSMulExtended) ||
                isOpcodeInRange(opcode, OpIEqual, OpFUnordGreaterThanEqual) ||
                isOpcodeInRange(opcode, OpShiftRightLogical, OpBitwiseAnd)) {
                return {3, 2};
            }
            return {0, 0};
    }
}

// Words taken by a NUL-terminated string starting at `position`; a string without its
// terminator runs to the end of the instruction.
std::uint32_t stringWordCount(const std::uint32_t* instruction, std::uint32_t position, std::uint32_t wordCount) {
    // Bytes are tested from the low end of each word. For example, "main" fills one word and its
    // NUL falls in the next, so the loop stops at position + 1 and returns 2.
    for (std::uint32_t word = position; word < wordCount; ++word) {
        const std::uint32_t value = instruction[word];
        for (int byte = 0; byte < 4; ++byte) {
            if (((value >> (8 * byte)) & 0xFF) == 0) {
                return word - position + 1;
            }
        }
    }
    return wordCount - position;
}

}  // namespace

IdOperands::IdOperands(const std::uint32_t* instruction, std::uint32_t wordCount)
    : instruction_(instruction), wordCount_(wordCount) {
    const OperandLayout layout = operandLayoutOf(opcodeOf(instruction[0]));
    position_ = layout.firstWord;
    remaining_ = layout.idCount;
    stride_ = layout.stride;
    literalIndex_ = layout.literalIndex;
    stringLiteral_ = layout.stringLiteral;
}

bool IdOperands::next(std::uint32_t& wordPosition) {
    // Once literalIndex_ operands have been passed, the literal is stepped over before the next
    // id. The word count guard keeps stringWordCount from starting past the end.
    if (operandIndex_ == literalIndex_ && position_ < wordCount_) {
        position_ += stringLiteral_ ? stringWordCount(instruction_, position_, wordCount_) : 1;
        ++operandIndex_;
    }
    if (remaining_ == 0 || position_ >= wordCount_) {
        return false;
    }
    wordPosition = position_;
    position_ += stride_;
    ++operandIndex_;
    if (remaining_ != allIds) {
        --remaining_;
    }
    return true;
}

bool isControlFlow(std::uint32_t opcode) {
    using namespace spv;
    return opcode == OpLoopMerge || opcode == OpSelectionMerge || opcode == OpBranch || opcode == OpBranchConditional ||
           opcode == OpSwitch;
}

// The defaults, position 1 and last 0, make next return false at once for any opcode not handled
// below.
ControlFlowTargets::ControlFlowTargets(const std::uint32_t* instruction, std::uint32_t wordCount)
    : wordCount_(wordCount), position_(1), stride_(1), last_(0) {
    using namespace spv;
    switch (opcodeOf(instruction[0])) {
        case OpLoopMerge:
            last_ = 2;
            break;
        case OpSelectionMerge:
        case OpBranch:
            last_ = 1;
            break;
        case OpBranchConditional:
            position_ = 2;
            last_ = 3;
            break;
        // For OpSwitch, word 2 is the default label and (literal, label) pairs follow. A stride of
        // 2 from word 2 therefore yields words 2, 4, 6, ... and steps over the case literals, and
        // the unbounded last_ leaves the word count to end the walk.
        case OpSwitch:
            position_ = 2;
            stride_ = 2;
            last_ = 0xFFFFFFFF;
            break;
        default:
            break;
    }
}

bool ControlFlowTargets::next(std::uint32_t& wordPosition) {
    if (position_ > last_ || position_ >= wordCount_) {
        return false;
    }
    wordPosition = position_;
    position_ += stride_;
    return true;
}

}  // namespace Lumora::Spirv
