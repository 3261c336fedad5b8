// Target selection of an actor: keep a held target, wander when idle, or gather candidates
// and keep the nearest that is reachable, inside the territory, in line of sight and, for
// actors that need it, in the view cone.

#include <cstdint>
#include <vector>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "brain_records.hpp"
#include "float_calls.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "nav_graph_records.hpp"
#include "object_access.hpp"
#include "object_records.hpp"
#include "type_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_ref_records.hpp"
#include "world_records.hpp"

namespace game {
namespace {

using math::Vec3;
using world_calls::bits;
using world_calls::call_f0;

namespace k {
// This is the starting best squared distance: candidates that are not strictly nearer than it are
// never chosen.
constexpr std::uint32_t farthest_sq = 0x800FCE88;
constexpr std::uint32_t alerted_view_distance = 0x800FCE8C;
constexpr std::uint32_t view_angle_scale = 0x800FCE90;
constexpr std::uint32_t other_view_distance = 0x800FCE94;
constexpr std::uint32_t other_angle_horizontal = 0x800FCE98;
constexpr std::uint32_t other_angle_vertical = 0x800FCE9C;
constexpr std::uint32_t wait_low = 0x800FCEB4;
constexpr std::uint32_t wait_high = 0x800FCEB8;
constexpr std::uint32_t offset_low = 0x800FCEBC;
constexpr std::uint32_t offset_high = 0x800FCEC0;
constexpr std::uint32_t margin_negative_x = 0x800FCEC4;
constexpr std::uint32_t margin_negative_z = 0x800FCEC8;
constexpr std::uint32_t margin_positive_x = 0x800FCECC;
constexpr std::uint32_t margin_positive_z = 0x800FCED0;
constexpr std::uint32_t retry_radius_factor = 0x800FCED4;
constexpr std::uint32_t wait_base = 0x800FCED8;
}  // namespace k

// Range factors by the player's mode byte and loud bit: the wander look and the gathering.
struct RangeFactors {
    // Each field is a cartridge address of an f32 factor, chosen by the player's mode byte and
    // loud bit in scale_ranges.
    std::uint32_t mode2_loud, mode2_quiet, mode1_loud, other_loud_angles, other_loud_distance;
};
constexpr RangeFactors wander_factors{0x800FCEA0, 0x800FCEA4, 0x800FCEA8, 0x800FCEAC, 0x800FCEB0};
constexpr RangeFactors gathering_factors{0x800FCEDC, 0x800FCEE0, 0x800FCEE4, 0x800FCEE8, 0x800FCEEC};

// Each entry holds an address, and bit loud_bit of the word at that address marks the player state
// as loud; player_state indexes the entries.
constexpr std::uint32_t loud_words = 0x8010A664;  // per table index, 24 bytes apart
constexpr std::uint32_t loud_entry_size = 24;
constexpr std::uint32_t loud_bit = 0x80;

// s0_float_1237 fills these addresses, and line_blocked then reads the word at sight_stopper as
// the object that stopped the probe.
constexpr std::uint32_t sight_result = 0x80126EE0;
constexpr std::uint32_t sight_stopper = 0x80126FF0;
constexpr std::uint32_t stopper_ignored_flags = 0x2001000;
// These are the first 80 bytes of the candidate, saved before the temporary lift and restored
// after the probe.
constexpr std::uint32_t saved_object_bytes = 80;

constexpr std::uint8_t wander_state = 16;
constexpr std::int32_t wait_entry_id = 10;
// After seven tested draws, the eighth draw is replaced by the home point.
constexpr std::uint32_t wander_draws = 8;
constexpr float wander_point_limit = 20000.0f;
// The wander wait becomes wait_base plus a whole number from 0 to 239.
constexpr std::uint32_t wait_spread = 240;
constexpr std::uint32_t alarm_events = 0x2000000;
constexpr std::uint32_t falloff_level = 3;
constexpr std::int32_t alarm_state = 2;

constexpr std::uint32_t type_flag_no_player_candidate = 0x400;
constexpr std::uint32_t type_flag_no_sight_in_state_2 = 0x4000000;
constexpr std::uint32_t kind_flag_needs_view = 0x8000;
// Both tables are indexed by the actor state 0, 1 or 2; other states skip them.
constexpr std::uint32_t first_pick_bits[] = {0x40, 0x80, 0x100};       // by state index 0, 1, 2
constexpr std::uint16_t second_pick_masks[] = {0x1F, 0x3E0, 0x7C00};   // by state index 0, 1, 2
constexpr std::uint16_t gathering_type_id = 300;
constexpr std::uint16_t excluded_type_ids[] = {300, 304};
constexpr std::uint16_t player_not_candidate = 0;
constexpr std::int32_t player_index_not_candidate = 1;

struct Ranges {
    float distance, horizontal, vertical;
};

// One Picker is built for each brain_pick_target call; the ranges and the candidate list live only
// for that call, and pick is the single entry point.
class Picker {
public:
    // The type and the kind-1 test are read once here and reused by every step.
    Picker(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t b)
        : rdram_(rdram), ctx_(ctx), actor_(actor), b_(b), type_(object::type_of(rdram, actor)),
          kind1_(object::kind_of(rdram, actor) == type_record::kind_actor) {}

    std::uint32_t pick(bool need_sight, bool refresh);

private:
    float f32(std::uint32_t addr) const { return vexo::load_f32(rdram_, addr); }
    std::uint32_t u32(std::uint32_t addr) const { return vexo::load_u32(rdram_, addr); }
    std::uint32_t call(MipsFunction f, std::initializer_list<std::uint32_t> args) { return abi::call(rdram_, ctx_, f, args); }
    Vec3 position(std::uint32_t obj) const { return math::load_vec3(rdram_, obj + object::position); }
    bool alerted() const { return (u32(b_ + brain::flags) & brain::flag_alerted) != 0; }
    bool latched() const { return vexo::load_s8(rdram_, b_ + brain::alert_latch) != 0; }
    void set_alerted() { vexo::store_u32(rdram_, b_ + brain::flags, u32(b_ + brain::flags) | brain::flag_alerted); }
    void alarm() { call(objlink_spawn, {actor_, alarm_events, actor_}); }
    // Noticing passes the candidate's position and falloff level 3 to obj_falloff_max.
    void notice(std::uint32_t c) { call(obj_falloff_max, {actor_, b_, c + object::position, falloff_level}); }
    void add(std::uint32_t c) {
        // Zero is skipped but duplicates are kept; a second copy can never win in choose, because
        // its distance is not strictly smaller.
        if (c != 0) candidates_.push_back(c);
    }

    void set_ranges();
    void scale_ranges(std::uint32_t player, const RangeFactors& factors);
    // sees uses ranges_ as it stands, including any scaling applied by scale_ranges.
    bool sees(std::uint32_t c) {
        return call(obj_can_see, {actor_, c, bits(ranges_.distance), bits(ranges_.horizontal), bits(ranges_.vertical)}) != 0;
    }
    float rand_range(float low, float high);
    void wander_step();
    std::int32_t wander_offset(std::int32_t drawn, std::uint32_t negative_margin, std::uint32_t positive_margin);
    void pick_wander_point();
    void gather(bool refresh);
    void gather_type_300();
    bool line_blocked(std::uint32_t c);
    bool accept(std::uint32_t c);
    std::uint32_t choose(bool need_sight, bool refresh);
    std::uint32_t settle_home();

    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t actor_;
    std::uint32_t b_;
    std::uint32_t type_;
    bool kind1_;
    Ranges ranges_{};
    std::vector<std::uint32_t> candidates_;
};

// Non-kind-1 actors use the fixed cartridge ranges. Kind-1 actors use their type's view distance,
// raised to alerted_view_distance while alerted, and their type's angles multiplied by
// view_angle_scale.
void Picker::set_ranges() {
    if (!kind1_) {
        ranges_ = {f32(k::other_view_distance), f32(k::other_angle_horizontal), f32(k::other_angle_vertical)};
        return;
    }
    ranges_.distance = f32(type_ + type_record::view_distance);
    if (alerted() && ranges_.distance < f32(k::alerted_view_distance)) ranges_.distance = f32(k::alerted_view_distance);
    ranges_.horizontal = f32(type_ + type_record::view_angle_horizontal) * f32(k::view_angle_scale);
    ranges_.vertical = f32(type_ + type_record::view_angle_vertical) * f32(k::view_angle_scale);
}

// With mode 2, loud scales distance and angles while quiet scales only the angles. Loud with mode
// 1 scales both by one factor, loud with any other mode uses separate angle and distance factors,
// and a quiet player in a mode other than 2 leaves the ranges unchanged.
void Picker::scale_ranges(std::uint32_t player, const RangeFactors& factors) {
    const std::uint32_t index = u32(player + bigrec::player_state);
    const bool loud = (u32(u32(loud_words + loud_entry_size * index)) & loud_bit) != 0;
    const std::uint8_t mode = vexo::load_u8(rdram_, player + bigrec::char_type);
    auto angles = [&](std::uint32_t factor) {
        ranges_.horizontal *= f32(factor);
        ranges_.vertical *= f32(factor);
    };
    if (mode == 2) {
        if (loud) {
            ranges_.distance *= f32(factors.mode2_loud);
            angles(factors.mode2_loud);
        } else {
            angles(factors.mode2_quiet);
        }
    } else if (loud && mode == 1) {
        ranges_.distance *= f32(factors.mode1_loud);
        angles(factors.mode1_loud);
    } else if (loud) {
        angles(factors.other_loud_angles);
        ranges_.distance *= f32(factors.other_loud_distance);
    }
}

// The bounds go in float registers 12 and 14, and the result is read from float register 0.
float Picker::rand_range(float low, float high) {
    vexo::set_fpr_f32(ctx_, 12, low);
    vexo::set_fpr_f32(ctx_, 14, high);
    call(math_rand_range, {});
    return vexo::fpr_f32(ctx_, 0);
}

// The idle actor looks for the first player, then waits a while or walks to a new point.
void Picker::wander_step() {
    if ((u32(type_ + type_record::kind_flags) & kind_flag_needs_view) != 0) {
        const std::uint32_t player = call(obj_get_34, {bigrec::holder});
        if (player != 0) {
            scale_ranges(player, wander_factors);
            if (sees(player)) {
                notice(player);
                set_alerted();
                alarm();
            }
        }
    }
    const std::uint32_t r = call(math_rand, {});
    // The actor waits only when r % 100000 lies in 10000..19999. For example, r = 15000 waits,
    // while r = 123456 gives 23456, whose quotient is 2, so the actor walks.
    if ((r % 100000) / 10000 == 1) {
        const float wait = rand_range(f32(k::wait_low), f32(k::wait_high));
        vexo::store_f32(rdram_, b_ + brain::entry10_wait, wait);
        vexo::store_f32(rdram_, b_ + brain::wander_wait, wait);
        call(obj_start_entry_by_id, {actor_, b_, wait_entry_id});
        return;
    }
    pick_wander_point();
}

// An offset drawn in the range and kept away from 0 by the margins.
std::int32_t Picker::wander_offset(std::int32_t drawn, std::uint32_t negative_margin, std::uint32_t positive_margin) {
    // A negative draw is pushed down by the negative margin; if the result is still at or above 0,
    // the positive margin is added as well. For example, -3 with a margin of 5 becomes -8.
    if (drawn < 0) drawn = abi::truncate_to_s32(static_cast<float>(drawn) - f32(negative_margin));
    if (drawn >= 0) drawn = abi::truncate_to_s32(static_cast<float>(drawn) + f32(positive_margin));
    return drawn;
}

void Picker::pick_wander_point() {
    const Vec3 pos = position(actor_);
    const std::int32_t drawn_x = abi::truncate_to_s32(rand_range(f32(k::offset_low), f32(k::offset_high)));
    const std::int32_t drawn_z = abi::truncate_to_s32(rand_range(f32(k::offset_low), f32(k::offset_high)));
    const std::int32_t dx = wander_offset(drawn_x, k::margin_negative_x, k::margin_positive_x);
    const std::int32_t dz = wander_offset(drawn_z, k::margin_negative_z, k::margin_positive_z);
    // The height stays 0 unless the actor is tied to a home cell below.
    Vec3 p{pos.x + static_cast<float>(dx), 0.0f, pos.z + static_cast<float>(dz)};

    if (call(obj_typeflag_10, {actor_}) != 0) {
        const Vec3 home = math::load_vec3(rdram_, b_ + brain::home_point);
        const std::uint32_t home_cell = u32(b_ + brain::home_cell);
        float floor_y = 0.0f;
        if (home_cell != 0) {
            // floor_y stays 0 when there is no home cell, and the retries below reuse it.
            floor_y = call_f0(rdram_, ctx_, coll_tri_point_query, {home_cell, bits(home.x), bits(home.z)});
            p.y = floor_y;
        }
        const float r = call_f0(rdram_, ctx_, obj_kind1_float_40, {actor_});
        auto outside = [&](Vec3 q) {
            const float dxh = q.x - home.x, dyh = q.y - home.y, dzh = q.z - home.z;
            // Inside means strictly within r of home in all three axes; r comes from
            // obj_kind1_float_40.
            return !((dxh * dxh + dyh * dyh) + dzh * dzh < r * r);
        };
        if (outside(p)) {
            const float a = f32(k::retry_radius_factor) * r;
            // The retries scatter around the actor's position within ±a, where a is
            // retry_radius_factor × r, and stop at the first point inside; the last draw is never
            // tested and becomes home.
            for (std::uint32_t draw = 1; draw <= wander_draws; ++draw) {
                const float x = pos.x + rand_range(-a, a);
                const float z = pos.z + rand_range(-a, a);
                p = {x, floor_y, z};
                if (draw == wander_draws) {
                    p = home;
                    break;
                }
                if (!outside(p)) break;
            }
        }
    }

    // The frame holds the point and the away vector and stays until the function returns, because
    // both addresses are passed to later calls.
    abi::StackFrame frame(ctx_, 2 * math::vec3_bytes);
    const std::uint32_t point = frame.at(0);
    const std::uint32_t away = frame.at(math::vec3_bytes);
    math::store_vec3(rdram_, point, p);
    call(math_vec_op_a, {point, bits(wander_point_limit)});
    p = math::load_vec3(rdram_, point);
    const float s = call_f0(rdram_, ctx_, util_float_1362, {actor_});
    math::store_vec3(rdram_, away, {pos.x - p.x, pos.y - p.y, pos.z - p.z});
    const float g = call_f0(rdram_, ctx_, math_vec_xz_angle, {away});
    // The goal is p minus s·(sin g, cos g), where g is the xz angle of the vector from p to the
    // actor; the height stays at p's.
    math::store_vec3(rdram_, b_ + brain::wander_goal,
                     {p.x - s * math::call_sinf(rdram_, ctx_, g), p.y, p.z - s * math::call_cosf(rdram_, ctx_, g)});
    const std::uint32_t spread = call(math_rand, {}) % wait_spread;
    vexo::store_f32(rdram_, b_ + brain::wander_wait, static_cast<float>(spread) + f32(k::wait_base));
}

void Picker::gather(bool refresh) {
    // Only a refresh adds the reference picks, the linked object and the nearest object from
    // world_nearest_1613; the player candidate below is considered either way.
    if (refresh) {
        if (kind1_ && u32(b_ + brain::reference_object) != 0) {
            const auto s = static_cast<std::int32_t>(call(actor_get_b187, {actor_, b_}));
            // States outside 0..2 skip both table lookups, which keeps them within the three-entry
            // arrays.
            const bool known_state = s >= 0 && s <= 2;
            if (known_state && (u32(type_ + type_record::kind1_flags) & first_pick_bits[s]) != 0) {
                add(call(world_nearest_kind5, {world::record, actor_}));
            }
            // reference_object is read again after the first world call, before the second pick.
            if (known_state && u32(b_ + brain::reference_object) != 0 &&
                (vexo::load_u16(rdram_, type_ + type_record::reference_pick_masks) & second_pick_masks[s]) != 0) {
                add(call(world_nearest_1615, {world::record, actor_}));
            }
        }
        add(u32(b_ + brain::linked_object));
        add(call(world_nearest_1613, {world::record, actor_}));
    }
    if ((u32(type_ + type_record::flags) & type_flag_no_player_candidate) != 0) return;
    const Vec3 pos = position(actor_);
    // A player actor asks for the nearest live record excluding its own linked object; any other
    // actor takes the nearest from obj_list_nearest.
    const std::uint32_t player =
        (object::flags_of(rdram_, actor_) & object::flag_player) != 0
            ? call(bigrec_list_nearest_alive, {bigrec::holder, bits(pos.x), bits(pos.y), bits(pos.z),
                                               u32(actor_ + object::linked_object)})
            : call(obj_list_nearest, {bigrec::holder, bits(pos.x), bits(pos.y), bits(pos.z)});
    // A player with zero lives, or with player_state 1, is never a candidate.
    if (player == 0 || vexo::load_u16(rdram_, player + bigrec::lives) == player_not_candidate ||
        vexo::load_s32(rdram_, player + bigrec::player_state) == player_index_not_candidate) {
        return;
    }
    // This widening or narrowing changes ranges_ for every later sees call in accept, not only for
    // the player.
    if (kind1_ && !latched()) scale_ranges(player, gathering_factors);
    add(player);
}

void Picker::gather_type_300() {
    // Only actors of type 300 add every other live kind-1 object from the world's active list.
    if (vexo::load_u16(rdram_, actor_ + object::type_id) != gathering_type_id) return;
    const std::int32_t count = vexo::load_s32(rdram_, world::record + world::active_count);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t obj = u32(world::record + world::active_list + 4 * static_cast<std::uint32_t>(i));
        if (object::kind_of(rdram_, obj) != type_record::kind_actor) continue;
        const std::uint16_t id = vexo::load_u16(rdram_, obj + object::type_id);
        // Objects of type 300 or 304 and player actors are left out.
        if (id == excluded_type_ids[0] || id == excluded_type_ids[1]) continue;
        if (object::class_of(rdram_, obj) == object::class_actor &&
            (object::flags_of(rdram_, obj) & object::flag_player) != 0) {
            continue;
        }
        if (vexo::load_s32(rdram_, obj + object::hit_points) > 0) add(obj);
    }
}

// The probe from the actor's eye to the candidate's centre, the candidate lifted for it.
bool Picker::line_blocked(std::uint32_t c) {
    std::uint32_t saved[saved_object_bytes / 4];
    for (std::uint32_t i = 0; i < saved_object_bytes / 4; ++i) saved[i] = u32(c + 4 * i);
    // The candidate is raised by util_1361's result plus its height offset, so the probe aims at
    // its centre; the eye height of the actor is computed the same way.
    const float lift = call_f0(rdram_, ctx_, util_1361, {c}) + f32(c + object::height_offset);
    vexo::store_f32(rdram_, c + object::position + 4, f32(c + object::position + 4) + lift);
    Vec3 eye = position(actor_);
    eye.y = eye.y + call_f0(rdram_, ctx_, util_1361, {actor_}) + f32(actor_ + object::height_offset);
    bool blocked = call(s0_float_1237, {c, bits(eye.x), bits(eye.y), bits(eye.z), sight_result}) != 0;
    const std::uint32_t stopper = u32(sight_stopper);
    // A probe stopped by the actor itself, or by an object whose type has one of
    // stopper_ignored_flags set, counts as clear.
    if (stopper == actor_) blocked = false;
    if (stopper != 0 && (u32(object::type_of(rdram_, stopper) + type_record::flags) & stopper_ignored_flags) != 0) {
        blocked = false;
    }
    // The restore undoes the lift and anything else the probe wrote into those 80 bytes before the
    // result is returned.
    for (std::uint32_t i = 0; i < saved_object_bytes / 4; ++i) vexo::store_u32(rdram_, c + 4 * i, saved[i]);
    return blocked;
}

// Whether a kind-1 actor takes the candidate; noticing it alerts the actor or raises alarm.
bool Picker::accept(std::uint32_t c) {
    // Non-kind-1 actors take every candidate that gets this far, with no side effects.
    if (!kind1_) return true;
    // Without the needs-view flag, the candidate is always taken and noticed; the actor raises an
    // alarm when actor_helper_a reports state 2, and otherwise becomes alerted.
    if ((u32(type_ + type_record::kind_flags) & kind_flag_needs_view) == 0) {
        notice(c);
        if (static_cast<std::int32_t>(call(actor_helper_a, {actor_, b_})) == alarm_state) {
            alarm();
        } else {
            set_alerted();
        }
        return true;
    }
    // A seen candidate is noticed and always raises an alarm; the actor is also marked alerted
    // unless it is in state 2.
    if (sees(c)) {
        notice(c);
        if (static_cast<std::int32_t>(call(actor_helper_a, {actor_, b_})) != alarm_state) set_alerted();
        alarm();
        return true;
    }
    // An unseen candidate is taken only while the alert latch is set.
    return latched();
}

std::uint32_t Picker::choose(bool need_sight, bool refresh) {
    float best = f32(k::farthest_sq);
    std::uint32_t chosen = 0;
    const Vec3 pos = position(actor_);
    const Vec3 home = math::load_vec3(rdram_, b_ + brain::home_point);
    for (const std::uint32_t c : candidates_) {
        const float d2 = call_f0(rdram_, ctx_, obj_dist_sq_to_point, {c, bits(pos.x), bits(pos.y), bits(pos.z)});
        // The comparison is strict, so on equal distance the earlier candidate stays chosen.
        if (!(d2 < best)) continue;
        if (refresh) {
            // During a refresh, a kind-1 actor that is neither latched nor alerted rejects every
            // candidate.
            if (kind1_ && !latched() && !alerted()) continue;
            if (call(obj_typeflag_10, {actor_}) != 0) {
                const float r = call_f0(rdram_, ctx_, obj_kind1_float_40, {actor_});
                const float h2 = call_f0(rdram_, ctx_, obj_dist_sq_xz_to_point, {c, bits(home.x), bits(home.y), bits(home.z)});
                // A territorial actor keeps only candidates within r of home in the xz plane.
                if (!(h2 < r * r)) continue;
            }
            if (call(brain_goal_update, {actor_, b_, c}) == 0) continue;
        }
        if (need_sight) {
            // A kind-1 actor whose type has the state-2 flag skips the sight probe while
            // actor_get_b184_at returns 2.
            const bool exempt = kind1_ && (u32(type_ + type_record::flags) & type_flag_no_sight_in_state_2) != 0 &&
                                static_cast<std::int32_t>(call(actor_get_b184_at, {actor_, b_, 0})) == 2;
            if (!exempt && line_blocked(c)) continue;
        }
        // accept runs its notice and alarm calls for every candidate that reaches it, even one
        // that a nearer candidate replaces later.
        if (!accept(c)) continue;
        best = d2;
        chosen = c;
    }
    return chosen;
}

// No target and no goal: the actor makes its current place its home.
std::uint32_t Picker::settle_home() {
    // A successful goal update with no target returns 0 and leaves the home untouched.
    if (call(brain_goal_update, {actor_, b_, 0}) != 0) return 0;
    if (vexo::load_u8(rdram_, b_ + brain::world_ref + world_ref::state) != 0 &&
        vexo::load_s16(rdram_, b_ + brain::goal_node) >= 0) {
        vexo::store_u8(rdram_, b_ + brain::world_ref + world_ref::state, 0);
    }
    math::store_vec3(rdram_, b_ + brain::home_point, position(actor_));
    vexo::store_u32(rdram_, b_ + brain::home_cell, u32(actor_ + object::floor_ref));
    // The node index is stored as 16 bits, so a result of -1 is kept as 0xFFFF.
    const auto node = static_cast<std::int32_t>(call(path_nearest_node, {nav_graph::holder, b_ + brain::home_point}));
    vexo::store_u16(rdram_, b_ + brain::home_node, static_cast<std::uint16_t>(node));
    return 0;
}

std::uint32_t Picker::pick(bool need_sight, bool refresh) {
    const std::uint32_t held = u32(b_ + brain::target);
    // A held target is returned without computing ranges or gathering; with refresh, its goal is
    // updated first.
    if (held != 0) {
        if (refresh) call(brain_goal_update, {actor_, b_, held});
        return held;
    }
    set_ranges();
    std::uint32_t chosen = 0;
    // A non-zero result from float_helper_1257 skips all gathering, so chosen stays 0.
    if (call(float_helper_1257, {type_, b_}) == 0) {
        // The actor wanders only in state 16 with a wait of exactly 0; otherwise it gathers
        // candidates.
        const bool wandering = vexo::load_u8(rdram_, b_ + brain::state_bytes) == wander_state &&
                               f32(b_ + brain::wander_wait) == 0.0f;
        if (wandering) {
            wander_step();
        } else {
            gather(refresh);
        }
        // This runs in both branches, so a wandering type-300 actor can still choose a target in
        // the same call.
        gather_type_300();
        chosen = choose(need_sight, refresh);
    }
    // Without a refresh, an empty choice is returned as is; a refresh with no target falls back to
    // settling home.
    if (!refresh || chosen != 0) return chosen;
    return settle_home();
}

}  // namespace

// a0 actor, a1 its brain, a2 non-zero: candidates must be in sight, a3 non-zero: refresh the
// goal and test reachability. v0 the chosen target or 0; the caller stores it.
GAME_FUNCTION(brain_pick_target) {
    Picker picker(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1));
    vexo::return_s32(ctx, static_cast<std::int32_t>(picker.pick(vexo::arg_u32(ctx, 2) != 0, vexo::arg_u32(ctx, 3) != 0)));
}

}  // namespace game
