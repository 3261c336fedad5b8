// Light volumes: the volumes of the loaded cell under a point that contain it, and the
// blend of such volumes into one light record (ambient colour, one directional light).

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "cell_block_records.hpp"
#include "game/functions.hpp"
#include "loaded_cells.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using abi::call;
using math::Vec3;
namespace lv = cells::light_volume;

// Blends the light volumes around a point into one light record. scene_region_at_point takes the
// first loaded cell whose x/z rectangle holds the point and lists the volumes of that cell whose
// box contains it. scene_light_blend then runs LightBlend in two passes. The first pass, add,
// builds the ambient colour and a summed direction, and each volume's Share is kept on the game
// stack. After finish_direction rescales the sum, face splits each kept volume's colour into a lit
// part and a facing-away part, and write clamps and stores the channels. The order add,
// finish_direction, face, write is needed because face reads the rescaled sum and write reads what
// face added.
constexpr std::uint32_t mode_word = game_state::state_mode;

// Game-data floats of the blend.
namespace blend {
// Addresses of game-data f32 constants; each one is read with load_f32 at the point of use.
constexpr std::uint32_t lift = 0x800FAE60;
constexpr std::uint32_t volume_direction_length = 0x800FAE64;
constexpr std::uint32_t colour_weight = 0x800FAE68;
constexpr std::uint32_t direction_weight = 0x800FAE6C;
constexpr std::uint32_t sum_length = 0x800FAE70;
constexpr std::uint32_t facing_full = 0x800FAE74;
constexpr std::uint32_t facing_scale = 0x800FAE78;
constexpr std::uint32_t facing_away_share = 0x800FAE7C;
constexpr std::uint32_t colour_max = 0x800FAE80;
constexpr std::uint32_t colour_min = 0x800FAE84;
constexpr std::uint32_t blend_base = 0x800FAE88;
constexpr std::uint32_t ambient_thresholds = 0x800FAE8C;  // three f32
constexpr std::uint32_t light_thresholds = 0x800FAE98;    // three f32
constexpr std::uint32_t direction_scale = 0x800FAEA4;
}  // namespace blend

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3& operator+=(Vec3& a, Vec3 b) { return a = a + b; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float constant(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_f32(rdram, at); }

// Scales v to `length`; a zero vector stays as it is.
Vec3 with_length(std::uint8_t* rdram, MipsContext* ctx, Vec3 v, float length) {
    // The length comes from the game's sqrtf through a call; the zero test keeps a zero vector
    // from being divided by zero.
    const float n = math::call_sqrtf(rdram, ctx, dot(v, v));
    return n != 0.0f ? v * (length / n) : v;
}

// A volume's share of the blend: its direction from the point and its weight.
struct Share {
    std::uint32_t volume;
    Vec3 direction;
    float weight;
};

class LightBlend {
public:
    // frame_ reserves three vectors and one word on the game stack as in/out buffers for the game
    // calls, for as long as the blend lives.
    LightBlend(std::uint8_t* rdram, MipsContext* ctx, Vec3 point)
        : rdram_(rdram), ctx_(ctx), point_(point), frame_(ctx, 3 * math::vec3_bytes + 4) {}

    // First pass: ambient colour and summed direction; false for a conditional volume that
    // is switched off.
    bool add(std::uint32_t e, Share& s) {
        // Reset first, so a skipped or unsampled volume leaves a zero direction and zero weight.
        s = {e, {0.0f, 0.0f, 0.0f}, 0.0f};
        const std::uint8_t kind = vexo::load_u8(rdram_, e + lv::kind);
        if (kind == lv::kind_conditional && call(rdram_, ctx_, wave_blink_bit, {e}) == 0) return false;
        // The point is written into the local slot and transformed in place; offset, projected and
        // weight_out follow at 12, 24 and 36, the last being the extra word.
        const std::uint32_t local = frame_.at(0), offset = frame_.at(12), projected = frame_.at(24);
        const std::uint32_t weight_out = frame_.at(36);
        math::store_vec3(rdram_, frame_.at(0), point_);
        call(rdram_, ctx_, math_mtx_xform_point, {e + lv::to_local, frame_.at(0), local});
        const Vec3 p = math::load_vec3(rdram_, local);
        // A failed sample still returns true, so the volume is kept with a zero share and adds
        // nothing in face.
        if (call(rdram_, ctx_, coll_volume_sample,
                 {e, math::bits(p.x), math::bits(p.y), math::bits(p.z), offset, weight_out}) == 0)
            return true;
        float w = vexo::load_f32(rdram_, weight_out);
        // The sampled offset moves the local point, which is projected back to world space; the
        // direction runs from that projected point to the lit point.
        math::store_vec3(rdram_, local, p + math::load_vec3(rdram_, offset));
        call(rdram_, ctx_, math_mtx_project_point, {e + lv::to_world, local, projected});
        s.direction = with_length(rdram_, ctx_, point_ - math::load_vec3(rdram_, projected),
                                  constant(rdram_, blend::volume_direction_length));

        const bool subtracts = vexo::load_u8(rdram_, e + lv::subtracts) != 0;
        const float intensity = vexo::load_f32(rdram_, e + lv::intensity);
        const Vec3 colour = math::load_vec3(rdram_, e + lv::colour);
        // Kinds other than plain and conditional add a grey term of intensity times sample weight
        // times wave. last_ambient_ remembers the last such volume so that face adds its grey term
        // again.
        if (kind != lv::kind_plain && kind != lv::kind_conditional) {
            float a = intensity * w * wave(e);
            if (subtracts) a = -a;
            ambient_ += Vec3{a, a, a};
            last_ambient_ = e;
        }
        // k is the colour's share of the weight. The rest, (direction_weight - k) * w, scales the
        // direction by the colour's summed absolute channels; colour (1, 0.5, -0.5) gives a factor
        // of 2.
        const float k = constant(rdram_, blend::colour_weight) * intensity;
        const Vec3 c = colour * (w * k);
        ambient_ += subtracts ? c * -1.0f : c;
        w = (constant(rdram_, blend::direction_weight) - k) * w;
        sum_ += s.direction * w * (std::fabs(colour.x) + std::fabs(colour.y) + std::fabs(colour.z));
        // A subtracting volume keeps a negative weight, which turns its light and away terms
        // negative in face.
        s.weight = subtracts ? -w : w;
        return true;
    }

    // Called once, after every add; a zero sum stays zero.
    void finish_direction() { sum_ = with_length(rdram_, ctx_, sum_, constant(rdram_, blend::sum_length)); }

    // Second pass: how far each volume's direction faces the summed one.
    void face(const Share& s) {
        // u below zero uses the whole facing_full value. Otherwise f = facing_scale * (full - u),
        // and g is the remainder. Taking full 1, scale 0.5 and u 0.6 gives f 0.2 and g 0.8.
        const float u = dot(sum_, s.direction);
        const float full = constant(rdram_, blend::facing_full);
        const float f = constant(rdram_, blend::facing_scale) * (u < 0.0f ? full : full - u);
        const float g = full - f;
        // Only the remembered ambient-kind volume gets the grey term, and its wave is sampled
        // again by a fresh call.
        if (s.volume == last_ambient_) {
            const float share = wave(s.volume);
            const float lit = g * s.weight * share, away = f * s.weight * share;
            light_ += Vec3{lit, lit, lit};
            away_ += Vec3{away, away, away};
        }
        const Vec3 colour = math::load_vec3(rdram_, s.volume + lv::colour);
        light_ += colour * g * s.weight;
        away_ += colour * f * s.weight;
    }

    void write(std::uint32_t out) {
        // Part of the facing-away light goes into the ambient. Then a negative ambient channel is
        // also added to the light channel, darkening it.
        ambient_ += away_ * constant(rdram_, blend::facing_away_share);
        float* const a[3] = {&ambient_.x, &ambient_.y, &ambient_.z};
        float* const l[3] = {&light_.x, &light_.y, &light_.z};
        for (int c = 0; c < 3; ++c) {
            if (*a[c] < 0.0f) *l[c] += *a[c];
        }
        // The lift applies only while the state mode word is non-zero.
        const float lift = vexo::load_s32(rdram_, mode_word) != 0 ? constant(rdram_, blend::lift) : 0.0f;
        for (std::uint32_t c = 0; c < 3; ++c) {
            // Each channel is stored twice, to the record's field and to its copy.
            const std::uint8_t ambient = channel(*a[c], lift, blend::ambient_thresholds + 4 * c);
            const std::uint8_t light = channel(*l[c], lift, blend::light_thresholds + 4 * c);
            vexo::store_u8(rdram_, out + cells::light::ambient + c, ambient);
            vexo::store_u8(rdram_, out + cells::light::ambient_copy + c, ambient);
            vexo::store_u8(rdram_, out + cells::light::colour + c, light);
            vexo::store_u8(rdram_, out + cells::light::colour_copy + c, light);
        }
        // The direction bytes are the summed direction times direction_scale, truncated to s32 and
        // then cut to the low 8 bits.
        const float scale = constant(rdram_, blend::direction_scale);
        const float d[3] = {sum_.x, sum_.y, sum_.z};
        for (std::uint32_t c = 0; c < 3; ++c) {
            vexo::store_u8(rdram_, out + cells::light::direction + c,
                           static_cast<std::uint8_t>(abi::truncate_to_s32(d[c] * scale)));
        }
    }

private:
    // The result of coll_volume_wave is read from FP register 0 after the call.
    float wave(std::uint32_t e) {
        call(rdram_, ctx_, coll_volume_wave, {e});
        return vexo::fpr_f32(ctx_, 0);
    }

    // Clamped to [min, max] (min first with the maximum), lifted toward the maximum and
    // converted with the channel's threshold.
    std::uint8_t channel(float x, float lift, std::uint32_t threshold) const {
        // With lift 0, v is blend_base times the clamped value. Because the clamp takes min first
        // and max second, a colour_min above colour_max yields colour_min.
        const float top = constant(rdram_, blend::colour_max);
        const float clamped = std::max(std::min(x, top), constant(rdram_, blend::colour_min));
        const float v = (constant(rdram_, blend::blend_base) - lift) * clamped + lift * top;
        return static_cast<std::uint8_t>(math::truncate_unsigned(v, vexo::load_f32(rdram_, threshold)));
    }

    std::uint8_t* rdram_;
    MipsContext* ctx_;
    Vec3 point_;
    abi::StackFrame frame_;
    Vec3 ambient_{0.0f, 0.0f, 0.0f}, light_{0.0f, 0.0f, 0.0f}, away_{0.0f, 0.0f, 0.0f}, sum_{0.0f, 0.0f, 0.0f};
    std::uint32_t last_ambient_ = 0;
};

// Both edges count as inside; y is ignored.
bool in_rectangle(const std::uint8_t* rdram, std::uint32_t cell, Vec3 p) {
    namespace gc = cells::grid_cell;
    return vexo::load_f32(rdram, cell + gc::min_x) <= p.x && p.x <= vexo::load_f32(rdram, cell + gc::max_x) &&
           vexo::load_f32(rdram, cell + gc::min_z) <= p.z && p.z <= vexo::load_f32(rdram, cell + gc::max_z);
}

// Minimum faces inside, maximum faces outside.
bool in_volume_box(const std::uint8_t* rdram, std::uint32_t volume, Vec3 p) {
    const Vec3 lo = math::load_vec3(rdram, volume + lv::box_min);
    const Vec3 hi = math::load_vec3(rdram, volume + lv::box_max);
    // The box is half-open, so a point on a maximum face is outside.
    return lo.x <= p.x && p.x < hi.x && lo.y <= p.y && p.y < hi.y && lo.z <= p.z && p.z < hi.z;
}

// Shares kept between the two passes on the game stack: volume, direction, weight.
constexpr std::uint32_t share_bytes = 4 + math::vec3_bytes + 4;

// Layout: volume word at 0, direction at 4, weight after the direction.
void keep_share(std::uint8_t* rdram, std::uint32_t at, const Share& s) {
    vexo::store_u32(rdram, at, s.volume);
    math::store_vec3(rdram, at + 4, s.direction);
    vexo::store_f32(rdram, at + 4 + math::vec3_bytes, s.weight);
}

Share kept_share(const std::uint8_t* rdram, std::uint32_t at) {
    return {vexo::load_u32(rdram, at), math::load_vec3(rdram, at + 4), vexo::load_f32(rdram, at + 4 + math::vec3_bytes)};
}

}  // namespace

// a0 array of light-volume addresses, a1 their count, a2 point, a3 light record to fill.
GAME_FUNCTION(scene_light_blend) {
    const std::uint32_t volumes = vexo::arg_u32(ctx, 0);
    // A negative count is taken as 0, which also sizes the share frame to nothing.
    const auto n = static_cast<std::uint32_t>(std::max(static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)), 0));
    const std::uint32_t out = vexo::arg_u32(ctx, 3);
    abi::StackFrame shares(ctx, share_bytes * n);
    LightBlend light(rdram, ctx, math::load_vec3(rdram, vexo::arg_u32(ctx, 2)));
    // Only accepted volumes are kept, packed without gaps, so face visits exactly taken shares.
    std::uint32_t taken = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        Share s{};
        if (!light.add(vexo::load_u32(rdram, volumes + 4 * i), s)) continue;
        keep_share(rdram, shares.at(share_bytes * taken++), s);
    }
    light.finish_direction();
    for (std::uint32_t i = 0; i < taken; ++i) light.face(kept_share(rdram, shares.at(share_bytes * i)));
    light.write(out);
}

// a0 world, a1 point, a2 array for up to 10 volume addresses, a3 count out.
GAME_FUNCTION(scene_region_at_point) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const Vec3 p = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const std::uint32_t list = vexo::arg_u32(ctx, 2);
    std::int32_t found = 0;
    // Only the first cell whose rectangle holds the point is searched. The break ends the loop
    // even when that cell has no containing volume.
    for (std::int32_t i = 0; i < cells::loaded_count(rdram, world); ++i) {
        const std::uint32_t cell = vexo::load_u32(rdram, cells::loaded_entry(world, i) + cells::loaded::cell_entry);
        if (!in_rectangle(rdram, cell, p)) continue;
        const std::uint32_t volumes =
            cells::block_chunk(rdram, ctx, cells::loaded_block(rdram, world, i), cells::block::volumes);
        // Matches beyond cells::volumes_at_point are dropped.
        for (std::int32_t k = 0; k < cells::table_count(rdram, volumes) && found < cells::volumes_at_point; ++k) {
            const std::uint32_t v = cells::table_element(volumes, lv::size, k);
            if (!in_volume_box(rdram, v, p)) continue;
            vexo::store_u32(rdram, list + 4 * static_cast<std::uint32_t>(found), v);
            ++found;
        }
        break;
    }
    // The count is written even when no volume was found.
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 3), static_cast<std::uint32_t>(found));
}

}  // namespace game
