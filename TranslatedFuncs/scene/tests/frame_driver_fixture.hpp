#pragma once
// The world record and its object array as the frame driver sees them, with the frame
// time, the kind masks of the normal game mode letting everything through, and calls to
// the routines of the frame recorded by name.

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "object_fixture.hpp"
#include "vexo/native_args.hpp"

namespace scene_test {

class FrameDriverFixture : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        put_f32(0x80104E78, 1.0f);
        put_u32(0x800FAC90, 0xFFFFFFFF);  // mask 1 of mode 0, index 0
        put_u32(0x800FACBC, 0xFFFFFFFF);  // mask 2 of mode 0, index 0
    }

    // Records "name" for each call of the function.
    void record(MipsFunction function, const std::string& name) {
        fake(function, [this, name](std::uint8_t*, MipsContext*) { calls.push_back(name); });
    }

    // Records "name(a0)" with a0 as an offset into the world record, an object of the array,
    // or else as it is.
    void record_arg(MipsFunction function, const std::string& name) {
        fake(function, [this, name](std::uint8_t*, MipsContext* c) {
            calls.push_back(name + "(" + where(vexo::arg_u32(c, 0)) + ")");
        });
    }

    static constexpr std::uint32_t world_extent = 0x1D420;

    static std::string where(std::uint32_t addr) {
        if (addr >= world && addr < world + world_extent) return "w+" + hex(addr - world);
        if (addr >= array && addr < types) return "obj" + std::to_string((addr - array) / object_size);
        return hex(addr);
    }

    static std::string hex(std::uint32_t v) {
        static const char digits[] = "0123456789ABCDEF";
        std::string out;
        do {
            out.insert(out.begin(), digits[v & 0xF]);
            v >>= 4;
        } while (v != 0);
        return "0x" + out;
    }

    // Box of an object or record: minimum x, y, z, maximum x, y, z.
    void put_box(std::uint32_t at, float lo, float hi) {
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_f32(at + 4 * i, lo);
            put_f32(at + 12 + 4 * i, hi);
        }
    }

    std::vector<std::string> calls;
};

}  // namespace scene_test
