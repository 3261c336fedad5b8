// The resource cache's small accessors: sync-load frames, the loads-in-flight word, the
// pending-job count and the free request count.

#include "game/functions.hpp"
#include "heap_records.hpp"
#include "manager_records.hpp"
#include "request_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

void return_word(const std::uint8_t* rdram, MipsContext* ctx, std::uint32_t addr) {
    vexo::return_s32(ctx, vexo::load_s32(rdram, addr));
}

void add_to_job_count(std::uint8_t* rdram, MipsContext* ctx, std::int32_t delta) {
    const std::int32_t count = vexo::load_s32(rdram, manager::pending_jobs) + delta;
    vexo::store_u32(rdram, manager::pending_jobs, static_cast<std::uint32_t>(count));
    vexo::return_s32(ctx, count);
}

}  // namespace

// Each body is shorter than the 12-byte redirect the mod system writes over an entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(res_set_sync_frames) {
    vexo::store_u32(rdram, heap::sync_load_frames, vexo::arg_u32(ctx, 0));
}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(res_get_sync_frames) {
    return_word(rdram, ctx, heap::sync_load_frames);
}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(res_free_request_count) {
    return_word(rdram, ctx, res_request::free_count);
}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(res_get_busy) {
    return_word(rdram, ctx, heap::loads_in_flight);
}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(res_set_busy) {
    vexo::store_u32(rdram, heap::loads_in_flight, vexo::arg_u32(ctx, 0));
}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(res_job_count_dec) { add_to_job_count(rdram, ctx, -1); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(res_job_count_inc) { add_to_job_count(rdram, ctx, 1); }

}  // namespace game
