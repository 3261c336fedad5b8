// Doubly linked lists whose links live inside the member records: the list record says
// at which offsets of a node its previous and next links lie, so one record can sit in
// several lists at once. Nothing here checks membership; callers insert only non-members
// and remove only members.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "list_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace lr = intrusive_list;

// The zero-count trap of `list_random_node` reports the routine's own address.
constexpr std::uint32_t random_node_break = 0x00243330;

// A list record in RDRAM, its link offsets read at the moment of use.
class ListView {
public:
    ListView(std::uint8_t* rdram, std::uint32_t list) : rdram_(rdram), list_(list) {}

    std::uint32_t head() const { return word(lr::head); }
    std::uint32_t tail() const { return word(lr::tail); }
    std::int32_t count() const { return static_cast<std::int32_t>(word(lr::count)); }
    void set_head(std::uint32_t node) { set_word(lr::head, node); }
    void set_tail(std::uint32_t node) { set_word(lr::tail, node); }
    std::int32_t add_to_count(std::int32_t delta) {
        const std::int32_t count = static_cast<std::int32_t>(static_cast<std::uint32_t>(this->count()) + delta);
        set_word(lr::count, static_cast<std::uint32_t>(count));
        return count;
    }

    std::uint32_t prev(std::uint32_t node) const { return vexo::load_u32(rdram_, node + word(lr::prev_offset)); }
    std::uint32_t next(std::uint32_t node) const { return vexo::load_u32(rdram_, node + word(lr::next_offset)); }
    void set_prev(std::uint32_t node, std::uint32_t value) { vexo::store_u32(rdram_, node + word(lr::prev_offset), value); }
    void set_next(std::uint32_t node, std::uint32_t value) { vexo::store_u32(rdram_, node + word(lr::next_offset), value); }

private:
    std::uint32_t word(std::uint32_t field) const { return vexo::load_u32(rdram_, list_ + field); }
    void set_word(std::uint32_t field, std::uint32_t value) { vexo::store_u32(rdram_, list_ + field, value); }

    std::uint8_t* rdram_;
    std::uint32_t list_;
};

std::int32_t push_front(ListView& list, std::uint32_t node) {
    const std::uint32_t head = list.head();
    if (head != 0) {
        list.set_next(node, head);
        list.set_prev(head, node);
    } else {
        list.set_next(node, 0);
        list.set_tail(node);
    }
    list.set_prev(node, 0);
    list.set_head(node);
    return list.add_to_count(1);
}

std::int32_t push_back(ListView& list, std::uint32_t node) {
    const std::uint32_t tail = list.tail();
    if (tail != 0) {
        list.set_prev(node, tail);
        list.set_next(tail, node);
    } else {
        list.set_prev(node, 0);
        list.set_head(node);
    }
    list.set_next(node, 0);
    list.set_tail(node);
    return list.add_to_count(1);
}

// The node keeps its own two links.
std::int32_t remove(ListView& list, std::uint32_t node) {
    const std::uint32_t prev = list.prev(node);
    if (prev != 0) list.set_next(prev, list.next(node));
    const std::uint32_t next = list.next(node);
    if (next != 0) list.set_prev(next, list.prev(node));
    if (list.head() == node) list.set_head(list.next(list.head()));
    if (list.tail() == node) list.set_tail(list.prev(list.tail()));
    return list.add_to_count(-1);
}

void return_count(MipsContext* ctx, std::int32_t count) { vexo::return_s32(ctx, count); }

}  // namespace

// a0 list, a1 prev-link offset, a2 next-link offset.
GAME_FUNCTION(list_init) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, list + intrusive_list::prev_offset, vexo::arg_u32(ctx, 1));
    vexo::store_u32(rdram, list + intrusive_list::next_offset, vexo::arg_u32(ctx, 2));
    vexo::store_u32(rdram, list + intrusive_list::head, 0);
    vexo::store_u32(rdram, list + intrusive_list::tail, 0);
    vexo::store_u32(rdram, list + intrusive_list::count, 0);
}

// a0 list, a1 node; v0 = the new count.
GAME_FUNCTION(list_push_front) {
    ListView list(rdram, vexo::arg_u32(ctx, 0));
    return_count(ctx, push_front(list, vexo::arg_u32(ctx, 1)));
}

GAME_FUNCTION(list_push_back) {
    ListView list(rdram, vexo::arg_u32(ctx, 0));
    return_count(ctx, push_back(list, vexo::arg_u32(ctx, 1)));
}

// a0 list, a1 reference node, a2 node inserted right before it.
GAME_FUNCTION(list_insert_before) {
    ListView list(rdram, vexo::arg_u32(ctx, 0));
    const std::uint32_t ref = vexo::arg_u32(ctx, 1);
    const std::uint32_t node = vexo::arg_u32(ctx, 2);
    const std::uint32_t prev = list.prev(ref);
    if (prev == 0) {
        return_count(ctx, push_front(list, node));
        return;
    }
    list.set_next(prev, node);
    list.set_prev(node, prev);
    list.set_prev(ref, node);
    list.set_next(node, ref);
    return_count(ctx, list.add_to_count(1));
}

// a0 list, a1 reference node, a2 node inserted right after it.
GAME_FUNCTION(list_insert_after) {
    ListView list(rdram, vexo::arg_u32(ctx, 0));
    const std::uint32_t ref = vexo::arg_u32(ctx, 1);
    const std::uint32_t node = vexo::arg_u32(ctx, 2);
    const std::uint32_t next = list.next(ref);
    if (next == 0) {
        return_count(ctx, push_back(list, node));
        return;
    }
    list.set_prev(next, node);
    list.set_next(node, next);
    list.set_next(ref, node);
    list.set_prev(node, ref);
    return_count(ctx, list.add_to_count(1));
}

GAME_FUNCTION(list_remove) {
    ListView list(rdram, vexo::arg_u32(ctx, 0));
    return_count(ctx, remove(list, vexo::arg_u32(ctx, 1)));
}

// Drains a list that is discarded afterwards: no node link and not the tail changes.
GAME_FUNCTION(list_drop_head) {
    ListView list(rdram, vexo::arg_u32(ctx, 0));
    list.set_head(list.next(list.head()));
    return_count(ctx, list.add_to_count(-1));
}

GAME_FUNCTION(list_drop_tail) {
    ListView list(rdram, vexo::arg_u32(ctx, 0));
    list.set_tail(list.prev(list.tail()));
    return_count(ctx, list.add_to_count(-1));
}

GAME_FUNCTION(list_move_to_front) {
    ListView list(rdram, vexo::arg_u32(ctx, 0));
    const std::uint32_t node = vexo::arg_u32(ctx, 1);
    remove(list, node);
    return_count(ctx, push_front(list, node));
}

GAME_FUNCTION(list_move_to_back) {
    ListView list(rdram, vexo::arg_u32(ctx, 0));
    const std::uint32_t node = vexo::arg_u32(ctx, 1);
    remove(list, node);
    return_count(ctx, push_back(list, node));
}

// v0 = the node (random draw mod count) steps from the head, 0 for an empty list.
GAME_FUNCTION(list_random_node) {
    const std::uint32_t list_address = vexo::arg_u32(ctx, 0);
    ListView list(rdram, list_address);
    std::uint32_t node = list.head();
    if (node == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t r = abi::call(rdram, ctx, math_rand, {});
    const std::uint32_t steps = abi::div_u32(r, static_cast<std::uint32_t>(list.count()), random_node_break).remainder;
    for (std::uint32_t i = 0; i < steps; ++i) node = list.next(node);
    vexo::return_s32(ctx, static_cast<std::int32_t>(node));
}

// Reads the chain to its end; changes nothing.
GAME_FUNCTION(list_walk_to_end) {
    ListView list(rdram, vexo::arg_u32(ctx, 0));
    std::uint32_t node = list.head();
    if (node == 0) return;
    while (list.next(node) != 0) node = list.next(node);
}

// v0 = 1 when the node is reachable from the head.
GAME_FUNCTION(list_contains) {
    ListView list(rdram, vexo::arg_u32(ctx, 0));
    const std::uint32_t wanted = vexo::arg_u32(ctx, 1);
    for (std::uint32_t node = list.head(); node != 0; node = list.next(node)) {
        if (node == wanted) {
            vexo::return_s32(ctx, 1);
            return;
        }
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
