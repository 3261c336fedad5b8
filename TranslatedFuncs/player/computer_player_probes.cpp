// The computer player's sector probes: for eight horizontal directions around the owner, how far a
// straight probe runs before it hits the level and how far the owner can walk on ground that
// holds. A step function sweeps one sector per call; the engage handlers re-probe single sectors.

#include <algorithm>
#include <cmath>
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

// Writes the value's two's-complement bits as an unsigned word, so -1 is stored as 0xFFFFFFFF.
void store_s32(std::uint8_t* rdram, std::uint32_t at, std::int32_t value) {
    vexo::store_u32(rdram, at, static_cast<std::uint32_t>(value));
}

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;

// Sectors are numbered 0 to 7; each has one 12-byte direction vector in the table, which
// direction_of indexes as sector times 12 (sector 3 reads at the table plus 36).
constexpr std::int32_t sector_count = 8;
constexpr std::uint32_t sector_directions = 0x801098B0;  // f32 x, y, z per sector
constexpr std::uint32_t direction_size = 12;

// Query addresses passed to the sweep: the straight one for the level-hit probe, the ground one
// for the downward walk probes.
constexpr std::uint32_t straight_query = 0x80126E00;
constexpr std::uint32_t ground_query = 0x80127380;

constexpr std::uint32_t straight_start_raise = 0x800FCC40;  // f32
constexpr std::uint32_t straight_both_axes = 0x800FCC44;    // f32: factor on dx + dz
constexpr std::uint32_t walk_longest = 0x800FCC48;          // f32
constexpr std::uint32_t walk_step_scale = 0x800FCC4C;       // f32
constexpr std::uint32_t walk_step_extra = 0x800FCC50;       // f32: added to the step count
constexpr std::uint32_t walk_raise = 0x800FCC54;            // f32
constexpr std::uint32_t walk_probe_depth = 0x800FCC58;      // f32
constexpr std::uint32_t walk_least_ground = 0x800FCC5C;     // f32: margin under the probe end

constexpr std::uint32_t angle_offset = 0x800FCC60;   // f32
constexpr std::uint32_t angle_turn = 0x800FCC64;     // f32: an angle at or above it is brought down
constexpr std::uint32_t angle_turn_up = 0x800FCC68;  // f32: added to a negative angle
constexpr std::uint32_t angle_highest = 0x800FCC6C;  // f32
constexpr std::uint32_t angle_lowest = 0x800FCC70;   // f32
constexpr std::uint32_t angle_scale = 0x800FCC74;    // f32
constexpr std::uint32_t sector_span = 0x800FCC78;    // f32
constexpr std::uint32_t sector_last = 0x800FCC7C;    // f32: result for a value at or past the span

constexpr std::uint32_t initial_dist = 0x800FCC80;       // f32
constexpr std::uint32_t initial_probe_len = 0x800FCC84;  // f32

// Ground the owner cannot stand on.
constexpr std::int32_t surface_hole_a = 5;
constexpr std::int32_t surface_hole_b = 6;

math::Vec3 direction_of(const std::uint8_t* rdram, std::int32_t sector) {
    return math::load_vec3(rdram, sector_directions + direction_size * static_cast<std::uint32_t>(sector));
}

// Calls a function with the owner as its only argument and returns its float result from f0.
float owner_f0(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::uint32_t owner) {
    abi::call(rdram, ctx, function, {owner});
    return vexo::fpr_f32(ctx, 0);
}

// The owner's swept probe from one point to another; true on a hit.
bool probe(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t owner, math::Vec3 from, math::Vec3 to,
           std::uint32_t query) {
    // Each call overwrites f0, so each of the four owner values is read right after its own call,
    // before the next one is made.
    const float kind_b = owner_f0(rdram, ctx, obj_kind_value_b, owner);
    const float size = owner_f0(rdram, ctx, util_float_1362, owner);
    const float height = owner_f0(rdram, ctx, util_1361, owner);
    const float kind = owner_f0(rdram, ctx, obj_kind_value, owner);
    using math::bits;
    return abi::call(rdram, ctx, s0_float_1240,
                     {owner, bits(from.x), bits(from.y), bits(from.z), bits(to.x), bits(to.y), bits(to.z), query,
                      bits(kind_b), bits(size), bits(height), bits(kind)}) != 0;
}

// Pointer to the sweep's result record; its contact fields are only read after a probe has
// reported a hit.
std::uint32_t last_hit(const std::uint8_t* rdram) { return load_u32(rdram, sweep::result_pointer); }

// Each per-sector array holds one 4-byte entry per sector, so sector 2 of an array lies 8 bytes
// past its start.
std::uint32_t sector_field(std::uint32_t record, std::uint32_t array, std::int32_t sector) {
    return record + array + 4 * static_cast<std::uint32_t>(sector);
}

}  // namespace

// a0 record: does nothing for a null record or one without an owner; otherwise sets both distances
// of all eight sectors to the initial value, puts the sweep cursor back at sector 0, marks the
// reset done and sets the straight probe's length.
GAME_FUNCTION(objb_sector_reset) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    if (record == 0 || load_u32(rdram, record + objb::owner) == 0) return;
    const float initial = load_f32(rdram, initial_dist);
    for (std::int32_t d = 0; d < sector_count; ++d) {
        store_f32(rdram, sector_field(record, objb::sector_hit_dist, d), initial);
        store_f32(rdram, sector_field(record, objb::sector_free_dist, d), initial);
    }
    store_s32(rdram, record + objb::sector_cursor, 0);
    store_s32(rdram, record + objb::sector_reset_done, 1);
    store_f32(rdram, record + objb::sector_probe_len, load_f32(rdram, initial_probe_len));
}

// a0 owner, a1 sector: the record is found through the owner's ai field. The probe starts raised
// above the owner, but its end is not raised.
GAME_FUNCTION(objb_sector_probe_hit) {
    const std::uint32_t owner = vexo::arg_u32(ctx, 0);
    const auto sector = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::uint32_t record = load_u32(rdram, owner + bigrec::ai);
    const math::Vec3 p = math::load_vec3(rdram, owner + bigrec::pos);
    const math::Vec3 dir = direction_of(rdram, sector);
    const float length = load_f32(rdram, record + objb::sector_probe_len);
    const math::Vec3 start{p.x, p.y + load_f32(rdram, straight_start_raise), p.z};
    const math::Vec3 end{p.x + dir.x * length, p.y + dir.y * length, p.z + dir.z * length};
    const std::uint32_t field = sector_field(record, objb::sector_hit_dist, sector);
    // A miss stores the full probe length as the free distance.
    if (!probe(rdram, ctx, owner, start, end, straight_query)) {
        store_f32(rdram, field, length);
        return;
    }
    const math::Vec3 hit = math::load_vec3(rdram, last_hit(rdram) + sweep::result::last_contact);
    const float dx = std::fabs(hit.x - start.x);
    const float dz = std::fabs(hit.z - start.z);
    // The distance counts only horizontal offsets from the start. With both nonzero it is their
    // sum times the factor; with one nonzero it is that one; with both zero the sector keeps its
    // earlier value.
    if (dx != 0.0f && dz != 0.0f) {
        store_f32(rdram, field, (dx + dz) * load_f32(rdram, straight_both_axes));
    } else if (dx != 0.0f) {
        store_f32(rdram, field, dx);
    } else if (dz != 0.0f) {
        store_f32(rdram, field, dz);
    }
}

// a0 owner, a1 sector: the distance is first set to the longest value, and it stays there when the
// owner's reach exceeds that value or when every step finds ground.
GAME_FUNCTION(objb_sector_probe_walk) {
    const std::uint32_t owner = vexo::arg_u32(ctx, 0);
    const auto sector = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::uint32_t record = load_u32(rdram, owner + bigrec::ai);
    const std::uint32_t field = sector_field(record, objb::sector_free_dist, sector);
    const float longest = load_f32(rdram, walk_longest);
    store_f32(rdram, field, longest);
    const float reach = owner_f0(rdram, ctx, obj_kind_value_b, owner);
    if (reach > longest) return;
    const float step_length = reach * load_f32(rdram, walk_step_scale);
    const math::Vec3 dir = direction_of(rdram, sector);
    const float step_x = dir.x * step_length;
    const float step_z = dir.z * step_length;
    // Step count: the extra plus the longest value divided by the step length, truncated; for
    // example a step length of 4 and a longest value of 20 give 5 plus the extra before
    // truncation.
    const auto steps =
        static_cast<std::int32_t>(math::truncate_word(load_f32(rdram, walk_step_extra) + longest / step_length));
    math::Vec3 p = math::load_vec3(rdram, owner + bigrec::pos);
    p.y += load_f32(rdram, walk_raise);
    for (std::int32_t i = 0; i < steps; ++i) {
        p.x += step_x;
        p.z += step_z;
        const math::Vec3 end{p.x, p.y - load_f32(rdram, walk_probe_depth), p.z};
        // Each step moves only horizontally and then probes straight down by the probe depth from
        // the raised height.
        bool clear = probe(rdram, ctx, owner, p, end, ground_query);
        if (clear) {
            const std::uint32_t hit = last_hit(rdram);
            const std::int32_t surface = load_s32(rdram, hit + sweep::result::last_kind);
            const float ground = load_f32(rdram, hit + sweep::result::last_contact + 4);
            // Ground holds only where the probe hit, the surface is neither hole kind, and the
            // contact lies above the probe end less the margin.
            clear = surface != surface_hole_a && surface != surface_hole_b &&
                    end.y - load_f32(rdram, walk_least_ground) < ground;
        }
        if (!clear) {
            // The first failing step i stores (i - 1) times the reach, never less than zero: a
            // failure at step 0 or 1 gives 0, one at step 3 gives twice the reach. It is counted
            // in reach, not in step length.
            store_f32(rdram, field, static_cast<float>(std::max(i - 1, 0)) * reach);
            return;
        }
    }
}

// a0 record: each call probes the sector under the cursor and returns 0. Once all eight are done,
// the next call resets the cursor and returns 1 without probing, so a full sweep takes nine calls.
// A null record or a record without an owner also gives 1.
GAME_FUNCTION(objb_step_sector_sweep) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    if (record == 0) return vexo::return_s32(ctx, 1);
    const std::uint32_t owner = load_u32(rdram, record + objb::owner);
    if (owner == 0) return vexo::return_s32(ctx, 1);
    const std::int32_t cursor = load_s32(rdram, record + objb::sector_cursor);
    if (cursor > sector_count - 1) {
        store_s32(rdram, record + objb::sector_cursor, 0);
        return vexo::return_s32(ctx, 1);
    }
    abi::call(rdram, ctx, objb_sector_probe_hit, {owner, static_cast<std::uint32_t>(cursor)});
    abi::call(rdram, ctx, objb_sector_probe_walk, {owner, static_cast<std::uint32_t>(cursor)});
    store_s32(rdram, record + objb::sector_cursor, cursor + 1);
    vexo::return_s32(ctx, 0);
}

// Takes the angle from f12 rather than from an argument register.
GAME_FUNCTION(objb_angle_to_sector) {
    float a = vexo::fpr_f32(ctx, 12) + load_f32(rdram, angle_offset);
    const float turn = load_f32(rdram, angle_turn);
    // Brought into range by repeated steps: the turn is subtracted while the angle is at or above
    // it, and the turn-up value is added while it is negative. Only then is the angle clamped.
    if (a >= turn) {
        while (a >= turn) a -= turn;
    }
    if (a < 0.0f) {
        const float turn_up = load_f32(rdram, angle_turn_up);
        while (a < 0.0f) a += turn_up;
    }
    if (a > load_f32(rdram, angle_highest)) a = load_f32(rdram, angle_highest);
    if (a < load_f32(rdram, angle_lowest)) a = load_f32(rdram, angle_lowest);
    const float span = load_f32(rdram, sector_span);
    // Past the span, the result is the last-sector value rather than the span itself. The result
    // is then truncated to a whole number.
    float g = (a * load_f32(rdram, angle_scale)) * span;
    if (g < 0.0f) g = 0.0f;
    if (g >= span) g = load_f32(rdram, sector_last);
    vexo::return_s32(ctx, static_cast<std::int32_t>(math::truncate_word(g)));
}

// Next sector with wraparound: 7 gives 0.
GAME_FUNCTION(objb_sector_next) {
    const std::int32_t next = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0)) + 1;
    vexo::return_s32(ctx, next == sector_count ? 0 : next);
}

// Previous sector with wraparound: 0 gives 7.
GAME_FUNCTION(objb_sector_prev) {
    const auto sector = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    vexo::return_s32(ctx, sector == 0 ? sector_count - 1 : sector - 1);
}

}  // namespace game
