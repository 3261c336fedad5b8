// Pickup tables: the lookup of an entry by pickup id in each of the seven tables, and the
// feedback of a taken pickup.

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "pickup_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace pickup {

// Scans entries in order and returns the address of the first whose s16 id, sign-extended, equals
// wanted, or 0 when none does. Entry i lies at address + i * entry_size, so with entry_size 0x10
// entry 2 is at address + 0x20. Because of the sign extension, a stored id of -1 matches only
// wanted 0xFFFFFFFF, not 0xFFFF.
std::uint32_t find(const std::uint8_t* rdram, const Table& table, std::uint32_t wanted) {
    for (std::uint32_t i = 0; i < table.entries; ++i) {
        const std::uint32_t entry = table.address + i * table.entry_size;
        if (static_cast<std::uint32_t>(vexo::load_s16(rdram, entry + id)) == wanted) return entry;
    }
    return 0;
}

void give_feedback(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t taker, std::uint32_t text_array,
                   std::int16_t sound, std::int16_t second_sound, std::uint32_t line_value) {
    // When the taker's view word is 0, no text is shown or posted, but the sounds below are still
    // requested.
    const std::uint32_t hud = vexo::load_u32(rdram, taker + bigrec::view);
    if (hud != 0) {
        abi::call(rdram, ctx, hud_helper_a, {hud, 128, 50, 50, 75, 0, 0, 2});
        if (text_array != 0) {
            // The text array holds one pointer per language, indexed by the word at language:
            // language 2 reads the pointer at text_array + 8.
            const std::uint32_t text = vexo::load_u32(rdram, text_array + 4 * vexo::load_u32(rdram, language));
            const std::uint32_t line = abi::call(rdram, ctx, hud_msg_post, {hud_list, hud, text});
            // The word at line_value is copied into +0xC only for a line that the post returned
            // and that came from one of the two timed text arrays.
            if (line != 0 && line_value != 0 && (text_array == timed_text_a || text_array == timed_text_b))
                vexo::store_u32(rdram, line + 0xC, vexo::load_u32(rdram, line_value));
        }
    }
    if (sound != 0) {
        const std::uint32_t at = taker + object::position;
        // The sound plays at the taker's position, whose three words are passed as raw bits.
        abi::call(rdram, ctx, snd_req_server_a,
                  {static_cast<std::uint32_t>(sound), vexo::load_u32(rdram, at), vexo::load_u32(rdram, at + 4),
                   vexo::load_u32(rdram, at + 8), 0, 0xFFFFFFFFu});
    }
    if (second_sound != 0)
        abi::call(rdram, ctx, snd_req_stream_start, {static_cast<std::uint32_t>(second_sound), 0x3F800000u, 0xFFFFFFFFu});
}

}  // namespace pickup

namespace {

constexpr std::uint32_t feedback_line_value = 0x800F27C4;  // f32

void find_in(std::uint8_t* rdram, MipsContext* ctx, const pickup::Table& table) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(pickup::find(rdram, table, vexo::arg_u32(ctx, 0))));
}

}  // namespace

// a0 pickup id: v0 the table's first entry with that id, or 0.
GAME_FUNCTION(pickup_find_a) { find_in(rdram, ctx, pickup::table_a); }
GAME_FUNCTION(table24b_find) { find_in(rdram, ctx, pickup::table_c); }
GAME_FUNCTION(pickup_find_d) { find_in(rdram, ctx, pickup::table_d); }
GAME_FUNCTION(pickup_find_e) { find_in(rdram, ctx, pickup::table_e); }
GAME_FUNCTION(pickup_find_f) { find_in(rdram, ctx, pickup::table_f); }
GAME_FUNCTION(pickup_find_g) { find_in(rdram, ctx, pickup::table_g); }
GAME_FUNCTION(pickup_find_b) { find_in(rdram, ctx, pickup::table_b); }

// a0 taker, a1 text array (0 none), a2 sound id, a3 second sound id.
GAME_FUNCTION(pickup_feedback) {
    // Only the low 16 bits of a2 and a3 are kept, sign-extended, so 0x10000 becomes 0 and requests
    // no sound.
    pickup::give_feedback(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1),
                          static_cast<std::int16_t>(vexo::arg_u32(ctx, 2)), static_cast<std::int16_t>(vexo::arg_u32(ctx, 3)),
                          feedback_line_value);
}

}  // namespace game
