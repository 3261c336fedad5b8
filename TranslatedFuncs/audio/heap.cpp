// The audio heap: a bump allocator over one block of RDRAM. Memory is never returned.

#include "game/functions.hpp"
#include "records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

// a0 heap, a1 base, a2 length.
GAME_FUNCTION(alHeapInit) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    std::uint32_t base = vexo::arg_u32(ctx, 1);
    if ((base & 15) != 0) base += 16 - (base & 15);
    vexo::store_u32(rdram, record + heap::base, base);
    vexo::store_u32(rdram, record + heap::cur, base);
    vexo::store_u32(rdram, record + heap::len, vexo::arg_u32(ctx, 2));
    vexo::store_u32(rdram, record + heap::count, 0);
}

// a2 heap, a3 count, stack word 5 size; v0 = count x size bytes rounded up to 16, or 0.
GAME_FUNCTION(alHeapDBAlloc) {
    const std::uint32_t record = vexo::arg_u32(ctx, 2);
    const std::uint32_t bytes = (vexo::arg_u32(ctx, 3) * vexo::stack_arg_u32(rdram, ctx, 0) + 15) & ~15u;
    const std::uint32_t cur = vexo::load_u32(rdram, record + heap::cur);
    const std::uint32_t limit = vexo::load_u32(rdram, record + heap::base) + vexo::load_u32(rdram, record + heap::len);
    if (cur + bytes > limit) {
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::store_u32(rdram, record + heap::cur, cur + bytes);
    vexo::return_s32(ctx, static_cast<std::int32_t>(cur));
}

}  // namespace game
