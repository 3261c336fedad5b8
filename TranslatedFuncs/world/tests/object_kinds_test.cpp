// Kind and type-record accessors.

#include <bit>

#include "../large_record_links.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace tr = game::type_record;
using game::object::class_actor;
using game::object::class_element;

// Checks accessors that read an object's type record, found through type_of, and answer according
// to its kind field. Each test writes type-record or object fields one case at a time, calls the
// routine and reads v0 or f0, so the order of writes inside a loop decides what the next call
// sees. The cases cover flag accessors, dead-actor checks, a kind table, kind-dependent floats, a
// walk over player links, the category of a type value and the platform link.
class ObjectKindTest : public ObjectTest {};

// When the kind is the covered one, each accessor returns the tested bit itself, not 1. It returns
// 0 if the bit is clear or the kind differs, so callers get a mask rather than a boolean.
TEST_F(ObjectKindTest, FlagAccessorsReturnTheBitItselfForTheirKinds) {
    struct Case {
        MipsFunction accessor;
        std::uint32_t field;
        std::uint32_t bit;
        std::int32_t covered_kind;
        std::int32_t other_kind;
    };
    const Case cases[] = {
        {game::obj_typeflag_20, tr::kind_flags, 0x20, 4, 2},
        {game::obj_typeflag_40, tr::kind_flags, 0x40, 1, 11},
        {game::obj_typeflag_1, tr::kind_flags, 0x1, 1, 4},
        {game::obj_typeflag_200, tr::kind_flags, 0x200, 1, 4},
        {game::obj_typeflag_10, tr::kind_flags, 0x10, 4, 0},
        {game::obj_kind1_flag1, tr::kind1_flags, 0x1, 1, 4},
        {game::obj_kind1_flag4000, tr::kind1_flags, 0x4000, 1, 11},
    };
    for (const Case& c : cases) {
        const std::uint32_t obj = actor(0, c.covered_kind);
        put_u32(type_of(obj) + c.field, 0xFFFFFFFF);
        call(c.accessor, {obj});
        EXPECT_EQ(v0(), c.bit);
        // ~bit sets every other bit, so a zero result shows the accessor masks exactly this bit.
        put_u32(type_of(obj) + c.field, ~c.bit);
        call(c.accessor, {obj});
        EXPECT_EQ(v0(), 0u);
        // Restoring all bits leaves the kind as the only reason the third call can answer 0.
        put_u32(type_of(obj) + c.field, 0xFFFFFFFF);
        put_u32(type_of(obj) + tr::kind, static_cast<std::uint32_t>(c.other_kind));
        call(c.accessor, {obj});
        EXPECT_EQ(v0(), 0u) << "kind " << c.other_kind;
    }
}

// Each check answers 0 for a living kind-1 actor with no kind1 flags. It answers 1 once hit points
// are zero or negative, and 0 again for kind 4 even while the actor is dead.
TEST_F(ObjectKindTest, ChecksAnswerOneForADeadActorWhateverItsBit) {
    for (MipsFunction check :
         {game::obj_kind1_check_184, game::obj_kind1_check_800, game::obj_kind1_check_10, game::obj_kind1_check_2}) {
        const std::uint32_t obj = actor(0, 1);
        put_u32(type_of(obj) + tr::kind1_flags, 0);
        call(check, {obj});
        EXPECT_EQ(v0(), 0u);
        // -256 shows hit points are compared signed: a negative value counts as dead.
        for (std::int32_t hit_points : {0, -256}) {
            put_u32(obj + game::object::hit_points, static_cast<std::uint32_t>(hit_points));
            call(check, {obj});
            EXPECT_EQ(v0(), 1u);
        }
        put_u32(type_of(obj) + tr::kind, 4);
        call(check, {obj});
        EXPECT_EQ(v0(), 0u);
    }
    // A living actor with bit 0x800 passes check_800. With kind 11, check_2 answers 1 even though
    // bit 0x2 is not set in kind1_flags.
    const std::uint32_t living = actor(1, 1);
    put_u32(type_of(living) + tr::kind1_flags, 0x800);
    call(game::obj_kind1_check_800, {living});
    EXPECT_EQ(v0(), 1u);
    put_u32(type_of(living) + tr::kind, 11);
    call(game::obj_kind1_check_2, {living});
    EXPECT_EQ(v0(), 1u);
}

// The kind indexes a table of answers: 0, 14 and 15 give 1, while 1, 9 and 11 give 0. A negative
// kind is compared unsigned, so -1 reads as 0xFFFFFFFF and gets the same answer as 0x7FFFFFFF,
// which is 1.
TEST_F(ObjectKindTest, KindTableFlagTestsItsRangeUnsigned) {
    const std::uint32_t obj = actor(0, 0);
    const std::pair<std::int32_t, std::uint32_t> cases[] = {{0, 1},  {1, 0},  {9, 0},          {11, 0},
                                                            {14, 1}, {15, 1}, {0x7FFFFFFF, 1}, {-1, 1}};
    for (auto [kind, expected] : cases) {
        put_u32(type_of(obj) + tr::kind, static_cast<std::uint32_t>(kind));
        call(game::obj_kind_table_flag, {obj});
        EXPECT_EQ(v0(), expected) << "kind " << kind;
    }
}

// Kinds other than 2 take the float at 0x800F9424. For kind 2, the u16 at type + 0x1C selects the
// source: 0 gives the float at 0x800F941C, and 1 gives the type's own float at +0x20.
TEST_F(ObjectKindTest, KindFloatFallsBackToTheConstantForOtherKinds) {
    put_f32(0x800F9424, 7.5f);
    put_f32(0x800F941C, 2.5f);
    const std::uint32_t obj = actor(0, 0);
    for (std::int32_t kind : {0, 12, -3}) {
        put_u32(type_of(obj) + tr::kind, static_cast<std::uint32_t>(kind));
        call(game::obj_kind_float, {obj});
        EXPECT_EQ(f0(), 7.5f);
    }
    put_u32(type_of(obj) + tr::kind, 2);
    put_f32(type_of(obj) + 0x20, 4.0f);
    call(game::obj_kind_float, {obj});
    EXPECT_EQ(f0(), 2.5f);  // selector 0
    put_u16(type_of(obj) + 0x1C, 1);
    call(game::obj_kind_float, {obj});
    EXPECT_EQ(f0(), 4.0f);
}

// util_1361 returns body_height while hit points are above zero and dead_height once they reach
// zero.
TEST_F(ObjectKindTest, HeightOfADeadActorIsItsDeadHeightAndRadiusOfKind2TakesTheWidest) {
    const std::uint32_t obj = actor(0, 1);
    put_f32(type_of(obj) + tr::body_height, 30.0f);
    put_f32(type_of(obj) + tr::dead_height, 5.0f);
    call(game::util_1361, {obj});
    EXPECT_EQ(f0(), 30.0f);
    put_u32(obj + game::object::hit_points, 0);
    call(game::util_1361, {obj});
    EXPECT_EQ(f0(), 5.0f);

    // With selector 2, the result is the widest of the three stored sizes scaled by the double at
    // 0x800F9310: 9.0 × 0.5 = 4.5. Kind 20 gives 0.
    const std::uint32_t wide = object(1, 0, 2);
    put_u16(type_of(wide) + 0x1C, 2);
    put_f32(type_of(wide) + 0x20, 3.0f);
    put_f32(type_of(wide) + 0x24, 9.0f);
    put_f32(type_of(wide) + 0x2C, 4.0f);
    put_f64(0x800F9310, 0.5);
    call(game::util_float_1362, {wide});
    EXPECT_EQ(f0(), 4.5f);
    put_u32(type_of(wide) + tr::kind, 20);
    call(game::util_float_1362, {wide});
    EXPECT_EQ(f0(), 0.0f);
}

// obj_kind_value_b steps from each object flagged flag_player, through linked_object to a large
// record, then through that record's linked_record to the next object. It stops at the first
// object without the flag. Here first leads to second and then to last, so the float at last's
// type + 0xF4 (3.0) is returned. Once last's kind is 5, the answer comes from type + 0x1C instead.
TEST_F(ObjectKindTest, KindValueFollowsPlayerLinksUntilAnUnlinkedObject) {
    namespace lr = game::large_record;
    const std::uint32_t first = actor(0, 11);
    const std::uint32_t second = actor(1, 11);
    const std::uint32_t last = actor(2, 11);
    const std::uint32_t l1 = large_record(0);
    const std::uint32_t l2 = large_record(1);
    for (auto [obj, large, linked] : {std::tuple{first, l1, second}, std::tuple{second, l2, last}}) {
        put_u32(obj + game::object::flags, game::object::flag_player);
        put_u32(obj + game::object::linked_object, large);
        put_u32(large + game::bigrec::linked_record, linked);
    }
    put_f32(type_of(first) + 0xF4, 1.0f);
    put_f32(type_of(second) + 0xF4, 2.0f);
    put_f32(type_of(last) + 0xF4, 3.0f);
    call(game::obj_kind_value_b, {first});
    EXPECT_EQ(f0(), 3.0f);
    put_u32(type_of(last) + tr::kind, 5);
    put_f32(type_of(last) + 0x1C, 8.0f);
    call(game::obj_kind_value_b, {first});
    EXPECT_EQ(f0(), 8.0f);
}

TEST_F(ObjectKindTest, KindValueStopsOnALinkCycle) {
    const std::uint32_t first = actor(0, 11);
    const std::uint32_t second = actor(1, 11);
    const std::uint32_t l1 = large_record(0);
    const std::uint32_t l2 = large_record(1);
    // Each large record points at the other object, closing a two-object loop.
    for (auto [obj, large, linked] : {std::tuple{first, l1, second}, std::tuple{second, l2, first}}) {
        put_u32(obj + game::object::flags, game::object::flag_player);
        put_u32(obj + game::object::linked_object, large);
        put_u32(large + game::bigrec::linked_record, linked);
    }
    put_f32(type_of(first) + 0xF4, 1.0f);
    put_f32(type_of(second) + 0xF4, 2.0f);
    // Five links at most, one per player record: the walk ends on the object it reached.
    call(game::obj_kind_value_b, {first});
    EXPECT_EQ(f0(), 2.0f);
    // A record linked to itself.
    put_u32(l1 + game::bigrec::linked_record, first);
    call(game::obj_kind_value_b, {first});
    EXPECT_EQ(f0(), 1.0f);
}

// With the word at 0x801659C0 set, each type_id maps to the category listed beside it. The same
// type 100 gives 13 when that word is 0, and also when flag 0x100000 is set and the float at
// +0xCF8 is 1.0.
TEST_F(ObjectKindTest, CategoryOfKindValues) {
    const std::uint32_t obj = actor(0, 1);
    put_u32(0x801659C0, 1);  // multi-player mode
    const std::pair<std::uint16_t, std::int32_t> cases[] = {
        {0, 3},   {1, 0},    {4, 1},    {6, 2},    {8, 3},    {9, 4},    {12, 5},
        {14, 6},  {16, 7},   {18, 8},   {20, 13},  {21, 3},   {100, 4},  {101, 3},
        {102, 4}, {1120, 4}, {1122, 3}, {1126, 4}, {1127, 3}, {1615, 2}, {1616, 3},
    };
    for (auto [value, expected] : cases) {
        put_u16(obj + game::object::type_id, value);
        call(game::obj_kind_category, {obj});
        EXPECT_EQ(s32_v0(), expected) << "value " << value;
    }
    put_u16(obj + game::object::type_id, 100);
    put_u32(0x801659C0, 0);
    call(game::obj_kind_category, {obj});
    EXPECT_EQ(s32_v0(), 13);
    put_u32(0x801659C0, 1);
    put_u32(obj + game::object::flags, 0x100000);
    put_f32(obj + 0xCF8, 1.0f);
    call(game::obj_kind_category, {obj});
    EXPECT_EQ(s32_v0(), 13);
}

// A class_element object does not use type_id. obj_kind_category passes its kind_id to
// scene_type_field, with 0x8013DC70 as the first argument, and maps the returned 1615 to 2, as the
// actor table does. obj_kind1_word_3c gives -1 for such an object.
TEST_F(ObjectKindTest, NonActorsAskTheSceneForTheirKindValue) {
    const std::uint32_t element = object(0, class_element, 0);
    put_u16(element + game::object::kind_id, 77);
    std::uint32_t asked = 0;
    fake(game::scene_type_field, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
        asked = vexo::arg_u32(c, 1);
        vexo::return_s32(c, 1615);
    });
    call(game::obj_kind_category, {element});
    EXPECT_EQ(asked, 77u);
    EXPECT_EQ(s32_v0(), 2);
    call(game::obj_kind1_word_3c, {element});
    EXPECT_EQ(s32_v0(), -1);
}

// obj_kind1_link34 returns the platform pointer only with mode_bits 2, and returns 0 with
// mode_bits 4 or once record_class is 0. obj_kind1_low_bits passes the value 4 through unchanged.
TEST_F(ObjectKindTest, PlatformLinkNeedsTheRidingBits) {
    const std::uint32_t obj = actor(0, 1);
    put_u32(obj + game::object::platform, 0x80401234);
    put_u32(obj + game::object::mode_bits, 4);
    call(game::obj_kind1_link34, {obj});
    EXPECT_EQ(v0(), 0u);
    call(game::obj_kind1_low_bits, {obj});
    EXPECT_EQ(v0(), 4u);
    put_u32(obj + game::object::mode_bits, 2);
    call(game::obj_kind1_link34, {obj});
    EXPECT_EQ(v0(), 0x80401234u);
    put_u8(obj + game::object::record_class, 0);
    call(game::obj_kind1_link34, {obj});
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
}  // namespace object_test
