// Target acquisition: the candidate whose aim point lies closest to the player's forward
// direction inside the kind's cone, among the world's objects (one player) or the other
// players (multiplayer), or for kind 25 among the short world list; with the class rules
// and line checks that decide whether a candidate may be aimed at.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../routines/sweep_records.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/type_descriptors.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;

constexpr std::uint32_t mode_word = game_state::state_mode;
constexpr std::uint32_t world_record = 0x8013DC70;
constexpr std::uint32_t object_table = 0x8013E8C0;
constexpr std::uint32_t object_count = 0x8013EAC0;
constexpr std::uint32_t world_list = 0x8015ADD4;
constexpr std::uint32_t world_list_count = 0x8015ADF4;
constexpr std::uint32_t world_list_kind = 4;  // the world record's first word enabling the kind-25 search
constexpr std::uint32_t line_result = 0x80127180;
constexpr std::uint32_t world_list_result = 0x80126E00;

constexpr std::uint32_t cone_scale = 0x800FD9E0;        // f64
constexpr std::uint32_t world_cone_scale = 0x800FD9C8;  // f64
constexpr std::uint32_t identity_w = 0x800FD9DC;
constexpr std::uint32_t cone_forward_length = 0x800FD9E8;
constexpr std::uint32_t world_forward_length = 0x800FD9D0;
constexpr std::uint32_t actor_height_plain = 0x800FD9F8;
constexpr std::uint32_t actor_height_raised = 0x800FD9FC;
constexpr std::uint32_t actor_height_202 = 0x800FDA00;
constexpr std::uint32_t player_height_raised = 0x800FD9EC;
constexpr std::uint32_t player_height_plain = 0x800FD9F0;
constexpr std::uint32_t object_score_length = 0x800FDA04;
constexpr std::uint32_t player_score_length = 0x800FD9F4;
constexpr std::uint32_t aim_direction_length = 0x800FDA08;
constexpr std::uint32_t world_score_length = 0x800FD9D4;
constexpr std::uint32_t world_start_height = 0x800FD9D8;
constexpr std::uint32_t world_farthest_squared = 0x8010A9C0;

// Candidates (objects and player records share these fields).
constexpr std::uint32_t type_class = 0x00;       // word of the type record
constexpr std::uint32_t type_flags = 0x18;       // word of the type record
constexpr std::uint32_t aimable = 0x184;         // s32
constexpr std::uint32_t state_code = 0x1B4;      // u8
constexpr std::uint32_t type_id = 0xF8;          // u16
constexpr std::uint32_t alt_aim_point = 0x258;   // f32 x, y, z
constexpr std::uint32_t descriptor_cone = 0x24;  // f32, of the kind descriptor
constexpr std::uint32_t sel_team = 0x1B;         // u8, of the selection record

constexpr std::uint32_t player_like = 0x300000;
constexpr std::uint32_t class_actor = 1;
constexpr std::uint32_t class_plain = 4;
constexpr std::uint32_t class_player = 11;
constexpr std::int32_t kind_none = -1;
constexpr std::int32_t kind_world_list = 25;
constexpr std::uint16_t wall_type = 52;

bool cone_kind(std::int32_t kind) { return kind >= 21 && kind <= 23; }

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

std::uint32_t class_of(const std::uint8_t* rdram, std::uint32_t object) {
    return load_u32(rdram, load_u32(rdram, object + bigrec::type_rec) + type_class);
}

float cone_angle(const std::uint8_t* rdram, std::int32_t kind) {
    if (kind == kind_none) return 0.0f;
    return f32(rdram, load_u32(rdram, type_desc::descriptor_slot(static_cast<std::uint32_t>(kind))) + descriptor_cone);
}

float f0_of(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::uint32_t object) {
    abi::call(rdram, ctx, function, {object});
    return vexo::fpr_f32(ctx, 0);
}

// d = to - from, scaled to `length` unless it has none.
Vec3 direction(std::uint8_t* rdram, MipsContext* ctx, Vec3 from, Vec3 to, float length) {
    Vec3 d{to.x - from.x, to.y - from.y, to.z - from.z};
    const float size = math::call_sqrtf(rdram, ctx, d.x * d.x + d.y * d.y + d.z * d.z);
    if (size != 0.0f) {
        const float scale = length / size;
        d = {d.x * scale, d.y * scale, d.z * scale};
    }
    return d;
}

float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 forward_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, float length) {
    abi::StackFrame frame(ctx, math::vec3_bytes);
    abi::call(rdram, ctx, obj_rotate_offset, {frame.at(0), player, 0, 0, math::bits(length)});
    return math::load_vec3(rdram, frame.at(0));
}

// One segment sweep from a to b; the number of hits (0 or 1).
std::uint32_t sweep_line(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mover, Vec3 a, Vec3 b,
                         std::uint32_t result) {
    return abi::call(rdram, ctx, sweep_segment_once,
                     {mover, math::bits(a.x), math::bits(a.y), math::bits(a.z), math::bits(b.x), math::bits(b.y),
                      math::bits(b.z), result});
}

std::uint32_t hit_object(const std::uint8_t* rdram) {
    return load_u32(rdram, load_u32(rdram, sweep::result_pointer) + sweep::result::object);
}


// The best candidate of a search so far. A candidate replaces it only with a strictly
// greater score, so of equal scores the earlier one stays.
struct Best {
    float score;
    std::uint32_t target = 0;
    Vec3 aim{0.0f, 0.0f, 0.0f};
};

std::uint32_t eligible(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t candidate,
                       Vec3 eye, Vec3 aim) {
    abi::StackFrame frame(ctx, 2 * math::vec3_bytes);
    math::store_vec3(rdram, frame.at(0), eye);
    math::store_vec3(rdram, frame.at(math::vec3_bytes), aim);
    return abi::call(rdram, ctx, target_check_eligible, {player, candidate, frame.at(0), frame.at(math::vec3_bytes)});
}

// The aim point of an object of the global table, or false when its class is not aimed at.
bool object_aim_point(std::uint8_t* rdram, MipsContext* ctx, std::int32_t kind, std::uint32_t c, Vec3& aim) {
    if (cone_kind(kind)) {
        aim = math::load_vec3(rdram, c + alt_aim_point);
        return true;
    }
    const std::uint32_t n = class_of(rdram, c);
    float factor = 1.0f;
    if (n == class_actor) {
        const std::uint16_t id = vexo::load_u16(rdram, c + type_id);
        if (id == 300) return false;
        const std::uint32_t g = abi::call(rdram, ctx, actor_helper_a, {c, c + bigrec::obj_state});
        const std::uint8_t code = vexo::load_u8(rdram, c + state_code);
        if (g != 2 && id == 202) factor = f32(rdram, actor_height_202);
        else if (code == (g == 2 ? 10 : 13)) factor = f32(rdram, actor_height_raised);
        else factor = f32(rdram, actor_height_plain);
    } else if ((load_u32(rdram, c + bigrec::obj_flags) & player_like) != 0) {
        factor = load_s32(rdram, c + bigrec::second_factor) != 0 ? f32(rdram, actor_height_raised)
                                                                 : f32(rdram, actor_height_plain);
    } else if (n != class_plain) {
        return false;
    }
    aim = math::load_vec3(rdram, c + bigrec::pos);
    aim.y += f32(rdram, c + bigrec::height_offset);
    aim.y += f0_of(rdram, ctx, util_1361, c) * factor;
    return true;
}

Vec3 player_aim_point(std::uint8_t* rdram, MipsContext* ctx, std::int32_t kind, std::uint32_t g) {
    if (cone_kind(kind)) return math::load_vec3(rdram, g + alt_aim_point);
    const float factor = load_s32(rdram, g + bigrec::second_factor) != 0 ? f32(rdram, player_height_raised)
                                                                         : f32(rdram, player_height_plain);
    Vec3 aim = math::load_vec3(rdram, g + bigrec::pos);
    aim.y = aim.y + f32(rdram, g + bigrec::height_offset) + f0_of(rdram, ctx, util_1361, g) * factor;
    return aim;
}

std::uint8_t team_of(const std::uint8_t* rdram, std::uint32_t record) {
    return vexo::load_u8(rdram, load_u32(rdram, record + bigrec::sel) + sel_team);
}

}  // namespace

// a0 result quaternion, a1 player record P, a2 target word, a3 aim point: the cone search.
GAME_FUNCTION(target_search_cone) {
    const std::uint32_t quat_out = vexo::arg_u32(ctx, 0);
    const std::uint32_t player = vexo::arg_u32(ctx, 1);
    const std::uint32_t target_out = vexo::arg_u32(ctx, 2);
    const std::uint32_t aim_out = vexo::arg_u32(ctx, 3);
    const std::int32_t kind = load_s32(rdram, player + bigrec::cur_kind);

    const float angle = cone_angle(rdram, kind);
    Best best{math::call_cosf(rdram, ctx,
                              static_cast<float>(static_cast<double>(angle) * vexo::load_f64(rdram, cone_scale)))};
    Vec3 eye{};
    if (angle != 0.0f) {
        const Vec3 forward = forward_of(rdram, ctx, player, f32(rdram, cone_forward_length));
        eye = math::load_vec3(rdram, player + bigrec::pos);
        eye.y += f0_of(rdram, ctx, bigrec_type_scaled_f8_b, player);

        auto consider = [&](std::uint32_t candidate, Vec3 aim, float length) {
            const float score = dot(direction(rdram, ctx, eye, aim, length), forward);
            if (score > best.score && eligible(rdram, ctx, player, candidate, eye, aim) == 1) {
                best.score = score;
                best.target = candidate;
                best.aim = aim;
            }
        };
        if (load_s32(rdram, mode_word) == 0) {
            const std::int32_t count = load_s32(rdram, object_count);
            for (std::int32_t i = 0; i < count; ++i) {
                const std::uint32_t c = load_u32(rdram, object_table + 4 * static_cast<std::uint32_t>(i));
                Vec3 aim{};
                if (!object_aim_point(rdram, ctx, kind, c, aim)) continue;
                consider(c, aim, f32(rdram, object_score_length));
            }
        } else {
            for (std::uint32_t g = load_u32(rdram, bigrec::list_head); g != 0;
                 g = load_u32(rdram, g + bigrec::next_player)) {
                if (g == player) continue;
                if (f32(rdram, g + bigrec::glow_time) > 0.0f || team_of(rdram, g) == team_of(rdram, player)) continue;
                consider(g, player_aim_point(rdram, ctx, kind, g), f32(rdram, player_score_length));
            }
        }
    }

    vexo::store_u32(rdram, target_out, best.target);
    math::store_vec3(rdram, aim_out, best.aim);
    if (best.target != 0) {
        abi::StackFrame frame(ctx, math::vec3_bytes);
        math::store_vec3(rdram, frame.at(0), direction(rdram, ctx, eye, best.aim, f32(rdram, aim_direction_length)));
        abi::call(rdram, ctx, math_quat_from_dir, {quat_out, frame.at(0)});
    } else {
        vexo::store_f32(rdram, quat_out, 0.0f);
        vexo::store_f32(rdram, quat_out + 4, 0.0f);
        vexo::store_f32(rdram, quat_out + 8, 0.0f);
        vexo::store_f32(rdram, quat_out + 12, f32(rdram, identity_w));
    }
}

// a0 player record P, a1 target word, a2 aim point: kind 25's search over the world list.
GAME_FUNCTION(target_search_world_list) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t target_out = vexo::arg_u32(ctx, 1);
    const std::uint32_t aim_out = vexo::arg_u32(ctx, 2);
    const std::int32_t kind = load_s32(rdram, player + bigrec::cur_kind);

    Best best{math::call_cosf(
        rdram, ctx,
        static_cast<float>(static_cast<double>(cone_angle(rdram, kind)) * vexo::load_f64(rdram, world_cone_scale)))};
    const Vec3 forward = forward_of(rdram, ctx, player, f32(rdram, world_forward_length));
    Vec3 eye = math::load_vec3(rdram, player + bigrec::pos);
    eye.y += f0_of(rdram, ctx, obj_type_scaled_f8, player);

    if (kind == kind_world_list && load_u32(rdram, world_record) == world_list_kind) {
        const std::int32_t count = load_s32(rdram, world_list_count);
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint32_t x = load_u32(rdram, world_list + 4 * static_cast<std::uint32_t>(i));
            const Vec3 at = math::load_vec3(rdram, x + bigrec::pos);
            const Vec3 d{at.x - eye.x, at.y - eye.y, at.z - eye.z};
            const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
            const float score = dot(direction(rdram, ctx, eye, at, f32(rdram, world_score_length)), forward);

            Vec3 start = math::load_vec3(rdram, player + bigrec::pos);
            start.y += f0_of(rdram, ctx, util_1361, player) * f32(rdram, world_start_height);
            const std::uint32_t hits = sweep_line(rdram, ctx, player, start, at, world_list_result);
            if (!(score > best.score)) continue;
            // A wall of type 52 does not hide what lies behind it. A hit on level geometry
            // names no object: that hides, and no object is read through the empty word.
            bool visible = hits == 0;
            if (!visible) {
                const std::uint32_t wall = load_u32(rdram, sweep::default_result + sweep::result::object);
                visible = wall != 0 && abi::call(rdram, ctx, obj_kind_halfword, {wall}) == wall_type;
            }
            if (visible && !(squared > f32(rdram, world_farthest_squared))) {
                best.score = score;
                best.target = x;
                best.aim = at;
            }
        }
    }
    vexo::store_u32(rdram, target_out, best.target);
    math::store_vec3(rdram, aim_out, best.aim);
}

// a0 player record P, a1 candidate C, a2 eye point, a3 C's aim point -> v0 1 when C may be
// aimed at.
GAME_FUNCTION(target_check_eligible) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t c = vexo::arg_u32(ctx, 1);
    const Vec3 eye = math::load_vec3(rdram, vexo::arg_u32(ctx, 2));
    const Vec3 aim = math::load_vec3(rdram, vexo::arg_u32(ctx, 3));
    const std::int32_t kind = load_s32(rdram, player + bigrec::cur_kind);
    const std::uint32_t n = class_of(rdram, c);
    const std::uint32_t flags = load_u32(rdram, load_u32(rdram, c + bigrec::type_rec) + type_flags);
    const std::uint8_t code = vexo::load_u8(rdram, c + state_code);
    const bool single = load_s32(rdram, mode_word) == 0;
    const bool may_aim = load_s32(rdram, c + aimable) != 0;

    auto answer = [&](bool yes) { vexo::return_s32(ctx, yes ? 1 : 0); };
    // The line from the player's eye to the aim point must end at the candidate.
    auto forward_line = [&] {
        sweep_line(rdram, ctx, player, eye, aim, line_result);
        answer(hit_object(rdram) == c);
    };
    // The line from the candidate back to the eye may end at the player, or, while a
    // target is locked, at nothing or at an object of the mode's player class.
    auto reverse_line = [&] {
        if (!may_aim) return answer(false);
        sweep_line(rdram, ctx, c, aim, eye, line_result);
        const std::uint32_t h = hit_object(rdram);
        if (h == player) return answer(true);
        if (load_u32(rdram, player + bigrec::word_ef0) == 0) return answer(false);
        if (h == 0) return answer(true);
        answer(class_of(rdram, h) == (single ? class_actor : class_player));
    };

    if (kind == kind_world_list) return answer(true);
    if (cone_kind(kind)) {
        if ((load_u32(rdram, c + bigrec::obj_flags) & player_like) != 0) {
            if ((flags & 0x20) == 0 || code == 33 || code == 18) return answer(false);
            return reverse_line();
        }
        if (n == class_actor) {
            if ((flags & (0x2000 | 0x400)) == 0 || code == 33 || code == 53 || code == 62 ||
                vexo::load_u16(rdram, c + type_id) == 304)
                return answer(false);
            return reverse_line();
        }
    }
    switch (n) {
    case class_plain:
        if (!may_aim) return answer(false);
        return forward_line();
    case class_player: {
        const bool v = code != 33 && code != 18 && may_aim;
        if (single || !v) return answer(v);
        return forward_line();
    }
    case class_actor: {
        if (code == 62 || code == 53) return answer(false);
        if (single) {
            const std::uint32_t g = abi::call(rdram, ctx, actor_helper_a, {c, c + bigrec::obj_state});
            if (g == 9 || g == 10 || g == 11 || g == 13 || g == 15) return answer(false);
        }
        return forward_line();
    }
    default:
        return answer(false);
    }
}

}  // namespace game
