// The dispenser: set-up, reset and delay, the delivery callbacks, the pickup predicate and
// the dispense routine's forms.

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

// Emulated addresses for the dispenser: the object, its actor block, its sub-record, the record
// the spawn routines return as the made object, and the mode word.
constexpr std::uint32_t disp_obj = 0x80300000;
constexpr std::uint32_t disp_act = disp_obj + 0x180;
constexpr std::uint32_t disp_sub = 0x80310000;
constexpr std::uint32_t disp_made = 0x80320000;
constexpr std::uint32_t disp_mode = 0x801659C0;

// Addresses of the routines the dispenser calls; the names give the role each plays in these
// tests.
constexpr std::uint32_t disp_at_rand_range = 0x002648FC;
constexpr std::uint32_t disp_at_float_helper = 0x002163B8;
constexpr std::uint32_t disp_at_count_active = 0x00211C00;
constexpr std::uint32_t disp_at_start = 0x002BEE34;
constexpr std::uint32_t disp_at_pool_spawn = 0x00283080;
constexpr std::uint32_t disp_at_sound = 0x0024B628;
constexpr std::uint32_t disp_at_table20_find = 0x0021AE6C;
constexpr std::uint32_t disp_at_table20_entry = 0x0021AE34;
constexpr std::uint32_t disp_at_rec18 = 0x00209F84;
constexpr std::uint32_t disp_at_create = 0x00250628;
constexpr std::uint32_t disp_at_fx_spawn = 0x00272DD8;
constexpr std::uint32_t disp_at_get_34 = 0x002D52C8;
constexpr std::uint32_t disp_at_pickup_wanted = 0x002D6148;
constexpr std::uint32_t disp_at_below_max = 0x002D6238;
constexpr std::uint32_t disp_at_pick_table = 0x0026A898;
constexpr std::uint32_t disp_at_wclear = 0x0026A95C;
constexpr std::uint32_t disp_at_wadd = 0x0026A964;
constexpr std::uint32_t disp_at_wpick = 0x0026A9A8;
constexpr std::uint32_t disp_at_scene_d = 0x00280130;
constexpr std::uint32_t disp_at_type_field = 0x0027DE4C;

// Stock at actor +0x164 starts at 10. The pool spawn replacement checks its first two arguments
// and records the id it was given. It keeps stack arguments 5 and 3, then returns made.
class DispenserTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(disp_obj + 0x18, disp_sub);
        put_f32(disp_obj + 8, 1.0f);
        put_f32(disp_obj + 0xC, 2.0f);
        put_f32(disp_obj + 0x10, 3.0f);
        put_u32(disp_act + 0x164, 10);
        fake_at(disp_at_pool_spawn, [this](std::uint8_t* r, MipsContext* c) {
            spawned.push_back(vexo::arg_u32(c, 2));
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8014FCA8u);
            EXPECT_EQ(vexo::arg_u32(c, 1), disp_act + 0x160);
            ground_seen = vexo::stack_arg_u32(r, c, 5);
            y_seen = vexo::stack_arg_u32(r, c, 3);
            vexo::return_s32(c, static_cast<std::int32_t>(made));
        });
        fake_at(disp_at_sound, [this](std::uint8_t*, MipsContext* c) { sounds.push_back(vexo::arg_u32(c, 0)); });
        fake_at(disp_at_rec18, [this](std::uint8_t*, MipsContext* c) { records.push_back(vexo::arg_u32(c, 0)); });
    }
    // give passes three zeros, 0x44 and the id after the object and actor block. The 0x44 comes
    // back as ground_seen, stack argument 5 of the pool spawn.
    void give(std::int32_t id) { call(game::actor_disp_give_item, {disp_obj, disp_act, 0, 0, 0, 0x44, id}); }
    // This is what the pool spawn replacement returns. Setting it to 0 makes a delivery produce
    // nothing, and the tests then expect no count and no sound.
    std::uint32_t made = disp_made;
    std::vector<std::uint32_t> spawned, sounds, records;
    std::uint32_t ground_seen = 0, y_seen = 0;
};

// Setup clears 0x2000 from the flag word 0x2100 when the type is 1604 or sub flag 0x8 is set, and
// leaves it alone otherwise. In every case it stores the pointer and routine address, zeroes the
// last given id at +0x16C and sets +0x170 to all ones.
TEST_F(DispenserTest, SetupClearsShownForType1604AndFlag8) {
    struct Case {
        std::uint16_t type;
        std::uint32_t flags;
        std::uint32_t expected;
    };
    for (const Case c : {Case{1604, 0, 0x100}, {1, 0x8, 0x100}, {1, 0, 0x2100}}) {
        put_u16(disp_obj + 0xF8, c.type);
        put_u32(disp_sub + 0x18, c.flags);
        put_u32(disp_obj + 0x114, 0x2100);
        call(game::actor_disp_setup, {disp_obj, disp_act});
        EXPECT_EQ(u32_at(disp_obj + 0x114), c.expected);
    }
    EXPECT_EQ(u32_at(disp_act + 0x2C), 0x80109434u);
    EXPECT_EQ(u32_at(disp_act + 0x140), 0x002AE7D4u);
    EXPECT_EQ(u32_at(disp_act + 0x16C), 0u);
    EXPECT_EQ(u32_at(disp_act + 0x170), 0xFFFFFFFFu);
}

// The replaced random range returns the sum of its two float arguments. The timer at actor +0x64
// therefore shows that the limits come from 0x800FC658 and 0x800FC65C: 1 + 2 gives 3.
TEST_F(DispenserTest, ResetFillsTheStockUnlessRestricted) {
    std::uint32_t active = 1;
    fake_at(disp_at_count_active,
            [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(active)); });
    fake_at(disp_at_rand_range, [](std::uint8_t*, MipsContext* c) {
        vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 12) + vexo::fpr_f32(c, 14));
    });
    std::vector<std::uint32_t> states;
    fake_at(disp_at_start, [&](std::uint8_t*, MipsContext* c) { states.push_back(vexo::arg_u32(c, 2)); });
    put_f32(0x800FC658, 1.0f);
    put_f32(0x800FC65C, 2.0f);
    put_u16(disp_sub + 0x20, 0xFFFB);
    put_u32(disp_sub + 0x18, 0x10);

    // Here only the 0x100 bit is cleared, leaving 0x2000, and the stock and state are untouched.
    put_u32(disp_mode, 0);  // mode 0 with flag 0x10: never resets
    put_u32(disp_obj + 0x114, 0x2100);
    call(game::actor_disp_reset, {disp_obj, disp_act});
    EXPECT_EQ(u32_at(disp_obj + 0x114), 0x2000u);
    EXPECT_EQ(u32_at(disp_act + 0x164), 10u);
    EXPECT_TRUE(states.empty());

    // A reset zeroes the counters at +0x160 and +0x168 and requests state 0. The stock is set from
    // the sub +0x20 halfword sign-extended, so 0xFFFB becomes 0xFFFFFFFB.
    put_u32(disp_mode, 2);
    put_u32(disp_act + 0x160, 4);
    put_u32(disp_act + 0x168, 4);
    put_u32(disp_obj + 0x114, 0x2100);
    call(game::actor_disp_reset, {disp_obj, disp_act});
    EXPECT_EQ(f32_at(disp_act + 0x64), 3.0f);
    EXPECT_EQ(u32_at(disp_act + 0x160), 0u);
    EXPECT_EQ(u32_at(disp_act + 0x168), 0u);
    EXPECT_EQ(u32_at(disp_act + 0x164), 0xFFFFFFFBu);
    EXPECT_EQ(states, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(u32_at(disp_obj + 0x114), 0x2100u);

    active = 2;  // another mode without an active player record: no reset
    call(game::actor_disp_reset, {disp_obj, disp_act});
    EXPECT_EQ(states.size(), 1u);
}

// The random range always returns 2 and the float helper 3. In mode 0 the delay is the random
// value. In mode 1, counts 2, 3 and 4 give the helper value alone and then with the factors shown.
// Count 9 goes through the 1.5 at 0x80124EAC and the double 4294967296 at 0x800FC668 to the listed
// value.
TEST_F(DispenserTest, DelayScalesByTheCount) {
    fake_at(disp_at_rand_range, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 2.0f); });
    fake_at(disp_at_float_helper, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 3.0f); });
    put_f32(0x80124EAC, 1.5f);
    put_f32(0x800FC660, 0.5f);
    put_f64(0x800FC668, 4294967296.0);
    put_u32(disp_act + 0x16C, 2031);
    struct Case {
        std::uint32_t mode, count;
        float expected;
    };
    for (const Case c : {Case{0, 9, 2.0f},
                         {1, 2, 3.0f},
                         {1, 3, 3.0f * 0.5f * 85},
                         {1, 4, 3.0f * 0.5f * 70},
                         {1, 9, static_cast<float>(1.5 * 4294967291.0)}}) {
        put_u32(disp_mode, c.mode);
        put_u32(0x801647B4, c.count);
        call(game::actor_disp_delay, {disp_obj, disp_act});
        EXPECT_EQ(f32_at(disp_act + 0x64), c.expected) << c.mode << " " << c.count;
    }
    put_u32(disp_act + 0x16C, 0);  // nothing handed out yet: the extra factor
    put_u32(disp_mode, 0);
    call(game::actor_disp_delay, {disp_obj, disp_act});
    // Mode 0 with nothing given out multiplies the random 2 by the helper's 3.
    EXPECT_EQ(f32_at(disp_act + 0x64), 6.0f);
}

TEST_F(DispenserTest, StartIfTriggered) {
    std::vector<std::uint32_t> states;
    fake_at(disp_at_start, [&](std::uint8_t*, MipsContext* c) { states.push_back(vexo::arg_u32(c, 2)); });
    // While the byte at actor +0xCB is 0 nothing is requested; once it is set, state 0 is
    // requested.
    call(game::actor_disp_start_if_triggered, {disp_obj, disp_act});
    put_u8(disp_act + 0xCB, 1);
    call(game::actor_disp_start_if_triggered, {disp_obj, disp_act});
    EXPECT_EQ(states, (std::vector<std::uint32_t>{0}));
}

// Each special id is given only in its own mode and only while its record byte is set. A given one
// also sends the record's address, one below that byte, to the record routine. The ordinary id 17
// needs neither. The stock drops by one only when something is given.
TEST_F(DispenserTest, SpecialPickupsOnlyInTheirModes) {
    put_u8(0x801251E5, 1);
    put_u8(0x801251C1, 1);
    put_u8(0x80125205, 1);
    struct Case {
        std::int32_t id;
        std::uint32_t mode;
        bool given;
        std::uint32_t record;
    };
    for (const Case c : {Case{3031, 2, true, 0x801251E4},
                         {3031, 4, false, 0},
                         {3033, 4, true, 0x801251C0},
                         {3033, 2, false, 0},
                         {3034, 2, true, 0x80125204},
                         {3034, 0, false, 0},
                         {17, 0, true, 0}}) {
        spawned.clear();
        records.clear();
        put_u32(disp_mode, c.mode);
        put_u32(disp_act + 0x164, 10);
        give(c.id);
        EXPECT_EQ(spawned.size(), c.given ? 1u : 0u) << c.id << " " << c.mode;
        EXPECT_EQ(u32_at(disp_act + 0x164), c.given ? 9u : 10u);
        EXPECT_EQ(records, c.record ? std::vector<std::uint32_t>{c.record} : std::vector<std::uint32_t>{});
    }
    put_u8(0x801251E5, 0);
    put_u32(disp_mode, 2);
    spawned.clear();
    give(3031);
    EXPECT_TRUE(spawned.empty()) << "its record byte is 0";
}

// A successful give clears the made object's +0x1A8, stores the id at +0x16C and takes one from
// stock. It plays sound 806 and passes the record at 0x80125080 + 32 times the index from the
// table search to the record routine.
TEST_F(DispenserTest, GivenPickupIsCountedAndAnnounced) {
    put_u32(disp_mode, 8);
    put_u32(disp_made + 0x1A8, 5);
    fake_at(disp_at_table20_find, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 3); });
    give(2105);
    EXPECT_EQ(ground_seen, 0x44u);
    EXPECT_EQ(u32_at(disp_made + 0x1A8), 0u);
    EXPECT_EQ(u32_at(disp_act + 0x16C), 2105u);
    EXPECT_EQ(u32_at(disp_act + 0x164), 9u);
    EXPECT_EQ(sounds, (std::vector<std::uint32_t>{806}));
    EXPECT_EQ(records, (std::vector<std::uint32_t>{0x80125080 + 32 * 3}));

    made = 0;  // nothing made: nothing counted
    sounds.clear();
    give(2105);
    EXPECT_EQ(u32_at(disp_act + 0x164), 9u);
    EXPECT_TRUE(sounds.empty());
}

// The create routine gets a fixed first argument, then type 1605 and 0x80400000 from the tail of
// the call. 0x44 and 0x70 arrive as stack arguments 0 and 8, and actor +0x160 as stack argument
// 11. Success takes one from stock, adds one to the count at +0x168 and stores the dispenser in
// the made record at +0x2BC. A result of 0 changes neither counter.
TEST_F(DispenserTest, MakeObjectCountsOnlyWhatWasMade) {
    std::uint32_t result = disp_made;
    std::vector<std::uint32_t> seen;
    fake_at(disp_at_create, [&](std::uint8_t* r, MipsContext* c) {
        seen = {vexo::arg_u32(c, 0),          vexo::arg_u32(c, 1),          vexo::arg_u32(c, 3),
                vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 8), vexo::stack_arg_u32(r, c, 11)};
        vexo::return_s32(c, static_cast<std::int32_t>(result));
    });
    call(game::actor_disp_make_object, {disp_obj, disp_act, 1, 2, 3, 0x70, 0x71, 0x72, 0x44, 1605, 0x80400000});
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x801539B8, 1605, 0x80400000, 0x44, 0x70, disp_act + 0x160}));
    EXPECT_EQ(u32_at(disp_act + 0x164), 9u);
    EXPECT_EQ(u32_at(disp_act + 0x168), 1u);
    EXPECT_EQ(u32_at(disp_made + 0x2BC), disp_obj);
    result = 0;
    call(game::actor_disp_make_object, {disp_obj, disp_act, 1, 2, 3, 0x70, 0x71, 0x72, 0x44, 1605, 0x80400000});
    EXPECT_EQ(u32_at(disp_act + 0x164), 9u);
    EXPECT_EQ(u32_at(disp_act + 0x168), 1u);
}

// The spawn routine returns how many it kept, and that many come off the stock: 10 - 3 = 7. The
// request passes the object twice, actor +0x160, the id 77, object +0x5C and the three coordinates
// in stack slots 10 to 12.
TEST_F(DispenserTest, EffectsSubtractWhatWasKept) {
    std::uint32_t kept = 3;
    std::vector<std::uint32_t> request;
    fake_at(disp_at_fx_spawn, [&](std::uint8_t* r, MipsContext* c) {
        request = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
        for (unsigned i = 0; i < 16; ++i) request.push_back(vexo::stack_arg_u32(r, c, i));
        vexo::return_s32(c, static_cast<std::int32_t>(kept));
    });
    put_u32(disp_obj + 0x5C, 0x5C);
    call(game::actor_disp_make_effect, {disp_obj, disp_act, 0xA, 0xB, 0xC, 0, 77});
    EXPECT_EQ(u32_at(disp_act + 0x164), 7u);
    EXPECT_EQ(request, (std::vector<std::uint32_t>{
                           0x8013F838, 0,   disp_obj, disp_obj, disp_act + 0x160, 0, 77, 0, 0, 0, 0x5C, 0, 0, 0,
                           0xA,        0xB, 0xC,      0,        0xFFFFFFFF,       0}));
    kept = 0;  // suppressed spawning makes nothing
    call(game::actor_disp_make_effect, {disp_obj, disp_act, 0xA, 0xB, 0xC, 0, 77});
    EXPECT_EQ(u32_at(disp_act + 0x164), 7u);
}

TEST_F(DispenserTest, FrozenEffectsCostNoStock) {
    // No replacement is installed here, so the dispenser's spawn request reaches the routine at
    // its own address, and neither the stock nor actor +0x160 changes.
    put_u8(0x80124ECD, 1);  // the effects are frozen: the real spawner makes nothing
    put_u32(disp_act + 0x160, 2);
    call(game::actor_disp_make_effect, {disp_obj, disp_act, 0xA, 0xB, 0xC, 0, 77});
    EXPECT_EQ(u32_at(disp_act + 0x164), 10u);
    EXPECT_EQ(u32_at(disp_act + 0x160), 2u);
}

// In mode 1 the answer depends on the id. Some ids read per-id bytes such as 0x80125181 and
// 0x80124ED3. 1724 and 3036 become allowed once the float at 0x80124EC0 is 1.0.
TEST_F(DispenserTest, PickOkByModeAndId) {
    put_u32(disp_mode, 0);
    call(game::actor_disp_pick_ok, {2101});
    EXPECT_EQ(v0(), 1u) << "mode 0 allows every positive id";
    call(game::actor_disp_pick_ok, {0});
    EXPECT_EQ(v0(), 0u);
    put_u32(disp_mode, 1);
    put_u8(0x80125181, 1);  // 2105 reads the record after 2106's
    put_u8(0x80124ED3, 1);
    struct Case {
        std::int32_t id;
        std::uint32_t expected;
    };
    for (const Case c : {Case{-3, 0}, {2105, 1}, {2106, 0}, {1722, 1}, {1724, 0}, {3036, 0}, {2254, 0}, {999, 1}}) {
        call(game::actor_disp_pick_ok, {c.id});
        EXPECT_EQ(v0(), c.expected) << c.id;
    }
    put_f32(0x80124EC0, 1.0f);
    call(game::actor_disp_pick_ok, {1724});
    EXPECT_EQ(v0(), 1u);
    call(game::actor_disp_pick_ok, {3036});
    EXPECT_EQ(v0(), 1u);
}

// These tests use form 2 at sub +0x1C. The weighted-queue replacements work as a pair: clearing
// opens a new queue keyed by its handle, each add appends an id and a weight, and picking returns
// the first id added. The table pick returns 3001, 3002 and so on, and the pickup filter refuses
// only id 11.
class DispenseTest : public DispenserTest {
protected:
    void SetUp() override {
        DispenserTest::SetUp();
        put_u32(disp_sub + 0x1C, 2);
        fake_at(disp_at_wclear, [this](std::uint8_t*, MipsContext* c) { queues.push_back({vexo::arg_u32(c, 0)}); });
        fake_at(disp_at_wadd, [this](std::uint8_t*, MipsContext* c) {
            queues.back().push_back(vexo::arg_u32(c, 1));
            queues.back().push_back(vexo::arg_u32(c, 2));
        });
        fake_at(disp_at_wpick, [this](std::uint8_t*, MipsContext* c) {
            // The first value pushed, or -1 for an empty queue.
            const auto& q = queues.back();
            vexo::return_s32(c, q.size() > 1 ? static_cast<std::int32_t>(q[1]) : -1);
        });
        fake_at(disp_at_pick_table, [this](std::uint8_t*, MipsContext* c) {
            tables.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, 3000 + static_cast<std::int32_t>(tables.size()));
        });
        fake_at(disp_at_get_34,
                [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(player)); });
        fake_at(disp_at_pickup_wanted,
                [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, vexo::arg_u32(c, 1) != 11); });
        fake_at(disp_at_below_max, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
    }
    // Writes the id and weight halfwords in order, then a 0xFFFF that ends the list.
    void list(std::uint32_t at, std::vector<std::int16_t> pairs) {
        for (std::size_t i = 0; i < pairs.size(); ++i)
            put_u16(at + 2 * static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(pairs[i]));
        put_u16(at + 2 * static_cast<std::uint32_t>(pairs.size()), 0xFFFF);
    }
    std::vector<std::vector<std::uint32_t>> queues;
    std::vector<std::uint32_t> tables;
    std::uint32_t player = 0x80500000;
};

TEST_F(DispenseTest, Form2InMode0WithoutFlagsDeliversNothing) {
    // A queue is still opened, but nothing is added to it. The pick gets -1, so nothing is
    // spawned.
    put_u32(disp_mode, 0);
    put_u32(disp_sub + 0x18, 0);
    call(game::actor_disp_dispense, {disp_obj, disp_act});
    EXPECT_TRUE(spawned.empty());
    ASSERT_EQ(queues.size(), 1u);
    EXPECT_EQ(queues[0].size(), 1u) << "the final queue stays empty";

    queues.clear();
    player = 0;  // no player record: nothing at all
    put_u32(disp_sub + 0x18, 0xE0);
    call(game::actor_disp_dispense, {disp_obj, disp_act});
    EXPECT_TRUE(queues.empty());
    EXPECT_TRUE(spawned.empty());
}

// With flags 0xE0 in mode 0, the list at 0x801093B0 goes through the pickup filter into the first
// queue and the list at 0x801093BC into the second. One pick from the table at 0x801093FC gives
// 3001. The winners 12, 21 and 3001 each enter the final queue with weight 100, and the first of
// them, 12, is spawned.
TEST_F(DispenseTest, Form2InMode0DrawsUniformlyAmongTheCandidates) {
    put_u32(disp_mode, 0);
    put_u32(disp_sub + 0x18, 0xE0);
    list(0x801093B0, {11, 50, 12, 7});
    list(0x801093BC, {21, 3});
    call(game::actor_disp_dispense, {disp_obj, disp_act});
    ASSERT_EQ(queues.size(), 3u);
    const std::uint32_t q2 = queues[0][0];
    EXPECT_EQ(queues[0], (std::vector<std::uint32_t>{q2, 12, 7})) << "the player does not want id 11";
    EXPECT_EQ(queues[1], (std::vector<std::uint32_t>{q2, 21, 3}));
    EXPECT_EQ(tables, (std::vector<std::uint32_t>{0x801093FC}));
    EXPECT_EQ(queues[2], (std::vector<std::uint32_t>{q2, 12, 100, 21, 100, 3001, 100}));
    EXPECT_EQ(spawned, (std::vector<std::uint32_t>{12}));
}

TEST_F(DispenseTest, Form2InOtherModesMapsAndFiltersTheList) {
    put_u32(disp_mode, 1);
    put_u32(disp_sub + 0x18, 0xC0);
    list(0x80109414, {2107, 9, 2254, 5, 2110, 4});
    put_u8(0x80124F22, 0);  // 2107 is skipped
    put_u8(0x80124F20, 0);  // 2254 is not allowed
    // 2110 is replaced by the word at +8 of the entry the table search finds, which gives 1500.
    fake_at(disp_at_table20_find, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 2); });
    fake_at(disp_at_table20_entry, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x80600000); });
    put_u32(0x80600008, 1500);
    put_u8(0x80124F18 + 2, 1);  // 2110 is held: its replacement
    call(game::actor_disp_dispense, {disp_obj, disp_act});
    ASSERT_EQ(queues.size(), 2u);
    EXPECT_EQ(queues[0], (std::vector<std::uint32_t>{queues[0][0], 1500, 4}));
    EXPECT_EQ(queues[1], (std::vector<std::uint32_t>{queues[1][0], 1500, 100}));
    EXPECT_TRUE(tables.empty()) << "flag 0x40 needs the byte 0x80124ED3";
    EXPECT_EQ(spawned, (std::vector<std::uint32_t>{1500}));
}

TEST_F(DispenseTest, EffectFormAndTheGroundHeight) {
    // Form 1 goes through the effect spawner. The halfword at sub +0x3C arrives sign-extended as
    // stack argument 2. The height from the routine at 0x00266C90 arrives as float bits in stack
    // argument 11 once object +0x14 is set. The spawner returns 0, so the stock stays 10.
    put_u32(disp_sub + 0x1C, 1);
    put_u16(disp_sub + 0x3C, 0xFFF0);
    std::vector<std::uint32_t> request;
    fake_at(disp_at_fx_spawn, [&](std::uint8_t* r, MipsContext* c) {
        request = {vexo::stack_arg_u32(r, c, 2), vexo::stack_arg_u32(r, c, 11)};
        vexo::return_s32(c, 0);
    });
    put_u32(disp_obj + 0x14, 0x80700000);
    fake_at(0x00266C90, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 5.0f); });
    call(game::actor_disp_dispense, {disp_obj, disp_act});
    EXPECT_EQ(request, (std::vector<std::uint32_t>{0xFFFFFFF0, std::bit_cast<std::uint32_t>(5.0f)}));
    EXPECT_EQ(u32_at(disp_act + 0x164), 10u);

    put_u32(disp_sub + 0x1C, 3);  // an unknown form
    request.clear();
    call(game::actor_disp_dispense, {disp_obj, disp_act});
    EXPECT_TRUE(request.empty());
}

// Form 0 reads a scene record through the scene routine. With scene kind 8 in mode 1, the id from
// the type field routine is delivered through the pool spawn.
TEST_F(DispenseTest, SceneFormDeliversTheScenesPickupOrObject) {
    constexpr std::uint32_t scene = 0x80800000;
    put_u32(disp_sub + 0x1C, 0);
    put_u16(disp_sub + 0x2C, 6);
    fake_at(disp_at_scene_d,
            [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(scene)); });
    fake_at(disp_at_type_field, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1999); });
    put_u32(disp_mode, 1);
    put_u32(scene, 8);
    call(game::actor_disp_dispense, {disp_obj, disp_act});
    EXPECT_EQ(spawned, (std::vector<std::uint32_t>{1999})) << "an id outside 2100 to 2120 unchanged";

    // An id of the slot table with no slot filled stays its own.
    spawned.clear();
    fake_at(disp_at_type_field, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 2102); });
    fake_at(disp_at_table20_find, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 4); });
    put_u8(0x80125101, 1);
    call(game::actor_disp_dispense, {disp_obj, disp_act});
    EXPECT_EQ(spawned, (std::vector<std::uint32_t>{2102}));

    std::vector<std::uint32_t> created;
    fake_at(disp_at_create, [&](std::uint8_t*, MipsContext* c) {
        created.push_back(vexo::arg_u32(c, 1));
        vexo::return_s32(c, 0);
    });
    // Of these four kinds, exactly two lead to the create routine, each time with sub +0x2C's
    // value 6 as the type.
    for (const std::uint32_t kind : {1u, 10u, 0u, 11u}) {
        put_u32(scene, kind);
        call(game::actor_disp_dispense, {disp_obj, disp_act});
    }
    EXPECT_EQ(created, (std::vector<std::uint32_t>{6, 6}));
}

}  // namespace
}  // namespace behaviour_test
