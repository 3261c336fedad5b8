// Focus cursors on real objects and real message delivery. The timed approach record, the
// per-port slot, the box queue and the drawing routines are stand-ins that write down what
// they are given: the glide's step moves halfway to its target, so a glide never ends by
// itself in these tests.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "object_tree_fixture.hpp"
#include "vexo/native_args.hpp"

namespace focus_cursors_test {
namespace {

namespace ob = game::uiobj;
using Rect = std::array<float, 4>;

// tick stores the elapsed time here and passes this address, not the value, as the message-5
// parameter.
constexpr std::uint32_t elapsed = 0x80480000;
// Offsets into the cursor's local data. The glide record keeps its start here, its current
// rectangle at +0x10 and its target at +0x20, so data_current is 0xA8 + 0x10 = 0xB8 and data_to is
// 0xA8 + 0x20 = 0xC8.
constexpr std::uint32_t data_glide = 0xA8;
constexpr std::uint32_t data_current = 0xB8;
constexpr std::uint32_t data_to = 0xC8;
constexpr std::uint32_t data_target = 0x90;
constexpr std::uint32_t data_old_target = 0x94;
constexpr std::uint32_t data_old_alpha = 0xE0;
// The ui_slot_load fake always hands back this rectangle, so a box cursor's glide starts from it.
constexpr Rect slot_rect{10, 20, 30, 40};

// One ui_box_queue_add call: rectangle, tint and image come from the first three arguments, the
// frame from the fourth read as a float, and the opacity from the first stack argument, which is
// the fifth argument.
struct Box {
    Rect rect;
    std::uint32_t tint, image;
    float frame, opacity;
};
// One drawing call. For gfx2d_draw_image_frame `obj` holds the frame number, for obj_draw the
// object, and for obj_draw_focus_frame the colour; focus frames leave opacity at 0.
struct Drawn {
    std::uint32_t obj;
    Rect rect;
    float opacity;
};

// Builds a root with two children at known rectangles and replaces the tween, slot, box-queue and
// drawing routines with recorders, while messages go through real delivery.
class FocusCursorsTest : public object_tree_fixture::ObjectTreeTest {
protected:
    FocusCursorsTest() { real_delivery = true; }

    void SetUp() override {
        ObjectTreeTest::SetUp();
        put_f32(0x800F2054, 0.5f);  // the growth is shared evenly by both sides
        // Fixed tuning words read by the cursor code, so expected numbers repeat exactly; some
        // tests overwrite single words to choose a case.
        put_f32(0x800F5524, 1.0f);
        put_f32(0x800F5528, 4.0f);
        put_f32(0x800F552C, 1.0f);
        put_f32(0x800F5530, 2.0f);
        put_f32(0x800F5534, 0.9f);
        put_f32(0x800F5538, 2.0f);
        put_f32(0x800F553C, 0.1f);
        put_f64(0x800F5540, 0.05);
        put_f32(0x800F5548, 0.3f);
        put_f32(0x800F554C, 0.7f);
        put_f32(0x800F5580, 3.0f);
        put_f32(0x800F5584, 0.5f);
        // Copies the start rectangle and the target (at +0x20) only when their pointers are
        // nonzero. Stores a nonzero time, clamped at 0, at +0x30, resets the current rectangle to
        // the start and logs the time.
        fake(game::tween4_init, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t r = vexo::arg_u32(c, 0);
            if (vexo::arg_u32(c, 1) != 0) put_rect(r, rect_at(vexo::arg_u32(c, 1)));
            if (vexo::arg_u32(c, 2) != 0) put_rect(r + 0x20, rect_at(vexo::arg_u32(c, 2)));
            const float t = std::bit_cast<float>(vexo::arg_u32(c, 3));
            if (t != 0.0f) put_f32(r + 0x30, t < 0.0f ? 0.0f : t);
            put_rect(r + 0x10, rect_at(r));
            inits.push_back(t);
        });
        // Moves each of the four current floats halfway to the target, logs the rate from the
        // third argument and always returns 0.
        fake(game::tween4_step, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t r = vexo::arg_u32(c, 0);
            for (std::uint32_t i = 0; i < 16; i += 4) {
                const float cur = f32_at(r + 0x10 + i);
                put_f32(r + 0x10 + i, cur + (f32_at(r + 0x20 + i) - cur) / 2.0f);
            }
            step_rates.push_back(std::bit_cast<float>(vexo::arg_u32(c, 2)));
            vexo::return_s32(c, 0);
        });
        // Reports done only when the current and target rectangles match exactly.
        fake(game::tween4_done, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t r = vexo::arg_u32(c, 0);
            vexo::return_s32(c, rect_at(r + 0x10) == rect_at(r + 0x20) ? 1 : 0);
        });
        fake(game::ui_slot_load, [this](std::uint8_t*, MipsContext* c) { put_rect(vexo::arg_u32(c, 0), slot_rect); });
        fake(game::ui_slot_store,
             [this](std::uint8_t*, MipsContext* c) { stored.push_back(rect_at(vexo::arg_u32(c, 0))); });
        fake(game::ui_box_queue_add, [this](std::uint8_t* rdram, MipsContext* c) {
            boxes.push_back({rect_at(vexo::arg_u32(c, 0)), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2),
                             std::bit_cast<float>(vexo::arg_u32(c, 3)),
                             std::bit_cast<float>(vexo::stack_arg_u32(rdram, c, 0))});
        });
        fake(game::gfx2d_draw_image_frame, [this](std::uint8_t*, MipsContext* c) {
            frames.push_back(
                {vexo::arg_u32(c, 1), rect_at(vexo::arg_u32(c, 0)), std::bit_cast<float>(vexo::arg_u32(c, 2))});
        });
        fake(game::obj_draw, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t o = vexo::arg_u32(c, 0);
            draws.push_back({o, rect_at(o + ob::x), f32_at(o + ob::eff_opacity)});
        });
        fake(game::obj_draw_focus_frame, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t o = vexo::arg_u32(c, 0);
            focus_frames.push_back({vexo::arg_u32(c, 1), rect_at(o + ob::x), 0.0f});
        });
        // a is {100, 50, 40, 20} and b is {100, 90, 60, 10}; the expected rectangles below are
        // derived from these.
        root = make(1);
        a = make(2);
        b = make(3);
        attach(root, a);
        attach(root, b);
        put_rect(a + ob::x, {100, 50, 40, 20});
        put_rect(b + ob::x, {100, 90, 60, 10});
    }

    Rect rect_at(std::uint32_t addr) { return {f32_at(addr), f32_at(addr + 4), f32_at(addr + 8), f32_at(addr + 12)}; }
    void put_rect(std::uint32_t addr, const Rect& r) {
        for (std::uint32_t i = 0; i < 4; ++i) put_f32(addr + 4 * i, r[i]);
    }
    std::uint32_t send(std::uint32_t obj, std::uint32_t msg, std::uint32_t param = 0, std::uint32_t extra = 0) {
        return ret(game::obj_send_message, {obj, msg, param, extra});
    }
    // The default dt of 0.1 drives most worked numbers: one tick at fade rate 2 gives opacity 0.2.
    void tick(std::uint32_t cursor, float dt = 0.1f) {
        put_f32(elapsed, dt);
        send(cursor, 5, elapsed);
    }
    std::uint32_t data(std::uint32_t cursor) { return field(cursor, ob::local_data); }
    // Attaches the cursor under its owner and stores it in the owner's cursor field, which the
    // cursor's target lookup reads through the owner's focus.
    std::uint32_t owned(MipsFunction create, std::uint32_t owner) {
        const std::uint32_t cursor = ret(create, {});
        attach(owner, cursor);
        put_u32(owner + ob::cursor, cursor);
        return cursor;
    }
    // The rectangle grown by 2 m w and 2 m h, centred.
    static Rect grown(const Rect& r, float mx, float my) {
        const float dw = 2.0f * mx * r[2], dh = 2.0f * my * r[3];
        return {r[0] - 0.5f * dw, r[1] - 0.5f * dh, r[2] + dw, r[3] + dh};
    }
    static Rect halfway(const Rect& from, const Rect& to) {
        Rect r{};
        // Matches one step of the tween4_step fake.
        for (int i = 0; i < 4; ++i) r[i] = from[i] + (to[i] - from[i]) / 2.0f;
        return r;
    }

    std::uint32_t root = 0, a = 0, b = 0;
    std::vector<float> inits, step_rates;
    std::vector<Rect> stored;
    std::vector<Box> boxes;
    std::vector<Drawn> frames, draws, focus_frames;
};

TEST_F(FocusCursorsTest, TheBoxCursorGlidesFromThePortsSlotAndQueuesItsMovingBox) {
    const std::uint32_t cursor = owned(game::ui_cursor_box_create, root);
    EXPECT_EQ(u16_at(cursor + ob::image), 3380);
    put_u32(root + ob::focus, a);
    const Rect to_a = grown(rect_at(a + ob::x), 0.01f, 0.1f);

    tick(cursor);
    EXPECT_EQ(field(data(cursor), data_target), a);
    EXPECT_FLOAT_EQ(f32_at(cursor + ob::timer), 2.0f - 0.1f) << "set, then counted down by the tick";
    // Message 6 shows the cursor, hooks the target's forward field and plans the glide once.
    send(cursor, 6);
    EXPECT_NE(field(cursor, ob::state) & ob::state_visible, 0u);
    EXPECT_EQ(field(a, ob::forward), cursor);
    EXPECT_EQ(inits, (std::vector<float>{0.3f}));
    EXPECT_EQ(rect_at(data(cursor) + data_glide), slot_rect) << "the glide starts where the port's last cursor was";
    EXPECT_EQ(rect_at(data(cursor) + data_to), to_a);

    // The second tick steps the glide to the midpoint, and the slot keeps that midpoint for the
    // port's next cursor.
    tick(cursor);
    const Rect mid = halfway(slot_rect, to_a);
    EXPECT_EQ(rect_at(data(cursor) + data_current), mid);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], mid);
    EXPECT_EQ(step_rates, (std::vector<float>{0.0f}));
    EXPECT_FLOAT_EQ(f32_at(cursor + ob::opacity), 0.2f);

    // Message 7 returns 1 and queues the box rather than calling obj_draw.
    EXPECT_EQ(send(cursor, 7), 1u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rect, mid);
    EXPECT_EQ(boxes[0].tint, 0x801029FCu);
    EXPECT_EQ(boxes[0].image, 3386u);
    EXPECT_FLOAT_EQ(boxes[0].frame, 0.5f) << "the phase of one tick at five times the speed";
    EXPECT_EQ(boxes[0].opacity, 0.7f);
    EXPECT_TRUE(draws.empty()) << "the cursor is drawn only inside its target's draw";

    // The target's draw first draws the hooked cursor at its current rectangle, then the target
    // itself.
    send(a, 7);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].obj, cursor);
    EXPECT_EQ(draws[0].rect, mid);
    EXPECT_EQ(draws[1].obj, a);
    EXPECT_EQ(field(a, ob::forward), 0u) << "the hook lasts one draw";
}

TEST_F(FocusCursorsTest, TheFadeInIsHeldBetweenFloorAndCeilingAndThePhaseWrapsOnce) {
    struct Case {
        float rate, floor, after;
    };
    // Rate times dt gives 0.2 for rate 2. A floor of 0.5 lifts that to 0.5, and rate 20 gives 2.0,
    // which is cut to the 0.9 ceiling.
    for (const Case& k : {Case{2.0f, 0.5f, 0.5f}, Case{20.0f, 0.1f, 0.9f}, Case{2.0f, 0.1f, 0.2f}}) {
        put_f32(0x800F5538, k.rate);
        put_f32(0x800F553C, k.floor);
        // Each case builds a fresh owner and item, so no earlier fade carries over.
        const std::uint32_t owner = make(8);
        attach(root, owner);
        const std::uint32_t item = make(9);
        attach(owner, item);
        const std::uint32_t cursor = owned(game::ui_cursor_box_create, owner);
        put_u32(owner + ob::focus, item);
        tick(cursor);
        send(cursor, 6);
        tick(cursor);
        EXPECT_FLOAT_EQ(f32_at(cursor + ob::opacity), k.after) << k.rate << " " << k.floor;
    }

    put_f32(0x800F5524, 10.0f);  // 50 phase units per time unit against a period of 4
    const std::uint32_t cursor = owned(game::ui_cursor_box_create, root);
    put_u32(root + ob::focus, a);
    // The expected 1.0 holds only if this first tick adds no phase. The next tick adds 50 × 0.1 =
    // 5, and the last adds 50 × 0.2 = 10, reaching 11 before the wrap.
    tick(cursor);
    tick(cursor, 0.1f);
    EXPECT_FLOAT_EQ(f32_at(data(cursor) + 0xE8), 1.0f) << "5 past a period of 4 wraps once";
    tick(cursor, 0.2f);
    EXPECT_FLOAT_EQ(f32_at(data(cursor) + 0xE8), 7.0f) << "only one period comes off";
}

TEST_F(FocusCursorsTest, TheOldHighlightFadesAtTheOldTargetWhileTheNewGlideRuns) {
    const std::uint32_t cursor = owned(game::ui_cursor_box_create, root);
    put_u32(root + ob::focus, a);
    tick(cursor);
    send(cursor, 6);
    tick(cursor);
    tick(cursor);
    const float shown = f32_at(cursor + ob::opacity);
    ASSERT_GT(shown, 0.2f);

    // Moving focus to b keeps a as the old target, cuts its opacity by a tenth on this tick and
    // resets the cursor's opacity to 0.
    put_u32(root + ob::focus, b);
    tick(cursor);
    EXPECT_EQ(field(data(cursor), data_old_target), a);
    EXPECT_FLOAT_EQ(f32_at(data(cursor) + data_old_alpha), shown - 0.1f * shown);
    EXPECT_EQ(f32_at(cursor + ob::opacity), 0.0f);
    send(cursor, 6);
    EXPECT_EQ(field(b, ob::forward), cursor);
    EXPECT_EQ(field(a, ob::forward), cursor);

    draws.clear();
    // A marker value: the draw at the old target swaps in the old alpha and must put 0.8 back
    // afterwards.
    put_f32(cursor + ob::eff_opacity, 0.8f);
    send(a, 7);
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws[0].obj, cursor);
    EXPECT_EQ(draws[0].rect, grown(rect_at(a + ob::x), 0.01f, 0.1f));
    EXPECT_FLOAT_EQ(draws[0].opacity, shown - 0.1f * shown);
    EXPECT_EQ(f32_at(cursor + ob::eff_opacity), 0.8f) << "the cursor's own opacity comes back";

    // Capped at 100 ticks, so a fade that never ends fails the test instead of hanging.
    int ticks = 0;
    while (field(data(cursor), data_old_target) != 0 && ticks < 100) {
        tick(cursor);
        ++ticks;
    }
    EXPECT_LT(ticks, 100);
    EXPECT_LE(f32_at(data(cursor) + data_old_alpha), 0.05f);
}

TEST_F(FocusCursorsTest, ALostFocusQueuesThePlainFrameAndAFinishedGlideQueuesNothing) {
    const std::uint32_t cursor = owned(game::ui_cursor_box_create, root);
    put_u32(root + ob::focus, a);
    tick(cursor);
    send(cursor, 6);
    // Losing and then regaining focus makes message 7 queue the plain frame instead of the
    // animated box.
    put_u32(root + ob::focus, 0);
    tick(cursor);
    EXPECT_EQ(field(data(cursor), data_target), 0u);
    put_u32(root + ob::focus, a);
    tick(cursor);
    send(cursor, 7);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].image, 0u) << "four bands while the cursor comes back";
    EXPECT_EQ(boxes[0].frame, 0.0f);
    EXPECT_EQ(boxes[0].opacity, 0.3f);

    // Forcing the current rectangle onto the target makes tween4_done report the glide finished.
    put_rect(data(cursor) + data_current, rect_at(data(cursor) + data_to));
    send(cursor, 7);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(field(data(cursor), 0x04), 0u) << "plain box cleared at rest";
}

TEST_F(FocusCursorsTest, TheBracketTrailHoldsAtMostEightFadingCopiesAndNoneAtRest) {
    const std::uint32_t cursor = owned(game::ui_cursor_brackets_create, root);
    EXPECT_EQ(u16_at(cursor + ob::image), 3381);
    put_u32(root + ob::focus, a);
    tick(cursor);
    EXPECT_FLOAT_EQ(f32_at(cursor + ob::timer), 3.0f - 0.1f);
    EXPECT_EQ(send(cursor, 6), 1u);
    EXPECT_EQ(rect_at(data(cursor) + data_to), rect_at(a + ob::x)) << "no margins around the brackets";
    // 7.9 truncates to frame 7, and each tick moves it on from there.
    put_f32(cursor + ob::image_frame, 7.9f);

    for (int frame = 0; frame < 11; ++frame) {
        frames.clear();
        put_f32(cursor + ob::eff_opacity, 0.9f);
        tick(cursor);
        // The default tick moves the frame 10 per unit of time without wrapping it.
        const auto frame_number = static_cast<std::uint32_t>(f32_at(cursor + ob::image_frame));
        EXPECT_EQ(send(cursor, 7), 1u);
        // The trail gains one copy per drawn frame, up to eight. With two copies their opacities
        // are 1 × 0.9 / 3 × 0.5 = 0.15 and 0.3, and the cursor itself is drawn at 0.9.
        const std::size_t copies = static_cast<std::size_t>(frame < 8 ? frame : 8);
        ASSERT_EQ(frames.size(), copies + 1) << "frame " << frame;
        for (std::size_t k = 0; k < copies; ++k) {
            EXPECT_FLOAT_EQ(frames[k].opacity,
                            static_cast<float>(k + 1) * 0.9f / static_cast<float>(copies + 1) * 0.5f);
            EXPECT_EQ(frames[k].obj, frame_number) << "the frame number is the truncated image frame";
        }
        EXPECT_EQ(frames.back().rect, rect_at(data(cursor) + data_current));
        EXPECT_FLOAT_EQ(frames.back().opacity, 0.9f);
    }
    EXPECT_EQ(step_rates.back(), 1.9f);

    // Nine draws with no tick between them drain the trail until only the cursor's own frame is
    // drawn.
    for (int frame = 0; frame < 9; ++frame) {
        frames.clear();
        send(cursor, 7);
    }
    EXPECT_EQ(frames.size(), 1u) << "a resting cursor draws no trail";

    send(cursor, 12);
    // Message 12 zeroes local-data words 0x08 to 0x84: 0x80 bytes, the size of eight four-float
    // rectangles.
    for (std::uint32_t off = 0x08; off < 0x88; off += 4) EXPECT_EQ(field(data(cursor), off), 0u);
}

TEST_F(FocusCursorsTest, ANestedOwnersCursorTakesOver) {
    const std::uint32_t outer = owned(game::ui_cursor_box_create, root);
    const std::uint32_t inner = owned(game::ui_cursor_brackets_create, a);
    const std::uint32_t item = make(4);
    attach(a, item);
    put_rect(item + ob::x, {1, 2, 3, 4});
    // The outer cursor first follows b, which has no cursor of its own.
    put_u32(root + ob::focus, b);
    tick(outer);
    send(outer, 6);
    ASSERT_EQ(field(data(outer), data_target), b);

    // Focus now passes into a, whose own cursor claims the item, so the outer cursor drops its
    // target and hides.
    put_u32(root + ob::focus, a);
    put_u32(a + ob::focus, item);
    tick(outer);
    tick(inner);
    send(outer, 6);
    send(inner, 6);
    EXPECT_EQ(field(data(outer), data_target), 0u);
    EXPECT_EQ(field(outer, ob::state) & ob::state_visible, 0u);
    EXPECT_EQ(field(data(inner), data_target), item);
    EXPECT_NE(field(inner, ob::state) & ob::state_visible, 0u);
    boxes.clear();
    send(outer, 7);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FocusCursorsTest, TheFocusFrameCursorDrawsThroughTheForwardHook) {
    // Created from its handler address rather than through a create routine.
    const std::uint32_t cursor = ret(game::ui_obj_create_handler, {0, 0x0041AC00, 0});
    attach(root, cursor);
    // The margins are passed as float bits in a1 and a2: 0.1 of the width and 0.25 of the height.
    call(game::ui_cursor_set_margins,
         {cursor, std::bit_cast<std::uint32_t>(0.1f), std::bit_cast<std::uint32_t>(0.25f)});
    EXPECT_EQ(u16_at(cursor + ob::image), 3385);
    put_u32(root + ob::focus, a);
    tick(cursor);
    send(cursor, 6);
    EXPECT_EQ(field(a, ob::forward), cursor);
    EXPECT_EQ(send(cursor, 7), 1u);
    EXPECT_TRUE(draws.empty());

    // The glide is planned inside a's draw, not on message 6. Its first frame comes from a zero
    // start rather than the port slot.
    send(a, 7);
    EXPECT_EQ(field(a, ob::forward), 0u);
    EXPECT_EQ(inits, (std::vector<float>{0.5f}));
    // a {100, 50, 40, 20} grown by 0.1 and 0.25 gives dw = 8 and dh = 10, so x 96, y 45, w 48 and
    // h 30.
    const Rect to{100 - 4.0f, 50 - 5.0f, 48, 30};
    EXPECT_EQ(rect_at(data(cursor) + data_to), to);
    ASSERT_EQ(focus_frames.size(), 1u);
    EXPECT_EQ(focus_frames[0].obj, 0u) << "the default frame colour";
    EXPECT_EQ(focus_frames[0].rect, (Rect{0, 0, 0, 0}));

    tick(cursor);
    send(cursor, 6);
    send(a, 7);
    ASSERT_EQ(focus_frames.size(), 2u);
    EXPECT_EQ(focus_frames[1].rect, halfway(Rect{0, 0, 0, 0}, to));
    EXPECT_EQ(inits.size(), 1u) << "planned once per target";
}

TEST_F(FocusCursorsTest, InstallersAddACursorOnActivationOnly) {
    const std::uint32_t box_owner = make(5), bracket_owner = make(6);
    // Handler words are preset so the test can see which installer clears its owner's word.
    put_u32(box_owner + ob::handler, 0x0041C030);
    put_u32(bracket_owner + ob::handler, 0x0041C0E8);
    // Messages 1, 5 and 7 change nothing and return 0; only message 2 installs a cursor.
    for (std::uint32_t msg : {1u, 5u, 7u}) {
        call(game::ui_cursor_box_installer, {box_owner, msg, 0, 0});
        EXPECT_EQ(v0(), 0u);
    }
    EXPECT_TRUE(children(box_owner).empty());
    call(game::ui_cursor_box_installer, {box_owner, 2, 0, 0});
    EXPECT_EQ(v0(), 0u);
    call(game::ui_cursor_brackets_installer, {bracket_owner, 2, 0, 0});
    ASSERT_EQ(children(box_owner).size(), 1u);
    ASSERT_EQ(children(bracket_owner).size(), 1u);
    EXPECT_EQ(field(children(box_owner)[0], ob::handler), 0x0041A158u);
    EXPECT_EQ(field(children(bracket_owner)[0], ob::handler), 0x0041A778u);
    EXPECT_EQ(field(box_owner, ob::handler), 0x0041C030u) << "only the bracket installer's word is cleared";
    EXPECT_EQ(field(bracket_owner, ob::handler), 0u);
    EXPECT_EQ(field(box_owner, ob::cursor), 0u);
}

TEST_F(FocusCursorsTest, TheFollowStepTakesTheSteppedCurrentRectangleOfItsStackRecord) {
    const std::uint32_t cursor = ret(game::ui_cursor_box_create, {});
    std::vector<Rect> targets;
    fake(game::tween4_step, [&](std::uint8_t*, MipsContext* c) {
        const std::uint32_t r = vexo::arg_u32(c, 0);
        targets.push_back(rect_at(r + 0x20));
        put_rect(r + 0x10, {5, 6, 7, 8});
        vexo::return_s32(c, 0);
    });
    // The cursor is not attached. The step gets a's rectangle grown by 0.01 and 0.1 as its target
    // and writes its current rectangle back into the cursor.
    call(game::ui_cursor_follow_step, {cursor, a, std::bit_cast<std::uint32_t>(0.1f)});
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], (Rect{100 - 0.4f, 50 - 2.0f, 40.8f, 24.0f}));
    EXPECT_EQ(rect_at(cursor + ob::x), (Rect{5, 6, 7, 8}));
}

}  // namespace
}  // namespace focus_cursors_test
