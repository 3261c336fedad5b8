// The computer player's weapon choice: every kind the owner carries is scored from its table
// entry, the owner's count of it, the target's distance and height (and for one class the owner's
// health), and the owner is asked to take the best one unless its current kind scores nearly as
// well.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/small_table_records.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

// Stores the signed value as its unsigned bit pattern through the 32-bit store.
void store_s32(std::uint8_t* rdram, std::uint32_t at, std::int32_t value) {
    vexo::store_u32(rdram, at, static_cast<std::uint32_t>(value));
}

using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s32;
using vexo::load_u32;

// Fields of a kind's 20-byte entry.
constexpr std::uint32_t entry_base_score = 0x00;    // f32: 0 = never chosen
constexpr std::uint32_t entry_steep_factor = 0x04;  // f32
constexpr std::uint32_t entry_near_limit = 0x08;    // f32
constexpr std::uint32_t entry_far_limit = 0x0C;     // f32
// At 0x12. The halfword at 0x10 is not read here.
constexpr std::uint32_t entry_least_count = 0x12;   // s16

// One word per kind, indexed as 4 * kind.
constexpr std::uint32_t kind_classes = 0x800F34D0;  // s32 per kind
constexpr std::int32_t class_usable_a = 1;          // classes 1 and 2 stay usable while kind_time runs
constexpr std::int32_t class_usable_b = 2;
constexpr std::int32_t class_by_health = 7;

constexpr std::uint32_t ratio_uncounted = 0x800FCB70;  // f32: count ratio of a kind without a count
constexpr std::uint32_t health_scale = 0x800FCB78;     // f64
constexpr std::uint32_t health_factor = 0x800FCB80;    // f32
constexpr std::uint32_t health_result = 0x800FCB88;    // f64
constexpr std::uint32_t health_cap = 0x800FCB90;       // f32
constexpr std::uint32_t near_scale = 0x800FCB94;       // f32
constexpr std::uint32_t near_cut = 0x800FCB98;         // f32
constexpr std::uint32_t near_full = 0x800FCB9C;        // f32

// Kind 21's factor over the time since it was taken (positive) or left (negative).
constexpr std::int32_t kind_timed = 21;
constexpr std::uint32_t timed_other = 0x800FCBA0;            // f32
constexpr std::uint32_t timed_long_held = 0x800FCBA4;        // f32
constexpr std::uint32_t timed_fresh = 0x800FCBA8;            // f32
constexpr std::uint32_t timed_left_recent = 0x800FCBAC;      // f32
constexpr std::uint32_t timed_left_early = 0x800FCBB0;       // f32
constexpr std::uint32_t timed_left = 0x800FCBB4;             // f32
constexpr std::uint32_t timed_low_skill = 0x800FCBB8;        // f64
constexpr std::uint32_t timed_low_skill_scale = 0x800FCBC0;  // f64

constexpr std::uint32_t steep_least_dy2 = 0x800FCBC8;  // f32
constexpr std::uint32_t steep_slope = 0x800FCBD0;      // f64
constexpr std::uint32_t ratio_unscored = 0x800FCBD8;   // f32: ratio when the current kind scores 0
constexpr std::uint32_t keep_ratio = 0x800FCBE0;       // f64: at or below it the current kind is kept

constexpr std::int32_t no_kind = -1;
constexpr std::int32_t no_count = -1;
// Written to the record's trigger_pause only when the chosen kind differs from the owner's current
// kind.
constexpr std::int32_t pause_not_loaded = -2;

// Calls a game function through the ABI and reads the returned word as signed.
std::int32_t call_s32(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function,
                      std::initializer_list<std::uint32_t> args) {
    return static_cast<std::int32_t>(abi::call(rdram, ctx, function, args));
}

// A count of no_count (-1) returns the constant at once, with neither lookup made. Otherwise the
// kind's sort byte selects the owner's cap for that sort. For example, a count of 3 under a cap of
// 12 gives 0.25.
float count_ratio(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t owner, std::int32_t kind, std::int32_t count) {
    if (count == no_count) return load_f32(rdram, ratio_uncounted);
    const std::int32_t sort = call_s32(rdram, ctx, obj_type_kind_byte, {owner, static_cast<std::uint32_t>(kind)});
    const std::int32_t cap = call_s32(rdram, ctx, rec_kind_cap, {owner, static_cast<std::uint32_t>(sort), 0});
    // A cap of 0 divides to an infinite ratio, as the game's float division does.
    return static_cast<float>(count) / static_cast<float>(cap);
}

// The stored value is shifted right by 8 first, so a value of 1280 is a health of 5. A scaled,
// truncated health below 1 gives 0. Any other result is 0 when not positive and is clamped down to
// health_cap from above.
float health_factor_of(const std::uint8_t* rdram, std::uint32_t owner) {
    const std::int32_t health = load_s32(rdram, owner + bigrec::value) >> 8;
    const auto v = static_cast<std::int32_t>(math::truncate_word(load_f64(rdram, health_scale) * health));
    if (v < 1) return 0.0f;
    float f =
        static_cast<float>(load_f64(rdram, health_result) * (static_cast<float>(v) * load_f32(rdram, health_factor)));
    if (f <= 0.0f) return 0.0f;
    if (f >= load_f32(rdram, health_cap)) f = load_f32(rdram, health_cap);
    return f;
}

// The caller uses this only when the target is nearer than near_limit. With x the scaled
// shortfall, the factor is near_full at or below 0, near_full - x below near_cut, and 0 from
// near_cut on.
float range_factor(const std::uint8_t* rdram, float near_limit, float dist) {
    const float x = (near_limit - dist) * load_f32(rdram, near_scale);
    const float full = load_f32(rdram, near_full);
    if (x <= 0.0f) return full;
    if (x < load_f32(rdram, near_cut)) return full - x;
    return 0.0f;
}

// The tests run in order, so the timed_fresh ranges win over the later ones. These are held at or
// past timed_long_held, or in [timed_left_recent, 0). Next, [timed_left_early, timed_left_recent)
// gives timed_left. Every other time gives timed_other.
float timed_factor(const std::uint8_t* rdram, float held) {
    const float left_recent = load_f32(rdram, timed_left_recent);
    if (held >= load_f32(rdram, timed_long_held) || (left_recent <= held && held < 0.0f))
        return load_f32(rdram, timed_fresh);
    if (load_f32(rdram, timed_left_early) <= held && held < left_recent) return load_f32(rdram, timed_left);
    return load_f32(rdram, timed_other);
}

}  // namespace

// a0 computer player record, a1 kind, a2 target distance as a float, a3 steep flag. The f32 score
// is returned in the float result register, and 0 means the kind is not usable now.
GAME_FUNCTION(objb_weapon_score) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const auto kind = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const float dist = math::float_arg(ctx, 2);
    const bool steep = vexo::arg_u32(ctx, 3) != 0;
    const std::uint32_t owner = load_u32(rdram, record + objb::owner);
    const std::uint32_t entry = abi::call(rdram, ctx, table20c_entry, {static_cast<std::uint32_t>(kind)});

    const float base = load_f32(rdram, entry + entry_base_score);
    const std::int32_t cls = load_s32(rdram, kind_classes + 4 * static_cast<std::uint32_t>(kind));
    const std::int32_t count = call_s32(rdram, ctx, obj_type_short, {owner, static_cast<std::uint32_t>(kind)});
    const bool carried = vexo::load_u8(rdram, owner + bigrec::owned + static_cast<std::uint32_t>(kind)) != 0;
    // A count of 0 or below, including no_count, passes this test. A count of exactly 0 is still
    // rejected on the next line.
    const bool enough = count < 1 || count >= vexo::load_s16(rdram, entry + entry_least_count);
    if (count == 0 || !carried || base == 0.0f || !enough) return math::return_f32(ctx, 0.0f);
    // While the owner's kind_time is positive, only kinds of class 1 or 2 can score.
    if (load_f32(rdram, owner + bigrec::kind_time) > 0.0f && cls != class_usable_a && cls != class_usable_b)
        return math::return_f32(ctx, 0.0f);

    // The ratio's lookups are called even for class 7, whose score ignores the result.
    const float ratio = count_ratio(rdram, ctx, owner, kind, count);
    const float factor = cls == class_by_health ? health_factor_of(rdram, owner) : ratio;
    float score = factor * base;
    // A negative distance skips the far, near and steep adjustments altogether.
    if (dist >= 0.0f) {
        if (dist > load_f32(rdram, entry + entry_far_limit)) {
            score = 0.0f;
        } else {
            const float near_limit = load_f32(rdram, entry + entry_near_limit);
            if (near_limit > dist) score = score * range_factor(rdram, near_limit, dist);
        }
        // The steep factor is applied after the range tests, so a score zeroed by the far limit
        // stays 0.
        if (steep) score = score * load_f32(rdram, entry + entry_steep_factor);
    }
    if (kind == kind_timed) {
        const float v = timed_factor(rdram, load_f32(rdram, record + objb::kind21_time));
        // At or below the low-skill threshold, the score is scaled in double precision and rounded
        // back to float before the timed factor multiplies it.
        if (load_f64(rdram, timed_low_skill) >= load_f32(rdram, record + objb::skill))
            score = static_cast<float>(load_f64(rdram, timed_low_skill_scale) * score);
        score = score * v;
    }
    math::return_f32(ctx, score);
}

// a0 computer player record. With no target the current kind is kept. The choice always goes to
// the owner's restored_type, and the call returns 1.
GAME_FUNCTION(objb_step_choose_weapon) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t owner = load_u32(rdram, record + objb::owner);
    const std::int32_t cur = load_s32(rdram, owner + bigrec::cur_kind);
    const std::uint32_t target = load_u32(rdram, record + objb::target);
    std::int32_t choice = cur;
    if (target != 0) {
        const std::uint32_t at = owner + bigrec::pos;
        const std::uint32_t to = target + bigrec::pos;
        // The distance is read back from the float result register.
        abi::call(rdram, ctx, math_vec3_dist, {at, to});
        const float dist = vexo::fpr_f32(ctx, 0);
        const math::Vec3 p = math::load_vec3(rdram, at);
        const math::Vec3 q = math::load_vec3(rdram, to);
        const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
        const float dxz2 = dx * dx + dz * dz;
        const float dy2 = dy * dy;
        // Steep means the squared height difference is at least the minimum and at least
        // steep_slope times the squared horizontal distance.
        const bool steep = dy2 >= load_f32(rdram, steep_least_dy2) && load_f64(rdram, steep_slope) * dxz2 <= dy2;

        // Only scores above 0 are taken, so best stays no_kind when every kind scores 0.
        std::int32_t best = no_kind;
        float best_score = 0.0f;
        float cur_score = 0.0f;
        // Each kind is scored through objb_weapon_score via the ABI, with the result read from the
        // float result register.
        for (std::int32_t kind = 0; kind < static_cast<std::int32_t>(small_tables::type_ids); ++kind) {
            abi::call(rdram, ctx, objb_weapon_score,
                      {record, static_cast<std::uint32_t>(kind), math::bits(dist), steep ? 1u : 0u});
            const float s = vexo::fpr_f32(ctx, 0);
            // cur_score stays 0 when the current kind is no_kind or lies outside the loop's range.
            if (kind == cur) cur_score = s;
            // Among equal scores the later, higher kind wins.
            if (s > 0.0f && (best == no_kind || s >= best_score)) {
                best = kind;
                best_score = s;
            }
        }
        // When nothing scored, the owner's default enabled id is used instead.
        if (best == no_kind) best = call_s32(rdram, ctx, obj_default_enabled_id, {owner});
        if (cur != no_kind && cur != best) {
            // For example, a best of 3 over a current 2 gives 1.5, and the current kind is kept
            // when keep_ratio is at least 1.5. A current kind scoring 0 uses ratio_unscored
            // instead.
            const float ratio = cur_score > 0.0f ? best_score / cur_score : load_f32(rdram, ratio_unscored);
            if (load_f64(rdram, keep_ratio) >= ratio) best = cur;
        }
        choice = best;
    }
    store_s32(rdram, owner + bigrec::restored_type, choice);
    // The pause trigger is only set here, never cleared.
    if (choice != load_s32(rdram, owner + bigrec::cur_kind))
        store_s32(rdram, record + objb::trigger_pause, pause_not_loaded);
    vexo::return_s32(ctx, 1);
}

}  // namespace game
