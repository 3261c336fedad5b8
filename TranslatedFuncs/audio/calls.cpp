#include "calls.hpp"

#include "game/functions.hpp"
#include "records.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace game::al {

namespace {

constexpr unsigned register_arguments = 4;
constexpr std::uint32_t stack_arguments_offset = 0x10;

std::uint32_t stack_pointer(const MipsContext* ctx) { return static_cast<std::uint32_t>(ctx->gpr[vexo::reg::sp]); }

}  // namespace

StackFrame::StackFrame(MipsContext* ctx, std::uint32_t size)
    : ctx_(ctx), size_((size + 7) & ~7u), base_(stack_pointer(ctx) - size_) {
    ctx_->gpr[vexo::reg::sp] = vexo::sign_extend(base_);
}

StackFrame::~StackFrame() { ctx_->gpr[vexo::reg::sp] = vexo::sign_extend(base_ + size_); }

std::uint32_t call(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function,
                   std::initializer_list<std::uint32_t> args) {
    const auto stack_words = static_cast<std::uint32_t>(args.size() > register_arguments ? args.size() - register_arguments : 0);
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

std::uint32_t pull(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t filter, std::uint32_t dmem_offset_addr,
                   std::int32_t count, std::int32_t sample_offset, std::uint32_t command) {
    if (filter == 0) return command;
    return call_at(rdram, ctx, vexo::load_u32(rdram, filter + filter::handler),
                   {filter, dmem_offset_addr, static_cast<std::uint32_t>(count),
                    static_cast<std::uint32_t>(sample_offset), command});
}

void set_param(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t filter, std::uint32_t id, std::uint32_t word) {
    call_at(rdram, ctx, vexo::load_u32(rdram, filter + filter::setParam), {filter, id, word});
}

std::uint32_t heap_alloc(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t heap, std::uint32_t count,
                         std::uint32_t size) {
    return call(rdram, ctx, game::alHeapDBAlloc, {0, 0, heap, count, size});
}

std::uint32_t synthesizer(const std::uint8_t* rdram) { return vexo::load_u32(rdram, globals_address); }

}  // namespace game::al
