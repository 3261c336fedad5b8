// The request-list routines that act on nodes by their embedded channel fields: drop by
// flags, test for a sound id, and the link of a node in front of another.

#include "channel_records.hpp"
#include "request_list_links.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace RL = snd_request_list;

// a0 request list, a1 flag mask: every active node sharing a flag with the mask moves to
// the tail of the free list, in their order.
GAME_FUNCTION(snd_reqlist_drop_flags) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    const std::uint32_t mask = vexo::arg_u32(ctx, 1);
    for (std::uint32_t n = RL::first_active(rdram, list); n != RL::active_end(list);) {
        const std::uint32_t next = RL::next_of(rdram, n);
        if (vexo::load_u32(rdram, RL::record_of(n) + snd_channel::flags) & mask) RL::drop(rdram, list, n);
        n = next;
    }
}

// a0 request list, a1 sound id: v0 = 1 when an active node waits to start it, else 0.
GAME_FUNCTION(snd_reqlist_has_id) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    for (std::uint32_t n = RL::first_active(rdram, list); n != RL::active_end(list); n = RL::next_of(rdram, n)) {
        if (vexo::load_u32(rdram, RL::record_of(n) + snd_channel::sound_id) == id) {
            vexo::return_s32(ctx, 1);
            return;
        }
    }
    vexo::return_s32(ctx, 0);
}

// a0 node x, a1 node n: links n in front of x.
GAME_FUNCTION(snd_reqlist_insert_before) { RL::insert_before(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

}  // namespace game
