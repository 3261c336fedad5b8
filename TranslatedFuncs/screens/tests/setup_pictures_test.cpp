// The roster and side pictures of a player panel: the roster picture by id, the dimming while
// ready, the side picture's cross-fade between sides, and nothing drawn for a free record.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "screens/setup_slot_records.hpp"
#include "screens/tests/setup_screen_fixture.hpp"
#include "vexo/native_args.hpp"

namespace setup_pictures_test {
namespace {

using setup_screen_fixture::Contestant;
namespace ss = game::setup_slots;
namespace ob = game::uiobj;
namespace rec = game::player_slot;

// Handler addresses of the roster and side picture objects; box() creates objects with them.
constexpr std::uint32_t roster_handler = 0x00423C44;
constexpr std::uint32_t side_handler = 0x00423EF4;
// The find_record8 fake maps a side id to sides + 32 * id, so side 3's record sits at sides + 96.
// That address is the border colour the tests expect for side 3.
constexpr std::uint32_t sides = 0x80331000;  // synthetic side records, 32 bytes apart
// A float the test writes before passing its address as the second argument of message 5.
constexpr std::uint32_t frame_time = 0x80330000;

// Side picture local data.
constexpr std::uint32_t shown_side = 0x0;
// Offsets in the side picture's local data: the side shown before the current change, and the
// fade's progress, which rests at 1.0.
constexpr std::uint32_t previous_side = 0x4;
constexpr std::uint32_t fade_current = 0xC;

// One obj_draw call as captured: image number, image frame, effective opacity and colour byte at
// the moment of drawing.
struct Drawn {
    std::uint32_t image;
    float frame, alpha;
    std::uint32_t red;
};

class SetupPicturesTest : public setup_screen_fixture::SetupScreenTest {
protected:
    void SetUp() override {
        SetupScreenTest::SetUp();
        fake(game::find_record8, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(sides + 32 * vexo::arg_u32(c, 0)));
        });
        // Each side record gets its id in byte 0, image 100 + id at 0xA and the word id at 0xC.
        // Side 2 therefore draws image 102 and side 3 draws image 103.
        for (std::uint32_t id = 1; id <= 18; ++id) {
            const std::uint32_t side = sides + 32 * id;
            put_u8(side, static_cast<std::uint8_t>(id));
            put_u16(side + 0xA, static_cast<std::uint16_t>(100 + id));
            put_u32(side + 0xC, id);
        }
        fake(game::obj_draw, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t o = vexo::arg_u32(c, 0);
            drawn.push_back({u16_at(o + ob::image), f32_at(o + ob::image_frame), f32_at(o + ob::eff_opacity),
                             u8_at(o + ob::colour)});
        });
        // Calls to the object's own drawing routine are only recorded with the opacity they see,
        // and report 0.
        fake(game::obj_call_handler, [this](std::uint8_t*, MipsContext* c) {
            own_draws.push_back(f32_at(vexo::arg_u32(c, 0) + ob::eff_opacity));
            vexo::return_s32(c, 0);
        });
        // The border's alpha arrives as raw float bits in the third argument, so it is bit-cast
        // back to a float.
        fake(game::gfx2d_draw_border, [this](std::uint8_t*, MipsContext* c) {
            border_colours.push_back(vexo::arg_u32(c, 1));
            border_alphas.push_back(std::bit_cast<float>(vexo::arg_u32(c, 2)));
        });
        put_f32(0x800F5E80, 0.25f);  // roster, free record
        put_f32(0x800F5E84, 0.5f);   // roster, ready
        put_f32(0x800F5E88, 0.75f);  // roster box
        put_f32(0x800F5E8C, 1.0f);   // side fade at rest
        put_f32(0x800F5E90, 1.0f);
        put_f32(0x800F5E94, 0.5f);   // side, ready
        put_f32(0x800F5E98, 0.25f);  // side, free record
        put_f32(0x800F5E9C, 0.75f);  // side box
        // Contestant 1 is active and controlled from port 0, and second_group 3 makes side 3 the
        // side these pictures follow by default.
        contestant(1, {.active = true, .controlled = true, .port = 0});
        put_u8(rec::record(1) + rec::marker, 5);
        put_u8(rec::record(1) + rec::second_group, 3);
        // Pictures are attached under panel 1's root so their handlers can find entry 1 through
        // their ancestors.
        root = panel(1, {});
    }

    std::uint32_t box(std::uint32_t handler) {
        const std::uint32_t b = ret(game::ui_obj_create_handler, {0, handler, 0});
        attach(root, b);
        return b;
    }
    // Calls the object's own handler directly, bypassing dispatch, and returns the handler's v0.
    std::uint32_t handle(std::uint32_t obj, std::uint32_t msg, std::uint32_t a2 = 0) {
        call_at(u32_at(obj + ob::handler), {obj, msg, a2, 0});
        return v0();
    }
    std::uint32_t local(std::uint32_t obj) { return u32_at(obj + ob::local_data); }

    std::uint32_t root = 0;
    std::vector<Drawn> drawn;
    std::vector<float> own_draws;
    std::vector<std::uint32_t> border_colours;
    std::vector<float> border_alphas;
};

TEST_F(SetupPicturesTest, TheRosterPictureShowsTheRosterIdAndHidesForAFreeRecord) {
    const std::uint32_t b = box(roster_handler);
    // Message 6 is expected to return 0, set image 3304 at frame 0 and make the picture visible.
    EXPECT_EQ(handle(b, 6), 0u);
    EXPECT_EQ(u16_at(b + ob::image), 3304u);
    EXPECT_EQ(f32_at(b + ob::image_frame), 0.0f);
    EXPECT_NE(u32_at(b + ob::state) & ob::state_visible, 0u);
    // An empty Contestant frees record 1, which must clear only the visible bit and keep alive
    // set.
    contestant(1, {});
    handle(b, 6);
    EXPECT_EQ(u32_at(b + ob::state) & ob::state_visible, 0u);
    EXPECT_NE(u32_at(b + ob::state) & ob::state_alive, 0u) << "the other bits are kept";
}

TEST_F(SetupPicturesTest, TheRosterPictureDimsWhenReadyOrFreeAndBoxesInTheSideColour) {
    const struct {
        Contestant record;
        bool ready;
        float alpha;
        std::uint32_t colour;
    } cases[] = {
        {{.active = true, .controlled = true}, false, 1.0f, sides + 32 * 3},
        {{.active = true, .controlled = true}, true, 0.5f, sides + 32 * 3},
        {{}, false, 0.25f, 0x800F5E34},
    };
    for (const auto& c : cases) {
        const std::uint32_t b = box(roster_handler);
        // contestant() rewrites the record's flags, so second_group is set back to 3 right after.
        contestant(1, c.record);
        put_u8(rec::record(1) + rec::second_group, 3);
        bind(1, 0, c.ready);
        // With the base opacity at 1.0, the recorded own-draw opacity equals the case's weight
        // directly.
        put_f32(b + ob::eff_opacity, 1.0f);
        border_colours.clear();
        border_alphas.clear();
        EXPECT_EQ(handle(b, 7), 1u);
        EXPECT_EQ(own_draws.back(), c.alpha);
        ASSERT_EQ(border_colours.size(), 1u);
        EXPECT_EQ(border_colours[0], c.colour);
        // The border's alpha is the picture's weight times the 0.75 roster box constant; for ready
        // that is 0.5 * 0.75 = 0.375.
        EXPECT_EQ(border_alphas[0], c.alpha * 0.75f);
    }
}

TEST_F(SetupPicturesTest, ASideChangeCrossFadesFromTheSideShownAndRestartsOnASecondChange) {
    const std::uint32_t b = box(side_handler);
    // Activation through the real dispatch leaves the fade at rest (1.0) with no side recorded
    // yet.
    call(game::obj_send_message, {b, 2, 0, 0});
    EXPECT_EQ(f32_at(local(b) + fade_current), 1.0f) << "the fade rests until a side is seen";
    put_f32(frame_time, 0.1f);
    // The first frame after activation sees side 3 and fades it in with nothing behind it.
    handle(b, 5, frame_time);
    EXPECT_EQ(u32_at(local(b) + shown_side), 3u);
    EXPECT_EQ(u32_at(local(b) + previous_side), 0u) << "the first side fades in from nothing";

    // Changing the record's side to 7 must move 3 into the previous slot and start a fade below
    // 1.0.
    put_u8(rec::record(1) + rec::second_group, 7);
    handle(b, 5, frame_time);
    EXPECT_EQ(u32_at(local(b) + previous_side), 3u);
    const float early = f32_at(local(b) + fade_current);
    EXPECT_LT(early, 1.0f);
    // A second change to 9 arrives before that fade completes. The side shown at that moment (7)
    // becomes the one fading out, and the fade progress restarts no higher than it was.
    put_u8(rec::record(1) + rec::second_group, 9);
    handle(b, 5, frame_time);
    EXPECT_EQ(u32_at(local(b) + shown_side), 9u);
    EXPECT_EQ(u32_at(local(b) + previous_side), 7u) << "the side shown at the change fades out";
    EXPECT_LE(f32_at(local(b) + fade_current), early) << "the fade starts again";

    // A 10-second frame finishes any fade: the previous side is cleared to 0 and the fade returns
    // to 1.0.
    put_f32(frame_time, 10.0f);
    handle(b, 5, frame_time);
    EXPECT_EQ(u32_at(local(b) + previous_side), 0u);
    EXPECT_EQ(f32_at(local(b) + fade_current), 1.0f);
}

TEST_F(SetupPicturesTest, TheFadingPictureKeepsItsWeightWhileTheNewOneDimsForReady) {
    const std::uint32_t b = box(side_handler);
    bind(1, 0, true);
    // State is planted directly: showing 3, fading out 2, fade at 0.25, and the player ready.
    put_u32(local(b) + shown_side, 3);
    put_u32(local(b) + previous_side, 2);
    put_f32(local(b) + fade_current, 0.25f);
    put_f32(b + ob::eff_opacity, 1.0f);
    EXPECT_EQ(handle(b, 7), 1u);
    // Expected order: a bare box (image 0) at 0.75, then side 2's picture (image 102, frame 2,
    // colour 2) at 0.75, then side 3's picture at 0.125. Ready halves only the new picture: 0.25 *
    // 0.5 = 0.125.
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].image, 0u) << "the bare box under the fading picture";
    EXPECT_EQ(drawn[0].alpha, 0.75f);
    EXPECT_EQ(drawn[1].image, 102u);
    EXPECT_EQ(drawn[1].frame, 2.0f);
    EXPECT_EQ(drawn[1].red, 2u);
    EXPECT_EQ(drawn[1].alpha, 0.75f);
    EXPECT_EQ(drawn[2].image, 103u);
    EXPECT_EQ(drawn[2].alpha, 0.125f) << "a quarter of the weight, halved for ready";
    ASSERT_EQ(border_colours.size(), 1u);
    EXPECT_EQ(border_colours[0], sides + 32 * 3);
    EXPECT_EQ(border_alphas[0], 0.125f * 0.75f);
    EXPECT_EQ(u8_at(b + ob::colour), 0u) << "the colour is cleared after drawing";
}

TEST_F(SetupPicturesTest, AFreeRecordsSidePictureDrawsNothing) {
    const std::uint32_t b = box(side_handler);
    contestant(1, {});
    // A nonzero image is planted so the test can see the handler clear it to 0 while still
    // returning 1.
    put_u16(b + ob::image, 55);
    EXPECT_EQ(handle(b, 7), 1u);
    EXPECT_TRUE(drawn.empty());
    EXPECT_TRUE(own_draws.empty());
    EXPECT_TRUE(border_colours.empty());
    EXPECT_EQ(u16_at(b + ob::image), 0u);
}

TEST_F(SetupPicturesTest, ConfirmingAPictureOpensItsPage) {
    const std::uint32_t page = logging(50);
    attach(root, page);
    // Both pictures sit under page 50, the logging object, so the page messages they send upward
    // are recorded.
    const std::uint32_t roster = ret(game::ui_obj_create_handler, {0, roster_handler, 0});
    const std::uint32_t side = ret(game::ui_obj_create_handler, {0, side_handler, 0});
    attach(page, roster);
    attach(page, side);
    // Message 18 confirms; each picture returns 1 and must send its own page message (roster or
    // side) once.
    EXPECT_EQ(handle(roster, 18), 1u);
    EXPECT_EQ(handle(side, 18), 1u);
    EXPECT_EQ(logged_for(page, ss::msg_roster_page).size(), 1u);
    EXPECT_EQ(logged_for(page, ss::msg_side_page).size(), 1u);
}

}  // namespace
}  // namespace setup_pictures_test
