// Placing one weather particle anew: above its emitter object, or in a square pushed ahead
// of the player object along its heading, with random size and fall speed; every tenth
// spawn looks for the ground below it.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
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

// Addresses of tuning values read at run time. Most are floats; sweep_reach is copied as a raw
// word, sweep_filter is passed as an address, and sweep_result holds a pointer to the hit record,
// whose height sits at hit_height.
constexpr std::uint32_t sway_low = 0x800FB254;
constexpr std::uint32_t sway_high = 0x800FB258;
constexpr std::uint32_t amplitude_low = 0x800FB25C;
constexpr std::uint32_t amplitude_high = 0x800FB260;
constexpr std::uint32_t default_width = 0x800FB264;
constexpr std::uint32_t default_height_low = 0x800FB268;
constexpr std::uint32_t default_height_high = 0x800FB26C;
constexpr std::uint32_t default_speed_low = 0x800FB270;
constexpr std::uint32_t default_speed_high = 0x800FB274;
constexpr std::uint32_t lead_factor = 0x800FB278;
constexpr std::uint32_t sweep_depth = 0x800FB27C;
constexpr std::uint32_t sweep_reach = 0x800FB280;
constexpr std::uint32_t ground_lift = 0x800FB284;
constexpr std::uint32_t sweep_filter = 0x80126E00;
constexpr std::uint32_t sweep_result = 0x80126FE0;
constexpr std::uint32_t hit_height = 0xE8;

// The player column rises 768 above its base. With no descriptor the square is 1536 wide, which
// gives a half width of 768.
constexpr std::int32_t player_column_height = 768;
constexpr std::int32_t default_spawn_width = 1536;
// Only the tenth spawn in each run of ten sweeps for the ground (see sweep_for_ground).
constexpr std::int16_t sweep_every = 10;

// The sweep's query record on the caller's stack: a zero first byte, the start point and
// the result record whose +0x20 holds the reach.
constexpr std::uint32_t query_start = 0x04;
constexpr std::uint32_t query_result = 0x10;
constexpr std::uint32_t query_result_record = 0x18;
constexpr std::uint32_t result_reach = 0x20;
// 0x18 + 0x20 + 4 = 60 bytes. This reaches just past the reach word at 0x38 and is a multiple of
// 4, so the zeroing loop clears the record in 15 whole words.
constexpr std::uint32_t query_size = query_result_record + result_reach + 4;

// The value is cut to its low 16 bits, sign-extended, before it becomes a float. For example,
// 40000 becomes -25536.
float stored_s16(std::int32_t value) { return static_cast<float>(static_cast<std::int16_t>(value)); }

// The two bounds are consecutive 16-bit values, at low_bound and low_bound + 2.
float random_bound(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t low_bound) {
    return weather::random_between(rdram, ctx, static_cast<float>(load_u16(rdram, low_bound)),
                                   static_cast<float>(load_u16(rdram, low_bound + 2)));
}

// A random offset into the spawn square; a square without width spawns at its centre.
float spread(std::uint8_t* rdram, MipsContext* ctx, std::int32_t width) {
    // The random number is drawn before the width test, so every call uses up one random value
    // whatever the width. A zero width is never divided by.
    const std::int32_t r = weather::random_int(rdram, ctx);
    return width == 0 ? 0.0f : static_cast<float>(abi::div_s32_unguarded(r, width).remainder);
}

struct Column {
    std::int32_t width;
    float half;
    float height;
};

// A random point of the square of the column around `base`, at its top or, to fill the
// column, anywhere up its height; on whole numbers.
void place_in_column(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rec, Vec3 base, const Column& column, bool fill) {
    // The offset is shifted back by the half width to centre it. With width 1536 and a
    // non-negative remainder of 0..1535, x lands from base.x - 768 to base.x + 767.
    const float x = base.x + spread(rdram, ctx, column.width) - column.half;
    const float z = base.z + spread(rdram, ctx, column.width) - column.half;
    const float top = base.y + column.height;
    // The order of random draws is fixed: x, then z, then y (y only when filling).
    const float y = fill ? weather::random_between(rdram, ctx, base.y, top) : top;
    // Each coordinate is truncated to an integer and then to 16 bits before it is stored back as a
    // float.
    math::store_vec3(rdram, rec + weather::particle::position,
                     {stored_s16(abi::truncate_to_s32(x)), stored_s16(abi::truncate_to_s32(y)), stored_s16(abi::truncate_to_s32(z))});
}

void spawn_at_emitter(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rec, std::uint32_t emitter, bool fill) {
    const std::uint32_t e = load_u32(rdram, emitter + weather::object_type) + weather::desc::in_type_record;
    const Vec3 centre = math::load_vec3(rdram, emitter + weather::object_position);
    // The half width is truncated before doubling, so the width is always even. For example, a
    // half width of 100.7 gives half 100 and width 200.
    const std::int32_t half = abi::truncate_to_s32(load_f32(rdram, e + weather::desc::half_width));
    const std::int32_t width = 2 * half;
    const auto rise = static_cast<std::int16_t>(abi::truncate_to_s32(load_f32(rdram, e + weather::desc::spawn_height)));
    place_in_column(rdram, ctx, rec, centre, {width, static_cast<float>(half), static_cast<float>(rise)}, fill);
    // Width, height and speed are each drawn from a 16-bit low/high pair of the emitter's
    // descriptor.
    store_f32(rdram, rec + weather::particle::width, random_bound(rdram, ctx, e + weather::desc::width_low));
    store_f32(rdram, rec + weather::particle::height, random_bound(rdram, ctx, e + weather::desc::height_low));
    vexo::store_u16(rdram, rec + weather::particle::speed,
                    static_cast<std::uint16_t>(abi::truncate_to_s32(random_bound(rdram, ctx, e + weather::desc::speed_low))));
    // The lifetime comes from the descriptor. Player spawns set it to 0 instead.
    store_f32(rdram, rec + weather::particle::lifetime, load_f32(rdram, e + weather::desc::lifetime));
}

void spawn_around_player(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rec, std::uint32_t matrix,
                         std::uint32_t desc, std::uint32_t centre_object, bool fill) {
    std::int32_t width = default_spawn_width;
    float speed_low = load_f32(rdram, default_speed_low);
    float speed_high = load_f32(rdram, default_speed_high);
    if (desc != 0) {
        width = 2 * abi::truncate_to_s32(load_f32(rdram, desc + weather::desc::half_width));
        store_f32(rdram, rec + weather::particle::width, random_bound(rdram, ctx, desc + weather::desc::width_low));
        store_f32(rdram, rec + weather::particle::height, random_bound(rdram, ctx, desc + weather::desc::height_low));
        // Descriptor speed bounds are a 16-bit pair, replacing the float defaults.
        speed_low = static_cast<float>(load_u16(rdram, desc + weather::desc::speed_low));
        speed_high = static_cast<float>(load_u16(rdram, desc + weather::desc::speed_low + 2));
    } else {
        store_f32(rdram, rec + weather::particle::width, load_f32(rdram, default_width));
        store_f32(rdram, rec + weather::particle::height,
                  weather::random_between(rdram, ctx, load_f32(rdram, default_height_low), load_f32(rdram, default_height_high)));
    }
    vexo::store_u16(rdram, rec + weather::particle::speed,
                    static_cast<std::uint16_t>(abi::truncate_to_s32(weather::random_between(rdram, ctx, speed_low, speed_high))));
    // The offset (0, 0, -width × lead_factor) is rotated by the heading matrix and added to the
    // centre object's position to give the base of the square.
    const Vec3 lead = weather::transform(rdram, ctx, matrix, {0.0f, 0.0f, -static_cast<float>(width) * load_f32(rdram, lead_factor)});
    const Vec3 centre = math::load_vec3(rdram, centre_object + weather::object_position);
    const Vec3 p{lead.x + centre.x, lead.y + centre.y, lead.z + centre.z};
    // The half width comes from the width's low 16 bits divided as unsigned. For example, 1536
    // gives 768.
    const float half = static_cast<float>(static_cast<std::uint16_t>(width) / 2);
    place_in_column(rdram, ctx, rec, p, {width, half, static_cast<float>(player_column_height)}, fill);
    store_f32(rdram, rec + weather::particle::lifetime, 0.0f);
}

void sweep_for_ground(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rec) {
    // The shared counter runs from 1 to 9 without sweeping. When it reaches 10 it is reset to 0
    // and this spawn sweeps.
    const auto counter = static_cast<std::int16_t>(vexo::load_s16(rdram, weather::sweep_counter) + 1);
    if (counter < sweep_every) {
        vexo::store_u16(rdram, weather::sweep_counter, static_cast<std::uint16_t>(counter));
        return;
    }
    vexo::store_u16(rdram, weather::sweep_counter, 0);
    const Vec3 start = math::load_vec3(rdram, rec + weather::particle::position);
    abi::StackFrame frame(ctx, query_size);
    // The whole query record is zeroed first, so the first byte and any field not set below are 0.
    for (std::uint32_t k = 0; k < query_size; k += 4) vexo::store_u32(rdram, frame.at(k), 0);
    math::store_vec3(rdram, frame.at(query_start), start);
    // The query's result pointer points at the result record inside the same stack frame.
    vexo::store_u32(rdram, frame.at(query_result), frame.at(query_result_record));
    vexo::store_u32(rdram, frame.at(query_result_record + result_reach), load_u32(rdram, sweep_reach));
    // The sweep is a vertical segment from the particle's position down by sweep_depth.
    const float bottom = start.y - load_f32(rdram, sweep_depth);
    const std::uint32_t hit = abi::call(rdram, ctx, sweep_segment_once,
                                        {frame.at(0), math::bits(start.x), math::bits(start.y), math::bits(start.z),
                                         math::bits(start.x), math::bits(bottom), math::bits(start.z), sweep_filter});
    // A miss leaves the ground fields as the caller cleared them, that is unknown.
    if (hit == 0) return;
    const float height = load_f32(rdram, load_u32(rdram, sweep_result) + hit_height);
    // The hit height is truncated, ground_lift is added, and the sum is truncated again into 16
    // bits.
    const float lifted = static_cast<float>(abi::truncate_to_s32(height)) + load_f32(rdram, ground_lift);
    vexo::store_u16(rdram, rec + weather::particle::ground, static_cast<std::uint16_t>(abi::truncate_to_s32(lifted)));
    vexo::store_u16(rdram, rec + weather::particle::ground_valid, 1);
}

}  // namespace

// a0 particle, a1 heading matrix, a2 weather source or 0, a3 its descriptor, stack: the
// centre object, non-zero to spread the particle over the whole column.
GAME_FUNCTION(view_weather_spawn) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    const std::uint32_t matrix = vexo::arg_u32(ctx, 1);
    const std::uint32_t source = vexo::arg_u32(ctx, 2);
    const std::uint32_t desc = vexo::arg_u32(ctx, 3);
    const std::uint32_t centre_object = vexo::stack_arg_u32(rdram, ctx, 0);
    const bool fill = vexo::stack_arg_u32(rdram, ctx, 1) != 0;
    // Without a source the flags are 0: the descriptor is not read, and there is no sway and no
    // landing sweep.
    const std::uint16_t flags = source != 0 ? load_u16(rdram, desc + weather::desc::flags) : 0;
    if ((flags & weather::desc::sway) != 0) {
        store_f32(rdram, rec + weather::particle::sway,
                  weather::random_between(rdram, ctx, load_f32(rdram, sway_low), load_f32(rdram, sway_high)));
        // The starting sway state is 0 or 1, chosen at random.
        vexo::store_u8(rdram, rec + weather::particle::sway_state,
                       static_cast<std::uint8_t>(weather::random_int(rdram, ctx) % 2));
        store_f32(rdram, rec + weather::particle::sway_amplitude,
                  weather::random_between(rdram, ctx, load_f32(rdram, amplitude_low), load_f32(rdram, amplitude_high)));
    }
    const auto mode = static_cast<std::int32_t>(load_u32(rdram, weather::mode));
    // In emitter mode, an owner that has stopped emitting is released (owner set to 0) and the
    // particle is not placed. A particle with no owner is left where it is.
    if (mode == weather::mode_emitters) {
        const std::uint32_t owner = load_u32(rdram, rec + weather::particle::owner);
        if (owner != 0 && (load_u32(rdram, owner + weather::object_flags) & weather::emitting) == 0)
            vexo::store_u32(rdram, rec + weather::particle::owner, 0);
        else if (owner != 0)
            spawn_at_emitter(rdram, ctx, rec, owner, fill);
    } else if (mode == weather::mode_player) {
        // The descriptor is passed only alongside a source; otherwise the defaults are used.
        spawn_around_player(rdram, ctx, rec, matrix, source != 0 ? desc : 0, centre_object, fill);
    }
    // The ground is cleared before any sweep, so a skipped or missed sweep leaves the particle
    // with no known ground.
    vexo::store_u16(rdram, rec + weather::particle::ground, 0);
    vexo::store_u16(rdram, rec + weather::particle::ground_valid, 0);
    // Player mode always counts toward a sweep. Other modes do so only when the descriptor has the
    // landing flag.
    if ((flags & weather::desc::landing) != 0 || mode == weather::mode_player) sweep_for_ground(rdram, ctx, rec);
}

}  // namespace game
