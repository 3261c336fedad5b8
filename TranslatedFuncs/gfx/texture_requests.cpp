// Asking the resource cache for a texture file, whole or reduced to one image and one
// palette, under the palette mode in force.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "texture_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t callback_address = 0x002877D0;  // tex_callback
constexpr std::uint32_t whole_file = 0xFFFFFFFF;

void request(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t wait) {
    const std::uint32_t ref = vexo::arg_u32(ctx, 0);
    const std::uint32_t rom = vexo::load_u32(rdram, ref + texture::ref::rom_address);
    const std::uint32_t size = vexo::load_u32(rdram, ref + texture::ref::file_size);
    std::uint32_t key = rom - 1;
    std::uint32_t index = whole_file;
    if (vexo::load_u32(rdram, texture::image_substitution) == 0) {
        index = vexo::arg_u32(ctx, 1);
        key = rom + index + vexo::load_u32(rdram, texture::palette_mode) * texture::palette_mode_key_step;
    }
    const std::uint32_t handle = abi::call(rdram, ctx, game::res_get,
                                           {key, rom, size, 0, index, callback_address, texture::request_tag, wait});
    vexo::return_s32(ctx, static_cast<std::int32_t>(handle));
}

}  // namespace

GAME_FUNCTION(tex_res_get) { request(rdram, ctx, 0); }

GAME_FUNCTION(tex_res_get_sync) { request(rdram, ctx, 1); }

// The body is shorter than the 12-byte redirect the mod system writes over an entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(tex_set_palette_mode) {
    vexo::store_u32(rdram, texture::palette_mode, vexo::arg_u32(ctx, 0));
}

}  // namespace game
