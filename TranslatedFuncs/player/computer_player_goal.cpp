// The computer player's goal choice: the rules of the match mode first, then health and
// supplies when the owner runs low (the seeking state, entered only once the wanted nodes
// are in the record's seek list), then back to its target, and last the weakest enemy.

#include <bit>
#include <cstdint>
#include <initializer_list>

#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/play_modes.hpp"
#include "../world/player_slot_records.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_u32;

// Decides the goal of a computer player record. choose_goal walks a fixed ladder and stops at the
// first rule that enters a state: the world hold, the mode rules with flag A, a first health
// check, low and missing supplies, chasing a kept target, the mode rules with flag B, a second
// health and supply pass that also appends health and armour codes, and last attack_weakest. Seek
// lists are built in one 20-word stack frame held by CodeList and filled by the two supply
// builders. Those builders and the mode-2 and mode-4 rules are also exported as game functions,
// and every state change goes through enter.
constexpr std::uint32_t world_state = 0x801660F4;  // 3 holds every computer player in state 3
// When the word at world_state equals this, choose_goal puts the record in the idle state before
// any other rule is tried.
constexpr std::int32_t world_state_hold = 3;
constexpr std::uint32_t special_holder = match_rec::at(match_rec::word_40);  // s32 slot number, -1 none (mode 5)
constexpr std::uint32_t health_seek_allowed = 0x80124ED3;   // u8
constexpr std::uint32_t missing_seek_allowed = 0x80124ED4;  // s8, above 0 allows it
// Both enable tables are indexed by supply kind minus 3, so kind 3 reads the first byte and kind 9
// the seventh.
constexpr std::uint32_t first_enable = 0x80124F12;          // u8 per supply kind 3..9
constexpr std::uint32_t second_enable = 0x80124F1B;         // u8 per supply kind 3..9

// The item records of the modes: the centre record of mode 4 and the two side records of
// mode 2, each with the 1-based slot of the player holding its item.
constexpr std::uint32_t centre_record = 0x801251C0;
// Side record A is the own record of an owner whose side byte is 0, and B is the own record when
// that byte is nonzero; see sides_of.
constexpr std::uint32_t side_record_a = 0x801251E4;
constexpr std::uint32_t side_record_b = 0x80125204;
// Field offsets shared by all three mode records; a holder of -1 means no player holds the item.
constexpr std::uint32_t item_taken = 0x02;   // u8
constexpr std::uint32_t holder_slot = 0x04;  // s32
constexpr std::uint32_t item_object = 0x0C;  // ptr

constexpr std::int32_t mode_sides = 2;
constexpr std::int32_t mode_centre = 4;
constexpr std::int32_t mode_special = 5;
constexpr std::int32_t mode_no_supplies = 6;
constexpr std::int32_t mode_two_buttons = 8;
// A selection marker equal to this value keeps the owner out of both supply lists.
constexpr std::uint8_t marked_selection = 17;

// Cartridge data.
constexpr std::uint32_t supply_kind_types = 0x800F34A4;  // word per supply kind
// These codes are passed together to one add_groups call in seek_health.
constexpr std::uint32_t health_codes = 0x800FCB10;       // four group codes
constexpr std::uint32_t health_code_count = 4;
// Used as the ratio of a supply kind whose cap is zero or negative, in place of count over cap.
constexpr std::uint32_t uncapped_ratio = 0x800FCB20;
// In the missing list with its flag set, this is compared against carried kinds over enabled
// kinds.
constexpr std::uint32_t carried_share = 0x800FCB28;       // f64
// The first threshold is floor + slope * (base - q), with q the skill parameter.
constexpr std::uint32_t first_health_base = 0x800FCB30;   // f64
constexpr std::uint32_t first_health_slope = 0x800FCB38;  // f64
constexpr std::uint32_t first_health_floor = 0x800FCB40;  // f64
// Multiplies the raw value in health_ratio before the division by the scaled value.
constexpr std::uint32_t first_health_scale = 0x800FCB48;
constexpr std::uint32_t second_health_base = 0x800FCB50;   // f64
// The second threshold is slope + slope * (base - q), that is slope * (1 + base - q).
constexpr std::uint32_t second_health_slope = 0x800FCB58;  // f64, also the addend
constexpr std::uint32_t second_health_scale = 0x800FCB60;

constexpr std::uint32_t code_small_health = 3036;
constexpr std::uint32_t code_large_health = 3037;
constexpr std::uint32_t code_armour = 1724;
// Health shifted right by 8 must not exceed this for the armour code to be added.
constexpr std::int32_t armour_health_limit = 200;

constexpr std::uint32_t first_supply_kind = 3;
constexpr std::uint32_t last_supply_kind = 9;
// A kind is low only below this count, and a carried total at or above 30 empties the low list.
constexpr std::int32_t supply_low_count = 10;
constexpr std::int32_t supply_enough_total = 30;
constexpr std::uint32_t supply_list_capacity = 20;
// Passed as a raw word argument; the low-list builder turns it back into a float with bit_cast.
constexpr std::uint32_t first_threshold_bits = 0x3E4CCCCD;   // 0.2f
constexpr std::uint32_t second_threshold_bits = 0x3ECCCCCD;  // 0.4f

constexpr std::int32_t state_chase = 1;
constexpr std::int32_t state_attack = 2;
constexpr std::int32_t state_idle = 3;
constexpr std::int32_t state_guard = 9;
constexpr std::int32_t state_seek = 10;
constexpr std::int32_t state_take_own = 11;
constexpr std::int32_t state_take_other = 12;
constexpr std::int32_t state_hold_item = 13;
constexpr std::int32_t state_take_centre = 14;
constexpr std::int32_t state_special = 15;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t field) {
    return load_u32(rdram, record + field);
}

std::uint32_t call(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function,
                   std::initializer_list<std::uint32_t> args) {
    return abi::call(rdram, ctx, function, args);
}

// The state number goes to objb_find_entry as its second argument; callers set target and lock
// after this call.
void enter(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::int32_t state) {
    call(rdram, ctx, objb_find_entry, {record, static_cast<std::uint32_t>(state)});
}

// The seek state is entered only when objb_state_is_10 answers 0, so a record already in state 10
// is not entered again.
void enter_seek(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    if (call(rdram, ctx, objb_state_is_10, {record}) == 0) enter(rdram, ctx, record, state_seek);
}

// Reads one byte of the player's selection record, whose address is the word at bigrec::sel.
std::uint8_t selection_byte(const std::uint8_t* rdram, std::uint32_t player, std::uint32_t field) {
    return load_u8(rdram, word(rdram, player, bigrec::sel) + field);
}

std::uint8_t team_of(const std::uint8_t* rdram, std::uint32_t player) {
    return selection_byte(rdram, player, player_slot::group);
}

// Slot numbers here are 1-based, as attack_weakest's loop shows.
std::uint32_t player_in_slot(std::uint8_t* rdram, MipsContext* ctx, std::int32_t slot) {
    return call(rdram, ctx, table_word_at, {static_cast<std::uint32_t>(slot)});
}

std::int32_t holder_of(const std::uint8_t* rdram, std::uint32_t mode_record) {
    return load_s32(rdram, mode_record + holder_slot);
}

std::int32_t mode(const std::uint8_t* rdram) { return load_s32(rdram, play_mode::multiplayer); }

std::uint32_t add_group(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t code) {
    return call(rdram, ctx, objb_idlist_add_group, {record, code});
}

// Health low enough to want the armour too: at most 200 units and at most 1.5 times the full value.
bool armour_wanted(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t owner) {
    // The stored value is shifted right by 8 to whole units, so 0xC800 gives 200.
    const std::int32_t h = load_s32(rdram, owner + bigrec::value) >> 8;
    const auto v = static_cast<std::int32_t>(call(rdram, ctx, obj_scaled_value, {owner}));
    // With v = 100 the limit is 3 * 100 / 2 = 150, so h must be at most 150 and in every case at
    // most 200.
    return h <= armour_health_limit && h <= abi::div_s32_unguarded(3 * v, 2).quotient;
}

// The seek lists carry up to 20 codes in the caller's frame.
class CodeList {
public:
    // Reserves 4 * 20 = 80 bytes, one word per code; address() gives the first word, which the
    // builders write from index 0.
    explicit CodeList(MipsContext* ctx) : frame_(ctx, 4 * supply_list_capacity) {}
    std::uint32_t address() const { return frame_.at(0); }

private:
    abi::StackFrame frame_;
};

// Clears the record's lists and adds the n codes. Only a positive count enters seek, so an empty
// result leaves the lists cleared and the state unchanged, and choose_goal goes on to its next
// rule.
bool seek_codes(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, const CodeList& list, std::uint32_t n) {
    call(rdram, ctx, objb_lists_clear, {record});
    if (static_cast<std::int32_t>(call(rdram, ctx, objb_idlist_add_groups, {record, list.address(), n})) <= 0)
        return false;
    enter_seek(rdram, ctx, record);
    return true;
}

// Tries the four health group codes together and, only when none was added, the small health code
// on its own.
bool seek_health(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    call(rdram, ctx, objb_lists_clear, {record});
    bool found = static_cast<std::int32_t>(
                     call(rdram, ctx, objb_idlist_add_groups, {record, health_codes, health_code_count})) > 0;
    if (!found) found = static_cast<std::int32_t>(add_group(rdram, ctx, record, code_small_health)) > 0;
    // The large health code is added whether or not the earlier adds succeeded, and a positive
    // answer here also makes the result true.
    if (static_cast<std::int32_t>(add_group(rdram, ctx, record, code_large_health)) > 0) found = true;
    if (found) enter_seek(rdram, ctx, record);
    return found;
}

// Appends to the lists already filled by a successful seek without clearing them. The add answers
// are ignored and the state is not entered again.
void add_extra_codes(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t owner) {
    add_group(rdram, ctx, record, code_small_health);
    add_group(rdram, ctx, record, code_large_health);
    if (armour_wanted(rdram, ctx, owner)) add_group(rdram, ctx, record, code_armour);
}

// Raw value times the float at scale, over the answer of obj_scaled_value; for example, a raw 1000
// and a scale word of 0.01 over a scaled value of 20 give 0.5.
float health_ratio(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t owner, std::uint32_t scale) {
    const float value = static_cast<float>(load_s32(rdram, owner + bigrec::value)) * load_f32(rdram, scale);
    return value / static_cast<float>(static_cast<std::int32_t>(call(rdram, ctx, obj_scaled_value, {owner})));
}

// The second argument is the threshold bits or the flag, depending on the builder; the answer is
// the number of codes written.
std::uint32_t supply_list(std::uint8_t* rdram, MipsContext* ctx, MipsFunction builder, std::uint32_t record,
                          std::uint32_t argument, const CodeList& list) {
    return call(rdram, ctx, builder, {record, argument, list.address(), supply_list_capacity});
}

// Health least first; of equal health the slot found first stays.
struct Weakest {
    std::int32_t slot = -1;
    std::int32_t health = 0;
    void offer(std::int32_t n, std::int32_t h) {
        // The first offer always lands, and later ones replace it only on strictly lower health.
        // Slots are offered in ascending order, so a tie keeps the lower slot.
        if (slot == -1 || h < health) {
            slot = n;
            health = h;
        }
    }
};

// Steps 11-13: the weakest enemy player, group A (selection byte +0x06 clear) preferred
// when weaker or while the ramp timer runs.
void attack_weakest(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t owner) {
    const std::uint8_t team = team_of(rdram, owner);
    Weakest a;
    Weakest b;
    // player_slot::at takes a 0-based index, hence n - 1 for the 1-based slot.
    for (std::int32_t n = 1; n <= static_cast<std::int32_t>(player_slot::count); ++n) {
        const std::uint32_t s = player_slot::at(static_cast<std::uint32_t>(n - 1));
        // Skips inactive slots, slots of the owner's own group and slots out of the match.
        if (load_u8(rdram, s + player_slot::active) == 0 || load_u8(rdram, s + player_slot::group) == team ||
            load_u8(rdram, s + player_slot::out_of_match) != 0)
            continue;
        const std::uint32_t p = player_in_slot(rdram, ctx, n);
        // Skips players with glow or protect time running, and players whose value is below 1.
        if (load_f32(rdram, p + bigrec::glow_time) > 0.0f || load_f32(rdram, p + bigrec::protect_time) > 0.0f ||
            load_s32(rdram, p + bigrec::value) < 1)
            continue;
        (load_u8(rdram, s + player_slot::computer) == 0 ? a : b).offer(n, load_s32(rdram, p + bigrec::value));
    }
    // When both groups have a candidate, group B wins unless group A is strictly weaker or the
    // record's timer_b is positive. For example, equal health of 300 with timer_b at 0 picks B.
    std::int32_t chosen = a.slot;
    if (b.slot == -1)
        chosen = a.slot;
    else if (a.slot == -1)
        chosen = b.slot;
    else if (!(a.health < b.health || load_f32(rdram, record + objb::timer_b) > 0.0f))
        chosen = b.slot;
    // With no eligible enemy the state is left as it was.
    if (chosen == -1) return;

    const std::uint32_t p = player_in_slot(rdram, ctx, chosen);
    // Already attacking the same player: nothing is entered again, and goal_locked keeps the 0
    // stored at the start of choose_goal.
    if (load_s32(rdram, record + objb::state_id) == state_attack && word(rdram, record, objb::target) == p) return;
    enter(rdram, ctx, record, state_attack);
    store_u32(rdram, record + objb::target, p);
    // The weakest-enemy attack stays unlocked, while the mode rules store 1 when they attack.
    store_u32(rdram, record + objb::goal_locked, 0);
}

void choose_goal(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    const std::uint32_t owner = word(rdram, record, objb::owner);
    // The skill parameter comes back in float register 0 and is read straight after the call; it
    // becomes q in both thresholds.
    abi::call(rdram, ctx, objb_skill_param_2c, {record});
    const double q = vexo::fpr_f32(ctx, 0);
    // goal_locked is cleared first, so only a rule that stores 1 later leaves it set.
    store_u32(rdram, record + objb::goal_locked, 0);

    if (load_s32(rdram, world_state) == world_state_hold) {
        if (load_s32(rdram, record + objb::state_id) != state_idle) enter(rdram, ctx, record, state_idle);
        return;
    }

    // In the first mode pass flag A is set and flag B is clear, so only actions gated by flag A
    // can act here.
    switch (mode(rdram)) {
        case mode_centre:
            if (call(rdram, ctx, objb_mode4_goal, {record, 1, 0}) != 0) return;
            break;
        case mode_sides:
            if (call(rdram, ctx, objb_mode2_goal, {record, 1, 0}) != 0) return;
            break;
        case mode_special:
            // A pending retype puts the record in the special state before the holder is looked
            // at.
            if (selection_byte(rdram, owner, player_slot::pending_retype) != 0) {
                enter(rdram, ctx, record, state_special);
                return;
            }
            // An enemy holding the special slot is attacked and locked, unless its glow time runs,
            // in which case the record enters the special state. A teammate holder falls through
            // to the health rule.
            if (const std::int32_t slot = load_s32(rdram, special_holder); slot != -1) {
                const std::uint32_t p = player_in_slot(rdram, ctx, slot);
                if (team_of(rdram, p) != team_of(rdram, owner)) {
                    if (load_f32(rdram, p + bigrec::glow_time) > 0.0f) {
                        enter(rdram, ctx, record, state_special);
                    } else {
                        enter(rdram, ctx, record, state_attack);
                        store_u32(rdram, record + objb::target, p);
                        store_u32(rdram, record + objb::goal_locked, 1);
                    }
                    return;
                }
            }
            break;
        default:
            break;
    }

    const bool health_allowed = load_u8(rdram, health_seek_allowed) != 0;
    const auto t1 = static_cast<float>(load_f64(rdram, first_health_floor) +
                                       load_f64(rdram, first_health_slope) * (load_f64(rdram, first_health_base) - q));
    // health_ratio runs before the allowed flag is tested, so obj_scaled_value is called even when
    // health seeking is off.
    if (health_ratio(rdram, ctx, owner, first_health_scale) < t1 && health_allowed && seek_health(rdram, ctx, record))
        return;

    // One frame serves all four supply lists; each builder writes again from index 0.
    const CodeList list(ctx);
    // Low supplies at the 0.2 threshold.
    if (std::uint32_t n = supply_list(rdram, ctx, objb_supply_low_list, record, first_threshold_bits, list);
        static_cast<std::int32_t>(n) > 0 && seek_codes(rdram, ctx, record, list, n))
        return;
    // Missing supplies with flag 1, which adds the carried-share test.
    if (std::uint32_t n = supply_list(rdram, ctx, objb_supply_missing_list, record, 1, list);
        static_cast<std::int32_t>(n) > 0 && seek_codes(rdram, ctx, record, list, n))
        return;

    // A record outside objb_state_in_set's set and not in state 10, but still holding a target,
    // goes back to chasing it.
    if (call(rdram, ctx, objb_state_in_set, {record}) == 0 && call(rdram, ctx, objb_state_is_10, {record}) == 0 &&
        word(rdram, record, objb::target) != 0) {
        enter(rdram, ctx, record, state_chase);
        return;
    }

    // In the second mode pass flag A is clear and flag B is set.
    switch (mode(rdram)) {
        case mode_centre:
            if (call(rdram, ctx, objb_mode4_goal, {record, 0, 1}) != 0) return;
            break;
        case mode_sides:
            if (call(rdram, ctx, objb_mode2_goal, {record, 0, 1}) != 0) return;
            break;
        case mode_special:
            // In mode 5 the special state is entered here only when no retype is pending and no
            // one holds the special slot.
            if (selection_byte(rdram, owner, player_slot::pending_retype) == 0 &&
                load_s32(rdram, special_holder) == -1) {
                enter(rdram, ctx, record, state_special);
                return;
            }
            break;
        default:
            break;
    }

    const double slope = load_f64(rdram, second_health_slope);
    const auto t2 = static_cast<float>(slope + slope * (load_f64(rdram, second_health_base) - q));
    if (health_ratio(rdram, ctx, owner, second_health_scale) < t2 && health_allowed &&
        seek_health(rdram, ctx, record)) {
        // After a successful seek, the health codes and maybe the armour code are appended to the
        // list.
        add_extra_codes(rdram, ctx, record, owner);
        return;
    }
    struct SupplyPass {
        MipsFunction builder;
        std::uint32_t argument;
    };
    // Missing kinds first with flag 0, which skips the carried-share test. Then low kinds at 0.4,
    // a looser cut than the 0.2 used earlier.
    for (const SupplyPass pass :
         {SupplyPass{objb_supply_missing_list, 0}, SupplyPass{objb_supply_low_list, second_threshold_bits}}) {
        const std::uint32_t n = supply_list(rdram, ctx, pass.builder, record, pass.argument, list);
        if (static_cast<std::int32_t>(n) > 0 && seek_codes(rdram, ctx, record, list, n)) {
            add_extra_codes(rdram, ctx, record, owner);
            return;
        }
    }

    // No goal was found. A record in the set keeps its state unless its target word is 0, in which
    // case it goes idle; a record in state 10 goes idle.
    if (call(rdram, ctx, objb_state_in_set, {record}) != 0) {
        if (word(rdram, record, objb::target) == 0) enter(rdram, ctx, record, state_idle);
        return;
    }
    if (call(rdram, ctx, objb_state_is_10, {record}) != 0) {
        enter(rdram, ctx, record, state_idle);
        return;
    }
    attack_weakest(rdram, ctx, record, owner);
}

// The side records of an owner in mode 2: its own by its side byte, and the other one.
struct Sides {
    std::uint32_t own;
    std::uint32_t other;
};

Sides sides_of(const std::uint8_t* rdram, std::uint32_t owner) {
    // A nonzero side byte swaps the records, so the owner's own record is B.
    if (selection_byte(rdram, owner, player_slot::side) != 0) return {side_record_b, side_record_a};
    return {side_record_a, side_record_b};
}

// The mode-2 rules; an action allowed by `allowed` is taken and answers 1, one that is not
// answers 0 and does nothing.
std::int32_t mode2_goal(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, bool flag_a, bool flag_b) {
    const std::uint32_t owner = word(rdram, record, objb::owner);
    const Sides s = sides_of(rdram, owner);
    const std::int32_t own_holder = holder_of(rdram, s.own);
    const std::int32_t other_holder = holder_of(rdram, s.other);
    // The other item is free when its record has an object and its taken byte is clear.
    const bool other_item_free = word(rdram, s.other, item_object) != 0 && load_u8(rdram, s.other + item_taken) == 0;

    // Each branch ends in act, so a disallowed action answers 0 without touching state, target or
    // lock. A target of 0 keeps the stored target.
    auto act = [&](bool allowed, std::int32_t state, std::uint32_t target, bool lock) -> std::int32_t {
        if (!allowed) return 0;
        enter(rdram, ctx, record, state);
        if (target != 0) store_u32(rdram, record + objb::target, target);
        if (lock) store_u32(rdram, record + objb::goal_locked, 1);
        return 1;
    };

    if (own_holder == -1) {
        if (other_holder == -1) {
            if (other_item_free) return act(flag_a, state_take_other, 0, true);
            // With no own object there is nothing to take, and the rule answers 0 whatever the
            // flags.
            if (word(rdram, s.own, item_object) == 0) return 0;
            return act(flag_b, state_take_own, 0, false);
        }
        // Own item unheld while the other is held: taking it is gated by flag A and locked when
        // its taken byte is set, and otherwise by flag B and not locked.
        if (load_u8(rdram, s.own + item_taken) != 0) return act(flag_a, state_take_own, 0, true);
        return act(flag_b, state_take_own, 0, false);
    }
    const std::uint32_t holder = player_in_slot(rdram, ctx, own_holder);
    // An enemy holds the own item and is attacked; flag A allows it when the other item is taken,
    // flag B otherwise.
    if (team_of(rdram, holder) != team_of(rdram, owner)) {
        const bool allowed = load_u8(rdram, s.other + item_taken) != 0 ? flag_a : flag_b;
        return act(allowed, state_attack, holder, true);
    }
    // A teammate holds the own item and the other item is held too, so its holder is attacked
    // under flag B.
    if (other_holder != -1) return act(flag_b, state_attack, player_in_slot(rdram, ctx, other_holder), true);
    if (other_item_free) return act(flag_a, state_take_other, 0, true);
    return act(flag_a, state_hold_item, 0, true);
}

std::int32_t mode4_goal(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, bool flag_a) {
    const std::uint32_t owner = word(rdram, record, objb::owner);
    const std::int32_t holder_slot_number = holder_of(rdram, centre_record);
    // No holder: the take-centre state is entered whatever flag A says, so both passes of
    // choose_goal can take it.
    if (holder_slot_number == -1) {
        enter(rdram, ctx, record, state_take_centre);
        return 1;
    }
    const std::uint32_t holder = player_in_slot(rdram, ctx, holder_slot_number);
    // The selection byte is read as signed so it compares with the s32 slot number; equal means
    // the owner holds the centre item.
    if (holder_slot_number == static_cast<std::int8_t>(selection_byte(rdram, owner, player_slot::player_index))) {
        if (!flag_a) return 0;
        call(rdram, ctx, objb_lists_clear, {record});
        bool has = static_cast<std::int32_t>(add_group(rdram, ctx, record, code_large_health)) > 0;
        if (armour_wanted(rdram, ctx, owner) &&
            static_cast<std::int32_t>(add_group(rdram, ctx, record, code_armour)) > 0)
            has = true;
        // Seeks when the large health or armour code was added, and otherwise guards, without
        // entering guard again.
        if (has)
            enter_seek(rdram, ctx, record);
        else if (load_s32(rdram, record + objb::state_id) != state_guard)
            enter(rdram, ctx, record, state_guard);
        return 1;
    }
    // A teammate holds the centre item, so the rule answers 0.
    if (team_of(rdram, holder) == team_of(rdram, owner)) return 0;
    if (flag_a) {
        enter(rdram, ctx, record, state_attack);
        store_u32(rdram, record + objb::target, holder);
    }
    // goal_locked is set to 1 even when flag A is clear and nothing is entered; the answer is 0
    // then.
    store_u32(rdram, record + objb::goal_locked, 1);
    return flag_a ? 1 : 0;
}

std::uint32_t supply_type(const std::uint8_t* rdram, std::uint32_t k) {
    // One word per kind, so kind 3 reads supply_kind_types + 12.
    return load_u32(rdram, supply_kind_types + 4 * k);
}
bool first_enabled(const std::uint8_t* rdram, std::uint32_t k) {
    return load_u8(rdram, first_enable + k - first_supply_kind) != 0;
}
bool second_enabled(const std::uint8_t* rdram, std::uint32_t k) {
    return load_u8(rdram, second_enable + k - first_supply_kind) != 0;
}
bool carries(const std::uint8_t* rdram, std::uint32_t owner, std::uint32_t type) {
    // The owned bytes are indexed directly by the type word.
    return load_u8(rdram, owner + bigrec::owned + type) != 0;
}

}  // namespace

// a0 computer-player record: the goal decision; v0 1.
GAME_FUNCTION(objb_choose_goal) {
    // The answer is 1 whatever choose_goal did.
    choose_goal(rdram, ctx, vexo::arg_u32(ctx, 0));
    vexo::return_s32(ctx, 1);
}

// a0 record, a1 flag A, a2 flag B: the rules of mode 2; v0 1 when one acted.
GAME_FUNCTION(objb_mode2_goal) {
    vexo::return_s32(
        ctx, mode2_goal(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1) != 0, vexo::arg_u32(ctx, 2) != 0));
}

// a0 record, a1 flag A: the rules of mode 4; v0 1 when one acted.
GAME_FUNCTION(objb_mode4_goal) {
    vexo::return_s32(ctx, mode4_goal(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1) != 0));
}

// a0 record, a1 threshold (float bits), a2 word list, a3 capacity: the codes of the
// supply kinds the owner runs low on; v0 their number, 0 when it carries 30 or more in all.
GAME_FUNCTION(objb_supply_low_list) {
    const std::uint32_t owner = word(rdram, vexo::arg_u32(ctx, 0), objb::owner);
    const float threshold = std::bit_cast<float>(vexo::arg_u32(ctx, 1));
    const std::uint32_t list = vexo::arg_u32(ctx, 2);
    const auto capacity = static_cast<std::int32_t>(vexo::arg_u32(ctx, 3));
    std::int32_t n = 0;
    std::int32_t total = 0;
    for (std::uint32_t k = first_supply_kind; k <= last_supply_kind; ++k) {
        // These checks sit inside the loop, so a null owner or a marked selection leaves n and
        // total at 0, and the answer is 0.
        if (owner == 0 || selection_byte(rdram, owner, player_slot::marker) == marked_selection) continue;
        const std::uint32_t type = supply_type(rdram, k);
        if (!carries(rdram, owner, type)) continue;
        const std::uint32_t info = call(rdram, ctx, obj_type_info, {type});
        if (info == 0) continue;
        // The first byte of the type info indexes the counts. A value of -1, or neither enable
        // flag set, skips the kind, and then its count never reaches total.
        const auto t = static_cast<std::int8_t>(load_u8(rdram, info));
        const bool e1 = first_enabled(rdram, k);
        const bool e2 = second_enabled(rdram, k);
        if (t == -1 || !(e1 || e2)) continue;

        // Signed halfword at counts + 2 * t, so t = 3 reads counts + 6.
        const std::int32_t c = vexo::load_s16(rdram, owner + bigrec::counts + 2 * static_cast<std::uint32_t>(t));
        const auto m =
            static_cast<std::int32_t>(call(rdram, ctx, rec_kind_cap, {owner, static_cast<std::uint32_t>(t), 1}));
        const float ratio = m <= 0 ? load_f32(rdram, uncapped_ratio) : static_cast<float>(c) / static_cast<float>(m);
        // Low means fewer than 10 and strictly below the threshold. For example, 4 of 20 gives
        // 0.2, which is not below 0.2f, so that kind is listed only in the 0.4 pass.
        if (c < supply_low_count && ratio < threshold) {
            const std::uint32_t entry = call(rdram, ctx, table20_entry, {k});
            std::int32_t w = 0;
            // Each kind writes up to two codes, words 4 and 8 of its table20 entry, gated by its
            // two enable bytes. The second code is dropped when only one place is left.
            if (n < capacity) {
                if (e1) {
                    store_u32(rdram, list + 4 * static_cast<std::uint32_t>(n), word(rdram, entry, 4));
                    w = 1;
                }
                if (n + w < capacity && e2) {
                    store_u32(rdram, list + 4 * static_cast<std::uint32_t>(n + w), word(rdram, entry, 8));
                    ++w;
                }
                n += w;
            }
        }
        // total sums every counted kind, low or not.
        total += c;
    }
    // For example, counts of 5, 10 and 15 total 30, so the answer is 0 even though the kind with 5
    // was listed.
    vexo::return_s32(ctx, total >= supply_enough_total ? 0 : n);
}

// a0 record, a1 flag, a2 word list, a3 capacity: the codes of the enabled supply kinds the
// owner does not carry; v0 their number, or 0 when the mode or the carried share forbids it.
GAME_FUNCTION(objb_supply_missing_list) {
    const std::uint32_t owner = word(rdram, vexo::arg_u32(ctx, 0), objb::owner);
    const std::uint32_t flag = vexo::arg_u32(ctx, 1);
    const std::uint32_t list = vexo::arg_u32(ctx, 2);
    const auto capacity = static_cast<std::int32_t>(vexo::arg_u32(ctx, 3));
    const std::int32_t m = mode(rdram);
    // The list is refused in mode 6, when the allow byte is not positive as signed, for a marked
    // selection, and in mode 4 while a retype is pending.
    if (m == mode_no_supplies || static_cast<std::int8_t>(load_u8(rdram, missing_seek_allowed)) <= 0 ||
        selection_byte(rdram, owner, player_slot::marker) == marked_selection ||
        (m == mode_centre && selection_byte(rdram, owner, player_slot::pending_retype) != 0)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    std::int32_t carried = 0;
    std::int32_t enabled = 0;
    std::int32_t missing = 0;
    std::int32_t n = 0;
    // Only the first enable table matters here. carried counts every carried kind, enabled or not;
    // enabled counts enabled kinds, carried or missing.
    for (std::uint32_t k = first_supply_kind; k <= last_supply_kind; ++k) {
        const bool en = first_enabled(rdram, k);
        if (carries(rdram, owner, supply_type(rdram, k))) {
            ++carried;
            if (en) ++enabled;
        } else if (en) {
            ++enabled;
            ++missing;
            if (n < capacity) {
                store_u32(rdram, list + 4 * static_cast<std::uint32_t>(n),
                          word(rdram, call(rdram, ctx, table20_entry, {k}), 4));
                ++n;
            }
        }
    }
    std::int32_t result = 0;
    // Mode 8 returns the list only when the owner carries no supply kind at all.
    if (m == mode_two_buttons)
        result = carried == 0 ? n : 0;
    else if (missing > 0 &&
             (flag == 0 || load_f64(rdram, carried_share) >= static_cast<float>(carried) / static_cast<float>(enabled)))
        result = n;
    vexo::return_s32(ctx, result);
}

}  // namespace game
