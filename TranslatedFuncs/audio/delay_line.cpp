// Moving samples between DMEM and the effects unit's circular delay line: a transfer that
// crosses the line's end is split in two, the second part starting at the line's base.

#include "commands.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

namespace {

struct Transfer {
    std::uint32_t base;
    std::uint32_t position;  // moved into the line when it lay before the base
    std::uint32_t bytes;
    bool split;
    std::uint32_t before;  // bytes up to the line's end
    std::uint32_t after;   // bytes from the base
};

// a0 unit, a1 line position, a2 DMEM offset, a3 samples.
Transfer plan(const std::uint8_t* rdram, const MipsContext* ctx) {
    const std::uint32_t unit = vexo::arg_u32(ctx, 0);
    Transfer t{};
    t.base = vexo::load_u32(rdram, unit + fx::base);
    const std::uint32_t line_bytes = 2 * vexo::load_u32(rdram, unit + fx::length);
    const std::uint32_t end = t.base + line_bytes;
    t.position = vexo::arg_u32(ctx, 1);
    if (t.position < t.base) t.position += line_bytes;
    t.bytes = 2 * vexo::arg_u32(ctx, 3);
    t.split = t.position + t.bytes > end;
    if (t.split) {
        t.before = (end - t.position) & ~1u;
        t.after = 2 * ((t.position + t.bytes - end) / 2);
    }
    return t;
}

}  // namespace

// Stack word 5: command pointer; v0 = the advanced pointer.
GAME_FUNCTION(_saveBuffer) {
    const Transfer t = plan(rdram, ctx);
    const std::uint32_t dmem_offset = vexo::arg_u32(ctx, 2);
    CommandWriter out(rdram, vexo::stack_arg_u32(rdram, ctx, 0));
    if (t.split) {
        out.put(cmd::set_buffer(0, dmem_offset, t.before));
        out.put(cmd::save_buffer(t.position & physical_mask));
        out.put(cmd::set_buffer(0, dmem_offset + t.before, t.after));
        out.put(cmd::save_buffer(t.base & physical_mask));
        out.put(cmd::set_buffer(0, 0, t.bytes));
    } else {
        out.put(cmd::set_buffer(0, dmem_offset, t.bytes));
        out.put(cmd::save_buffer(t.position & physical_mask));
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(out.end()));
}

// Same arguments as _saveBuffer.
GAME_FUNCTION(_loadBuffer) {
    const Transfer t = plan(rdram, ctx);
    const std::uint32_t dmem_offset = vexo::arg_u32(ctx, 2);
    CommandWriter out(rdram, vexo::stack_arg_u32(rdram, ctx, 0));
    if (t.split) {
        out.put(cmd::set_buffer(dmem_offset, 0, t.before));
        out.put(cmd::load_buffer(t.position & physical_mask));
        out.put(cmd::set_buffer(dmem_offset + t.before, 0, t.after));
        out.put(cmd::load_buffer(t.base & physical_mask));
    } else {
        out.put(cmd::set_buffer(dmem_offset, 0, t.bytes));
        out.put(cmd::load_buffer(t.position & physical_mask));
    }
    out.put(cmd::set_buffer(0, 0, t.bytes));
    vexo::return_s32(ctx, static_cast<std::int32_t>(out.end()));
}

}  // namespace game
