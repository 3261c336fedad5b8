// Type F's controller: set-up with its positions from the waypoint graph, the third hook's
// moves between slots, the drawing, the linking of the sixteen objects, the meter bands,
// the marker signals and the clock.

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

constexpr std::uint32_t tf_object = 0x80300000;
constexpr std::uint32_t tf_actor = tf_object + 0x180;
constexpr std::uint32_t tf_sub = 0x80310000;
constexpr std::uint32_t tf_nodes = 0x80320000;
constexpr std::uint32_t tf_linked_base = 0x80400000;  // sixteen linked objects, 0x400 apart
constexpr std::uint32_t tf_linked_subs = 0x80500000;

constexpr std::uint32_t tf_stage = 0x80108C70, tf_pending = 0x80108C74, tf_clock = 0x80108C78;
constexpr std::uint32_t tf_positions = 0x8016A8D0;
// Marker groups 1 to 3, then slot objects, then slot marks, each four words and 0x10 apart, so one
// sixteen-word table runs from the group 1 markers through the slots.
constexpr std::uint32_t tf_markers1 = 0x8016A920, tf_markers2 = 0x8016A930, tf_markers3 = 0x8016A940;
constexpr std::uint32_t tf_slots = 0x8016A950, tf_marks = 0x8016A960;
// The counter arrays lie in the order group 1, group 3, group 2 by address.
constexpr std::uint32_t tf_counters1 = 0x8016A970, tf_counters3 = 0x8016A980, tf_counters2 = 0x8016A990;
constexpr std::uint32_t tf_linked = 0x8016A9A0, tf_one_shot = 0x8016A9A4;
constexpr std::uint32_t tf_tops = 0x8016A9C0, tf_current = 0x8016A9D0, tf_selected = 0x8016A9D4;
constexpr std::uint32_t tf_previous_health = 0x8016A9D8, tf_script = 0x8016A9E0;
constexpr std::uint32_t tf_frame_time = 0x80104E78;

// The float that the hook's caller stores for id `id`: the upper half of id's float bits.
float tf_encoded(std::int32_t id) {
    // For id 3, the float 3.0 has bits 0x40400000 and its upper half 0x4040 is stored as 16448.0f.
    return static_cast<float>(std::bit_cast<std::uint32_t>(static_cast<float>(id)) >> 16);
}

std::uint32_t tf_linked_object(std::uint32_t n) { return tf_linked_base + 0x400 * n; }

class TypeFControllerTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // Object word 0x18 points at the sub record that holds the halfwords 0x8A to 0x98.
        put_u32(tf_object + 0x18, tf_sub);
        put_f32(tf_frame_time, 1.0f);
        put_f32(0x800FC490, 2147483648.0f);
        put_f32(0x800FC494, 2147483648.0f);
        // Three distinct drops, 1, 2 and 3, which the placement expectations subtract from
        // position y (30 − 1, 50 − 2, 20 − 3).
        put_f32(0x800FC498, 1.0f);
        put_f32(0x800FC49C, 2.0f);
        put_f32(0x800FC4A0, 3.0f);
        for (std::uint32_t i = 0; i < 6; ++i) {
            // Position i gets x 100(i + 1), y 10(i + 1) and z −100(i + 1), so index 2 reads as
            // 300, 30, −300.
            put_f32(tf_positions + 12 * i, 100.0f * (i + 1));
            put_f32(tf_positions + 12 * i + 4, 10.0f * (i + 1));
            put_f32(tf_positions + 12 * i + 8, -100.0f * (i + 1));
        }
        fake(game::obj_start_entry_by_id, [this](std::uint8_t*, MipsContext* c) {
            events.push_back("start " + std::to_string(vexo::arg_u32(c, 2)));
        });
        // Stores angle 0.25 in the record; the clamp fake logs its fourth argument, so "turn
        // 0.250000" shows that angle reached it.
        fake(game::obj_float_step,
             [](std::uint8_t* r, MipsContext* c) { vexo::store_f32(r, vexo::arg_u32(c, 2) + 8, 0.25f); });
        fake(game::obj_clamp_step, [this](std::uint8_t*, MipsContext* c) {
            events.push_back("turn " + std::to_string(std::bit_cast<float>(vexo::arg_u32(c, 3))));
        });
        // Logs the sound id, the float position argument and the first stack argument.
        fake(game::snd_req_server_a, [this](std::uint8_t* r, MipsContext* c) {
            events.push_back("sound " + std::to_string(vexo::arg_u32(c, 0)) + " at " +
                             std::to_string(std::bit_cast<float>(vexo::arg_u32(c, 1))) + " " +
                             std::to_string(static_cast<std::int32_t>(vexo::stack_arg_u32(r, c, 1))));
        });
        fake(game::actor_set_word44, [this](std::uint8_t*, MipsContext* c) {
            events.push_back("meter " + std::to_string(static_cast<std::int32_t>(vexo::arg_u32(c, 1))));
        });
        fake(game::draw3d_light_start, [this](std::uint8_t*, MipsContext* c) {
            events.push_back("hurt " + std::to_string(vexo::arg_u32(c, 1)));
        });
        fake(game::draw3d_light_script_step, [](std::uint8_t*, MipsContext*) {});
    }

    void link_all() {
        // Objects 0–3 fill the group 1 markers, 4–7 group 2, 8–11 group 3 and 12–15 the slots,
        // which is why slot 3's object is linked object 14.
        for (std::uint32_t n = 0; n < 16; ++n) put_u32(tf_markers1 + 4 * n, tf_linked_object(n));
        put_u32(tf_linked, 1);
    }
    // The first id goes to actor float 0x1BC and the second to 0x1B8, both encoded as the hook's
    // caller stores them.
    void set_ids(std::int32_t e, std::int32_t c) {
        put_f32(tf_actor + 0x1BC, tf_encoded(e));
        put_f32(tf_actor + 0x1B8, tf_encoded(c));
    }
    void hook() { call_at(0x002A8350, {tf_object, tf_actor, 0}); }
    std::vector<std::string> take() {
        std::vector<std::string> t;
        t.swap(events);
        return t;
    }
    std::vector<std::string> events;
};

using TfEvents = std::vector<std::string>;

TEST_F(TypeFControllerTest, SetUpTakesTheLowestIndexWaypointPerBitAndClearsOnly18Bytes) {
    for (std::uint32_t at = tf_positions; at < tf_positions + 72; ++at) put_u8(at, 0xAB);
    for (std::uint32_t at = tf_markers1; at < 0x8016A9A0; at += 4) put_u32(at, 0x11111111);
    // Graph pointer and node count; node records begin 8 bytes past the graph and lie 0x20 apart,
    // each with x, y, z and then a halfword of bits at 0xC.
    put_u32(0x8015ABD0, tf_nodes);
    put_u32(0x8015ABD4, 3);
    put_u32(tf_nodes, 0x20);
    // Position k takes the lowest-index node whose bit k is set: bit 0 gives node 0, bit 1 gives
    // node 1 and bit 2 gives node 0 again.
    const std::uint16_t node_bits[] = {0x1 | 0x4, 0x1 | 0x2, 0x2 | 0x40};
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t node = tf_nodes + 8 + 0x20 * i;
        put_f32(node, 1.0f + i);
        put_f32(node + 4, 2.0f + i);
        put_f32(node + 8, 3.0f + i);
        put_u16(node + 0xC, node_bits[i]);
    }
    std::vector<std::uint32_t> meter_args;
    fake(game::actor_init_params, [&](std::uint8_t*, MipsContext* c) {
        meter_args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
    });
    fake(game::ptr_or_default, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x12345678); });
    call_at(0x002A8790, {tf_object, tf_actor});

    auto position = [&](std::uint32_t i) {
        return std::vector<float>{f32_at(tf_positions + 12 * i), f32_at(tf_positions + 12 * i + 4),
                                  f32_at(tf_positions + 12 * i + 8)};
    };
    EXPECT_EQ(position(0), (std::vector<float>{1, 2, 3})) << "node 0 wins over node 1";
    EXPECT_EQ(position(1), (std::vector<float>{2, 3, 4})) << "node 1 wins over node 2";
    EXPECT_EQ(position(2), (std::vector<float>{1, 2, 3}));
    for (std::uint32_t at = tf_positions + 36; at < tf_positions + 72; ++at)
        ASSERT_EQ(u8_at(at), 0xAB) << "untouched byte " << std::hex << at;

    // Each marker group loses its first two words, the slot objects their first.
    for (const std::uint32_t group : {tf_markers1, tf_markers2, tf_markers3}) {
        EXPECT_EQ(u32_at(group), 0u);
        EXPECT_EQ(u32_at(group + 4), 0u);
        EXPECT_EQ(u32_at(group + 8), 0x11111111u);
        EXPECT_EQ(u32_at(group + 12), 0x11111111u);
    }
    EXPECT_EQ(u32_at(tf_slots), 0u);
    EXPECT_EQ(u32_at(tf_slots + 4), 0x11111111u);
    for (std::uint32_t at = tf_marks; at < tf_linked; at += 4) EXPECT_EQ(u32_at(at), 0u);

    // Set-up begins at stage 1, pending, at current slot 1 with none selected, and writes 640000
    // (2500 units) to the health, its copy at actor +8 and the previous-health global.
    EXPECT_EQ(u32_at(tf_stage), 1u);
    EXPECT_EQ(u32_at(tf_pending), 1u);
    EXPECT_EQ(u32_at(tf_current), 1u);
    EXPECT_EQ(u32_at(tf_selected), 0u);
    EXPECT_EQ(u32_at(tf_actor + 4), 640000u);
    EXPECT_EQ(u32_at(tf_actor + 8), 640000u);
    EXPECT_EQ(u32_at(tf_previous_health), 640000u);
    EXPECT_EQ(u32_at(tf_tops + 12), 1000u);
    EXPECT_EQ(u32_at(0x8016A9B0), 2000u);
    EXPECT_EQ(u32_at(tf_script), tf_object) << "the script player belongs to the object";
    EXPECT_EQ(meter_args, (std::vector<std::uint32_t>{0x8015B0A0, tf_object, 0x12345678, 0}));
    // The draw routine and the hook are installed in the actor; the hook is the entry that hook()
    // calls.
    EXPECT_EQ(u32_at(tf_actor + 0x144), 0x002AA560u);
    EXPECT_EQ(u32_at(tf_actor + 0x15C), 0x002A8350u);
    EXPECT_EQ(u16_at(tf_sub + 0x92), 1);
    EXPECT_EQ(u16_at(tf_sub + 0x96), 0);
    // Set-up ends by starting entry 26.
    EXPECT_EQ(take(), TfEvents{"start 26"});
}

TEST_F(TypeFControllerTest, SetUpWithAnEmptyGraphCopiesNothing) {
    for (std::uint32_t at = tf_positions; at < tf_positions + 72; ++at) put_u8(at, 0xAB);
    put_u32(0x8015ABD0, tf_nodes);
    put_u32(0x8015ABD4, 0);
    // With zero nodes, set-up clears the first 18 bytes and copies no position.
    call_at(0x002A8790, {tf_object, tf_actor});
    for (std::uint32_t at = tf_positions; at < tf_positions + 72; ++at)
        ASSERT_EQ(u8_at(at), at < tf_positions + 18 ? 0 : 0xAB) << std::hex << at;
}

TEST_F(TypeFControllerTest, HookMovesToAFreeSlotAndABusySlotBlocksIt) {
    link_all();
    put_u32(tf_stage, 2);
    put_u32(tf_selected, 0);
    put_u32(tf_pending, 1);
    put_u32(tf_actor + 0x80, 0);
    const std::uint32_t slot3 = tf_linked_object(12 + 2);
    // State 4 in byte 0x1B4 keeps slot 3's object busy, so id 3 only records slot 3 as current.
    put_u8(slot3 + 0x1B4, 4);
    set_ids(3, 0);
    hook();
    EXPECT_EQ(take(), TfEvents{}) << "slot 3's object is busy";
    EXPECT_EQ(u32_at(tf_selected), 0u);
    EXPECT_EQ(u32_at(tf_pending), 1u);
    EXPECT_EQ(u32_at(tf_current), 3u);

    put_u8(slot3 + 0x1B4, 0);
    // With the slot free, a target in actor word 0x80 and a stage 2 top of 2000, the same id
    // turns, starts 13, selects 3, clears pending and sets the health to that top.
    put_u32(tf_actor + 0x80, 0x80390000);
    put_u32(tf_tops + 4, 2000);
    hook();
    EXPECT_EQ(take(), (TfEvents{"turn 0.250000", "start 13"}));
    EXPECT_EQ(u32_at(tf_selected), 3u);
    EXPECT_EQ(u32_at(tf_pending), 0u);
    EXPECT_EQ(u32_at(tf_actor + 4), 2000u << 8) << "the stage top, in 24.8";
    EXPECT_EQ(u8_at(tf_actor + 0x35), 0xFF);
    // Slot 3 uses position index 2.
    EXPECT_EQ(f32_at(tf_object + 0x8), 300.0f);
    EXPECT_EQ(f32_at(tf_object + 0x10), -300.0f);
    EXPECT_EQ(f32_at(tf_object + 0x1D8), 30.0f - 1.0f) << "with the slot drop";

    // The same id again moves only after a release id.
    hook();
    EXPECT_EQ(take(), (TfEvents{"turn 0.250000"}));
    // Id 55 starts entry 26 and lets id 3 move again.
    set_ids(55, 0);
    hook();
    EXPECT_EQ(take(), (TfEvents{"turn 0.250000", "start 26"}));
    set_ids(3, 0);
    hook();
    EXPECT_EQ(take(), (TfEvents{"turn 0.250000", "start 13"}));
}

TEST_F(TypeFControllerTest, HookIdFiveTakesTheLastSlotWithItsHealth) {
    link_all();
    // Id 5 needs no target: it selects slot 5, sets the health to 1250 units, sets sub halfwords
    // 0x92 and 0x98 to 3 and places at position index 4 with y 50 − 2.
    set_ids(5, 0);
    hook();
    EXPECT_EQ(take(), TfEvents{"start 13"});
    EXPECT_EQ(u32_at(tf_selected), 5u);
    EXPECT_EQ(u32_at(tf_actor + 4), 320000u);
    EXPECT_EQ(u16_at(tf_sub + 0x92), 3);
    EXPECT_EQ(u16_at(tf_sub + 0x98), 3);
    EXPECT_EQ(f32_at(tf_object + 0x8), 500.0f);
    EXPECT_EQ(f32_at(tf_object + 0x1D8), 50.0f - 2.0f);
    hook();
    EXPECT_EQ(take(), TfEvents{}) << "a selected 5 stays";
}

TEST_F(TypeFControllerTest, HookSlotMarksFollowTheSecondId) {
    link_all();
    put_u32(tf_selected, 2);
    // All four slot objects are in state 1.
    for (std::uint32_t n = 12; n < 16; ++n) put_u8(tf_linked_object(n) + 0x1B4, 1);
    const struct {
        std::int32_t f, s;
        std::uint32_t mark;
    } cases[] = {{2, 25, 1}, {2, 0, 1}, {2, 35, 0}, {0, 25, 0}, {6, 25, 0}};
    // The cases share one mark word and run in order: 2 with 25 sets slot 2's mark, 2 with 0
    // leaves it at 1, 2 with 35 clears it, and first ids 0 and 6 leave it clear.
    for (const auto& c : cases) {
        set_ids(c.f, c.s);
        hook();
        EXPECT_EQ(u32_at(tf_marks + 4), c.mark) << c.f << " " << c.s;
    }
    put_u32(tf_linked, 0);
    put_u32(tf_marks + 4, 0);
    set_ids(2, 25);
    hook();
    EXPECT_EQ(u32_at(tf_marks + 4), 0u) << "nothing while unlinked";
}

TEST_F(TypeFControllerTest, HookPlacesAtTheSecondIdAndRaisesTheAlarm) {
    // An unknown first id with second id 2 places the object at position index 1 (x 200, y 20 − 3)
    // and starts nothing.
    set_ids(77, 2);
    hook();
    EXPECT_EQ(take(), TfEvents{});
    EXPECT_EQ(f32_at(tf_object + 0x8), 200.0f);
    EXPECT_EQ(f32_at(tf_object + 0x1D8), 20.0f - 3.0f);

    put_u32(tf_stage, 5);
    set_ids(55, 0);
    hook();
    EXPECT_EQ(take(), TfEvents{}) << "no rest at stage 5";

    // Id 44 starts entry 14 unless actor state byte 0x34 already holds 26 or 13.
    for (const std::uint8_t state : {26, 13, 14, 0}) {
        put_u8(tf_actor + 0x34, state);
        set_ids(44, 0);
        hook();
        EXPECT_EQ(take(), state == 26 || state == 13 ? TfEvents{} : TfEvents{"start 14"}) << int(state);
    }
}

TEST_F(TypeFControllerTest, DrawAppliesTheTintAroundTheModel) {
    constexpr std::uint32_t context = 0x80330000;
    std::vector<std::string> calls;
    fake(game::actor_get_b187, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    fake(game::s0_1330, [&](std::uint8_t*, MipsContext*) { calls.push_back("shadow"); });
    fake(game::draw3d_light_apply,
         [&](std::uint8_t*, MipsContext* c) { calls.push_back("apply " + std::to_string(vexo::arg_u32(c, 0))); });
    fake(game::draw3d_light_env_update, [&](std::uint8_t* r, MipsContext*) {
        vexo::store_u32(r, 0x80103A50, 7);
        calls.push_back("commit");
    });
    fake(game::s0_1311, [&](std::uint8_t* r, MipsContext*) {
        calls.push_back("model " + std::to_string(vexo::load_u32(r, 0x80103A50)));
    });
    fake(game::obj_spawn_model_fx, [&](std::uint8_t* r, MipsContext*) {
        calls.push_back("fx " + std::to_string(vexo::load_u32(r, 0x80103A50)));
    });
    // Both context words are nonzero here; with actor word 0x1A0 clear, nothing is drawn.
    put_u32(context, 1);
    put_u32(context + 4, 1);
    call_at(0x002AA560, {tf_object, tf_actor, context});
    EXPECT_TRUE(calls.empty()) << "draw disabled";
    put_u32(tf_actor + 0x1A0, 1);
    call_at(0x002AA560, {tf_object, tf_actor, context});
    // The tint script is applied before the commit, the model draws while 0x80103A50 holds the
    // committed 7, and the effects run once that word is back to 0.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"shadow", "apply " + std::to_string(tf_script), "commit", "model 7", "fx 0"}));
    calls.clear();
    fake(game::actor_get_b187, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
    put_u32(context, 0);
    call_at(0x002AA560, {tf_object, tf_actor, context});
    EXPECT_TRUE(calls.empty());
}

TEST_F(TypeFControllerTest, ControlLinksTheSixteenObjectsByIdAndKind) {
    // The object list and its count lie at fixed offsets from 0x8013DC70.
    constexpr std::uint32_t list = 0x8013DC70 + 0xC50, count = 0x8013DC70 + 0xE50;
    // Indexes 0–11 are marker ids that need kind 10 and indexes 12–15 slot ids that need kind 6,
    // stored in this order.
    const std::int16_t ids[16] = {101, 103, 105, 107, 201, 203, 205, 207, 301, 303, 305, 307, 501, 502, 503, 504};
    std::uint32_t n = 0;
    auto add = [&](std::int16_t id, std::int32_t kind) {
        const std::uint32_t obj = tf_linked_object(n), sub = tf_linked_subs + 0x40 * n;
        put_u32(obj + 0x18, sub);
        put_u16(sub + 0x10, static_cast<std::uint16_t>(id));
        put_u32(sub, static_cast<std::uint32_t>(kind));
        put_u32(list + 4 * n, obj);
        ++n;
        return obj;
    };
    // Each of these three has the wrong kind or an unknown id, so none of them is stored.
    add(101, 6);   // wrong kind
    add(501, 10);  // wrong kind
    add(102, 10);  // no such id
    for (std::uint32_t k = 0; k < 15; ++k) add(ids[k], k < 12 ? 10 : 6);
    put_u32(count, n);
    // Without 504 the walk still stores what it found, but the link flag stays 0.
    call_at(0x002A8B08, {tf_object, tf_actor});
    EXPECT_EQ(u32_at(tf_linked), 0u) << "slot 504 is missing";
    EXPECT_EQ(u32_at(tf_markers1), tf_linked_object(3));
    EXPECT_EQ(u32_at(tf_slots), tf_linked_object(15));
    const std::uint32_t last = add(504, 6);
    const std::uint32_t later = add(101, 10);
    put_u32(count, n);
    call_at(0x002A8B08, {tf_object, tf_actor});
    EXPECT_EQ(u32_at(tf_linked), 1u);
    EXPECT_EQ(u32_at(tf_slots + 12), last);
    EXPECT_EQ(u32_at(tf_markers1), later) << "a later match overwrites";
    // Once linked, the walk no longer runs, so a new 103 does not replace the stored one.
    add(103, 10);
    put_u32(count, n);
    call_at(0x002A8B08, {tf_object, tf_actor});
    EXPECT_EQ(u32_at(tf_markers1 + 4), tf_linked_object(4)) << "no walk once linked";
}

TEST_F(TypeFControllerTest, ControlMeterBandsRaiseTheHealthBelowTheFloor) {
    put_f32(0x800FC4BC, 0.5f);
    put_f32(0x800FC4C8, 0.25f);
    put_f32(0x800FC4CC, 2.0f);
    // Each call copies this value into actor float 0x7C.
    put_f32(0x800FC4A4, 90.0f);
    const struct {
        std::int32_t stage, units;
        std::int32_t health_after;
        const char* meter;
    } cases[] = {
        {1, 1998, 0x7CF00, "meter 0"},     {1, 1999, 1999 << 8, "meter 0"}, {1, 2000, 2000 << 8, "meter 0"},
        {1, 2400, 2400 << 8, "meter 200"}, {4, 498, 0x1F300, "meter 0"},    {4, 900, 900 << 8, "meter 100"},
        {5, 120, 120 << 8, "meter 240"},   {6, 120, 120 << 8, nullptr},
    };
    // At stage 1, 1998 units come out as 1999 (0x7CF00) and at stage 4, 498 as 499 (0x1F300),
    // while 1999 and 2000 stay; the meter values fit (units − 2000) × 0.5 at stage 1, (units −
    // 500) × 0.25 at stage 4 and units × 2 at stage 5, never below 0, and stage 6 sends none.
    for (const auto& c : cases) {
        put_u32(tf_stage, static_cast<std::uint32_t>(c.stage));
        put_u32(tf_actor + 4, static_cast<std::uint32_t>(c.units << 8));
        put_u32(tf_previous_health, static_cast<std::uint32_t>(c.units << 8));
        // The one-shot is already spent, so the hurt path stays quiet.
        put_u32(tf_one_shot, 1);
        call_at(0x002A8B08, {tf_object, tf_actor});
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(tf_actor + 4)), c.health_after) << c.stage << " " << c.units;
        EXPECT_EQ(take(), c.meter ? TfEvents{c.meter} : TfEvents{}) << c.stage << " " << c.units;
    }
    EXPECT_EQ(f32_at(tf_actor + 0x7C), 90.0f);
}

TEST_F(TypeFControllerTest, ControlHurtScriptOneShotAndCountdown) {
    put_u32(tf_stage, 3);
    link_all();
    fake(game::snd_req_server_a, [](std::uint8_t*, MipsContext*) {});
    // The hurt path copies this pointer into actor word 0x78.
    put_u32(0x801647A4, 0x80390000);
    // A fall from 1450 to 1400 units at stage 3 starts entry 14, runs hurt script 0x0044C540, sets
    // sub halfword 0x8A to 2 and the one-shot, and records the new health as the previous health.
    put_u32(tf_actor + 4, 1400 << 8);
    put_u32(tf_previous_health, 1450 << 8);
    // The countdown loses one frame time per call, reaching 0.5 and then going below zero, which
    // sets actor byte 0x37.
    put_f32(tf_actor + 0x44, 1.5f);
    call_at(0x002A8B08, {tf_object, tf_actor});
    EXPECT_EQ(take(), (TfEvents{"start 14", "meter 0", "hurt " + std::to_string(0x0044C540)}));
    EXPECT_EQ(u32_at(tf_actor + 0x78), 0x80390000u);
    EXPECT_EQ(u32_at(tf_one_shot), 1u);
    EXPECT_EQ(u16_at(tf_sub + 0x8A), 2);
    EXPECT_EQ(u32_at(tf_previous_health), 1400u << 8);
    EXPECT_EQ(f32_at(tf_actor + 0x44), 0.5f);
    EXPECT_EQ(u8_at(tf_actor + 0x37), 0);
    call_at(0x002A8B08, {tf_object, tf_actor});
    EXPECT_EQ(take(), TfEvents{"meter 0"}) << "once per set-up; health unchanged";
    EXPECT_EQ(u8_at(tf_actor + 0x37), 1) << "the countdown ran out";
}

TEST_F(TypeFControllerTest, SignalsLightAMarkerForTwoStepsAndPlayItsSoundOnce) {
    link_all();
    // Linked object n has x = n, so each logged sound position names its marker.
    for (std::uint32_t n = 0; n < 16; ++n) put_f32(tf_linked_object(n) + 8, static_cast<float>(n));
    put_u32(tf_selected, 2);
    put_u32(tf_pending, 0);
    put_u8(tf_linked_object(12) + 0x1B4, 1);  // slot 1's object in state 1: group 1
    put_u32(tf_marks + 12, 1);                // slot 4 marked: group 1
    auto signals = [&] { call_at(0x002A9CAC, {tf_object, tf_actor}); };
    // The first pass lights markers 0, 9, 6 and 3 in that order, each with its group's sound and a
    // stack argument of −1, and sets that group's counter for the slot.
    signals();
    EXPECT_EQ(take(), (TfEvents{"sound 4514 at 0.000000 -1", "sound 4512 at 9.000000 -1", "sound 4510 at 6.000000 -1",
                                "sound 4514 at 3.000000 -1"}));
    // This word is set to 1 on every pass, linked or not.
    EXPECT_EQ(u32_at(0x80128054), 1u);
    EXPECT_EQ(u32_at(tf_counters1), 1u);
    EXPECT_EQ(u32_at(tf_counters3 + 4), 1u);
    EXPECT_EQ(u32_at(tf_counters2 + 8), 1u);
    EXPECT_EQ(u32_at(tf_linked_object(0) + 0x114) & 0x2100, 0x2100u);
    EXPECT_EQ(u32_at(tf_linked_object(4) + 0x114) & 0x2100, 0u) << "slot 1's group 2 marker stays dark";

    // Slot 1's object leaves state 1: group 2 takes over, group 1 counts down and goes dark.
    put_u8(tf_linked_object(12) + 0x1B4, 0);
    signals();
    EXPECT_EQ(take(), TfEvents{"sound 4510 at 4.000000 -1"}) << "lit markers play nothing";
    EXPECT_EQ(u32_at(tf_counters1), 0u);
    EXPECT_EQ(u32_at(tf_linked_object(0) + 0x114) & 0x2100, 0x2100u) << "lit for the next step too";
    signals();
    EXPECT_EQ(take(), TfEvents{});
    EXPECT_EQ(u32_at(tf_linked_object(0) + 0x114) & 0x2100, 0u);

    // A negative counter leaves both the counter and its marker's flags as they are.
    put_u32(tf_counters1, static_cast<std::uint32_t>(-1));
    put_u32(tf_linked_object(0) + 0x114, 0x2100);
    signals();
    EXPECT_EQ(u32_at(tf_counters1), static_cast<std::uint32_t>(-1));
    EXPECT_EQ(u32_at(tf_linked_object(0) + 0x114), 0x2100u) << "a negative counter does nothing";

    put_u32(tf_linked, 0);
    put_u32(0x80128054, 0);
    signals();
    EXPECT_EQ(u32_at(0x80128054), 1u);
    EXPECT_EQ(take(), TfEvents{});
}

TEST_F(TypeFControllerTest, ClockRunsOnlyOnceStartedAndReportsItsLimit) {
    put_f32(tf_frame_time, 0.5f);
    put_f64(0x800FC528, 2.0);
    // A step before any start leaves the clock at 0.
    call_at(0x002AA670, {});
    EXPECT_EQ(f32_at(tf_clock), 0.0f);
    // The start sets the clock to one frame time, 0.5.
    call_at(0x002AA658, {});
    EXPECT_EQ(f32_at(tf_clock), 0.5f);
    call_at(0x002AA670, {});
    call_at(0x002AA670, {});
    EXPECT_EQ(f32_at(tf_clock), 1.5f);
    // The limit in f12 is compared with clock × 2.0 = 3.0, so 2.9 and 3.0 count as reached and 3.1
    // does not.
    for (const auto& [limit, reached] : {std::pair{2.9f, 1u}, std::pair{3.0f, 1u}, std::pair{3.1f, 0u}}) {
        set_f12(limit);
        call_at(0x002AA610, {});
        EXPECT_EQ(v0(), reached) << limit;
    }
    call_at(0x002AA648, {});
    EXPECT_EQ(f32_at(tf_clock), 0.0f);
}

}  // namespace
}  // namespace behaviour_test
