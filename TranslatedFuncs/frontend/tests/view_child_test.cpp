// The view child and its effects on real objects and real delivery: the bag of burst modes,
// the count of bursts, a particle's life from its delay to its removal, and the glow and
// flicker on their targets. The timed approach records are stand-ins that write down how
// they were started and stepped.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "object_tree_fixture.hpp"
#include "vexo/native_args.hpp"

namespace view_child_test {
namespace {

namespace ob = game::uiobj;

// Tick writes the frame's time step into this word and passes its address as message 5's
// parameter, so handlers read the step through the pointer.
constexpr std::uint32_t elapsed = 0x80480000;
// The particle tests build the recipe block here, word by word, before passing its address to
// ui_particle_create.
constexpr std::uint32_t recipe = 0x80480100;
// These handler addresses are passed to ui_obj_create_handler, or compared with each child's
// handler word to tell glows and flickers apart.
constexpr std::uint32_t glow_handler = 0x00416130;
constexpr std::uint32_t flicker_handler = 0x00417494;
// The bag is a count word at +0x24 of the view child's local data, followed by that many mode
// words from +0x28.
constexpr std::uint32_t vc_bag_count = 0x24;
constexpr std::uint32_t vc_bag = 0x28;
constexpr std::uint32_t vc_bursts_left = 0x1C;
// This is the offset of the particle's phase word in its local data: 0 while it waits, 1 while it
// fades in, 2 while it holds and 3 while it fades out.
constexpr std::uint32_t pt_state = 0x78;

// Each tween1_init call is recorded as the record it was given and its from, to and time floats,
// taken from a1 to a3.
struct Start {
    std::uint32_t record;
    float from, to, time;
};

class ViewChildTest : public object_tree_fixture::ObjectTreeTest {
protected:
    // Real delivery is set here, before any test runs, because every check depends on messages
    // reaching the real handlers.
    ViewChildTest() { real_delivery = true; }

    void SetUp() override {
        ObjectTreeTest::SetUp();
        put_f32(0x800F5154, 0.5f);  // the pause between bursts
        put_f32(0x800F5158, 0.5f);
        // Writing from and to into the record at +4 and +8 lets code that reads the record's
        // current value see the start value until a step moves it.
        fake(game::tween1_init, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t r = vexo::arg_u32(c, 0);
            const Start s{r, std::bit_cast<float>(vexo::arg_u32(c, 1)), std::bit_cast<float>(vexo::arg_u32(c, 2)),
                          std::bit_cast<float>(vexo::arg_u32(c, 3))};
            put_f32(r + 4, s.from);
            put_f32(r + 8, s.to);
            starts.push_back(s);
        });
        // Each step adds strength_step to the value at +4 and records the rate passed in a2. In
        // the glow test, a start of 0.0 followed by one step gives 0.1, and a second step gives
        // 0.2.
        fake(game::tween1_step, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t r = vexo::arg_u32(c, 0);
            put_f32(r + 4, f32_at(r + 4) + strength_step);
            rates.push_back(std::bit_cast<float>(vexo::arg_u32(c, 2)));
        });
        // The four words at a1 are copied both to +0x00 and to +0x10, and the four words at a2 to
        // +0x20, so the end rectangle can be read at record + 0x20.
        fake(game::tween4_init, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t r = vexo::arg_u32(c, 0);
            for (std::uint32_t i = 0; i < 16; i += 4) {
                put_u32(r + i, u32_at(vexo::arg_u32(c, 1) + i));
                put_u32(r + 0x10 + i, u32_at(vexo::arg_u32(c, 1) + i));
                put_u32(r + 0x20 + i, u32_at(vexo::arg_u32(c, 2) + i));
            }
            put_u32(r + 0x30, vexo::arg_u32(c, 3));
        });
        // This step only records its rate and never moves the rectangle. In the particle test, one
        // tick therefore adds one rate from here and one from tween1_step.
        fake(game::tween4_step,
             [this](std::uint8_t*, MipsContext* c) { rates.push_back(std::bit_cast<float>(vexo::arg_u32(c, 2))); });
        // Every image header reports 4. The particle sizing test reads this as four frames: 4 / 8
        // + 0.25 = 0.75.
        fake(game::gfx2d_image_header_short, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 4); });
        // Drawing only records the object, so the tests can check whether and what was drawn.
        fake(game::obj_draw, [this](std::uint8_t*, MipsContext* c) { drawn.push_back(vexo::arg_u32(c, 0)); });
        root = make(1);
    }

    // This returns v0 of the delivered message, which is how the idle draw result and the ticker's
    // layout answer are read.
    std::uint32_t send(std::uint32_t obj, std::uint32_t msg, std::uint32_t param = 0, std::uint32_t extra = 0) {
        return ret(game::obj_send_message, {obj, msg, param, extra});
    }
    // The step is stored before the send because the handler reads it through the pointer during
    // the call.
    void tick(std::uint32_t obj, float dt) {
        put_f32(elapsed, dt);
        send(obj, 5, elapsed);
    }
    std::uint32_t data(std::uint32_t obj) { return field(obj, ob::local_data); }
    // The count is reread on each pass, and the list ends up empty when the bag is empty.
    std::vector<std::uint32_t> bag(std::uint32_t obj) {
        std::vector<std::uint32_t> modes;
        for (std::uint32_t i = 0; i < field(data(obj), vc_bag_count); ++i)
            modes.push_back(field(data(obj), vc_bag + 4 * i));
        return modes;
    }
    // An object counts as removed once its tree flags carry the marked bit.
    bool removed(std::uint32_t obj) { return (field(obj, ob::tree_flags) & ob::tree_marked) != 0; }

    std::uint32_t root = 0;
    std::vector<Start> starts;
    std::vector<float> rates;
    std::vector<std::uint32_t> drawn;
    // The value starts at 0.1 so each step raises a glow's strength by a tenth. The glow test sets
    // it to −1 to drive the strength below zero.
    float strength_step = 0.1f;
};

TEST_F(ViewChildTest, CreationTakesTheTagTheIdsAndTheGameSize) {
    // The tag bytes are laid out with a zero at index 2, and the test checks the view's data for
    // the first byte and that zero.
    put_bytes(0x800F5150, std::vector<std::uint8_t>{'v', 'w', 0, 'x'});
    put_u32(0x800F51D8, std::bit_cast<std::uint32_t>(0.5f));
    const std::uint32_t first = make(7);
    // An earlier child is attached first, so the front() check shows that the view child goes
    // before the existing children.
    attach(root, first);
    // The ids 40 and 3 land at data +0x10 and +0x14, and the state word at +0x18 starts at 1.
    const std::uint32_t view = ret(game::ui_view_child_create, {root, 40, 3});
    EXPECT_EQ(children(root).front(), view) << "put in front of the screen's children";
    EXPECT_EQ(u8_at(data(view)), 'v');
    EXPECT_EQ(u8_at(data(view) + 2), 0);
    EXPECT_EQ(field(view, ob::style) & 0x400000, 0x400000u);
    EXPECT_EQ(f32_at(view + ob::rel_w), 0.5f);
    EXPECT_EQ(f32_at(view + ob::rel_h), 0.5f);
    EXPECT_EQ(field(data(view), 0x10), 40u);
    EXPECT_EQ(field(data(view), 0x14), 3u);
    EXPECT_EQ(field(data(view), 0x18), 1u) << "idle";
    EXPECT_EQ(send(view, 7), 1u) << "an idle view child draws nothing";
    EXPECT_TRUE(drawn.empty());

    // A negative delay with an all-ones count sets the timer to the 0.5 stored in SetUp and draws
    // a bursts-left value between 2 and 5. Stopping then zeroes the timer.
    call(game::ui_view_child_set, {view, std::bit_cast<std::uint32_t>(-1.0f), 0xFFFFFFFF});
    EXPECT_EQ(f32_at(view + ob::timer), 0.5f);
    const std::uint32_t left = field(data(view), vc_bursts_left);
    EXPECT_TRUE(left >= 2 && left <= 5) << left;
    call(game::ui_send_stop, {view, 0, 0});
    EXPECT_EQ(f32_at(view + ob::timer), 0.0f);
}

TEST_F(ViewChildTest, RandomModeUsesEachModeOnceInSixBurstsAndTargetlessEffectsMakeNothing) {
    const std::uint32_t view = ret(game::ui_view_child_create, {root, 0, 0});
    std::vector<std::uint32_t> picked;
    for (int burst = 0; burst < 6; ++burst) {
        std::vector<std::uint32_t> before = bag(view);
        // An empty bag is refilled with modes 1 to 6 at the burst, so the six modes stand in as
        // the "before" set.
        if (before.empty()) before = {1, 2, 3, 4, 5, 6};
        call(game::ui_view_child_burst, {view});
        std::vector<std::uint32_t> after = bag(view);
        // Each burst must take exactly one mode out. The set difference of the sorted lists names
        // that mode.
        ASSERT_EQ(after.size() + 1, before.size());
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        std::vector<std::uint32_t> gone;
        std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
        ASSERT_EQ(gone.size(), 1u);
        picked.push_back(gone[0]);
    }
    std::sort(picked.begin(), picked.end());
    EXPECT_EQ(picked, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
    call(game::ui_view_child_burst, {view});
    // After six bursts the bag is empty. The seventh refills it to six modes and takes one,
    // leaving 5.
    EXPECT_EQ(bag(view).size(), 5u) << "the seventh burst refills the bag";
    // The view was made with ids 0 and 0, so no burst may create a glow or flicker child.
    for (std::uint32_t child : children(view)) {
        EXPECT_NE(field(child, ob::handler), glow_handler) << "no ids to pick from";
        EXPECT_NE(field(child, ob::handler), flicker_handler);
    }
}

TEST_F(ViewChildTest, ParticleBurstsMakeTheirCountOfParticlesInTheirColours) {
    const std::uint32_t view = ret(game::ui_view_child_create, {root, 0, 0});
    struct Mode {
        std::uint32_t mode;
        std::size_t low, high;
        std::int16_t image;
    };
    for (const Mode& m : {Mode{3, 2, 5, 3430}, Mode{4, 3, 7, 3430}, Mode{6, 10, 20, 3440}}) {
        // Earlier particles are detached first, so the size check counts only this burst's
        // children.
        for (std::uint32_t child : children(view)) call(game::ui_obj_detach, {view, child});
        // Writing the mode word at data +0x04 forces this burst's mode instead of drawing one from
        // the bag.
        put_u32(data(view) + 0x04, m.mode);
        call(game::ui_view_child_burst, {view});
        const auto kids = children(view);
        EXPECT_TRUE(kids.size() >= m.low && kids.size() <= m.high) << m.mode << ": " << kids.size();
        for (std::uint32_t p : kids) {
            EXPECT_EQ(static_cast<std::int16_t>(u16_at(p + ob::image)), m.image);
            EXPECT_TRUE(u8_at(p + ob::colour) >= 70 && u8_at(p + ob::colour) <= 110);
            EXPECT_TRUE(u8_at(p + ob::colour + 1) >= 70 && u8_at(p + ob::colour + 1) <= 110);
            EXPECT_TRUE(u8_at(p + ob::colour + 2) >= 120 && u8_at(p + ob::colour + 2) <= 160);
        }
    }
}

TEST_F(ViewChildTest, BurstsStopAfterTheirCountAndRunForeverWithCountZero) {
    int bursts = 0;
    std::uint32_t effect_id = 50;
    std::uint32_t view = 0;
    // The burst itself is replaced by a counter that attaches one effect child per burst, each
    // with a fresh id from 50 upward.
    fake(game::ui_view_child_burst, [&](std::uint8_t*, MipsContext*) {
        ++bursts;
        attach(view, make(effect_id++));
    });
    put_f32(0x800F51DC, 1.0f);
    put_f32(0x800F51E0, 1.0f);
    // Eighty ticks of 0.25 give 20 time units. Count 2 must give two bursts, count 1 one burst,
    // and count 0 more than five.
    for (const auto& [count, expected] : {std::pair{2u, 2}, std::pair{1u, 1}, std::pair{0u, -1}}) {
        bursts = 0;
        view = ret(game::ui_view_child_create, {root, 0, 0});
        call(game::ui_view_child_set, {view, std::bit_cast<std::uint32_t>(-1.0f), count});
        for (int frame = 0; frame < 80; ++frame) {
            tick(view, 0.25f);
            // The effects outlive the burst: they go once its time has run out.
            if (f32_at(view + ob::timer) <= 0.0f)
                for (std::uint32_t child : children(view)) call(game::ui_obj_detach, {view, child});
        }
        if (expected < 0)
            EXPECT_GT(bursts, 5) << "count 0 bursts forever";
        else
            EXPECT_EQ(bursts, expected) << "count " << count;
    }
}

TEST_F(ViewChildTest, AParticleWaitsFadesInHoldsFadesOutAndRemovesItself) {
    put_f32(0x800F528C, 0.1f);
    put_f32(0x800F5290, 3.0f);
    put_f32(0x800F529C, 0.05f);
    put_f32(0x800F52A0, 1.0f);
    put_f32(0x800F52A4, 0.05f);
    put_f32(0x800F52A8, 0.05f);
    put_f64(0x800F5268, 0.0);
    put_f64(0x800F5278, 0.5);
    put_f32(0x800F5270, 0.2f);
    put_f32(0x800F5280, 0.45f);
    // Recipe words: position 0.1 and 0.2, start size 0 and 0, end position 0.3 and 0.4, end size 0
    // and 0, move time 2.0, hold factor 0.25, and delay 0.5. The words at +0x2C and +0x30, written
    // next, clear play-once and flicker.
    const std::vector<float> block{0.1f, 0.2f, 0, 0, 0.3f, 0.4f, 0, 0, 2.0f, 0.25f, 0.5f};
    for (std::uint32_t i = 0; i < block.size(); ++i) put_f32(recipe + 4 * i, block[i]);
    put_u32(recipe + 0x2C, 0);
    put_u32(recipe + 0x30, 0);
    const std::uint32_t p = ret(game::ui_particle_create, {recipe});
    attach(root, p);
    EXPECT_EQ(f32_at(p + ob::rel_x), 0.1f);
    EXPECT_EQ(f32_at(p + ob::rel_y), 0.2f);
    send(p, 29);
    EXPECT_EQ(f32_at(p + ob::timer), 0.5f) << "the delay";
    send(p, 7);
    EXPECT_TRUE(drawn.empty()) << "invisible while it waits";

    // The first 0.25 tick leaves 0.25 of the 0.5 delay, so the particle is still waiting in phase
    // 0. The second tick starts the fade-in.
    tick(p, 0.25f);
    EXPECT_EQ(field(data(p), pt_state), 0u);
    tick(p, 0.25f);
    EXPECT_EQ(field(data(p), pt_state), 1u);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].from, 0.0f);
    EXPECT_EQ(starts[0].to, 0.6f);
    // The fade-in time is 2.0 × 0.25 = 0.5, and the timer gets the same value.
    EXPECT_EQ(starts[0].time, 0.5f) << "move time times hold factor";
    EXPECT_EQ(f32_at(p + ob::timer), 0.5f);
    EXPECT_EQ(f32_at(data(p) + 0x44 + 0x20), 0.3f) << "the rectangle glides to the end rectangle";

    rates.clear();
    tick(p, 0.1f);
    // The two rates come from the one tween1_step and the one tween4_step of this tick.
    EXPECT_EQ(rates, (std::vector<float>{3.0f, 3.0f}));
    // After one step, the strength went from 0.0 to 0.1, and message 6 copies it into the opacity.
    send(p, 6);
    EXPECT_FLOAT_EQ(f32_at(p + ob::opacity), 0.1f);
    send(p, 7);
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{p}));

    send(p, 12);
    EXPECT_EQ(field(data(p), pt_state), 2u);
    EXPECT_EQ(f32_at(p + ob::timer), 1.0f) << "(1 - 2 x hold) x move time";
    // The fade-out runs from the fade-in's target, 0.6, back to 0.0. Only the expiry after it
    // removes the particle.
    send(p, 12);
    EXPECT_EQ(field(data(p), pt_state), 3u);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].from, 0.6f);
    EXPECT_EQ(starts[1].to, 0.0f);
    EXPECT_FALSE(removed(p));
    send(p, 12);
    EXPECT_TRUE(removed(p));
}

TEST_F(ViewChildTest, AParticleDrawsARandomMoveTimeAndKeepsItsHoldFactorInBounds) {
    // Both words are 1.5, so a move time drawn for the particle always comes out as exactly 1.5.
    put_f32(0x800F525C, 1.5f);
    put_f32(0x800F5260, 1.5f);
    put_f64(0x800F5268, 0.0);
    put_f64(0x800F5278, 0.5);
    put_f32(0x800F5270, 0.2f);
    put_f32(0x800F5280, 0.45f);
    struct Case {
        float move, hold, move_after, hold_after;
    };
    // Move 0 and −1 become 1.5, while 2.0 stays. Hold 0.0 becomes 0.2, hold 0.7 and 0.5 become
    // 0.45, and hold 0.25 is kept.
    for (const Case& k : {Case{0.0f, 0.0f, 1.5f, 0.2f}, Case{-1.0f, 0.7f, 1.5f, 0.45f}, Case{2.0f, 0.5f, 2.0f, 0.45f},
                          Case{2.0f, 0.25f, 2.0f, 0.25f}}) {
        // Thirteen words (52 bytes) cover the whole recipe, offsets 0 to 0x30, so nothing is left
        // over from the previous case.
        for (std::uint32_t off = 0; off < 52; off += 4) put_u32(recipe + off, 0);
        put_f32(recipe + 0x20, k.move);
        put_f32(recipe + 0x24, k.hold);
        const std::uint32_t p = ret(game::ui_particle_create, {recipe});
        EXPECT_EQ(f32_at(data(p) + 0x20), k.move_after) << k.move;
        EXPECT_EQ(f32_at(data(p) + 0x24), k.hold_after) << k.hold;
    }
}

TEST_F(ViewChildTest, AParticleSizesItsImageToItsParentAndAPlayOncePassSetsItsMoveTime) {
    // The image size is written through a2 and a3, as 32 and 16.
    fake(game::gfx2d_image_size, [this](std::uint8_t*, MipsContext* c) {
        put_u32(vexo::arg_u32(c, 2), 32);
        put_u32(vexo::arg_u32(c, 3), 16);
        vexo::return_s32(c, 16);
    });
    put_u32(0x801149E0, 320);
    put_f32(0x801149E8, 2.0f);
    put_f32(0x800F5284, 0.25f);
    put_f32(0x800F5288, 0.125f);
    const std::uint32_t parent = make(5);
    put_f32(parent + ob::w, 200.0f);
    put_f32(parent + ob::h, 100.0f);
    auto particle = [&](std::uint32_t under) {
        for (std::uint32_t off = 0; off < 52; off += 4) put_u32(recipe + off, 0);
        put_f32(recipe + 0x08, 0.1f);  // start width only
        put_f32(recipe + 0x18, 0.5f);  // end width only
        put_f32(recipe + 0x20, 2.0f);
        put_f32(recipe + 0x24, 0.25f);
        put_u32(recipe + 0x2C, 1);
        const std::uint32_t p = ret(game::ui_particle_create, {recipe});
        if (under != 0) attach(under, p);
        put_u16(p + ob::image, 3410);
        put_f32(p + ob::image_frame, -1.0f);
        put_f32(p + ob::image_speed, 8.0f);
        send(p, 29);
        return p;
    };
    const std::uint32_t sized = particle(parent);
    // The width is 32 × 2.0 / 200 = 0.32. The height uses integer division: 16 × 320 / 222 = 23,
    // then 23 / 100 = 0.23.
    EXPECT_FLOAT_EQ(f32_at(sized + ob::rel_w), 32.0f * 2.0f / 200.0f);
    EXPECT_FLOAT_EQ(f32_at(sized + ob::rel_h), static_cast<float>(16 * 320 / 222) / 100.0f);
    EXPECT_FLOAT_EQ(f32_at(data(sized) + 0x18), f32_at(sized + ob::rel_w)) << "a set end width follows";
    EXPECT_EQ(f32_at(data(sized) + 0x1C), 0.0f) << "an unset end height stays";
    const float frame = f32_at(sized + ob::image_frame);
    // The start frame must be a whole number between 0 and 3, one of the four frames.
    EXPECT_TRUE(frame >= 0.0f && frame <= 3.0f && frame == static_cast<float>(static_cast<int>(frame))) << frame;
    EXPECT_EQ(f32_at(data(sized) + 0x7C), 4.0f / 8.0f + 0.25f) << "one pass of four frames at eight a unit";
    // With play-once set, the next expiry makes the move time one pass, 0.75, and restarts the
    // animation at frame 0.
    send(sized, 12);
    EXPECT_EQ(f32_at(data(sized) + 0x20), 0.75f) << "play once: the move time is one pass";
    EXPECT_EQ(f32_at(sized + ob::image_frame), 0.0f);

    const std::uint32_t loose = particle(0);
    // Without a parent, the width is the 0.125 stored above and the height stays 0.
    EXPECT_EQ(f32_at(loose + ob::rel_w), 0.125f) << "no parent to size against";
    EXPECT_EQ(f32_at(loose + ob::rel_h), 0.0f);
}

TEST_F(ViewChildTest, AFlickeringParticleDimsOnlyWhileItFades) {
    put_f32(0x800F5294, 0.5f);
    put_f32(0x800F5298, 0.5f);
    for (std::uint32_t off = 0; off < 52; off += 4) put_u32(recipe + off, 0);
    put_f32(recipe + 0x20, 2.0f);
    put_f32(recipe + 0x24, 0.25f);
    put_u32(recipe + 0x30, 1);
    const std::uint32_t p = ret(game::ui_particle_create, {recipe});
    attach(root, p);
    send(p, 29);
    send(p, 12);
    // The recipe's delay is 0, so the creation send and one expiry put the particle in phase 1.
    // Each further expiry advances one phase.
    for (std::uint32_t state : {1u, 2u, 3u}) {
        ASSERT_EQ(field(data(p), pt_state), state);
        put_f32(p + ob::eff_opacity, 0.8f);
        send(p, 7);
        // The flicker halves 0.8 to 0.4 in phases 1 and 3 and leaves the hold phase alone.
        EXPECT_FLOAT_EQ(f32_at(p + ob::eff_opacity), state == 2 ? 0.8f : 0.4f) << "state " << state;
        send(p, 12);
    }
}

TEST_F(ViewChildTest, GlowsAndFlickersFollowTheirTargets) {
    put_f32(0x800F50B8, 1.0f);
    const std::uint32_t target = make(9);
    attach(root, target);
    // The target's x, y, w and h are set to 1 to 4 so the glow's copies can be checked one by one.
    for (std::uint32_t i = 0; i < 4; ++i) put_f32(target + ob::x + 4 * i, static_cast<float>(i + 1));
    put_f32(target + ob::eff_opacity, 1.0f);

    const std::uint32_t glow = ret(game::ui_obj_create_handler, {0, glow_handler, 0});
    attach(root, glow);
    send(glow, 29, target);
    EXPECT_EQ(u16_at(glow + ob::image), 3420);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].to, 0.65f);
    EXPECT_EQ(starts[0].time, 1.5f);
    // One step takes the strength from 0.0 to 0.1, so the drawn opacity is 0.5 × 0.1 = 0.05.
    tick(glow, 0.6f);
    put_f32(glow + ob::eff_opacity, 0.5f);
    send(glow, 7);
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(f32_at(glow + ob::x + 4 * i), static_cast<float>(i + 1));
    EXPECT_FLOAT_EQ(f32_at(glow + ob::eff_opacity), 0.05f) << "its opacity times the strength";
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{glow}));

    // The second tick raises the strength to 0.2 and starts the fade-out from there, toward −0.01
    // over 1.0.
    tick(glow, 0.6f);
    ASSERT_EQ(starts.size(), 2u) << "the age passed the mark";
    EXPECT_FLOAT_EQ(starts[1].from, 0.2f);
    EXPECT_EQ(starts[1].to, -0.01f);
    EXPECT_EQ(starts[1].time, 1.0f);
    tick(glow, 0.6f);
    EXPECT_EQ(starts.size(), 2u);
    EXPECT_FALSE(removed(glow));
    // Only when a step drives the strength to or below zero is the glow removed.
    strength_step = -1.0f;
    tick(glow, 0.1f);
    EXPECT_TRUE(removed(glow));

    put_f32(0x800F5328, 0.8f);
    put_f32(0x800F532C, 0.8f);
    put_f32(0x800F5330, 0.5f);
    put_f32(0x800F5334, 0.5f);
    const std::uint32_t flicker = ret(game::ui_obj_create_handler, {0, flicker_handler, 0});
    attach(root, flicker);
    send(flicker, 29, target);
    // The flicker's timer comes from the pair of 0.8 words above, and its draw sets the target's
    // effect opacity from the 0.5 pair.
    EXPECT_EQ(f32_at(flicker + ob::timer), 0.8f);
    send(flicker, 7);
    EXPECT_EQ(f32_at(target + ob::eff_opacity), 0.5f);
    send(flicker, 12);
    EXPECT_TRUE(removed(flicker));
}

}  // namespace
}  // namespace view_child_test
