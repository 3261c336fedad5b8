// Object state event handlers through the dispatcher: switches, bits and flags, animation,
// variants, spawns, retiring, the boost counter and the shared float.

#include <bit>
#include <cstdint>
#include <vector>

#include "../large_records.hpp"
#include "event_fixture.hpp"

namespace object_test {
namespace {

using game::math::bits;
namespace big = game::bigrec;

// Handler addresses passed to send. Each one selects a state event handler.
constexpr std::uint32_t switch_on = 0x002558E4;
constexpr std::uint32_t switch_off = 0x00255918;
constexpr std::uint32_t bit_set = 0x002561FC;
constexpr std::uint32_t bit_clear = 0x0025622C;
constexpr std::uint32_t spawn_typed = 0x00256260;
constexpr std::uint32_t spawn_world = 0x00256338;
constexpr std::uint32_t sound_release = 0x00256608;
constexpr std::uint32_t boost = 0x00256640;
constexpr std::uint32_t set_variant = 0x00256728;
constexpr std::uint32_t retire = 0x0025678C;
constexpr std::uint32_t flag800_set = 0x00256848;
constexpr std::uint32_t flag800_clear = 0x00256884;
constexpr std::uint32_t animate = 0x0025689C;
constexpr std::uint32_t set_b088_a = 0x00256A1C;
constexpr std::uint32_t set_b088_b = 0x00256A38;

class StateEventTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        receiver = actor(0, 1);
    }
    // Unlike sound() in the sound tests, the two words come first here, and the event parameter
    // follows them.
    void state(std::uint32_t handler, std::uint32_t w1 = 0, std::uint32_t w2 = 0, std::uint32_t parameter = 0,
               Point p = {1, 2, 3}) {
        send(handler, receiver, parameter, p, w1, w2);
    }
    std::uint32_t receiver = 0;
};

TEST_F(StateEventTest, SwitchesFollowTheFlagOrTheScene) {
    std::vector<std::uint32_t> regions, scene;
    // Flag-4 set calls are recorded as the argument plus 1 and clear calls as the argument itself,
    // so one list shows both the order and the kind.
    fake(game::coll_region_flag4_set,
         [&regions](std::uint8_t*, MipsContext* c) { regions.push_back(vexo::arg_u32(c, 0) + 1); });
    fake(game::coll_region_flag4_clear,
         [&regions](std::uint8_t*, MipsContext* c) { regions.push_back(vexo::arg_u32(c, 0)); });
    std::int32_t scene_answer = 0;
    // Each scene call is recorded as first argument times 10 plus second. In the expected list, 70
    // is a switch-on call for switch 7 and 71 the switch-off call.
    fake(game::scene_switch_set, [&](std::uint8_t*, MipsContext* c) {
        scene.push_back(vexo::arg_u32(c, 0) * 10 + vexo::arg_u32(c, 1));
        vexo::return_s32(c, scene_answer);
    });
    put_u32(receiver + 0x14, 0x80600000);
    // A type half of 0xFFFF routes both switches through the region of the receiver's +0x14 floor,
    // and the scene is never asked.
    put_u16(type_of(receiver) + 0x22, 0xFFFF);
    state(switch_on);
    EXPECT_EQ(u32_at(receiver + 0x328), 1u);
    state(switch_off);
    EXPECT_EQ(u32_at(receiver + 0x328), 0u);
    EXPECT_EQ(regions, (std::vector<std::uint32_t>{0x80600001, 0x80600000}));
    EXPECT_TRUE(scene.empty());

    // With a real switch number, the scene's answer decides the result: answer 0 leaves +0x328 at
    // 0.
    put_u16(type_of(receiver) + 0x22, 7);
    state(switch_on);
    EXPECT_EQ(u32_at(receiver + 0x328), 0u);  // the scene refused
    scene_answer = 1;
    state(switch_on);
    EXPECT_EQ(u32_at(receiver + 0x328), 1u);
    state(switch_off);
    EXPECT_EQ(u32_at(receiver + 0x328), 0u);
    EXPECT_EQ(scene, (std::vector<std::uint32_t>{70, 70, 71}));
}

TEST_F(StateEventTest, BitsAndHoldFlag) {
    // The bit index is taken from w1 modulo 32, so 33 sets bit 1 (value 2). Then 31 adds
    // 0x80000000, and clearing 1 leaves only that bit.
    state(bit_set, 33);
    EXPECT_EQ(u32_at(receiver + 0x360), 2u);
    state(bit_set, 31);
    state(bit_clear, 1);
    EXPECT_EQ(u32_at(receiver + 0x360), 0x80000000u);
    const std::uint32_t element = object(1, 2, 1);
    // A class-2 object is not changed by bit_set.
    send(bit_set, element, 0, {}, 4, 0);
    EXPECT_EQ(u32_at(element + 0x360), 0u);

    state(flag800_set);
    EXPECT_EQ(u32_at(receiver + 0x114), 0x800u);
    // For type word 0, flag800_set only ORs 0x800 into +0x114. A type word of 9 also writes 255 at
    // +0x2EC and 0x002AEEE8 at +0x2C4.
    EXPECT_EQ(u32_at(receiver + 0x2C4), 0u);
    put_u32(type_of(receiver), 9);
    state(flag800_set);
    EXPECT_EQ(u32_at(receiver + 0x2EC), 255u);
    EXPECT_EQ(u32_at(receiver + 0x2C4), 0x002AEEE8u);
    state(flag800_clear);
    EXPECT_EQ(u32_at(receiver + 0x114), 0u);
}

TEST_F(StateEventTest, Animate) {
    std::vector<std::vector<std::uint32_t>> picks;
    fake(game::obj_anim_pick, [&picks](std::uint8_t* r, MipsContext* c) { picks.push_back(call_words(r, c, 3)); });
    auto prime = [&] {
        // prime() sets three state bytes, the +0x24B byte, a 0xFE byte at +0x24A and the value 3
        // at +0x180. Each case below then starts from the same state.
        for (std::uint32_t at : {0x122u, 0x123u, 0x137u, 0x24Bu}) put_u8(receiver + at, 1);
        put_u8(receiver + 0x24A, 0xFE);
        put_u32(receiver + 0x180, 3);
    };
    prime();
    // w1 0 clears only the three state bytes.
    state(animate, 0);
    EXPECT_EQ(u8_at(receiver + 0x122) | u8_at(receiver + 0x123) | u8_at(receiver + 0x137), 0);
    EXPECT_EQ(u32_at(receiver + 0x180), 3u);
    EXPECT_EQ(u8_at(receiver + 0x24B), 1);
    // w1 0xFFFFFFFF makes +0x180 2 and clears +0x24B without picking an animation.
    state(animate, 0xFFFFFFFF);
    EXPECT_EQ(u32_at(receiver + 0x180), 2u);
    EXPECT_EQ(u8_at(receiver + 0x24B), 0);
    EXPECT_TRUE(picks.empty());
    prime();
    // Any other w1 is passed whole to the pick, together with 0xFFFFFFFE. Afterwards +0x24A is
    // cleared, its low half 5 is stored at +0x248, and +0x180 becomes 2.
    state(animate, 0x10005);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], (std::vector<std::uint32_t>{receiver, 0x10005, 0xFFFFFFFE}));
    EXPECT_EQ(u8_at(receiver + 0x24A), 0);
    EXPECT_EQ(u16_at(receiver + 0x248), 5);
    EXPECT_EQ(u32_at(receiver + 0x180), 2u);
}

TEST_F(StateEventTest, VariantOfKind10Records) {
    int syncs = 0;
    fake(game::res_set_sync_frames,
         [&syncs](std::uint8_t*, MipsContext* c) { syncs += static_cast<int>(vexo::arg_u32(c, 0)); });
    // Only the low byte of w1 is kept. A type of kind 0 writes it to the receiver's +1 byte and
    // leaves +6 at 0.
    state(set_variant, 0x1234);
    EXPECT_EQ(u8_at(receiver + 1), 0x34);
    EXPECT_EQ(u8_at(receiver + 6), 0);
    // A kind-10 type takes the variant at type +0x26 and sets the receiver's +6 byte. When the
    // receiver's +0x1B4 byte is set, the variant goes to +0x32 instead.
    put_u32(type_of(receiver), 10);
    state(set_variant, 0x56);
    EXPECT_EQ(u8_at(type_of(receiver) + 0x26), 0x56);
    EXPECT_EQ(u8_at(receiver + 6), 1);
    put_u8(receiver + 0x1B4, 1);
    state(set_variant, 0x57);
    EXPECT_EQ(u8_at(type_of(receiver) + 0x32), 0x57);
    EXPECT_EQ(u8_at(type_of(receiver) + 0x26), 0x56);
    // syncs adds up argument 0 of each sync call, so three sets total 3.
    EXPECT_EQ(syncs, 3);
}

TEST_F(StateEventTest, Spawns) {
    std::vector<std::vector<std::uint32_t>> typed, world;
    fake(game::obj_create_typed, [&typed](std::uint8_t* r, MipsContext* c) { typed.push_back(call_words(r, c, 14)); });
    fake(game::objpool_spawn, [&world](std::uint8_t* r, MipsContext* c) { world.push_back(call_words(r, c, 15)); });
    put_u32(receiver + 0x14, 0x80600000);
    put_f32(receiver + 8, 4.0f);
    put_f32(receiver + 0x1C, 5.0f);
    const std::uint32_t scale = bits(1.5f);
    state(spawn_typed, 33, scale);
    const std::uint32_t scenery = object(1, 0, 1);
    put_f32(scenery + 0x1C, 5.0f);
    put_f32(scenery + 0x10, 6.0f);
    send(spawn_typed, scenery, 0, {}, 34, scale);
    ASSERT_EQ(typed.size(), 2u);
    // Typed spawn words: the word 0x801539B8, the id from w1, the receiver's +0x14 floor, position
    // x from +8, the +0x1C value at word 7, and w2 copied into all three scale words.
    EXPECT_EQ(typed[0], (std::vector<std::uint32_t>{0x801539B8, 33, 0x80600000, bits(4.0f), 0, 0, 0, bits(5.0f), 0, 0,
                                                    scale, scale, scale, 0}));
    // For the scenery sender, word 5 carries its +0x10 value, and word 7 stays 0 although +0x1C
    // holds 5.0.
    EXPECT_EQ(typed[1][5], bits(6.0f));
    EXPECT_EQ(typed[1][7], 0u);  // a scenery record moves not

    // The world spawn takes its id from w1 and its scale from w2, but its position from the
    // parameter object: the scenery's +0x10 value lands in word 8.
    state(spawn_world, 12, scale, scenery);
    ASSERT_EQ(world.size(), 1u);
    EXPECT_EQ(world[0],
              (std::vector<std::uint32_t>{0x8014FCA8, 0, 12, 0, 0, 0, 0, 0, bits(6.0f), 0, 0, 0, scale, scale, scale}));
}

TEST_F(StateEventTest, Retire) {
    std::vector<std::uint32_t> calls;  // 1 link spawn, 2 slot release, 3 link and sound, 4 free
    fake(game::objlink_spawn, [&calls](std::uint8_t*, MipsContext* c) {
        // Every retire asks for the link spawn with argument 1.
        EXPECT_EQ(vexo::arg_u32(c, 1), 1u);
        calls.push_back(1);
    });
    fake(game::obj_release_slot_10c, [&calls](std::uint8_t*, MipsContext*) { calls.push_back(2); });
    std::uint32_t pooled_after_link = 0;
    fake(game::obj_link_and_sound, [&](std::uint8_t* r, MipsContext* c) {
        calls.push_back(3);
        // This fake ORs pooled_after_link into the object's +0x114, letting a test decide whether
        // the flag is present after the link-and-sound step.
        vexo::store_u32(r, vexo::arg_u32(c, 0) + 0x114,
                        vexo::load_u32(r, vexo::arg_u32(c, 0) + 0x114) | pooled_after_link);
    });
    fake(game::obj_free, [&calls](std::uint8_t*, MipsContext*) { calls.push_back(4); });

    // If 0x80000 is already set, link-and-sound is skipped. The 0x12100 bits are cleared, and
    // +0x180 is set to 0x20.
    put_u32(receiver + 0x114, 0x80000 | 0x12100);
    state(retire);
    EXPECT_EQ(calls, (std::vector<std::uint32_t>{1, 2, 4}));
    EXPECT_EQ(u32_at(receiver + 0x114), 0x80000u);
    EXPECT_EQ(u32_at(receiver + 0x180), 0x20u);

    calls.clear();
    put_u32(receiver + 0x114, 0);
    // Without the flag, link-and-sound runs. The free follows here only because the fake then sets
    // 0x80000.
    pooled_after_link = 0x80000;
    state(retire);
    EXPECT_EQ(calls, (std::vector<std::uint32_t>{1, 2, 3, 4}));

    calls.clear();
    const std::uint32_t other = object(1, 1, 5);
    put_u32(other + 0x114, 0x80000);
    send(retire, other, 0, {}, 0, 0);
    EXPECT_EQ(calls, (std::vector<std::uint32_t>{1, 2, 4}));
    calls.clear();
    // A class-1 object without the flag is neither linked nor freed.
    put_u32(other + 0x114, 0);
    send(retire, other, 0, {}, 0, 0);
    EXPECT_EQ(calls, (std::vector<std::uint32_t>{1, 2}));

    calls.clear();
    // Only a class-2 parameter releases the slot. A null parameter and a kind-5 actor release
    // nothing.
    state(sound_release, 0, 0, object(2, 2, 1));
    state(sound_release, 0, 0, 0);
    state(sound_release, 0, 0, actor(3, 5));
    EXPECT_EQ(calls, (std::vector<std::uint32_t>{2}));
}

TEST_F(StateEventTest, BoostFallsOffToNothingAtTheRange) {
    const std::uint32_t record = large_record(0);
    const std::uint32_t own = record + big::companion;
    put_u8(own, 1);
    // The companion points to the receiver's type at +0x18 and back to its large record at +0x1E8,
    // so boost writes land in that record.
    put_u32(own + 0x18, type_of(receiver));
    put_u32(own + 0x114, 0x200000);
    put_u32(own + 0x1E8, record);
    put_f32(0x800F9E34, 2.0f);
    const std::uint32_t source = object(1, 2, 1);
    put_f32(source + 8, 6.0f);  // range 3 x 2 = 6
    send(boost, own, source, {}, 3, 50);
    EXPECT_EQ(u16_at(record + big::capped_value), 0);  // no link flag
    put_u32(record + big::link_flag, 1);
    send(boost, own, source, {}, 3, 50);
    // A distance equal to the range still yields 0, so the fall-off reaches nothing at the edge.
    EXPECT_EQ(u16_at(record + big::capped_value), 0);  // exactly at the range
    put_f32(source + 8, 3.0f);
    send(boost, own, source, {}, 3, 50);
    EXPECT_EQ(u16_at(record + big::capped_value), 37);  // (36 - 9) / 36 x 50
    put_f32(source + 8, 7.0f);
    send(boost, own, source, {}, 3, 50);
    // Beyond the range, the capped value is left as it was rather than reset.
    EXPECT_EQ(u16_at(record + big::capped_value), 37);
}

TEST_F(StateEventTest, SharedFloat) {
    // Each handler copies its own constant into the shared float at 0x8015B088, and the last one
    // called wins.
    put_f32(0x800F9E40, 0.5f);
    put_f32(0x800F9E44, 2.5f);
    state(set_b088_a);
    EXPECT_EQ(f32_at(0x8015B088), 0.5f);
    state(set_b088_b);
    EXPECT_EQ(f32_at(0x8015B088), 2.5f);
}

}  // namespace
}  // namespace object_test
