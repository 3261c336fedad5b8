#pragma once
// Link operations on the request list's circular node lists (active and free, each
// through its sentinel node). The callers hold the sound lock.

#include <cstdint>

namespace game::snd_request_list {

// Unlinks `node` from whichever list holds it.
void unlink(std::uint8_t* rdram, std::uint32_t node);
// Links `node` in front of `before`.
void insert_before(std::uint8_t* rdram, std::uint32_t before, std::uint32_t node);
// Unlinks an active node and appends it to the end of the free list.
void drop(std::uint8_t* rdram, std::uint32_t list, std::uint32_t node);
// Unlinks and returns the first free node, or 0 when none is free.
std::uint32_t take_free(std::uint8_t* rdram, std::uint32_t list);
// Puts `node` in the active list in front of the first node of lower priority, so nodes
// of equal priority keep their arrival order.
void insert_by_priority(std::uint8_t* rdram, std::uint32_t list, std::uint32_t node);

// The embedded channel record of `node`, and the first node and the end of the active list.
std::uint32_t record_of(std::uint32_t node);
std::uint32_t first_active(const std::uint8_t* rdram, std::uint32_t list);
std::uint32_t active_end(std::uint32_t list);
std::uint32_t next_of(const std::uint8_t* rdram, std::uint32_t node);

}  // namespace game::snd_request_list
