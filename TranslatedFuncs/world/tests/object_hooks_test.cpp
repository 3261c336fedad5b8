// Object hooks, the sound slot and the small records.

#include <bit>
#include <vector>

#include "../large_records.hpp"
#include "../sequence_records.hpp"

#include "object_fixture.hpp"

namespace object_test {
namespace {

// Drives translated object routines through the fixture's call and replaces the sound list with
// fakes, so each test can check the arguments the code passes on and the words it leaves behind.
// SetUp installs fakes for snd_list_add, snd_list_remove and snd_req_stop_owner before any test
// calls in. Those fakes append to adds, removed and stopped in call order. The sound slot is one
// word at slot in the object: obj_sound_slot_start fills it and obj_release_slot_10c clears it.
// The remaining tests cover the hook word at +0x2C8, the 16-bit sequence cycler and a few small
// record fills.
constexpr std::uint32_t hook_addr = 0x002B0000;
constexpr std::uint32_t slot = 0x28C;  // brain +0x10C, as an object offset

// One recorded snd_list_add call: register arguments 1 to 3, then the first stack argument, as the
// fake reads them.
struct SoundCall {
    std::uint32_t id, position, follow, owner;
};

class ObjectHookTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        // Each add returns its own handle, 0x80450000 + 0x10 × adds so far (0x80450010 for the
        // first, 0x80450020 for the second). Before returning, it writes the requested id at
        // handle + 0x0C.
        fake(game::snd_list_add, [this](std::uint8_t* r, MipsContext* c) {
            adds.push_back(
                {vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3), vexo::stack_arg_u32(r, c, 0)});
            const std::uint32_t handle = 0x80450000 + 0x10 * static_cast<std::uint32_t>(adds.size());
            vexo::store_u32(r, handle + 0x0C, vexo::arg_u32(c, 1));
            vexo::return_s32(c, static_cast<std::int32_t>(handle));
        });
        fake(game::snd_list_remove, [this](std::uint8_t*, MipsContext* c) { removed.push_back(vexo::arg_u32(c, 1)); });
        fake(game::snd_req_stop_owner,
             [this](std::uint8_t*, MipsContext* c) { stopped.push_back(vexo::arg_u32(c, 0)); });
    }
    std::vector<SoundCall> adds;
    std::vector<std::uint32_t> removed, stopped;
};

// Starting id 500 twice gives one add and leaves the first handle in the slot. Position and follow
// are both obj + 8, and the owner is the object itself.
TEST_F(ObjectHookTest, SameSoundTwiceKeepsTheFirstHandle) {
    const std::uint32_t obj = actor(0, 1);
    call(game::obj_sound_slot_start, {obj, obj + 0x180, 500});
    const std::uint32_t first = u32_at(obj + slot);
    call(game::obj_sound_slot_start, {obj, obj + 0x180, 500});
    EXPECT_EQ(u32_at(obj + slot), first);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].position, obj + 8);
    EXPECT_EQ(adds[0].follow, obj + 8);
    EXPECT_EQ(adds[0].owner, obj);

    // A different id replaces the sound: the old handle goes to snd_list_remove. The new add for
    // 2100 passes a follow of 0 where 500 passed obj + 8.
    call(game::obj_sound_slot_start, {obj, obj + 0x180, 2100});
    EXPECT_EQ(removed, std::vector<std::uint32_t>{first});
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[1].position, obj + 8);
    EXPECT_EQ(adds[1].follow, 0u);
}

// The owner depends on the object's class. Class 0 uses the word at +0x120 both when starting and
// when stopping. Class 3 starts with 0xFFFFFFFF and stops owner 0. In each case, release removes
// the slot's handle and zeroes the slot.
TEST_F(ObjectHookTest, SoundOwnerByClass) {
    const std::uint32_t scenery = object(0, 0, 0);
    put_u32(scenery + 0x120, 0x80409999);
    const std::uint32_t other = object(1, 3, 0);
    for (auto [obj, start_owner, release_owner] :
         {std::tuple{scenery, 0x80409999u, 0x80409999u}, std::tuple{other, 0xFFFFFFFFu, 0u}}) {
        adds.clear();
        stopped.clear();
        call(game::obj_sound_slot_start, {obj, obj + 0x180, 7});
        ASSERT_EQ(adds.size(), 1u);
        EXPECT_EQ(adds[0].owner, start_owner);
        const std::uint32_t handle = u32_at(obj + slot);
        call(game::obj_release_slot_10c, {obj, obj + 0x180});
        EXPECT_EQ(stopped, std::vector<std::uint32_t>{release_owner});
        EXPECT_EQ(removed.back(), handle);
        EXPECT_EQ(u32_at(obj + slot), 0u);
    }
    call(game::obj_release_slot_10c, {other, other + 0x180});
    EXPECT_EQ(stopped.size(), 1u);  // an empty slot stops nothing
}

// obj_call_hook_148 calls objlink_spawn with (obj, 0x800000, obj) whether or not a hook is stored
// at +0x2C8. Once a hook is stored, it also receives the three arguments unchanged, and spawns
// grows to six words, one spawn per call.
TEST_F(ObjectHookTest, HookWordZeroStillSpawnsTheLinks) {
    const std::uint32_t obj = actor(0, 1);
    std::vector<std::uint32_t> spawns;
    fake(game::objlink_spawn, [&](std::uint8_t*, MipsContext* c) {
        spawns.insert(spawns.end(), {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
    });
    call(game::obj_call_hook_148, {obj, obj + 0x180, 0x80460000});
    EXPECT_EQ(spawns, (std::vector<std::uint32_t>{obj, 0x800000, obj}));

    std::vector<std::uint32_t> hooked;
    fake_at(hook_addr, [&](std::uint8_t*, MipsContext* c) {
        hooked.insert(hooked.end(), {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
    });
    put_u32(obj + 0x2C8, hook_addr);
    call(game::obj_call_hook_148, {obj, obj + 0x180, 0x80460000});
    EXPECT_EQ(hooked, (std::vector<std::uint32_t>{obj, obj + 0x180, 0x80460000}));
    EXPECT_EQ(spawns.size(), 6u);
}

// seq16_next returns the list entries in order and starts over when it meets -1, so {5, 7, -1}
// gives 5, 7, 5, 7, 5. Other negative values such as -3 are returned as data.
TEST_F(ObjectHookTest, Seq16CyclesThroughItsList) {
    constexpr std::uint32_t seq = 0x80470000;
    constexpr std::uint32_t list = 0x80470100;
    const std::pair<std::vector<std::int16_t>, std::vector<std::int32_t>> cases[] = {
        {{5, 7, -1}, {5, 7, 5, 7, 5}},
        {{5, -1}, {5, 5, 5}},
        {{-3, 4, -1}, {-3, 4, -3}},
    };
    for (const auto& [values, expected] : cases) {
        for (std::size_t i = 0; i < values.size(); ++i)
            put_u16(list + 2 * static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(values[i]));
        // Each case rewrites the list from its start and calls seq16_init again, so no state from
        // the previous case carries over.
        call(game::seq16_init, {seq, list});
        std::vector<std::int32_t> got;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            call(game::seq16_next, {seq});
            got.push_back(s32_v0());
        }
        EXPECT_EQ(got, expected);
    }
}

TEST_F(ObjectHookTest, SmallRecordFills) {
    constexpr std::uint32_t rec = 0x80480000 - 0x100;
    // Six arguments exceed the four passed in registers, so values 4 and 5 also exercise the stack
    // reads. Each value lands in the next word from rec.
    call(game::obj_store_record5, {rec, 1, 2, 3, 4, 5});
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(u32_at(rec + 4 * i), i + 1);

    // The preset values differ from what rec_init_small writes, so each expectation proves a
    // store. The routine returns -1, clears word 0, sets word +4 to 1 and sets byte +0x16 to 255.
    put_u32(rec, 0xFFFFFFFF);
    put_u8(rec + 0x16, 1);
    call(game::rec_init_small, {rec});
    EXPECT_EQ(s32_v0(), -1);
    EXPECT_EQ(u32_at(rec), 0u);
    EXPECT_EQ(u32_at(rec + 4), 1u);
    EXPECT_EQ(u8_at(rec + 0x16), 255u);
}

}  // namespace
}  // namespace object_test

namespace object_test {
namespace {

class SmallRoutineTest : public ObjectTest {};

TEST_F(SmallRoutineTest, TimedBlockIsClearedAndScaled) {
    const std::uint32_t large = large_record(0);
    const std::uint32_t block = large + game::bigrec::protect_time;
    put_f32(0x800FE170, 0.5f);
    // All sixteen bytes start as ones, so the zero words show the routine cleared them. The first
    // float becomes 6.0 × the float at 0x800FE170, which is 6 × 0.5 = 3.
    for (std::uint32_t i = 0; i < 16; i += 4) put_u32(block + i, 0xFFFFFFFF);
    call(game::bigrec_set_block_cf8, {large, std::bit_cast<std::uint32_t>(6.0f), 0x1234});
    EXPECT_EQ(f32_at(block), 3.0f);
    EXPECT_EQ(u32_at(block + 4), 0u);
    EXPECT_EQ(u32_at(block + 8), 0u);
    EXPECT_EQ(u32_at(block + 12), 0x34000000u);  // the byte at +0xC, the rest cleared
}

TEST_F(SmallRoutineTest, CaptionClearEmptiesTheCurrentSequencesLines) {
    constexpr std::uint32_t sequence = 0x80680000;
    // caption_clear finds the sequence through the current_record pointer, so only that record's
    // caption_count is reset.
    put_u32(game::sequence::current_record, sequence);
    put_u32(sequence + game::sequence::caption_count, 3);
    call(game::caption_clear);
    EXPECT_EQ(u32_at(sequence + game::sequence::caption_count), 0u);
}

}  // namespace
}  // namespace object_test
