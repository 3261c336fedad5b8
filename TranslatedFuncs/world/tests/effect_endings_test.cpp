// End-of-life work of effect elements, the blast that clears the area and follow-up effects.

#include <bit>
#include <string>
#include <vector>

#include "../large_records.hpp"
#include "call_log.hpp"
#include "object_fixture.hpp"
#include "trig_fakes.hpp"

namespace object_test {
namespace {

namespace lr = game::bigrec;
using call_log::Args;

// Game addresses for the element's descriptor and for the sound record the descriptor points to.
// SetUp links element+0x120 to the first and descriptor+0x18 to the second.
constexpr std::uint32_t descriptor = 0x80640000;
constexpr std::uint32_t sound_record = 0x80640100;
// The active object list and its count lie at two offsets from the same world base. active() fills
// both before a blast walks them.
constexpr std::uint32_t world_active = 0x8013DC70 + 0xC50;
constexpr std::uint32_t world_active_count = 0x8013DC70 + 0xE50;

// Float arguments are logged as raw words, so expectations compare bit patterns; for example,
// fbits(1.0f) is 0x3F800000.
std::uint32_t fbits(float f) { return std::bit_cast<std::uint32_t>(f); }

class EffectEndingTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        element = object(10, 2, 0);
        put_u32(element + 0x120, descriptor);
        put_u32(descriptor + 0x18, sound_record);
        // Both halfwords start at 0xFFFF. EndOfLifeByKind changes them one at a time and counts
        // the stop-owner calls that follow.
        put_u16(sound_record + 0xF6, 0xFFFF);
        put_u16(sound_record + 0xFA, 0xFFFF);
        // The element sits at (1, 2, 3), which reappears as the blast sound position and as the
        // follow-up spawn point.
        put_f32(element + 8, 1.0f);
        put_f32(element + 12, 2.0f);
        put_f32(element + 16, 3.0f);
        // Large record 0 is the player that holder+0x34 names. The blast flash goes to its view,
        // and kind 60 sets a word in it.
        player = large_record(0);
        put_u32(lr::holder + 0x34, player);
        // Each ending call is logged under a name with a fixed count of register and stack words.
        // For example, "sound" keeps a0-a3 and two stack words, the six words checked for the
        // blast sound.
        fake(game::warp_pull_detach, log("detach", 2));
        fake(game::fx_helper_a, log("release sound node", 1));
        fake(game::snd_req_stop_owner, log("stop owner", 2));
        fake(game::snd_req_server_a, log("sound", 4, 2));
        fake(game::snd_req_server_a_ex, log("sound ex", 1));
        fake(game::hud_helper_a, log("flash", 4, 4));
        fake(game::fx_spawn, log("spawn", 4, 16));
        // Only the object in kept passes the class test, which is how the blast test picks the
        // actor to spare.
        fake(game::obj_class_test, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, vexo::arg_u32(c, 0) == kept ? 1 : 0);
        });
        fake(game::objlink_spawn, log("links", 3));
        fake(game::obj_flag_trigger, log("trigger", 4, 1));
        fake(game::obj_release, log("release", 1));
        fake(game::obj_start_entry_by_id, log("entry", 3));
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, random); });
        // Sine and cosine run on the host, so the turned offsets in the follow-up tests come out
        // as real numbers.
        fake(game::sinf, host_float_function(host_sin));
        fake(game::cosf, host_float_function(host_cos));
    }
    // Records into a one-use vector, then appends one (name, words) pair to calls. This keeps
    // calls to different functions in one shared order.
    testkit::Fake log(std::string name, unsigned registers, unsigned stack = 0) {
        return [this, name, registers, stack](std::uint8_t* r, MipsContext* c) {
            std::vector<Args> one;
            call_log::recorder(one, registers, stack)(r, c);
            calls.emplace_back(name, one[0]);
        };
    }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& [name, args] : calls) n.push_back(name);
        return n;
    }
    // Objects go into consecutive 4-byte slots and the count is the number written. For example,
    // four objects fill world_active through +12 and set the count to 4.
    void active(std::initializer_list<std::uint32_t> objects) {
        std::uint32_t i = 0;
        for (std::uint32_t obj : objects) put_u32(world_active + 4 * i++, obj);
        put_u32(world_active_count, i);
    }
    // kept stays 0 unless a test sets it, so by default no object built by the fixture passes the
    // class test.
    std::uint32_t element = 0, player = 0, kept = 0;
    std::int32_t random = 0;
    std::vector<std::pair<std::string, Args>> calls;
};

TEST_F(EffectEndingTest, BlastOverAnEmptyListOnlyFlashesAndSounds) {
    // Kind 1224 at element+4 takes the blast ending. The active list is never filled, so nothing
    // is removed: only detach, flash, two sounds and the node release happen.
    put_u16(element + 4, 1224);
    put_u32(player + lr::view, 0x80660000);
    call(game::fx_element_finish, {element});
    EXPECT_EQ(names(), (std::vector<std::string>{"detach", "flash", "sound", "sound", "release sound node"}));
    EXPECT_EQ(calls[0].second, (Args{element, 0}));
    EXPECT_EQ(calls[1].second, (Args{0x80660000, 200, 128, 0, 255, 0, 5, 5}));
    EXPECT_EQ(calls[2].second, (Args{4358, fbits(1.0f), fbits(2.0f), fbits(3.0f), 0, 0xFFFFFFFF}));
}

TEST_F(EffectEndingTest, EndOfLifeByKind) {
    const std::uint32_t owner = actor(1, 1);
    put_u32(element + 0x134, owner);
    put_u32(owner + 0x1E8, player);
    // Kind 90 detaches with second word 1, where the blast kind passed 0.
    put_u16(element + 4, 90);
    call(game::fx_element_finish, {element});
    EXPECT_EQ(calls.at(0), (std::pair<std::string, Args>{"detach", {element, 1}}));

    calls.clear();
    // Kind 60 reaches the player through element+0x134 and owner+0x1E8, sets player+0x15CC to 1,
    // then plays sound 3906.
    put_u16(element + 4, 60);
    call(game::fx_element_finish, {element});
    EXPECT_EQ(u32_at(player + 0x15CC), 1u);
    EXPECT_EQ(calls.at(0), (std::pair<std::string, Args>{"sound ex", {3906}}));

    // Without an owner, or an owner without a large record, there is no flag to raise: the
    // sound still plays.
    for (const std::uint32_t without : {0u, actor(2, 1)}) {
        put_u32(element + 0x134, without);
        calls.clear();
        call(game::fx_element_finish, {element});
        EXPECT_EQ(calls.at(0), (std::pair<std::string, Args>{"sound ex", {3906}})) << without;
    }
    put_u32(element + 0x134, owner);

    calls.clear();
    // Kind 61 releases the sound node and stops the sounds owned by the element, with second word
    // -1.
    put_u16(element + 4, 61);
    put_u16(sound_record + 0xFA, 12);
    call(game::fx_element_finish, {element});
    EXPECT_EQ(names(), (std::vector<std::string>{"release sound node", "stop owner"}));
    EXPECT_EQ(calls[1].second, (Args{element, 0xFFFFFFFF}));
    // Clearing the halfword at 0xF6 adds a second stop-owner call after the first.
    put_u16(sound_record + 0xF6, 0);
    calls.clear();
    call(game::fx_element_finish, {element});
    EXPECT_EQ(names(), (std::vector<std::string>{"release sound node", "stop owner", "stop owner"}));
}

TEST_F(EffectEndingTest, TypeByteEightPutsThePlayersRecordIntoStateTwo) {
    const std::uint32_t owner = actor(1, 1);
    // Owner flag word 0x200000 marks a player owner; with 0x400000 set below, nothing is changed.
    put_u32(owner + 0x114, 0x200000);
    put_u32(owner + 0x1E8, player);
    put_u32(element + 0x134, owner);
    // Type byte 8 at element+0x1C2 selects this ending.
    put_u8(element + 0x1C2, 8);
    constexpr std::uint32_t stop_record = 0x80670000;
    put_u32(player + lr::ai, stop_record);
    std::vector<Args> nearest;
    // The recorder returns 42, and that result is what must land in the stop record at +8.
    fake(game::path_nearest_node, call_log::recorder(nearest, 2, 0, 42));
    call(game::fx_element_finish, {element});
    // The nearest node is looked up from player+8 against a fixed table address.
    EXPECT_EQ(nearest, (std::vector<Args>{{0x8015ABD0, player + 8}}));
    EXPECT_EQ(u32_at(stop_record + 8), 42u);
    EXPECT_EQ(u32_at(player + lr::player_state), 2u);

    put_u32(owner + 0x114, 0x400000);  // not a player
    put_u32(player + lr::player_state, 0);
    call(game::fx_element_finish, {element});
    EXPECT_EQ(u32_at(player + lr::player_state), 0u);
    // There is no second lookup: the non-player owner leaves the path untouched as well as the
    // state.
    EXPECT_EQ(nearest.size(), 1u);
}

TEST_F(EffectEndingTest, BlastRemovesActorsAndSparesTheKeptOnes) {
    // Four candidates: an actor to remove, an actor the class test keeps, a scenery object and an
    // actor of another class. All of them get the same 0x114 flags.
    const std::uint32_t removed = actor(1, 1), survivor = actor(2, 1), scenery = object(3, 0, 1), other = actor(4, 5);
    for (std::uint32_t obj : {removed, survivor, scenery, other}) put_u32(obj + 0x114, 0x100);
    // The removed actor's type words at +0x24 and +0x28 are passed on to the trigger call.
    put_u32(type_of(removed) + 0x24, 0x24);
    put_u32(type_of(removed) + 0x28, 0x28);
    put_u32(removed + 0x320, 9);
    // The removed actor's x of 5.0 reappears as word 14 of the spawn call.
    put_f32(removed + 8, 5.0f);
    kept = survivor;
    put_u8(survivor + 0x304, 15);
    put_u8(other + 0x304, 15);  // not removable: the entry starts all the same
    random = 3;
    active({removed, survivor, scenery, other});
    call(game::fx_blast_clear, {element});
    // Two blast sounds come first. Then the removed actor gets links, trigger, release, spawn and
    // a sound. Then the kept actor and the other-class actor each get an entry start.
    EXPECT_EQ(names(), (std::vector<std::string>{"sound", "sound", "links", "trigger", "release", "spawn", "sound",
                                                 "entry", "entry"}));
    // The word at +0x320 is cleared on removal.
    EXPECT_EQ(u32_at(removed + 0x320), 0u);
    EXPECT_EQ(calls[2].second, (Args{removed, 1, removed}));
    EXPECT_EQ(calls[3].second, (Args{removed, removed + 0x180, 4, 0x24, 0x28}));
    EXPECT_EQ(calls[5].second, (Args{0x8013F838, 999, 0, 0, 0, 0, 2223, 0, 0, 0, 0, 0, 0, fbits(1.0f), fbits(5.0f),
                                     0, 0, 0, 0xFFFFFFFF, 1}));
    EXPECT_EQ(calls[7].second, (Args{survivor, survivor + 0x180, 0x4A}));
    EXPECT_EQ(calls[8].second, (Args{other, other + 0x180, 0x4A}));
}

class FollowUpEffectTest : public EffectEndingTest {
protected:
    void SetUp() override {
        EffectEndingTest::SetUp();
        // Records the direction pointer and writes 0x100..0x103 as the quaternion, so those words
        // show up as spawn words 10 to 13.
        fake(game::math_quat_from_dir, [this](std::uint8_t* r, MipsContext* c) {
            directions.push_back(vexo::arg_u32(c, 1));
            for (std::uint32_t i = 0; i < 4; ++i) vexo::store_u32(r, vexo::arg_u32(c, 0) + 4 * i, 0x100 + i);
        });
        // Element words that the spawn passes through: 0x1EC as word 1, 0x134 to 0x13C as words 3
        // to 5, and the float at 0x1C as word 7.
        put_u32(element + 0x1EC, 321);
        put_u32(element + 0x134, 0x80680000);
        put_u32(element + 0x138, 0xA);
        put_u32(element + 0x13C, 0xB);
        put_f32(element + 0x1C, 0.5f);
        put_u32(element + 0x5C, 0xFFFFFFFF);
        put_f32(0x800FA3A8, 1.0f);
    }
    // fx_spawn is logged with 20 words, and words 14 to 16 of the last call are the spawn
    // position.
    Args spawned_position() const {
        const Args& a = calls.back().second;
        return {a[14], a[15], a[16]};
    }
    std::vector<std::uint32_t> directions;
};

TEST_F(FollowUpEffectTest, WithoutOffsetStartsAtTheElementUnrotated) {
    call(game::fx_spawn_from_element, {element, 77, 0x55, 0x40});
    ASSERT_EQ(names(), std::vector<std::string>{"spawn"});
    EXPECT_EQ(calls[0].second, (Args{0x8013F838, 321, element, 0x80680000, 0xA, 0xB, 77, fbits(0.5f), 0, 0, 0x100,
                                     0x101, 0x102, 0x103, fbits(1.0f), fbits(2.0f), fbits(3.0f), 0, 0x55,
                                     0x200046}));
    EXPECT_EQ(directions, (std::vector<std::uint32_t>{element + 0x1C}));

    // An offset is set here, but the descriptor turns it off, so the position stays the element's
    // (1, 2, 3).
    put_f32(element + 0x188, 4.0f);
    put_u32(descriptor + 0x14, 1);  // the descriptor turns the offset off
    put_u32(descriptor, 0x10);      // and asks for the fixed direction
    put_f32(0x801270C8, 9.0f);
    call(game::fx_spawn_from_element, {element, 0, 0, 0});
    EXPECT_EQ(spawned_position(), (Args{fbits(1.0f), fbits(2.0f), fbits(3.0f)}));
    // Word 7 follows the direction source: 0.5 read from element+0x1C before, and 9.0 from
    // 0x801270C8 now.
    EXPECT_EQ(calls.back().second[7], fbits(9.0f));
    EXPECT_EQ(directions.back(), 0x801270C8u);
    // The word at 0x80126FE0 stays 0 while the offset is off; the offset path sets it, as the next
    // test shows.
    EXPECT_EQ(u32_at(0x80126FE0), 0u);
}

TEST_F(FollowUpEffectTest, OffsetIsTurnedAndCarriedByTheAttachedMatrix) {
    put_f32(element + 0x188, 4.0f);
    put_f32(element + 0x18C, 1.0f);
    put_f32(element + 0x190, 0.0f);
    std::uint32_t attached = 0;
    // A returned 0 means no attached matrix, so the turned offset is added to the element position
    // alone.
    fake(game::fx_facing_matrix, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(attached)); });
    call(game::fx_spawn_from_element, {element, 0, 0, 0});
    // The offset (4, 1, 0) comes out turned to (-4, -1, 0), giving (1 - 4, 2 - 1, 3 + 0) = (-3, 1,
    // 3).
    EXPECT_EQ(spawned_position(), (Args{fbits(-3.0f), fbits(1.0f), fbits(3.0f)}));
    EXPECT_EQ(u32_at(0x80126FE0), 0x80126FF0u);

    attached = 0x80690000;  // a translation by (0, 0, 10)
    // Writing 1.0 every 20 bytes fills the diagonal of a 4x4 float matrix. Byte 56 is float 14
    // (row 3, column 2), so the matrix adds 10 to z: 3 + 10 = 13.
    for (std::uint32_t i = 0; i < 4; ++i) put_f32(attached + 20 * i, 1.0f);
    put_f32(attached + 56, 10.0f);
    call(game::fx_spawn_from_element, {element, 0, 0, 0});
    EXPECT_EQ(spawned_position(), (Args{fbits(-3.0f), fbits(1.0f), fbits(13.0f)}));
}

}  // namespace
}  // namespace object_test
