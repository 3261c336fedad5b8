// The roster and side carousels of a player panel: the short way round, requests while moving,
// the choice stored on confirmation, the window laid out around the shown entry, and the zoom
// of an item from its factors.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "screens/setup_slot_records.hpp"
#include "screens/tests/setup_screen_fixture.hpp"
#include "vexo/native_args.hpp"

namespace setup_carousels_test {
namespace {

using setup_screen_fixture::Contestant;
namespace ss = game::setup_slots;
namespace ob = game::uiobj;
namespace rec = game::player_slot;

// Each test builds a carousel under a logging page of panel 2, sets its local words by hand, calls
// its handler with one message and checks the local data, the panel's record or the page's log.
// Roster carousels run over entries 0 to 16 and wrap there; side carousels run over 1 to 18. The
// fixture binds port 1 to a controlled contestant 2, so the panel has a live record. It fakes the
// sound to count plays and the port buttons to report nothing pressed. set_positions resets
// wanted, shown and scrolling before each case, so no case depends on the one before it.
constexpr std::uint32_t roster_handler = 0x00424CA8;
constexpr std::uint32_t side_handler = 0x004255E4;
constexpr std::uint32_t item_handler = 0x004249BC;
// A float holding the frame's duration; message 5 gets this address as its argument, and the zoom
// test rewrites the float to take larger steps.
constexpr std::uint32_t frame_time = 0x80330000;

// Carousel local data.
constexpr std::uint32_t wanted = 0x00;
// The entry the window is drawn around, which trails wanted by one step per frame.
constexpr std::uint32_t shown = 0x04;
// A float giving where the current step's scroll began, -1 going forward and 1 going back; the
// window test also writes the float just after it.
constexpr std::uint32_t scroll_start = 0x08;
// Nonzero while a step is under way; requests are refused while it is set.
constexpr std::uint32_t scrolling = 0x18;

class SetupCarouselsTest : public setup_screen_fixture::SetupScreenTest {
protected:
    void SetUp() override {
        SetupScreenTest::SetUp();
        // Counted so the request cases can require exactly one play for each accepted request and
        // none for a refused one.
        fake(game::ui_play_sound_516, [this](std::uint8_t*, MipsContext*) { ++sounds; });
        fake(game::ui_port_buttons, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        put_f32(frame_time, 0.01f);
        // The countdowns are given three different values so the timer shows which one a request
        // applied: 3 for the roster, 4 for the side and 0.5 for the side while moving.
        put_f32(change_countdown_roster, 3.0f);
        put_f32(change_countdown_side, 4.0f);
        put_f32(moving_countdown_side, 0.5f);
        contestant(2, {.active = true, .controlled = true, .port = 1});
        bind(2, 1);
        root = panel(2, {});
        // Logging this page lets the confirm test count the next-page and previous-page messages
        // the carousel sends upward.
        page = logging(50);
        attach(root, page);
    }

    // A carousel on a page of panel 2 (the page logs what it hears), not yet activated.
    std::uint32_t carousel(std::uint32_t handler) {
        // No message 2 is sent, so the carousel has no child items; the tests set its local words
        // directly instead.
        const std::uint32_t c = ret(game::ui_obj_create_handler, {0, handler, 0});
        attach(page, c);
        return c;
    }
    // The object's own handler, without the default handling after it.
    std::uint32_t handle(std::uint32_t c, std::uint32_t msg, std::uint32_t a2 = 0) {
        // Calling the stored handler address skips the default handling, so v0 is the carousel's
        // own answer.
        call_at(u32_at(c + ob::handler), {c, msg, a2, 0});
        return v0();
    }
    std::uint32_t local(std::uint32_t c) { return u32_at(c + ob::local_data); }
    void set_positions(std::uint32_t c, std::int32_t want, std::int32_t show, bool moving = false) {
        put_s32(local(c) + wanted, want);
        put_s32(local(c) + shown, show);
        put_s32(local(c) + scrolling, moving ? 1 : 0);
    }

    static constexpr std::uint32_t change_countdown_roster = 0x800F5FB0;
    static constexpr std::uint32_t change_countdown_side = 0x800F5FEC;
    static constexpr std::uint32_t moving_countdown_side = 0x800F5FF0;

    std::uint32_t root = 0, page = 0;
    int sounds = 0;
};

TEST_F(SetupCarouselsTest, AFrameStepsTheShownEntryTheShortWayRound) {
    struct Case {
        std::uint32_t handler;
        std::int32_t wanted, shown, next;
        float scroll_from;
    };
    // The step takes the shorter way round. Roster, 10 wanted from 2: eight forward against nine
    // back over 17 entries, so 3 is next with scroll_from -1. Roster, 2 from 10: nine forward,
    // eight back, so 9 with 1. Side, 11 from 2: nine each way over 18 entries, and the tie goes
    // back to 1. Side, 9 from 1: eight forward against ten back, so 2.
    const Case cases[] = {
        {roster_handler, 0, 16, 0, -1.0f}, {roster_handler, 16, 0, 16, 1.0f}, {roster_handler, 10, 2, 3, -1.0f},
        {roster_handler, 2, 10, 9, 1.0f},  {side_handler, 1, 18, 1, -1.0f},   {side_handler, 18, 1, 18, 1.0f},
        {side_handler, 9, 1, 2, -1.0f},    {side_handler, 11, 2, 1, 1.0f},
    };
    for (const Case& c : cases) {
        const std::uint32_t obj = carousel(c.handler);
        set_positions(obj, c.wanted, c.shown);
        handle(obj, 5, frame_time);
        EXPECT_EQ(s32_at(local(obj) + shown), c.next) << c.wanted << " from " << c.shown;
        EXPECT_EQ(f32_at(local(obj) + scroll_start), c.scroll_from) << c.wanted << " from " << c.shown;
        // The step sets scrolling, and that keeps the second frame from moving the shown entry
        // again.
        EXPECT_EQ(s32_at(local(obj) + scrolling), 1);
        // While the step scrolls the shown entry stays.
        handle(obj, 5, frame_time);
        EXPECT_EQ(s32_at(local(obj) + shown), c.next);
    }
}

TEST_F(SetupCarouselsTest, RequestsWrapRoundTheListAndAreIgnoredWhileMoving) {
    struct Case {
        std::uint32_t handler, msg;
        std::int32_t from, to;
    };
    // Message 27 moves wanted up and 28 moves it down, each wrapping at the ends: roster 16 up
    // gives 0, side 18 up gives 1 and side 1 down gives 18.
    const Case cases[] = {
        {roster_handler, 27, 16, 0}, {roster_handler, 28, 0, 16}, {roster_handler, 27, 5, 6},
        {side_handler, 27, 18, 1},   {side_handler, 28, 1, 18},   {side_handler, 28, 7, 6},
    };
    for (const Case& c : cases) {
        const std::uint32_t obj = carousel(c.handler);
        // With wanted equal to shown and scrolling clear, the carousel is at rest, so the first
        // request is accepted.
        set_positions(obj, c.from, c.from);
        sounds = 0;
        handle(obj, c.msg);
        EXPECT_EQ(s32_at(local(obj) + wanted), c.to) << c.msg << " from " << c.from;
        EXPECT_EQ(sounds, 1);
        // An accepted request loads the object's timer with the countdown for its kind of
        // carousel.
        EXPECT_EQ(f32_at(obj + ob::timer), c.handler == roster_handler ? 3.0f : 4.0f);
        // A second request before the window has caught up changes nothing.
        handle(obj, c.msg);
        EXPECT_EQ(s32_at(local(obj) + wanted), c.to);
        EXPECT_EQ(sounds, 1);
    }
    const std::uint32_t side = carousel(side_handler);
    // On a moving side carousel, a timer of 2.0 comes back as 0.5 and a timer of 0.25 stays as it
    // was; the check expects only the larger timer to be lowered.
    set_positions(side, 3, 2, true);
    put_f32(side + ob::timer, 2.0f);
    handle(side, 27);
    EXPECT_EQ(f32_at(side + ob::timer), 0.5f) << "the side carousel shortens its countdown while moving";
    put_f32(side + ob::timer, 0.25f);
    handle(side, 28);
    EXPECT_EQ(f32_at(side + ob::timer), 0.25f);
}

TEST_F(SetupCarouselsTest, ConfirmingStoresTheWantedEntryEvenWhileScrollingAndMovesOn) {
    const std::uint32_t roster = carousel(roster_handler);
    set_positions(roster, 4, 2, true);
    // Message 17 on the roster writes wanted plus one into the record's marker byte, so wanted 4
    // stores 5. It still does this while the carousel is scrolling, then snaps shown to 4 and
    // clears scrolling.
    handle(roster, 17);
    EXPECT_EQ(u8_at(rec::record(2) + rec::marker), 5u);
    EXPECT_EQ(s32_at(local(roster) + shown), 4) << "the carousel is set to the stored entry";
    EXPECT_EQ(s32_at(local(roster) + scrolling), 0);
    EXPECT_EQ(logged_for(page, ss::msg_next_page).size(), 1u);

    const std::uint32_t side = carousel(side_handler);
    set_positions(side, 18, 17, true);
    // Message 18 on the side carousel writes wanted into both group bytes of the record and, like
    // the roster, logs a next-page message.
    handle(side, 18);
    EXPECT_EQ(u8_at(rec::record(2) + rec::second_group), 18u);
    EXPECT_EQ(u8_at(rec::record(2) + rec::group), 18u);
    EXPECT_EQ(logged_for(page, ss::msg_next_page).size(), 2u);

    // Backing out keeps the record and resets the carousel to it.
    set_positions(side, 3, 3);
    // Message 19 returns 1. It sets wanted back to the stored group 18 instead of the 3 just
    // written, leaves the record unchanged and logs a previous-page message.
    EXPECT_EQ(handle(side, 19), 1u);
    EXPECT_EQ(s32_at(local(side) + wanted), 18);
    EXPECT_EQ(u8_at(rec::record(2) + rec::second_group), 18u);
    EXPECT_EQ(logged_for(page, ss::msg_previous_page).size(), 1u);
}

TEST_F(SetupCarouselsTest, TheRosterWindowShowsSixPicturesAroundTheShownEntry) {
    put_f32(0x800F5F9C, 0.125f);  // item width
    put_f32(0x800F5FB8, 2.0f);
    put_f32(0x800F5FC0, 0.5f);
    put_f32(0x800F5FC8, 1.0f);
    put_f32(0x800F5FCC, 0.25f);  // other entries
    put_f32(0x800F5FD0, 1.0f);   // the shown entry
    // Marker byte 2 is read back as shown entry 1, one less, which matches the plus one stored on
    // confirmation.
    put_u8(rec::record(2) + rec::marker, 2);
    const std::uint32_t obj = carousel(roster_handler);
    // Children 47 and 46 are attached before message 2, so the activation's added children can be
    // seen apart from them in the id list.
    attach(obj, make(47));
    attach(obj, make(46));
    call(game::obj_send_message, {obj, 2, 0, 0});

    std::vector<std::uint32_t> ids;
    for (const std::uint32_t child : children(obj)) ids.push_back(u32_at(child + ob::id));
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, 39, 40, 41, 42, 43, 44, 46, 47}));
    EXPECT_EQ(s32_at(local(obj) + shown), 1);

    // Message 210 lays out the six picture items 39 to 44.
    handle(obj, 210);
    // Shown entry 1: the window starts at 1 - 3 wrapped, 15.
    const std::uint32_t images[] = {3315, 3316, 3300, 3301, 3302, 3303};
    // The slots show entries 15, 16, 0, 1, 2 and 3, and each picture number is 3300 plus its
    // entry.
    for (std::uint32_t i = 0; i < 6; ++i) {
        const std::uint32_t item = find(obj, 39 + i);
        EXPECT_EQ(u16_at(item + ob::image), images[i]) << i;
        // Each slot sits one item width, 0.125, to the right of the one before it, starting at
        // 0.25.
        EXPECT_FLOAT_EQ(f32_at(item + ob::rel_x), 0.25f + 0.125f * static_cast<float>(i)) << i;
        // The first slot is hidden, the fourth holds the shown entry at full opacity, and the rest
        // use 0.25.
        const float alpha = i == 0 ? 0.0f : i == 3 ? 1.0f : 0.25f;
        EXPECT_EQ(f32_at(item + ob::opacity), alpha) << i;
    }

    // Scrolling forward half way: the window starts one entry earlier and slides by half a width.
    set_positions(obj, 2, 2, true);
    put_f32(local(obj) + scroll_start, -1.0f);
    put_f32(local(obj) + scroll_start + 4, -0.5f);
    handle(obj, 210);
    EXPECT_EQ(u16_at(find(obj, 39) + ob::image), 3316u);
    EXPECT_FLOAT_EQ(f32_at(find(obj, 39) + ob::rel_x), 0.25f + 0.0625f);
    // Half way through the scroll, the first slot's opacity of 0.125 is half way between the
    // hidden slot's 0 and the others' 0.25.
    EXPECT_FLOAT_EQ(f32_at(find(obj, 39) + ob::opacity), 0.125f);
}

TEST_F(SetupCarouselsTest, AnItemZoomsInFromItsFactorsAndThenKeepsItsPlace) {
    // A 16-byte block of four float factors, passed as the item's creation argument.
    const std::uint32_t block = take(16);
    const float factors[] = {0.5f, -1.0f, 2.0f, -0.5f};
    for (std::uint32_t i = 0; i < 4; ++i) put_f32(block + 4 * i, factors[i]);
    const std::uint32_t parent = make(1);
    const std::uint32_t item = ret(game::ui_obj_create_handler, {39, item_handler, block});
    attach(parent, item);
    const float rect[] = {10.0f, 20.0f, 100.0f, 50.0f};
    for (std::uint32_t i = 0; i < 4; ++i) put_f32(parent + ob::x + 4 * i, rect[i]);
    put_f32(item + ob::rel_x, 0.25f);
    put_f32(item + ob::rel_y, 0.25f);
    put_f32(item + ob::rel_w, 0.5f);
    put_f32(item + ob::rel_h, 0.5f);

    // Message 6 returns 1 while the zoom runs. x and w scale the parent's rectangle: 10 + 0.5 ×
    // 100 = 60 and 2 × 100 = 200. y and h are checked against the target rectangle at offsets 0x24
    // and 0x2C of the motion data, where factor -1 gives ty + th and factor -0.5 gives 0.5 × th.
    EXPECT_EQ(handle(item, 6), 1u);
    const std::uint32_t motion = u32_at(item + ob::local_data);
    const float ty = f32_at(motion + 0x24), tw = f32_at(motion + 0x28), th = f32_at(motion + 0x2C);
    EXPECT_FLOAT_EQ(f32_at(item + ob::x), 10.0f + 0.5f * 100.0f);
    EXPECT_FLOAT_EQ(f32_at(item + ob::y), ty + 1.0f * th);
    EXPECT_FLOAT_EQ(f32_at(item + ob::w), 2.0f * 100.0f);
    EXPECT_FLOAT_EQ(f32_at(item + ob::h), 0.5f * th);
    EXPECT_GT(tw, 0.0f) << "the target is the item's own laid-out rectangle";

    // A frame time of 10 makes each step large, and the loop is capped at 50 frames in case
    // message 6 never reports arrival.
    put_f32(frame_time, 10.0f);
    for (int i = 0; i < 50 && handle(item, 6) != 0; ++i) handle(item, 5, frame_time);
    EXPECT_EQ(handle(item, 6), 0u) << "once arrived the layout is the default one";
    // The motion's current value at offset 0x18 must end equal to the target width.
    EXPECT_EQ(f32_at(motion + 0x18), tw) << "the motion ended on the item's own rectangle";
}

}  // namespace
}  // namespace setup_carousels_test
