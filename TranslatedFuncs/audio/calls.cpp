/*
 * Calls a filter's pull or setParam through the function addresses stored in the filter record,
 * allocates through alHeapDBAlloc, and reads the synthesizer pointer from the globals address.
 */
#include "calls.hpp"

#include "game/functions.hpp"
#include "records.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace game::al {

std::uint32_t pull(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t filter, std::uint32_t dmem_offset_addr,
                   std::int32_t count, std::int32_t sample_offset, std::uint32_t command) {
    if (filter == 0) return command;
    // The handler address is read from the record at every pull, so storing a new handler changes
    // all later pulls of that filter.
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
