// The badges of the player slots that the front end's screens draw.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

// Exercises hud_draw_slot_badges against four players, whose pointers sit at 0x80164778 + 4 × slot
// and who each have a selection and a view record; the sizing, record lookup and drawing calls are
// faked and recorded. For each chosen slot, the function sizes a badge image numbered 0xCE3 plus
// the selection's byte at +0x08 and places it in the player's view, scaled by the screen factors.
// It then draws a border whose colour record is looked up by the selection's byte at +0x1A. Which
// slots are drawn comes from two flag bytes in 264-byte slot records, tested against the call's
// two arguments. Slots lacking a player or a view make no calls.
class SlotBadgesTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_f32(0x801149E8, 2.0f);
        put_f32(0x801149EC, 1.0f);
        put_f32(0x800F2BD4, 0.25f);
        put_f32(0x800F2BD8, 0.5f);
        for (std::uint32_t i = 1; i <= 4; ++i) {
            const std::uint32_t player = 0x80500000 + 0x10000 * i;
            const std::uint32_t selection = player + 0x2000;
            const std::uint32_t view = player + 0x3000;
            put_u32(0x80164778 + 4 * i, player);
            put_u32(player + 0x6D8, selection);
            put_u32(player + 0x6DC, view);
            put_u8(selection + 0x08, static_cast<std::uint8_t>(i));
            put_u8(selection + 0x1A, static_cast<std::uint8_t>(10 + i));
            put_f32(view + 0x29C, 160.0f);
            put_f32(view + 0x2A0, 120.0f);
            put_f32(view + 0x2A4, 160.0f * static_cast<float>(i - 1));
            put_f32(view + 0x2A8, 8.0f);
        }
        fake(game::gfx2d_image_size, [this](std::uint8_t* ram, MipsContext* c) {
            sized.push_back(vexo::arg_u32(c, 0));
            vexo::store_u32(ram, vexo::arg_u32(c, 2), 20);
            vexo::store_u32(ram, vexo::arg_u32(c, 3), 16);
        });
        fake(game::find_record8,
             [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x80600000 + vexo::arg_u32(c, 0)); });
        fake(game::gfx2d_draw_image_at, [this](std::uint8_t* ram, MipsContext* c) {
            std::vector<float> rect;
            for (std::uint32_t i = 0; i < 4; ++i) rect.push_back(vexo::load_f32(ram, vexo::arg_u32(c, 2) + 4 * i));
            images.push_back(
                {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 3), vexo::stack_arg_u32(ram, c, 0)});
            rects.push_back(rect);
        });
        fake(game::gfx2d_draw_border, [this](std::uint8_t* ram, MipsContext* c) {
            boxes.push_back({vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                             vexo::stack_arg_u32(ram, c, 0), vexo::stack_arg_u32(ram, c, 1),
                             vexo::stack_arg_u32(ram, c, 2), vexo::stack_arg_u32(ram, c, 3)});
        });
    }

    // Slot records are 264 bytes from 0x80165C60: byte 7 is tested against the draw's first
    // selector and byte 6 against its second.
    void set_slot_flags(std::uint32_t slot, std::uint8_t a, std::uint8_t b) {
        put_u8(0x80165C60 + 264 * (slot - 1) + 7, a);
        put_u8(0x80165C60 + 264 * (slot - 1) + 6, b);
    }

    // The slots drawn, by their badge image.
    std::vector<std::uint32_t> draw(std::uint32_t a, std::uint32_t b) {
        images.clear();
        // The 0.8 set in f12 reaches the image call unchanged and reaches the border call
        // multiplied by the 0.5 at 0x800F2BD8.
        set_f12(0.8f);
        call(game::hud_draw_slot_badges, {0x12345678, a, b});
        std::vector<std::uint32_t> drawn;
        // Badge images are 0xCE3 plus the selection byte, which SetUp sets to the slot number, so
        // subtracting 0xCE3 gives the slot.
        for (const auto& image : images) drawn.push_back(image[0] - 0xCE3);
        return drawn;
    }

    std::vector<std::uint32_t> sized;
    std::vector<std::vector<std::uint32_t>> images, boxes;
    std::vector<std::vector<float>> rects;
};

TEST_F(SlotBadgesTest, FlagsChooseTheSlots) {
    set_slot_flags(1, 1, 0);
    set_slot_flags(2, 0, 1);
    set_slot_flags(3, 1, 1);
    // A slot is drawn when a nonzero first selector meets its byte 7, or a nonzero second selector
    // meets its byte 6. A selector of 7 counts the same as 1, and slots come out in order.
    EXPECT_EQ(draw(0, 0), (std::vector<std::uint32_t>{}));
    EXPECT_EQ(draw(1, 0), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(draw(0, 7), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(draw(1, 1), (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST_F(SlotBadgesTest, BadgeSitsInItsViewUnderABoxInThePlayersColour) {
    set_slot_flags(2, 1, 0);
    draw(1, 0);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0], (std::vector<std::uint32_t>{0xCE5, 0, std::bit_cast<std::uint32_t>(0.8f), 0}));
    // 40 × 16 on screen: x 160 + (160 − 40) / 4, y 8 + (120 − 32) / 4
    EXPECT_EQ(rects[0], (std::vector<float>{190.0f, 30.0f, 40.0f, 16.0f}));
    ASSERT_EQ(boxes.size(), 1u);
    // The colour record is find_record8's result for 12, which is slot 2's byte at +0x1A.
    EXPECT_EQ(boxes[0],
              (std::vector<std::uint32_t>{0x80600000 + 12, std::bit_cast<std::uint32_t>(0.8f * 0.5f), 0, 0, 1, 1, 1}));
}

TEST_F(SlotBadgesTest, SlotsWithoutAPlayerOrAViewAreSkippedWithoutACall) {
    for (std::uint32_t i = 1; i <= 4; ++i) set_slot_flags(i, 1, 1);
    // Slot 2 has no player and slot 3's player has no view, so neither is sized nor bordered.
    put_u32(0x80164778 + 4 * 2, 0);
    put_u32(0x80500000 + 0x30000 + 0x6DC, 0);
    EXPECT_EQ(draw(1, 1), (std::vector<std::uint32_t>{1, 4}));
    EXPECT_EQ(sized, (std::vector<std::uint32_t>{0xCE4, 0xCE7}));
    EXPECT_EQ(boxes.size(), 2u);
}

}  // namespace
