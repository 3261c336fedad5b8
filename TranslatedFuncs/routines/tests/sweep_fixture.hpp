#pragma once
// A sweep query, its filter and the shared result record in RDRAM, with fakes for the
// geometry tests a pass may call, each writing down the queries it was given.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "../sweep_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {

namespace sq = game::sweep::query;
namespace sh = game::sweep::hit;
namespace sr = game::sweep::result;

struct Vec {
    float x;
    float y;
    float z;
    bool operator==(const Vec&) const = default;
};

// Fills words a routine must leave alone.
inline constexpr std::uint32_t sentinel = 0x5A5A5A5A;

inline std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

class SweepTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t query = 0x80400000;
    static constexpr std::uint32_t filter = 0x80400400;
    static constexpr std::uint32_t result = 0x80126FF0;
    static constexpr std::uint32_t initial_fraction = 0x800F8C14;

    void SetUp() override {
        GameTest::SetUp();
        put_u32(game::sweep::result_pointer, result);
        put_f32(initial_fraction, 1.0f);
        put_u32(query + sq::filter, filter);
        // What the hit reset leaves: no hit, no object, no element, the initial fraction.
        fake_at(0x0022B89C, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t hit = vexo::arg_u32(c, 0);
            log.push_back("hit_reset");
            put_u32(hit + sh::kind, 0);
            put_u32(hit + sh::object, 0);
            put_u32(hit + sh::element, 0xFFFFFFFFu);
            put_f32(hit + sh::fraction, f32_at(initial_fraction));
        });
    }

    void put_vec(std::uint32_t at, Vec v) {
        put_f32(at, v.x);
        put_f32(at + 4, v.y);
        put_f32(at + 8, v.z);
    }
    Vec vec_at(std::uint32_t at) const { return {f32_at(at), f32_at(at + 4), f32_at(at + 8)}; }

    // Replaces a test of the pass by a fake that logs its name; `hit_kind` non-zero leaves
    // a hit of that kind in the query.
    void fake_test(std::uint32_t addr, std::string name, std::uint32_t hit_kind = 0) {
        fake_at(addr, [this, name, hit_kind](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), query);
            log.push_back(name);
            if (hit_kind != 0) put_u32(query + sq::hit + sh::kind, hit_kind);
        });
    }

    std::vector<std::string> log;
};

}  // namespace routines_test
