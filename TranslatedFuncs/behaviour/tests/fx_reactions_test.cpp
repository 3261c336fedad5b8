// Reactions of an element to its end, to the level contacts and the trail it leaves.

#include <gtest/gtest.h>

#include "fx_reaction_fixture.hpp"

namespace fx_reaction_test {
namespace {

// Tests the element reaction handlers (contact C, D1 and D2 hits, surface hits, the end handler
// and the trail) by calling each one on a single element in emulated memory, then checking the
// logged calls and the element's fields. The fixture subclass seeds the element in SetUp with
// angle rates, a damping factor, three contact points, a velocity and a contact vector. Each test
// then sets the element's response codes and its definition's flags before it calls a handler.
// Spawn calls are checked slice by slice through the argument indices. Expected quaternions come
// from running the game's own quaternion builder.
constexpr std::uint32_t definition_flags_at(std::uint32_t entry) { return entry + game::effect::entry::flags; }

// Indices into the logged arguments of fx_spawn: four registers, then the stack words.
constexpr std::size_t spawn_id = 6, spawn_direction = 7, spawn_quat = 10, spawn_point = 14, spawn_aim = 17,
                      spawn_facing = 18, spawn_flags = 19;

class FxReactionsTest : public FxReactionFixture {
protected:
    void SetUp() override {
        FxReactionFixture::SetUp();
        // Angle rates are 2, 3 and 4 on the three axes, and the damping factor 0.5 halves them, so
        // a damped reaction leaves 1, 1.5 and 2.
        for (std::uint32_t i = 0; i < 3; ++i) put_f32(element + el::angle_rates + 4 * i, 2.0f + static_cast<float>(i));
        put_f32(element + rx::angle_rate_damping, 0.5f);
        // Each contact kind has its own point, so the reaction point shows which one the handler
        // read: C (1,2,3), D (4,5,6), surface (7,8,9).
        put_vec(contact::c_point, 1, 2, 3);
        put_vec(contact::d_point, 4, 5, 6);
        put_vec(contact::surface_point, 7, 8, 9);
        // The velocity (0,0,3) is a follow-up's default direction; the contact vector (0,4,0)
        // replaces it only with definition flag 0x10.
        put_vec(element + el::velocity, 0, 0, 3);
        put_vec(contact::vector, 0, 4, 0);
    }
    // Writes the flags word of definition entry 0.
    void def_flags(std::uint32_t flags) { put_u32(definition_flags_at(entry_address(0)), flags); }
    // One byte for each of the three response codes.
    void responses(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
        put_u8(element + el::responses, a);
        put_u8(element + el::responses + 1, b);
        put_u8(element + el::responses + 2, c);
    }
    // Writes the direction at one scratch address, runs the game's math_quat_from_dir with its
    // output 16 bytes above, and reads the four result words back.
    Args quat_for(float x, float y, float z) {
        put_vec(0x80530000, x, y, z);
        call(game::math_quat_from_dir, {0x80530010, 0x80530000});
        return {u32_at(0x80530010), u32_at(0x80530014), u32_at(0x80530018), u32_at(0x8053001C)};
    }
};

// flag is the bit the handler adds to the element flags; damped means the angle rates are
// multiplied by the damping factor; removed means the element is freed and its sound released.
struct LevelTailCase {
    const char* name;
    MipsFunction handler;
    std::array<std::uint8_t, 3> responses;
    std::uint32_t definition_flags;
    std::uint32_t flag;
    bool damped;
    bool removed;
};

TEST_F(FxReactionsTest, EmptyRowReactsWithNothingButTheTailStillRuns) {
    // Contact C removes only on its second code and D1 only on its third; the surface handler
    // ignores the codes and removes only with definition flag 0x20000; only the three contact
    // handlers damp.
    const LevelTailCase cases[] = {
        {"contact C, removed by the second code", game::fx_element_hit_contact_c, {0, 1, 0}, 0, 0x400, true, true},
        {"contact C, third code ignored", game::fx_element_hit_contact_c, {1, 0, 1}, 0, 0x400, true, false},
        {"contact D1, removed by the third code", game::fx_element_hit_contact_d1, {0, 0, 1}, 0, 0x200, true, true},
        {"contact D2, second code ignored", game::fx_element_hit_contact_d2, {1, 1, 0}, 0, 0x200, true, false},
        {"surface, removed by its definition", game::fx_element_hit_surface, {0, 0, 0}, 0x20000, 0x200, false, true},
        {"surface, codes ignored", game::fx_element_hit_surface, {1, 1, 1}, 0, 0x200, false, false},
    };
    for (const LevelTailCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the log, the flags (so that only this handler's bit is expected) and
        // the rates (so that damping does not compound).
        calls.clear();
        put_u32(element + el::flags, el::flag_reactions);
        for (std::uint32_t i = 0; i < 3; ++i) put_f32(element + el::angle_rates + 4 * i, 2.0f + static_cast<float>(i));
        responses(c.responses[0], c.responses[1], c.responses[2]);
        def_flags(c.definition_flags);
        call(c.handler, {element});
        // Removal is exactly these two calls in this order; without removal no call is made, but
        // the flag bit and the damping still apply.
        const std::vector<std::string> removal{"free", "release sound"};
        EXPECT_EQ(names(), c.removed ? removal : std::vector<std::string>{});
        if (c.removed) {
            EXPECT_EQ(args_of("free"), (Args{system, element}));
        }
        EXPECT_EQ(u32_at(element + el::flags), el::flag_reactions | c.flag);
        const float factor = c.damped ? 0.5f : 1.0f;
        for (std::uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(f32_at(element + el::angle_rates + 4 * i), (2.0f + static_cast<float>(i)) * factor);
    }
}

struct ContactCase {
    const char* name;
    MipsFunction handler;
    std::int32_t surface_code;
    std::uint32_t row;
    float x, y, z;
    std::int32_t facing;
};

TEST_F(FxReactionsTest, ContactRowsReactAtTheirPointWithTheirFacing) {
    // Contact C takes its facing from c_facing, stored here as -6; D1, D2 and the surface use -3,
    // -2 and -5.
    put_u32(contact::c_facing, static_cast<std::uint32_t>(-6));
    // The surface code picks the row: 7 gives row 7, 8 gives row 8, any other code gives row 1;
    // the contact handlers use row 0.
    const ContactCase cases[] = {
        {"contact C", game::fx_element_hit_contact_c, 0, 0, 1, 2, 3, -6},
        {"contact D1", game::fx_element_hit_contact_d1, 0, 0, 4, 5, 6, -3},
        {"contact D2", game::fx_element_hit_contact_d2, 0, 0, 4, 5, 6, -2},
        {"surface code 7", game::fx_element_hit_surface, 7, 7, 7, 8, 9, -5},
        {"surface code 8", game::fx_element_hit_surface, 8, 8, 7, 8, 9, -5},
        {"any other surface", game::fx_element_hit_surface, 9, 1, 7, 8, 9, -5},
    };
    // The expected spawn flags word 0x200007 is checked against these element flags.
    put_u32(element + el::flags, el::flag_reactions | 0x200006 | 0x10);
    put_u32(element + el::caller_word, 0x11);
    put_u32(element + el::owner, 0x22);
    put_u32(element + el::shared_counter, 0x33);
    put_u32(element + el::target, 0x44);
    // Row values: the spawned id (100+row), the event id (200+row), the sound id (0x8000+row),
    // then two words passed on to the event (0xA0+row, 0xB0+row).
    for (std::uint32_t row : {0u, 1u, 7u, 8u}) set_row(row, 100 + row, 200 + row, 0x8000 + row, 0xA0 + row, 0xB0 + row);
    for (const ContactCase& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        // Clears 0x400 and 0x200, the bits the handlers set, so each case starts from the same
        // flags.
        put_u32(element + el::flags, (u32_at(element + el::flags) & ~0x600u));
        put_u32(contact::surface_code, static_cast<std::uint32_t>(c.surface_code));
        call(c.handler, {element});
        ASSERT_EQ(names(), (std::vector<std::string>{"event", "spawn", "sound"}));
        // The event goes to the element, with the row's event id, -1, the reaction point and the
        // row's last two values.
        EXPECT_EQ(args_of("event"), (Args{element, element, 200 + c.row, 0xFFFFFFFF, fbits(c.x), fbits(c.y), fbits(c.z),
                                          0xA0 + c.row, 0xB0 + c.row}));
        const Args spawn = args_of("spawn");
        // The first seven words: system, caller word, the element as source, owner, shared
        // counter, target and the row's spawn id.
        EXPECT_EQ(Args(spawn.begin(), spawn.begin() + spawn_id + 1),
                  (Args{system, 0x11, element, 0x22, 0x33, 0x44, 100 + c.row}));
        EXPECT_EQ(Args(spawn.begin() + spawn_direction, spawn.begin() + spawn_quat),
                  (Args{fbits(0), fbits(0), fbits(3)}));
        // The point, aim 0, the facing sign-extended to a word, and the flags.
        EXPECT_EQ(Args(spawn.begin() + spawn_point, spawn.end()),
                  (Args{fbits(c.x), fbits(c.y), fbits(c.z), 0, static_cast<std::uint32_t>(c.facing), 0x200007}));
        // The sound id travels sign-extended, following nothing.
        EXPECT_EQ(args_of("sound"), (Args{sound_manager, 0xFFFF8000 + c.row, fbits(c.x), fbits(c.y), fbits(c.z), 0, 0xFFFFFFFF}));
    }
}

TEST_F(FxReactionsTest, FollowUpHeadsAlongTheContactVectorWhenTheDefinitionSaysSo) {
    // Row 0 gets only a spawn id; the event and the sound are rx::none.
    set_row(0, 100, rx::none, rx::none);
    call(game::fx_element_hit_contact_d1, {element});
    Args spawn = args_of("spawn");
    // Without definition flag 0x10 the quaternion is built from the velocity (0,0,3).
    EXPECT_EQ(Args(spawn.begin() + spawn_quat, spawn.begin() + spawn_point), quat_for(0, 0, 3));
    def_flags(0x10);
    calls.clear();
    call(game::fx_element_hit_contact_d1, {element});
    spawn = args_of("spawn");
    EXPECT_EQ(Args(spawn.begin() + spawn_direction, spawn.begin() + spawn_quat), (Args{fbits(0), fbits(4), fbits(0)}));
    EXPECT_EQ(Args(spawn.begin() + spawn_quat, spawn.begin() + spawn_point), quat_for(0, 4, 0));
}

TEST_F(FxReactionsTest, ContactCReactsOnceOnlyWithDefinitionFlag800) {
    // Row 0 gets only an event, so events and removal can be counted.
    set_row(0, rx::none, 7, rx::none);
    def_flags(0x800);
    call(game::fx_element_hit_contact_c, {element});
    call(game::fx_element_hit_contact_c, {element});
    // With definition flag 0x800 contact C reacts once: the second call raises no event.
    EXPECT_EQ(count_of("event"), 1u);
    EXPECT_EQ(f32_at(element + el::angle_rates), 0.5f);  // damped by both contacts

    // The update sets the second code to 1 after the first reaction: the next contact removes.
    put_u8(element + el::responses + 1, 1);
    // With the second code at 1 this contact frees the element instead of reacting.
    call(game::fx_element_hit_contact_c, {element});
    EXPECT_EQ(count_of("event"), 1u);
    EXPECT_EQ(count_of("free"), 1u);

    // Once flag 0x800 is cleared, contact C reacts again.
    def_flags(0);
    call(game::fx_element_hit_contact_c, {element});
    EXPECT_EQ(count_of("event"), 2u);
}

// id is the effect id; attached sets the rides-target flag; target_kind is the kind of the
// object() used as target; surface is stored in the fixture's surface value.
struct EndCase {
    const char* name;
    std::uint16_t id;
    bool attached;
    std::int32_t target_kind;  // -1: no target
    std::int32_t surface;
    std::uint32_t follow_up;
};

TEST_F(FxReactionsTest, EndReactionsUseTheEndRowAndTheActorHitFollowUp) {
    // Row 14 gets all five values; row 16 only three.
    set_row(14, 300, 301, 302, 1, 2);
    set_row(16, 316, 317, 318);
    put_vec(element + el::position, 5, 6, 7);
    // The facing -8 is stored as a byte and reaches the follow-up sign-extended as 0xFFFFFFF8.
    put_u8(element + el::facing, static_cast<std::uint8_t>(-8));
    // The follow-up is 2223 only when attached, with id 48 or 4019, on a target of kind 1 or 11;
    // otherwise it is row 14's first value 300, and a nonzero surface switches to row 16 (316).
    const EndCase cases[] = {
        {"attached id 48 on a kind-1 object", 48, true, 1, 0, 2223},
        {"attached id 4019 on a kind-11 object", 4019, true, 11, 0, 2223},
        {"id 48 not attached", 48, false, 1, 0, 300},
        {"attached id 48 on a kind-3 object", 48, true, 3, 0, 300},
        {"attached id 48 without a target", 48, true, -1, 0, 300},
        {"attached id 47 on a kind-1 object", 47, true, 1, 0, 300},
        {"on a surface", 47, false, -1, 1, 316},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        put_u16(element + el::effect_id, c.id);
        put_u32(element + el::flags, el::flag_reactions | (c.attached ? el::flag_rides_target : 0));
        // A target word of 0 means no target.
        put_u32(element + el::target, c.target_kind < 0 ? 0 : object(1, 1, c.target_kind));
        surface = c.surface;
        call(game::fx_element_end, {element});
        ASSERT_EQ(names(), (std::vector<std::string>{"event", "follow-up", "sound"}));
        EXPECT_EQ(args_of("follow-up"), (Args{element, c.follow_up, 0xFFFFFFF8, 1}));
        // The event and sound ids come from the same row as the follow-up: 301/302 from row 14,
        // 317/318 from row 16.
        EXPECT_EQ(args_of("event")[2], c.surface != 0 ? 317u : 301u);
        EXPECT_EQ(args_of("sound"), (Args{sound_manager, c.surface != 0 ? 318u : 302u, fbits(5), fbits(6), fbits(7), 0, 0xFFFFFFFF}));
    }
    // The last case's full event: row 16 was given three values, and its last two arrive as 0.
    EXPECT_EQ(args_of("event"), (Args{element, element, 317, 0xFFFFFFFF, fbits(5), fbits(6), fbits(7), 0, 0}));
}

TEST_F(FxReactionsTest, EndOfKind5000DrawsItsModelsLastAndReleasesItsLight) {
    // Effect id 5000 with mode mask 0x9, two models and a light.
    put_u16(element + el::effect_id, 5000);
    put_u8(entry_address(0) + game::effect::entry::mode_mask, 0x9);
    put_u8(element + el::model_count, 2);
    put_u32(element + el::light, 0x80570000);
    call(game::fx_element_end, {element});
    // Only the final matrix, the final draw and the light release are made: no event, follow-up or
    // sound.
    EXPECT_EQ(names(), (std::vector<std::string>{"final matrix", "final draw", "release light"}));
    EXPECT_EQ(args_of("final draw"), (Args{0x8015B168, element, 8}));
    EXPECT_EQ(args_of("release light"), (Args{0x8015A97C, 0x80570000}));
    // The light pointer is zeroed after its release.
    EXPECT_EQ(u32_at(element + el::light), 0u);

    // No models and no light: nothing to draw or release.
    calls.clear();
    // The first end already cleared the light; with no models either, the handler makes no call at
    // all.
    put_u8(element + el::model_count, 0);
    call(game::fx_element_end, {element});
    EXPECT_TRUE(calls.empty());
}

TEST_F(FxReactionsTest, TrailCopiesSpreadEvenlyAlongTheLastMovement) {
    // The trail count lives in entry 0's parameter block, reached through the entry's parameters
    // pointer.
    const std::uint32_t params = u32_at(entry_address(0) + game::effect::entry::parameters);
    put_u8(params + game::effect::params::trail_count, 3);
    // The count plus the spacing gives the divisor: 3 + 0.5 = 3.5.
    put_f32(game::effect::reaction_constants::trail_spacing, 0.5f);
    put_vec(element + el::previous_position, 0, 10, 0);
    // The last movement is (7, 0, -14), from (0,10,0) to (7,10,-14).
    put_vec(element + el::position, 7, 10, -14);
    put_u32(element + el::flags, el::flag_reactions | 0x200006);
    call(game::fx_element_trail, {element});
    ASSERT_EQ(count_of("spawn"), 3u);
    const Args q = quat_for(0, 0, 3);
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Args s = args_of("spawn", i);
        // t is 2/7, 4/7 and 6/7, so the copies sit at x = 2, 4, 6 and z = -4, -8, -12, with y
        // staying 10.
        const float t = static_cast<float>(i + 1) / 3.5f;
        // Each copy spawns the element's own id.
        EXPECT_EQ(s[spawn_id], element_id);
        EXPECT_EQ(Args(s.begin() + spawn_direction, s.begin() + spawn_quat), (Args{fbits(0), fbits(0), fbits(3)}));
        EXPECT_EQ(Args(s.begin() + spawn_quat, s.begin() + spawn_point), q);
        EXPECT_EQ(Args(s.begin() + spawn_point, s.end()),
                  (Args{fbits(7 * t), fbits(10), fbits(-14 * t), 0, 0xFFFFFFFF, 0x20E001}));
    }
    // Spawning the copies leaves the element's position where it was.
    EXPECT_EQ(f32_at(element + el::position), 7.0f);

    // The count is read as a signed byte: 0 and -1 (0xFF) both make no call.
    for (std::int8_t none : {0, -1}) {
        calls.clear();
        put_u8(params + game::effect::params::trail_count, static_cast<std::uint8_t>(none));
        call(game::fx_element_trail, {element});
        EXPECT_TRUE(calls.empty());
    }
}

}  // namespace
}  // namespace fx_reaction_test
