// The computer player's step lists and the per-frame functions of its engage states: a
// state's list of small step functions runs one step per frame, and the engage states
// strafe around a target in sight, keep or close a distance, follow the graph toward a
// target out of sight, and switch state when the target is near, lost or out of sight.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/nav_graph_records.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;

// One word per state id 0..17: 0, or the address of a list of step-function addresses
// ended by a word 0.
constexpr std::uint32_t step_list_table = 0x80109E60;
constexpr std::uint32_t last_listed_state = 17;
// Far more steps than any list of the game holds: an index at or past it is no step.
constexpr std::uint32_t step_list_limit = 256;
// Flipped between 0 and 1 with every frame; each owner probes sectors in its own phase.
constexpr std::uint32_t frame_parity = 0x80104E6C;

constexpr std::uint32_t owner_flagged = 0x3000;  // bits of the player record's +0x038
constexpr std::uint32_t jump_button = 0x10;
constexpr std::uint32_t turn_rate_bits = 0x40000000;  // 2.0f

constexpr std::int32_t state_lost_sight = 1;
constexpr std::int32_t state_idle = 3;
constexpr std::int32_t state_near = 8;
constexpr std::int32_t state_flagged = 16;
constexpr std::int32_t resume_close = 4;
constexpr std::int32_t resume_close_hold = 17;

// The cartridge constants of one strafe side: the angle is yaw - turn + offset (side 1) or
// yaw - turn - offset (side 0); the side is given up when its sector is shorter than `room`.
struct SideConstants {
    std::uint32_t turn;
    std::uint32_t offset;
    std::uint32_t room;
};

// A forward input: moved when the sector's walkable distance reaches `room`.
struct ForwardPair {
    std::uint32_t room;
    std::uint32_t value;
};

// The cartridge constants of one engage member; the close members keep no distance band
// and make no random presses.
struct EngageConstants {
    std::uint32_t speed_scale = 0;  // f64; 0: the speed is the raw skill value
    std::int32_t strafe_base = 0;
    bool third_draw = false;  // the side draw gives "no strafing" half the time
    std::uint32_t bonus_protected = 0;
    std::uint32_t bonus_kind = 0;
    SideConstants positive{};
    SideConstants negative{};
    ForwardPair near{};
    std::uint32_t far_turn = 0;
    ForwardPair far{};
    std::uint32_t press_chance = 0;
    std::uint32_t press_low = 0;
    std::uint32_t press_high = 0;
    std::uint32_t press_scale = 0;
};

constexpr EngageConstants close_constants{.speed_scale = 0x800FCC98,
                                          .strafe_base = 12,
                                          .third_draw = true,
                                          .bonus_protected = 0x800FCC90,
                                          .bonus_kind = 0x800FCC94,
                                          .positive = {0x800FCCAC, 0x800FCCB0, 0x800FCCB4},
                                          .negative = {0x800FCCA0, 0x800FCCA4, 0x800FCCA8}};
constexpr EngageConstants range_constants{.speed_scale = 0x800FCCB8,
                                          .strafe_base = 12,
                                          .third_draw = false,
                                          .bonus_protected = 0x800FCCC0,
                                          .bonus_kind = 0x800FCCC4,
                                          .positive = {0x800FCCE8, 0x800FCCEC, 0x800FCCF0},
                                          .negative = {0x800FCCDC, 0x800FCCE0, 0x800FCCE4},
                                          .near = {0x800FCCC8, 0x800FCCCC},
                                          .far_turn = 0x800FCCD0,
                                          .far = {0x800FCCD4, 0x800FCCD8},
                                          .press_chance = 0x800FCCF4,
                                          .press_low = 0x800FCCF8,
                                          .press_high = 0x800FCCFC,
                                          .press_scale = 0x800FCD00};
constexpr EngageConstants range_fast_constants{.speed_scale = 0,
                                               .strafe_base = 2,
                                               .third_draw = false,
                                               .bonus_protected = 0x800FCD04,
                                               .bonus_kind = 0x800FCD08,
                                               .positive = {0x800FCD2C, 0x800FCD30, 0x800FCD34},
                                               .negative = {0x800FCD20, 0x800FCD24, 0x800FCD28},
                                               .near = {0x800FCD0C, 0x800FCD10},
                                               .far_turn = 0x800FCD14,
                                               .far = {0x800FCD18, 0x800FCD1C},
                                               .press_chance = 0x800FCD38,
                                               .press_low = 0x800FCD3C,
                                               .press_high = 0x800FCD40,
                                               .press_scale = 0x800FCD44};
// The holding member has no bonus: its near test is a constant of its own.
constexpr EngageConstants close_hold_constants{.speed_scale = 0x800FCD50,
                                               .strafe_base = 12,
                                               .third_draw = true,
                                               .bonus_protected = 0,
                                               .bonus_kind = 0,
                                               .positive = {0x800FCD64, 0x800FCD68, 0x800FCD6C},
                                               .negative = {0x800FCD58, 0x800FCD5C, 0x800FCD60}};
// The squared distance under which the holding member hands over to state 8.
constexpr std::uint32_t close_hold_near = 0x800FCD48;

enum class Member { close, range, range_fast, close_hold };

// Node numbers come from the players' computer-player records, where -1 means none. A number
// outside the level's graph names no node: it has no flags and sees no node, and it never
// indexes the node array or the sight table.
bool graph_node(const std::uint8_t* rdram, std::int32_t n) {
    return n >= 0 && n < load_s32(rdram, nav_graph::holder + nav_graph::node_count);
}

bool node_sees(std::uint8_t* rdram, MipsContext* ctx, std::int32_t from, std::int32_t to) {
    if (!graph_node(rdram, from) || !graph_node(rdram, to)) return false;
    return abi::call(rdram, ctx, objb_table_byte,
                     {nav_graph::holder, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to)}) != 0;
}

// A state entered without its list being restarted keeps the index it had in the old
// state's list, which may lie past the end of the new one. Such an index is taken as the
// terminating word, so the list starts over, instead of running whatever data follows it.
bool index_in_list(const std::uint8_t* rdram, std::uint32_t list, std::uint32_t index) {
    if (index >= step_list_limit) return false;
    for (std::uint32_t i = 0; i < index; ++i)
        if (load_u32(rdram, list + 4 * i) == 0) return false;
    return true;
}

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t field) {
    return load_u32(rdram, record + field);
}

void enter_state(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::int32_t state) {
    abi::call(rdram, ctx, objb_find_entry, {record, static_cast<std::uint32_t>(state)});
}

std::uint32_t random_word(std::uint8_t* rdram, MipsContext* ctx) { return abi::call(rdram, ctx, math_rand, {}); }

float f0_result(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::uint32_t a0) {
    abi::call(rdram, ctx, function, {a0});
    return vexo::fpr_f32(ctx, 0);
}

float squared_distance(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t a, std::uint32_t b) {
    abi::call(rdram, ctx, math_vec3_dist_sq, {a, b});
    return vexo::fpr_f32(ctx, 0);
}

std::uint32_t sector_of(std::uint8_t* rdram, MipsContext* ctx, float angle) {
    vexo::set_fpr_f32(ctx, 12, angle);
    return abi::call(rdram, ctx, objb_angle_to_sector, {});
}

// Re-measures sector d in the owner's phase of frames, then gives its walkable distance.
float walkable(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t owner, std::uint32_t d) {
    if (load_s32(rdram, frame_parity) == load_s32(rdram, owner + bigrec::player_index) % 2)
        abi::call(rdram, ctx, objb_sector_probe_walk, {owner, d});
    return load_f32(rdram, record + objb::sector_free_dist + 4 * d);
}

// The squared distance under which the target counts as near: the larger of the bonus and
// the weapon's near range, as a whole number.
float near_threshold(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t owner, std::uint32_t target_player,
                     const EngageConstants& k) {
    float bonus = 0.0f;
    if (target_player != 0) {
        if (load_f32(rdram, target_player + bigrec::protect_time) > 0.0f)
            bonus = load_f32(rdram, k.bonus_protected);
        else if (load_f32(rdram, target_player + bigrec::kind_time) > 0.0f &&
                 !(load_f32(rdram, owner + bigrec::glow_time) > 0.0f))
            bonus = load_f32(rdram, k.bonus_kind);
    }
    if (load_f32(rdram, owner + bigrec::protect_time) > 0.0f) bonus = 0.0f;
    const float range = static_cast<float>(load_s32(rdram, record + objb::near_range_sq));
    const float larger = bonus <= range ? range : bonus;
    return static_cast<float>(abi::truncate_to_s32(larger));
}

float strafe_speed(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, const EngageConstants& k, float& raw) {
    raw = f0_result(rdram, ctx, objb_skill_sq_param_38, record);
    if (k.speed_scale == 0) return raw;
    return static_cast<float>(static_cast<double>(raw) * vexo::load_f64(rdram, k.speed_scale));
}

// Draws the strafe side afresh when its count runs out, then turns toward the target.
void strafe_draw_and_turn(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t target_player,
                          const EngageConstants& k) {
    const std::int32_t count = load_s32(rdram, record + objb::strafe_count) - 1;
    vexo::store_u32(rdram, record + objb::strafe_count, static_cast<std::uint32_t>(count));
    if (count <= 0) {
        vexo::store_u32(
            rdram, record + objb::strafe_count,
            static_cast<std::uint32_t>(static_cast<std::int32_t>(random_word(rdram, ctx) % 4) + k.strafe_base));
        vexo::store_u32(rdram, record + objb::strafe_side, random_word(rdram, ctx) % 2);
        if (k.third_draw && (random_word(rdram, ctx) & 1) != 0) vexo::store_u32(rdram, record + objb::strafe_side, 2);
    }
    const float jitter = f0_result(rdram, ctx, objb_random_delay, record);
    abi::call(rdram, ctx, objb_turn_toward, {record, target_player + bigrec::pos, turn_rate_bits, math::bits(jitter)});
}

// The side input of the drawn side; a side without room ends strafing until the next draw.
void strafe_side_input(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t owner, float speed,
                       const EngageConstants& k) {
    const std::int32_t side = load_s32(rdram, record + objb::strafe_side);
    const float yaw = load_f32(rdram, owner + bigrec::heading);
    const SideConstants* s = nullptr;
    float angle = 0.0f;
    if (side == 1) {
        s = &k.positive;
        angle = yaw - load_f32(rdram, s->turn) + load_f32(rdram, s->offset);
    } else if (side == 0) {
        s = &k.negative;
        angle = yaw - load_f32(rdram, s->turn) - load_f32(rdram, s->offset);
    } else {
        vexo::store_f32(rdram, owner + bigrec::strafe_input, 0.0f);
        return;
    }
    const std::uint32_t d = sector_of(rdram, ctx, angle);
    if (load_f32(rdram, s->room) > walkable(rdram, ctx, record, owner, d)) {
        vexo::store_f32(rdram, owner + bigrec::strafe_input, 0.0f);
        vexo::store_u32(rdram, record + objb::strafe_side, 2);
    } else {
        vexo::store_f32(rdram, owner + bigrec::strafe_input, side == 1 ? speed : -speed);
    }
}

void forward_input(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t owner, float angle,
                   const ForwardPair& pair) {
    const std::uint32_t d = sector_of(rdram, ctx, angle);
    const float room = walkable(rdram, ctx, record, owner, d);
    vexo::store_f32(rdram, owner + bigrec::forward_input,
                    load_f32(rdram, pair.room) > room ? 0.0f : load_f32(rdram, pair.value));
}

// Now and then presses the jump button, the more often the higher the skill.
void random_press(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t owner, float raw,
                  const EngageConstants& k) {
    const std::int32_t count = load_s32(rdram, record + objb::press_count) - 1;
    vexo::store_u32(rdram, record + objb::press_count, static_cast<std::uint32_t>(count));
    if (count == 0) {
        const std::uint32_t n = random_word(rdram, ctx);
        if (static_cast<std::int32_t>(n % 100) < abi::truncate_to_s32(raw * load_f32(rdram, k.press_chance)))
            vexo::store_u32(rdram, owner + bigrec::buttons_new, word(rdram, owner, bigrec::buttons_new) | jump_button);
    }
    if (count < 0) {
        const float low = load_f32(rdram, k.press_low);
        vexo::set_fpr_f32(ctx, 12, low);
        vexo::set_fpr_f32(ctx, 14, load_f32(rdram, k.press_high));
        abi::call(rdram, ctx, util_float_helper, {});
        const float x = vexo::fpr_f32(ctx, 0);
        vexo::store_u32(
            rdram, record + objb::press_count,
            static_cast<std::uint32_t>(abi::truncate_to_s32((low - raw) * x * load_f32(rdram, k.press_scale))));
    }
}

void aim_and_trigger(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    vexo::store_u32(rdram, record + objb::path, static_cast<std::uint32_t>(-1));
    abi::call(rdram, ctx, objb_trigger_update, {record});
}

// The work of the close members while the target is in line; false when the target was
// near and the state was handed to state 8.
bool close_in_sight(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t owner,
                    std::uint32_t target_player, Member member) {
    const EngageConstants& k = member == Member::close ? close_constants : close_hold_constants;
    const float d2 = squared_distance(rdram, ctx, target_player + bigrec::pos, owner + bigrec::pos);
    const bool near = member == Member::close ? near_threshold(rdram, record, owner, target_player, k) > d2
                                              : load_f32(rdram, close_hold_near) > d2;
    if (near) {
        vexo::store_u32(rdram, record + objb::resume_state,
                        static_cast<std::uint32_t>(member == Member::close ? resume_close : resume_close_hold));
        enter_state(rdram, ctx, record, state_near);
        return false;
    }
    float raw = 0.0f;
    const float speed = strafe_speed(rdram, ctx, record, k, raw);
    strafe_draw_and_turn(rdram, ctx, record, target_player, k);
    strafe_side_input(rdram, ctx, record, owner, speed, k);
    aim_and_trigger(rdram, ctx, record);
    return true;
}

// The work of the range members while the target is in line: strafe, and keep the target
// between the near threshold and the far range.
void range_in_sight(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t owner,
                    std::uint32_t target_player, const EngageConstants& k) {
    float raw = 0.0f;
    const float speed = strafe_speed(rdram, ctx, record, k, raw);
    strafe_draw_and_turn(rdram, ctx, record, target_player, k);
    const float d2 = squared_distance(rdram, ctx, target_player + bigrec::pos, owner + bigrec::pos);
    const float t = near_threshold(rdram, record, owner, target_player, k);
    const float yaw = load_f32(rdram, owner + bigrec::heading);
    if (d2 < t)
        forward_input(rdram, ctx, record, owner, yaw, k.near);
    else if (d2 > static_cast<float>(load_s32(rdram, record + objb::far_range_sq)))
        forward_input(rdram, ctx, record, owner, yaw - load_f32(rdram, k.far_turn), k.far);
    else
        vexo::store_f32(rdram, owner + bigrec::forward_input, 0.0f);
    strafe_side_input(rdram, ctx, record, owner, speed, k);
    vexo::store_u32(rdram, record + objb::path, static_cast<std::uint32_t>(-1));
    random_press(rdram, ctx, record, owner, raw, k);
    abi::call(rdram, ctx, objb_trigger_update, {record});
}

void drop_target_and_idle(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    vexo::store_u32(rdram, record + objb::target, 0);
    enter_state(rdram, ctx, record, state_idle);
}

void engage_frame(std::uint8_t* rdram, MipsContext* ctx, Member member) {
    const std::uint32_t record = word(rdram, word(rdram, vexo::arg_u32(ctx, 0), bigrec::self), bigrec::ai);
    abi::call(rdram, ctx, objb_cycle_list, {record});

    const std::uint32_t target = word(rdram, record, objb::target);
    if (target == 0) {
        if (member == Member::close_hold) drop_target_and_idle(rdram, ctx, record);
        return;
    }
    const std::int32_t seen = load_s32(rdram, record + objb::los_count);
    if ((seen & 3) == 0)
        vexo::store_u32(rdram, record + objb::los_clear, abi::call(rdram, ctx, objb_line_clear, {record, target}));
    vexo::store_u32(rdram, record + objb::los_count, static_cast<std::uint32_t>(seen + 1));

    const std::uint32_t owner = word(rdram, record, objb::owner);
    const std::uint32_t target_player = word(rdram, target, bigrec::self);
    if ((word(rdram, owner, bigrec::move_flags) & owner_flagged) != 0 &&
        (word(rdram, target_player, bigrec::move_flags) & owner_flagged) == 0) {
        enter_state(rdram, ctx, record, state_flagged);
        return;
    }
    const std::int32_t target_node = load_s32(rdram, word(rdram, target_player, bigrec::ai) + objb::cur_node);
    const bool range = member == Member::range || member == Member::range_fast;
    if (range && graph_node(rdram, target_node)) {
        const std::uint32_t node =
            abi::call(rdram, ctx, objb_array_elem, {nav_graph::holder, static_cast<std::uint32_t>(target_node)});
        if ((vexo::load_u16(rdram, node + nav_graph::node::flags) & nav_graph::node::costly) != 0) {
            vexo::store_u32(rdram, record + objb::target, 0);
            abi::call(rdram, ctx, objb_choose_goal, {record});
            return;
        }
    }

    if (word(rdram, record, objb::los_clear) != 0) {
        if (range)
            range_in_sight(rdram, ctx, record, owner, target_player,
                           member == Member::range ? range_constants : range_fast_constants);
        else if (!close_in_sight(rdram, ctx, record, owner, target_player, member))
            return;
    } else if (member == Member::close_hold) {
        drop_target_and_idle(rdram, ctx, record);
    } else {
        vexo::store_u32(rdram, record + objb::goal_node, static_cast<std::uint32_t>(target_node));
        abi::call(rdram, ctx, objb_path_steer_point, {record});
        abi::call(rdram, ctx, objb_move_toward, {record});
    }

    // The target moved to another node: when the owner's node cannot see it, the chase
    // goes through the graph.
    if (load_s32(rdram, record + objb::target_node) == target_node) return;
    vexo::store_u32(rdram, record + objb::target_node, static_cast<std::uint32_t>(target_node));
    if (node_sees(rdram, ctx, load_s32(rdram, record + objb::cur_node), target_node)) return;
    if (member == Member::close_hold)
        drop_target_and_idle(rdram, ctx, record);
    else
        enter_state(rdram, ctx, record, state_lost_sight);
}

}  // namespace

// a0 computer-player record: one step of the state's step list. A step that is done moves
// the list on; a step that switched state restarts the new state's list.
GAME_FUNCTION(objb_cycle_list) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = word(rdram, record, objb::state_id);
    if (id > last_listed_state) vexo::store_u32(rdram, record + objb::state_id, 0);
    const std::uint32_t list = load_u32(rdram, step_list_table + 4 * word(rdram, record, objb::state_id));
    if (list == 0) return;
    const std::uint32_t index = word(rdram, record, objb::step_index);
    std::uint32_t step = index_in_list(rdram, list, index) ? load_u32(rdram, list + 4 * index) : 0;
    if (step == 0) {
        vexo::store_u32(rdram, record + objb::step_index, 0);
        step = load_u32(rdram, list);
        if (step == 0) return;
    }
    if (abi::call_at(rdram, ctx, step, {record}) != 0)
        vexo::store_u32(rdram, record + objb::step_index, word(rdram, record, objb::step_index) + 1);
    if (word(rdram, record, objb::state_id) != id) vexo::store_u32(rdram, record + objb::step_index, 0);
}

// a0 owner, a1 0: strafe around a target in sight and close in; state 8 once it is near.
GAME_FUNCTION(objb_engage_close_frame) { engage_frame(rdram, ctx, Member::close); }

// a0 owner, a1 0: strafe and keep the target inside a distance band, with random presses.
GAME_FUNCTION(objb_engage_range_frame) { engage_frame(rdram, ctx, Member::range); }

// a0 owner, a1 0: the band-keeping member with the raw skill value as its speed.
GAME_FUNCTION(objb_engage_range_fast_frame) { engage_frame(rdram, ctx, Member::range_fast); }

// a0 owner, a1 0: the close member that drops a target it loses and goes back to state 3.
GAME_FUNCTION(objb_engage_close_hold_frame) { engage_frame(rdram, ctx, Member::close_hold); }

}  // namespace game
