// What the player code reports during a match: deaths and kills with their statistics,
// texts and points, hits between opponents, the per-frame token timers, the side tokens and
// the held token, the token carried in front of its holder, and the items a player drops.

#include <algorithm>
#include <bit>
#include <cstdint>

#include "../gfx/front_records.hpp"
#include "../math/game_math.hpp"
#include "../screens/screen_helpers.hpp"
#include "../state/game_state_records.hpp"
#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "match_rules.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gs = game_state;
namespace mr = match_rec;
namespace ct = player_slot;
namespace tk = front_records::timed;
namespace rules = match_rules;

using vexo::arg_u32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_u32;
using vexo::store_u8;

// Game data: the damage kind of each item id, the first item id of each damage kind.
constexpr std::uint32_t item_damage_kinds = 0x800F34D0;
// Indexed by damage kind, 4 bytes an entry; first_item_of_kind reads it without a bounds check, so
// callers pass a kind already checked.
constexpr std::uint32_t kind_first_items = 0x800F34A4;
constexpr std::uint32_t held_point_interval = 0x800F17DC;  // f32
constexpr std::uint32_t pickup_spawn_param = 0x800F17E0;   // f32
constexpr std::uint32_t pickup_link_limit = 0x800F17E4;    // f32
constexpr std::uint32_t carried_distance = 0x800F1BA4;     // f32
constexpr std::uint32_t held_token_height = 0x800F1BA8;    // f32

// Base of the profile entries, 80 bytes each. count_profile passes it, together with the index
// word of the object's bigrec::ai record, to objb_entry80_addr.
constexpr std::uint32_t profile_table = 0x8015ABD0;
constexpr std::uint32_t profile_index = 0x08;   // word of the record at bigrec::ai
constexpr std::uint32_t profile_deaths = 0x38;  // words of the 80-byte profile entry
constexpr std::uint32_t profile_kills = 0x3C;

// The cause of a death or hit: its source record, and a record whose byte +0x65 marks a
// special hit.
constexpr std::uint32_t cause_source = 0x00;
constexpr std::uint32_t cause_hit_record = 0x10;
constexpr std::uint32_t hit_record_flags = 0x65;
// A hit is special when the low two bits of the flag byte equal 1: flags 0x05 qualify, flags 0x03
// do not.
constexpr std::uint32_t special_hit_mask = 3;
constexpr std::uint32_t special_hit_value = 1;
// Only kinds 1 and 2 yield a damage kind in cause_damage_kind; every other kind gives 0.
constexpr std::uint32_t source_kind = 0x00;  // u8
constexpr std::uint8_t source_held = 1;
constexpr std::uint8_t source_thrown = 2;
constexpr std::uint32_t source_flags = 0x114;
constexpr std::uint32_t source_flags_held_item = 0x300000;
constexpr std::uint32_t source_holder = 0x1E8;
constexpr std::uint32_t source_hit_value = 0x1EC;

constexpr std::uint32_t token_heading = 0x17C;  // f32 of the token's world object
// A token's flag, which decides which counter its take and score raise, is the byte the
// timed record keeps its previous mode in.
constexpr std::uint32_t token_flag = tk::prev_mode;

// These are the kinds of object spawned at the taker; the side token kind is chosen by the taking
// player's own side.
constexpr std::uint32_t side0_token_kind = 3031;
constexpr std::uint32_t side1_token_kind = 3034;
constexpr std::uint32_t held_token_kind = 3033;
// Passed as f32 bits to rec18_retarget when a token is dropped; advance_token then compares its
// elapsed time against the limit, counted in the same units as the frame time.
constexpr float lying_time = 20.0f;

// Texts (game data) and sounds of the events.
struct Notice {
    std::uint32_t text;
    std::uint32_t sound;
};
// Each pair is indexed by side 0 or 1 and holds a text address in game data and a sound id.
constexpr Notice side_taken[2] = {{0x800F4380, 11080}, {0x800F4438, 11078}};
constexpr Notice side_dropped[2] = {{0x800F43A4, 11083}, {0x800F445C, 11082}};
constexpr Notice side_returned[2] = {{0x800F44AC, 11084}, {0x800F43F4, 11085}};
constexpr Notice side_scored[2] = {{0x800F43CC, 11081}, {0x800F4484, 11079}};
constexpr Notice side_home[2] = {{0x800F44D4, 11084}, {0x800F441C, 11085}};
constexpr std::uint32_t held_taken_text = 0x800F453C;
constexpr std::uint32_t held_dropped_text = 0x800F4518;
constexpr std::uint32_t held_home_text = 0x800F455C;
// victim is the text shown to the player who died, and killer the text shown to the one credited.
struct KillTexts {
    std::uint32_t victim;
    std::uint32_t killer;
};
constexpr KillTexts kill_texts{0x800F4608, 0x800F45F0};
constexpr KillTexts special_kill_texts{0x800F4644, 0x800F4624};
constexpr KillTexts marked_kill_texts{0x800F4590, 0x800F4574};
constexpr KillTexts team_kill_texts{0x800F467C, 0x800F4664};
constexpr std::uint32_t suicide_text = 0x800F4690;

using screen_helpers::bits;

// Adds 1 to the word at the address, wrapping at 2^32.
void bump(std::uint8_t* rdram, std::uint32_t word) { store_u32(rdram, word, load_u32(rdram, word) + 1); }

// A player of -1 is passed on as 0xFFFFFFFF; the result is 0 when there is no object.
std::uint32_t player_object(std::uint8_t* rdram, MipsContext* ctx, std::int32_t player) {
    return abi::call(rdram, ctx, table_word_at, {static_cast<std::uint32_t>(player)});
}

// A null object gives record 0, which every caller treats as no player.
std::uint32_t record_of(const std::uint8_t* rdram, std::uint32_t object) {
    return object == 0 ? 0 : load_u32(rdram, object + bigrec::sel);
}

// The player index is a signed byte, so a stored -1 becomes 0xFFFFFFFF.
std::uint32_t player_number(const std::uint8_t* rdram, std::uint32_t record) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s8(rdram, record + ct::player_index)));
}

void add_score(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::int32_t delta, bool use_rules) {
    abi::call(rdram, ctx, state_add_score, {player, static_cast<std::uint32_t>(delta), use_rules ? 1u : 0u});
}

// The mode's points for a kill or for a suicide or team kill.
std::int32_t rules_points(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t field) {
    // The field is read as a signed byte, so a mode can award negative points.
    const std::uint32_t record = abi::call(rdram, ctx, find_record48, {static_cast<std::uint32_t>(rules::mode(rdram))});
    return vexo::load_s8(rdram, record + field);
}

void sound(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t id) {
    // Starts the sound at a volume of 1.0, with 0xFFFFFFFF as the third argument.
    abi::call(rdram, ctx, snd_req_stream_start, {id, bits(1.0f), 0xFFFFFFFF});
}

std::uint32_t text_at(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t text) {
    return abi::call(rdram, ctx, ptr_or_default, {text});
}

// A text shown to one player (object) or to everybody (0), with a name filled in.
void show_named(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t object, std::uint32_t text, std::uint32_t name) {
    abi::call(rdram, ctx, hud_show_text, {object, text_at(rdram, ctx, text), name, bits(0.0f)});
}

void show(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t object, std::uint32_t text) {
    abi::call(rdram, ctx, hud_show_message, {object, text_at(rdram, ctx, text), bits(0.0f)});
}

bool carries(const std::uint8_t* rdram, std::uint32_t object, std::int32_t item) {
    // An id outside the valid range is never carried, so no byte outside the owned array is read.
    return rules::valid_item(item) && load_u8(rdram, object + bigrec::owned + static_cast<std::uint32_t>(item)) != 0;
}

// The damage kind 1..9 of an item id, 0 for none or an id outside the table.
std::uint32_t item_damage_kind(const std::uint8_t* rdram, std::int32_t item) {
    if (!rules::valid_item(item)) return 0;
    // Table values above damage_kinds are treated as no kind.
    const std::uint32_t kind = load_u32(rdram, item_damage_kinds + 4 * static_cast<std::uint32_t>(item));
    return kind <= rules::damage_kinds ? kind : 0;
}

std::int32_t first_item_of_kind(const std::uint8_t* rdram, std::uint32_t kind) {
    return load_s32(rdram, kind_first_items + 4 * kind);
}

// The damage kind of what caused a death or hit; `ask` consults the hit list that a
// thrown source's value must be on.
std::uint32_t cause_damage_kind(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cause, MipsFunction ask,
                                std::uint32_t asked) {
    // A held source takes its kind from the current item of its holder, and only when the
    // held-item flag bits are set. A thrown source needs ask(asked, value) to return non-zero and
    // then takes its kind from the item id that word_byte2 extracts from the value.
    if (cause == 0) return 0;
    const std::uint32_t source = load_u32(rdram, cause + cause_source);
    if (source == 0) return 0;
    const std::uint8_t kind = load_u8(rdram, source + source_kind);
    if (kind == source_held) {
        if ((load_u32(rdram, source + source_flags) & source_flags_held_item) == 0) return 0;
        const std::uint32_t holder = load_u32(rdram, source + source_holder);
        if (holder == 0) return 0;
        return item_damage_kind(rdram, load_s32(rdram, holder + bigrec::cur_kind));
    }
    if (kind == source_thrown) {
        const std::uint32_t value = load_u32(rdram, source + source_hit_value);
        if (abi::call(rdram, ctx, ask, {asked, value}) == 0) return 0;
        return item_damage_kind(rdram, static_cast<std::int32_t>(abi::call(rdram, ctx, word_byte2, {value})));
    }
    return 0;
}

bool special_hit(const std::uint8_t* rdram, std::uint32_t cause) {
    if (cause == 0) return false;
    const std::uint32_t hit = load_u32(rdram, cause + cause_hit_record);
    return hit != 0 && (load_u8(rdram, hit + hit_record_flags) & special_hit_mask) == special_hit_value;
}

// The marked state needs both the pending_retype byte, which taking a side token also sets, and
// the marked mode.
bool marked(const std::uint8_t* rdram, std::uint32_t record) {
    return load_u8(rdram, record + ct::pending_retype) != 0 && rules::mode(rdram) == rules::marked_mode;
}

void count_profile(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t object, std::uint32_t field) {
    // An object without a profile record, or whose entry lookup gives 0, is not counted.
    const std::uint32_t ai = load_u32(rdram, object + bigrec::ai);
    if (ai == 0) return;
    const std::uint32_t entry =
        abi::call(rdram, ctx, objb_entry80_addr, {profile_table, load_u32(rdram, ai + profile_index)});
    if (entry != 0) bump(rdram, entry + field);
}

void credit_kill(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t killer, std::uint32_t victim,
                 std::uint32_t cause) {
    // Both players need a slot record; otherwise no statistics, points or texts change.
    const std::uint32_t pk = record_of(rdram, killer);
    const std::uint32_t pv = record_of(rdram, victim);
    if (pk == 0 || pv == 0) return;
    const std::uint32_t kp = player_number(rdram, pk);
    const std::uint32_t team = load_u8(rdram, pk + ct::group);
    const bool special = special_hit(rdram, cause);
    const bool mark = marked(rdram, pv);
    // A kill always counts one kill and one opponent kill for the killer and one death for the
    // victim.
    bump(rdram, pk + ct::kills);
    bump(rdram, pk + ct::opponent_kills);
    bump(rdram, pv + ct::deaths);
    if (mark) {
        bump(rdram, pk + ct::marked_kills);
        bump(rdram, pv + ct::marked_deaths);
    }
    const std::uint32_t d = cause_damage_kind(rdram, ctx, cause, bigrec_list_b_remove, killer);
    // kind_kills is an array of words, one for each kind 1..9: kind 3 bumps the word at +8.
    if (d != 0) bump(rdram, pk + ct::kind_kills + 4 * (d - 1));
    add_score(rdram, ctx, kp, rules_points(rdram, ctx, rules::kill_points), true);
    // The killer's player number is stored as the last scorer of its group, when that group is a
    // valid side.
    if (rules::valid_side(team)) store_u32(rdram, rules::last_scorer(team), kp);
    // In the timed mode the victim joins the killer's group and a positive stat_28 resets to 0.
    // Otherwise a marked victim gives an extra point and is retyped.
    if (rules::mode(rdram) == rules::timed_mode) {
        store_u8(rdram, pv + ct::group, static_cast<std::uint8_t>(team));
        if (load_s32(rdram, pv + ct::stat_28) > 0) store_u32(rdram, pv + ct::stat_28, 0);
    } else if (mark) {
        add_score(rdram, ctx, kp, 1, true);
        abi::call(rdram, ctx, bigrec_retype, {victim});
    }
    // Priority is marked, then special, then the plain texts. Each player sees the other's name.
    const KillTexts& texts = mark ? marked_kill_texts : special ? special_kill_texts : kill_texts;
    show_named(rdram, ctx, victim, texts.victim, pk + ct::name);
    show_named(rdram, ctx, killer, texts.killer, pv + ct::name);
    // Profile counts go to the victim's deaths and the killer's kills, for objects that have a
    // profile.
    count_profile(rdram, ctx, victim, profile_deaths);
    count_profile(rdram, ctx, killer, profile_kills);
}

// A suicide or team kill: the statistics of the player at fault and of the victim, the
// mode's points for it, and the texts.
void own_goal(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t killer, std::uint32_t victim, bool suicide) {
    const std::uint32_t pk = record_of(rdram, killer);
    const std::uint32_t pv = record_of(rdram, victim);
    if (pk == 0 || pv == 0) return;
    const bool mark = marked(rdram, pv);
    // A suicide counts only on the victim. A team kill also counts a kill and a team kill for the
    // player at fault.
    if (suicide) {
        bump(rdram, pv + ct::suicides);
    } else {
        bump(rdram, pk + ct::kills);
        bump(rdram, pk + ct::team_kills);
    }
    bump(rdram, pv + ct::deaths);
    if (mark) bump(rdram, pv + ct::marked_deaths);
    const std::uint32_t kp = player_number(rdram, pk);
    // For a suicide the killer and victim objects are the same, so the victim takes the own-goal
    // points.
    add_score(rdram, ctx, kp, rules_points(rdram, ctx, rules::own_goal_points), true);
    if (suicide) {
        show(rdram, ctx, victim, suicide_text);
    } else {
        show_named(rdram, ctx, victim, team_kill_texts.victim, pk + ct::name);
        show_named(rdram, ctx, killer, team_kill_texts.killer, pv + ct::name);
    }
    // A marked victim costs the player at fault a point here, where credit_kill awards one.
    if (mark) {
        add_score(rdram, ctx, kp, -1, true);
        abi::call(rdram, ctx, bigrec_retype, {victim});
    }
}

// A dropped token (in play, held by nobody) counts its time on the ground; true when it
// has lain there for its full time and has been sent home.
bool advance_token(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t token, float dt) {
    // Only a token with a target whose key is -1, meaning nobody holds it, accumulates time.
    if (load_u32(rdram, token + tk::target) == 0 || load_s32(rdram, token + tk::key) != -1) return false;
    const float lain = vexo::load_f32(rdram, token + tk::elapsed) + dt;
    vexo::store_f32(rdram, token + tk::elapsed, lain);
    const float limit = vexo::load_f32(rdram, token + tk::limit);
    // A limit that is not above 0 never expires, though the elapsed time still grows. Once the
    // limit is reached the token is released and true is returned once.
    if (!(limit > 0.0f) || lain < limit) return false;
    abi::call(rdram, ctx, rec18_release, {token});
    return true;
}

struct Carrier {
    std::uint32_t player;
    std::uint32_t record;
    std::uint32_t side;  // 0 or 1
};

Carrier carrier(const std::uint8_t* rdram, std::uint32_t player) {
    // An invalid player gets record 0, which makes every token event return early; any non-zero
    // side byte counts as side 1.
    const std::uint32_t record = rules::valid_player(static_cast<std::int32_t>(player)) ? ct::record(player) : 0;
    return {player, record, record != 0 && load_u8(rdram, record + ct::side) != 0 ? 1u : 0u};
}

// The token a side's players take from the other side, and the one they bring home.
std::uint32_t other_side_token(std::uint32_t side) {
    // A side-0 player takes side 1's token and brings home side 0's own, and the other way round.
    return mr::base + (side == 0 ? mr::side1_token : mr::side0_token);
}
std::uint32_t own_side_token(std::uint32_t side) { return mr::base + (side == 0 ? mr::side0_token : mr::side1_token); }

// A token object of the kind at the player's position, 0 without a player object.
std::uint32_t spawn_at_player(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t object, std::uint32_t kind,
                              float param) {
    // The three position words are copied raw, as f32 bits.
    if (object == 0) return 0;
    return abi::call(rdram, ctx, obj_spawn_at,
                     {object, load_u32(rdram, object + bigrec::pos), load_u32(rdram, object + bigrec::pos + 4),
                      load_u32(rdram, object + bigrec::pos + 8), kind, bits(param)});
}

void announce(std::uint8_t* rdram, MipsContext* ctx, const Notice& n, std::uint32_t name) {
    show_named(rdram, ctx, 0, n.text, name);
    sound(rdram, ctx, n.sound);
}

// Clears the carried byte of each id along the object's enabled chain from `item`, and
// moves a reselection that pointed at a cleared id to the default.
void take_chain(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t object, std::int32_t item) {
    // At most item_ids steps are taken, so a chain that loops still ends; an id of -1 ends it
    // early.
    for (std::uint32_t steps = 0; item != -1 && steps < rules::item_ids; ++steps) {
        if (rules::valid_item(item)) store_u8(rdram, object + bigrec::owned + static_cast<std::uint32_t>(item), 0);
        // When a cleared id is the current kind or the restored type, restored_type is set to the
        // object's default enabled id.
        if (item == load_s32(rdram, object + bigrec::cur_kind) ||
            item == load_s32(rdram, object + bigrec::restored_type))
            store_u32(rdram, object + bigrec::restored_type, abi::call(rdram, ctx, obj_default_enabled_id, {object}));
        item = static_cast<std::int32_t>(
            abi::call(rdram, ctx, obj_next_enabled_id, {object, static_cast<std::uint32_t>(item)}));
    }
}

}  // namespace

// a0 victim, a1 killer (players, -1 none), a2 cause record.
GAME_FUNCTION(state_player_died) {
    const auto victim = static_cast<std::int32_t>(arg_u32(ctx, 0));
    const auto killer = static_cast<std::int32_t>(arg_u32(ctx, 1));
    const std::uint32_t cause = arg_u32(ctx, 2);
    const std::uint32_t v = player_object(rdram, ctx, victim);
    const std::uint32_t k = player_object(rdram, ctx, killer);
    if (v != 0) {
        // Lives go down by one only while positive, so they never go below 0.
        const std::int16_t lives = vexo::load_s16(rdram, v + bigrec::lives);
        if (lives > 0) vexo::store_u16(rdram, v + bigrec::lives, static_cast<std::uint16_t>(lives - 1));
    }
    // Deaths after the match is over, or of a player out of the match, change no statistics or
    // scores.
    const bool counted = victim != -1 && rules::valid_player(victim) &&
                         load_u8(rdram, mr::base + mr::match_over) == 0 &&
                         load_u8(rdram, ct::record(static_cast<std::uint32_t>(victim)) + ct::out_of_match) == 0;
    if (counted) {
        // In survival mode the victim loses a point for every counted death, on top of the
        // suicide, team-kill or kill handling.
        if (rules::mode(rdram) == rules::survival_mode)
            add_score(rdram, ctx, static_cast<std::uint32_t>(victim), -1, true);
        const std::uint32_t pv = record_of(rdram, v);
        const std::uint32_t pk = record_of(rdram, k);
        // A death without a killer or by one's own hand is a suicide, one within the same group is
        // a team kill, and anything else goes through state_credit_kill.
        if (killer == victim || killer == -1) {
            own_goal(rdram, ctx, v, v, true);
        } else if (pv != 0 && pk != 0 && load_u8(rdram, pk + ct::group) == load_u8(rdram, pv + ct::group)) {
            own_goal(rdram, ctx, k, v, false);
        } else {
            abi::call(rdram, ctx, state_credit_kill, {k, v, cause});
        }
        // A victim whose lives reach 0 here gets bigrec_compose_text.
        if (v != 0 && vexo::load_s16(rdram, v + bigrec::lives) == 0) abi::call(rdram, ctx, bigrec_compose_text, {v, 0});
    }
    // The bout-end check runs for every death, counted or not.
    abi::call(rdram, ctx, state_check_bout_end, {});
}

// a0 killer object, a1 victim object, a2 cause record.
GAME_FUNCTION(state_credit_kill) { credit_kill(rdram, ctx, arg_u32(ctx, 0), arg_u32(ctx, 1), arg_u32(ctx, 2)); }

// a0 attacker object, a1 victim object, a2 amount, a3 cause record: counted only between
// opponents.
GAME_FUNCTION(state_record_hit) {
    const std::uint32_t attacker = arg_u32(ctx, 0);
    const std::uint32_t victim = arg_u32(ctx, 1);
    const std::uint32_t amount = arg_u32(ctx, 2);
    const std::uint32_t cause = arg_u32(ctx, 3);
    const std::uint32_t pa = record_of(rdram, attacker);
    const std::uint32_t pv = record_of(rdram, victim);
    // Hits within the same group, or without both records, count nothing.
    if (pa == 0 || pv == 0 || load_u8(rdram, pa + ct::group) == load_u8(rdram, pv + ct::group)) return;
    // Both totals add the amount as unsigned words and wrap on overflow.
    store_u32(rdram, pa + ct::damage_dealt, load_u32(rdram, pa + ct::damage_dealt) + amount);
    store_u32(rdram, pv + ct::damage_taken, load_u32(rdram, pv + ct::damage_taken) + amount);
    const std::uint32_t d = cause_damage_kind(rdram, ctx, cause, bigrec_list_a_to_b, victim);
    if (d != 0) bump(rdram, pv + ct::hits_taken + 4 * (d - 1));
}

// f12 frame time.
GAME_FUNCTION(state_update_mode_timers) {
    const float dt = vexo::fpr_f32(ctx, 12);
    // Either flag stops all token timers and held points for this frame.
    if (load_u8(rdram, mr::base + mr::match_flag_2d) != 0 || load_u8(rdram, mr::base + mr::match_over) != 0) return;
    const std::int32_t mode = rules::mode(rdram);
    if (mode == rules::side_token_mode) {
        // Side 1's token is advanced before side 0's; each announces its own return home.
        if (advance_token(rdram, ctx, mr::base + mr::side1_token, dt))
            abi::call(rdram, ctx, state_side_token_timeout, {1});
        if (advance_token(rdram, ctx, mr::base + mr::side0_token, dt))
            abi::call(rdram, ctx, state_side_token_timeout, {0});
    } else if (mode == rules::held_token_mode) {
        // word_40 holds the holding player, -1 for none, and word_44 its accumulated time. With an
        // interval of 5, 4 + 7 gives 11, which pays two points and leaves 1.
        const auto holder = load_s32(rdram, mr::base + mr::word_40);
        if (holder != -1) {
            const std::uint32_t time = mr::base + mr::word_44;
            const float interval = vexo::load_f32(rdram, held_point_interval);
            vexo::store_f32(rdram, time, vexo::load_f32(rdram, time) + dt);
            // One point for each whole interval held; a positive interval ends the loop.
            while (interval > 0.0f && vexo::load_f32(rdram, time) >= interval) {
                add_score(rdram, ctx, static_cast<std::uint32_t>(holder), 1, true);
                vexo::store_f32(rdram, time, vexo::load_f32(rdram, time) - interval);
            }
        }
        if (advance_token(rdram, ctx, mr::base + mr::held_token, dt))
            abi::call(rdram, ctx, state_held_token_timeout, {});
    } else if (mode == rules::kind_token_mode) {
        // Kind tokens that expire are released by advance_token without any notice.
        for (std::uint32_t kind = rules::first_token_kind; kind <= rules::damage_kinds; ++kind)
            advance_token(rdram, ctx, rules::kind_token(kind), dt);
    }
}

// a0 side whose token went home.
GAME_FUNCTION(state_side_token_timeout) {
    // Any non-zero side selects the second notice.
    const Notice& n = side_home[arg_u32(ctx, 0) != 0 ? 1 : 0];
    show(rdram, ctx, 0, n.text);
    sound(rdram, ctx, n.sound);
}

GAME_FUNCTION(state_held_token_timeout) { show(rdram, ctx, 0, held_home_text); }

// a0 player for each of the token events below.
GAME_FUNCTION(state_side_token_taken) {
    const Carrier c = carrier(rdram, arg_u32(ctx, 0));
    if (c.record == 0) return;
    // The other side's token is linked to the player and to the token object spawned at its
    // position.
    const std::uint32_t token = other_side_token(c.side);
    const std::uint32_t object = player_object(rdram, ctx, static_cast<std::int32_t>(c.player));
    const std::uint32_t spawned =
        spawn_at_player(rdram, ctx, object, c.side == 0 ? side0_token_kind : side1_token_kind, 0.0f);
    abi::call(rdram, ctx, rec18_init_linked, {token, c.player, spawned});
    // Setting pending_retype is what makes marked() true for this player in the marked mode.
    store_u8(rdram, c.record + ct::pending_retype, 1);
    // Only a token whose flag byte is 0 counts as a take.
    if (load_u8(rdram, token + token_flag) == 0) bump(rdram, c.record + ct::token_taken);
    announce(rdram, ctx, side_taken[c.side], c.record + ct::name);
    abi::call(rdram, ctx, bigrec_retype_full, {object});
}

GAME_FUNCTION(state_side_token_dropped) {
    const Carrier c = carrier(rdram, arg_u32(ctx, 0));
    if (c.record == 0) return;
    const std::uint32_t token = other_side_token(c.side);
    // Dropping clears pending_retype and flag_b1 and keeps the token's current target. The lying
    // time lets advance_token send it home later.
    store_u8(rdram, c.record + ct::pending_retype, 0);
    store_u8(rdram, c.record + ct::flag_b1, 0);
    bump(rdram, c.record + ct::token_dropped);
    abi::call(rdram, ctx, rec18_retarget, {token, c.player, load_u32(rdram, token + tk::target), bits(lying_time)});
    announce(rdram, ctx, side_dropped[c.side], c.record + ct::name);
}

GAME_FUNCTION(state_side_token_returned) {
    const Carrier c = carrier(rdram, arg_u32(ctx, 0));
    if (c.record == 0) return;
    // A return releases the player's own side token.
    abi::call(rdram, ctx, rec18_release, {own_side_token(c.side)});
    bump(rdram, c.record + ct::token_returned);
    announce(rdram, ctx, side_returned[c.side], c.record + ct::name);
}

GAME_FUNCTION(state_side_token_scored) {
    const Carrier c = carrier(rdram, arg_u32(ctx, 0));
    if (c.record == 0) return;
    // Scoring sets flag_b1, counts the score, counts a flagged score when the token's flag byte is
    // set, and adds one point.
    const std::uint32_t token = other_side_token(c.side);
    store_u8(rdram, c.record + ct::pending_retype, 0);
    store_u8(rdram, c.record + ct::flag_b1, 1);
    bump(rdram, c.record + ct::token_scored);
    if (load_u8(rdram, token + token_flag) != 0) bump(rdram, c.record + ct::token_scored_flagged);
    add_score(rdram, ctx, c.player, 1, true);
    // A retarget to target 0 makes advance_token ignore the token from now on.
    abi::call(rdram, ctx, rec18_retarget, {token, c.player, 0, bits(0.0f)});
    announce(rdram, ctx, side_scored[c.side], c.record + ct::name);
}

GAME_FUNCTION(state_held_token_take) {
    const Carrier c = carrier(rdram, arg_u32(ctx, 0));
    if (c.record == 0) return;
    const std::uint32_t token = mr::base + mr::held_token;
    const std::uint32_t object = player_object(rdram, ctx, static_cast<std::int32_t>(c.player));
    // bigrec_retype_full runs both before and after the token is spawned and linked.
    abi::call(rdram, ctx, bigrec_retype_full, {object});
    const std::uint32_t spawned = spawn_at_player(rdram, ctx, object, held_token_kind, 0.0f);
    abi::call(rdram, ctx, rec18_init_linked, {token, c.player, spawned});
    // The token's flag byte selects which of the two take counters is raised.
    bump(rdram, c.record + (load_u8(rdram, token + token_flag) != 0 ? ct::held_taken_flagged : ct::held_taken));
    show_named(rdram, ctx, 0, held_taken_text, c.record + ct::name);
    abi::call(rdram, ctx, bigrec_retype_full, {object});
}

GAME_FUNCTION(state_held_token_drop) {
    const Carrier c = carrier(rdram, arg_u32(ctx, 0));
    if (c.record == 0) return;
    const std::uint32_t token = mr::base + mr::held_token;
    // The drop keeps the current target and gives it the lying time, like a side token drop.
    abi::call(rdram, ctx, bigrec_retype, {player_object(rdram, ctx, static_cast<std::int32_t>(c.player))});
    abi::call(rdram, ctx, rec18_retarget, {token, c.player, load_u32(rdram, token + tk::target), bits(lying_time)});
    bump(rdram, c.record + ct::held_dropped);
    show_named(rdram, ctx, 0, held_dropped_text, c.record + ct::name);
}

// a0 player: the token it holds is kept in front of it, in the held-token mode also above.
GAME_FUNCTION(state_place_carried_token) {
    const std::uint32_t player = arg_u32(ctx, 0);
    const std::int32_t mode = rules::mode(rdram);
    std::uint32_t token = 0;
    if (mode == rules::held_token_mode) {
        token = mr::base + mr::held_token;
    } else if (mode == rules::side_token_mode) {
        const std::uint32_t side1 = mr::base + mr::side1_token;
        // Side 1's token is chosen when its key is the player; otherwise side 0's, whose key is
        // checked next.
        token = load_u32(rdram, side1 + tk::key) == player ? side1 : mr::base + mr::side0_token;
    } else {
        return;
    }
    // A player that holds neither token returns here.
    if (load_u32(rdram, token + tk::key) != player) return;
    const std::uint32_t object = player_object(rdram, ctx, static_cast<std::int32_t>(player));
    const std::uint32_t carried = load_u32(rdram, token + tk::target);
    if (object == 0 || carried == 0) return;
    const float heading = vexo::load_f32(rdram, object + bigrec::heading);
    const float distance = vexo::load_f32(rdram, carried_distance);
    math::Vec3 at = math::load_vec3(rdram, object + bigrec::pos);
    // The token is put at the carried distance along the heading: a heading of 0 moves it only in
    // z, by the full distance.
    at.x += math::call_sinf(rdram, ctx, heading) * distance;
    at.z += math::call_cosf(rdram, ctx, heading) * distance;
    if (mode == rules::held_token_mode) at.y += vexo::load_f32(rdram, held_token_height);
    math::store_vec3(rdram, carried + bigrec::pos, at);
    // The carried object takes the holder's heading before objpool_place is called.
    vexo::store_f32(rdram, carried + token_heading, heading);
    abi::call(rdram, ctx, objpool_place, {carried});
}

// a0 player object, a1 non-zero: the player is told what it dropped.
GAME_FUNCTION(state_drop_carried_items) {
    const std::uint32_t q = arg_u32(ctx, 0);
    const std::uint32_t told = arg_u32(ctx, 1);
    const std::uint32_t record = record_of(rdram, q);
    if (record == 0) return;
    const std::uint32_t p = player_number(rdram, record);
    const std::int32_t mode = rules::mode(rdram);
    std::uint32_t kind = 0;
    std::uint32_t pickup = 0;
    if (mode == rules::kind_token_mode) {
        // Searches from the highest kind down and takes the first kind whose first item id is
        // carried; with none, nothing is dropped.
        for (std::uint32_t k = rules::damage_kinds; k >= rules::first_token_kind && kind == 0; --k)
            if (carries(rdram, q, first_item_of_kind(rdram, k))) kind = k;
        if (kind == 0) return;
        const std::uint32_t token = rules::kind_token(kind);
        // The kind's token is moved to this player with no target and a time of 0.
        abi::call(rdram, ctx, rec18_retarget, {token, p, 0, bits(0.0f)});
        const std::uint32_t entry = abi::call(rdram, ctx, table20_entry, {kind});
        // n is the scaled amount from the kind's table entry. The count slot found by
        // obj_type_kind_byte gives up at most n to the token: with 7 held and n 5, 2 stay and the
        // token holds 5.
        const auto n = static_cast<std::int32_t>(abi::call(rdram, ctx, mode_scaled_int_b, {load_u32(rdram, entry)}));
        const auto c = static_cast<std::int32_t>(abi::call(
            rdram, ctx, obj_type_kind_byte, {q, static_cast<std::uint32_t>(first_item_of_kind(rdram, kind))}));
        if (c != -1 && rules::valid_count_kind(c)) {
            const std::uint32_t count = q + bigrec::counts + 2 * static_cast<std::uint32_t>(c);
            const std::int16_t have = vexo::load_s16(rdram, count);
            const std::int32_t taken = std::min<std::int32_t>(have, n);
            vexo::store_u16(rdram, count, static_cast<std::uint16_t>(have - taken));
            store_u32(rdram, token + tk::amount, static_cast<std::uint32_t>(taken));
        }
        pickup = load_u32(rdram, entry + rules::pickup_kind);
    } else {
        // Survival players, and marked players in the marked mode, drop nothing.
        if (mode == rules::survival_mode ||
            (mode == rules::marked_mode && load_u8(rdram, record + ct::pending_retype) != 0))
            return;
        kind = item_damage_kind(rdram, load_s32(rdram, q + bigrec::cur_kind));
        // A current item whose kind is below the first token kind drops nothing.
        if (kind < rules::first_token_kind) return;
        const std::uint32_t entry = abi::call(rdram, ctx, table20_entry, {kind});
        // When the kind's item setting equals drop_second_pickup, the second pickup kind is used.
        const bool second =
            load_s32(rdram, gs::state_item_settings + gs::item_settings::item(kind)) == rules::drop_second_pickup;
        pickup = load_u32(rdram, entry + (second ? rules::second_pickup_kind : rules::pickup_kind));
    }
    const std::uint32_t holder = player_object(rdram, ctx, static_cast<std::int32_t>(p));
    // The kind's chain is taken from the object looked up by player number, starting at the kind's
    // first item id.
    if (holder != 0) take_chain(rdram, ctx, holder, first_item_of_kind(rdram, kind));
    if (pickup != 0) {
        // The pickup is spawned at the dropping object's position; in the kind-token mode the
        // kind's token is then linked to it, with a limit given by the pickup_link_limit bits.
        const std::uint32_t spawned = spawn_at_player(rdram, ctx, q, pickup, vexo::load_f32(rdram, pickup_spawn_param));
        if (mode == rules::kind_token_mode)
            abi::call(rdram, ctx, rec18_init,
                      {rules::kind_token(kind), spawned, p, 0, load_u32(rdram, pickup_link_limit)});
    }
    // The pickup text comes from the kind's table entry and is shown only to the dropping object.
    if (told != 0) {
        const std::uint32_t entry = abi::call(rdram, ctx, table20_entry, {kind});
        show(rdram, ctx, q, load_u32(rdram, entry + rules::pickup_text));
    }
}

// a0 player, a1 first item id: the ids of the enabled chain become carried.
GAME_FUNCTION(obj_give_enabled_ids) {
    // An item of -1 or a player without an object changes nothing; the loop is capped at item_ids
    // steps, as in take_chain.
    auto item = static_cast<std::int32_t>(arg_u32(ctx, 1));
    if (item == -1) return;
    const std::uint32_t object = player_object(rdram, ctx, static_cast<std::int32_t>(arg_u32(ctx, 0)));
    if (object == 0) return;
    for (std::uint32_t steps = 0; item != -1 && steps < rules::item_ids; ++steps) {
        if (rules::valid_item(item)) store_u8(rdram, object + bigrec::owned + static_cast<std::uint32_t>(item), 1);
        item = static_cast<std::int32_t>(
            abi::call(rdram, ctx, obj_next_enabled_id, {object, static_cast<std::uint32_t>(item)}));
    }
}

// a0 player, a1 first item id: the ids of the enabled chain are no longer carried.
GAME_FUNCTION(obj_take_enabled_ids) {
    // take_chain itself stops at once on a first id of -1.
    const std::uint32_t object = player_object(rdram, ctx, static_cast<std::int32_t>(arg_u32(ctx, 0)));
    if (object != 0) take_chain(rdram, ctx, object, static_cast<std::int32_t>(arg_u32(ctx, 1)));
}

}  // namespace game
