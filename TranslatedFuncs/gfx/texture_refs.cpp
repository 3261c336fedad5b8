// Naming a texture file (its place in the cartridge image) and reading the counts and
// header of a loaded one.

#include "../support/abi.hpp"
#include "chunk_calls.hpp"
#include "game/functions.hpp"
#include "texture_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using vexo::arg_u32;
using vexo::load_u32;
using vexo::store_u32;

// Entry a1 of the level's texture bank: the ROM address into the TexRef at a0, its
// size into the word after it.
GAME_FUNCTION(tex_helper_a) {
    const std::uint32_t ref = arg_u32(ctx, 0);
    abi::call(rdram, ctx, game::scene_table54_entry,
              {texture::world_record, arg_u32(ctx, 1), ref + texture::ref::rom_address, ref + texture::ref::file_size});
}

// The body is shorter than the 12-byte redirect the mod system writes over an entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(tex_ref_set) {
    const std::uint32_t ref = arg_u32(ctx, 0);
    store_u32(rdram, ref + texture::ref::rom_address, arg_u32(ctx, 1));
    store_u32(rdram, ref + texture::ref::file_size, arg_u32(ctx, 2));
}

GAME_FUNCTION(tex_read_header) {
    const std::uint32_t file = load_u32(rdram, arg_u32(ctx, 0));
    const std::uint32_t info = arg_u32(ctx, 1);
    if (load_u32(rdram, file) == 0) {
        store_u32(rdram, info + texture::info::header, 0);
        store_u32(rdram, info + texture::info::images, 0);
        store_u32(rdram, info + texture::info::palettes, 0);
        return;
    }
    store_u32(rdram, info + texture::info::header, chunks::entry(rdram, ctx, file, texture::header_entry));
    store_u32(rdram, info + texture::info::images, load_u32(rdram, chunks::entry(rdram, ctx, file, texture::image_bank_entry)));
    store_u32(rdram, info + texture::info::palettes,
              load_u32(rdram, chunks::entry(rdram, ctx, file, texture::palette_bank_entry)));
}

}  // namespace game
