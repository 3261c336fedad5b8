#pragma once
// Animation blocks on the cartridge, requested through the resource cache with the
// decoding callback and decoded by the job thread, on the core services' game threads.

#include <bit>
#include <cmath>
#include <functional>
#include <vector>

#include "animation_writer.hpp"
#include "core_services.hpp"
#include "testkit/cartridge.hpp"
#include "vexo/rom.hpp"

namespace anim_test {

inline constexpr std::uint32_t stream_callback = 0x0024CE5C;
inline constexpr std::uint32_t request_tag = 0x800F9A50;
inline constexpr std::uint32_t write_area = 0x80500000;  // where blocks are written before they go on the cartridge
inline constexpr std::uint32_t cartridge_size = 0x80000;
inline constexpr std::uint32_t first_block = 0x10000;    // cartridge offset of the first block

class AnimationTest : public core_test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        if (HasFatalFailure()) return;
        image_ = testkit::make_cartridge_image(cartridge_size, "ANIMATIONS");
        fake(game::xfer_start_threads, [](std::uint8_t*, MipsContext*) {});
        put_f32(0x800F99A8, 1.0f);  // smoothing weight
        put_f32(0x800F99BC, 7.0f);  // rate of animations under two frames
        put_f32(0x800F99C8, rotation_lo);
        put_f32(0x800F99CC, rotation_hi);
        put_f32(0x800F99D0, 1.0f / 3.0f);
        put_f32(0x800F99D4, 0.5f);
        put_f32(0x800F99E0, 1.0f);
        put_f32(0x800F99E4, 0.0f);
        put_f32(0x800F9A08, 0.5f);
        put_f32(0x800FA3D4, 1.0f);  // length of a normalised quaternion
    }

    // Writes the animation onto the cartridge at `offset`; returns its size.
    std::uint32_t put_on_cartridge(const Animation& a, std::uint32_t offset,
                                   const std::function<void(std::vector<std::uint8_t>&)>& patch = {}) {
        std::vector<std::uint8_t> bytes = write_animation(rdram, &ctx, write_area, a);
        if (patch) patch(bytes);
        std::copy(bytes.begin(), bytes.end(), image_.begin() + offset);
        vexo::set_rom_contents(std::vector<std::uint8_t>(image_));
        return static_cast<std::uint32_t>(bytes.size());
    }

    // Everything the start-up starts, then the scenario on the main game thread.
    void with_services(const std::function<void(MipsContext*)>& scenario) {
        run_main([this, scenario](MipsContext* c) {
            call_on(c, game::start_service_threads, {});
            scenario(c);
        });
    }

    // Lets every service thread run until all of them wait again.
    void let_services_run(MipsContext* c) {
        call_on(c, game::osSetThreadPri, {0, 1});
        call_on(c, game::osSetThreadPri, {0, core_test::main_priority});
    }

    // An animation request as the track binders make it: 0 until the block is resident.
    std::uint32_t request(MipsContext* c, std::uint32_t offset, std::uint32_t size) {
        const std::uint32_t key = 0x10000000 + offset;
        return call_on(c, game::res_get, {key, key, size, 4, 0, stream_callback, request_tag, 0});
    }

    // The request of a key on the resident list.
    std::uint32_t resident_request(std::uint32_t key) const {
        for (std::uint32_t r = u32_at(0x80127FE4); r != 0; r = u32_at(r + 0x24)) {
            if (u32_at(r + 8) == key) return r;
        }
        return 0;
    }

    std::uint32_t chunk(std::uint32_t table, std::uint32_t i) const { return table + u32_at(table + 4 + 4 * i); }
    std::vector<std::uint32_t> words_at(std::uint32_t at, std::uint32_t n) const {
        std::vector<std::uint32_t> words(n);
        for (std::uint32_t i = 0; i < n; ++i) words[i] = u32_at(at + 4 * i);
        return words;
    }

    std::vector<std::uint8_t> image_;
};

// A word of a block's cartridge bytes.
inline void patch_word(std::vector<std::uint8_t>& bytes, std::uint32_t offset, std::uint32_t value) {
    for (std::uint32_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}
inline std::uint32_t word_of(const std::vector<std::uint8_t>& bytes, std::uint32_t offset) {
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < 4; ++i) v = (v << 8) | bytes[offset + i];
    return v;
}

}  // namespace anim_test
