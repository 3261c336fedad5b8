// Morphing a model: its vertices rewritten as the blend of the two stored keyframes
// around a time that wraps over the keyframe cycle.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "../support/abi.hpp"
#include "chunk_calls.hpp"
#include "game/functions.hpp"
#include "model_holder_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_u32;

constexpr std::uint32_t frame_counter = 0x80104E68;
constexpr std::uint32_t byte_weight_scale = 0x800FA070;      // f32
constexpr std::uint32_t position_weight_scale = 0x800FA074;  // f32
constexpr std::uint32_t tag_list_header = 0x800FA048;
constexpr std::uint32_t tag_list = 0x800FA05C;
constexpr std::uint32_t division_check = 0x00258E80;
constexpr std::uint32_t list_header_size = 0x20;
constexpr std::uint32_t keyframe_list_entry = 1;
constexpr std::uint32_t fewest_entries = 3;  // the model and two keyframes

constexpr std::uint32_t state_chunk = 2;  // of the animation block: frame stamp, time
constexpr std::uint32_t state_stamp = 0;
constexpr std::uint32_t state_time = 4;

// Chunk 0 of a keyframe or model resource: a word, the vertex count, the vertices.
constexpr std::uint32_t vertex_count = 4;
constexpr std::uint32_t vertices = 8;
constexpr std::uint32_t vertex_size = 16;
constexpr std::uint32_t normal_bytes = 0x0C;

struct Vertices {
    std::uint32_t count;
    std::uint32_t data;
};

// The vertices of the model (pair 0) or of a keyframe; nothing while it is not loaded.
bool load_pair(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t holder, std::uint32_t pair, Vertices& out) {
    abi::StackFrame frame(ctx, 0x18);
    if (abi::call(rdram, ctx, game::obj_model_load, {holder, pair, frame.at(0x10), frame.at(0x14)}) == 0) return false;
    const std::uint32_t chunk = chunks::entry(rdram, ctx, load_u32(rdram, load_u32(rdram, frame.at(0x10))), 0);
    out = {load_u32(rdram, chunk + vertex_count), chunk + vertices};
    return true;
}

// The time taken into [0, period) by whole periods. Far from the cycle, subtracting one
// period no longer changes the float, so the exact remainder is taken at once; below it
// this is what adding or subtracting one period at a time leaves, down to the rounding of
// the last addition and the +0 that it gives for a whole negative multiple.
float wrap(float t, float period) {
    const float r = std::fmod(t, period);
    if (r < 0.0f) return r + period;
    if (r == 0.0f && t < 0.0f) return 0.0f;
    return r;
}

std::int32_t weighted(std::int32_t a, std::int32_t b, std::uint32_t whole, std::uint32_t weight) {
    const std::uint32_t sum = static_cast<std::uint32_t>(a) * (whole - weight) + static_cast<std::uint32_t>(b) * weight;
    return static_cast<std::int32_t>(sum);
}

void blend(std::uint8_t* rdram, Vertices to, Vertices from0, Vertices from1, std::uint32_t wp, std::uint32_t wb) {
    // The model's own block holds `to.count` vertices: keyframes longer than the model
    // would otherwise be written past its end.
    const std::uint32_t count = std::min({from0.count, from1.count, to.count});
    for (std::uint32_t v = 0; v < count; ++v) {
        const std::uint32_t s0 = from0.data + vertex_size * v;
        const std::uint32_t s1 = from1.data + vertex_size * v;
        const std::uint32_t d = to.data + vertex_size * v;
        for (std::uint32_t axis = 0; axis < 3; ++axis) {
            const std::int32_t x = weighted(vexo::load_s16(rdram, s0 + 2 * axis), vexo::load_s16(rdram, s1 + 2 * axis),
                                            0x10000, wp);
            vexo::store_u16(rdram, d + 2 * axis, static_cast<std::uint16_t>(x >> 16));
        }
        for (std::uint32_t b = 0; b < 3; ++b) {
            const std::uint32_t at = normal_bytes + b;
            const std::int32_t n = weighted(vexo::load_s8(rdram, s0 + at), vexo::load_s8(rdram, s1 + at), 0x100, wb);
            vexo::store_u8(rdram, d + at, static_cast<std::uint8_t>(n >> 8));
        }
    }
}

}  // namespace

// a0 model holder, a1 animation block, a2 time (float bits).
GAME_FUNCTION(gfx_model_morph) {
    const std::uint32_t holder = vexo::arg_u32(ctx, 0);
    const std::uint32_t block = vexo::arg_u32(ctx, 1);
    const float time = std::bit_cast<float>(vexo::arg_u32(ctx, 2));
    const std::uint32_t state = chunks::entry(rdram, ctx, block, state_chunk);
    vexo::store_u32(rdram, state + state_stamp, load_u32(rdram, frame_counter));

    const std::uint32_t key = load_u32(rdram, holder + model_holder::model_key);
    const std::uint32_t h = abi::call(rdram, ctx, game::res_get, {key, key, list_header_size, 0, 0, 0, tag_list_header, 1});
    if (h == 0) return;
    abi::StackFrame frame(ctx, 0x18);
    const std::uint32_t list_word = frame.at(0x10);
    const std::uint32_t list_at =
        abi::call(rdram, ctx, game::chunk_ptr_rebased, {load_u32(rdram, h), key, keyframe_list_entry});
    if (abi::call(rdram, ctx, game::res_load_counted_b, {list_word, list_at, tag_list, 1}) == 0) return;
    const std::int32_t entries = vexo::load_s32(rdram, load_u32(rdram, list_word)) >> 1;
    if (entries < static_cast<std::int32_t>(fewest_entries)) return;

    Vertices model{};
    if (!load_pair(rdram, ctx, holder, 0, model)) return;
    const std::int32_t keyframes = entries - 1;
    const float t = wrap(time, static_cast<float>(keyframes));
    vexo::store_f32(rdram, state + state_time, t);

    const std::int32_t i = abi::truncate_to_s32(t);
    const float f = t - static_cast<float>(i);
    const auto wb = static_cast<std::uint32_t>(abi::truncate_to_s32(f * vexo::load_f32(rdram, byte_weight_scale)));
    const auto wp = static_cast<std::uint32_t>(abi::truncate_to_s32(f * vexo::load_f32(rdram, position_weight_scale)));
    Vertices keys[2]{};
    for (std::int32_t j = 0; j < 2; ++j) {
        // Added as the console adds words: the conversion of a NaN time gives the largest s32.
        const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(i) + static_cast<std::uint32_t>(j));
        const std::int32_t k = abi::div_s32(next, keyframes, division_check).remainder + 1;
        if (!load_pair(rdram, ctx, holder, static_cast<std::uint32_t>(k), keys[j])) return;
    }
    blend(rdram, model, keys[0], keys[1], wp, wb);
}

}  // namespace game
