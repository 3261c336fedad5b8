#pragma once
// Small views of the sound manager record shared by the server's play and control
// functions: its channel records and the group lookup.

#include <cstdint>

#include "channel_ops.hpp"
#include "channel_records.hpp"
#include "sound_manager_records.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"

namespace game::snd_server {

// Sound ids below this one are limited to a few channels at once, get a random pan and
// avoid repeating their last pick.
inline constexpr std::int32_t limited_ids = 256;
// How many channel records may hold one such id before a further request is refused.
inline constexpr std::int32_t instance_limit = 6;

inline std::uint32_t channel_table(std::uint32_t m) { return m + snd_manager::channel_table; }
inline std::uint32_t request_list(std::uint32_t m) { return m + snd_manager::request_list; }

// Channel record i (0 .. 16) of the manager's table.
inline std::uint32_t channel(std::uint32_t m, std::uint32_t i) {
    return snd::channel_at(channel_table(m), static_cast<std::int32_t>(i));
}

// Number of channel records 0 .. 16 whose s32 field at `field` equals `value`.
inline std::int32_t count_records(const std::uint8_t* rdram, std::uint32_t m, std::uint32_t field, std::uint32_t value) {
    std::int32_t n = 0;
    for (std::uint32_t i = 0; i < snd_channel_table::record_count; ++i) {
        if (vexo::load_u32(rdram, channel(m, i) + field) == value) ++n;
    }
    return n;
}

// The definition entry picked for a sound id's group, or -1 when there is none. With
// `no_repeat`, a weighted pick that equals the last pick moves to a neighbour.
std::int32_t group_pick(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m, std::int32_t id, bool no_repeat);

// Sub-block `part` of definition entry `index` (0 its header, 1 its layer table), or 0
// when the entry's offsets lead that sub-block out of the definition block.
std::uint32_t entry_part(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m, std::int32_t index, std::uint32_t part);

// The layer count of the layer table `layers`, cut to the records that can be told apart
// inside the definition block: one for a stride of 0 (every k names record 0), at most
// one more than the block's size over the stride's magnitude otherwise.
std::int32_t layer_count(const std::uint8_t* rdram, std::uint32_t m, std::uint32_t layers);

// Layer record k of the layer table `layers` (an entry part), or 0 when the record does
// not lie wholly inside the definition block.
std::uint32_t layer_record(const std::uint8_t* rdram, std::uint32_t m, std::uint32_t layers, std::int32_t k);

}  // namespace game::snd_server
