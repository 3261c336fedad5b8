// The weather particles once a frame: emitter objects are handed free particles, every
// particle in use sways or drifts with the wind while it falls, and it is placed anew when
// it lands (with its landing effect where the ground was found) or its lifetime runs out.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "weather_calls.hpp"
#include "weather_records.hpp"

namespace game {

namespace {

using math::Vec3;
using vexo::load_f32;
using vexo::load_u16;
using vexo::load_u32;
using vexo::store_f32;

constexpr std::uint32_t game_mode_word = game_state::state_mode;
constexpr std::uint32_t frame_time = math::frame_time_factor;
constexpr std::uint32_t ground_depth = 0x800FB288;
constexpr std::uint32_t sway_rate = 0x800FB28C;
constexpr std::uint32_t sway_return = 0x800FB290;
constexpr std::uint32_t sway_turn = 0x800FB294;
constexpr std::uint32_t sway_rest_low = 0x800FB298;
constexpr std::uint32_t sway_rest_high = 0x800FB29C;
// Landing effect kind used when there is no weather source.
constexpr std::uint32_t default_landing_effect = 503;
// 64 bytes is the space for one 4×4 matrix of floats.
constexpr std::uint32_t matrix_size = 64;

std::uint32_t descriptor_of(const std::uint8_t* rdram, std::uint32_t object) {
    return load_u32(rdram, object + weather::object_type) + weather::desc::in_type_record;
}

std::int32_t weather_mode(const std::uint8_t* rdram) { return static_cast<std::int32_t>(load_u32(rdram, weather::mode)); }

void spawn(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rec, std::uint32_t matrix, std::uint32_t source,
           std::uint32_t desc, std::uint32_t centre_object, bool fill) {
    // The fill flag is passed as 1 or 0 in the second stack argument, after the centre object.
    abi::call(rdram, ctx, view_weather_spawn, {rec, matrix, source, desc, centre_object, fill ? 1u : 0u});
}

// Every emitting candidate takes as many free particles as its descriptor asks for.
void hand_out(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t world, std::uint32_t matrix, std::uint32_t centre_object) {
    // The mode is recorded on entry so the shape is rebuilt only when handing out particles
    // changed it.
    const std::int32_t before = weather_mode(rdram);
    std::uint32_t first = 0;
    const auto count = static_cast<std::int32_t>(load_u32(rdram, world + weather::candidate_count));
    // The loop stops at the smaller of the stored count and the array's capacity.
    for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(weather::candidate_capacity); ++i) {
        const std::uint32_t object = load_u32(rdram, world + weather::candidates + 4 * static_cast<std::uint32_t>(i));
        const std::uint32_t flags = load_u32(rdram, object + weather::object_flags);
        if ((flags & weather::emitting) == 0 || (flags & weather::emitter_closed) != 0) continue;
        // Any accepted candidate switches to emitter mode. The spawn below then takes the emitter
        // path, with flags 0 because no source is passed: no sway and no ground sweep.
        vexo::store_u32(rdram, weather::mode, static_cast<std::uint32_t>(weather::mode_emitters));
        if (first == 0) first = object;
        const std::uint32_t wanted = load_u16(rdram, descriptor_of(rdram, object) + weather::desc::count);
        std::uint32_t given = 0;
        // A particle is free when its owner is 0. A wanted count of 0 gives the object nothing,
        // though it still counts as first.
        for (std::uint32_t k = 0; k < weather::particle::count && given < wanted; ++k) {
            const std::uint32_t rec = weather::particle_at(k);
            if (load_u32(rdram, rec + weather::particle::owner) != 0) continue;
            vexo::store_u32(rdram, rec + weather::particle::owner, object);
            spawn(rdram, ctx, rec, matrix, 0, 0, centre_object, false);
            ++given;
        }
    }
    // With no accepted candidate, the source, the mode and the shape are all left unchanged.
    if (first == 0) return;
    vexo::store_u32(rdram, weather::source, first);
    if (weather_mode(rdram) != before) abi::call(rdram, ctx, view_weather_shape, {});
}

// One step of the side-to-side sway: toward +amplitude, back to rest, toward -amplitude,
// back to rest.
float sway_step(std::uint8_t* rdram, std::uint32_t rec) {
    // Each step closes the fraction f of the gap to the target. For example, with amp 10, f 0.5
    // and s 0 in state 1, s goes 5, 7.5, and so on. An unknown state resets to 0 and keeps s.
    float s = load_f32(rdram, rec + weather::particle::sway);
    const float amp = load_f32(rdram, rec + weather::particle::sway_amplitude);
    const float f = load_f32(rdram, sway_rate);
    std::uint8_t state = vexo::load_u8(rdram, rec + weather::particle::sway_state);
    switch (state) {
    case 1:
        s += (amp - s) * f;
        if (s > amp - load_f32(rdram, sway_turn)) state = 2;
        break;
    case 2:
        s -= s * f;
        if (s < load_f32(rdram, sway_rest_low)) state = 0;
        break;
    case 0:
        s += (-amp - s) * f;
        if (s < load_f32(rdram, sway_return) - amp) state = 3;
        break;
    case 3:
        s -= s * f;
        if (s > load_f32(rdram, sway_rest_high)) state = 1;
        break;
    default: state = 0; break;
    }
    store_f32(rdram, rec + weather::particle::sway, s);
    vexo::store_u8(rdram, rec + weather::particle::sway_state, state);
    return s;
}

// The fall is always speed × frame time straight down. Only the sideways drift depends on whether
// the particle sways.
void move(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rec, std::uint32_t matrix, bool sways) {
    const float dt = load_f32(rdram, frame_time);
    const float speed = static_cast<float>(vexo::load_s16(rdram, rec + weather::particle::speed));
    const float wind_a = load_f32(rdram, weather::wind_value_a);
    const float wind_b = load_f32(rdram, weather::wind_value_b);
    Vec3 p = math::load_vec3(rdram, rec + weather::particle::position);
    if (sways) {
        // The sway value, rotated by the heading matrix, gives a sideways velocity, and the wind
        // is added to its x and z.
        const Vec3 v = weather::transform(rdram, ctx, matrix, {sway_step(rdram, rec), 0.0f, 0.0f});
        p.x += (v.x + wind_a) * dt;
        p.y -= speed * dt;
        p.z += (v.z + wind_b) * dt;
    } else {
        // Without sway, the two wind values are used as rotation angles on a temporary matrix.
        // Only the x and z of the rotated fall vector (0, speed, 0) move the particle.
        abi::StackFrame frame(ctx, matrix_size);
        abi::call(rdram, ctx, math_mtx_rot_z, {frame.at(0), math::bits(wind_a)});
        abi::call(rdram, ctx, math_mtx_postrotate_x, {frame.at(0), math::bits(wind_b)});
        const Vec3 v = weather::transform(rdram, ctx, frame.at(0), {0.0f, speed, 0.0f});
        p.x += v.x * dt;
        p.y -= speed * dt;
        p.z += v.z * dt;
    }
    math::store_vec3(rdram, rec + weather::particle::position, p);
}

struct Weather {
    std::int32_t mode;
    std::uint32_t source;
    std::uint32_t desc;
    std::uint16_t flags;
    std::int32_t default_ground;
};

// The particle's end this frame: false while it is still falling or timed.
bool ended(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rec, const Weather& w) {
    // A timed particle counts its lifetime down by the frame time and ends at 0 or below; the
    // ground is ignored.
    if ((w.flags & weather::desc::timed) != 0) {
        const float left = load_f32(rdram, rec + weather::particle::lifetime) - load_f32(rdram, frame_time);
        store_f32(rdram, rec + weather::particle::lifetime, left);
        return left <= 0.0f;
    }
    const bool found = vexo::load_s16(rdram, rec + weather::particle::ground_valid) != 0;
    // The ground chosen is, in order: the swept ground; otherwise the owner's y in emitter mode;
    // otherwise default_ground (the player's y minus ground_depth in player mode, 0 otherwise).
    std::int32_t ground = w.default_ground;
    if (found)
        ground = vexo::load_s16(rdram, rec + weather::particle::ground);
    else if (w.mode == weather::mode_emitters)
        ground = abi::truncate_to_s32(load_f32(rdram, load_u32(rdram, rec + weather::particle::owner) + weather::object_position + 4));
    const Vec3 p = math::load_vec3(rdram, rec + weather::particle::position);
    // The negated test also keeps a NaN position falling, since any comparison with NaN is false.
    if (!(static_cast<float>(ground) >= p.y)) return false;
    const bool splashes = (w.flags & weather::desc::landing) != 0 || w.mode == weather::mode_player;
    // A landing without known ground, or without splashing, ends the particle with no effect.
    if (!found || !splashes) return true;
    const std::uint32_t kind = w.source != 0 ? load_u16(rdram, w.desc + weather::desc::landing_effect) : default_landing_effect;
    const float y = static_cast<float>(ground);
    // The particle is snapped to the ground height before the effect is emitted there.
    store_f32(rdram, rec + weather::particle::position + 4, y);
    abi::call(rdram, ctx, obj_emit_fx, {0, kind, math::bits(p.x), math::bits(y), math::bits(p.z), 0});
    return true;
}

}  // namespace

// a0 world record.
GAME_FUNCTION(view_weather_update) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    // Without a player object the whole update is skipped.
    const std::uint32_t player = abi::call(rdram, ctx, obj_get_34, {bigrec::holder});
    if (player == 0) return;
    abi::StackFrame frame(ctx, matrix_size);
    const std::uint32_t matrix = frame.at(0);
    abi::call(rdram, ctx, math_mtx_rot_y, {matrix, load_u32(rdram, player + weather::object_heading)});
    // Particles are handed out only while the game mode word is 0 and the weather is not in player
    // mode.
    if (load_u32(rdram, game_mode_word) == 0 && weather_mode(rdram) != weather::mode_player)
        hand_out(rdram, ctx, world, matrix, player);

    // The weather state is read after hand_out, because hand_out can change both the mode and the
    // source.
    Weather w{weather_mode(rdram), load_u32(rdram, weather::source), 0, 0, 0};
    if (w.source != 0) {
        w.desc = descriptor_of(rdram, w.source);
        w.flags = load_u16(rdram, w.desc + weather::desc::flags);
    }
    std::uint32_t n = 0;
    // Emitter mode scans every particle but moves only owned ones. Player mode moves the first
    // min(count, descriptor count) particles. Any other mode moves none.
    if (w.mode == weather::mode_emitters) {
        n = weather::particle::count;
    } else if (w.mode == weather::mode_player) {
        n = weather::particle::count;
        if (w.source != 0 && load_u16(rdram, w.desc + weather::desc::count) < n) n = load_u16(rdram, w.desc + weather::desc::count);
        w.default_ground =
            abi::truncate_to_s32(load_f32(rdram, player + weather::object_position + 4) - load_f32(rdram, ground_depth));
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t rec = weather::particle_at(i);
        if (w.mode == weather::mode_emitters && load_u32(rdram, rec + weather::particle::owner) == 0) continue;
        move(rdram, ctx, rec, matrix, (w.flags & weather::desc::sway) != 0);
        // An ended particle is placed anew with the current source and descriptor, at the top of
        // its column.
        if (ended(rdram, ctx, rec, w)) spawn(rdram, ctx, rec, matrix, w.source, w.desc, player, false);
    }
}

// Rebuilds the shape and spreads all particles over the column around the player object.
GAME_FUNCTION(view_reset_records) {
    // The shape is rebuilt even when no player object is found.
    abi::call(rdram, ctx, view_weather_shape, {});
    abi::StackFrame frame(ctx, matrix_size);
    // The identity matrix leaves the lead offset of player spawns unrotated.
    abi::call(rdram, ctx, math_mtx_identity, {frame.at(0)});
    const std::uint32_t player = abi::call(rdram, ctx, obj_get_34, {bigrec::holder});
    if (player == 0) return;
    for (std::uint32_t i = 0; i < weather::particle::count; ++i) {
        // The owner is cleared before each spawn, so in emitter mode the spawn places nothing. In
        // player mode it spreads the particle over the whole column.
        vexo::store_u32(rdram, weather::particle_at(i) + weather::particle::owner, 0);
        spawn(rdram, ctx, weather::particle_at(i), frame.at(0), 0, 0, player, true);
    }
}

// a0 world record, a1 centre object, a2 heading matrix.
GAME_FUNCTION(view_weather_assign) {
    // The argument order is swapped: a2 is passed as the matrix and a1 as the centre object.
    hand_out(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 1));
}

}  // namespace game
