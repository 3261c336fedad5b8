// Images and resources of the level by id: the id's position in its sorted id table names
// its cartridge range in the parallel offset table, which the resource cache loads. Images
// 5 and 7 get their pixels remapped by their own completion routines once read.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "level_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::int32_t not_found = -1;
constexpr std::uint32_t resource_tag = 0x800FADA8;
constexpr std::uint32_t image_tag = 0x800FADB8;
constexpr std::uint32_t plain_completion = 0x00276250;     // res_callback
constexpr std::uint32_t remap5_completion = 0x00281688;    // image_remap_cb_5
constexpr std::uint32_t remap7_completion = 0x002817B4;    // image_remap_cb_7
constexpr std::uint32_t kept_flags = 0x18;
constexpr std::uint32_t other_flags = 0x04;

// An id table and the rebased offset table beside it, as header words.
struct IdCatalogue {
    std::uint32_t ids, table, base;
};
constexpr IdCatalogue images{world::image_id_table, world::image_table, world::image_base};
constexpr IdCatalogue resources{level::world::resource_id_table, level::world::resource_table,
                                level::world::resource_base};

struct Request {
    std::uint32_t flags;
    std::uint32_t context;
    std::uint32_t completion;
    std::uint32_t tag;
};

bool is_kept_image(std::uint32_t id) { return (id >= 1 && id <= 12) || id == 100 || id == 103; }

Request image_request(std::uint32_t id, std::uint32_t flags, std::uint32_t world_record) {
    if (id == 5) return {flags | kept_flags, world_record, remap5_completion, image_tag};
    if (id == 7) return {flags | kept_flags, world_record, remap7_completion, image_tag};
    return {flags | (is_kept_image(id) ? kept_flags : other_flags), world_record, plain_completion, image_tag};
}

std::int32_t position_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t ids, std::uint32_t id) {
    return static_cast<std::int32_t>(abi::call(
        rdram, ctx, util_bsearch_index,
        {ids + level::counted::first, vexo::load_u32(rdram, ids + level::counted::count), id}));
}

// The cache handle of the item at `index`, requested as `request` says.
std::uint32_t request_item(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, const IdCatalogue& catalogue,
                           std::int32_t index, const Request& request, std::uint32_t passed_on) {
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t size_out = frame.at(0);
    const std::uint32_t rom =
        abi::call(rdram, ctx, chunk_ptr_size_rebased,
                  {vexo::load_u32(rdram, record + catalogue.table), vexo::load_u32(rdram, record + catalogue.base),
                   static_cast<std::uint32_t>(index), size_out});
    return abi::call(rdram, ctx, res_get,
                     {rom, rom, vexo::load_u32(rdram, size_out), request.flags, request.context, request.completion,
                      request.tag, passed_on});
}

}  // namespace

// a0 world record, a1 resource id, a2 cache flags, a3 passed on to the cache; v0 the
// handle or 0.
GAME_FUNCTION(scene_resource_get) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    const std::uint32_t flags = vexo::arg_u32(ctx, 2);
    const std::uint32_t passed_on = vexo::arg_u32(ctx, 3);
    const std::int32_t index = position_of(rdram, ctx, vexo::load_u32(rdram, record + resources.ids), id);
    if (index == not_found) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const Request request{flags, 0, plain_completion, resource_tag};
    vexo::return_s32(ctx, static_cast<std::int32_t>(
                              request_item(rdram, ctx, record, resources, index, request, passed_on)));
}

// a0 world record, a1 image id, a2 cache flags, a3 passed on to the cache; v0 the handle
// or 0.
GAME_FUNCTION(scene_image_get) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    const std::uint32_t flags = vexo::arg_u32(ctx, 2);
    const std::uint32_t passed_on = vexo::arg_u32(ctx, 3);
    const std::int32_t index =
        id == 0 ? not_found : position_of(rdram, ctx, vexo::load_u32(rdram, record + images.ids), id);
    if (index == not_found) {
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(request_item(rdram, ctx, record, images, index,
                                                                 image_request(id, flags, record), passed_on)));
}

}  // namespace game
