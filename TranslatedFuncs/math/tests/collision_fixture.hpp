/*
 * Lays out a small collision mesh at fixed RDRAM addresses for the collision tests. Vertices are
 * 16 bytes each: x, y, z and a fourth float. Triangles are 32 bytes each: flags at byte 2, three
 * corner vertex addresses from byte 4, and three neighbour triangle addresses from byte 0x10.
 */
#pragma once
// A small collision mesh in RDRAM: vertices (x, y, z, top) and 32-byte triangles.

#include "math_fixture.hpp"

namespace math_test {

class CollisionTest : public MathTest {
protected:
    static constexpr std::uint32_t vertices = 0x80310000;
    static constexpr std::uint32_t triangles = 0x80311000;

    static constexpr std::uint32_t vertex(std::uint32_t i) { return vertices + 16 * i; }
    static constexpr std::uint32_t triangle(std::uint32_t i) { return triangles + 32 * i; }

    void put_vertex(std::uint32_t i, float x, float y, float z, float top = 0.0f) {
        put_floats(vertex(i), std::array<float, 4>{x, y, z, top});
    }

    void put_triangle(std::uint32_t i, std::uint16_t flags, std::array<std::uint32_t, 3> corners,
                      std::array<std::uint32_t, 3> neighbours = {0, 0, 0}) {
        // Bytes 0–1 of the triangle are left as they are; tests that need an area there write it
        // with put_u16.
        put_u16(triangle(i) + 2, flags);
        for (std::uint32_t k = 0; k < 3; ++k) {
            put_u32(triangle(i) + 4 + 4 * k, vertex(corners[k]));
            put_u32(triangle(i) + 0x10 + 4 * k, neighbours[k]);
        }
    }
};

}  // namespace math_test
