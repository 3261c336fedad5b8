// The audio library's doubly linked lists and its byte copy.

#include "game/functions.hpp"
#include "records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

// a0 node: unhooks it from its list; its own links stay as they were.
GAME_FUNCTION(alUnlink) {
    const std::uint32_t node = vexo::arg_u32(ctx, 0);
    const std::uint32_t next = vexo::load_u32(rdram, node + link::next);
    const std::uint32_t prev = vexo::load_u32(rdram, node + link::prev);
    if (next != 0) vexo::store_u32(rdram, next + link::prev, prev);
    if (prev != 0) vexo::store_u32(rdram, prev + link::next, next);
}

// a0 node, a1 node or head: inserts a0 directly behind a1.
GAME_FUNCTION(alLink) {
    const std::uint32_t node = vexo::arg_u32(ctx, 0);
    const std::uint32_t to = vexo::arg_u32(ctx, 1);
    const std::uint32_t next = vexo::load_u32(rdram, to + link::next);
    vexo::store_u32(rdram, node + link::next, next);
    vexo::store_u32(rdram, node + link::prev, to);
    if (next != 0) vexo::store_u32(rdram, next + link::prev, node);
    vexo::store_u32(rdram, to + link::next, node);
}

// a0 source, a1 destination, a2 length: byte by byte, first to last.
GAME_FUNCTION(alCopy) {
    const std::uint32_t source = vexo::arg_u32(ctx, 0);
    const std::uint32_t destination = vexo::arg_u32(ctx, 1);
    const auto length = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    for (std::int32_t i = 0; i < length; ++i) {
        const auto offset = static_cast<std::uint32_t>(i);
        vexo::store_u8(rdram, destination + offset, vexo::load_u8(rdram, source + offset));
    }
}

}  // namespace game
