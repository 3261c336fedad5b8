// The synthesizer's pool of parameter records: a LIFO list through their `next` words.

#include "calls.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

// v0 = a record taken from the pool, or 0 when it is empty.
GAME_FUNCTION(__allocParam) {
    const std::uint32_t syn = synthesizer(rdram);
    const std::uint32_t record = vexo::load_u32(rdram, syn + synth::paramList);
    if (record != 0) {
        vexo::store_u32(rdram, syn + synth::paramList, vexo::load_u32(rdram, record + param::next));
        vexo::store_u32(rdram, record + param::next, 0);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(record));
}

// a0 record: back to the head of the pool.
GAME_FUNCTION(__freeParam) {
    const std::uint32_t syn = synthesizer(rdram);
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, record + param::next, vexo::load_u32(rdram, syn + synth::paramList));
    vexo::store_u32(rdram, syn + synth::paramList, record);
}

}  // namespace game
