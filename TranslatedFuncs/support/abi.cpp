/*
 * Runs game functions under the console's calling convention. `call` makes a StackFrame for each
 * call, puts the first four arguments in a0–a3 and any further ones at sp + 0x10, runs the
 * function, and returns the low word of v0. `call_at` and `call_u64` build on `call`; `call_u64`
 * splits each 64-bit operand into high and low words and joins v0:v1.
 */
#include "abi.hpp"

#include <limits>

#include "vexo/memory.hpp"
#include "vexo/runtime.hpp"

namespace game::abi {

namespace {

constexpr unsigned register_arguments = 4;
constexpr std::uint32_t stack_arguments_offset = 0x10;

std::uint32_t stack_pointer(const MipsContext* ctx) { return static_cast<std::uint32_t>(ctx->gpr[vexo::reg::sp]); }

}  // namespace

StackFrame::StackFrame(MipsContext* ctx, std::uint32_t size)
    : ctx_(ctx), size_((size + 7) & ~7u), base_(stack_pointer(ctx) - size_) {
    ctx_->gpr[vexo::reg::sp] = vexo::sign_extend(base_);
}

// Puts sp back where the constructor found it, so nested frames must end in reverse order.
StackFrame::~StackFrame() { ctx_->gpr[vexo::reg::sp] = vexo::sign_extend(base_ + size_); }

std::uint32_t call(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function,
                   std::initializer_list<std::uint32_t> args) {
    // Six arguments give two stack words and a 0x18-byte frame.
    const auto stack_words =
        static_cast<std::uint32_t>(args.size() > register_arguments ? args.size() - register_arguments : 0);
    StackFrame frame(ctx, stack_arguments_offset + 4 * stack_words);
    unsigned index = 0;
    for (std::uint32_t arg : args) {
        if (index < register_arguments) {
            ctx->gpr[vexo::reg::a0 + index] = vexo::sign_extend(arg);
        } else {
            vexo::store_u32(rdram, frame.at(stack_arguments_offset + 4 * (index - register_arguments)), arg);
        }
        ++index;
    }
    function(rdram, ctx);
    return static_cast<std::uint32_t>(ctx->gpr[vexo::reg::v0]);
}

std::uint32_t call_at(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t addr,
                      std::initializer_list<std::uint32_t> args) {
    return call(rdram, ctx, vexo::lookup_function(addr), args);
}

std::uint64_t call_u64(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::uint64_t a,
                       std::uint64_t b) {
    call(rdram, ctx, function,
         {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b >> 32),
          static_cast<std::uint32_t>(b)});
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(ctx->gpr[vexo::reg::v0])) << 32) |
           static_cast<std::uint32_t>(ctx->gpr[vexo::reg::v1]);
}

std::int32_t truncate_to_s32(double value) {
    // The negated test also sends NaN to 0x7FFFFFFF.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

}  // namespace game::abi
