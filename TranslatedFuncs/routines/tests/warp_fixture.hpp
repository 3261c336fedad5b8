#pragma once
// The four warp slots free, a model object with its two matrices (scale and translation
// only), and vertex lists of the console's 16-byte vertices.

#include <bit>
#include <cstdint>
#include <vector>

#include "../warp_records.hpp"
#include "testkit/game_test.hpp"

namespace routines_test {

struct WarpVertex {
    std::int16_t x, y, z;
    std::uint8_t r, g, b;
};

class WarpEffectTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t model_object = 0x80580000;
    static constexpr std::uint32_t source = 0x80590000;
    static constexpr std::uint32_t destination = 0x805A0000;

    void SetUp() override {
        GameTest::SetUp();
        for (std::uint32_t i = 0; i < 4; ++i) put_u32(game::warp::slot(i), 0xFFFFFFFF);
        put_f32(0x80104E78, 1.0f);
    }
    // Rows of a 4x4 float matrix: scale on the diagonal, translation in row 3.
    void put_matrix(std::uint32_t at, float scale, float tx, float ty, float tz) {
        for (std::uint32_t i = 0; i < 16; ++i) put_f32(at + 4 * i, 0.0f);
        for (std::uint32_t i = 0; i < 3; ++i) put_f32(at + 4 * (5 * i), scale);
        put_f32(at + 0x3C, 1.0f);
        put_f32(at + 0x30, tx);
        put_f32(at + 0x34, ty);
        put_f32(at + 0x38, tz);
    }
    void put_vec(std::uint32_t at, float x, float y, float z) {
        put_f32(at, x);
        put_f32(at + 4, y);
        put_f32(at + 8, z);
    }
    void put_vertex(std::uint32_t at, const WarpVertex& v) {
        put_u16(at, static_cast<std::uint16_t>(v.x));
        put_u16(at + 2, static_cast<std::uint16_t>(v.y));
        put_u16(at + 4, static_cast<std::uint16_t>(v.z));
        put_u8(at + 0xC, v.r);
        put_u8(at + 0xD, v.g);
        put_u8(at + 0xE, v.b);
    }
    WarpVertex vertex_at(std::uint32_t at) const {
        return {static_cast<std::int16_t>(u16_at(at)), static_cast<std::int16_t>(u16_at(at + 2)),
                static_cast<std::int16_t>(u16_at(at + 4)), u8_at(at + 0xC), u8_at(at + 0xD), u8_at(at + 0xE)};
    }
    // A list of `count` vertices; the destination list is filled with a pattern.
    void put_lists(const std::vector<WarpVertex>& vertices, std::uint32_t count) {
        put_u32(source + 4, count);
        for (std::uint32_t i = 0; i < 0x100; i += 4) put_u32(destination + i, 0xA5A5A5A5);
        for (std::size_t i = 0; i < vertices.size(); ++i)
            put_vertex(source + 8 + 16 * static_cast<std::uint32_t>(i), vertices[i]);
    }
    static std::uint32_t fbits(float v) { return std::bit_cast<std::uint32_t>(v); }
};

inline bool operator==(const WarpVertex& a, const WarpVertex& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.r == b.r && a.g == b.g && a.b == b.b;
}
inline std::ostream& operator<<(std::ostream& os, const WarpVertex& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << " / " << int(v.r) << ", " << int(v.g) << ", " << int(v.b)
              << ")";
}

}  // namespace routines_test
