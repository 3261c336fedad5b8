// The request-list routines that act on nodes by their embedded channel fields: drop by
// flags, test for a sound id, and the link of a node in front of another.

#include "channel_records.hpp"
#include "request_list_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace RL = sound_request_list;
namespace N = sound_request_list::node;

std::uint32_t next_of(const std::uint8_t* rdram, std::uint32_t node) { return vexo::load_u32(rdram, node + N::next); }
std::uint32_t prev_of(const std::uint8_t* rdram, std::uint32_t node) { return vexo::load_u32(rdram, node + N::prev); }

// Links n in front of x; with x a sentinel this appends n to x's list.
void insert_before(std::uint8_t* rdram, std::uint32_t x, std::uint32_t n) {
    vexo::store_u32(rdram, n + N::next, x);
    vexo::store_u32(rdram, n + N::prev, prev_of(rdram, x));
    vexo::store_u32(rdram, prev_of(rdram, x) + N::next, n);
    vexo::store_u32(rdram, x + N::prev, n);
}

std::uint32_t channel_field(std::uint32_t node, std::uint32_t field) { return node + N::channel + field; }

}  // namespace

// a0 request list, a1 flag mask: every active node sharing a flag with the mask moves to
// the tail of the free list.
GAME_FUNCTION(snd_reqlist_drop_flags) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    const std::uint32_t mask = vexo::arg_u32(ctx, 1);
    const std::uint32_t active = list + RL::active;
    for (std::uint32_t n = next_of(rdram, active); n != active;) {
        const std::uint32_t next = next_of(rdram, n);
        if (vexo::load_u32(rdram, channel_field(n, snd_channel::flags)) & mask) {
            vexo::store_u32(rdram, prev_of(rdram, n) + N::next, next);
            vexo::store_u32(rdram, next + N::prev, prev_of(rdram, n));
            insert_before(rdram, list + RL::free_nodes, n);
        }
        n = next;
    }
}

// a0 request list, a1 sound id: v0 = 1 when an active node waits to start it, else 0.
GAME_FUNCTION(snd_reqlist_has_id) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    const std::uint32_t active = list + RL::active;
    for (std::uint32_t n = next_of(rdram, active); n != active; n = next_of(rdram, n)) {
        if (vexo::load_u32(rdram, channel_field(n, snd_channel::sound_id)) == id) {
            vexo::return_s32(ctx, 1);
            return;
        }
    }
    vexo::return_s32(ctx, 0);
}

// a0 node x, a1 node n: links n in front of x.
GAME_FUNCTION(snd_reqlist_insert_before) { insert_before(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

}  // namespace game
