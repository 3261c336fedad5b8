// Choosing which animation an object plays for an animation id: the model's animations
// carry sorted ids, several may share one, and one of the run is drawn at random with
// equal weights, leaving out the one the caller names.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "../world/weighted_choice_records.hpp"
#include "game/functions.hpp"
#include "item_chunks.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

constexpr std::uint32_t model_tag = 0x800F8E98;
constexpr std::uint32_t id_table_chunk = 1;
constexpr std::uint32_t id_count = 4;
constexpr std::uint32_t ids = 8;
constexpr std::uint32_t variant_weight = 10;

// The model's animation index chosen for `id`, or -1. The id table comes from the model
// item: the count the binding kept and the table's own count are used only as far as the
// table's chunk holds ids.
std::int32_t pick(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t id, std::int32_t left_out) {
    if ((vexo::load_u32(rdram, obj + object::flags) & object::flag_anim_table) == 0) return -1;
    const std::uint32_t key = vexo::load_u32(rdram, obj + object::model_item);
    const std::uint32_t model = abi::call(
        rdram, ctx, res_get, {key, key, vexo::load_u32(rdram, obj + object::model_item_size), 0, 0, 0, model_tag, 1});
    if (model == 0) return -1;
    const auto table = item_chunks::chunk(rdram, model, id_table_chunk);
    if (!table || table->bytes < ids) return -1;
    const std::uint64_t held = (table->bytes - ids) / 4;
    const auto kept =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s8(rdram, obj + object::anim_entry_count)));
    if (kept > held) return -1;
    const std::uint32_t first = table->address + ids;
    const auto j = static_cast<std::int32_t>(abi::call(rdram, ctx, util_bsearch_index, {first, kept, id}));
    if (j == -1) return -1;

    const std::int32_t n = vexo::load_s32(rdram, table->address + id_count);
    abi::StackFrame frame(ctx, wchoice::size);
    const std::uint32_t list = frame.at(0);
    abi::call(rdram, ctx, wchoice_clear, {list});
    for (std::int32_t i = j; i < n && static_cast<std::uint64_t>(i) < held; ++i) {
        if (vexo::load_u32(rdram, first + 4 * static_cast<std::uint32_t>(i)) != id) break;
        if (i != left_out) abi::call(rdram, ctx, wchoice_add, {list, static_cast<std::uint32_t>(i), variant_weight});
    }
    if (vexo::load_s16(rdram, list + wchoice::count) == 0)
        abi::call(rdram, ctx, wchoice_add, {list, static_cast<std::uint32_t>(j), variant_weight});
    return static_cast<std::int16_t>(abi::call(rdram, ctx, wchoice_pick, {list}));
}

}  // namespace

// a0 object, a1 animation id, a2 index to leave out (-1 none): v0 = the chosen index, -1
// when the model is not at hand or has no animation with the id.
GAME_FUNCTION(obj_anim_pick) {
    vexo::return_s32(ctx, pick(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1),
                               static_cast<std::int32_t>(vexo::arg_u32(ctx, 2))));
}

}  // namespace game
