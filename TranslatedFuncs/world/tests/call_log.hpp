#pragma once
// Fakes that write down the arguments of every call they receive.

#include <cstdint>
#include <vector>

#include "testkit/fakes.hpp"
#include "vexo/native_args.hpp"

namespace call_log {

using Args = std::vector<std::uint32_t>;

// Records a0..a(registers-1) and then `stack_words` words from sp+0x10 into `log`; v0 = result.
inline testkit::Fake recorder(std::vector<Args>& log, unsigned registers, unsigned stack_words = 0,
                              std::int32_t result = 0) {
    return [&log, registers, stack_words, result](std::uint8_t* rdram, MipsContext* ctx) {
        Args args;
        for (unsigned i = 0; i < registers; ++i) args.push_back(vexo::arg_u32(ctx, i));
        for (unsigned i = 0; i < stack_words; ++i) args.push_back(vexo::stack_arg_u32(rdram, ctx, i));
        log.push_back(args);
        vexo::return_s32(ctx, result);
    };
}

}  // namespace call_log
