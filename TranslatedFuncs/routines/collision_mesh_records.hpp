#pragma once
// A collision mesh item: a chunked block of face groups, faces, vertices, material words and
// the group and vertex counts. The counts and indices come from the cartridge; the views below
// hold only what lies inside each chunk.

#include <algorithm>
#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::coll_mesh {

namespace chunk {
inline constexpr std::uint32_t groups = 0;
inline constexpr std::uint32_t faces = 1;
inline constexpr std::uint32_t vertices = 2;
inline constexpr std::uint32_t materials = 3;
inline constexpr std::uint32_t group_count = 4;   // word +0
inline constexpr std::uint32_t vertex_count = 5;  // word +0
inline constexpr std::uint32_t extra = 6;
}  // namespace chunk

// Face group, 36 bytes; every face of a group lies in the group's plane.
namespace group {
inline constexpr std::uint32_t face_count = 0x00;  // s32
inline constexpr std::uint32_t normal = 0x04;      // f32 x, y, z
inline constexpr std::uint32_t plane = 0x10;       // f32: normal . a point of the plane
inline constexpr std::uint32_t centre = 0x14;      // f32 x, y, z
inline constexpr std::uint32_t radius = 0x20;      // f32
inline constexpr std::uint32_t size = 36;
}  // namespace group

// Face, 16 bytes.
namespace face {
inline constexpr std::uint32_t vertex0 = 0x00;    // u16 indices into the vertices
inline constexpr std::uint32_t vertex1 = 0x02;
inline constexpr std::uint32_t vertex2 = 0x04;
inline constexpr std::uint32_t material = 0x06;   // u16 index into the material words
inline constexpr std::uint32_t centre = 0x08;     // s16 x, y, z
inline constexpr std::uint32_t radius = 0x0E;     // s16
inline constexpr std::uint32_t size = 16;
}  // namespace face

inline constexpr std::uint32_t vertex_size = 12;
inline constexpr std::uint32_t material_size = 4;

// A chunk's address and the number of whole records of `stride` bytes it holds.
struct Table {
    std::uint32_t at = 0;
    std::uint32_t held = 0;

    bool has(std::uint32_t i) const { return i < held; }
    std::uint32_t record(std::uint32_t i, std::uint32_t stride) const { return at + stride * i; }
};

inline Table table(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mesh, std::uint32_t index, std::uint32_t stride) {
    const std::uint32_t at = abi::call(rdram, ctx, chunk_ptr, {mesh, index});
    const auto bytes = static_cast<std::int32_t>(abi::call(rdram, ctx, chunk_size, {mesh, index}));
    return {at, bytes > 0 ? static_cast<std::uint32_t>(bytes) / stride : 0u};
}

// The count word at +0 of a chunk, cut to [0, limit].
inline std::uint32_t count_word(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mesh, std::uint32_t index,
                                std::uint32_t limit) {
    const std::uint32_t at = abi::call(rdram, ctx, chunk_ptr, {mesh, index});
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(vexo::load_s32(rdram, at), 0, limit));
}

}  // namespace game::coll_mesh
