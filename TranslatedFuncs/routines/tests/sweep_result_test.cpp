// The hand-over of a hit into the result record's slots, and the movement flags set from
// a hit or a floor triangle.

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {


// Fixture for the routine that copies a sweep hit into the result record at `result`; the hit is
// read from inside the query block at `query + sq::hit`, not from a separate record.
class SweepResultTest : public SweepTest {
protected:
    static constexpr std::uint32_t object = 0x80410000;
    static constexpr std::uint32_t hit = query + sq::hit;

    void SetUp() override {
        SweepTest::SetUp();
        prepare();
    }
    void prepare() {
        // Fills all 65 words (0x104 / 4) of the result record with `sentinel`, so any slot the
        // routine leaves alone still reads `sentinel` and can be told apart from a written zero.
        for (std::uint32_t at = 0; at < 0x104; at += 4) put_u32(result + at, sentinel);
        put_u32(object + game::object::floor_ref, 0x80420000);
        put_vec(hit + sh::contact, {1, 2, 3});
        put_vec(hit + sh::normal, {0, 1, 0});
        put_u32(hit + sh::surface_flags, 0x40000000);
        put_u32(hit + sh::material, 8);
        put_u32(hit + sh::element, 4);
        // Each element-data word holds 0x1000 plus its own offset, so a copied word shows where it
        // came from; for example, offset 0x6C must read back as 0x106C.
        for (std::uint32_t at = 0; at < sh::element_data_size; at += 4) put_u32(hit + sh::element_data + at, 0x1000 + at);
    }
    // Only the query address is passed, so the routine must find the hit's kind and object through
    // the query block.
    void store(std::uint32_t kind, std::uint32_t obj) {
        put_u32(hit + sh::kind, kind);
        put_u32(hit + sh::object, obj);
        call(game::sweep_result_store, {query});
    }
};

TEST_F(SweepResultTest, EachKindFillsItsSlot) {
    struct Case {
        std::uint32_t kind;
        std::uint32_t obj;
        std::uint32_t object_slot;  // R+0x00
        std::uint32_t floor_slot;   // R+0x04
        std::uint32_t element_slot; // R+0x14
        bool trigger;
        bool medium;
    };
    // Rows show which slots each hit kind fills: kinds 1, 7 and 8 fill the object slots, and only
    // kind 8 also copies the element and its data. Kind 4 with no object writes zeros, kinds 5 and
    // 6 fill the medium slots, kind 9 fills the trigger slots, and kinds 0 and 10 leave all of
    // these slots untouched.
    const Case cases[] = {
        {1, object, object, 0x80420000, 0xFFFFFFFF, false, false},
        {4, 0, 0, 0, 0xFFFFFFFF, false, false},
        {5, object, sentinel, sentinel, sentinel, false, true},
        {6, 0, sentinel, sentinel, sentinel, false, true},
        {7, object, object, 0x80420000, 0xFFFFFFFF, false, false},
        {8, object, object, 0x80420000, 4, false, false},
        {9, object, sentinel, sentinel, sentinel, true, false},
        {0, object, sentinel, sentinel, sentinel, false, false},
        {10, object, sentinel, sentinel, sentinel, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        // Resets the record to `sentinel` for every row, so values written by an earlier kind
        // cannot pass as this kind's output.
        prepare();
        store(k.kind, k.obj);
        EXPECT_EQ(u32_at(result + sr::object), k.object_slot);
        EXPECT_EQ(u32_at(result + sr::object_floor), k.floor_slot);
        EXPECT_EQ(u32_at(result + sr::element), k.element_slot);
        // Checks the contact through its y word: the hit contact is {1, 2, 3}, so a copied contact
        // reads 2.0 there.
        EXPECT_EQ(u32_at(result + sr::contact + 4), k.object_slot != sentinel ? bits(2.0f) : sentinel);
        EXPECT_EQ(u32_at(result + sr::element_data), k.kind == 8 ? 0x1000u : sentinel);
        EXPECT_EQ(u32_at(result + sr::element_data + 0x6C), k.kind == 8 ? 0x106Cu : sentinel);
        EXPECT_EQ(u32_at(result + sr::trigger_object), k.trigger ? object : sentinel);
        EXPECT_EQ(u32_at(result + sr::trigger_floor), k.trigger ? 0x80420000u : sentinel);
        EXPECT_EQ(u32_at(result + sr::trigger_contact + 8), k.trigger ? bits(3.0f) : sentinel);
        // The medium floor comes from the object's floor reference (0x80420000) when there is an
        // object; with no object, as in kind 6, the slot is written as 0.
        EXPECT_EQ(u32_at(result + sr::medium_floor), k.medium ? (k.obj != 0 ? 0x80420000u : 0u) : sentinel);
        EXPECT_EQ(u32_at(result + sr::medium_contact + 4), k.medium ? bits(2.0f) : sentinel);
        EXPECT_EQ(u32_at(result + sr::medium_material), k.medium ? 8u : sentinel);
        // No kind touches the start velocity slot.
        EXPECT_EQ(u32_at(result + sr::start_velocity), sentinel);
        // The tail is written for every kind.
        EXPECT_EQ(vec_at(result + sr::last_contact), (Vec{1, 2, 3}));
        EXPECT_EQ(vec_at(result + sr::last_normal), (Vec{0, 1, 0}));
        EXPECT_EQ(u32_at(result + sr::last_kind), k.kind);
        EXPECT_EQ(u32_at(result + sr::last_surface_flags), 0x40000000u);
    }
}

// A medium hit stored after an object hit must leave the object and its contact from the first
// store in place. Only the medium slots and the tail change.
TEST_F(SweepResultTest, AMediumHitKeepsAnEarlierObjectHit) {
    store(7, object);
    put_vec(hit + sh::contact, {4, 5, 6});
    // Moves the contact to {4, 5, 6} before the second store, so each contact slot shows which
    // store wrote it.
    store(5, 0);
    EXPECT_EQ(u32_at(result + sr::object), object);
    EXPECT_EQ(vec_at(result + sr::contact), (Vec{1, 2, 3}));
    EXPECT_EQ(vec_at(result + sr::medium_contact), (Vec{4, 5, 6}));
    EXPECT_EQ(u32_at(result + sr::last_kind), 5u);
}

class MovementFlagTest : public SweepTest {
protected:
    // These addresses only need to be distinct: `hit` is a hit record, `triangle` a floor
    // triangle, and `region` the record the faked lookup hands back.
    static constexpr std::uint32_t hit = 0x80410000;
    static constexpr std::uint32_t triangle = 0x80420000;
    static constexpr std::uint32_t region = 0x80430000;

    std::uint32_t flags() { return u32_at(query + sq::move_flags); }
    void set_flags(std::uint32_t value) { put_u32(query + sq::move_flags, value); }
};

TEST_F(MovementFlagTest, MediumFromAHitsMaterial) {
    struct Case {
        std::uint32_t before;
        std::uint32_t material;
        std::uint32_t after;
    };
    // Each row gives the flags before the call, the hit's material and the flags expected after.
    // Bits outside the checked ones, such as 0x200, must survive.
    const Case cases[] = {
        {0x1000 | 0x2000 | 0x20000, 8, 0x1000 | 0x10000},  // a toggled volume drops the ground volume first
        {0x4000 | 0x8000, 7, 0x4000 | 0x8000},
        {0x2000 | 0x10000, 8, 0x2000 | 0x10000},
        {0x4000 | 0x10000, 3, 0x4000},
        {0x38000 | 0x200, 8, 0x200},                       // no volume: only the medium bits go
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.before);
        set_flags(k.before);
        put_u32(hit + sh::material, k.material);
        call(game::move_flags_from_material, {query, hit});
        EXPECT_EQ(flags(), k.after);
    }
}

TEST_F(MovementFlagTest, WallClassFromSurfaceFlags) {
    struct Case {
        std::uint32_t surface;
        std::uint32_t after;
    };
    // Every row starts from 0xE00 | 0x1000. So each row checks that all three wall bits are
    // cleared before at most one is set, and that 0x1000 is kept. For example, surface 0xC0000000
    // must leave 0x1000 | 0x400.
    for (const Case& k : {Case{0xA0000000, 0x200}, Case{0xC0000000, 0x400}, Case{0x80000000, 0x800}, Case{0x10000000, 0}}) {
        SCOPED_TRACE(k.surface);
        set_flags(0xE00 | 0x1000);
        put_u32(hit + sh::surface_flags, k.surface);
        call(game::move_flags_from_wall, {query, hit});
        EXPECT_EQ(flags(), 0x1000 | k.after);
    }
}

TEST_F(MovementFlagTest, MediumFromTheFloorArea) {
    std::uint32_t lookups = 0;
    // Counts calls and checks the first argument. It returns the region record only for `triangle`
    // and 0 otherwise, so the row with triangle 0 exercises a lookup that finds nothing.
    fake(game::scene_rec136_get, [&](std::uint8_t*, MipsContext* c) {
        ++lookups;
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
        vexo::return_s32(c, vexo::arg_u32(c, 1) == triangle ? static_cast<std::int32_t>(region) : 0);
    });
    struct Case {
        std::uint32_t before;
        std::uint32_t tri;
        std::uint32_t region_flags;
        std::uint16_t region_bits;
        std::uint32_t after;
        std::uint32_t looked_up;
    };
    // The last row has none of the bits that lead to a lookup: it expects zero lookups and all its
    // listed bits cleared to 0.
    const Case cases[] = {
        {0x1000 | 0x2000, triangle, 0x400000, 0x80, 0x1000 | 0x8000, 1},
        {0x4000, triangle, 0, 0x80, 0x4000 | 0x10000, 1},
        {0x4000 | 0x8000, triangle, 0x3FFFFF, 0xFF7F, 0x4000, 1},
        {0x4000 | 0x10000, 0, 0x400000, 0, 0x4000, 1},
        {0x8000 | 0x10000, triangle, 0x400000, 0x80, 0, 0},  // no volume: no lookup
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.before);
        // The counter is captured by reference and shared across rows, so it must be zeroed before
        // each call.
        lookups = 0;
        set_flags(k.before);
        // The region word at +0x48 and the halfword at +0x56 are the fields whose values, per row,
        // decide the resulting medium bit.
        put_u32(region + 0x48, k.region_flags);
        put_u16(region + 0x56, k.region_bits);
        call(game::move_flags_from_region, {query, k.tri});
        EXPECT_EQ(flags(), k.after);
        EXPECT_EQ(lookups, k.looked_up);
    }
}

}  // namespace
}  // namespace routines_test
