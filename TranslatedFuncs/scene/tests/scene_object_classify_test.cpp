// Which objects take part in the frame: the view-box, distance and near tests, the kind
// masks and candidate bits, the forced cases, the flags each object leaves with, the lists
// the visible ones join, and the kind-1 cursor.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame_driver_fixture.hpp"
#include "game/functions.hpp"

namespace {

class ObjectClassifyTest : public scene_test::FrameDriverFixture {
protected:
    // The player list address; its word at +0x70 holds the reference object, whose +0x2F0 is what
    // view_helper_a must receive.
    static constexpr std::uint32_t player = 0x80164770;
    static constexpr std::uint32_t reference = 0x80490000;

    void SetUp() override {
        FrameDriverFixture::SetUp();
        put_u32(0x80114960, 0x80500000);  // an idle sequence record
        put_box(0x8016A4E0, -10.0f, 10.0f);  // view box
        put_box(0x8016A520, -5.0f, 5.0f);    // near box
        // With 50.0 here, a kind-14 object at distance 30 is shown and one at 60 is not.
        put_f32(0x800FAE20, 50.0f);
        put_u32(world + 0x1CE34, 1);  // view-box tests only
        record_arg(game::players_collect, "players");
        fake(game::obj_clear_b4, [](std::uint8_t*, MipsContext*) {});
        fake(game::obj_flag2000_check, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        fake(game::obj_kind_predicate, [this](std::uint8_t*, MipsContext* c) {
            // The predicate holds only for objects whose type record starts with 4.
            vexo::return_s32(c, u32_at(u32_at(vexo::arg_u32(c, 0) + 0x18)) == 4 ? 1 : 0);
        });
        fake(game::view_point_distance, [this](std::uint8_t*, MipsContext* c) {
            vexo::set_fpr_f32(c, 0, f32_at(vexo::arg_u32(c, 1)));  // the object's x as its distance
        });
        fake(game::view_helper_a, [this](std::uint8_t*, MipsContext* c) {
            // Fails the test if anything other than the reference object's +0x2F0 is passed; the
            // answer comes from planes_see_it.
            EXPECT_EQ(vexo::arg_u32(c, 0), reference + 0x2F0);
            vexo::return_s32(c, planes_see_it ? 1 : 0);
        });
        record_arg(game::objpool_frame_pass, "pool");
    }

    // A live object of a kind with its kind bits, its box around (x, 0, 0) of half size 1.
    std::uint32_t put_live(std::uint32_t i, std::int32_t kind, std::uint32_t bits, float x,
                           std::uint32_t flags = 0x100) {
        const std::uint32_t obj = put_object(i, kind, 0, 0, x);
        put_u32(types + type_size * i + 4, bits);
        // The box runs from x-1 to x+1 on x and from -1 to 1 on y and z. At x 11 it spans 10 to
        // 12, only touching the view box's edge at 10, and the object is not shown.
        put_f32(obj + 0xFC, x - 1.0f);
        put_f32(obj + 0x100, -1.0f);
        put_f32(obj + 0x104, -1.0f);
        put_f32(obj + 0x108, x + 1.0f);
        put_f32(obj + 0x10C, 1.0f);
        put_f32(obj + 0x110, 1.0f);
        // The default 0x100 marks an object as live; the dead object below gets 0 and is left
        // alone.
        put_u32(obj + 0x114, flags);
        return obj;
    }

    void classify() { call(game::scene_objects_classify, {world}); }
    // Bit 31 of the flags word is the visible bit.
    bool visible(std::uint32_t obj) const { return (u32_at(obj + 0x114) & 0x80000000u) != 0; }

    bool planes_see_it = true;
};

TEST_F(ObjectClassifyTest, VisibilityByKindBitsBoxesAndDistance) {
    put_u32(player + 0x70, reference);
    struct Case {
        const char* name;
        std::int32_t kind;
        std::uint32_t bits;
        float x;
        bool visible;
        bool listed;
    };
    // The 0x800 bit (in 0x900) shows an object at x 20, outside the view box. Kinds 14 and 15 can
    // be shown without joining the list, and kind 11 is shown without the 0x100 bit.
    const Case cases[] = {
        {"in the view box", 4, 0x100, 0.0f, true, true},
        {"outside the view box", 4, 0x100, 20.0f, false, false},
        {"touching the view box edge", 4, 0x100, 11.0f, false, false},
        {"not a candidate", 4, 0x001, 0.0f, false, false},
        {"kind 11 needs no candidate bit", 11, 0x001, 0.0f, true, true},
        {"always visible", 4, 0x900, 20.0f, true, true},
        {"kind 14 near the player", 14, 0x001, 30.0f, true, false},
        {"kind 14 far from the player", 14, 0x001, 60.0f, false, false},
        {"kind 15 enters no list", 15, 0x100, 0.0f, true, false},
    };
    for (std::uint32_t i = 0; i < std::size(cases); ++i) put_live(i, cases[i].kind, cases[i].bits, cases[i].x);
    const std::uint32_t dead = put_live(std::size(cases), 4, 0x100, 0.0f, 0);
    classify();
    std::vector<std::uint32_t> listed;
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(visible(object(i)), cases[i].visible) << cases[i].name;
        if (cases[i].listed) listed.push_back(object(i));
    }
    // The list between these offsets holds the listed objects in index order.
    EXPECT_EQ(list(0xC50, 0xE50), listed);
    EXPECT_FALSE(visible(dead)) << "not live: left alone";
    // One pass calls players_collect with the player list and objpool_frame_pass with
    // world+0x15D48, each once.
    EXPECT_EQ(calls, (std::vector<std::string>{"players(0x80164770)", "pool(w+0x15D48)"}));
}

TEST_F(ObjectClassifyTest, KindMasksOfTheGameMode) {
    put_live(0, 4, 0x100 | 0x10, 0.0f);
    put_live(1, 4, 0x100 | 0x20, 0.0f);
    put_live(2, 4, 0x100 | 0x40, 0.0f);
    struct Case {
        std::uint32_t mode;
        std::vector<std::uint32_t> visible;
    };
    put_u32(0x801659CC, 1);
    put_u8(0x80165B60, 2);
    put_u32(0x800FAC90 + 4, 0x30);
    put_u32(0x800FACBC + 8, 0x60);
    put_u32(0x800FAC9C + 4 * 3, 0x50);
    // In mode 0 only object 1 (bit 0x20) gets through. In mode 3 the word at 0x800FAC9C + 4*3 is
    // 0x50, and objects 0 and 2 (bits 0x10 and 0x40) get through.
    const Case cases[] = {{0, {object(1)}}, {3, {object(0), object(2)}}};
    for (const Case& c : cases) {
        put_u32(0x801659C0, c.mode);
        classify();
        EXPECT_EQ(list(0xC50, 0xE50), c.visible) << "mode " << c.mode;
    }
}

TEST_F(ObjectClassifyTest, NearTestsUseTheNearBoxAndTheReferenceObjectsPlanes) {
    // Zero here turns the near tests on.
    put_u32(world + 0x1CE34, 0);
    put_u32(player + 0x70, reference);
    // All five sit at x 8 except inside_near at 0. Against the near box of -5 to 5, only
    // inside_near passes, yet the predicate's kind 4, the 0x400 flag and kind 3 fall back to the
    // view box, where x 7 to 9 lies within -10 to 10.
    const std::uint32_t by_view_box = put_live(0, 4, 0x100, 8.0f);     // the kind predicate holds
    const std::uint32_t outside_near = put_live(1, 6, 0x100, 8.0f);
    const std::uint32_t inside_near = put_live(2, 6, 0x100, 0.0f);
    const std::uint32_t forced = put_live(3, 6, 0x100, 8.0f, 0x100 | 0x400);
    const std::uint32_t kind3 = put_live(4, 3, 0x100, 8.0f);
    classify();
    EXPECT_TRUE(visible(by_view_box));
    EXPECT_FALSE(visible(outside_near));
    EXPECT_TRUE(visible(inside_near));
    EXPECT_TRUE(visible(forced)) << "a forced test takes the view box";
    EXPECT_TRUE(visible(kind3));

    // With the reference object's planes refusing it, the object inside the near box is hidden as
    // well.
    planes_see_it = false;
    classify();
    EXPECT_FALSE(visible(inside_near)) << "outside the reference object's planes";

    put_u32(player + 0x1250, 1);  // no reference object: the game mode word, so mode 1
    // An all-ones word in entry 1 shows the object again while planes_see_it stays false.
    put_u32(0x800FAC9C + 4, 0xFFFFFFFF);
    classify();
    EXPECT_TRUE(visible(inside_near));
}

TEST_F(ObjectClassifyTest, VisibilityFlagsCarryOverOneFrame) {
    const std::uint32_t seen = put_live(0, 4, 0x100, 0.0f, 0x100 | 0x200);
    const std::uint32_t gone = put_live(1, 4, 0x100, 30.0f, 0x100 | 0x80000000u | 0x200);
    const std::uint32_t kept = put_live(2, 2, 0x100, 30.0f);
    // Byte +0x1B4 set to 4 keeps this kind-2 object visible at x 30.
    put_u8(kept + 0x1B4, 4);
    classify();
    // Bit 15 takes the previous frame's bit 31. seen goes from 0x300 to 0x80000300, then gains
    // 0x8000. gone is outside at x 30, so it loses bits 31 and 9 and keeps bit 15 for one frame,
    // then drops to 0x100.
    EXPECT_EQ(u32_at(seen + 0x114), 0x80000300u) << "not seen before: bit 15 clear";
    EXPECT_EQ(u32_at(gone + 0x114), 0x00008100u) << "seen before, not now: bits 31 and 9 cleared, bit 15 set";
    EXPECT_TRUE(visible(kept)) << "a kind-2 object in state 4 stays visible";
    classify();
    EXPECT_EQ(u32_at(seen + 0x114), 0x80008300u);
    EXPECT_EQ(u32_at(gone + 0x114), 0x00000100u);
}

TEST_F(ObjectClassifyTest, TheKindOneCursorGoesRoundTheListAndStartsAgainWhenTheListShrank) {
    for (std::uint32_t i = 0; i < 3; ++i) put_live(i, 1, 0x100, 0.0f);
    // The cursor at world+0xF58 steps by one per pass and wraps at the list's count of 3: 1, 2, 0,
    // 1.
    const std::uint32_t expected[] = {1, 2, 0, 1};
    for (std::uint32_t cursor : expected) {
        classify();
        EXPECT_EQ(u32_at(world + 0xF58), cursor);
    }
    EXPECT_EQ(list(0xE54, 0xF54), (std::vector<std::uint32_t>{object(0), object(1), object(2)}));
    // A cursor of 7, past the three-entry list, restarts at 0 rather than stepping on.
    put_u32(world + 0xF58, 7);
    classify();
    EXPECT_EQ(u32_at(world + 0xF58), 0u) << "beyond the list's end";
}

}  // namespace
