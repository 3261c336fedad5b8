// The box queue and the per-port slots: ten boxes a frame and no more, an image box drawn
// with its truncated frame number and tint, a box without image as the four-band frame in
// the frame tint, and slots that keep their bytes per port.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "frontend/box_queue_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace box_queue_test {

// Checks the box queue and the per-port slots by calling them on a fake game memory. BoxQueueTest
// fakes gfx2d_draw_image_at and records each draw's image, frame, rectangle, opacity and tint
// bytes, all read back from the addresses the call passes. Every box is added from the shared rect
// and tint addresses, so a test rewrites rect before adding. ui_box_queue_draw draws what is
// queued and resets the count. The slot test selects a port before each store or load.
constexpr std::uint32_t rect = 0x80500000;
constexpr std::uint32_t tint = 0x80500020;
constexpr std::uint32_t bytes = 0x80500040;

// Floats go into argument words as their raw bits, widened for the argument list: 0.5f goes in as
// 0x3F000000.
std::int64_t fbits(float value) { return static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(value)); }

struct Drawn {
    std::uint32_t image, frame;
    float x, y, w, h, opacity;
    std::uint32_t tint;  // the tint's three bytes, or 0 without one
    bool operator==(const Drawn&) const = default;
};

class BoxQueueTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The rectangle comes through a pointer in the third argument and the tint through a
        // pointer in the first stack argument, packed as 0xRRGGBB. Opacity is the fourth
        // argument's bits read as a float.
        fake(game::gfx2d_draw_image_at, [this](std::uint8_t* ram, MipsContext* c) {
            const std::uint32_t r = vexo::arg_u32(c, 2);
            const std::uint32_t t = vexo::stack_arg_u32(ram, c, 0);
            const std::uint32_t rgb =
                t == 0 ? 0 : vexo::load_u8(ram, t) << 16 | vexo::load_u8(ram, t + 1) << 8 | vexo::load_u8(ram, t + 2);
            drawn.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::load_f32(ram, r),
                             vexo::load_f32(ram, r + 4), vexo::load_f32(ram, r + 8), vexo::load_f32(ram, r + 12),
                             std::bit_cast<float>(vexo::arg_u32(c, 3)), rgb});
        });
        put_rect(10.0f, 20.0f, 100.0f, 50.0f);
    }
    void put_rect(float x, float y, float w, float h) {
        put_f32(rect, x);
        put_f32(rect + 4, y);
        put_f32(rect + 8, w);
        put_f32(rect + 12, h);
    }
    // Argument order for ui_box_queue_add: rect pointer, tint pointer or 0, image, frame bits,
    // opacity bits.
    void add(std::uint32_t with_tint, std::uint32_t image, float frame, float opacity) {
        call(game::ui_box_queue_add, {rect, with_tint, image, fbits(frame), fbits(opacity)});
    }
    std::vector<Drawn> drawn;
};

// Eleven boxes are added and the count stops at 10, so image 510 is never drawn. The first box's
// frame 2.9 is drawn as 2 with tint 0x010203. After drawing, the count is 0, so a second draw
// draws nothing.
TEST_F(BoxQueueTest, AnEleventhBoxIsDroppedAndTheTenAreDrawnInOrder) {
    put_u8(tint, 1);
    put_u8(tint + 1, 2);
    put_u8(tint + 2, 3);
    add(tint, 500, 2.9f, 0.5f);
    for (std::uint32_t i = 1; i < 11; ++i) add(0, 500 + i, 0.0f, 1.0f);
    EXPECT_EQ(u32_at(game::ui_boxes::count), 10u);
    call(game::ui_box_queue_draw);
    ASSERT_EQ(drawn.size(), 10u);
    EXPECT_EQ(drawn[0], (Drawn{500, 2, 10.0f, 20.0f, 100.0f, 50.0f, 0.5f, 0x010203}));
    EXPECT_EQ(drawn[9].image, 509u);
    EXPECT_EQ(drawn[9].tint, 0u);
    EXPECT_EQ(u32_at(game::ui_boxes::count), 0u);
    drawn.clear();
    call(game::ui_box_queue_draw);
    EXPECT_TRUE(drawn.empty());
}

// Image 0 gives four draws with images 3381 to 3384. Each uses the frame tint (9 in the first
// byte, so 0x090000), not the box's tint of 1, and keeps opacity 0.75 with frame 0. The bottom
// band starts at 70, which is 18 plus 54 less 2. The right band starts at 110 so that it ends at
// 116, which is 4 plus 112.
TEST_F(BoxQueueTest, ABoxWithoutImageIsTheFourBandFrameInTheFrameTint) {
    put_f32(game::ui_boxes::frame_band_factor, 4.0f);
    put_f32(0x801149E8, 1.5f);
    put_f32(0x801149EC, 0.5f);
    put_u8(game::ui_boxes::frame_tint, 9);
    put_u8(tint, 1);
    put_rect(10.5f, 20.0f, 100.0f, 50.0f);
    add(tint, 0, 3.0f, 0.75f);
    call(game::ui_box_queue_draw);
    // Bands 6 by 2: outer rectangle 4, 18, 112, 54; middle band 4, 20, 112, 50.
    const std::uint32_t t = 0x090000;
    EXPECT_EQ(drawn, (std::vector<Drawn>{{3381, 0, 4.0f, 18.0f, 112.0f, 2.0f, 0.75f, t},
                                         {3382, 0, 4.0f, 70.0f, 112.0f, 2.0f, 0.75f, t},
                                         {3383, 0, 4.0f, 20.0f, 6.0f, 50.0f, 0.75f, t},
                                         {3384, 0, 110.0f, 20.0f, 6.0f, 50.0f, 0.75f, t}}));
}

// Each port has 16 bytes at ui_slots::first plus 16 times the port. Slot 2 keeps 0x10.. after slot
// 1 stores 0x80... After ui_slots_clear, a load with port 1 still selected gives zeros.
TEST_F(BoxQueueTest, EachPortSlotKeepsItsOwnBytes) {
    for (std::uint32_t i = 0; i < 16; ++i) put_u8(bytes + i, static_cast<std::uint8_t>(0x10 + i));
    call(game::ui_slot_select, {2});
    call(game::ui_slot_store, {bytes});
    for (std::uint32_t i = 0; i < 16; ++i) put_u8(bytes + i, static_cast<std::uint8_t>(0x80 + i));
    call(game::ui_slot_select, {1});
    call(game::ui_slot_store, {bytes});

    call(game::ui_slot_select, {2});
    call(game::ui_slot_load, {bytes + 0x20});
    for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(u8_at(bytes + 0x20 + i), 0x10 + i);
    EXPECT_EQ(u8_at(game::ui_slots::first + 16 * 2), 0x10);
    call(game::ui_slot_select, {1});
    call(game::ui_slot_load, {bytes + 0x20});
    EXPECT_EQ(u8_at(bytes + 0x20), 0x80);

    call(game::ui_slots_clear);
    call(game::ui_slot_load, {bytes + 0x20});
    for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(u8_at(bytes + 0x20 + i), 0);
}

}  // namespace box_queue_test
