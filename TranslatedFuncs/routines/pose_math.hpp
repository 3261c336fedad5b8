#pragma once
// Pieces shared by the pose builder and the pose leaf routines: a node's entries in a frame
// locator record (its stream numbers, rest pose and the two keys around the sampled time),
// the matrix of a quaternion and a position, and the fixed-point words of an affine matrix.

#include <cstdint>

#include "../math/anim_records.hpp"
#include "../math/game_math.hpp"
#include "../math/matrix_layout.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::pose {

inline constexpr std::uint32_t rest_entry_bytes = 20;
inline constexpr std::uint32_t rest_rotation = 0x0C;  // s16 x, y, z, w

struct Quat {
    float x, y, z, w;
};

inline Quat load_quat(const std::uint8_t* rdram, std::uint32_t at) {
    return {vexo::load_f32(rdram, at), vexo::load_f32(rdram, at + 4), vexo::load_f32(rdram, at + 8),
            vexo::load_f32(rdram, at + 12)};
}
inline void store_quat(std::uint8_t* rdram, std::uint32_t at, Quat q) {
    vexo::store_f32(rdram, at, q.x);
    vexo::store_f32(rdram, at + 4, q.y);
    vexo::store_f32(rdram, at + 8, q.z);
    vexo::store_f32(rdram, at + 12, q.w);
}

// Node i's stream numbers (-1: none) and its rest pose entry in the locator S.
struct NodeKeys {
    std::int16_t position_stream;
    std::int16_t rotation_stream;
    std::uint32_t rest;
};

inline NodeKeys node_keys(const std::uint8_t* rdram, std::uint32_t s, std::uint32_t i) {
    const std::uint32_t table = vexo::load_u32(rdram, s + anim::locator::joint_map) + 4 * i;
    return {vexo::load_s16(rdram, table), vexo::load_s16(rdram, table + 2),
            vexo::load_u32(rdram, s + anim::locator::pose) + rest_entry_bytes * i};
}

// The earlier and the later key of a stream.
struct KeyPair {
    std::uint32_t earlier;
    std::uint32_t later;
};

inline KeyPair stream_keys(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t s, std::uint32_t block_word,
                           std::uint32_t from_word, std::uint32_t to_word, std::int16_t stream) {
    const std::uint32_t base = abi::call(rdram, ctx, chunk_ptr,
                                         {vexo::load_u32(rdram, s + block_word), static_cast<std::uint32_t>(stream)});
    return {base + 4 * vexo::load_u32(rdram, s + from_word), base + 4 * vexo::load_u32(rdram, s + to_word)};
}
inline KeyPair position_keys(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t s, std::int16_t stream) {
    return stream_keys(rdram, ctx, s, anim::locator::translations, anim::locator::pos_from, anim::locator::pos_to,
                       stream);
}
inline KeyPair rotation_keys(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t s, std::int16_t stream) {
    return stream_keys(rdram, ctx, s, anim::locator::rotations, anim::locator::rot_from, anim::locator::rot_to, stream);
}

// The rest rotation's four halfwords, each converted and scaled.
inline void store_rest_rotation(std::uint8_t* rdram, std::uint32_t rest, float scale, std::uint32_t out) {
    for (std::uint32_t k = 0; k < 4; ++k)
        vexo::store_f32(rdram, out + 4 * k, static_cast<float>(vexo::load_s16(rdram, rest + rest_rotation + 2 * k)) * scale);
}

// Rows 0-2 the rotation of q (scaled by its squared length when q is not a unit), row 3
// the position and `one`.
inline void store_quat_matrix(std::uint8_t* rdram, std::uint32_t m, Quat q, math::Vec3 p, float one) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float rows[3][3] = {
        {(((w * w) + (x * x)) - (y * y)) - (z * z), ((x + x) * y) + ((w + w) * z), (z * (x + x)) - ((w + w) * y)},
        {((x + x) * y) - ((w + w) * z), (((w * w) - (x * x)) + (y * y)) - (z * z), ((y + y) * z) + ((w + w) * x)},
        {(z * (x + x)) + ((w + w) * y), ((y + y) * z) - ((w + w) * x), (((w * w) - (x * x)) - (y * y)) + (z * z)},
    };
    for (std::uint32_t r = 0; r < 3; ++r) {
        for (std::uint32_t c = 0; c < 3; ++c) math::store_element(rdram, m, r, c, rows[r][c]);
        math::store_element(rdram, m, r, 3, 0.0f);
    }
    math::store_vec3(rdram, m + math::element(3, 0), p);
    math::store_element(rdram, m, 3, 3, one);
}

// The fixed-point matrix of the converted columns 0-2 of four rows; column 3 is (0, 0, 0, 1).
inline void store_affine_words(std::uint8_t* rdram, std::uint32_t out, const std::uint32_t e[4][3]) {
    for (std::uint32_t r = 0; r < 4; ++r) {
        const std::uint32_t w = 2 * r;
        vexo::store_u32(rdram, out + 4 * w, (e[r][0] & 0xFFFF0000u) | (e[r][1] >> 16));
        vexo::store_u32(rdram, out + math::mtx_fraction_offset + 4 * w, (e[r][0] << 16) | (e[r][1] & 0xFFFFu));
        vexo::store_u32(rdram, out + 4 * (w + 1), (e[r][2] & 0xFFFF0000u) | (r == 3 ? 1u : 0u));
        vexo::store_u32(rdram, out + math::mtx_fraction_offset + 4 * (w + 1), e[r][2] << 16);
    }
}

// The same with one limit for every element: at or above it an element is packed unsigned.
inline void pack_affine(std::uint8_t* rdram, std::uint32_t m, std::uint32_t out, float limit) {
    std::uint32_t e[4][3];
    for (std::uint32_t r = 0; r < 4; ++r)
        for (std::uint32_t c = 0; c < 3; ++c) e[r][c] = math::truncate_unsigned(math::load_element(rdram, m, r, c), limit);
    store_affine_words(rdram, out, e);
}

}  // namespace game::pose
