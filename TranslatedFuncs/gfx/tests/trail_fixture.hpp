#pragma once
// The trail system record with its pools set up by the scene's list set-up, a trail
// definition, an owner object and float matrices to add nodes from.

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace trail_testing {

inline constexpr std::uint32_t system = 0x8015B168;
inline constexpr std::uint32_t frame_time = 0x80104E78;
inline constexpr std::uint32_t parity = 0x80104E6C;
inline constexpr std::uint32_t definition = 0x80400000;
inline constexpr std::uint32_t owner = 0x80410000;
inline constexpr std::uint32_t owner_type = 0x80420000;
inline constexpr std::uint32_t matrices = 0x80430000;  // scratch float matrices

inline constexpr std::uint32_t element_at(std::uint32_t i) { return system + 0x6A94 + 0x54 * i; }
inline constexpr std::uint32_t node_at(std::uint32_t i) { return system + 0x2588 + 0xB8 * i; }
inline constexpr std::uint32_t mark_at(std::uint32_t i) { return system + 0x7598 + 80 * i; }
inline constexpr std::uint32_t mark_kind_list(std::uint32_t kind) { return system + 0x94D8 + 20 * kind; }
inline constexpr std::uint32_t free_marks = system + 0x95F0;

class TrailTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        build_pools();
        put_f32(frame_time, 1.0f);
        put_f32(0x80104E7C, 1.0f);
        put_f32(0x80104E80, 1.0f);
        put_f32(0x800F1EE0, 1.0f);  // node matrix scale
        put_f32(0x800F1EE4, 1.0f);  // absolute v per unit of length
        put_f32(definition + 0x00, 10.0f);  // life
        put_f32(definition + 0x04, 2.0f);   // detached life
        put_f32(definition + 0x08, 5.0f);   // node life
        put_u16(definition + 0x10, 0xFFFF);  // untextured
        put_u32(owner + 0x120, owner_type);
    }

    // Lists and pools as the scene set-up leaves them: every record free, in address order.
    // The set-up ends with a frame's update, which finds nothing to do on empty lists.
    void build_pools() { call(game::scene_lists_init, {system}); }

    // A float matrix at slot i of the scratch area: identity turned into a translation.
    std::uint32_t translation(std::uint32_t i, float x, float y, float z) {
        const std::uint32_t m = matrices + 64 * i;
        for (std::uint32_t k = 0; k < 16; ++k) put_f32(m + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
        put_f32(m + 0x30, x);
        put_f32(m + 0x34, y);
        put_f32(m + 0x38, z);
        return m;
    }

    // The conversion constants between float and fixed-point matrices: 16.16, no clamping.
    void put_matrix_constants() {
        for (std::uint32_t n = 0; n < 12; ++n) {
            put_f32(0x800FA208 + 8 * n, 65536.0f);
            put_f32(0x800FA20C + 8 * n, 2147483648.0f);
        }
        put_f32(0x800FA26C, 1.0f / 65536.0f);
        put_f32(0x800FA270, 1.0f);
        put_f64(0x800FA368, 1.0e9);
        put_f64(0x800FA378, -1.0e9);
    }

    // The fixed-point form of a translation, written at `fixed`.
    void put_fixed_translation(std::uint32_t fixed, float x, float y, float z) {
        call(game::math_mtx_f2l, {translation(15, x, y, z), fixed});
    }

    std::uint32_t take_element() {
        call(game::dlist_pool_take, {system + 0x7514});
        const std::uint32_t e = v0();
        for (std::uint32_t w = 0x08; w < 0x54; w += 4) put_u32(e + w, 0);
        put_u32(e + 0x08, definition);
        put_u32(e + 0x1C, owner);
        put_u32(e + 0x20, 0xFFFFFFFF);
        put_f32(e + 0x24, 10.0f);
        put_u32(e + 0x34, 0xFFFFFFFF);
        put_u32(e + 0x38, 0xFFFFFFFF);
        return e;
    }

    std::uint32_t add_node(std::uint32_t e, float x, float y, float z) {
        call(game::draw3d_trail_add_node, {system, e, translation(0, x, y, z), 0});
        return v0();
    }

    std::vector<std::uint32_t> nodes_of(std::uint32_t e) const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t n = u32_at(e + 0x40); n != 0 && out.size() < 200; n = u32_at(n + 4)) out.push_back(n);
        return out;
    }

    std::uint32_t live_count() const { return u32_at(system + 0x7528); }
};

}  // namespace trail_testing
