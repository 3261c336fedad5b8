// The auxiliary bus, which pulls every voice's envelope mixer, and the main bus, which
// adds the auxiliary buffers (directly or through the effects unit) to the main buffers.

#include "calls.hpp"
#include "commands.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

namespace {

// Reads all three register arguments before calling alFilterNew, because that call passes its own
// arguments in registers of the same context. The new bus starts with no sources. The source array
// belongs to the caller and holds `capacity` entries of 4 bytes each.
void new_bus(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t handler, std::uint32_t set_param,
             FilterType type) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t sources = vexo::arg_u32(ctx, 1);
    const std::uint32_t capacity = vexo::arg_u32(ctx, 2);
    call(rdram, ctx, alFilterNew, {record, handler, set_param, type});
    vexo::store_u32(rdram, record + bus::sourceCount, 0);
    vexo::store_u32(rdram, record + bus::maxSources, capacity);
    vexo::store_u32(rdram, record + bus::sources, sources);
}

// Message 2 appends a source; a source beyond the array's capacity is refused, so a
// configuration error cannot overwrite the heap behind the array.
void bus_param(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == AL_FILTER_ADD_SOURCE) {
        const std::int32_t count = vexo::load_s32(rdram, record + bus::sourceCount);
        // The count is compared, signed, against the stored capacity. With capacity 4 and four
        // sources already added, a fifth is dropped and the count stays at 4. Every other message
        // is ignored, and the handler always returns 0.
        if (count < vexo::load_s32(rdram, record + bus::maxSources)) {
            const std::uint32_t sources = vexo::load_u32(rdram, record + bus::sources);
            // A source occupies the 4-byte slot at index `count`, so the array fills in the order
            // sources are added.
            vexo::store_u32(rdram, sources + 4 * static_cast<std::uint32_t>(count), vexo::arg_u32(ctx, 2));
            vexo::store_u32(rdram, record + bus::sourceCount, static_cast<std::uint32_t>(count + 1));
        }
    }
    vexo::return_s32(ctx, 0);
}

// Holds the pull signature's five arguments: the bus in a0, then the output address, sample count
// and sample offset in a1-a3, and the command pointer in the first stack word.
struct PullArgs {
    std::uint32_t filter;
    std::uint32_t outp;
    std::int32_t count;
    std::int32_t sample_offset;
    std::uint32_t command;
};

PullArgs pull_args(const std::uint8_t* rdram, const MipsContext* ctx) {
    return {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), static_cast<std::int32_t>(vexo::arg_u32(ctx, 2)),
            static_cast<std::int32_t>(vexo::arg_u32(ctx, 3)), vexo::stack_arg_u32(rdram, ctx, 0)};
}

}  // namespace

// a0 bus, a1 source array, a2 capacity.
GAME_FUNCTION(alAuxBusNew) { new_bus(rdram, ctx, fn::alAuxBusPull, fn::alAuxBusParam, aux_bus_type); }
// Uses the same record layout as the auxiliary bus; only the pull handler, parameter handler and
// filter type differ.
GAME_FUNCTION(alMainBusNew) { new_bus(rdram, ctx, fn::alMainBusPull, fn::alMainBusParam, main_bus_type); }

// Both buses share one parameter routine, so they add sources and refuse extra ones in the same
// way.
GAME_FUNCTION(alAuxBusParam) { bus_param(rdram, ctx); }
GAME_FUNCTION(alMainBusParam) { bus_param(rdram, ctx); }

GAME_FUNCTION(alAuxBusPull) {
    const PullArgs args = pull_args(rdram, ctx);
    // Each sample is an s16, so a pull of 160 samples clears 320 bytes per buffer.
    const std::uint32_t bytes = 2 * static_cast<std::uint32_t>(args.count);
    CommandWriter out(rdram, args.command);
    out.put(cmd::clear_buffer(dmem::aux_left, bytes));
    out.put(cmd::clear_buffer(dmem::aux_right, bytes));
    std::uint32_t command = out.end();
    // The count is reloaded on every pass. Each source's handler appends its commands at the
    // pointer the previous source returned.
    for (std::int32_t i = 0; i < vexo::load_s32(rdram, args.filter + bus::sourceCount); ++i) {
        const std::uint32_t source =
            vexo::load_u32(rdram, vexo::load_u32(rdram, args.filter + bus::sources) + 4 * static_cast<std::uint32_t>(i));
        command = pull(rdram, ctx, source, args.outp, args.count, args.sample_offset, command);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(command));
}

GAME_FUNCTION(alMainBusPull) {
    const PullArgs args = pull_args(rdram, ctx);
    const std::uint32_t bytes = 2 * static_cast<std::uint32_t>(args.count);
    CommandWriter out(rdram, args.command);
    out.put(cmd::clear_buffer(dmem::main_left, bytes));
    out.put(cmd::clear_buffer(dmem::main_right, bytes));
    for (std::int32_t i = 0; i < vexo::load_s32(rdram, args.filter + bus::sourceCount); ++i) {
        const std::uint32_t source =
            vexo::load_u32(rdram, vexo::load_u32(rdram, args.filter + bus::sources) + 4 * static_cast<std::uint32_t>(i));
        // The writer hands its cursor to this source's pull, then resumes after what that source
        // wrote. This keeps the mix commands below after that source's own commands.
        out.move_to(pull(rdram, ctx, source, args.outp, args.count, args.sample_offset, out.end()));
        // Sets the byte count that the two mixer commands use. The gain 0x7FFF is the largest
        // positive s16, so each auxiliary buffer is added to its main buffer at full scale.
        out.put(cmd::set_buffer(0, 0, bytes));
        out.put(cmd::mixer(0x7FFF, dmem::aux_left, dmem::main_left));
        out.put(cmd::mixer(0x7FFF, dmem::aux_right, dmem::main_right));
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(out.end()));
}

}  // namespace game
