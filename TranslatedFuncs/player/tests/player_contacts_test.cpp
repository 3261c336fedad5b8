// The player's contacts with world objects: bumping the touched object, releasing the held
// one (also when the player holds nothing) and the noted objects of kinds 1900 to 1999.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace player_contacts_test {
namespace {

// Runs the bump, release and note-area routines on a player record at a fixed address, with host
// sine and cosine and four logging fakes that collect call arguments into the fixture's vectors.
// SetUp gives the record flag 0x8000 at +0xCE8, a view pointer at +0x6DC, a held object at +0xF74
// and the position (1, 2, 3). The touched object is reached through touched_word; it has class
// byte 1 and a type record whose first word is 1. Bump results come back through v0, and float
// arguments are compared as raw bit patterns. PlayerNotesTest adds a linked object list and
// accessors for the record's 20-byte note entries.
constexpr std::uint32_t record = 0x80300000;
constexpr std::uint32_t view = 0x80310000;
constexpr std::uint32_t touched = 0x80320000;
constexpr std::uint32_t held = 0x80330000;
constexpr std::uint32_t touched_type = 0x80340000;
constexpr std::uint32_t touched_word = 0x80126FF0;
constexpr std::uint32_t object_list = 0x801539AC;
constexpr std::uint32_t state_table = 0x8010A65C;

using Words = std::vector<std::uint32_t>;

// Returns the float's raw bit pattern, so float arguments logged as words can be compared exactly.
std::uint32_t bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

class PlayerContactsTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_f32(0x80104E78, 1.0f);
        // Each of the 34 state rows gets 0x100 + state at +0xC; state 2's row, for example, holds
        // 0x102.
        for (std::uint32_t s = 0; s <= 33; ++s) put_u32(state_table + 24 * s + 0xC, 0x100 + s);
        put_u32(record + 0xCE8, 0x8000);
        put_u32(record + 0x6DC, view);
        put_u32(record + 0xF74, held);
        put_u32(touched_word, touched);
        put_u8(touched, 1);
        put_u32(touched + 0x18, touched_type);
        put_u32(touched_type, 1);
        put_f32(record + 0x08, 1.0f);
        put_f32(record + 0x0C, 2.0f);
        put_f32(record + 0x10, 3.0f);
        // The sine and cosine fakes read their argument from f12 and return in f0, computed with
        // host maths.
        fake(game::sinf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        // Logs the four register arguments and then five stack arguments, nine words for each
        // shake.
        fake(game::view_shake_set, [this](std::uint8_t* r, MipsContext* c) {
            Words w;
            for (unsigned i = 0; i < 4; ++i) w.push_back(vexo::arg_u32(c, i));
            for (unsigned i = 0; i < 5; ++i) w.push_back(vexo::stack_arg_u32(r, c, i));
            shakes.push_back(w);
        });
        fake(game::obj_start_entry_by_id, [this](std::uint8_t*, MipsContext* c) {
            entries.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
        });
        fake(game::actor_bind_to_record, [this](std::uint8_t*, MipsContext* c) {
            hand_overs.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
        });
        fake(game::res_set_sync_frames,
             [this](std::uint8_t*, MipsContext* c) { sync_frames.push_back(vexo::arg_u32(c, 0)); });
    }

    // Passes the record as both arguments; v0 is 1 when a push or feedback happened and 0 when the
    // bump was refused.
    std::uint32_t bump() {
        call(game::player_bump_object, {record, record});
        return v0();
    }

    std::vector<Words> shakes, entries, hand_overs;
    Words sync_frames;
};

// Each case breaks one condition: a touched object that is the held one, flags 0x4000 instead of
// 0x8000, a null touched pointer, class 2, type word 2, a null type record or nothing held. Every
// case must return 0 with no shake, no entry start and +0x20 of the touched object left at 0.
TEST_F(PlayerContactsTest, BumpingNeedsAMovableObjectOtherThanTheHeldOne) {
    struct Case {
        std::string name;
        std::uint32_t flags, touched_address, held_address, obj_class, type_record, type_word;
    };
    const std::vector<Case> cases = {
        {"the held object", 0x8000, held, held, 1, touched_type, 1},
        {"state without contacts", 0x4000, touched, held, 1, touched_type, 1},
        {"nothing touched", 0x8000, 0, held, 1, touched_type, 1},
        {"not an actor", 0x8000, touched, held, 2, touched_type, 1},
        {"not movable", 0x8000, touched, held, 1, touched_type, 2},
        {"no type record", 0x8000, touched, held, 1, 0, 1},
        {"nothing held", 0x8000, touched, 0, 1, touched_type, 1},
    };
    for (const Case& c : cases) {
        put_u32(record + 0xCE8, c.flags);
        put_u32(touched_word, c.touched_address);
        put_u32(record + 0xF74, c.held_address);
        put_u8(touched, static_cast<std::uint8_t>(c.obj_class));
        put_u32(touched + 0x18, c.type_record);
        put_u32(touched_type, c.type_word);
        put_u32(touched + 0x184, 1);
        EXPECT_EQ(bump(), 0u) << c.name;
        EXPECT_TRUE(shakes.empty()) << c.name;
        EXPECT_TRUE(entries.empty()) << c.name;
        EXPECT_EQ(f32_at(touched + 0x20), 0.0f) << c.name;
    }
}

// At heading 0 and speed 3.0 a pushable object moves 1.5 at +0x20 and 6.0 at +0x24, with +0x1C
// staying 0. The shake gets the view, 7.0, 100.0, 7.0, 0.25, the word 1 and the player position. A
// held object with code 47 marks the touched object with 0x200 at +0x180 and 255 at +0x1B5, and
// starts entry 53.
TEST_F(PlayerContactsTest, APushableObjectIsPushedAlongTheHeading) {
    put_f32(0x800FDC3C, 2.0f);
    put_f32(0x800FDC40, 0.5f);
    put_f32(0x800FDC44, 7.0f);
    put_f32(0x800FDC48, 0.25f);
    put_f32(record + 0x6C, 0.0f);
    put_f32(record + 0xD60, 3.0f);
    put_u32(touched + 0x184, 1);
    put_u8(held + 0x1B4, 47);
    EXPECT_EQ(bump(), 1u);
    EXPECT_EQ(f32_at(touched + 0x1C), 0.0f);
    EXPECT_EQ(f32_at(touched + 0x20), 1.5f);
    EXPECT_EQ(f32_at(touched + 0x24), 6.0f);
    ASSERT_EQ(shakes.size(), 1u);
    EXPECT_EQ(shakes[0], (Words{view, bits(7.0f), bits(100.0f), bits(7.0f), bits(0.25f), 1, bits(1.0f), bits(2.0f),
                                bits(3.0f)}));
    EXPECT_EQ(u32_at(touched + 0x180), 0x200u) << "marked for a held object of code 47";
    EXPECT_EQ(u8_at(touched + 0x1B5), 255u);
    EXPECT_EQ(entries, (std::vector<Words>{{touched, touched + 0x180, 53}}));

    // Clearing +0x184 makes the object unpushable. Bumping it then takes the shake values 9.0 and
    // 0.5 from 0x800FDC50 and 0x800FDC4C with 60.0, and starts no second entry.
    put_u32(touched + 0x184, 0);
    put_f32(0x800FDC4C, 0.5f);
    put_f32(0x800FDC50, 9.0f);
    EXPECT_EQ(bump(), 1u);
    ASSERT_EQ(shakes.size(), 2u);
    EXPECT_EQ(shakes[1], (Words{view, bits(9.0f), bits(60.0f), bits(9.0f), bits(0.5f), 1, bits(1.0f), bits(2.0f),
                                bits(3.0f)}))
        << "an object that cannot be pushed only gives feedback";
    EXPECT_EQ(entries.size(), 1u);
}

// Releasing binds the held object back with its +0x180 field and the record, then clears the held
// pointer and zeroes the speed at +0xD60. The state at +0xCD0 goes from 2 to 6, the position's
// +0x0C moves from 2 to 3 and +0x10 from 3 to 1, +0x24 takes 4.0, +0x20 takes 5.0, and 8 sync
// frames are requested.
TEST_F(PlayerContactsTest, ReleasingHandsTheHeldObjectBackAndThrowsThePlayerOff) {
    put_f32(0x800FDC28, 2.0f);
    put_f32(0x800FDC2C, 1.0f);
    put_f32(0x800FDC30, 4.0f);
    put_f32(0x800FDC34, 5.0f);
    put_f32(record + 0xD60, 3.0f);
    put_u32(record + 0xCD0, 2);
    call(game::player_release_held_object, {record, record});
    EXPECT_EQ(hand_overs, (std::vector<Words>{{held, held + 0x180, record}}));
    EXPECT_EQ(u32_at(record + 0xF74), 0u);
    EXPECT_EQ(f32_at(record + 0xD60), 0.0f);
    EXPECT_EQ(u32_at(record + 0xCD0), 6u);
    EXPECT_FLOAT_EQ(f32_at(record + 0x0C), 3.0f);
    EXPECT_FLOAT_EQ(f32_at(record + 0x10), 1.0f) << "set back along the heading";
    EXPECT_FLOAT_EQ(f32_at(record + 0x24), 4.0f);
    EXPECT_EQ(f32_at(record + 0x20), 5.0f);
    EXPECT_EQ(sync_frames, (Words{8}));
}

// With a null held pointer, only the bind call is skipped; the state change, +0x20 and the sync
// frames still happen. Clearing +0xCE8 to 0 makes the routine leave the state at 2.
TEST_F(PlayerContactsTest, ReleasingWithNothingHeldSkipsOnlyTheHandOver) {
    put_f32(0x800FDC34, 5.0f);
    put_u32(record + 0xF74, 0);
    put_u32(record + 0xCD0, 2);
    call(game::player_release_held_object, {record, record});
    EXPECT_TRUE(hand_overs.empty()) << "no object at address 0 is handed to the world";
    EXPECT_EQ(u32_at(record + 0xCD0), 6u);
    EXPECT_EQ(f32_at(record + 0x20), 5.0f);
    EXPECT_EQ(sync_frames, (Words{8}));

    put_u32(record + 0xCE8, 0);
    put_u32(record + 0xCD0, 2);
    call(game::player_release_held_object, {record, record});
    EXPECT_EQ(u32_at(record + 0xCD0), 2u) << "a state without contacts releases nothing";
}

class PlayerNotesTest : public PlayerContactsTest {
protected:
    // Objects are laid out one after another, 0x368 bytes apart.
    static constexpr std::uint32_t objects = 0x80400000;
    static constexpr std::uint32_t object_size = 0x368;

    // Links objects of the given kinds into the world's list, each at x = its index.
    void world(const std::vector<std::uint16_t>& kinds) {
        // An empty kind list stores a null list head.
        put_u32(object_list, kinds.empty() ? 0 : objects);
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const std::uint32_t x = objects + object_size * static_cast<std::uint32_t>(i);
            put_u8(x, 1);
            put_u16(x + 0xF8, kinds[i]);
            put_f32(x + 0x08, static_cast<float>(i));
            // Each object links to the next through +0x1E4; the last one links to 0.
            put_u32(x + 0x1E4, i + 1 < kinds.size() ? x + object_size : 0);
        }
    }
    // Note entries are 20 bytes starting at +0xC04: kind, then tag, then x.
    void note(std::int16_t index, std::uint32_t kind, std::uint32_t tag, float x) {
        const std::uint32_t at = record + 0xC04 + 20 * static_cast<std::uint32_t>(index);
        put_u32(at, kind);
        put_u32(at + 4, tag);
        put_f32(at + 8, x);
    }
    // The number of note entries is the halfword at +0xCCC.
    std::int16_t count() const { return static_cast<std::int16_t>(u16_at(record + 0xCCC)); }
    std::uint32_t kind_at(int i) const { return u32_at(record + 0xC04 + 20 * i); }
    std::uint32_t tag_at(int i) const { return u32_at(record + 0xC04 + 20 * i + 4); }
    float x_at(int i) const { return f32_at(record + 0xC04 + 20 * i + 8); }
};

// Two older notes exist, tagged 5 and 7, and the call uses tag 5. Twelve qualifying kinds plus two
// outside 1900 to 1999 yield ten entries, all tagged 5, so neither older note survives.
TEST_F(PlayerNotesTest, TwelveObjectsLeaveTheLastTenWithTheNewTag) {
    note(0, 1950, 5, 100.0f);
    note(1, 1960, 7, 200.0f);
    put_u16(record + 0xCCC, 2);
    std::vector<std::uint16_t> kinds;
    // Kinds 1900, 1909, and so on up to 1999, all inside the noted range.
    for (std::uint16_t i = 0; i < 12; ++i) kinds.push_back(static_cast<std::uint16_t>(1900 + 9 * i));
    kinds.insert(kinds.begin() + 3, 2000);  // outside the noted kinds
    kinds.insert(kinds.begin() + 5, 1899);
    world(kinds);
    call(game::player_note_area_objects, {record, 5});
    ASSERT_EQ(count(), 10);
    // Objects 3 to 12 of the qualifying ones, in list order.
    std::vector<float> expected_x;
    // x equals the list index, so after the inserts at 3 and 5 the qualifying x values run 0, 1,
    // 2, 4, 6, 7 and so on. Entry 0 then expects kind 1918 at x 2, and entry 1 expects kind 1927
    // at x 4.
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] >= 1900 && kinds[i] <= 1999) expected_x.push_back(static_cast<float>(i));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(tag_at(i), 5u) << i;
        EXPECT_EQ(kind_at(i), 1900u + 9 * static_cast<std::uint32_t>(i + 2)) << i;
        EXPECT_EQ(x_at(i), expected_x[static_cast<std::size_t>(i) + 2]) << i;
    }
}

// With an empty list, the two tag-5 entries are removed, and the tag 7 and tag 8 entries close up
// in their old order.
TEST_F(PlayerNotesTest, AnEmptyWorldOnlyRemovesTheTagsEntries) {
    note(0, 1950, 5, 1.0f);
    note(1, 1960, 7, 2.0f);
    note(2, 1970, 5, 3.0f);
    note(3, 1980, 8, 4.0f);
    put_u16(record + 0xCCC, 4);
    world({});
    call(game::player_note_area_objects, {record, 5});
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(tag_at(0), 7u);
    EXPECT_EQ(x_at(0), 2.0f);
    EXPECT_EQ(tag_at(1), 8u);
    EXPECT_EQ(x_at(1), 4.0f);
}

}  // namespace
}  // namespace player_contacts_test
