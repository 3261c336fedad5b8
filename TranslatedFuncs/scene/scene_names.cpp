// The name of a scene of the level, from entry 8 of its directory, into a caller's
// buffer: always terminated, with the part up to the first '#' dropped unless kept.

#include <algorithm>
#include <cstdint>

#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_u32;

constexpr std::uint32_t scene_table = 0x50;  // count at +0, then offsets
constexpr std::uint32_t scene_base = 0x1C;
constexpr std::uint32_t default_name = 0x800FAF78;
constexpr std::uint32_t default_name_bytes = 2;
constexpr std::uint32_t directory_tag = 0x800FACD8;
constexpr std::uint32_t name_entry = 8;
constexpr std::uint32_t name_tag = 0x800FAF7C;
constexpr std::uint32_t name_text = 0x0;
constexpr std::uint32_t name_length = 0x4;
constexpr std::uint8_t prefix_end = '#';

void drop_prefix(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t buffer) {
    for (std::uint32_t at = buffer;; ++at) {
        const std::uint8_t c = vexo::load_u8(rdram, at);
        if (c == 0) return;
        if (c != prefix_end) continue;
        std::uint32_t len = 0;
        while (vexo::load_u8(rdram, at + 1 + len) != 0) ++len;
        abi::call(rdram, ctx, memmove, {buffer, at + 1, len + 1});
        return;
    }
}

// Copies the name of entry 8 of the directory, cut to leave room for the terminating zero;
// the buffer keeps the default name when the entry cannot be loaded.
void copy_name(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t world_record, std::uint32_t directory,
               std::uint32_t rom, std::uint32_t buffer, std::uint32_t capacity) {
    const std::uint32_t entry =
        abi::call(rdram, ctx, res_load_table_entry, {directory, name_entry, rom, world_record, 0, name_tag});
    if (entry == 0) return;
    const std::uint32_t data = load_u32(rdram, entry);
    const std::uint32_t bytes = std::min(load_u32(rdram, data + name_length), capacity - 1);
    abi::call(rdram, ctx, memcpy, {buffer, load_u32(rdram, data + name_text), bytes});
    vexo::store_u8(rdram, buffer + bytes, 0);
    abi::call(rdram, ctx, mem_free_block, {entry});
}

}  // namespace

// a0 world record, a1 scene index, a2 buffer, a3 capacity; stack: keep the '#' prefix.
GAME_FUNCTION(scene_name_get) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const auto n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::uint32_t buffer = vexo::arg_u32(ctx, 2);
    const std::uint32_t capacity = vexo::arg_u32(ctx, 3);
    const bool keep = vexo::stack_arg_u32(rdram, ctx, 0) != 0;
    if (capacity == 0) return;
    abi::call(rdram, ctx, memcpy, {buffer, default_name, capacity < 3 ? capacity : default_name_bytes});
    const std::uint32_t scenes = load_u32(rdram, w + scene_table);
    if (n < 0 || n >= vexo::load_s32(rdram, scenes)) return;
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t rom = abi::call(rdram, ctx, chunk_ptr_rebased,
                                        {scenes, load_u32(rdram, w + scene_base), static_cast<std::uint32_t>(n)});
    const std::uint32_t directory_handle = abi::call(rdram, ctx, res_load_counted, {frame.at(0), rom, directory_tag});
    if (directory_handle == 0) return;
    copy_name(rdram, ctx, w, load_u32(rdram, frame.at(0)), rom, buffer, capacity);
    if (!keep) drop_prefix(rdram, ctx, buffer);
    if (n != vexo::load_s32(rdram, w + world::current_area)) {
        abi::call(rdram, ctx, mem_free_block, {directory_handle});
    }
}

}  // namespace game
