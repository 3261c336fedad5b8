/*
 * Answers three questions per opcode for the SPIR-V parser: whether the opcode is accepted, what
 * its printable name is, and whether it carries a result id and a result type. Acceptance is a
 * fixed list plus four opcode ranges. Names come from a binary search over a generated table
 * sorted by opcode. The result layout comes from the SPIR-V headers' own utility function.
 */
#include "lumora/spirv_instruction.hpp"

#define SPV_ENABLE_UTILITY_CODE
#include <spirv/unified1/spirv.hpp>

#include <algorithm>
#include <iterator>

namespace Lumora::Spirv {

namespace {

struct OpcodeName {
    std::uint32_t opcode;
    const char* name;
};

// Generated from the SPIR-V headers, one entry per opcode number, ascending.
constexpr OpcodeName opcodeNames[] = {
#include "spirv_opcode_names.inc"
};

}  // namespace

// An opcode that is neither in the list nor in a range makes processInstructions reject the whole
// module, printing the name from opcodeName.
bool isSupportedOpcode(std::uint32_t opcode) {
    using namespace spv;
    switch (opcode) {
        case OpUndef:
        case OpSource:
        case OpName:
        case OpMemberName:
        case OpExtension:
        case OpExtInstImport:
        case OpExtInst:
        case OpMemoryModel:
        case OpEntryPoint:
        case OpExecutionMode:
        case OpCapability:
        case OpTypeVoid:
        case OpTypeBool:
        case OpTypeInt:
        case OpTypeFloat:
        case OpTypeVector:
        case OpTypeMatrix:
        case OpTypeImage:
        case OpTypeSampler:
        case OpTypeSampledImage:
        case OpTypeArray:
        case OpTypeRuntimeArray:
        case OpTypeStruct:
        case OpTypePointer:
        case OpTypeFunction:
        case OpConstantTrue:
        case OpConstantFalse:
        case OpConstant:
        case OpConstantComposite:
        case OpConstantNull:
        case OpSpecConstant:
        case OpFunction:
        case OpFunctionParameter:
        case OpFunctionEnd:
        case OpFunctionCall:
        case OpVariable:
        case OpLoad:
        case OpStore:
        case OpAccessChain:
        case OpDecorate:
        case OpMemberDecorate:
        case OpVectorShuffle:
        case OpCompositeConstruct:
        case OpCompositeExtract:
        case OpCompositeInsert:
        case OpCopyObject:
        case OpTranspose:
        case OpSampledImage:
        case OpImageFetch:
        case OpImageGather:
        case OpImageDrefGather:
        case OpImageRead:
        case OpImageWrite:
        case OpImage:
        case OpImageQuerySizeLod:
        case OpImageQueryLevels:
        case OpConvertFToU:
        case OpConvertFToS:
        case OpConvertSToF:
        case OpConvertUToF:
        case OpBitcast:
        case OpAny:
        case OpAll:
        case OpDPdx:
        case OpDPdy:
        case OpFwidth:
        case OpPhi:
        case OpLoopMerge:
        case OpSelectionMerge:
        case OpLabel:
        case OpBranch:
        case OpBranchConditional:
        case OpSwitch:
        case OpKill:
        case OpReturn:
        case OpReturnValue:
        case OpUnreachable:
        case OpCopyLogical:
            return true;
        default:
            // These ranges rely on the spv::Op numbering. Every opcode numbered between the two
            // ends is accepted, which covers the image sampling family, arithmetic, comparisons
            // and logical ops, and shifts through bit counting without naming each one.
            return isOpcodeInRange(opcode, OpImageSampleImplicitLod, OpImageSampleProjDrefExplicitLod) ||
                   isOpcodeInRange(opcode, OpSNegate, OpSMulExtended) ||
                   isOpcodeInRange(opcode, OpLogicalEqual, OpFUnordGreaterThanEqual) ||
                   isOpcodeInRange(opcode, OpShiftRightLogical, OpBitCount);
    }
}

const char* opcodeName(std::uint32_t opcode) {
    // lower_bound needs the table in ascending opcode order and returns the first entry whose
    // opcode is not below the one asked for.
    const auto* found =
        std::lower_bound(std::begin(opcodeNames), std::end(opcodeNames), opcode,
                         [](const OpcodeName& entry, std::uint32_t value) { return entry.opcode < value; });
    // That entry may hold a larger opcode or be the end, so only an exact match gives a name. An
    // opcode missing from the table yields "Unknown", never null.
    return found != std::end(opcodeNames) && found->opcode == opcode ? found->name : "Unknown";
}

ResultLayout resultLayoutOf(std::uint32_t opcode) {
    ResultLayout layout{};
    // spv::HasResultAndType is declared only when SPV_ENABLE_UTILITY_CODE is defined before the
    // header. It clears both flags first, so an opcode the headers don't know reports neither a
    // result nor a result type.
    spv::HasResultAndType(static_cast<spv::Op>(opcode), &layout.hasResult, &layout.hasResultType);
    return layout;
}

}  // namespace Lumora::Spirv
