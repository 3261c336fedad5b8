// The common head of every filter record.

#include "game/functions.hpp"
#include "records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

// a0 filter, a1 handler, a2 setParam, a3 type.
GAME_FUNCTION(alFilterNew) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, record + filter::source, 0);
    vexo::store_u32(rdram, record + filter::handler, vexo::arg_u32(ctx, 1));
    vexo::store_u32(rdram, record + filter::setParam, vexo::arg_u32(ctx, 2));
    vexo::store_u16(rdram, record + filter::inp, 0);
    vexo::store_u16(rdram, record + filter::outp, 0);
    vexo::store_u32(rdram, record + filter::type, vexo::arg_u32(ctx, 3));
}

}  // namespace game
