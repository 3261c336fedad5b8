// Images of the level by id: the id's position in the sorted image id table names its
// cartridge range, which the resource cache loads. Images 5 and 7 get their pixels
// remapped by their own completion routines once read.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t id_table_count = 4;
constexpr std::uint32_t id_table_ids = 8;
constexpr std::int32_t not_found = -1;
constexpr std::uint32_t image_tag = 0x800FADB8;
constexpr std::uint32_t plain_completion = 0x00276250;     // res_callback
constexpr std::uint32_t remap5_completion = 0x00281688;    // image_remap_cb_5
constexpr std::uint32_t remap7_completion = 0x002817B4;    // image_remap_cb_7
constexpr std::uint32_t kept_flags = 0x18;
constexpr std::uint32_t other_flags = 0x04;

struct Request {
    std::uint32_t flags;
    std::uint32_t completion;
};

bool is_kept_image(std::uint32_t id) { return (id >= 1 && id <= 12) || id == 100 || id == 103; }

Request request_for(std::uint32_t id, std::uint32_t flags) {
    if (id == 5) return {flags | kept_flags, remap5_completion};
    if (id == 7) return {flags | kept_flags, remap7_completion};
    return {flags | (is_kept_image(id) ? kept_flags : other_flags), plain_completion};
}

}  // namespace

// a0 world record, a1 image id, a2 cache flags, a3 passed on to the cache; v0 the handle
// or 0.
GAME_FUNCTION(scene_image_get) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    const std::uint32_t flags = vexo::arg_u32(ctx, 2);
    const std::uint32_t passed_on = vexo::arg_u32(ctx, 3);
    const std::uint32_t ids = vexo::load_u32(rdram, record + world::image_id_table);
    const auto index = id == 0 ? not_found
                               : static_cast<std::int32_t>(abi::call(rdram, ctx, util_bsearch_index,
                                                                     {ids + id_table_ids,
                                                                      vexo::load_u32(rdram, ids + id_table_count), id}));
    if (index == not_found) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const Request request = request_for(id, flags);
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t size_out = frame.at(0);
    const std::uint32_t rom = abi::call(rdram, ctx, chunk_ptr_size_rebased,
                                        {vexo::load_u32(rdram, record + world::image_table),
                                         vexo::load_u32(rdram, record + world::image_base),
                                         static_cast<std::uint32_t>(index), size_out});
    const std::uint32_t handle =
        abi::call(rdram, ctx, res_get,
                  {rom, rom, vexo::load_u32(rdram, size_out), request.flags, record, request.completion, image_tag,
                   passed_on});
    vexo::return_s32(ctx, static_cast<std::int32_t>(handle));
}

}  // namespace game
