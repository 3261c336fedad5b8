// Sound event handlers through the dispatcher: owners, volumes and gates, id variants, the
// sound slot, nearby sounds with their id ranges and throttle.

#include <cstdint>
#include <vector>

#include "../large_records.hpp"
#include "event_fixture.hpp"

namespace object_test {
namespace {

using game::math::bits;

// Each handler constant is the address that sound() passes to send as the first argument, and it
// picks the handler under test.
constexpr std::uint32_t at_point = 0x00254FC4;
constexpr std::uint32_t near = 0x002550E8;
constexpr std::uint32_t message = 0x00255C18;
constexpr std::uint32_t zone = 0x00255FD0;
constexpr std::uint32_t variant = 0x002563B4;
constexpr std::uint32_t slot = 0x0025653C;

// sounds_off is written as a byte and settings as a word. The tests set them between sends to
// change whether a sound plays and which table volume it uses.
constexpr std::uint32_t sounds_off = 0x80124ECD;
constexpr std::uint32_t settings = 0x801659C8;

// One recorded sound request. The fakes fill it from call arguments, and the argument order
// differs between the positional fake and the stream fake.
struct Played {
    std::uint32_t id;
    std::uint32_t owner;
    float volume;
};

class SoundEventTest : public EventTest {
protected:
    // The three float tables hold 1,2,3 and 11,12,13 and 21,22,23. An expected volume then names
    // the table and the index the handler read: 11.0 is entry 0 of the second table, and 23.0 is
    // entry 2 of the third.
    void SetUp() override {
        EventTest::SetUp();
        const float volumes[] = {1, 2, 3};
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_f32(0x800F9DD8 + 4 * i, volumes[i]);
            put_f32(0x800F9E10 + 4 * i, 10 + volumes[i]);
            put_f32(0x800F9E28 + 4 * i, 20 + volumes[i]);
        }
        // 0x800F9DE4 is 0x800F9DD8 + 12, the word just after the first table. The near handler's
        // 7.0 stream volume in NearIdsRangesAndGain comes from here.
        put_f32(0x800F9DE4, 7.0f);
        // Every positional request must pass 1.0 as argument 1 and 0 as stack word 0. The id comes
        // from argument 0, the owner from stack word 1 and the volume from stack word 2.
        fake(game::snd_req_server_a_alt, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), bits(1.0f));
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 0), 0u);
            positional.push_back({vexo::arg_u32(c, 0), vexo::stack_arg_u32(r, c, 1),
                                  std::bit_cast<float>(vexo::stack_arg_u32(r, c, 2))});
        });
        // Stream requests carry the volume in argument 1 and the owner in argument 2, which is the
        // opposite of the positional layout.
        fake(game::snd_req_stream_start, [this](std::uint8_t*, MipsContext* c) {
            streams.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 2), std::bit_cast<float>(vexo::arg_u32(c, 1))});
        });
        fake(game::snd_req_stream_busy, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, busy); });
        // Attenuation is fixed at 0.5, so any stream volume a test expects already includes this
        // factor.
        fake(game::snd_distance_attenuation, [](std::uint8_t*, MipsContext* c) { game::math::return_f32(c, 0.5f); });
        fake(game::current_rec_field38, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, sequence); });
        fake(game::hud_msg_post, [](std::uint8_t*, MipsContext*) {});
        // Only the sum x + y + z of the point passed in argument 2 is kept. The default point (1,
        // 2, 3) therefore records 6. The fake's answer, move_result, decides whether the slot
        // handler starts a fresh sound.
        fake(game::snd_req_move_owner, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t p = vexo::arg_u32(c, 2);
            moves.push_back(vexo::load_f32(r, p) + vexo::load_f32(r, p + 4) + vexo::load_f32(r, p + 8));
            vexo::return_s32(c, move_result);
        });
        fake(game::obj_sound_slot_start,
             [this](std::uint8_t*, MipsContext* c) { slot_starts.push_back(vexo::arg_u32(c, 2)); });
        // Every sound() call targets this kind-1 actor.
        receiver = actor(0, 1);
    }
    // The event parameter comes before the two words here. The point defaults to (1, 2, 3).
    void sound(std::uint32_t handler, std::uint32_t parameter, std::uint32_t w1, std::uint32_t w2 = 0,
               Point p = {1, 2, 3}) {
        send(handler, receiver, parameter, p, w1, w2);
    }

    std::vector<Played> positional, streams;
    std::vector<float> moves;
    std::vector<std::uint32_t> slot_starts;
    // busy, sequence and move_result are the answers the fakes return. Tests change them between
    // sends.
    std::int32_t busy = 0, sequence = 0, move_result = 0;
    std::uint32_t receiver = 0;
};

TEST_F(SoundEventTest, FlagByteSilencesTheGatedSounds) {
    put_u8(sounds_off, 1);
    // Receiver state 3 plays id 100 in the variant test, so the silence below comes from the flag
    // byte alone.
    put_u32(receiver + 0x3C, 3);
    const std::uint32_t p = object(1, 2, 5);
    // With the flag byte set, the at-point, zone, variant and slot handlers start nothing and move
    // nothing.
    for (std::uint32_t h : {at_point, zone, variant, slot}) sound(h, p, 100);
    EXPECT_TRUE(positional.empty());
    EXPECT_TRUE(slot_starts.empty());
    EXPECT_TRUE(moves.empty());
    sequence = 1;
    // The near and message handlers are not gated by the flag byte: each still streams.
    sound(near, p, 100);
    put_u32(0x80102138, 0x80600000);  // message 0: one text, no sound
    sound(message, p, 0);
    EXPECT_EQ(streams.size(), 1u);
    // The first message stays silent. The same message streams only after the word at 0x8010213C
    // is set.
    put_u32(0x8010213C, 612);
    sound(message, p, 0);
    EXPECT_EQ(streams.size(), 2u);
}

TEST_F(SoundEventTest, AtPointOwnersAndVolumes) {
    const std::uint32_t element = object(1, 2, 5);
    const std::uint32_t scenery = object(2, 0, 5);
    put_u32(scenery + 0x120, 0x80409000);
    const std::uint32_t kind1 = actor(3, 1);
    const std::uint32_t kind6 = actor(4, 6);
    // Parameter 0 gives owner 0xFFFFFFFF. The word 0xFFFF is widened as a signed half to id
    // 0xFFFFFFFF.
    sound(at_point, 0, 0xFFFF);
    sound(at_point, element, 5);
    // A class-0 object is not used as the owner itself. The word at its +0x120 is used instead.
    sound(at_point, scenery, 5);
    // The same kind-1 sender plays at table volume 2.0 under settings 0x140 and at 3.0 under 0x40.
    put_u32(settings, 0x140);
    sound(at_point, kind1, 5);
    put_u32(settings, 0x40);
    sound(at_point, kind1, 5);
    put_u32(kind6 + 0x32C, 0);  // the entry byte equals it: silent
    sound(at_point, kind6, 5);
    put_u32(kind6 + 0x32C, 3);
    sound(at_point, kind6, 5);
    put_u32(kind6 + 0x328, 0xFFFFFFFF);
    sound(at_point, kind6, 5);
    // The first five sends fill records 0 to 4. Of the three kind-6 sends, exactly one plays, and
    // it is recorded sixth with its own owner and volume 1.0.
    ASSERT_EQ(positional.size(), 6u);
    EXPECT_EQ(positional[0].id, 0xFFFFFFFFu);  // signed lower half
    EXPECT_EQ(positional[0].owner, 0xFFFFFFFFu);
    EXPECT_EQ(positional[1].owner, element);
    EXPECT_EQ(positional[2].owner, 0x80409000u);
    EXPECT_EQ(positional[3].volume, 2.0f);
    EXPECT_EQ(positional[4].volume, 3.0f);
    EXPECT_EQ(positional[5].owner, kind6);
    EXPECT_EQ(positional[5].volume, 1.0f);
}

TEST_F(SoundEventTest, ZoneGates) {
    const std::uint32_t shooter = actor(1, 1);
    // The shooter's word at +0x18C has only bit 3 set, so the gate word 35 matches it (35 and 31
    // is 3) and 4 does not.
    put_u32(shooter + 0x18C, 1u << 3);
    sound(zone, shooter, 9, 35);  // bit 3
    sound(zone, shooter, 9, 4);
    const std::uint32_t scenery = object(2, 0, 5);
    put_u32(scenery + 0x120, 0x80409000);
    // The receiver type's byte at +0x12 is set to 0xFE, and the two scenery sends test gate words
    // against it.
    put_u8(type_of(receiver) + 0x12, 0xFE);
    sound(zone, scenery, 9, 0xFFFFFFFE);
    sound(zone, scenery, 9, 0xFE);
    sound(zone, object(3, 2, 5), 9, 0);
    // Five sends yield three records. The first, with owner 0xFFFFFFFF, comes from the shooter
    // pair. The second, owned by the +0x120 word, comes from the scenery pair. The third comes
    // from the class-2 object.
    ASSERT_EQ(positional.size(), 3u);
    EXPECT_EQ(positional[0].owner, 0xFFFFFFFFu);
    EXPECT_EQ(positional[0].volume, 11.0f);
    EXPECT_EQ(positional[1].owner, 0x80409000u);
    EXPECT_EQ(positional[2].owner, 0xFFFFFFFFu);
}

TEST_F(SoundEventTest, VariantByReceiverStateAndGround) {
    // Receiver state (the word at +0x3C) selects the id sent with parameter 0. States 7 and 1 play
    // nothing.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 104}, {2, 102}, {3, 100}, {14, 104}, {7, -1}, {1, -1}};
    for (const auto& [state, id] : cases) {
        positional.clear();
        put_u32(receiver + 0x3C, static_cast<std::uint32_t>(state));
        sound(variant, 0, 100);
        if (id < 0) {
            EXPECT_TRUE(positional.empty()) << state;
        } else {
            ASSERT_EQ(positional.size(), 1u) << state;
            EXPECT_EQ(positional[0].id, static_cast<std::uint32_t>(id)) << state;
        }
    }
    put_u32(receiver + 0x3C, 3);
    const std::uint32_t walker = actor(1, 1);
    // A kind-1 walker whose +0x38 word has 0x4000 set uses the ground id 14982 instead of a state
    // id.
    put_u32(walker + 0x38, 0x4000);
    put_u32(settings, 0x140);
    positional.clear();
    sound(variant, walker, 100);
    constexpr std::uint32_t region = 0x80600000;
    // A region record is returned from here, and its word at +0x48 holds 0x400000. With this in
    // place, the second walker send plays 16175 instead of 14982. positional is not cleared before
    // it, so the list holds both.
    fake(game::scene_rec136_get,
         [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(region)); });
    put_u32(walker + 0x14, 0x80610000);
    put_u32(region + 0x48, 0x400000);
    sound(variant, walker, 100);
    ASSERT_EQ(positional.size(), 2u);
    EXPECT_EQ(positional[0].id, 14982u);
    EXPECT_EQ(positional[0].volume, 23.0f);  // both settings bits: the second wins
    EXPECT_EQ(positional[1].id, 16175u);

    // A floor whose area names no region record is plain ground.
    fake(game::scene_rec136_get, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    positional.clear();
    sound(variant, walker, 100);
    ASSERT_EQ(positional.size(), 1u);
    EXPECT_EQ(positional[0].id, 14982u);
}

TEST_F(SoundEventTest, SoundSlot) {
    const std::uint32_t p = actor(1, 1);
    // Starting at the origin gives one slot start with id 2100 and one move request, whose answer
    // is 0.
    sound(slot, p, 2100, 0, {0, 0, 0});
    EXPECT_EQ(slot_starts, std::vector<std::uint32_t>{2100});
    EXPECT_EQ(moves.size(), 1u);
    // A non-zero move answer stops id 2100 from starting again. The sent point still reaches the
    // move call, which records 1 + 2 + 3 = 6.
    move_result = 1;
    sound(slot, p, 2100);
    EXPECT_EQ(slot_starts.size(), 1u);  // the moved sound answered
    EXPECT_EQ(moves.back(), 6.0f);
    // Id 500 starts even while the move answer is 1.
    sound(slot, p, 500);
    EXPECT_EQ(slot_starts, (std::vector<std::uint32_t>{2100, 500}));
    // A class-2 sender starts no slot sound.
    sound(slot, object(2, 2, 5), 500);
    EXPECT_EQ(slot_starts.size(), 2u);
}

TEST_F(SoundEventTest, NearThrottlesItsThreeIds) {
    sequence = 1;
    // Six sends of 473 produce only two streams. The word at 0x801037B0 still counts all six.
    for (int i = 0; i < 6; ++i) sound(near, 0, 473);
    EXPECT_EQ(streams.size(), 2u);
    EXPECT_EQ(u32_at(0x801037B0), 6u);
}

TEST_F(SoundEventTest, NearIdsRangesAndGain) {
    // The first large record gets character type 2 before the near sends.
    const std::uint32_t first = large_record(0);
    put_u8(first + game::bigrec::char_type, 2);
    // Id 350 is streamed as 450, with the owner taken from the parameter and the 7.0 volume from
    // 0x800F9DE4. Id 300 keeps its number.
    sound(near, 0x80409000, 350);
    sound(near, 0, 300);
    sound(near, 0, 463);
    busy = 1;
    // Of the two 463 sends, before and after busy is set, only one streams, at volume 0.25.
    sound(near, 0, 463);
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_EQ(streams[0].id, 450u);
    EXPECT_EQ(streams[0].volume, 7.0f);
    EXPECT_EQ(streams[0].owner, 0x80409000u);
    EXPECT_EQ(streams[1].id, 300u);
    EXPECT_EQ(streams[2].volume, 0.25f);
}

}  // namespace
}  // namespace object_test
