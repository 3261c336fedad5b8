// Walking the parts of a model block to fetch, collect or keep the texture of each
// part's material.

#include <cstdint>
#include <functional>

#include "../support/abi.hpp"
#include "chunk_calls.hpp"
#include "game/functions.hpp"
#include "model_block_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t whole_file = 0xFFFFFFFF;
constexpr std::uint32_t handle_held_bits = 0x3;  // in a block header's flags word
constexpr std::uint32_t handle_flags = 0x08;

// Calls `visit` with the material record of every part whose material has a texture.
void for_each_textured(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t model_handle,
                       const std::function<void(std::uint32_t)>& visit) {
    const std::uint32_t block = vexo::load_u32(rdram, model_handle);
    const std::uint32_t parts = vexo::load_u32(rdram, block + model_block::counted::count);
    for (std::uint32_t i = 0; i < parts; ++i) {
        const std::uint32_t part = chunks::entry(rdram, ctx, block, i);
        const std::uint32_t m = chunks::entry(rdram, ctx, part, model_block::part::material_chunk);
        if (vexo::load_u32(rdram, m + material::texture) != 0) visit(m);
    }
}

}  // namespace

GAME_FUNCTION(tex_setup_table) {
    for_each_textured(rdram, ctx, vexo::arg_u32(ctx, 0), [&](std::uint32_t m) {
        abi::call(rdram, ctx, game::tex_res_get_sync, {m + material::texture, whole_file});
    });
}

// a1 the index for every fetch, a2 the array that receives the handles; v0 the end of
// what was stored.
GAME_FUNCTION(tex_setup_table_collect) {
    const std::uint32_t index = vexo::arg_u32(ctx, 1);
    std::uint32_t out = vexo::arg_u32(ctx, 2);
    for_each_textured(rdram, ctx, vexo::arg_u32(ctx, 0), [&](std::uint32_t m) {
        const std::uint32_t h = abi::call(rdram, ctx, game::tex_res_get_sync, {m + material::texture, index});
        if (h == 0) return;
        vexo::store_u32(rdram, h + handle_flags, vexo::load_u32(rdram, h + handle_flags) | handle_held_bits);
        vexo::store_u32(rdram, out, h);
        out += 4;
    });
    vexo::return_s32(ctx, static_cast<std::int32_t>(out));
}

GAME_FUNCTION(tex_touch_table) {
    for_each_textured(rdram, ctx, vexo::arg_u32(ctx, 0), [&](std::uint32_t m) {
        abi::call(rdram, ctx, game::res_touch_key, {vexo::load_u32(rdram, m + material::texture)});
    });
}

}  // namespace game
