// Three floats scaled by constants chosen by the player's record id and a bit of its
// state's table entry.

#include <initializer_list>

#include "game/functions.hpp"
#include "large_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

// Indexed by the record's player_state; an entry's first word points to the word that holds the
// scaled bit.
constexpr std::uint32_t state_table = 0x8010A664;  // 24-byte entries
constexpr std::uint32_t state_entry_size = 24;
constexpr std::uint32_t state_scaled_bit = 0x80;
// Cartridge f32 factors.
constexpr std::uint32_t id2_all = 0x800FCF98;
constexpr std::uint32_t id2_pair = 0x800FCF9C;
constexpr std::uint32_t id1_all = 0x800FCFA0;
constexpr std::uint32_t other_pair = 0x800FCFA4;
constexpr std::uint32_t other_third = 0x800FCFA8;

// Multiplies the float at `at` in place by the factor stored at `factor`.
void scale(std::uint8_t* rdram, std::uint32_t at, std::uint32_t factor) {
    vexo::store_f32(rdram, at, vexo::load_f32(rdram, at) * vexo::load_f32(rdram, factor));
}

}  // namespace

// a0 large record; a1, a2, a3 addresses of the floats.
GAME_FUNCTION(bigrec_scale_floats) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t p1 = vexo::arg_u32(ctx, 1);
    const std::uint32_t p2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t p3 = vexo::arg_u32(ctx, 3);
    // For example, state 3 gives entry 0x8010A664 + 24 * 3 = 0x8010A6AC.
    const std::uint32_t entry = state_table + state_entry_size * vexo::load_u32(rdram, record + bigrec::player_state);
    const bool scaled_state = (vexo::load_u32(rdram, vexo::load_u32(rdram, entry)) & state_scaled_bit) != 0;
    // Id 2 always scales: with the bit all three floats use id2_all, without it only the first two
    // use id2_pair; ids 1 and other ids scale nothing unless the bit is set.
    switch (vexo::load_u8(rdram, record + bigrec::char_type)) {
        case 2:
            scale(rdram, p1, scaled_state ? id2_all : id2_pair);
            scale(rdram, p2, scaled_state ? id2_all : id2_pair);
            if (scaled_state) scale(rdram, p3, id2_all);
            break;
        case 1:
            if (!scaled_state) break;
            for (std::uint32_t p : {p1, p2, p3}) scale(rdram, p, id1_all);
            break;
        default:
            if (!scaled_state) break;
            scale(rdram, p1, other_pair);
            scale(rdram, p2, other_pair);
            scale(rdram, p3, other_third);
            break;
    }
}

}  // namespace game
