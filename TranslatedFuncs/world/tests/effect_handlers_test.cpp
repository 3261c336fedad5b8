// Message, effect, rumble, flash, light, model-part, player-point and node handlers
// through the dispatcher.

#include <bit>
#include <cstdint>
#include <vector>

#include "../large_records.hpp"
#include "event_fixture.hpp"

namespace object_test {
namespace {

using game::math::bits;
namespace big = game::bigrec;

// Game addresses of the handlers under test. send() writes one into the event row so the
// dispatcher reaches it the way the game does.
constexpr std::uint32_t fx_pulled = 0x00255200;
constexpr std::uint32_t view_flash = 0x00255948;
constexpr std::uint32_t model_part = 0x002559CC;
constexpr std::uint32_t player_point = 0x00255AB0;
constexpr std::uint32_t node_a = 0x00255AF4;
constexpr std::uint32_t node_b = 0x00255B88;
constexpr std::uint32_t message = 0x00255C18;
constexpr std::uint32_t rumble = 0x00255F0C;
constexpr std::uint32_t fx_zone = 0x002560C0;
constexpr std::uint32_t light = 0x00256920;

// Sets up a receiving actor and the player's own object inside large record 0. It records the
// words passed to the emit, post, sound and keyed-entry calls.
class EffectEventTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        receiver = actor(0, 1);
        player = large_record(0);
        // own sits in the companion area of the large record. The receiver's type, player flag
        // 0x200000 and the back pointer at +0x1E8 make it pass as the player's object.
        own = player + big::companion;
        put_u8(own, 1);
        put_u32(own + 0x18, type_of(receiver));
        put_u32(own + 0x114, 0x200000);
        put_u32(own + 0x1E8, player);
        put_u32(big::holder + 0x34, player);
        fake(game::obj_emit_fx, [this](std::uint8_t* r, MipsContext* c) { emitted.push_back(call_words(r, c, 5)); });
        fake(game::hud_msg_post, [this](std::uint8_t* r, MipsContext* c) { posted.push_back(call_words(r, c, 3)); });
        fake(game::snd_req_stream_start,
             [this](std::uint8_t* r, MipsContext* c) { sounds.push_back(call_words(r, c, 3)); });
        fake(game::obj_find_keyed_entry,
             [this](std::uint8_t* r, MipsContext* c) { rumbles.push_back(call_words(r, c, 8)); });
    }
    std::uint32_t receiver = 0, player = 0, own = 0;
    std::vector<std::vector<std::uint32_t>> emitted, posted, sounds, rumbles;
};

TEST_F(EffectEventTest, MessageGoesToThePlayersViewOrTheDefaultTarget) {
    // pair1 = 3 selects entry 3 of an 8-byte table, which holds a record pointer and sound 77. The
    // record's word at +4 is the text for variant 1, chosen by the word at 0x800FFE00.
    put_u32(0x800FFE00, 1);
    put_u32(0x80102138 + 8 * 3, 0x80600000);
    put_u32(0x80600004, 0x80601234);  // text of variant 1
    put_u32(0x80102138 + 8 * 3 + 4, 77);
    send(message, receiver, own, {}, 3, 0);
    EXPECT_TRUE(posted.empty());  // a player without attached record shows nothing
    put_u32(player + big::view, 0x80700000);
    send(message, receiver, own, {}, 3, 0);
    // A sender that is not the player's object posts to the default target 0x80164800 instead of a
    // view.
    send(message, receiver, actor(1, 1), {}, 3, 0);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0], (std::vector<std::uint32_t>{0x801647C0, 0x80700000, 0x80601234}));
    EXPECT_EQ(posted[1], (std::vector<std::uint32_t>{0x801647C0, 0x80164800, 0x80601234}));
    // Three sounds for three sends: the sound plays even when nothing was posted.
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0], (std::vector<std::uint32_t>{77, bits(1.0f), 0xFFFFFFFF}));
}

TEST_F(EffectEventTest, PulledEffectSkipsThePlayerOutOfPlay) {
    // With current_rec_field38 answering 0, no_hit_time at 1.0 and cur_kind 5, the first send
    // emits nothing.
    fake(game::current_rec_field38, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    put_u32(big::array_ptr, player);
    put_f32(player + big::no_hit_time, 1.0f);
    put_u32(player + big::cur_kind, 5);  // the point is not pulled
    send(fx_pulled, receiver, own, {1, 2, 3}, 44, 0);
    EXPECT_TRUE(emitted.empty());
    put_u32(0x801659C0, 1);  // other modes do not skip
    send(fx_pulled, receiver, own, {1, 2, 3}, 44, 0);
    ASSERT_EQ(emitted.size(), 1u);
    // The emit gets the receiver, pair1 and the event point.
    EXPECT_EQ(emitted[0], (std::vector<std::uint32_t>{receiver, 44, bits(1.0f), bits(2.0f), bits(3.0f)}));
}

TEST_F(EffectEventTest, ZoneEffectGates) {
    const std::uint32_t shooter = actor(1, 1);
    // Five sends vary the shooter's mask, the sender's class and pair2 against receiver byte 1.
    // Only the total of three emits is checked.
    put_u32(shooter + 0x18C, 1u << 2);
    send(fx_zone, receiver, shooter, {}, 5, 3);
    send(fx_zone, receiver, shooter, {}, 5, 2);
    const std::uint32_t scenery = object(2, 0, 1);
    put_u8(receiver + 1, 0xFF);
    send(fx_zone, receiver, scenery, {}, 5, 0xFF);
    send(fx_zone, receiver, scenery, {}, 5, 0xFFFFFFFF);
    send(fx_zone, receiver, object(3, 2, 1), {}, 5, 9);
    EXPECT_EQ(emitted.size(), 3u);
}

TEST_F(EffectEventTest, RumbleForPlayersAndAtThePoint) {
    // These factors match the last two rumble words: -4 × 0.5 = -2.0 and 8 × 0.25 = 2.0.
    put_f32(0x800F9E08, 0.5f);
    put_f32(0x800F9E0C, 0.25f);
    put_u32(player + big::pad, 0x80700000);
    const std::uint32_t w2 = 0xFFFC0800;  // radius half -4, byte 2 = 8
    send(rumble, own, 0, {1, 2, 3}, 6, w2);
    send(rumble, receiver, 0, {1, 2, 3}, 6, w2);
    ASSERT_EQ(rumbles.size(), 2u);
    // The player's object rumbles its pad at +0x140 with a zero point, while the plain actor
    // rumbles at the event point (1, 2, 3).
    EXPECT_EQ(rumbles[0], (std::vector<std::uint32_t>{0x8013DC70, 0x80700140, 6, bits(0.0f), bits(0.0f), bits(0.0f),
                                                      bits(-2.0f), bits(2.0f)}));
    EXPECT_EQ(rumbles[1], (std::vector<std::uint32_t>{0x8013DC70, 0x80131CB0, 6, bits(1.0f), bits(2.0f), bits(3.0f),
                                                      bits(-2.0f), bits(2.0f)}));
}

TEST_F(EffectEventTest, FlashInEveryViewThatSeesThePoint) {
    put_u32(0x801647E0, 0x80600000);
    put_u32(0x80600004, 0x80610000);
    std::vector<std::vector<std::uint32_t>> flashes;
    // Visibility is asked with z = 3.0 as the fourth word, and it is true only for the second view
    // in the list.
    fake(game::view_point_visible, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 3), bits(3.0f));
        vexo::return_s32(c, vexo::arg_u32(c, 0) == 0x80610000 ? 1 : 0);
    });
    fake(game::hud_helper_a, [&flashes](std::uint8_t* r, MipsContext* c) { flashes.push_back(call_words(r, c, 8)); });
    send(view_flash, receiver, 0, {1, 2, 3}, 0x01020304, 0x05060708);
    ASSERT_EQ(flashes.size(), 1u);
    // pair1 0x01020304 and pair2 0x05060708 arrive split into bytes, high byte first. Only 8 words
    // are recorded, so the view is followed by 1 to 7.
    EXPECT_EQ(flashes[0], (std::vector<std::uint32_t>{0x80610000, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(EffectEventTest, LightFromTheTableEntry) {
    // The 24 table words are all distinct, so the entry words seen by the ripple show which
    // entries were chosen: 12 and 15.
    for (std::uint32_t i = 0; i < 24; ++i) put_u32(0x800F9D68 + 4 * i, 0x1000 + i);
    put_f32(0x800F9E38, 0.5f);
    put_f32(0x800F9E3C, 2.0f);
    std::vector<float> floats;
    std::vector<std::uint32_t> entry_words;
    // Captures f12, f14, a2, a3 and two stack words as floats. It also dereferences stack words 2
    // to 4 to identify the table entries passed.
    fake(game::warp_ripple_start, [&](std::uint8_t* r, MipsContext* c) {
        floats = {vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14)};
        for (unsigned i = 2; i < 6; ++i)
            floats.push_back(std::bit_cast<float>(i < 4 ? vexo::arg_u32(c, i) : vexo::stack_arg_u32(r, c, i - 4)));
        entry_words = {vexo::load_u32(r, vexo::stack_arg_u32(r, c, 2)), vexo::load_u32(r, vexo::stack_arg_u32(r, c, 3)),
                       vexo::load_f32(r, vexo::stack_arg_u32(r, c, 4) + 4) == 2.0f ? 1u : 0u};
    });
    send(light, receiver, 0, {1, 2, 3}, 0x0A0B0C0D, 0x01020204);
    EXPECT_EQ(floats, (std::vector<float>{20.0f, 1.0f, 2.0f, 11.0f, 6.5f, 12.0f}));
    EXPECT_EQ(entry_words, (std::vector<std::uint32_t>{0x1000 + 12, 0x1000 + 15, 1}));
    floats.clear();
    // Byte 2 of pair2 changes from 2 to 4, and no ripple starts.
    send(light, receiver, 0, {1, 2, 3}, 0x0A0B0C0D, 0x01020404);
    EXPECT_TRUE(floats.empty());
}

TEST_F(EffectEventTest, ModelPartOfTheReceiversBlock) {
    constexpr std::uint32_t block = 0x80600000;
    constexpr std::uint32_t chunk2 = 0x80601000;
    constexpr std::uint32_t chunk3 = 0x80602000;
    // Receiver byte 1 of 0xFE reaches the loader sign-extended as 0xFFFFFFFE.
    put_u8(receiver + 1, 0xFE);
    fake(game::res_load_1339, [](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), 0xFFFFFFFEu);
        vexo::store_u32(r, vexo::arg_u32(c, 2), block);
        vexo::return_s32(c, 1);
    });
    // Chunk indices of the loaded block map to chunk2 for index 2 and chunk3 otherwise; any other
    // base gives base + 0x100 * i.
    fake(game::chunk_ptr, [](std::uint8_t*, MipsContext* c) {
        const std::uint32_t base = vexo::arg_u32(c, 0);
        const std::uint32_t i = vexo::arg_u32(c, 1);
        vexo::return_s32(c, static_cast<std::int32_t>(base == block ? (i == 2 ? chunk2 : chunk3) : base + 0x100 * i));
    });
    std::vector<std::vector<std::uint32_t>> drawn;
    fake(game::draw3d_trail_spawn, [&drawn](std::uint8_t* r, MipsContext* c) { drawn.push_back(call_words(r, c, 4)); });
    send(model_part, receiver, 0, {}, 2, 0);
    EXPECT_TRUE(drawn.empty());  // chunk 2 has no parts
    put_u32(chunk2 + 4, 1);
    put_u32(chunk3, 1);
    // Neither a pair1 of -1 nor a receiver of another class draws anything; only the last send
    // below does.
    send(model_part, receiver, 0, {}, 0xFFFFFFFF, 0);
    send(model_part, object(1, 2, 1), 0, {}, 2, 0);
    send(model_part, receiver, 0, {}, 2, 0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], (std::vector<std::uint32_t>{0x8015B168, receiver, chunk3 + 0x200, chunk2 + 8}));
}

TEST_F(EffectEventTest, PlayerPointAndNodes) {
    std::vector<std::uint32_t> reacted;
    fake(game::carry_use_or_stop, [&reacted](std::uint8_t* r, MipsContext* c) { reacted = call_words(r, c, 3); });
    // The event point's x and z land at player+0xE24 and +0xE2C. carry_use_or_stop gets own,
    // own+0x180 and pair1.
    send(player_point, receiver, own, {1, 2, 3}, 9, 0);
    EXPECT_EQ(f32_at(player + 0xE24), 1.0f);
    EXPECT_EQ(f32_at(player + 0xE2C), 3.0f);
    EXPECT_EQ(reacted, (std::vector<std::uint32_t>{own, own + 0x180, 9}));

    put_f32(0x800F9E00, 0.5f);
    put_f32(0x800F9E04, 0.25f);
    std::vector<std::vector<std::uint32_t>> nodes;
    fake(game::shake_source_add, [&nodes](std::uint8_t* r, MipsContext* c) { nodes.push_back(call_words(r, c, 9)); });
    // The halves of pair1 give -2.0 and 3.0, and pair2's high half gives 4.0. Its low half 8
    // appears as 4.0 for node_a and 2.0 for node_b, in line with the 0.5 and 0.25 set above.
    // node_a passes 1 where node_b passes 0.
    send(node_a, receiver, 0, {1, 2, 3}, 0xFFFE0003, 0x00040008);
    send(node_b, receiver, 0, {1, 2, 3}, 0xFFFE0003, 0x00040008);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0], (std::vector<std::uint32_t>{0x801647C0, bits(-2.0f), bits(3.0f), bits(4.0f), bits(4.0f), 1,
                                                    bits(1.0f), bits(2.0f), bits(3.0f)}));
    EXPECT_EQ(nodes[1][4], bits(2.0f));
    EXPECT_EQ(nodes[1][5], 0u);
}

}  // namespace
}  // namespace object_test
