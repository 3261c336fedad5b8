// Animation-selecting bodies: the graded turn limit on both sides of its threshold, the
// next animation after a cycle (and none for a selector's -1 or another variant), the
// attack window, the graded value by kind and the small handlers beside them.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// The actor block sits 0x180 past the object. body_block is the record that the attack window test
// passes to its routine as the third argument.
constexpr std::uint32_t body_object = 0x80500000;
constexpr std::uint32_t body_actor = body_object + 0x180;
constexpr std::uint32_t body_block = 0x80540000;

// The fixture records started states, each clamp step's limit and angle, which selector ran, each
// animation pick and the count of random turns. The fields target, angle and selected steer the
// fakes' answers.
class AnimationSelectBodyTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_f32(0x80104E78, 1.0f);
        fake(game::obj_start_entry_by_id, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), body_object);
            started.push_back(vexo::arg_u32(c, 2));
        });
        // The third and fourth arguments carry float bits: the turn limit and the angle it is
        // applied to.
        fake(game::obj_clamp_step, [this](std::uint8_t*, MipsContext* c) {
            limits.push_back(std::bit_cast<float>(vexo::arg_u32(c, 2)));
            angles.push_back(std::bit_cast<float>(vexo::arg_u32(c, 3)));
        });
        // The fourth argument must be 0 and the first stack argument must be 1. The buffer in the
        // third argument receives the fixture's target at offset 4 and its angle at offset 8.
        fake(game::obj_float_step, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 3), 0u);
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 0), 1u);
            vexo::store_u32(r, vexo::arg_u32(c, 2) + 0x04, target);
            vexo::store_f32(r, vexo::arg_u32(c, 2) + 0x08, angle);
        });
        fake(game::actor_helper_c, [this](std::uint8_t*, MipsContext*) { ++random_turns; });
        // Both selectors share one fake that records 'a' or 'b' and returns selected, so the cycle
        // test can tell which body consulted which table.
        for (MipsFunction selector : {game::tabsel_entry_1077f8, game::tabsel_entry_107768}) {
            fake(selector, [this, selector](std::uint8_t*, MipsContext* c) {
                selectors.push_back(selector == game::tabsel_entry_1077f8 ? 'a' : 'b');
                vexo::return_s32(c, selected);
            });
        }
        // The pick always answers 6, which is the index the cycle test expects to find stored at
        // actor 0xCA.
        fake(game::obj_anim_pick, [this](std::uint8_t*, MipsContext* c) {
            picks.push_back({vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
            vexo::return_s32(c, 6);
        });
    }
    void clear() {
        started.clear();
        limits.clear();
        angles.clear();
        selectors.clear();
        picks.clear();
        random_turns = 0;
    }

    // A nonzero target by default lets the turn run; the last part of the turn test sets it to 0.
    std::uint32_t target = 0x80600000;
    float angle = 0.0f;
    // -1 is the selector answer that keeps the current animation.
    std::int32_t selected = -1;
    std::vector<std::uint32_t> started;
    std::vector<float> limits, angles;
    std::vector<char> selectors;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> picks;
    int random_turns = 0;
};

TEST_F(AnimationSelectBodyTest, TurnLimitMovesFromAOnceTheAnglePassesB) {
    struct Body {
        MipsFunction function;
        std::uint32_t constants;
    };
    // Each body reads its four constants from its own block, and the two blocks lie 16 bytes
    // apart.
    for (const Body& body : {Body{game::actor_step_track_a, 0x800FC080}, Body{game::actor_step_track_b, 0x800FC090}}) {
        put_f32(body.constants, 1.0f);         // A
        put_f32(body.constants + 4, 0.5f);     // B
        put_f32(body.constants + 8, 2.0f);     // C
        put_f32(body.constants + 12, 0.25f);   // D
        struct Case {
            float x, limit;
        };
        // While the angle's size is at most B, the limit stays at A. Past B the limit drops by the
        // excess, so -0.5625 gives 0.9375. The drop stops at 0.125, so both 0.625 and 3.0 give
        // 0.875.
        for (const Case& k : {Case{0.25f, 1.0f}, Case{-0.4375f, 1.0f}, Case{0.5f, 1.0f}, Case{-0.5f, 1.0f},
                              Case{-0.5625f, 0.9375f}, Case{0.625f, 0.875f}, Case{3.0f, 0.875f}}) {
            SCOPED_TRACE(k.x);
            clear();
            angle = k.x;
            call(body.function, {body_object, body_actor});
            EXPECT_EQ(limits, (std::vector<float>{k.limit}));
            // The angle reaches the clamp unchanged, and the random turn runs once whatever the
            // angle.
            EXPECT_EQ(angles, (std::vector<float>{k.x}));
            EXPECT_TRUE(started.empty());
            EXPECT_EQ(random_turns, 1);
        }
        // Zeroing the first body's A before the second body runs means a read from the wrong block
        // would show up as a wrong limit.
        put_f32(body.constants, 0.0f);
    }
    // Without a first target: no turn, state 4, still the random turn.
    clear();
    // With target 0 there is no clamp call; state 4 starts and the random turn still runs.
    target = 0;
    call(game::actor_step_track_a, {body_object, body_actor});
    EXPECT_TRUE(limits.empty());
    EXPECT_EQ(started, (std::vector<std::uint32_t>{4}));
    EXPECT_EQ(random_turns, 1);
}

TEST_F(AnimationSelectBodyTest, CycleChoosesTheNextAnimationForTheFirstVariantOnly) {
    struct Case {
        MipsFunction function;
        char selector;
        std::int8_t variant;
        std::int32_t selected;
        std::uint16_t anim;
        std::uint8_t index;
    };
    // For variant 0, a selector answer other than -1 becomes the new animation id, and the pick's
    // 6 becomes the new index. An answer of -1 keeps 900 and 3. So does variant 1, which consults
    // no selector at all.
    const Case cases[] = {
        {game::actor_step_track_a, 'a', 0, 2101, 2101, 6},
        {game::actor_step_track_b, 'b', 0, 2102, 2102, 6},
        {game::actor_step_track_a, 'a', 0, -1, 900, 3},   // keeps the animation
        {game::actor_step_track_b, 0, 1, 2102, 900, 3},   // another variant keeps it too
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.variant) + " " + std::to_string(k.selected));
        clear();
        selected = k.selected;
        put_u8(body_actor + 0x187, static_cast<std::uint8_t>(k.variant));
        put_u16(body_actor + 0xC8, 900);
        put_u8(body_actor + 0xCA, 3);
        put_u8(body_actor + 0xCB, 1);
        put_u32(body_actor, 0x41);
        put_u8(body_object + 0x122, 1);
        call(k.function, {body_object, body_actor});
        EXPECT_EQ(selectors, k.selector ? std::vector<char>{k.selector} : std::vector<char>{});
        EXPECT_EQ(u16_at(body_actor + 0xC8), k.anim);
        EXPECT_EQ(u8_at(body_actor + 0xCA), k.index);
        if (k.index == 6) {
            // The pick receives the selected id and the old index of 3.
            EXPECT_EQ(picks, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                                 {static_cast<std::uint32_t>(k.selected), 3}}));
        }
        // Every row clears the cycle byte, bit 0x1 of the actor's first word and object byte
        // 0x122, and sets object bytes 0x123 and 0x137 to 1.
        EXPECT_EQ(u8_at(body_actor + 0xCB), 0);
        EXPECT_EQ(u32_at(body_actor), 0x40u);
        EXPECT_EQ(u8_at(body_object + 0x122), 0);
        EXPECT_EQ(u8_at(body_object + 0x123), 1);
        EXPECT_EQ(u8_at(body_object + 0x137), 1);
    }
}

TEST_F(AnimationSelectBodyTest, LerpByKindPicksThePairAndGradesTheValue) {
    // The three pairs of end values lie 8 bytes apart, starting at 0x800FC0B4.
    const float pairs[3][2] = {{1.0f, 3.0f}, {10.0f, 20.0f}, {-4.0f, 4.0f}};
    for (std::uint32_t i = 0; i < 3; ++i) {
        put_f32(0x800FC0B4 + 8 * i, pairs[i][0]);
        put_f32(0x800FC0B8 + 8 * i, pairs[i][1]);
    }
    put_f32(0x800FC0CC, 1.0f);  // threshold
    put_f32(0x800FC0D0, 0.5f);  // scale
    put_f32(0x800FC0D4, 0.75f); // most
    struct Case {
        std::int32_t kind;
        float v, expected;
    };
    // How far the size of v passes the threshold, times the scale and capped at 0.75, grades
    // between the pair. Kind 0 with -2.0 gives (2-1)*0.5 = 0.5, and so 2.0. Kind 1 with 9.0 is
    // capped at 0.75 and gives 17.5. At or below the threshold the low end comes back. Kinds 2, -1
    // and 7 all take the third pair, so 7 with 9.0 gives -4 + 8*0.75 = 2.0.
    for (const Case& k : {Case{0, 0.5f, 1.0f}, Case{0, -2.0f, 2.0f}, Case{1, 1.5f, 12.5f}, Case{1, 9.0f, 17.5f},
                          Case{2, 2.0f, 0.0f}, Case{-1, 2.0f, 0.0f}, Case{-1, 0.0f, -4.0f}, Case{7, 9.0f, 2.0f}}) {
        SCOPED_TRACE(std::to_string(k.kind) + " " + std::to_string(k.v));
        call(game::actor_lerp_by_kind, {k.kind, std::bit_cast<std::uint32_t>(k.v)});
        EXPECT_EQ(f0(), k.expected);
    }
}

TEST_F(AnimationSelectBodyTest, AttackWindowTakesZeroOnItsPositiveSide) {
    put_f32(0x800FC0AC, -1.0f);  // no negative angle is inside
    put_f32(0x800FC0B0, 0.0f);
    std::int32_t action = 17;
    int choices = 0;
    fake(game::actor_helper_b, [&](std::uint8_t*, MipsContext* c) {
        // The action helper must receive the block as its third argument, and its answer becomes
        // the state to start.
        EXPECT_EQ(vexo::arg_u32(c, 2), body_block);
        ++choices;
        vexo::return_s32(c, action);
    });
    struct Case {
        std::uint32_t target;
        float x;
        std::int32_t action;
        int choices;
        std::uint32_t v0;
    };
    // Only 0.0 and -0.0 fall inside the window; ±0.125 and a null target make no choice. A chosen
    // action of 16 is not started and returns 0, while 17 and 18 start and return 1.
    for (const Case& k : {Case{0x80600000, 0.0f, 17, 1, 1}, Case{0x80600000, -0.0f, 18, 1, 1},
                          Case{0x80600000, -0.125f, 14, 0, 0}, Case{0x80600000, 0.125f, 14, 0, 0},
                          Case{0x80600000, 0.0f, 16, 1, 0}, Case{0, 0.0f, 14, 0, 0}}) {
        SCOPED_TRACE(k.x);
        clear();
        choices = 0;
        action = k.action;
        put_u32(body_block + 4, k.target);
        put_f32(body_block + 8, k.x);
        put_u8(body_actor + 0x35, 2);
        call(game::actor_try_state_in_window, {body_object, body_actor, body_block});
        EXPECT_EQ(v0(), k.v0);
        EXPECT_EQ(choices, k.choices);
        EXPECT_EQ(started, k.v0 ? std::vector<std::uint32_t>{static_cast<std::uint32_t>(k.action)}
                                : std::vector<std::uint32_t>{});
        // The byte at 0x35 becomes 0xFF only when a state starts.
        EXPECT_EQ(u8_at(body_actor + 0x35), k.v0 ? 0xFF : 2);
    }
}

TEST_F(AnimationSelectBodyTest, RandomSetUpSeedsThreeValuesAndShowsTheMeterOfType705) {
    put_f32(0x800FC0A0, 2.0f);
    put_f32(0x800FC0A4, 8.0f);
    put_f32(0x800FC0A8, 33.0f);
    float next = 0.5f;
    // Every draw gets the range 2 to 8 from f12 and f14 and returns 0.5, 1.5 and 2.5 in turn.
    // These land in order at 0x6C, 0x70 and 0x74.
    fake(game::math_rand_range, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::fpr_f32(c, 12), 2.0f);
        EXPECT_EQ(vexo::fpr_f32(c, 14), 8.0f);
        vexo::set_fpr_f32(c, 0, next);
        next += 1.0f;
    });
    // The word stored at 0x800F3D48 differs from its address, so the expectation below shows that
    // the address itself is what gets stored.
    put_u32(0x800F3D48, 0x80700000);
    for (std::uint16_t type_id : {704, 705}) {
        SCOPED_TRACE(type_id);
        next = 0.5f;
        // Both slots are reset on each pass so that type 704 can be seen to leave them alone.
        put_u32(0x8015B0A0 + 0x40, 0);
        put_u32(0x8015B0A0 + 0x44, 7);
        put_u16(body_object + 0xF8, type_id);
        put_f32(body_actor + 0x1A4, 9.0f);
        put_u8(body_actor + 0x37, 2);
        call(game::actor_init_random_6c, {body_object, body_actor});
        // 0x1A4 is cleared, and 0x1A8 takes the third constant, 33.
        EXPECT_EQ(f32_at(body_actor + 0x1A4), 0.0f);
        EXPECT_EQ(f32_at(body_actor + 0x1A8), 33.0f);
        EXPECT_EQ((std::vector<float>{f32_at(body_actor + 0x6C), f32_at(body_actor + 0x70), f32_at(body_actor + 0x74)}),
                  (std::vector<float>{0.5f, 1.5f, 2.5f}));
        EXPECT_EQ(u8_at(body_actor + 0x37), 0);
        // Only type 705 records the object and the value 100 in these slots.
        EXPECT_EQ(u32_at(0x8015B0A0 + 0x40), type_id == 705 ? body_object : 0u);
        EXPECT_EQ(u32_at(0x8015B0A0 + 0x44), type_id == 705 ? 100u : 7u);
        if (type_id == 705) EXPECT_EQ(u32_at(0x8015B0A0 + 0x3C), 0x800F3D48u);
    }
}

TEST_F(AnimationSelectBodyTest, SmallHandlersBlendTrackTheNearestAndRunAfterFiveCycles) {
    // The two fixed float words must arrive as the third and fourth arguments. The result, 37.5,
    // is stored at actor 0x64.
    fake(game::actor_blend, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 2), 0x42340000u);
        EXPECT_EQ(vexo::arg_u32(c, 3), 0x41F00000u);
        vexo::set_fpr_f32(c, 0, 37.5f);
    });
    put_u8(body_actor + 0x37, 1);
    call(game::actor_blend_45_30, {body_object, body_actor});
    EXPECT_EQ(f32_at(body_actor + 0x64), 37.5f);
    EXPECT_EQ(u8_at(body_actor + 0x37), 0);

    std::vector<std::uint32_t> nearest_args;
    fake(game::scene_block80_nearest, [&](std::uint8_t*, MipsContext* c) {
        nearest_args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
        vexo::return_s32(c, 0x1234);
    });
    struct Nearest {
        std::uint8_t mode, flag;
        std::uint16_t element;
    };
    // Only mode 0 with the flag byte at 0x94 set looks up the nearest element; in the other rows
    // 0x55 stays.
    for (const Nearest& k : {Nearest{0, 1, 0x1234}, Nearest{0, 0, 0x55}, Nearest{1, 1, 0x55}}) {
        put_u16(body_actor + 0x96, 0x55);
        put_u8(body_actor + 0x37, k.mode);
        put_u8(body_actor + 0x94, k.flag);
        put_u8(body_actor + 0x95, 0xFE);
        call(game::actor_update_nearest_96, {body_object, body_actor});
        EXPECT_EQ(u16_at(body_actor + 0x96), k.element);
    }
    // The byte 0xFE at 0x95 reaches the lookup as 0xFFFFFFFE, so it is read as a signed value.
    EXPECT_EQ(nearest_args, (std::vector<std::uint32_t>{0x8013DC70, 0xFFFFFFFE, body_object + 8}));

    fake(game::actor_chase_point_step_b, [](std::uint8_t*, MipsContext*) {});
    // Of 4, 5 and 0x80, only 5 starts state 4 and sets 0x37 to 1. Because 0x80 does not, the byte
    // is not taken as an unsigned count that has reached five.
    for (std::uint8_t cycles : {4, 5, 0x80}) {
        SCOPED_TRACE(cycles);
        clear();
        put_u8(body_actor + 0x37, 0);
        put_u8(body_actor + 0xCB, cycles);
        call(game::actor_step_then_state4, {body_object, body_actor});
        EXPECT_EQ(started, cycles == 5 ? std::vector<std::uint32_t>{4} : std::vector<std::uint32_t>{});
        EXPECT_EQ(u8_at(body_actor + 0x37), cycles == 5 ? 1 : 0);
    }

    // The node lookup must be made against 0x8015ABD0 with object+8 as its second argument.
    fake(game::path_nearest_node, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x8015ABD0u);
        EXPECT_EQ(vexo::arg_u32(c, 1), body_object + 8);
        vexo::return_s32(c, 12);
    });
    call(game::actor_store_nearest_110, {body_object, body_actor});
    // The returned node 12 is stored at 0x110, and 0x37 becomes 2.
    EXPECT_EQ(u16_at(body_actor + 0x110), 12);
    EXPECT_EQ(u8_at(body_actor + 0x37), 2);

    // The two empty handlers change nothing they are given.
    for (std::uint32_t addr : {0x0029EF30u, 0x0029EF38u}) call_at(addr, {body_object, body_actor});
    // The stored node still being 12 shows that the empty handlers wrote nothing there.
    EXPECT_EQ(u16_at(body_actor + 0x110), 12);
}

}  // namespace
}  // namespace behaviour_test
