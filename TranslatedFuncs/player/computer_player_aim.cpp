// The computer player's aim: the elevation toward the target point, the pitch of weapons that
// fire along an arc (from the projectile's speed and fall), and whether a shot along the arc would
// be stopped by the level on its way.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../routines/sweep_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

void store_s32(std::uint8_t* rdram, std::uint32_t at, std::int32_t value) {
    vexo::store_u32(rdram, at, static_cast<std::uint32_t>(value));
}

using math::Vec3;
using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;

// Kinds whose type record names a projectile key (an arcing weapon when the key is positive).
constexpr std::int32_t keyed_kinds[] = {5, 7, 18, 20};
// Offset of the s16 projectile key inside the record obj_type_info returns.
constexpr std::uint32_t type_info_key = 0x4;  // s16
// For this kind a height difference inside [raised_y_low, raised_y_high] is lowered by
// raised_y_drop before the elevation angle is taken.
constexpr std::int32_t kind_raised_aim = 19;
// This kind only accepts arcs whose q exceeds pitch_q_steep; any other arc gives a pitch of 0.
constexpr std::int32_t kind_steep_only = 18;

// The projectile block: chunk 1 a sorted key table, chunk 2 the 60-byte projectile records.
constexpr std::uint32_t projectile_block = 0x8014FC9C;  // word: address of the block
constexpr std::uint32_t key_chunk = 1;
constexpr std::uint32_t record_chunk = 2;
constexpr std::uint32_t chunk_count = 0x4;  // s32
constexpr std::uint32_t chunk_first = 0x8;  // first key / first record
constexpr std::uint32_t projectile_size = 60;
// The motion record holds u16 base/range pairs; the fall pair is at offset 0 and the speed pair at
// offset 4.
constexpr std::uint32_t projectile_motion = 0x30;  // word: address of the four u16 spreads
constexpr std::uint32_t motion_fall = 0x0;         // u16 base, u16 range
constexpr std::uint32_t motion_speed = 0x4;        // u16 base, u16 range
// Multiplies the fall drawn from the motion record before it enters the pitch formula.
constexpr std::uint32_t fall_scale = 0x80124EC4;   // f32

constexpr std::uint32_t pitch_raise = 0x800FCA70;        // f32: added to the height difference
constexpr std::uint32_t pitch_least_h = 0x800FCA74;      // f32
constexpr std::uint32_t pitch_d_factor = 0x800FCA78;     // f32
constexpr std::uint32_t pitch_b_factor = 0x800FCA7C;     // f32
constexpr std::uint32_t pitch_no_root = 0x800FCA80;      // f32: T2 when the discriminant is negative
constexpr std::uint32_t pitch_negative_t2 = 0x800FCA84;  // f32
constexpr std::uint32_t pitch_negative_t = 0x800FCA88;   // f32: the result for a negative time
constexpr std::uint32_t pitch_least_t = 0x800FCA90;      // f64
constexpr std::uint32_t pitch_q_limit = 0x800FCA98;      // f32
constexpr std::uint32_t pitch_q_steep = 0x800FCAA0;      // f64
constexpr std::uint32_t pitch_scale = 0x800FCAA8;        // f32

constexpr std::uint32_t raised_y_high = 0x800FCAAC;  // f32
constexpr std::uint32_t raised_y_low = 0x800FCAB0;   // f32
constexpr std::uint32_t raised_y_drop = 0x800FCAB4;  // f32
constexpr std::uint32_t level_y = 0x800FCAB8;        // f32: height used by every other kind
constexpr std::uint32_t elev_down = 0x800FCABC;      // f32: straight below
constexpr std::uint32_t elev_up = 0x800FCAC0;        // f32: straight above
constexpr std::uint32_t elev_scale = 0x800FCAC4;     // f32

constexpr std::uint32_t arc_across = 0x800FCAC8;     // f32
constexpr std::uint32_t arc_segments = 0x800FCACC;   // f32
constexpr std::uint32_t arc_fall_half = 0x800FCAD0;  // f32

// The result buffer passed to sweep_segment_once for each arc segment.
constexpr std::uint32_t arc_query = 0x80126E00;
// Hits of these kinds do not stop a shot.
constexpr std::int32_t passable_hit_a = 7;
constexpr std::int32_t passable_hit_b = 8;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

float call_f12(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, float x) {
    return math::call_f32(rdram, ctx, function, x);
}

// Packs base in the high half and range in the low half: base 30 and range 4 give 0x001E0004. The
// value comes back in float register 0.
float spread_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t pair) {
    const std::uint32_t packed =
        static_cast<std::uint32_t>(vexo::load_u16(rdram, pair)) << 16 | vexo::load_u16(rdram, pair + 2);
    abi::call(rdram, ctx, fx_rand_spread, {packed});
    return vexo::fpr_f32(ctx, 0);
}

// Only kinds 5, 7, 18 and 20 look up a key; any other kind, or a kind whose type info is 0, gives
// key 0.
std::int32_t projectile_key(std::uint8_t* rdram, MipsContext* ctx, std::int32_t kind) {
    for (const std::int32_t keyed : keyed_kinds) {
        if (kind != keyed) continue;
        const std::uint32_t info = abi::call(rdram, ctx, obj_type_info, {static_cast<std::uint32_t>(kind)});
        return info == 0 ? 0 : vexo::load_s16(rdram, info + type_info_key);
    }
    return 0;
}

// The projectile record of the key, 0 when the key is not listed.
std::uint32_t projectile_of(std::uint8_t* rdram, MipsContext* ctx, std::int32_t key) {
    // Without a projectile block no record can be found.
    const std::uint32_t block = load_u32(rdram, projectile_block);
    if (block == 0) return 0;
    const std::uint32_t keys = abi::call(rdram, ctx, chunk_ptr, {block, key_chunk});
    abi::StackFrame frame(ctx, 8);
    // Binary search of the sorted key table; on success the word written at the first out slot is
    // used as the record index.
    const std::uint32_t found = abi::call(rdram, ctx, util_bsearch_int,
                                          {keys + chunk_first, load_u32(rdram, keys + chunk_count),
                                           static_cast<std::uint32_t>(key), frame.at(0), frame.at(4)});
    if (found == 0) return 0;
    const std::uint32_t first = load_u32(rdram, frame.at(0));
    const std::uint32_t records = abi::call(rdram, ctx, chunk_ptr, {block, record_chunk});
    // Records start at chunk_first and are 60 bytes each, so index 3 lies at records + 8 + 180.
    return records + chunk_first + projectile_size * first;
}

// Also stores the distance from `from` to `to` in the record's target_dist. Every rejection
// returns 0, except a negative time, which returns pitch_negative_t.
float pitch(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::int32_t kind, std::int32_t key,
            std::uint32_t from, std::uint32_t to) {
    const std::uint32_t projectile = projectile_of(rdram, ctx, key);
    if (projectile == 0) return 0.0f;
    // A projectile record without its motion record gives no arc to aim along.
    const std::uint32_t motion = load_u32(rdram, projectile + projectile_motion);
    if (motion == 0) return 0.0f;
    // Speed comes from the speed pair and fall from the fall pair times fall_scale; a zero in
    // either rejects the arc.
    const float s = spread_of(rdram, ctx, motion + motion_speed);
    const float g = spread_of(rdram, ctx, motion + motion_fall) * f32(rdram, fall_scale);
    if (s == 0.0f || g == 0.0f) return 0.0f;

    const Vec3 p = math::load_vec3(rdram, from);
    const Vec3 t = math::load_vec3(rdram, to);
    const float dx = t.x - p.x, dy = t.y - p.y, dz = t.z - p.z;
    store_f32(rdram, record + objb::target_dist, math::call_sqrtf(rdram, ctx, (dx * dx + dy * dy) + dz * dz));
    const float v = dy + f32(rdram, pitch_raise);
    const float h = math::call_sqrtf(rdram, ctx, dx * dx + dz * dz);
    // A target almost straight above or below gives no usable arc.
    if (h < f32(rdram, pitch_least_h)) return 0.0f;

    const float k78 = f32(rdram, pitch_d_factor);
    const float b = (s * s + g * v) * f32(rdram, pitch_b_factor);
    // d is the discriminant of a quadratic in the squared flight time; the root taken is (-b -
    // sqrt(d)) / (2 g^2), and its square root is the time.
    const float d = b * b - ((k78 * k78) * (g * g)) * (v * v + h * h);
    const float t2 =
        d < 0.0f ? f32(rdram, pitch_no_root) : (-b - call_f12(rdram, ctx, math_fsqrt_safe, d)) / (2.0f * (g * g));
    const float time = t2 < 0.0f ? f32(rdram, pitch_negative_t2) : call_f12(rdram, ctx, math_fsqrt_safe, t2);
    if (time < 0.0f) return f32(rdram, pitch_negative_t);
    if (static_cast<double>(time) < load_f64(rdram, pitch_least_t)) return 0.0f;
    // q is the horizontal distance covered per unit time divided by the speed; its arc cosine,
    // scaled by pitch_scale, is the returned pitch.
    const float q = h / time / s;
    // q must lie strictly between 0 and pitch_q_limit before the arc cosine is taken.
    if (q <= 0.0f || q >= f32(rdram, pitch_q_limit)) return 0.0f;
    if (!(static_cast<double>(q) > load_f64(rdram, pitch_q_steep)) && kind == kind_steep_only) return 0.0f;
    return call_f12(rdram, ctx, math_facos, q) * f32(rdram, pitch_scale);
}

// Only kind 19 with a nonzero h keeps the height difference; any other case uses level_y. With h
// of 0, y is level_y, so straight down or up follows the sign of level_y.
float elevation(std::uint8_t* rdram, MipsContext* ctx, std::int32_t kind, float y, float h) {
    if (h != 0.0f && kind == kind_raised_aim) {
        if (f32(rdram, raised_y_low) <= y && y <= f32(rdram, raised_y_high)) y -= f32(rdram, raised_y_drop);
    } else {
        y = f32(rdram, level_y);
    }
    if (h == 0.0f) return f32(rdram, y < 0.0f ? elev_down : elev_up);
    // The arctangent takes y in float register 12 and h in float register 14, and its result is
    // read from float register 0.
    vexo::set_fpr_f32(ctx, 12, y);
    vexo::set_fpr_f32(ctx, 14, h);
    abi::call(rdram, ctx, math_fatan2, {});
    return vexo::fpr_f32(ctx, 0) * f32(rdram, elev_scale);
}

}  // namespace

// A change of kind clears aim_fresh, so the first update after a switch always computes.
GAME_FUNCTION(objb_aim_update) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t owner = load_u32(rdram, record + objb::owner);
    const std::int32_t kind = load_s32(rdram, owner + bigrec::cur_kind);
    if (kind != load_s32(rdram, record + objb::aim_kind)) {
        store_s32(rdram, record + objb::aim_fresh, 0);
        store_s32(rdram, record + objb::aim_kind, kind);
    }
    // A positive key means an arcing weapon that takes the pitch path; any other kind takes the
    // elevation path on every call and never sets aim_fresh.
    const std::int32_t key = projectile_key(rdram, ctx, kind);
    if (load_s32(rdram, record + objb::aim_fresh) != 0) {
        // An arc is computed on every second update; in between the pitch rests at 0.
        store_s32(rdram, record + objb::aim_fresh, 0);
        store_f32(rdram, record + objb::aim_pitch, 0.0f);
    } else {
        const Vec3 w = math::load_vec3(rdram, owner + bigrec::pos);
        const Vec3 t = math::load_vec3(rdram, record + objb::target_point);
        const float dx = t.x - w.x, dy = t.y - w.y, dz = t.z - w.z;
        // The distance is stored here for both paths; objb_aim_pitch stores it again from the same
        // two points.
        store_f32(rdram, record + objb::target_dist, math::call_sqrtf(rdram, ctx, (dx * dx + dy * dy) + dz * dz));
        const float h = math::call_sqrtf(rdram, ctx, dx * dx + dz * dz);
        if (key > 0) {
            // Setting aim_fresh makes the next update rest instead of computing. aim_elev is not
            // touched on this path and keeps its last value.
            store_s32(rdram, record + objb::aim_fresh, 1);
            store_s32(rdram, record + objb::ballistic_busy, 1);
            store_s32(rdram, record + objb::aim_word_284, 0);
            // The target point goes on the stack because objb_aim_pitch reads its fifth argument
            // from stack slot 0 as a pointer.
            abi::StackFrame frame(ctx, math::vec3_bytes);
            math::store_vec3(rdram, frame.at(0), t);
            abi::call(rdram, ctx, objb_aim_pitch,
                      {record, static_cast<std::uint32_t>(kind), static_cast<std::uint32_t>(key), owner + bigrec::pos,
                       frame.at(0)});
            store_f32(rdram, record + objb::aim_pitch, vexo::fpr_f32(ctx, 0));
        } else {
            store_f32(rdram, record + objb::aim_pitch, 0.0f);
            store_f32(rdram, record + objb::aim_elev, elevation(rdram, ctx, kind, dy, h));
        }
    }
    // The busy flag and word 284 are cleared on every exit, including right after the pitch path
    // set them.
    store_s32(rdram, record + objb::ballistic_busy, 0);
    store_s32(rdram, record + objb::aim_word_284, 0);
    // Both copies are refreshed on every call, from fresh or kept values alike.
    store_f32(rdram, record + objb::aim_elev_copy, f32(rdram, record + objb::aim_elev));
    store_f32(rdram, record + objb::aim_pitch_copy, f32(rdram, record + objb::aim_pitch));
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(objb_aim_pitch) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const auto kind = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const auto key = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const std::uint32_t from = vexo::arg_u32(ctx, 3);
    // The fifth argument arrives in the first stack argument slot.
    const std::uint32_t to = vexo::stack_arg_u32(rdram, ctx, 0);
    math::return_f32(ctx, pitch(rdram, ctx, record, kind, key, from, to));
}

// Steps the shot along its arc from the owner's position and returns 1 at the first segment the
// level blocks, and 0 otherwise, including when the distance or the step count is 0.
GAME_FUNCTION(objb_trajectory_blocked) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const float speed = math::float_arg(ctx, 1);
    const float fall = math::float_arg(ctx, 2);
    const float length = f32(rdram, record + objb::target_dist);
    if (length == 0.0f) return vexo::return_s32(ctx, 0);

    const std::uint32_t owner = load_u32(rdram, record + objb::owner);
    const Vec3 w = math::load_vec3(rdram, owner + bigrec::pos);
    const Vec3 t = math::load_vec3(rdram, record + objb::target_point);
    const float angle = f32(rdram, record + objb::shot_angle);
    // The horizontal velocity is the direction toward the target, scaled by arc_across over the
    // distance and by the forward speed.
    const float across = f32(rdram, arc_across) / length;
    const float forward = speed * math::call_cosf(rdram, ctx, angle);
    Vec3 velocity{across * (t.x - w.x) * forward, speed * math::call_sinf(rdram, ctx, angle),
                  across * (t.z - w.z) * forward};
    const Vec3 accel{0.0f, fall, 0.0f};

    // The span u is cut into n steps; with u of 0.5 and arc_segments of 20, n is 10 and dt is
    // 0.05. A u small enough to truncate to 0 steps reports unblocked.
    const float u = forward / length;
    if (u == 0.0f) return vexo::return_s32(ctx, 0);
    const auto n = static_cast<std::int32_t>(math::truncate_word(u * f32(rdram, arc_segments)));
    if (n == 0) return vexo::return_s32(ctx, 0);
    const float dt = u / static_cast<float>(n);
    const float half = f32(rdram, arc_fall_half);

    Vec3 p = w;
    float elapsed = dt;
    using math::bits;
    // j runs from 0 to n, so n + 1 segments are swept.
    for (std::int32_t j = 0; j <= n; ++j) {
        // Each segment adds half * dt^2 times the fall to y on top of the velocity step.
        const float fall_dt = half * (dt * dt);
        const Vec3 next{p.x + velocity.x * dt + fall_dt * accel.x, p.y + velocity.y * dt + fall_dt * accel.y,
                        p.z + velocity.z * dt + fall_dt * accel.z};
        const std::uint32_t hit =
            abi::call(rdram, ctx, sweep_segment_once,
                      {owner, bits(p.x), bits(p.y), bits(p.z), bits(next.x), bits(next.y), bits(next.z), arc_query});
        if (hit != 0) {
            const std::int32_t kind =
                load_s32(rdram, load_u32(rdram, sweep::result_pointer) + sweep::result::last_kind);
            // Hits of kinds 7 and 8 are ignored and the walk goes on; any other kind ends it as
            // blocked.
            if (kind != passable_hit_a && kind != passable_hit_b) return vexo::return_s32(ctx, 1);
        }
        // The game raises every component by the x acceleration, which is 0: the velocity stays.
        velocity.x += accel.x * elapsed;
        velocity.y += accel.x * elapsed;
        velocity.z += accel.x * elapsed;
        elapsed += dt;
        p = next;
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
