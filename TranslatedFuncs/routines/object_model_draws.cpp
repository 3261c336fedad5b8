// Object draw routines that draw the model of the object's pair with its node matrices:
// one through the per-object model draw for kind-1 types that ask for it, one with the
// texture block of a derived item, at once or through the draw batch.

#include "../core/heap_records.hpp"
#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "game/functions.hpp"
#include "model_effect.hpp"
#include "object_draw_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_u32;
using vexo::store_u32;
namespace args = object_draw::args;

constexpr std::uint32_t lit_effect_height = 0x800F90D0;      // float
constexpr std::uint32_t batched_effect_height = 0x800F90F8;  // float
constexpr std::uint32_t derived_tag = 0x800F90E4;
constexpr std::uint32_t derived_loaded_routine = 0x0023A964;
constexpr std::uint32_t model_draw_done = 0x80103A50;
constexpr std::uint32_t per_object_draw = 0x200000;  // type flags word +0x18, kind 1

std::uint32_t lighting_in_use(const std::uint8_t* rdram, std::uint32_t obj) {
    return obj + object::init_blocks +
           object_draw::lighting_record_size * load_u32(rdram, object_draw::frame_buffer_index);
}

std::uint32_t selector(const std::uint8_t* rdram, std::uint32_t obj) {
    return static_cast<std::uint32_t>(vexo::load_s8(rdram, obj + object::type_byte_16));
}

// The derived item of the object from the cache, dropped first when the object asks for a
// fresh one; requested when absent, which gives 0 until it has arrived.
std::uint32_t derived_item(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    const std::uint32_t item = load_u32(rdram, obj + object::derived_item);
    std::uint32_t handle = abi::call(rdram, ctx, res_find, {item});
    if (vexo::load_u8(rdram, obj + object::byte_06) != 0) {
        if (handle != 0) abi::call(rdram, ctx, mem_free_block, {handle});
        handle = 0;
        vexo::store_u8(rdram, obj + object::byte_06, 0);
    }
    if (handle != 0) return handle;
    return abi::call(rdram, ctx, res_get,
                     {item, item, load_u32(rdram, obj + object::derived_item_size), 8, obj, derived_loaded_routine,
                      derived_tag, 0});
}

}  // namespace

// a0 object, a1 the object + 0x180, a2 draw arguments: draws the model of the object's pair.
GAME_FUNCTION(s0_1311) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t part = vexo::arg_u32(ctx, 1);
    const std::uint32_t a = vexo::arg_u32(ctx, 2);
    if (load_u32(rdram, a + args::has_second) != 0) abi::call(rdram, ctx, s0_1330, {obj, part, a});
    if (load_u32(rdram, a + args::draw_model) != 0) {
        const std::uint32_t nodes = load_u32(rdram, a + args::first_nodes);
        const std::uint32_t parts = load_u32(rdram, a + args::first_parts);
        const std::uint32_t matrices = load_u32(rdram, obj + object::matrix_word);
        const std::uint32_t type = load_u32(rdram, obj + object::type_record);
        const bool per_object = type != 0 && vexo::load_s32(rdram, type + type_record::kind) == type_record::kind_actor &&
                                (load_u32(rdram, type + type_record::kind_flags) & per_object_draw) != 0;
        if (per_object)
            abi::call(rdram, ctx, gfx_draw_model_b,
                      {nodes, parts, obj, matrices, 1, lighting_in_use(rdram, obj), 0, selector(rdram, obj)});
        else
            abi::call(rdram, ctx, gfx_draw_model_a,
                      {nodes, parts, matrices, 1, lighting_in_use(rdram, obj), 0, selector(rdram, obj)});
        model_effect::emit(rdram, ctx, obj, parts, lit_effect_height);
    }
    store_u32(rdram, model_draw_done, 0);
}

// a0 object, a1 the object + 0x180, a2 draw arguments: draws the pair's model with the
// texture block of the object's derived item, through the draw batch in game mode 0.
GAME_FUNCTION(obj_draw_model_batched) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t part = vexo::arg_u32(ctx, 1);
    const std::uint32_t a = vexo::arg_u32(ctx, 2);
    const auto pair = static_cast<std::uint32_t>(vexo::load_s8(rdram, obj + object::type_byte_12));
    store_u32(rdram, obj + object::part_mask, 1u << (pair & 31));
    if (load_u32(rdram, a + args::has_second) != 0) abi::call(rdram, ctx, s0_1330, {obj, part, a});
    if (load_u32(rdram, a + args::draw_model) == 0) return;

    const std::uint32_t derived = derived_item(rdram, ctx, obj);
    if (derived == 0) return;
    const std::uint32_t textures = abi::call(rdram, ctx, block_select_variant, {derived, 1});
    const std::uint32_t parts = load_u32(rdram, a + args::first_parts);
    const MipsFunction draw = load_u32(rdram, object_draw::game_mode) == 0 ? gfx_batch_add : gfx_draw_model_a;
    abi::call(rdram, ctx, draw,
              {load_u32(rdram, a + args::first_nodes), parts, load_u32(rdram, obj + object::matrix_word), 1, 0,
               textures, selector(rdram, obj)});
    model_effect::emit(rdram, ctx, obj, parts, batched_effect_height);
}

}  // namespace game
