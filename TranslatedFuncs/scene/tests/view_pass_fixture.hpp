#pragma once
// A camera set whose active list holds up to four pool cameras, on a 320 x 240 screen, with
// an idle current sequence record; calls to the routines of the views recorded by name.

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace scene_test {

class ViewPassFixture : public testkit::GameTest {
protected:
    static constexpr std::uint32_t set = 0x801647C0;
    static constexpr std::uint32_t main_camera = set + 0x40;
    static constexpr std::uint32_t sequence = 0x80500000;
    static constexpr std::uint32_t world = 0x8013DC70;

    static constexpr std::uint32_t camera(std::uint32_t i) { return 0x80400000 + 0x1000 * i; }

    void SetUp() override {
        GameTest::SetUp();
        put_u32(0x801149E0, 320);
        put_u32(0x801149E4, 240);
        put_u32(0x80114960, sequence);
    }

    // The first n pool cameras become the active list, in order.
    void activate(std::uint32_t n) {
        put_u32(set + 0x20, n == 0 ? 0 : camera(0));
        for (std::uint32_t i = 0; i < n; ++i) put_u32(camera(i) + 4, i + 1 < n ? camera(i + 1) : 0);
        put_u32(set + 0x30, n);
    }

    void set_sequence_active(bool active) { put_u32(sequence + 0x38, active ? 1 : 0); }

    // A name for a camera address in recorded calls.
    static std::string camera_name(std::uint32_t addr) {
        if (addr == main_camera) return "main";
        return "cam" + std::to_string((addr - camera(0)) / 0x1000);
    }

    // Records "name(camera)" for each call of the function (its a0 or a1 is the camera).
    void record(MipsFunction function, const std::string& name, unsigned camera_arg = 0) {
        fake(function, [this, name, camera_arg](std::uint8_t*, MipsContext* c) {
            calls.push_back(name + "(" + camera_name(vexo::arg_u32(c, camera_arg)) + ")");
        });
    }

    std::vector<std::string> calls;
};

}  // namespace scene_test
