// Link operations on the request list's circular node lists.

#include "request_list_links.hpp"

#include "channel_records.hpp"
#include "request_list_records.hpp"
#include "vexo/memory.hpp"

namespace game::snd_request_list {

void unlink(std::uint8_t* rdram, std::uint32_t node) {
    const std::uint32_t prev = vexo::load_u32(rdram, node + node::prev);
    const std::uint32_t next = vexo::load_u32(rdram, node + node::next);
    vexo::store_u32(rdram, prev + node::next, next);
    vexo::store_u32(rdram, next + node::prev, prev);
}

// Links through `before`'s prev, so naming a sentinel as `before` appends at that list's tail; in
// an empty list the sentinel's prev is itself, and both its links then point at `node`.
void insert_before(std::uint8_t* rdram, std::uint32_t before, std::uint32_t node) {
    const std::uint32_t prev = vexo::load_u32(rdram, before + node::prev);
    vexo::store_u32(rdram, node + node::next, before);
    vexo::store_u32(rdram, node + node::prev, prev);
    vexo::store_u32(rdram, prev + node::next, node);
    vexo::store_u32(rdram, before + node::prev, node);
}

// The node is appended at the free list's tail, so dropped nodes are reused after those already
// free.
void drop(std::uint8_t* rdram, std::uint32_t list, std::uint32_t node) {
    unlink(rdram, node);
    insert_before(rdram, list + free_nodes, node);
}

// An empty free list's sentinel links to itself, which gives 0 here; the returned node keeps stale
// links until the caller relinks it.
std::uint32_t take_free(std::uint8_t* rdram, std::uint32_t list) {
    const std::uint32_t node = vexo::load_u32(rdram, list + free_nodes + node::next);
    if (node == list + free_nodes) return 0;
    unlink(rdram, node);
    return node;
}

void insert_by_priority(std::uint8_t* rdram, std::uint32_t list, std::uint32_t node) {
    const std::int16_t priority = vexo::load_s16(rdram, record_of(node) + snd_channel::priority);
    std::uint32_t at = first_active(rdram, list);
    // The >= test walks past equal priorities: with active priorities 5, 3, a new 3 lands after
    // the old 3, at the tail.
    while (at != active_end(list) && vexo::load_s16(rdram, record_of(at) + snd_channel::priority) >= priority) {
        at = next_of(rdram, at);
    }
    insert_before(rdram, at, node);
}

std::uint32_t record_of(std::uint32_t node) { return node + node::channel; }

std::uint32_t first_active(const std::uint8_t* rdram, std::uint32_t list) {
    return vexo::load_u32(rdram, list + active + node::next);
}

// The sentinel's own address ends a walk; nothing is read from memory.
std::uint32_t active_end(std::uint32_t list) { return list + active; }

std::uint32_t next_of(const std::uint8_t* rdram, std::uint32_t node) {
    return vexo::load_u32(rdram, node + node::next);
}

}  // namespace game::snd_request_list
