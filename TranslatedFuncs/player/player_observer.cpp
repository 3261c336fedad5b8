// The controls of a player who watches the game: stepping the watched record through the
// computer-driven players, voting to go on, and a display toggle.

#include <cstdint>

#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "game/functions.hpp"
#include "player_globals.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_u8;

// The observer record at +0xED4 of the player record.
namespace observer {
inline constexpr std::uint32_t timer = bigrec::message_block + 0x0;    // f32
inline constexpr std::uint32_t watched = bigrec::message_block + 0x4;  // player record, 0 none
inline constexpr std::uint32_t lockout = bigrec::message_block + 0x8;  // u8
inline constexpr std::uint32_t vote = bigrec::message_block + 0x9;     // u8
inline constexpr std::uint32_t go = bigrec::message_block + 0xA;       // u8
inline constexpr std::uint32_t display = bigrec::message_block + 0xB;  // u8
}  // namespace observer

constexpr std::uint32_t button_display = 0x8000;
constexpr std::uint32_t button_vote = 0x4000;
constexpr std::uint32_t button_next = 0x2000;

constexpr std::uint32_t controls_suspended = match_rec::at(match_rec::match_over);  // u8
constexpr std::uint32_t countdown = 0x80124ED8;           // f32, shared by all players
constexpr std::uint32_t lockout_time = 0x800FD944;        // f32
constexpr std::uint32_t countdown_limit = 0x800FD948;     // f32
constexpr std::uint32_t countdown_start = 0x800FD94C;     // f32

bool computer_driven(const std::uint8_t* rdram, std::uint32_t p) { return load_u32(rdram, p + bigrec::ai_driven) != 0; }

std::uint32_t next(const std::uint8_t* rdram, std::uint32_t p) { return load_u32(rdram, p + bigrec::next_player); }

// The computer-driven record after `current` in list order, or the first one when
// `current` is the last of them or not in the list; 0 when there is none.
std::uint32_t next_watched(const std::uint8_t* rdram, std::uint32_t current) {
    std::uint32_t first = 0;
    bool after_current = false;
    for (std::uint32_t p = load_u32(rdram, bigrec::list_head); p != 0; p = next(rdram, p)) {
        if (computer_driven(rdram, p)) {
            if (after_current) return p;
            if (first == 0) first = p;
        }
        if (p == current) after_current = true;
    }
    return first;
}

}  // namespace

// a0 player record held out of play.
GAME_FUNCTION(bigrec_observer_step) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const float timer = load_f32(rdram, player + observer::timer) + load_f32(rdram, player::frame_time);
    vexo::store_f32(rdram, player + observer::timer, timer);
    if (computer_driven(rdram, player) || load_u8(rdram, controls_suspended) != 0) return;
    if (load_u8(rdram, player + observer::lockout) != 0) {
        store_u8(rdram, player + observer::lockout, timer <= load_f32(rdram, lockout_time) ? 1 : 0);
        return;
    }
    const std::uint32_t pressed = load_u32(rdram, player + bigrec::buttons_new);
    if ((pressed & button_display) != 0) {
        store_u8(rdram, player + observer::display, load_u8(rdram, player + observer::display) == 0 ? 1 : 0);
        return;
    }
    if ((pressed & button_vote) != 0 && load_u8(rdram, player + observer::vote) == 0 &&
        abi::call(rdram, ctx, rec264_none_open, {}) != 0) {
        store_u8(rdram, player + observer::vote, 1);
        for (std::uint32_t p = load_u32(rdram, bigrec::list_head); p != 0; p = next(rdram, p))
            if (!computer_driven(rdram, p) && load_u8(rdram, p + observer::vote) == 0) return;
        const float left = load_f32(rdram, countdown);
        if (left == 0.0f || left > load_f32(rdram, countdown_limit))
            vexo::store_u32(rdram, countdown, load_u32(rdram, countdown_start));
        for (std::uint32_t p = load_u32(rdram, bigrec::list_head); p != 0; p = next(rdram, p))
            store_u8(rdram, p + observer::go, 1);
        return;
    }
    if ((pressed & button_next) != 0 && abi::call(rdram, ctx, rec264_none_open, {}) != 0)
        vexo::store_u32(rdram, player + observer::watched,
                        next_watched(rdram, load_u32(rdram, player + observer::watched)));
}

}  // namespace game
