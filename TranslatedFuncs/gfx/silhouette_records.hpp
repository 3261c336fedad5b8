#pragma once
// The silhouette's resources in the world record (its quad mesh, its image buffer, its
// viewport and the frame's matrix pool) and the vertex layout of the mesh.

#include <cstdint>

namespace game::silhouette {

inline constexpr std::uint32_t image_handle = 0x8013DD74;  // world record +0x104
inline constexpr std::uint32_t mesh_handle = 0x8013DD78;   // world record +0x108
inline constexpr std::uint32_t viewport = 0x8013DD80;      // world record +0x110, 16 bytes
inline constexpr std::uint32_t matrix_pool = 0x8013DD98;   // world record +0x128

inline constexpr std::uint32_t world_image_handle = 0x104;
inline constexpr std::uint32_t world_mesh_handle = 0x108;

inline constexpr std::uint32_t small_memory = 0x400000;  // console memory that gets the small image
inline constexpr std::uint32_t image_alignment = 64;

inline constexpr std::uint32_t mesh_vertices = 20;
inline constexpr std::uint32_t vertex_bytes = 16;
namespace vertex {
inline constexpr std::uint32_t x = 0x0;  // s16
inline constexpr std::uint32_t y = 0x2;
inline constexpr std::uint32_t z = 0x4;
inline constexpr std::uint32_t s = 0x8;
inline constexpr std::uint32_t t = 0xA;
inline constexpr std::uint32_t colour = 0xC;  // 4 bytes
}  // namespace vertex

inline constexpr std::uint32_t mesh_alloc_flags = 3;
inline constexpr std::uint32_t mesh_tag = 0x800FA0F8;
inline constexpr std::uint32_t image_tag = 0x800FA108;

// The image buffer's address: the block address of its handle rounded up to 64 bytes.
inline constexpr std::uint32_t aligned_image(std::uint32_t block) {
    return (block + image_alignment - 1) & ~(image_alignment - 1);
}

}  // namespace game::silhouette
