#pragma once
// How object-world routines reach the large record of a player-like object and the
// object that record is linked with.

#include <cstdint>

#include "large_records.hpp"
#include "object_access.hpp"
#include "vexo/memory.hpp"

namespace game::large_record {

// The large record of a player-like actor (flags 0x300000), else 0.
inline std::uint32_t of_player_object(const std::uint8_t* rdram, std::uint32_t obj) {
    if (object::class_of(rdram, obj) != object::class_actor) return 0;
    if ((object::flags_of(rdram, obj) & object::flag_player) == 0) return 0;
    return vexo::load_u32(rdram, obj + object::linked_object);
}

// The object linked to a player-like actor's large record, else 0.
inline std::uint32_t linked_object_of_player(const std::uint8_t* rdram, std::uint32_t obj) {
    const std::uint32_t large = of_player_object(rdram, obj);
    return large != 0 ? vexo::load_u32(rdram, large + bigrec::linked_record) : 0;
}

}  // namespace game::large_record
