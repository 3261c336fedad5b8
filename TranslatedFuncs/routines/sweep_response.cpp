// The answer to a sweep's hit: the body is backed off the surface, may step up onto a low
// obstacle, and then stops, slides, bounces or passes through by the hit's response kind,
// spending the query's budgets; the next end and next velocity are left in the query.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;

namespace q = sweep::query;
namespace h = sweep::hit;
namespace rk = sweep::response;

// Cartridge constants (f32 unless said).
constexpr std::uint32_t normal_numerator = 0x800F8AC0;
constexpr std::uint32_t small_normal_x = 0x800F8AC4;
constexpr std::uint32_t small_normal_z = 0x800F8AC8;
constexpr std::uint32_t back_off_factor = 0x800F8ACC;
constexpr std::uint32_t step_limit = 0x800F8AD0;
constexpr std::uint32_t step_margin = 0x800F8AD4;
constexpr std::uint32_t step_limit_climbing = 0x800F8AD8;
constexpr std::uint32_t step_margin_climbing = 0x800F8ADC;
constexpr std::uint32_t step_lift_factor = 0x800F8AE0;
constexpr std::uint32_t weak_restitution = 0x800F8AE4;
constexpr std::uint32_t weak_length = 0x800F8AE8;
constexpr std::uint32_t weak_horizontal_speed = 0x800F8AEC;
constexpr std::uint32_t bounce_velocity_keep = 0x800F8B10;  // f64
constexpr std::uint32_t bounce_keep = 0x800F8B18;
constexpr std::uint32_t slide_velocity_keep = 0x800F8B24;
constexpr std::uint32_t slide_keep = 0x800F8B28;
constexpr std::uint32_t slide_push = 0x800F8B2C;
constexpr std::uint32_t steep_below = 0x800F8B30;
constexpr std::uint32_t steep_above = 0x800F8B34;
constexpr std::uint32_t keep_speed_keep = 0x800F8B38;
constexpr std::uint32_t keep_speed_push = 0x800F8B3C;
constexpr std::uint32_t blend_velocity = 0x800F8B40;
constexpr std::uint32_t blend_velocity_keep = 0x800F8B44;
constexpr std::uint32_t blend_keep = 0x800F8B48;
constexpr std::uint32_t blend_displacement = 0x800F8B4C;
constexpr std::uint32_t blend_push = 0x800F8B50;
// Game globals that scale the back-off and the push-out.
constexpr std::uint32_t back_off_scale = 0x80102B74;
constexpr std::uint32_t push_scale = 0x80102B70;

constexpr std::int32_t climbing_state = 10;
constexpr std::uint32_t volume_toggled = 0x1000;
constexpr std::uint32_t volume_toggled_b = 0x4000;

Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scaled(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }

// Wraps one query record address with typed accessors. Field offsets are relative to the query,
// while constant() takes an absolute address. The scratch frame holds two vec3s: the input at
// offset 0 and the output at vec3_bytes, so every projection reads its result from the second
// slot.
class Response {
public:
    Response(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t query)
        : rdram_(rdram), ctx_(ctx), query_(query), scratch_(ctx, 2 * math::vec3_bytes) {}

    std::uint32_t at(std::uint32_t field) const { return query_ + field; }
    float f(std::uint32_t field) const { return load_f32(rdram_, at(field)); }
    std::uint32_t u(std::uint32_t field) const { return load_u32(rdram_, at(field)); }
    Vec3 vec(std::uint32_t field) const { return math::load_vec3(rdram_, at(field)); }
    void put(std::uint32_t field, Vec3 v) { math::store_vec3(rdram_, at(field), v); }
    float constant(std::uint32_t addr) const { return load_f32(rdram_, addr); }

    // A vector routine of the math library (out, v, n[, restitution]) on v; the result.
    Vec3 project(MipsFunction routine, Vec3 v) {
        math::store_vec3(rdram_, scratch_.at(0), v);
        call_projection(routine, scratch_.at(0), scratch_.at(math::vec3_bytes));
        return math::load_vec3(rdram_, scratch_.at(math::vec3_bytes));
    }
    // Works like project, but hands the routine the query's own velocity field as input, so
    // nothing is copied into scratch first.
    Vec3 project_velocity(MipsFunction routine) {
        call_projection(routine, at(q::velocity), scratch_.at(math::vec3_bytes));
        return math::load_vec3(rdram_, scratch_.at(math::vec3_bytes));
    }

    std::uint8_t* rdram_;
    MipsContext* ctx_;

private:
    // Each projection uses the hit normal stored in the query, which sweep_respond has already
    // rewritten by then. Only math_vec_reflect gets a fourth argument: the restitution word, read
    // raw from the filter record the query points at.
    void call_projection(MipsFunction routine, std::uint32_t v, std::uint32_t out) {
        const std::uint32_t normal = at(q::hit + h::normal);
        if (routine == math_vec_reflect) {
            const std::uint32_t e = load_u32(rdram_, u(q::filter) + sweep::filter::restitution);
            abi::call(rdram_, ctx_, routine, {out, v, normal, e});
        } else {
            abi::call(rdram_, ctx_, routine, {out, v, normal});
        }
    }

    std::uint32_t query_;
    abi::StackFrame scratch_;
};

// Scales the normal to the cartridge's length and clears small positive x and z.
Vec3 normalised_normal(Response& r) {
    Vec3 n = r.vec(q::hit + h::normal);
    // The length comes from the game's sqrtf. A zero-length normal is left unscaled, so a
    // degenerate hit never divides by zero.
    const float len = math::call_sqrtf(r.rdram_, r.ctx_, ((n.x * n.x) + (n.y * n.y)) + (n.z * n.z));
    if (len != 0.0f) n = scaled(n, r.constant(normal_numerator) / len);
    // Only small positive x and z are cleared, and small negative components are kept. The cleared
    // vector is not renormalised.
    if (n.x > 0.0f && n.x < r.constant(small_normal_x)) n.x = 0.0f;
    if (n.z > 0.0f && n.z < r.constant(small_normal_z)) n.z = 0.0f;
    // The result is written back because the projection routines read the normal from the query,
    // not from this return value.
    r.put(q::hit + h::normal, n);
    return n;
}

// Steps up onto the hit face when its top lies within the step limit above the start.
bool step_up(Response& r) {
    const std::uint32_t count = r.u(q::hit + h::vertex_count);
    // Takes the highest y among at most four vertices (12-byte stride, y at +4). For example,
    // count 3 with y values 1, 2.5 and 2 gives top 2.5. Vertex 0 is read even when the count is 0.
    float top = r.f(q::hit + h::vertices + 4);
    for (std::uint32_t i = 1; i < count && i < 4; ++i) {
        const float y = r.f(q::hit + h::vertices + 12 * i + 4);
        if (top <= y) top = y;
    }
    const Vec3 start = r.vec(q::start);
    // With start.y 1 and top 2.5, rise is 1.5, and the step is taken only when 1.5 is at or below
    // the limit in force.
    const float rise = top - start.y;
    float limit = r.constant(step_limit);
    float margin = r.constant(step_margin);
    const std::uint32_t mover = r.u(q::mover);
    // The climbing limit and margin apply only when the query has its own object, the mover is
    // set, and the mover's state equals climbing_state.
    if (r.u(q::own_object) != 0 && mover != 0 &&
        load_s32(r.rdram_, mover + bigrec::player_state) == climbing_state) {
        limit = r.constant(step_limit_climbing);
        margin = r.constant(step_margin_climbing);
    }
    // A top at or below the start, or above the limit, refuses the step before anything in the
    // query is written.
    if (!(rise > 0.0f && rise <= limit)) return false;
    // The body is lifted by the rise plus the margin, times the lift factor. With rise 1.5, margin
    // 0.1 and factor 1, the lift would be 1.6.
    const float lift = (rise + margin) * r.constant(step_lift_factor);
    Vec3 contact = start;
    Vec3 next_end = r.vec(q::end);
    // Velocity passes on unchanged. The contact becomes the raised start, and fraction 0 places
    // the hit at the sweep's start.
    r.put(q::next_velocity, r.vec(q::velocity));
    contact.y += lift;
    next_end.y += lift;
    r.put(q::hit + h::contact, contact);
    r.put(q::next_end, next_end);
    store_f32(r.rdram_, r.at(q::hit + h::fraction), 0.0f);
    return true;
}

// A ground steep enough by the two thresholds keeps the push-out level.
bool steep_ground(Response& r) {
    const std::uint32_t mover = r.u(q::mover);
    if (mover == 0) return false;
    // Reads y of the mover's ground normal. The threshold depends on its sign: a negative gy
    // compares its magnitude with steep_below, and any other gy compares with steep_above. With no
    // mover the answer is always false.
    const float gy = load_f32(r.rdram_, mover + object::ground_normal + 4);
    return gy < 0.0f ? -gy < r.constant(steep_below) : gy < r.constant(steep_above);
}

void toggle_medium(Response& r, std::uint32_t bit) {
    // The bit is flipped before the call, so move_flags_from_material receives the query and its
    // hit record with the toggled flags already stored.
    vexo::store_u32(r.rdram_, r.at(q::move_flags), r.u(q::move_flags) ^ bit);
    abi::call(r.rdram_, r.ctx_, move_flags_from_material, {r.at(0), r.at(q::hit)});
}

}  // namespace

// a0 query: v0 = 1 when another pass may follow from the next end and velocity.
GAME_FUNCTION(sweep_respond) {
    Response r(rdram, ctx, vexo::arg_u32(ctx, 0));
    const std::uint32_t hit_kind = r.u(q::hit + h::kind);
    // With no hit, the function returns 0 and nothing in the query is touched.
    if (hit_kind == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    // The normal is normalised first, so every projection below reads the adjusted normal from the
    // query.
    const Vec3 n = normalised_normal(r);
    const float back_off = r.constant(back_off_scale) * r.constant(back_off_factor);
    // The next end and velocity default to the unmodified end and velocity. Any path that skips
    // rewriting them, because the velocity flag is clear or no budget is left, hands these back.
    r.put(q::next_end, r.vec(q::end));
    r.put(q::next_velocity, r.vec(q::velocity));

    const float length = r.f(q::length);
    std::uint32_t kind = r.u(q::hit + h::response);
    // Backs the hit off by back_off, measured in units of the sweep length. For example, fraction
    // 0.8 with back_off 0.5 and length 5 becomes 0.7, and the result is clamped at 0. A sweep
    // shorter than back_off, or a pass-through hit, keeps its contact and fraction.
    if (!(length < back_off) && kind != rk::pass_through) {
        float fraction = r.f(q::hit + h::fraction) - back_off / length;
        if (fraction < 0.0f) fraction = 0.0f;
        store_f32(rdram, r.at(q::hit + h::fraction), fraction);
        const Vec3 start = r.vec(q::start);
        const Vec3 span = sub(r.vec(q::end), start);
        // The contact is recomputed on the start-to-end segment at the backed-off fraction.
        r.put(q::hit + h::contact, add(start, scaled(span, fraction)));
    }

    const Vec3 start = r.vec(q::start);
    const Vec3 end = r.vec(q::end);
    // Stepping needs the step flag, hit kind 3, no surface_no_step bit, and some horizontal
    // movement, so a purely vertical sweep never steps. A successful step returns 1 without
    // spending any budget.
    if (r.u(q::step_flag) != 0 && hit_kind == 3 && (r.u(q::hit + h::surface_flags) & h::surface_no_step) == 0 &&
        (start.x != end.x || start.z != end.z) && step_up(r)) {
        vexo::return_s32(ctx, 1);
        return;
    }

    if (kind == rk::slide_alias) kind = rk::slide;
    Vec3 delta = r.vec(q::delta);
    // A bounce with low restitution over a short sweep turns into a stop when the squared
    // horizontal delta is under the threshold, and into a slide otherwise. The restitution here is
    // read through constant(), as a float at an address inside the filter record.
    if (kind == rk::bounce &&
        r.constant(r.u(q::filter) + sweep::filter::restitution) < r.constant(weak_restitution) &&
        length < r.constant(weak_length))
        kind = (delta.x * delta.x) + (delta.z * delta.z) < r.constant(weak_horizontal_speed) ? rk::stop : rk::slide;

    // Hit kinds 1 and 2 spend the vertical budget and every other kind spends the horizontal one.
    // A budget already at 0 is not decremented, so it never wraps.
    const std::uint32_t budget = hit_kind == 1 || hit_kind == 2 ? q::budget_vertical : q::budget_horizontal;
    if (r.u(budget) != 0) vexo::store_u32(rdram, r.at(budget), r.u(budget) - 1);
    const bool vertical_left = r.u(q::budget_vertical) != 0;
    const bool horizontal_left = r.u(q::budget_horizontal) != 0;
    // Each axis whose budget is spent loses its delta component, and the trimmed delta is stored
    // back in the query.
    if (!vertical_left) delta.y = 0.0f;
    if (!horizontal_left) delta.x = delta.z = 0.0f;
    r.put(q::delta, delta);
    // When both budgets are spent, go_on is false and next_end stays at the sweep's end.
    const bool go_on = vertical_left || horizontal_left;

    const bool velocity = r.u(q::velocity_flag) != 0;
    const float damping = r.f(q::hit + h::damping);
    const Vec3 contact = r.vec(q::hit + h::contact);
    const float fraction = r.f(q::hit + h::fraction);
    // The share of the move left after the hit. For example, keep 1 with fraction 0.25 scales the
    // delta by 0.75.
    auto rest = [&](std::uint32_t keep) { return scaled(delta, r.constant(keep) - fraction); };
    auto push = [&](std::uint32_t factor) { return scaled(n, r.constant(push_scale) * r.constant(factor)); };

    switch (kind) {
    // A stop returns 0 even when a budget remains. It moves next_end to the contact only while a
    // budget is left.
    case rk::stop:
    case rk::stop_alias:
        if (velocity) r.put(q::next_velocity, {0.0f, 0.0f, 0.0f});
        if (go_on) r.put(q::next_end, contact);
        vexo::return_s32(ctx, 0);
        return;
    case rk::slide: {
        if (velocity)
            r.put(q::next_velocity,
                  scaled(r.project_velocity(math_vec_project_plane), r.constant(slide_velocity_keep) - damping));
        if (go_on) {
            // The remaining delta is scaled twice: first by keep minus fraction inside rest, then
            // by keep minus damping after projection onto the plane.
            const Vec3 along = scaled(r.project(math_vec_project_plane, rest(slide_keep)), r.constant(slide_keep) - damping);
            Vec3 out = push(slide_push);
            if (steep_ground(r)) out.y = 0.0f;
            r.put(q::next_end, add(add(contact, along), out));
        }
        break;
    }
    case rk::bounce:
        if (velocity) {
            // The velocity keep is an f64. Damping is subtracted in double precision, and the
            // result is narrowed to float afterwards.
            const auto keep = static_cast<float>(vexo::load_f64(rdram, bounce_velocity_keep) - static_cast<double>(damping));
            r.put(q::next_velocity, scaled(r.project_velocity(math_vec_reflect), keep));
        }
        if (go_on)
            r.put(q::next_end,
                  add(contact, scaled(r.project(math_vec_reflect, rest(bounce_keep)), r.constant(bounce_keep) - damping)));
        break;
    // This is the one response that applies no damping to either the velocity or the displacement.
    case rk::slide_keep_speed:
        if (velocity) r.put(q::next_velocity, r.project_velocity(math_vec_slide_plane));
        if (go_on)
            r.put(q::next_end,
                  add(add(contact, r.project(math_vec_slide_plane, rest(keep_speed_keep))), push(keep_speed_push)));
        break;
    case rk::blended_slide: {
        // Linear blend: factor 0 gives a, factor 1 gives b, and factor 0.25 gives three quarters
        // of a plus one quarter of b.
        auto blend = [&](Vec3 a, Vec3 b, std::uint32_t factor) {
            return add(a, scaled(sub(b, a), r.constant(factor)));
        };
        if (velocity) {
            const Vec3 a = r.project_velocity(math_vec_project_plane);
            const Vec3 b = r.project_velocity(math_vec_slide_plane);
            r.put(q::next_velocity, scaled(blend(a, b, blend_velocity), r.constant(blend_velocity_keep) - damping));
        }
        if (go_on) {
            const Vec3 remaining = rest(blend_keep);
            const Vec3 a = r.project(math_vec_project_plane, remaining);
            const Vec3 b = r.project(math_vec_slide_plane, remaining);
            const Vec3 along = scaled(blend(a, b, blend_displacement), r.constant(blend_keep) - damping);
            r.put(q::next_end, add(add(contact, along), push(blend_push)));
        }
        break;
    }
    case rk::pass_through:
        if (velocity) r.put(q::next_velocity, r.vec(q::velocity));
        if (go_on) r.put(q::next_end, end);
        // The medium flags are toggled only when medium_toggle is set and the hit kind is 5 or 6,
        // and each of those kinds flips its own bit.
        if (r.u(q::medium_toggle) != 0) {
            if (hit_kind == 5) toggle_medium(r, volume_toggled);
            else if (hit_kind == 6) toggle_medium(r, volume_toggled_b);
        }
        break;
    // An unrecognised response kind returns 0, with next_end and next_velocity left at the sweep's
    // end and velocity.
    default:
        vexo::return_s32(ctx, 0);
        return;
    }
    // Slide, bounce, keep-speed, blended and pass-through all end here and return 1, even when
    // go_on is false.
    vexo::return_s32(ctx, 1);
}

}  // namespace game
