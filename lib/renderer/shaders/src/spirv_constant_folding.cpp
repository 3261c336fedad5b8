// Specialisation of a parsed SPIR-V program: constant values patched in, then, when asked,
// the integer and boolean results they decide folded, branches on known values made
// unconditional and the code that can no longer run or be used removed.

#include "lumora/spirv_instruction.hpp"
#include "lumora/spirv_program.hpp"

#include <spirv/unified1/spirv.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Lumora {

namespace {

// An instruction is removed by overwriting all its words with this marker, so positions
// stay put until the final compaction.
constexpr std::uint32_t removedWord = 0xFFFFFFFF;
// This is the first word of a two-word OpBranch: the word count goes in the high 16 bits and the
// opcode in the low ones.
constexpr std::uint32_t branchFirstWord = (2u << 16) | spv::OpBranch;
// This is the first word of a three-word OpSwitch that holds only a selector and a default label,
// with no case pairs.
constexpr std::uint32_t bareSwitchFirstWord = (3u << 16) | spv::OpSwitch;

// Unsolved means not yet evaluated, Known means fixed by the constants, and Varying means the
// value depends on something that is not folded.
enum class Resolution : std::uint32_t { Unsolved = 0, Known = 1, Varying = 2 };

// This is the evaluation state of one result id; booleans are stored as 0 or 1.
struct Value {
    Resolution state = Resolution::Unsolved;
    std::uint32_t value = 0;
};

constexpr Value varying{Resolution::Varying, 0};
constexpr Value known(std::uint32_t value) { return {Resolution::Known, value}; }
constexpr Value knownBool(bool value) { return {Resolution::Known, value ? 1u : 0u}; }

// Each thread keeps its scratch vectors for its whole life, so repeated calls do not allocate.
struct Scratch {
    // Evaluation state indexed by result id.
    std::vector<Value> values;
    // Remaining incoming control-flow edges, indexed by instruction.
    std::vector<std::uint32_t> inDegrees;
    // Remaining uses of each instruction's result, indexed by instruction.
    std::vector<std::uint32_t> outDegrees;
    // Worklist of ids that each give back one use.
    std::vector<std::uint32_t> releases;
    // Worklist of label ids that each lose one incoming edge.
    std::vector<std::uint32_t> labels;
    // Working copy of the module words that all edits are made to.
    std::vector<std::uint32_t> words;
};

thread_local Scratch scratch;

// These opcodes end a basic block, and the block walks below stop at the first one they meet.
bool isTerminator(std::uint32_t opcode) {
    using namespace spv;
    return opcode == OpBranch || opcode == OpBranchConditional || opcode == OpSwitch || opcode == OpKill ||
           opcode == OpReturn || opcode == OpReturnValue || opcode == OpUnreachable;
}

// Runs one specialisation over the scratch copy of the program's words; the SpirvProgram itself
// stays const, so it can be specialised again with other constants.
class Specializer {
public:
    Specializer(const SpirvProgram& program, Scratch& state, bool optimize)
        : program_(program), s_(state), optimize_(optimize) {}

    // The order of steps matters. Constants must be patched before evaluate can fold them, and
    // phis are pruned after branches are resolved so that their dead incoming pairs are known.
    // Compaction comes last because removal depends on word positions staying fixed.
    bool run(const SpecConstant* constants, std::uint32_t constantCount) {
        prepare();
        if (!applyConstants(constants, constantCount)) return false;
        if (optimize_ && !evaluate()) return false;
        // Phis are pruned even when optimize is off; with it on, evaluate may already have removed
        // some of them.
        for (const std::uint32_t phi : program_.phis) {
            if (!removed(phi) && !resolvePhi(phi)) return false;
        }
        compact();
        return true;
    }

private:
    // Instructions are addressed by their index in program_.instructions, and wordIndex locates
    // them in the scratch copy.
    std::uint32_t* at(std::uint32_t instruction) { return s_.words.data() + program_.instructions[instruction].wordIndex; }
    bool removed(std::uint32_t instruction) { return *at(instruction) == removedWord; }
    std::uint32_t definition(std::uint32_t id) const {
        // An id past the results table gives none.
        return id < program_.results.size() ? program_.results[id] : SpirvProgram::none;
    }

    void remove(std::uint32_t instruction) {
        std::uint32_t* words = at(instruction);
        // The word count is read before the fill starts, so the whole instruction is blanked, not
        // just its first word.
        std::fill_n(words, Spirv::wordCountOf(words[0]), removedWord);
    }

    void prepare() {
        // Counts and words are reset from the program on every run, so nothing from an earlier
        // call on this thread carries over.
        s_.values.assign(program_.results.size(), Value{});
        s_.inDegrees.assign(program_.inDegrees.begin(), program_.inDegrees.end());
        s_.outDegrees.assign(program_.outDegrees.begin(), program_.outDegrees.end());
        s_.words.assign(program_.words, program_.words + program_.wordCount);
        s_.releases.clear();
        s_.labels.clear();
    }

    bool applyConstants(const SpecConstant* constants, std::uint32_t constantCount) {
        for (std::uint32_t c = 0; c < constantCount; ++c) {
            const SpecConstant& constant = constants[c];
            // Spec ids with no entry, or whose constant instruction was not found, are skipped
            // silently.
            if (constant.specId >= program_.specializations.size()) continue;
            const SpirvProgram::Specialization& entry = program_.specializations[constant.specId];
            if (entry.constantInstructionIndex == SpirvProgram::none) continue;
            std::uint32_t* words = at(entry.constantInstructionIndex);
            const std::uint32_t opcode = Spirv::opcodeOf(words[0]);
            const std::uint32_t wordCount = Spirv::wordCountOf(words[0]);
            // Only OpSpecConstant can be patched; any other opcode under a SpecId fails the whole
            // run.
            if (opcode != spv::OpSpecConstant) {
                std::fprintf(stderr, "Optimization error. Can't patch opCode %u.\n", opcode);
                return false;
            }
            if (wordCount < 4) {
                std::fputs("Optimization error. Specialization constant has less words than expected.\n", stderr);
                return false;
            }
            // Words 1 and 2 are the result type and id, so a 4-word constant takes one value word
            // and a 5-word one takes two.
            if (constant.values.size() != wordCount - 3) {
                std::fprintf(stderr,
                             "Optimization error. Value count for specialization constant %u differs from the "
                             "expected size.\n",
                             constant.specId);
                return false;
            }
            // The opcode is rewritten in place with the same word count, so every position stays
            // valid.
            words[0] = (wordCount << 16) | spv::OpConstant;
            std::copy(constant.values.begin(), constant.values.end(), words + 3);
            // The SpecId decoration goes with the conversion. The check stops a second entry for
            // the same spec id from blanking it twice.
            if (!removed(entry.decorationInstructionIndex)) remove(entry.decorationInstructionIndex);
        }
        return true;
    }

    bool evaluate() {
        // An operand still Unsolved when its user is reached fails the run, so instructionOrder
        // has to put definitions before their uses.
        for (const std::uint32_t instruction : program_.instructionOrder) {
            if (removed(instruction)) continue;
            const std::uint32_t* words = at(instruction);
            const std::uint32_t opcode = Spirv::opcodeOf(words[0]);
            const Spirv::ResultLayout layout = Spirv::resultLayoutOf(opcode);
            if (layout.hasResult) {
                // The result id is word 2 when a result type comes before it, and word 1
                // otherwise.
                if (!evaluateResult(instruction, layout.hasResultType ? 2 : 1)) return false;
            } else if ((opcode == spv::OpBranchConditional && Spirv::wordCountOf(words[0]) >= 4) ||
                       (opcode == spv::OpSwitch && Spirv::wordCountOf(words[0]) >= 3)) {
                const std::uint32_t condition = words[1];
                if (s_.values[condition].state != Resolution::Known) continue;
                if (opcode == spv::OpBranchConditional) {
                    resolveBranch(instruction, s_.values[condition].value != 0);
                } else {
                    resolveSwitch(instruction, s_.values[condition].value);
                }
                // The condition loses the use the branch had, which can free its whole defining
                // chain.
                s_.releases.push_back(condition);
                releaseResults();
            }
        }
        // Decorations whose target was removed are dropped too, so no decoration names an id that
        // is gone.
        for (const std::uint32_t decoration : program_.decorations) {
            if (removed(decoration)) continue;
            const std::uint32_t target = definition(at(decoration)[1]);
            if (target != SpirvProgram::none && removed(target)) remove(decoration);
        }
        return true;
    }

    bool evaluateResult(std::uint32_t instruction, std::uint32_t resultWord) {
        const std::uint32_t* words = at(instruction);
        const std::uint32_t result = words[resultWord];
        if (Spirv::opcodeOf(words[0]) == spv::OpPhi) {
            if (!resolvePhi(instruction)) return false;
            // With one incoming pair left the phi is that value; otherwise it depends on the path.
            s_.values[result] = Spirv::wordCountOf(words[0]) == 5 ? s_.values[words[3]] : varying;
            return true;
        }
        Spirv::IdOperands operands(words, Spirv::wordCountOf(words[0]));
        // A single Varying operand makes the result Varying, so fold only ever sees operands that
        // are all Known.
        for (std::uint32_t position; operands.next(position);) {
            const Value operand = s_.values[words[position]];
            if (operand.state == Resolution::Unsolved) {
                std::fprintf(stderr, "Error in resolution of the operations. Operand %u was not solved.\n",
                             words[position]);
                return false;
            }
            if (operand.state == Resolution::Varying) {
                s_.values[result] = varying;
                return true;
            }
        }
        s_.values[result] = fold(words);
        return true;
    }

    bool isInt32Type(std::uint32_t typeId) {
        const std::uint32_t type = definition(typeId);
        if (type == SpirvProgram::none) return false;
        const std::uint32_t* words = at(type);
        return Spirv::opcodeOf(words[0]) == spv::OpTypeInt && Spirv::wordCountOf(words[0]) >= 3 && words[2] == 32;
    }

    // The result of an instruction whose operands are all known.
    Value fold(const std::uint32_t* words) {
        using namespace spv;
        const std::uint32_t opcode = Spirv::opcodeOf(words[0]);
        const std::uint32_t wordCount = Spirv::wordCountOf(words[0]);
        // Words 3 and 4 are literals for some opcodes; only the ones that read ids use them.
        const auto operand = [&](std::uint32_t word) {
            // Missing words and out-of-range ids read as 0, so literal words that an opcode does
            // not use do no harm.
            return word < wordCount && words[word] < s_.values.size() ? s_.values[words[word]].value : 0u;
        };
        const std::uint32_t a = operand(3);
        const std::uint32_t b = operand(4);
        const auto sa = static_cast<std::int32_t>(a);
        const auto sb = static_cast<std::int32_t>(b);
        switch (opcode) {
        case OpConstantTrue: return known(1);
        case OpConstantFalse: return known(0);
        // Only 32-bit integer constants become Known; floats and other widths stay Varying, and
        // nothing built from them folds.
        case OpConstant: return wordCount >= 4 && isInt32Type(words[1]) ? known(words[3]) : varying;
        case OpBitcast: return known(a);
        // Unsigned arithmetic wraps modulo 2^32 as SPIR-V integer maths does; for example
        // 0xFFFFFFFF + 2 gives 1.
        case OpIAdd: return known(a + b);
        case OpISub: return known(a - b);
        case OpIMul: return known(a * b);
        // Division by zero and the one signed overflow are left to the device.
        case OpUDiv: return b == 0 ? varying : known(a / b);
        case OpSDiv:
            if (b == 0 || (sa == std::numeric_limits<std::int32_t>::min() && sb == -1)) return varying;
            return known(static_cast<std::uint32_t>(sa / sb));
        case OpIEqual: return knownBool(a == b);
        case OpINotEqual: return knownBool(a != b);
        case OpUGreaterThan: return knownBool(a > b);
        case OpUGreaterThanEqual: return knownBool(a >= b);
        case OpULessThan: return knownBool(a < b);
        case OpULessThanEqual: return knownBool(a <= b);
        case OpSGreaterThan: return knownBool(sa > sb);
        case OpSGreaterThanEqual: return knownBool(sa >= sb);
        case OpSLessThan: return knownBool(sa < sb);
        case OpSLessThanEqual: return knownBool(sa <= sb);
        case OpLogicalEqual: return knownBool((a != 0) == (b != 0));
        case OpLogicalNotEqual: return knownBool((a != 0) != (b != 0));
        case OpLogicalOr: return knownBool(a != 0 || b != 0);
        case OpLogicalAnd: return knownBool(a != 0 && b != 0);
        case OpLogicalNot: return knownBool(a == 0);
        // Here a is the condition in word 3, which picks word 4 when true and word 5 when false.
        case OpSelect: return wordCount >= 6 ? s_.values[words[a != 0 ? 4 : 5]] : varying;
        // Shift amounts are masked to 0..31, so a shift by 33 acts as a shift by 1.
        case OpShiftRightLogical: return known(a >> (b & 31));
        case OpShiftRightArithmetic: return known(static_cast<std::uint32_t>(sa >> (b & 31)));
        case OpShiftLeftLogical: return known(a << (b & 31));
        case OpBitwiseOr: return known(a | b);
        case OpBitwiseXor: return known(a ^ b);
        case OpBitwiseAnd: return known(a & b);
        case OpNot: return known(~a);
        // Anything not listed, including float maths and conversions, stays Varying.
        default: return varying;
        }
    }

    // The OpSelectionMerge right in front of the branch, or none.
    std::uint32_t selectionMergeBefore(std::uint32_t instruction) {
        if (instruction == 0) return SpirvProgram::none;
        const std::uint32_t previous = instruction - 1;
        const std::uint32_t* words = at(previous);
        // OpSelectionMerge is three words long, so it sits directly in front only if its words end
        // exactly where the branch's words begin.
        const bool adjacent = program_.instructions[previous].wordIndex + 3 == program_.instructions[instruction].wordIndex;
        return adjacent && words[0] == ((3u << 16) | spv::OpSelectionMerge) ? previous : SpirvProgram::none;
    }

    void resolveBranch(std::uint32_t instruction, bool condition) {
        std::uint32_t* words = at(instruction);
        const std::uint32_t wordCount = Spirv::wordCountOf(words[0]);
        // Words 2 and 3 are the true and false labels.
        const std::uint32_t taken = condition ? words[2] : words[3];
        // Removing the untaken edge deletes that block if nothing else reaches it.
        removeBlockEdge(condition ? words[3] : words[2]);
        std::uint32_t* rewrite = words;
        const std::uint32_t merge = selectionMergeBefore(instruction);
        if (merge != SpirvProgram::none) {
            // With a merge header in front, the new branch is written over the header instead, and
            // the header's merge label gives back its edge.
            rewrite = at(merge);
            removeBlockEdge(rewrite[1]);
        }
        // A branch that closed a cycle through the block it cut away went with that block.
        if (removed(instruction)) return;
        std::uint32_t* const end = words + wordCount;
        rewrite[0] = branchFirstWord;
        rewrite[1] = taken;
        // For example, a merge at words 10..12 and a branch at 13..16 become an OpBranch at 10..11
        // followed by markers at 12..16.
        std::fill(rewrite + 2, end, removedWord);
    }

    void resolveSwitch(std::uint32_t instruction, std::uint32_t selector) {
        std::uint32_t* words = at(instruction);
        const std::uint32_t wordCount = Spirv::wordCountOf(words[0]);
        std::uint32_t target = SpirvProgram::none;
        // Case pairs are a literal and a label starting at word 3. The first literal that matches
        // wins, and every other case target loses an edge, including later duplicates.
        for (std::uint32_t pair = 3; pair + 1 < wordCount; pair += 2) {
            if (words[pair] == selector && target == SpirvProgram::none) {
                target = words[pair + 1];
            } else {
                removeBlockEdge(words[pair + 1]);
            }
        }
        // A match drops the default edge; with no match, the default becomes the target.
        if (target != SpirvProgram::none) {
            removeBlockEdge(words[2]);
        } else {
            target = words[2];
        }
        if (removed(instruction)) return;
        // The selector is replaced by defaultSwitchId, so the switch no longer reads the folded
        // condition and can only go to target.
        words[0] = bareSwitchFirstWord;
        words[1] = program_.defaultSwitchId;
        words[2] = target;
        std::fill(words + 3, words + wordCount, removedWord);
        const std::uint32_t constant = definition(program_.defaultSwitchId);
        if (removed(constant)) {
            // Its last use went away before this switch took it up: bring it back.
            const std::uint32_t wordIndex = program_.instructions[constant].wordIndex;
            std::copy_n(program_.words + wordIndex, Spirv::wordCountOf(program_.words[wordIndex]), at(constant));
            // The constant is restored from the untouched program words, and its count restarts at
            // zero so the increment below gives it exactly this use.
            s_.outDegrees[constant] = 0;
        }
        ++s_.outDegrees[constant];
    }

    // Use-count release of the ids on the release worklist, last in first out.
    void releaseResults() {
        while (!s_.releases.empty()) {
            const std::uint32_t instruction = definition(s_.releases.back());
            s_.releases.pop_back();
            if (instruction == SpirvProgram::none || removed(instruction)) continue;
            // A count that is already zero is left alone and never frees anything. Otherwise the
            // instruction is freed only when its count drops to exactly zero, and its own operands
            // are queued so that dead chains unravel.
            if (s_.outDegrees[instruction] == 0 || --s_.outDegrees[instruction] != 0) continue;
            pushOperands(instruction);
            remove(instruction);
        }
    }

    // Queues every id operand, each as one use to give back.
    void pushOperands(std::uint32_t instruction) {
        const std::uint32_t* words = at(instruction);
        Spirv::IdOperands operands(words, Spirv::wordCountOf(words[0]));
        for (std::uint32_t position; operands.next(position);) s_.releases.push_back(words[position]);
    }

    // Removes one control-flow edge into the label; a block left without any is removed
    // with everything it reaches only through itself.
    void removeBlockEdge(std::uint32_t label) {
        s_.labels.clear();
        s_.labels.push_back(label);
        while (!s_.labels.empty()) {
            const std::uint32_t labelInstruction = definition(s_.labels.back());
            s_.labels.pop_back();
            // A label whose count is already zero, such as a function's entry block, is never
            // driven below zero or deleted again.
            if (labelInstruction == SpirvProgram::none || s_.inDegrees[labelInstruction] == 0) continue;
            if (--s_.inDegrees[labelInstruction] != 0) continue;
            // A block runs from its label to its first terminator. Each branch target inside it is
            // queued as a lost edge, so blocks reachable only through this one follow it.
            for (auto i = labelInstruction; i < program_.instructions.size(); ++i) {
                if (removed(i)) continue;
                const std::uint32_t* words = at(i);
                const std::uint32_t opcode = Spirv::opcodeOf(words[0]);
                const std::uint32_t wordCount = Spirv::wordCountOf(words[0]);
                if (Spirv::isControlFlow(opcode)) {
                    Spirv::ControlFlowTargets targets(words, wordCount);
                    for (std::uint32_t position; targets.next(position);) s_.labels.push_back(words[position]);
                }
                pushOperands(i);
                remove(i);
                if (isTerminator(opcode)) break;
            }
        }
        // Use counts are released once, after the whole cascade, for every operand the removed
        // blocks queued.
        releaseResults();
    }

    bool branchesTo(std::uint32_t parentLabel, std::uint32_t blockLabel) {
        const std::uint32_t parent = definition(parentLabel);
        if (parent == SpirvProgram::none || removed(parent)) return false;
        // This reads the first live terminator after the parent's label, which is the parent
        // block's current exit after any rewrite.
        for (auto i = parent; i < program_.instructions.size(); ++i) {
            if (removed(i)) continue;
            const std::uint32_t* words = at(i);
            const std::uint32_t opcode = Spirv::opcodeOf(words[0]);
            if (!isTerminator(opcode)) continue;
            const std::uint32_t wordCount = Spirv::wordCountOf(words[0]);
            switch (opcode) {
            case spv::OpBranch: return wordCount > 1 && words[1] == blockLabel;
            case spv::OpBranchConditional:
                return wordCount > 3 && (words[2] == blockLabel || words[3] == blockLabel);
            case spv::OpSwitch:
                // Switch targets sit at words 2, 4, 6 and so on: first the default, then each case
                // label after its literal.
                for (std::uint32_t word = 2; word < wordCount; word += 2) {
                    if (words[word] == blockLabel) return true;
                }
                return false;
            default: return false;
            }
        }
        return false;
    }

    // Drops the phi's pairs whose parent block is gone or no longer branches to the phi.
    bool resolvePhi(std::uint32_t phi) {
        std::uint32_t labelInstruction = SpirvProgram::none;
        // Searches backwards from the phi for the nearest live OpLabel, which opens the phi's
        // block; the i-- > 0 form still checks index 0 without wrapping.
        for (std::uint32_t i = phi + 1; i-- > 0;) {
            if (!removed(i) && Spirv::opcodeOf(*at(i)) == spv::OpLabel) {
                labelInstruction = i;
                break;
            }
        }
        if (labelInstruction == SpirvProgram::none) {
            std::fputs("Unable to find a label before OpPhi.\n", stderr);
            return false;
        }
        const std::uint32_t blockLabel = at(labelInstruction)[1];
        std::uint32_t* words = at(phi);
        const std::uint32_t wordCount = Spirv::wordCountOf(words[0]);
        // Surviving pairs are packed from word 3. For example, with pairs at 3-4, 5-6 and 7-8 and
        // the middle one dead, kept ends at 7 and the phi becomes 7 words.
        std::uint32_t kept = 3;
        for (std::uint32_t pair = 3; pair + 1 < wordCount; pair += 2) {
            const std::uint32_t value = words[pair];
            const std::uint32_t parent = words[pair + 1];
            if (branchesTo(parent, blockLabel)) {
                words[kept] = value;
                words[kept + 1] = parent;
                kept += 2;
            } else {
                // Each dropped value gives back one use.
                s_.releases.push_back(value);
            }
        }
        // The shorter word count makes compaction copy only the live pairs, and the markers after
        // them are never read.
        words[0] = (kept << 16) | spv::OpPhi;
        std::fill(words + kept, words + wordCount, removedWord);
        releaseResults();
        return true;
    }

    void compact() {
        std::uint32_t* words = s_.words.data();
        // Live instructions slide down over the gaps in order, and the module header in front of
        // them stays where it is.
        std::size_t written = Spirv::headerWordCount;
        for (const SpirvProgram::Instruction& instruction : program_.instructions) {
            const std::uint32_t first = words[instruction.wordIndex];
            if (first == removedWord) continue;
            const std::uint32_t wordCount = Spirv::wordCountOf(first);
            const std::uint32_t opcode = Spirv::opcodeOf(first);
            if (wordCount == 0) continue;
            // With optimize on, source text and debug names are dropped as well.
            if (optimize_ && (opcode == spv::OpSource || opcode == spv::OpName || opcode == spv::OpMemberName)) continue;
            // memmove is needed because the write position trails the read position in the same
            // buffer, so the ranges can overlap.
            std::memmove(words + written, words + instruction.wordIndex, wordCount * sizeof(std::uint32_t));
            written += wordCount;
        }
        s_.words.resize(written);
    }

    const SpirvProgram& program_;
    Scratch& s_;
    const bool optimize_;
};

}  // namespace

bool SpirvProgram::specialize(const SpecConstant* constants, std::uint32_t constantCount,
                              std::vector<std::uint8_t>& output, bool optimize) const {
    // The thread's scratch is reused, so only the first call on a thread grows its vectors.
    Specializer specializer(*this, scratch, optimize);
    // A failed call leaves a half-edited module behind: hand back nothing rather than that.
    if (!specializer.run(constants, constantCount)) {
        output.clear();
        return false;
    }
    // The words are copied out as bytes in host order; for example, 1200 words give 4800 bytes.
    output.resize(scratch.words.size() * sizeof(std::uint32_t));
    std::memcpy(output.data(), scratch.words.data(), output.size());
    return true;
}

}  // namespace Lumora
