// Type descriptors and the creation hook, the large record's two objects among them; the kind
// test per kind; and the small routines of the object record.

#include <string>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;

// Tests the per-kind descriptor lookup, the creation hook that runs a descriptor's routine, the
// kind predicate, and several small record routines. SetUp points the object at a type record
// whose first word is its kind. It fills a sixteen-entry table of descriptor pointers, each
// descriptor's second word being a routine that logs a name. It also registers a block of large
// records whose embedded objects get a separate descriptor. Each logging routine checks that it
// receives the object and the object plus 0x180. create() runs the hook once and returns the names
// it logged.
constexpr std::uint32_t kinds_obj = 0x80400000;
constexpr std::uint32_t kinds_type = 0x80401000;
constexpr std::uint32_t kinds_table = 0x80102BB0;
constexpr std::uint32_t kinds_large = 0x80410000;
// This is the descriptor for the object at +0x368 inside each large record; SetUp sets its routine
// word.
constexpr std::uint32_t kinds_own_descriptor = 0x8010AEF4;

class ObjectTypeRoutinesTest : public SweepTest {
protected:
    void SetUp() override {
        SweepTest::SetUp();
        put_u32(kinds_obj + ob::type_record, kinds_type);
        // Descriptors: kind k's at 0x80420000 + 16k, with routine 0x80001000 + 16k.
        for (std::uint32_t k = 0; k < 16; ++k) {
            // Table slot k points at descriptor 0x80420000 + 16k, so kind 5 resolves to
            // 0x80420050.
            put_u32(kinds_table + 4 * k, 0x80420000 + 16 * k);
            put_u32(0x80420000 + 16 * k + 4, 0x80001000 + 16 * k);
            fake_at(0x80001000 + 16 * k, hook("kind " + std::to_string(k)));
        }
        put_u32(kinds_own_descriptor + 4, 0x80002000);
        fake_at(0x80002000, hook("own object"));
        // Two large records.
        put_u32(0x80164774, kinds_large);
        // Lowering this count shrinks the range the hook treats as large records, as the last step
        // of the large-record test shows.
        put_u32(0x8016478C, 2);
    }

    // Builds a logging routine that also checks its second argument is the first argument plus
    // 0x180.
    testkit::Fake hook(std::string name) {
        return [this, name](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), vexo::arg_u32(c, 0) + 0x180);
            created.push_back(name);
        };
    }

    std::vector<std::string> create(std::uint32_t obj) {
        // Clearing first keeps each create() result to the names from this call only.
        created.clear();
        call(game::obj_created_hook, {obj});
        return created;
    }

    std::vector<std::string> created;
};

TEST_F(ObjectTypeRoutinesTest, CreationRunsTheDescriptorOfTheKindAndCountsCreations) {
    using Names = std::vector<std::string>;
    // Kind 5 selects slot 5, so the hook logs "kind 5" and the lookup returns descriptor
    // 0x80420050.
    put_u32(kinds_type, 5);
    EXPECT_EQ(create(kinds_obj), Names{"kind 5"});
    call(game::obj_type_descriptor, {kinds_obj});
    EXPECT_EQ(v0(), 0x80420050u);
    // Kinds 16 and 0xFFFFFFFF fall outside the sixteen slots: no descriptor and no routine. With
    // flag_count_entries set, the count byte starts at 255 and reads 0 afterwards, because the
    // one-byte count wraps.
    for (const std::uint32_t kind : {16u, 0xFFFFFFFFu}) {
        put_u32(kinds_type, kind);
        put_u32(kinds_obj + ob::flags, ob::flag_count_entries);
        put_u8(kinds_obj + ob::creation_count, 255);
        EXPECT_TRUE(create(kinds_obj).empty());
        EXPECT_EQ(u8_at(kinds_obj + ob::creation_count), 0u);
        call(game::obj_type_descriptor, {kinds_obj});
        EXPECT_EQ(v0(), 0u);
    }
    // No count without the flag; no routine for a descriptor without one or no descriptor.
    put_u32(kinds_type, 3);
    put_u32(kinds_obj + ob::flags, 0);
    // Clearing kind 3's routine word leaves it a descriptor with nothing to run.
    put_u32(0x80420030 + 4, 0);
    EXPECT_TRUE(create(kinds_obj).empty());
    EXPECT_EQ(u8_at(kinds_obj + ob::creation_count), 0u);
    // Clearing table slot 3 leaves kind 3 with no descriptor at all.
    put_u32(kinds_table + 4 * 3, 0);
    EXPECT_TRUE(create(kinds_obj).empty());
}

TEST_F(ObjectTypeRoutinesTest, TheTwoObjectsOfALargeRecordHaveTheirOwnDescriptors) {
    using Names = std::vector<std::string>;
    // The second large record starts 0x15F8 bytes after the first; each holds one object at its
    // start and one at +0x368.
    const std::uint32_t second = kinds_large + 0x15F8;
    for (const std::uint32_t obj : {kinds_large, kinds_large + 0x368, second, second + 0x368, 0x80430000u})
        put_u32(obj + ob::type_record, kinds_type);
    put_u32(kinds_type, 11);
    // The object at a large record's start runs no routine. The one at +0x368 runs the shared
    // descriptor's routine instead of kind 11's. An address outside the records gets kind 11's.
    EXPECT_TRUE(create(kinds_large).empty());
    EXPECT_EQ(create(kinds_large + 0x368), Names{"own object"});
    EXPECT_TRUE(create(second).empty());
    EXPECT_EQ(create(second + 0x368), Names{"own object"});
    EXPECT_EQ(create(0x80430000), Names{"kind 11"});
    call(game::obj_type_descriptor, {second + 0x368});
    EXPECT_EQ(v0(), kinds_own_descriptor);
    // Past the count the records are not large records.
    put_u32(0x8016478C, 1);
    // With the count at 1 the second record is no longer recognised, so its +0x368 object falls
    // back to kind 11.
    EXPECT_EQ(create(second + 0x368), Names{"kind 11"});
}

TEST_F(ObjectTypeRoutinesTest, TheKindTest) {
    constexpr std::uint32_t entry = 0x80440000;
    constexpr std::uint32_t host = 0x80450000;
    struct Case {
        const char* name;
        std::int32_t kind;
        std::uint8_t record_class;
        std::uint32_t flags, type_flags, entry_word, word_320, mode, life;
        std::uint32_t answer;
    };
    // Rows differ in one field to show what decides. Kind 0 follows type-flag bit 0x2 and answers
    // 2, while kind 12 follows bit 0x1. Kind 1 needs class 1, flag 0x2000, a nonzero word_320 and
    // entry bit 0x10000 clear. Kinds 2, 4 and 7 answer flags & 0x10000 under class 1. Kinds 3, 9,
    // 13 and -1 answer 0 even with everything set, and kind 8 answers 1 with nothing set.
    const Case cases[] = {
        {"kind 0", 0, 1, 0, 0xFF, 0, 0, 0, 0, 2},
        {"kind 0 no", 0, 1, 0, 0xFD, 0, 0, 0, 0, 0},
        {"kind 1", 1, 1, 0x2000, 0, 0, 1, 0, 0, 1},
        {"kind 1 no word", 1, 1, 0x2000, 0, 0, 0, 0, 0, 0},
        {"kind 1 excluded", 1, 1, 0x2000, 0, 0x10000, 1, 0, 0, 0},
        {"kind 1 not drawn", 1, 1, 0, 0, 0, 1, 0, 0, 0},
        {"kind 1 other class", 1, 2, 0x2000, 0, 0, 1, 0, 0, 0},
        {"kind 2", 2, 1, 0x10000, 0, 0, 0, 0, 0, 0x10000},
        {"kind 2 other class", 2, 3, 0x10000, 0, 0, 0, 0, 0, 0},
        {"kind 3", 3, 1, 0xFFFFFFFF, 0xFF, 0, 1, 0, 0, 0},
        {"kind 8", 8, 0, 0, 0, 0, 0, 0, 0, 1},
        {"kind 9", 9, 1, 0xFFFFFFFF, 0xFF, 0, 1, 0, 0, 0},
        {"kind 11 mode 0", 11, 1, 0x300000, 0, 0, 0, 0, 0, 1},
        {"kind 11 other class", 11, 2, 0x300000, 0, 0, 0, 1, 0, 1},
        {"kind 11 free", 11, 1, 0, 0, 0, 0, 1, 0, 1},
        {"kind 11 host alive", 11, 1, 0x100000, 0, 0, 0, 1, 1, 1},
        {"kind 11 host dead", 11, 1, 0x100000, 0, 0, 0, 1, 0, 0},
        {"kind 12", 12, 1, 0, 0xFF, 0, 0, 0, 0, 1},
        {"kind 12 no", 12, 1, 0, 0xFE, 0, 0, 0, 0, 0},
        {"kind 13", 13, 1, 0xFFFFFFFF, 0xFF, 0, 1, 0, 0, 0},
        {"kind -1", -1, 1, 0xFFFFFFFF, 0xFF, 0, 1, 0, 0, 0},
        {"kind 4", 4, 1, 0x12000, 0, 0, 0, 0, 0, 0x10000},
        {"kind 5 not drawn", 5, 1, 0x10000, 0, 0, 0, 0, 0, 0},
        {"kind 7", 7, 1, 0x12000, 0, 0, 0, 0, 0, 0x10000},
        {"kind 10 other class", 10, 0, 0x12000, 0, 0, 0, 0, 0, 0},
    };
    // The entry record and host stay fixed. Each row rewrites every other input, so no row
    // inherits state from the one before.
    put_u32(kinds_obj + ob::current_entry, entry);
    put_u32(kinds_obj + ob::linked_object, host);
    for (const Case& k : cases) {
        put_u32(kinds_type, static_cast<std::uint32_t>(k.kind));
        put_u8(kinds_obj, k.record_class);
        put_u32(kinds_obj + ob::flags, k.flags);
        put_u32(kinds_type + 0x18, k.type_flags);
        put_u32(entry + 0x1C, k.entry_word);
        put_u32(kinds_obj + ob::word_320, k.word_320);
        // Kind 11 answers 1 in mode 0, for another class, or without flag 0x100000. With that flag
        // set in mode 1 it answers the host's word at +0x6E8.
        put_u32(0x801659C0, k.mode);
        put_u32(host + 0x6E8, k.life);
        call(game::obj_kind_predicate, {kinds_obj});
        EXPECT_EQ(v0(), k.answer) << k.name;
    }
    // A kind-1 actor without an entry record is a no.
    put_u32(kinds_type, 1);
    put_u8(kinds_obj, 1);
    put_u32(kinds_obj + ob::flags, 0x2000);
    put_u32(kinds_obj + ob::word_320, 1);
    // Everything else matches the passing kind-1 row, so the null entry pointer alone turns the
    // answer to 0.
    put_u32(kinds_obj + ob::current_entry, 0);
    call(game::obj_kind_predicate, {kinds_obj});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(ObjectTypeRoutinesTest, TheSmallRoutinesOfTheRecord) {
    put_u32(kinds_obj + ob::flags, 0xFFFFFFFF);
    put_f32(kinds_obj + ob::anim_time, 5.0f);
    put_u8(kinds_obj + 0x122, 7);
    // The expected result clears flag 0x400 and returns the new flags 0xFFFFFBFF, zeroes anim_time
    // and byte 0x122, and sets byte 0x123 to 1.
    call(game::obj_clear_118, {kinds_obj});
    EXPECT_EQ(v0(), 0xFFFFFBFFu);
    EXPECT_EQ(u32_at(kinds_obj + ob::flags), 0xFFFFFBFFu);
    EXPECT_EQ(f32_at(kinds_obj + ob::anim_time), 0.0f);
    EXPECT_EQ(u8_at(kinds_obj + 0x122), 0u);
    EXPECT_EQ(u8_at(kinds_obj + 0x123), 1u);

    for (const std::uint32_t at : {0xB4u, 0xB8u, 0xC0u, 0xC4u}) put_u32(kinds_obj + at, sentinel + at);
    // The word at 0xB4 moves to 0xB8 and 0xB4, 0xC0 and 0xC4 become 0. The returned 0xFFFFF9FF
    // shows 0x200 cleared on top of the 0x400 already cleared above.
    call(game::obj_clear_b4, {kinds_obj});
    EXPECT_EQ(v0(), 0xFFFFF9FFu);
    EXPECT_EQ(u32_at(kinds_obj + 0xB8), sentinel + 0xB4);
    for (const std::uint32_t at : {0xB4u, 0xC0u, 0xC4u}) EXPECT_EQ(u32_at(kinds_obj + at), 0u);

    put_u32(kinds_obj + 0x360, 0xF0);
    // Argument 5 ORs 0x2 into the word (0xF0 becomes 0xF2), and argument 0 clears it back to 0xF0.
    call(game::obj_set_bit_360, {kinds_obj, 5});
    EXPECT_EQ(v0(), 0xF2u);
    call(game::obj_set_bit_360, {kinds_obj, 0});
    EXPECT_EQ(u32_at(kinds_obj + 0x360), 0xF0u);

    put_f32(0x800F91E8, 2.5f);
    // Returns the float stored at 0x800F91E8 in f0.
    call(game::s0_float_91e8);
    EXPECT_EQ(f0(), 2.5f);
    // The four empty routines are only called, to show they return.
    for (const MipsFunction nop : {game::s0_nop_a, game::s0_nop_b, game::s0_nop_c, game::s0_nop_d}) call(nop);

    std::vector<std::uint32_t> updated;
    fake(game::brain_update, [&](std::uint8_t*, MipsContext* c) {
        updated = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)};
    });
    call(game::obj_update_sub180, {kinds_obj});
    // The update is handed the object and the object plus 0x180.
    EXPECT_EQ(updated, (std::vector<std::uint32_t>{kinds_obj, kinds_obj + 0x180}));
}

TEST_F(ObjectTypeRoutinesTest, PerTypeRoutineWarpsAndWorldBox) {
    constexpr std::uint32_t box = 0x80460000;
    std::vector<std::string> steps;
    // The routine pointer in the record runs first, receives the +0x180 address and writes a point
    // at 0xA4.
    put_u32(kinds_obj + ob::matrix_routine, 0x80003000);
    fake_at(0x80003000, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), kinds_obj + 0x180);
        steps.push_back("matrix");
        put_vec(kinds_obj + 0xA4, {1, 2, 3});
    });
    // This step writes x + 10 back to the vector it is given. The point at 0xA4 going from 1 to 11
    // shows it ran on that point after the matrix routine.
    fake(game::list_call_each, [&](std::uint8_t*, MipsContext* c) {
        steps.push_back("warps");
        put_vec(vexo::arg_u32(c, 0), {std::bit_cast<float>(vexo::arg_u32(c, 1)) + 10, std::bit_cast<float>(vexo::arg_u32(c, 2)),
                                      std::bit_cast<float>(vexo::arg_u32(c, 3))});
    });
    fake(game::gfx_box_transform, [&](std::uint8_t*, MipsContext* c) {
        // The box transform takes the object plus 0x74, the caller's box and the object plus 0xFC.
        EXPECT_EQ(vexo::arg_u32(c, 0), kinds_obj + 0x74);
        EXPECT_EQ(vexo::arg_u32(c, 1), box);
        EXPECT_EQ(vexo::arg_u32(c, 2), kinds_obj + 0xFC);
        steps.push_back("box");
    });
    call(game::obj_run_routine_2d4, {kinds_obj, box});
    EXPECT_EQ(steps, (std::vector<std::string>{"matrix", "warps", "box"}));
    EXPECT_EQ(vec_at(kinds_obj + 0xA4), (Vec{11, 2, 3}));
    steps.clear();
    // Word 0x180 set to 0x100000 skips the list step, while the matrix routine and the box
    // transform still run, leaving 0xA4 at (1, 2, 3).
    put_u32(kinds_obj + 0x180, 0x100000);
    call(game::obj_run_routine_2d4, {kinds_obj, box});
    EXPECT_EQ(steps, (std::vector<std::string>{"matrix", "box"}));
    EXPECT_EQ(vec_at(kinds_obj + 0xA4), (Vec{1, 2, 3}));
}

}  // namespace
}  // namespace routines_test
