#pragma once
// Records of the front end kept by id, and the timed control record.

#include <cstdint>

#include "../state/game_state_records.hpp"

namespace game::front_records {

inline constexpr std::uint32_t game_mode_word = game_state::state_mode;

struct IdTable {
    std::uint32_t first_slot;
    std::uint32_t slot_size;
};
inline constexpr IdTable table48{0x800FFB90, 48};
inline constexpr IdTable table28{0x800FFD10, 28};
inline constexpr std::uint32_t id_slots = 8;
inline constexpr std::uint32_t body = 4;
inline constexpr std::uint32_t body_flag14 = 0x14;

// The mode entries of table28, as `id_table28_slot` returns them.
namespace mode_entry {
inline constexpr std::uint32_t label = 0x00;
inline constexpr std::uint32_t limit_format = 0x10;     // text with a tab for the limit
inline constexpr std::uint32_t no_limit_format = 0x14;  // the same when the limit is 0
}  // namespace mode_entry

namespace timed {
inline constexpr std::uint32_t done = 0x01;
inline constexpr std::uint32_t mode = 0x02;
inline constexpr std::uint32_t prev_mode = 0x03;
inline constexpr std::uint32_t key = 0x04;
inline constexpr std::uint32_t param = 0x08;
inline constexpr std::uint32_t target = 0x0C;
inline constexpr std::uint32_t elapsed = 0x14;  // f32
inline constexpr std::uint32_t limit = 0x18;    // f32
inline constexpr std::uint32_t amount = 0x1C;   // s32, what a mode-8 token took from its dropper
inline constexpr std::uint32_t running = 0xFFFFFFFF;
inline constexpr std::uint32_t none = 0xFFFFFFFF;
}  // namespace timed

// Fields of the target object the timed record drives.
namespace target {
inline constexpr std::uint32_t type = 0x18;
inline constexpr std::uint32_t flags = 0x1A4;  // u16
inline constexpr std::uint32_t fade = 0x1D0;   // f32
inline constexpr std::uint32_t bits = 0x1D8;
inline constexpr std::uint16_t flag_driven = 0x0002;
inline constexpr std::uint32_t bit_swapped_type = 0x10000;
inline constexpr std::uint32_t type_kind = 0x00;  // word of the type record
}  // namespace target

}  // namespace game::front_records
