// The scene object pool: spawning and taking the oldest, freeing once, the frame's life,
// culling, steps, drawing inside the view and collection.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../object_pool_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

namespace op = game::objpool;
namespace e = game::objpool::elem;

// Exercises the objpool functions on a pool record at `pool` whose elements sit 0x200 bytes apart
// from `elements`. make_pool chains free elements through their next words. A spawn takes the free
// head, or the oldest element in play when the pool is full, and pushes it to the front of the
// active list, which is linked both ways. Fakes stand in for scene lookup, the ground probe,
// random numbers, effects, movement and drawing. They log element names as "eN" in call order, so
// tests check which elements update, draw and collect touch, and in what order. The float
// constants repeat values SetUp writes at fixed addresses, so the expectations can be computed
// from them.
constexpr std::uint32_t pool = 0x80300000;
constexpr std::uint32_t elements = 0x80310000;
constexpr std::uint32_t stride = 0x200;
constexpr std::uint32_t counter = 0x80320000;
constexpr std::uint32_t view = 0x80330000;
constexpr std::uint32_t results = 0x80340000;
constexpr std::uint32_t dusty_list = 0x80350000;
// lift is added to y at spawn, and spawn_half and step_half are the box half sizes after a spawn
// and after a step. ground is what the ground-probe fake returns.
constexpr float lift = 0.5f;
constexpr float spawn_half = 2.0f;
constexpr float step_half = 3.0f;
constexpr float ground = 4.0f;

std::uint32_t elem_at(std::uint32_t i) { return elements + stride * i; }
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

class ObjectPoolTest : public testkit::GameTest {
protected:
    // The tests trace several fixed-address constants. 7 at 0x800FB02C ends up in word_174, and 9
    // at 0x800FB034 in float_19c. 0.25 at 0x800FB038 is the ground share applied at spawn. 30 at
    // 0x800FB048 is the fresh life in mode eight, and 0.75 at 0x800FB060 is the share used by
    // place. With time_step 1, each update takes 1 off a running life. Boxes from -100 to 100 put
    // any element at x = 500 outside.
    void SetUp() override {
        GameTest::SetUp();
        if (HasFatalFailure()) return;
        put_u32(op::spawning_enabled, 1);
        put_f32(0x800FB028, lift);
        put_f32(0x800FB02C, 7.0f);
        put_f32(0x800FB030, spawn_half);
        put_f32(0x800FB034, 9.0f);
        put_f64(0x800FB038, 0.25);
        put_f64(0x800FB040, 0.0);
        put_f32(0x800FB048, 30.0f);
        put_f32(0x800FB04C, step_half);
        put_f64(0x800FB050, 1.0);
        put_f64(0x800FB058, 0.5);
        put_f64(0x800FB060, 0.75);
        put_f32(op::time_step, 1.0f);
        set_box(op::scene_visibility_box, -100.0f, 100.0f);
        set_box(view + op::view_box, -100.0f, 100.0f);
        install_fakes();
    }

    void set_box(std::uint32_t box, float low, float high) {
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_f32(box + op::box::min + 4 * i, low);
            put_f32(box + op::box::max + 4 * i, high);
        }
    }

    // A pool of `count` free elements, element 0 at the free head.
    void make_pool(std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            call(game::objpool_elem_init, {elem_at(i)});
            put_u32(elem_at(i) + e::next, i + 1 < count ? elem_at(i + 1) : 0);
        }
        put_u32(pool + op::free_head, count > 0 ? elem_at(0) : 0);
    }

    // Arguments go as raw words in the order pool, owner, key, velocity x y z, position x y z,
    // spawn word, life. Floats are passed by bit pattern because call() takes words.
    std::uint32_t spawn(std::uint32_t key, float x = 1.0f, float y = 2.0f, float z = 3.0f, float life = 5.0f,
                        std::uint32_t owner = counter) {
        call(game::objpool_spawn, {pool, owner, key, bits(0.1f), bits(0.2f), bits(0.3f), bits(x), bits(y), bits(z),
                                   0xABCD, bits(life)});
        return v0();
    }

    std::vector<std::uint32_t> active() {
        std::vector<std::uint32_t> list;
        for (std::uint32_t el = u32_at(pool + op::active_head); el != 0; el = u32_at(el + e::next)) list.push_back(el);
        return list;
    }

    // This walks from the tail through the prev words and reverses the result. Comparing it with
    // active() checks that both link directions agree.
    std::vector<std::uint32_t> active_backwards() {
        std::vector<std::uint32_t> list;
        for (std::uint32_t el = u32_at(pool + op::active_tail); el != 0; el = u32_at(el + e::prev)) list.push_back(el);
        std::reverse(list.begin(), list.end());
        return list;
    }

    void install_fakes() {
        // Key 0 is unknown (-1), and any other key maps to key mod 1000. For example, 1005 gives
        // scene id 5 and table entry 0x80400005.
        fake(game::scene_find_id, [](std::uint8_t*, MipsContext* ctx) {
            const std::uint32_t key = vexo::arg_u32(ctx, 1);
            vexo::return_s32(ctx, key == 0 ? -1 : static_cast<std::int32_t>(key % 1000));
        });
        fake(game::scene_table58_entry, [](std::uint8_t*, MipsContext* ctx) {
            vexo::return_s32(ctx, static_cast<std::int32_t>(0x80400000 + vexo::arg_u32(ctx, 1)));
        });
        fake(game::util_1361, [this](std::uint8_t* mem, MipsContext* ctx) {
            const std::uint32_t sp = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::sp]);
            ground_point = {vexo::load_f32(mem, sp + 0x10), vexo::load_f32(mem, sp + 0x14), vexo::load_f32(mem, sp + 0x18)};
            vexo::set_fpr_f32(ctx, 0, ground);
        });
        // Records the three floats at a1 as the registered point and a2 as the registration
        // address.
        fake(game::scene_helper_c, [this](std::uint8_t* mem, MipsContext* ctx) {
            const std::uint32_t p = vexo::arg_u32(ctx, 1);
            registered = {vexo::load_f32(mem, p), vexo::load_f32(mem, p + 4), vexo::load_f32(mem, p + 8)};
            registration = vexo::arg_u32(ctx, 2);
        });
        fake(game::rec_init_slots, [this](std::uint8_t*, MipsContext* ctx) { log.push_back("init " + name(vexo::arg_u32(ctx, 0))); });
        // Elements missing from `kinds` report kind 1.
        fake(game::obj_kind_halfword, [this](std::uint8_t*, MipsContext* ctx) {
            const auto found = kinds.find(vexo::arg_u32(ctx, 0));
            vexo::return_s32(ctx, found == kinds.end() ? 1 : static_cast<std::int32_t>(found->second));
        });
        fake(game::table20_find_w8, [](std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, 2); });
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, roll); });
        // Records the two bounds from f12 and f14 and returns the low bound, so any dust position
        // equals its range's low end.
        fake(game::math_rand_range, [this](std::uint8_t*, MipsContext* ctx) {
            ranges.push_back({vexo::fpr_f32(ctx, 12), vexo::fpr_f32(ctx, 14)});
            vexo::set_fpr_f32(ctx, 0, vexo::fpr_f32(ctx, 12));
        });
        fake(game::obj_emit_fx, [this](std::uint8_t* mem, MipsContext* ctx) {
            const std::uint32_t sp = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::sp]);
            EXPECT_EQ(vexo::arg_u32(ctx, 1), 0x4C4u);
            dust.push_back({std::bit_cast<float>(vexo::arg_u32(ctx, 2)), std::bit_cast<float>(vexo::arg_u32(ctx, 3)),
                            vexo::load_f32(mem, sp + 0x10)});
        });
        fake(game::obj_prepare_draw, [this](std::uint8_t*, MipsContext* ctx) { log.push_back("prepare " + name(vexo::arg_u32(ctx, 0))); });
        // Records the stack word at sp+0x10 as the movement record. It then writes each position
        // as the passed coordinate plus the element's velocity, in place of the real move.
        fake(game::s0_float_1237, [this](std::uint8_t* mem, MipsContext* ctx) {
            const std::uint32_t el = vexo::arg_u32(ctx, 0);
            const std::uint32_t sp = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::sp]);
            movement = vexo::load_u32(mem, sp + 0x10);
            for (std::uint32_t i = 0; i < 3; ++i) {
                const float from = std::bit_cast<float>(vexo::arg_u32(ctx, 1 + i));
                vexo::store_f32(mem, el + e::position + 4 * i, from + vexo::load_f32(mem, el + e::velocity + 4 * i));
            }
            log.push_back("move " + name(el));
        });
        fake(game::gfx_state_clear, [this](std::uint8_t*, MipsContext*) { log.push_back("clear"); });
        fake(game::gfx_draw_model_pair, [this](std::uint8_t*, MipsContext*) { log.push_back("pair"); });
        fake(game::gfx_draw_obj_model, [this](std::uint8_t* mem, MipsContext* ctx) {
            std::string entry = "draw " + name(vexo::arg_u32(ctx, 0));
            // A fade is logged only while the word at 0x80103A50 is non-zero, using the float at
            // 0x80103A60.
            if (vexo::load_u32(mem, 0x80103A50) != 0) entry += " fade " + std::to_string(vexo::load_f32(mem, 0x80103A60));
            log.push_back(entry);
        });
        fake(game::view_helper_a, [this](std::uint8_t*, MipsContext* ctx) {
            EXPECT_EQ(vexo::arg_u32(ctx, 0), view + 0x2F0);
            // a1 points at the element's box, so subtracting e::box gives the element. Hidden
            // elements report 0 for this check, and so do the predicate below.
            vexo::return_s32(ctx, hidden.count(vexo::arg_u32(ctx, 1) - e::box) ? 0 : 1);
        });
        fake(game::obj_clear_dl_1c8, [this](std::uint8_t*, MipsContext* ctx) { log.push_back("clear dl " + name(vexo::arg_u32(ctx, 0))); });
        fake(game::obj_kind_predicate, [this](std::uint8_t*, MipsContext* ctx) {
            vexo::return_s32(ctx, hidden.count(vexo::arg_u32(ctx, 0)) ? 0 : 1);
        });
    }

    // For example, elem_at(3) is named "e3".
    static std::string name(std::uint32_t el) { return "e" + std::to_string((el - elements) / stride); }

    std::vector<std::string> take_log() {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }

    std::vector<std::string> log;
    std::vector<float> ground_point, registered;
    std::uint32_t registration = 0;
    std::uint32_t movement = 0;
    std::int32_t roll = 0;
    std::map<std::uint32_t, std::uint32_t> kinds;
    std::map<std::uint32_t, bool> hidden;
    std::vector<std::vector<float>> ranges;
    std::vector<std::vector<float>> dust;
};

TEST_F(ObjectPoolTest, SpawnFillsTheElementAndRegistersItOnTheGround) {
    make_pool(2);
    const std::uint32_t el = spawn(1005, 1.0f, 2.0f, 3.0f, 5.0f);
    ASSERT_EQ(el, elem_at(0));
    EXPECT_EQ(active(), (std::vector<std::uint32_t>{el}));
    EXPECT_EQ(u32_at(pool + op::free_head), elem_at(1));
    EXPECT_EQ(u32_at(counter), 1u);
    EXPECT_EQ(u32_at(el + e::owner_counter), counter);
    EXPECT_EQ(u32_at(el + e::in_use) & 1, 1u);
    EXPECT_EQ(u16_at(el + e::scene_id), 5u);
    EXPECT_EQ(u32_at(el + e::table_entry), 0x80400005u);
    EXPECT_EQ(u32_at(el + e::draw_list), op::draw_list_play);
    // y is 2 + 0.5 = 2.5, the box's low y is 2.5 - 2 = 0.5, and its high x is 1 + 2 = 3.
    EXPECT_EQ(f32_at(el + e::position + 4), 2.0f + lift);
    EXPECT_EQ(f32_at(el + e::box + op::box::min + 4), 2.0f + lift - spawn_half);
    EXPECT_EQ(f32_at(el + e::box + op::box::max), 1.0f + spawn_half);
    EXPECT_EQ(f32_at(el + e::velocity + 8), 0.3f);
    EXPECT_EQ(f32_at(el + e::life), 5.0f);
    EXPECT_EQ(u32_at(el + e::spawn_word), 0xABCDu);
    EXPECT_EQ(u32_at(el + e::word_54), 0xFFFFFFFFu);
    EXPECT_EQ(f32_at(el + e::word_174), 7.0f);
    EXPECT_EQ(u16_at(el + e::flags), 0x1Au);
    EXPECT_EQ(ground_point, (std::vector<float>{1.0f, 2.0f + lift, 3.0f}));
    // The registered y is the lifted 2.5 plus 0.25 * 4 = 3.5.
    EXPECT_EQ(registered, (std::vector<float>{1.0f, static_cast<float>((2.0f + lift) + 0.25 * ground), 3.0f}));
    EXPECT_EQ(registration, el + e::scene_registration);
    EXPECT_EQ(take_log(), (std::vector<std::string>{"init e0"}));

    put_u32(op::frontend_mode, 3);
    // This spawn uses frontend mode 3, key 0x7AA and owner 0. It is expected to get flags 0x0A, 9
    // in float_19c and the frontend draw list. The counter is not touched because there is no
    // owner.
    const std::uint32_t heavy = spawn(0x7AA, 0.0f, 0.0f, 0.0f, 1.0f, 0);
    EXPECT_EQ(u16_at(heavy + e::flags), 0x0Au);
    EXPECT_EQ(f32_at(heavy + e::float_19c), 9.0f);
    EXPECT_EQ(u32_at(heavy + e::draw_list), op::draw_list_frontend);
    EXPECT_EQ(u32_at(counter), 1u);
    EXPECT_EQ(active(), (std::vector<std::uint32_t>{heavy, el}));
    EXPECT_EQ(active_backwards(), active());
}

TEST_F(ObjectPoolTest, SpawnRefusedWhileDisabledOrForAnUnknownKey) {
    make_pool(1);
    put_u32(op::spawning_enabled, 0);
    // A disabled pool and a key the scene lookup rejects both return 0, and the free list is left
    // as it was.
    EXPECT_EQ(spawn(1005), 0u);
    put_u32(op::spawning_enabled, 1);
    EXPECT_EQ(spawn(0), 0u);
    EXPECT_EQ(u32_at(pool + op::free_head), elem_at(0));
    EXPECT_TRUE(active().empty());
}

TEST_F(ObjectPoolTest, FullPoolTakesTheOldestInPlayOnly) {
    make_pool(2);
    const std::uint32_t first = spawn(1001);
    const std::uint32_t second = spawn(1002);
    EXPECT_EQ(u32_at(counter), 2u);

    // In frontend mode 1 a full pool refuses the spawn and leaves the list and the counter as they
    // were.
    put_u32(op::frontend_mode, 1);
    EXPECT_EQ(spawn(1003), 0u);
    EXPECT_EQ(active(), (std::vector<std::uint32_t>{second, first}));
    EXPECT_EQ(u32_at(counter), 2u);

    put_u32(op::frontend_mode, 0);
    put_f32(first + e::life, 0.0f);
    // In play, the oldest element, at the tail, is taken, refilled and moved to the front.
    EXPECT_EQ(spawn(1003, 1.0f, 2.0f, 3.0f, 8.0f), first);
    EXPECT_EQ(active(), (std::vector<std::uint32_t>{first, second}));
    EXPECT_EQ(active_backwards(), active());
    EXPECT_EQ(u16_at(first + e::scene_id), 3u);
    EXPECT_EQ(f32_at(first + e::life), 8.0f);
    EXPECT_EQ(u32_at(counter), 2u) << "one freed, one spawned";
}

TEST_F(ObjectPoolTest, EmptyPoolSpawnsNothing) {
    make_pool(0);
    EXPECT_EQ(spawn(1001), 0u);
    // With no free head, objpool_alloc is expected to leave the active list empty.
    call(game::objpool_alloc, {pool, 0});
    EXPECT_TRUE(active().empty());
}

TEST_F(ObjectPoolTest, FreeUnlinksOnceAndKeepsTheListsWhole) {
    make_pool(3);
    const std::uint32_t a = spawn(1001), b = spawn(1002), c = spawn(1003);
    // Freeing the middle element joins its neighbours in both directions and pushes it on the free
    // list. Its next word is 0 because the free list was empty before.
    call(game::objpool_free, {pool, b});
    EXPECT_EQ(active(), (std::vector<std::uint32_t>{c, a}));
    EXPECT_EQ(active_backwards(), active());
    EXPECT_EQ(u32_at(pool + op::free_head), b);
    EXPECT_EQ(u32_at(counter), 2u);
    // The in-use bit was cleared by the first free, so freeing again leaves the counter and free
    // list alone.
    call(game::objpool_free, {pool, b});  // not in use any more: nothing
    EXPECT_EQ(u32_at(counter), 2u);
    EXPECT_EQ(u32_at(pool + op::free_head), b);
    EXPECT_EQ(u32_at(b + e::next), 0u);
    call(game::objpool_free, {pool, c});
    call(game::objpool_free, {pool, a});
    EXPECT_TRUE(active().empty());
    EXPECT_EQ(u32_at(pool + op::active_tail), 0u);
    EXPECT_EQ(u32_at(counter), 0u);
}

// The second pool keeps its heads in globals. Freeing the tail makes a the tail, clears a's next,
// and puts b at the free head.
TEST_F(ObjectPoolTest, SecondPoolFreesThroughItsGlobalHeads) {
    const std::uint32_t a = elem_at(0), b = elem_at(1);
    put_u32(op::second_active_head, a);
    put_u32(op::second_active_tail, b);
    put_u32(a + e::next, b);
    put_u32(b + e::prev, a);
    put_u32(a + e::in_use, 1);
    put_u32(b + e::in_use, 1);
    call(game::objpool2_free, {b});
    EXPECT_EQ(u32_at(op::second_active_tail), a);
    EXPECT_EQ(u32_at(a + e::next), 0u);
    EXPECT_EQ(u32_at(op::second_free_head), b);
}

TEST_F(ObjectPoolTest, UpdateExpiresCullsAndStepsTheRest) {
    make_pool(5);
    const std::uint32_t running_out = spawn(1001, 0, 0, 0, 1.0f);
    const std::uint32_t lasting = spawn(1002, 500.0f, 0, 0, 1.0f);  // outside and out of time, but a lasting kind
    const std::uint32_t outside = spawn(1003, 500.0f, 0, 0, 10.0f);
    const std::uint32_t pinned = spawn(1004, 500.0f, 0, 0, 10.0f);
    const std::uint32_t endless = spawn(1005, 0, 0, 0, 0.0f);
    // Kind 1950 keeps the element past both the life and the box checks. flag_never_culled keeps
    // `pinned` past the box check.
    kinds[lasting] = 1950;
    put_u16(pinned + e::flags, 0x1A | op::flag_never_culled);
    take_log();
    call(game::objpool_update, {pool});
    // Elements that ran out of life or fell outside the box are freed. A life of 0 counts as
    // endless and stays 0.
    EXPECT_EQ(active(), (std::vector<std::uint32_t>{endless, pinned, lasting}));
    EXPECT_EQ(f32_at(lasting + e::life), 1.0f);
    EXPECT_EQ(f32_at(pinned + e::life), 9.0f);
    EXPECT_EQ(f32_at(endless + e::life), 0.0f);
    EXPECT_EQ(u32_at(running_out + e::in_use) & 1, 0u);
    EXPECT_EQ(u32_at(outside + e::in_use) & 1, 0u);
    // Only survivors are prepared and then moved, front of the list first.
    EXPECT_EQ(take_log(), (std::vector<std::string>{"prepare e4", "move e4", "prepare e3", "move e3", "prepare e1", "move e1"}));

    put_u32(op::frontend_mode, 2);  // out of play nothing is culled by the box
    const std::uint32_t far = spawn(1006, 500.0f, 0, 0, 10.0f);
    call(game::objpool_update, {pool});
    EXPECT_EQ(active().front(), far);
}

TEST_F(ObjectPoolTest, TimedKindsGetAFreshLifeInModeEight) {
    make_pool(2);
    const std::uint32_t el = spawn(1001, 0, 0, 0, 0.0f);
    kinds[el] = 2252;
    // Together with kind 2252 and mode 8, an all-ones word here makes a zero life be reset to the
    // fresh 30.
    put_u32(0x80125080 + 64 + 0x04, 0xFFFFFFFF);
    put_u32(op::frontend_mode, 8);
    call(game::objpool_update, {pool});
    EXPECT_EQ(f32_at(el + e::life), 30.0f);
    put_f32(el + e::life, 12.0f);
    call(game::objpool_update, {pool});
    // 12 is above 0 and running, so it is expected to drop by the time step to 11 rather than be
    // reset.
    EXPECT_EQ(f32_at(el + e::life), 11.0f) << "a running life below the fresh one is kept";
}

TEST_F(ObjectPoolTest, StepMovesWithTheRightRecordAndRaisesDustSometimes) {
    make_pool(1);
    const std::uint32_t el = spawn(1001, 1.0f, 2.0f, 3.0f);
    const float y = f32_at(el + e::position + 4);
    roll = 18500;  // 18500 mod 10000 = 8500: no dust
    call(game::objpool_step, {el});
    EXPECT_TRUE(dust.empty());
    // The play draw list selects movement record 0x80127280. The move adds velocity 0.1 to x, and
    // the box is rebuilt around the moved position with half size 3.
    EXPECT_EQ(movement, 0x80127280u);
    EXPECT_EQ(f32_at(el + e::position), 1.0f + 0.1f);
    EXPECT_EQ(f32_at(el + e::box + op::box::min), 1.0f + 0.1f - step_half);
    EXPECT_EQ(f32_at(el + e::box + op::box::max + 4), y + 0.2f + step_half);

    put_u32(el + e::draw_list, dusty_list);
    // This draw list has byte 0x04 at +4 and the two spreads 0.5 and 6 at +0x1C and +0x20. The
    // roll of 8501 is one above the first roll's 8500, and with them dust is raised.
    put_u8(dusty_list + 4, 0x04);
    put_f32(dusty_list + 0x1C, 0.5f);
    put_f32(dusty_list + 0x20, 6.0f);
    roll = 8501;
    const float x = f32_at(el + e::position);
    call(game::objpool_step, {el});
    EXPECT_EQ(movement, 0x80126EA0u);
    ASSERT_EQ(ranges.size(), 3u);
    // The dust ranges are x ± 0.5 and from the moved y up by 6. The first dust float is the low x
    // bound because the range fake returns its low end.
    EXPECT_EQ(ranges[0], (std::vector<float>{x - 0.5f, x + 0.5f}));
    EXPECT_EQ(ranges[1], (std::vector<float>{y + 0.2f, y + 0.2f + 6.0f}));
    ASSERT_EQ(dust.size(), 1u);
    EXPECT_EQ(dust[0][0], x - 0.5f);
    EXPECT_EQ(f32_at(el + e::velocity), 0.0f) << "velocity is kept only with the play draw list";
    EXPECT_EQ(f32_at(el + e::position), x);

    put_u32(op::frontend_mode, 1);
    kinds[el] = 0x7AA;
    put_f32(el + e::velocity, 5.0f);
    // Out of play with kind 0x7AA, record 0x80126E40 is expected. No dust is raised, and the
    // position stays at x although the velocity was set to 5.
    call(game::objpool_step, {el});
    EXPECT_EQ(movement, 0x80126E40u);
    EXPECT_EQ(dust.size(), 1u) << "no dust out of play";
    EXPECT_EQ(f32_at(el + e::position), x) << "the heavy kind stays put";
}

TEST_F(ObjectPoolTest, DrawOnlyVisibleDrawableElementsWithTheFadeSet) {
    make_pool(4);
    ASSERT_EQ(spawn(1001, 0, 0, 0, 0.5f), elem_at(0));  // drawn, fading
    hidden[spawn(1002)] = true;
    spawn(1003, 500.0f, 0, 0);  // outside the view box
    put_u16(spawn(1004) + e::flags, 0x18);  // not drawable
    take_log();
    // Only e0 passes: e1 is hidden from the view test, e2 lies outside the view box, and e3's
    // flags lack the bit that 0x1A has and 0x18 lacks. Drawing is wrapped by a state clear before
    // and the model pair after.
    call(game::objpool_draw, {pool, view});
    EXPECT_EQ(take_log(), (std::vector<std::string>{"clear", "draw e0 fade " + std::to_string(0.25f), "pair"}));
    // The fade word is expected to be back at 0 after drawing.
    EXPECT_EQ(u32_at(0x80103A50), 0u);
}

TEST_F(ObjectPoolTest, CollectAddsCandidatesUpToTheLimit) {
    make_pool(4);
    const std::uint32_t good = spawn(1001);
    const std::uint32_t rejected = spawn(1002);
    const std::uint32_t not_collectable = spawn(1003);
    const std::uint32_t both_bits = spawn(1004);
    hidden[rejected] = true;
    put_u16(not_collectable + e::flags, 0x1A | op::flag_not_collectable);
    put_u16(both_bits + e::flags, 0x1B);
    take_log();
    put_u32(results + op::collect_count, 3);
    // Of the four elements only `good` is added, as entry 3, because the count started at 3 and
    // entries are 4 bytes each. `rejected` fails the predicate, and the other two carry flag bits
    // that keep them out.
    call(game::objpool_collect, {pool, results});
    EXPECT_EQ(u32_at(results + op::collect_count), 4u);
    EXPECT_EQ(u32_at(results + op::collect_entries + 12), good);
    EXPECT_EQ(take_log().size(), 4u) << "every element's draw list is cleared";

    put_u32(results + op::collect_count, 512);
    call(game::objpool_collect, {pool, results});
    // With the count already at 512, nothing more is added.
    EXPECT_EQ(u32_at(results + op::collect_count), 512u) << "the count word follows the last entry";
}

TEST_F(ObjectPoolTest, PlaceRaisesByTheGroundShare) {
    const std::uint32_t el = elem_at(0);
    put_f32(el + e::position + 4, 1.0f);
    call(game::objpool_place, {el});
    // The registered y is 1 + 0.75 * 4 = 4.
    EXPECT_EQ(registered, (std::vector<float>{0.0f, 1.0f + 0.75f * ground, 0.0f}));
    EXPECT_EQ(u32_at(el + e::position + 4), bits(1.0f)) << "the element itself is not moved";
}

TEST_F(ObjectPoolTest, RecordHelpers) {
    const std::uint32_t rec = 0x80360000, vec = 0x80360100, out = 0x80360200;
    put_f32(0x800FB080, 10.0f);
    put_f32(vec, 3.0f);
    put_f32(vec + 4, 0.0f);
    put_f32(vec + 8, 4.0f);
    // (3, 0, 4) has length 5, and scaling it to the 10 at 0x800FB080 gives (6, 0, 8) at rec+0x14
    // to rec+0x1C.
    call(game::vec3_set_scaled, {rec, vec});
    EXPECT_EQ(f32_at(rec + 0x14), 3.0f * (10.0f / 5.0f));
    EXPECT_EQ(f32_at(rec + 0x1C), 4.0f * (10.0f / 5.0f));
    put_f32(vec, 0.0f);
    put_f32(vec + 8, 0.0f);
    call(game::vec3_set_scaled, {rec, vec});
    EXPECT_EQ(f32_at(rec + 0x14), 0.0f) << "a zero vector stays zero";

    for (std::uint32_t i = 0; i < 8; ++i) put_u32(rec + 4 * i + 4, 0x100 + 4 * i + 4);
    // The words at rec+4 to rec+0x20 hold 0x104 to 0x120. The outputs are expected to get
    // rec+0x20, then rec+8, rec+0xC and rec+0x10.
    call(game::rec_get_four_words, {rec, out, out + 4, out + 8, out + 12});
    EXPECT_EQ(u32_at(out), 0x120u);
    EXPECT_EQ(u32_at(out + 4), 0x108u);
    EXPECT_EQ(u32_at(out + 8), 0x10Cu);
    EXPECT_EQ(u32_at(out + 12), 0x110u);

    const std::uint32_t table = 0x80360300;
    for (std::uint32_t w : {0u, 1u, 2u, 3u}) put_u32(table + 4 * w, std::vector<std::uint32_t>{2, 8, 20, 32}[w]);
    // With count 2, the word after the two offsets, 32, is expected.
    call(game::offtab_end_word, {table});
    EXPECT_EQ(v0(), 32u);
}

}  // namespace
