// Reactions of an element to the objects it hits: parts, catching, sticking and links.

#include <gtest/gtest.h>

#include "fx_reaction_fixture.hpp"

namespace fx_reaction_test {
namespace {

namespace k = game::effect::reaction_constants;
namespace obj = game::object;

// Runs the element's object-contact routines and checks what they write to memory and which named
// calls they make, with what arguments. SetUp builds one hit actor with its contact at (11, 2, 3),
// contact vector (0, 0, 5) and no part. It also gives the actor two 64-byte matrix arrays whose
// part 1 moves x by 10 in one and by 20 in the other, so a point held in a part's frame shows
// which array was read. Each test sets situation, table rows, ids, modes or flags before its call.
// hit_part and player_owner must run before the call they are meant to affect.
constexpr std::uint32_t part_matrices = 0x80580000;
constexpr std::uint32_t hit_matrices = 0x80590000;
constexpr std::uint32_t large_record = 0x805A0000;

class FxObjectContactsTest : public FxReactionFixture {
protected:
    void SetUp() override {
        FxReactionFixture::SetUp();
        hit = object(1, obj::class_actor, 3);
        put_u32(contact::object, hit);
        put_vec(contact::object_point, 11, 2, 3);
        put_vec(contact::vector, 0, 0, 5);
        // -1 means no part is hit, so by default nothing attaches to a part; hit_part replaces it.
        put_u32(contact::part_index, static_cast<std::uint32_t>(-1));
        // Nonzero hit points keep part 1 alive; the lance test sets them to 0 to get a dead part.
        put_u32(hit + obj::hit_points, 100);
        put_u32(hit + obj::matrix_word, part_matrices);
        put_u32(hit + game::effect::hit_object::hit_matrices, hit_matrices);
        // Part 1 of each array is moved by (10, 0, 0) and (20, 0, 0).
        put_translation(part_matrices + 64, 10);
        put_translation(hit_matrices + 64, 20);
        // The matrix routines' cartridge constants: fixed-point scale, and ones.
        put_f32(0x800FA26C, 1.0f / 65536.0f);
        put_f32(0x800FA270, 1.0f);
        put_f32(0x800FA130, 1.0f);
        // The stick tests read these values: the stick-point test expects gravity -7 from
        // stick_point_gravity.
        put_f32(k::stick_direction_length, 2.0f);
        put_f32(k::local_velocity_length, 2.0f);
        put_f32(k::stick_point_gravity, -7.0f);
        put_f32(k::stick_part_gravity, -9.0f);
    }

    // A console fixed-point matrix (16 integer halfwords, then 16 fraction halfwords): a move
    // along x.
    void put_translation(std::uint32_t at, float x) {
        // Indices 0, 5, 10 and 15 form the diagonal and get 1; index 12 gets x. Each value becomes
        // 16.16 fixed point: its upper halfword goes in the first block and its lower halfword in
        // the second. For x = 10 the fixed value is 0xA0000, so halfword 12 is 10 and its fraction
        // halfword is 0.
        for (std::uint32_t i = 0; i < 16; ++i) {
            float v = (i % 5 == 0) ? 1.0f : 0.0f;
            if (i == 12) v = x;
            const auto fixed = static_cast<std::int32_t>(v * 65536.0f);
            put_u16(at + 2 * i, static_cast<std::uint16_t>(static_cast<std::uint32_t>(fixed) >> 16));
            put_u16(at + 32 + 2 * i, static_cast<std::uint16_t>(fixed & 0xFFFF));
        }
    }

    // An owner of class 1 with a player flag and its large record.
    std::uint32_t player_owner() {
        // The helper also writes el::owner, so it must run after any reset of the element's owner;
        // the link test clears the owner first for its non-player cases.
        const std::uint32_t owner = object(2, obj::class_actor, 1);
        put_u32(owner + obj::flags, 0x100000);
        put_u32(owner + obj::linked_object, large_record);
        put_u32(element + el::owner, owner);
        return owner;
    }

    // Writes the part index and the contact's situation byte; the past-the-table test depends on
    // this byte choosing the row for a part hit.
    void hit_part(std::int32_t part, std::uint8_t situation_byte) {
        put_u32(contact::part_index, static_cast<std::uint32_t>(part));
        put_u8(contact::situation_byte, situation_byte);
    }

    std::uint32_t hit = 0;
};

TEST_F(FxObjectContactsTest, StuckFollowUpAttachesToTheHitPartOnlyWhenThereIsAPart) {
    // Row 3 names follow-up 46. The follower slot is written as the system's last-created element
    // so the test can see whether the hit attaches it.
    situation = 3;
    set_row(3, 46, rx::none, rx::none);
    const std::uint32_t follower = slot(5);
    put_u32(system + game::effect::system::last_created, follower);

    call(game::fx_element_hit_object, {element});  // part index -1
    EXPECT_EQ(args_of("follow-up"), (Args{element, 46, 0xFFFFFFF8, 1}));
    EXPECT_EQ(u32_at(follower + el::flags) & el::flag_rides_target, 0u);

    hit_part(1, 3);
    // The follower is expected to attach with this hit flag and part 1 set; part byte 0x15 should
    // reappear as its hit byte.
    put_u32(hit + obj::flags, 0x2000000);
    put_u8(contact::part_byte, 0x15);
    call(game::fx_element_hit_object, {element});
    EXPECT_EQ(u32_at(follower + el::flags) & el::flag_rides_target, el::flag_rides_target);
    EXPECT_EQ(u32_at(follower + el::target), hit);
    EXPECT_EQ(u8_at(follower + el::part_index), 1u);
    EXPECT_EQ(u8_at(follower + el::hit_byte), 0x15u);
    // The part's matrix from the hit array moves by 20: the point is held in the part's frame.
    EXPECT_EQ(f32_at(follower + el::local_position), -9.0f);
    EXPECT_EQ(f32_at(follower + el::local_position + 8), 3.0f);

    // In mode play the stuck follow-up is 4019; 46 stays loose.
    put_u32(game::effect::globals::game_mode, 1);
    // Flags are cleared first, so any re-attach in mode play would be visible.
    put_u32(follower + el::flags, 0);
    call(game::fx_element_hit_object, {element});
    EXPECT_EQ(u32_at(follower + el::flags), 0u);

    // A follow-up that created nothing (spawns refused while paused) attaches no element
    // left in the last-created word by an earlier spawn.
    put_u32(game::effect::globals::game_mode, 0);
    follow_ups_created = 0;
    call(game::fx_element_hit_object, {element});
    EXPECT_EQ(u32_at(follower + el::flags), 0u);
}

TEST_F(FxObjectContactsTest, PartHitsDamageThePartAndLancesAttach) {
    hit_part(1, 3);
    // The hit gets flags 0x3000000, and the element gets id 48 and one model; with these the part
    // hit attaches the element itself.
    put_u32(hit + obj::flags, 0x3000000);
    put_u16(element + el::effect_id, 48);
    put_u8(element + el::model_count, 1);
    call(game::fx_element_hit_object, {element});
    const Args part_hit = args_of("part hit");
    // Argument 2 is not compared; the rest are the hit, its brain, the contact point, the contact
    // vector and 1.
    EXPECT_EQ(Args(part_hit.begin(), part_hit.begin() + 2), (Args{hit, hit + obj::brain}));
    EXPECT_EQ(Args(part_hit.begin() + 3, part_hit.end()),
              (Args{fbits(11), fbits(2), fbits(3), fbits(0), fbits(0), fbits(5), 1}));
    EXPECT_EQ(names(), (std::vector<std::string>{"part hit", "final matrix", "final draw"}));
    EXPECT_EQ(u32_at(element + el::flags), el::flag_reactions | el::flag_rides_target);
    // -9 again: contact x 11 minus the hit array's 20.
    EXPECT_EQ(f32_at(element + el::local_position), -9.0f);

    // Kind-5 bolts attach only outside mode play.
    for (std::int32_t mode : {1, 0}) {
        put_u32(game::effect::globals::game_mode, static_cast<std::uint32_t>(mode));
        put_u16(element + el::effect_id, 5);
        // Flags are reset on every round so the mode-0 pass cannot inherit the ride bit from the
        // mode-1 pass.
        put_u32(element + el::flags, el::flag_reactions);
        call(game::fx_element_hit_object, {element});
        EXPECT_EQ(u32_at(element + el::flags) & el::flag_rides_target, mode == 0 ? el::flag_rides_target : 0u);
    }
}

TEST_F(FxObjectContactsTest, ActorsContactHookRunsAndItsBrainBitWithholdsTheFollowUpFlag) {
    constexpr std::uint32_t hook = 0x80700000;
    situation = 2;
    set_row(2, 100, rx::none, rx::none);
    put_u32(hit + game::effect::hit_object::contact_hook, hook);
    Args hooked;
    // The fake records the hook's first three arguments; the hit object's contact_hook word points
    // at its address.
    fake_at(hook, [&](std::uint8_t*, MipsContext* c) {
        hooked = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
    });
    call(game::fx_element_hit_object, {element});
    EXPECT_EQ(hooked, (Args{hit, hit + obj::brain, element}));
    EXPECT_EQ(args_of("follow-up"), (Args{element, 100, 0xFFFFFFF8, 1}));

    calls.clear();
    // Brain bit 0x2 changes the follow-up's last argument from 1 to 0; the follow-up is still
    // issued.
    put_u32(hit + obj::brain, 0x2);
    call(game::fx_element_hit_object, {element});
    EXPECT_EQ(args_of("follow-up"), (Args{element, 100, 0xFFFFFFF8, 0}));
}

TEST_F(FxObjectContactsTest, ResponseCodeEightIsCaughtByAPlayerOwnerElseEndsNextPass) {
    // Code 8 sits in the third response slot.
    put_u8(element + el::responses + 2, 8);
    put_u16(hit + obj::type_id, 52);
    hit_part(1, 3);
    call(game::fx_element_hit_object, {element});
    EXPECT_EQ(u16_at(element + el::lifetime), 1u);  // no owner record
    EXPECT_EQ(count_of("catch"), 0u);

    // Lifetime goes back to 30 so a catch can be told apart from an end: a catch leaves it
    // unchanged, and an end sets it to 1.
    put_u16(element + el::lifetime, 30);
    player_owner();
    call(game::fx_element_hit_object, {element});
    EXPECT_EQ(args_of("catch"), (Args{large_record, element + el::position}));
    EXPECT_NE(u32_at(element + el::flags) & el::flag_rides_target, 0u);
    EXPECT_EQ(u16_at(element + el::lifetime), 30u);

    // Scenery: caught only when the contact's option bit allows it.
    calls.clear();
    // Flags go back to flag_reactions only, so the stuck bit checked below can only come from the
    // second plain call.
    put_u32(element + el::flags, el::flag_reactions);
    call(game::fx_element_hit_object_plain, {element});
    EXPECT_EQ(count_of("catch"), 0u);
    EXPECT_EQ(u16_at(element + el::lifetime), 1u);
    put_u32(contact::options, contact::option_catch);
    put_u16(element + el::lifetime, 30);
    call(game::fx_element_hit_object_plain, {element});
    EXPECT_EQ(count_of("catch"), 1u);
    EXPECT_NE(u32_at(element + el::flags) & el::flag_stuck, 0u);
    EXPECT_EQ(u16_at(element + el::lifetime), 30u);
}

TEST_F(FxObjectContactsTest, SituationPastTheTableReactsAsAnEmptyRow) {
    // Every row is filled, so a lookup of any row would add calls; the expected list holds only
    // the removal caused by first response code 1.
    for (std::uint32_t r = 0; r < rx::row_count; ++r) set_row(r, 100, 7, 9);
    hit_part(1, 20);
    put_u8(element + el::responses, 1);
    call(game::fx_element_hit_object, {element});
    EXPECT_EQ(names(), (std::vector<std::string>{"free", "release sound"}));
}

TEST_F(FxObjectContactsTest, LanceIdsHittingADeadPartAreRemovedWithoutReacting) {
    // Row 3 is filled, so any reaction would show up in the call list; zero hit points make part 1
    // dead.
    set_row(3, 100, 7, 9);
    hit_part(1, 3);
    put_u32(hit + obj::hit_points, 0);
    for (std::uint16_t id : {48, 49, 50, 4004}) {
        SCOPED_TRACE(id);
        calls.clear();
        put_u16(element + el::effect_id, id);
        call(game::fx_element_hit_object, {element});
        EXPECT_EQ(names(), (std::vector<std::string>{"free", "release sound"}));
    }
    calls.clear();
    // Id 47, one below the first lance id, still gets row 3's event, follow-up and sound.
    put_u16(element + el::effect_id, 47);
    call(game::fx_element_hit_object, {element});
    EXPECT_EQ(names(), (std::vector<std::string>{"event", "follow-up", "sound"}));
}

TEST_F(FxObjectContactsTest, EventsGoToTheObjectOrToAllAndScaleTheirFirstWord) {
    situation = 3;
    // 0x1234FFF6 has low half 0xFFF6, which is -10 as a signed halfword. Row 4 carries event 9
    // with its own words 0x40 and 0x41.
    set_row(3, rx::none, 7, rx::none, 0x1234FFF6, 5);
    set_row(4, rx::none, 9, rx::none, 0x40, 0x41);
    // Only the low halfword is scaled: -10 x 2.5 = -25 = 0xFFE7, and 0x1234 is kept above it.
    put_f32(element + el::event_factor, 2.5f);
    set_event_flags(7, 0x4);
    // Event 9 also has flag 0x2: its call goes to the element, while event 7's call goes to the
    // hit object.
    set_event_flags(9, 0x4 | 0x2);
    call(game::fx_element_hit_object, {element});
    ASSERT_EQ(names(), (std::vector<std::string>{"event", "event"}));
    // -10 x 2.5 in the low half; the extra event of row 4 keeps its words and goes to all.
    EXPECT_EQ(args_of("event", 0), (Args{hit, element, 7, 0xFFFFFFFF, fbits(11), fbits(2), fbits(3), 0x1234FFE7, 5}));
    EXPECT_EQ(args_of("event", 1), (Args{element, element, 9, 0xFFFFFFFF, fbits(11), fbits(2), fbits(3), 0x40, 0x41}));
    // The table keeps its word: a second hit scales the same value again.
    calls.clear();
    call(game::fx_element_hit_object, {element});
    EXPECT_EQ(args_of("event", 0)[7], 0x1234FFE7u);

    // No extra event for situation 4 itself, nor on a kind-11 object.
    situation = 4;
    set_row(4, rx::none, rx::none, rx::none);
    calls.clear();
    call(game::fx_element_hit_object, {element});
    EXPECT_TRUE(calls.empty());
    situation = 3;
    // Kind 11 is written through the type-record pointer, not into the hit object itself.
    put_u32(u32_at(hit + obj::type_record), 11);
    set_row(4, rx::none, 9, rx::none);
    call(game::fx_element_hit_object, {element});
    EXPECT_EQ(count_of("event"), 1u);
}

// One removal case. table_flag chooses which response slot counts, and responses fill the three
// code bytes. event_flags go to event 7, and element_flags are OR-ed with flag_reactions. removed
// says whether a free is expected.
struct ObjectTailCase {
    const char* name;
    std::int32_t table_flag;
    std::array<std::uint8_t, 3> responses;
    std::uint32_t event_flags;
    std::uint32_t element_flags;
    bool removed;
};

TEST_F(FxObjectContactsTest, ElementLeavesAfterTheHitByItsResponseOrItsEvent) {
    situation = 2;
    // Row 2 holds only event 7, whose flags each case sets; removal can come from a response code
    // or from event flag 0x1.
    set_row(2, rx::none, 7, rx::none);
    const ObjectTailCase cases[] = {
        {"first code 1", 0, {1, 0, 0}, 0, 0, true},
        {"second code counts with the kind flag", 1, {1, 0, 0}, 0, 0, false},
        {"second code 1 with the kind flag", 1, {0, 1, 0}, 0, 0, true},
        {"event that removes", 0, {0, 0, 0}, 0x1, 0, true},
        {"stuck elements stay", 0, {1, 0, 0}, 0x1, el::flag_stuck, false},
        {"attached elements stay", 0, {1, 0, 0}, 0, el::flag_rides_target, false},
    };
    for (const ObjectTailCase& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        table_flag = c.table_flag;
        for (std::uint32_t i = 0; i < 3; ++i) put_u8(element + el::responses + i, c.responses[i]);
        set_event_flags(7, c.event_flags);
        put_u32(element + el::flags, el::flag_reactions | c.element_flags);
        call(game::fx_element_hit_object, {element});
        EXPECT_EQ(count_of("free"), c.removed ? 1u : 0u);
    }
}

TEST_F(FxObjectContactsTest, ContactBelowAPlayersBodyTopIsIgnored) {
    situation = 2;
    set_row(2, rx::none, 7, rx::none);
    // The hit gets flag 0x200000, body_test 1, y 10 and body base 1, and util_1361 returns 2. With
    // these values a contact at height 11.5 makes no call at all, while 11.0 gets row 2's event.
    put_u32(hit + obj::flags, 0x200000);
    put_u32(hit + game::effect::hit_object::body_test, 1);
    put_f32(hit + obj::position + 4, 10.0f);
    put_f32(hit + game::effect::hit_object::body_base, 1.0f);
    fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 2.0f); });
    put_f32(contact::height, 11.5f);
    call(game::fx_element_hit_object, {element});
    EXPECT_TRUE(calls.empty());
    put_f32(contact::height, 11.0f);  // exactly at the top counts
    call(game::fx_element_hit_object, {element});
    EXPECT_EQ(count_of("event"), 1u);
}

TEST_F(FxObjectContactsTest, StickPointStopsAtTheContactPushedOutAlongItsVector) {
    random_factor = 0.5f;
    put_u16(element + el::effect_id, 23);
    call(game::fx_element_stick_point, {element, 5});
    // Situation 5 adds 0x4000000 to the stick flags 0x20000 and 0x40000; situation 3 below leaves
    // it out.
    EXPECT_EQ(u32_at(element + el::flags), el::flag_reactions | 0x20000 | 0x40000 | 0x4000000);
    EXPECT_EQ(f32_at(element + el::position + 8), 4.0f);  // 3 + 2 x 0.5
    EXPECT_EQ(f32_at(element + el::position), 11.0f);
    // The direction's z is 2, while the velocity's z keeps the contact vector's 5.
    EXPECT_EQ(f32_at(element + el::direction + 8), 2.0f);
    EXPECT_EQ(f32_at(element + el::velocity + 8), 5.0f);
    EXPECT_EQ(u8_at(element + el::part_index), 127u);
    // Gravity comes from stick_point_gravity, -7.
    EXPECT_EQ(f32_at(element + el::gravity), -7.0f);

    // Other situations do not slide; a zero contact vector stays zero.
    put_u32(element + el::flags, el::flag_reactions);
    // Gravity is zeroed first, which shows that situation 3 writes none.
    put_f32(element + el::gravity, 0.0f);
    put_vec(contact::vector, 0, 0, 0);
    call(game::fx_element_stick_point, {element, 3});
    EXPECT_EQ(u32_at(element + el::flags), el::flag_reactions | 0x20000 | 0x40000);
    EXPECT_EQ(f32_at(element + el::position + 8), 3.0f);
    EXPECT_EQ(f32_at(element + el::gravity), 0.0f);
}

TEST_F(FxObjectContactsTest, StickPartHoldsTheContactInThePartsFrame) {
    // Situation byte 0 and kind 1 on the hit's type record; age 9 shows the stick resets age to 0.
    hit_part(1, 0);
    put_u32(u32_at(hit + obj::type_record), 1);
    put_u16(element + el::effect_id, 48);
    put_f32(element + el::age, 9.0f);
    call(game::fx_element_stick_part, {element, 0, 5});
    // Without a matrix the part's matrix of the first array (moved by 10) is used.
    EXPECT_EQ(f32_at(element + el::local_position), 1.0f);
    // The local x is 11 - 10 = 1. The velocity's z becomes 2 here, where the stick-point test kept
    // 5.
    EXPECT_EQ(f32_at(element + el::velocity + 8), 2.0f);
    EXPECT_EQ(u32_at(element + el::target), hit);
    EXPECT_EQ(u32_at(element + el::flags), el::flag_reactions | el::flag_rides_target);
    EXPECT_EQ(f32_at(element + el::age), 0.0f);
    EXPECT_EQ(args_of("falloff"), (Args{hit, hit + obj::brain, contact::object_point, 3}));

    const std::uint32_t owner = player_owner();
    put_u16(element + el::effect_id, 57);
    calls.clear();
    // Id 57 with a player owner moves the falloff source from the contact point to the owner's
    // position, and sets 0x4000000.
    call(game::fx_element_stick_part, {element, 0, 2});
    EXPECT_EQ(args_of("falloff"), (Args{hit, hit + obj::brain, owner + obj::position, 3}));
    EXPECT_NE(u32_at(element + el::flags) & 0x4000000, 0u);

    // A kind-6 object neither slides its bolts nor alerts.
    put_u32(element + el::flags, 0);
    put_u32(u32_at(hit + obj::type_record), 6);
    calls.clear();
    call(game::fx_element_stick_part, {element, 0, 2});
    EXPECT_EQ(u32_at(element + el::flags), el::flag_rides_target);
    EXPECT_TRUE(calls.empty());
}

// One link case: effect id, whether a player owner is set, the global element type code, the hit's
// record class, and the link flags expected in order. An empty list means no link call.
struct LinkCase {
    const char* name;
    std::uint16_t id;
    bool player;
    std::uint32_t type_code;
    std::uint8_t hit_class;
    std::vector<std::uint32_t> flags;
};

TEST_F(FxObjectContactsTest, HitLinksByShotAndOwner) {
    // With a player owner, id 5 gives 8, id 19 gives 16 and id 40 gives none. Without one, id 57
    // with type code 4 gives 0x80, id 19 with code 1 gives 0x100, and id 23 with code 2 gives
    // none. Class 0 gives none even for a player bolt.
    const LinkCase cases[] = {
        {"player bolt", 5, true, 0, 1, {8}},
        {"player beam", 19, true, 0, 1, {16}},
        {"player, other id", 40, true, 4, 1, {}},
        {"bolt of type code 4", 57, false, 4, 1, {0x80}},
        {"beam of type code 1", 19, false, 1, 1, {0x100}},
        {"bolt of type code 2", 23, false, 2, 1, {}},
        {"scenery hit", 5, true, 4, 0, {}},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        // The owner is cleared on every round so a player owner from an earlier case cannot leak
        // into a non-player case.
        put_u32(element + el::owner, 0);
        if (c.player) player_owner();
        put_u16(element + el::effect_id, c.id);
        put_u32(game::effect::globals::element_type_record, c.type_code);
        put_u8(hit + obj::record_class, c.hit_class);
        call(game::fx_element_link_hit, {element});
        ASSERT_EQ(count_of("link"), c.flags.size());
        for (std::size_t i = 0; i < c.flags.size(); ++i) EXPECT_EQ(args_of("link", i), (Args{hit, c.flags[i], element}));
    }
}

TEST_F(FxObjectContactsTest, PlainObjectMarksAndPushesOut) {
    // Hold word 7 is set so the marking case can show it cleared. The drift (3, 0, 4) has length
    // 5, which equals drift_length 10 x drift_factor 0.5.
    const std::uint32_t owner = object(3, obj::class_actor, 1);
    put_u32(element + el::owner, owner);
    put_u32(entry_address(0) + game::effect::entry::flags, 0x800000);
    put_vec(contact::drift, 3, 0, 4);
    put_f32(k::drift_length, 10.0f);
    put_f32(k::drift_factor, 0.5f);
    put_vec(element + el::position, 1, 1, 1);
    put_u32(owner + game::effect::hit_object::owner_hold_word, 7);
    put_u16(element + el::effect_id, 53);
    // Situation 4 only pushes: position (1, 1, 1) moves by (3, 0, 4) to x 4 and z 5, with no mark
    // and the hold word kept.
    situation = 4;
    call(game::fx_element_hit_object_plain, {element});
    EXPECT_EQ(count_of("mark"), 0u);
    EXPECT_EQ(u32_at(owner + game::effect::hit_object::owner_hold_word), 7u);
    EXPECT_EQ(f32_at(element + el::position), 4.0f);
    EXPECT_EQ(f32_at(element + el::position + 8), 5.0f);

    // Situation 0 marks at contact point (11, 2, 3) with drift (3, 0, 4) and clears the owner's
    // hold word.
    situation = 0;
    call(game::fx_element_hit_object_plain, {element});
    EXPECT_EQ(args_of("mark"), (Args{0x8015B168, fbits(11), fbits(2), fbits(3), fbits(3), fbits(0), fbits(4), 0, 0}));
    EXPECT_EQ(u32_at(owner + game::effect::hit_object::owner_hold_word), 0u);
}

TEST_F(FxObjectContactsTest, PlainObjectBoltsStickOrLeaveInModePlay) {
    // Bolt id 5, response code 1 in the second slot, and follow-up 100 from row 2.
    set_row(2, 100, rx::none, rx::none);
    situation = 2;
    put_u16(element + el::effect_id, 5);
    put_u8(element + el::responses + 1, 1);
    call(game::fx_element_hit_object_plain, {element});
    EXPECT_NE(u32_at(element + el::flags) & el::flag_stuck, 0u);
    EXPECT_EQ(count_of("free"), 0u);  // stuck: the second code does not remove it

    calls.clear();
    // Flags are reset so the mode-play pass starts unstuck.
    put_u32(element + el::flags, el::flag_reactions);
    put_u32(game::effect::globals::game_mode, 1);
    call(game::fx_element_hit_object_plain, {element});
    // In mode play the bolt does not stick, so the second response code frees it after the
    // follow-up.
    EXPECT_EQ(names(), (std::vector<std::string>{"follow-up", "free", "release sound"}));

    // In mode play on a surface the element ends at once, with no reaction of its own.
    calls.clear();
    surface = 1;
    // Row 16 holds follow-up 316; the follow-up argument below shows that the surface hit takes
    // that row instead of situation 2's row.
    set_row(16, 316, rx::none, rx::none);
    call(game::fx_element_hit_object_plain, {element});
    EXPECT_EQ(names(), (std::vector<std::string>{"follow-up", "free", "release sound"}));
    EXPECT_EQ(args_of("follow-up")[1], 316u);
}

}  // namespace
}  // namespace fx_reaction_test
