// Masked animation choices and triggered spawns.

#include <bit>
#include <vector>

#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace ob = game::object;

// Masked list scanned by obj_scan_masked_list.
constexpr std::uint32_t list = 0x80430000;
// obj_flag_trigger reads its two trigger lists from these fixed addresses. Spawns from the first
// list draw their parameter from one range and spawns from the second from another.
constexpr std::uint32_t first_triggers = 0x8010A158;
constexpr std::uint32_t second_triggers = 0x8010A230;
// A list handed directly to obj_trigger_list.
constexpr std::uint32_t given_triggers = 0x80431000;
// Word of bits already fired, read and updated by obj_flag_trigger.
constexpr std::uint32_t flags_word = 0x80432000;

// One list entry of two words, a mask and a value. In these lists a mask of 0 ends a group or a
// trigger list, and a mask of -1 ends a choice list.
struct Masked {
    std::int32_t mask;
    std::int32_t value;
};

class AnimChoiceTest : public ObjectTest {
protected:
    // The pick returns 0 when the model has the id and -1 otherwise, counting each lookup. The
    // random draw returns `draw`.
    void SetUp() override {
        ObjectTest::SetUp();
        obj = actor(0, 1);
        // The model has the ids in `known`; the pick takes the draw mod the total.
        fake(game::obj_anim_pick, [this](std::uint8_t*, MipsContext* c) {
            ++lookups;
            const auto id = static_cast<std::int32_t>(vexo::arg_u32(c, 1));
            bool has = false;
            for (std::int32_t k : known) has = has || k == id;
            vexo::return_s32(c, has ? 0 : -1);
        });
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, draw); });
    }
    // Writes the entries as consecutive 8-byte pairs starting at `at`.
    void masked(std::uint32_t at, std::initializer_list<Masked> entries) {
        for (const Masked& e : entries) {
            put_u32(at, static_cast<std::uint32_t>(e.mask));
            put_u32(at + 4, static_cast<std::uint32_t>(e.value));
            at += 8;
        }
    }
    // The list goes in a2 and the mask in a3. The chosen value comes back signed in v0.
    std::int32_t choose(std::uint32_t mask) {
        call(game::obj_scan_masked_list, {obj, 0, list, mask});
        return s32_v0();
    }
    std::uint32_t obj = 0;
    std::vector<std::int32_t> known;
    std::int32_t draw = 0;
    int lookups = 0;
};

// In the first group, 100, 102 and 103 match mask 1, and 104 lies past the break. The model lacks
// 100, so two candidates remain. Draws 0 and 10 give 102, 11 and 19 give 103, and 20 wraps round
// to 102. For mask 2 the group offers 101 and 102, and draw 0 takes 101.
TEST_F(AnimChoiceTest, ChoosesEvenlyAmongTheFirstGroupTheModelHas) {
    masked(list, {{0x1, 100}, {0x2, 101}, {0x3, 102}, {0x1, 103}, {0, 0}, {0x1, 104}, {-1, 0}});
    known = {101, 102, 103, 104};
    // Candidates for mask 1: 102 (weights 10) and 103; the group break ends the walk.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 102}, {10, 102}, {11, 103}, {19, 103}, {20, 102}};
    for (auto [d, expected] : cases) {
        draw = d;
        EXPECT_EQ(choose(0x1), expected) << d;
    }
    draw = 0;
    EXPECT_EQ(choose(0x2), 101);
}

// The first group's only match, 100, is missing from the model, so the scan goes past the break to
// 104.
TEST_F(AnimChoiceTest, AnEmptyFirstGroupPassesToTheNext) {
    masked(list, {{0x1, 100}, {0, 0}, {0x1, 104}, {-1, 0}});
    known = {104};
    EXPECT_EQ(choose(0x1), 104);
}

// No entry matching mask 1 is in the model, so the first entry is used whatever its mask. A lookup
// of its low halfword then decides between returning the whole word and returning the halfword.
TEST_F(AnimChoiceTest, WithoutCandidatesTheFirstEntrysValueIsUsed) {
    masked(list, {{0x4, 0x00010064}, {0x1, 101}, {-1, 0}});
    known = {};
    EXPECT_EQ(choose(0x1), 0x00010064) << "the model lacks it: the full word comes back";
    known = {0x64};
    EXPECT_EQ(choose(0x1), 0x64) << "the model has it: its low halfword";
}

// With only the end entry present, its value is looked up once. When found, the halfword comes
// back sign-extended.
TEST_F(AnimChoiceTest, AListThatEndsAtOnceLooksNothingUpOnTheWay) {
    masked(list, {{-1, 0x8005}});
    known = {};
    EXPECT_EQ(choose(0xFFFF), 0x8005);
    EXPECT_EQ(lookups, 1) << "only the final check";
    known = {static_cast<std::int16_t>(0x8005)};
    EXPECT_EQ(choose(0xFFFF), static_cast<std::int16_t>(0x8005));
}

// math_rand_range returns ten times its low end plus its high end. The first list's parameter 12
// therefore comes from the 1 and 2 written at 0x800FCF80 and 0x800FCF84, the second list's 34 from
// 3 and 4, and obj_trigger_list's 56 from 5 and 6. Each spawn must come from the object at y 7,
// and its type id and parameter are logged from the stack.
class TriggerTest : public AnimChoiceTest {
protected:
    void SetUp() override {
        AnimChoiceTest::SetUp();
        put_f32(0x800FCF80, 1.0f);
        put_f32(0x800FCF84, 2.0f);
        put_f32(0x800FCF88, 3.0f);
        put_f32(0x800FCF8C, 4.0f);
        put_f32(0x800FCFAC, 5.0f);
        put_f32(0x800FCFB0, 6.0f);
        fake(game::math_rand_range, [](std::uint8_t*, MipsContext* c) {
            // The low end of the range marks which list drew it.
            vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 12) * 10.0f + vexo::fpr_f32(c, 14));
        });
        fake(game::obj_spawn_at, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), obj);
            EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 2)), 7.0f);
            spawns.push_back({vexo::stack_arg_u32(r, c, 0), std::bit_cast<float>(vexo::stack_arg_u32(r, c, 1))});
        });
        put_f32(obj + ob::position + 4, 7.0f);
        masked(first_triggers, {{0x1, 11}, {0x2, 12}, {0x3, 13}, {0, 99}, {0x1, 14}});
        masked(second_triggers, {{0x10, 21}, {0x20, 22}, {0, 0}});
    }
    // obj_flag_trigger takes the flags word, the bits to fire and one mask for each of the two
    // lists.
    void trigger(std::uint32_t bits, std::uint32_t first_mask, std::uint32_t second_mask) {
        call(game::obj_flag_trigger, {obj, flags_word, bits, first_mask, second_mask});
    }
    struct Spawn {
        std::uint32_t type_id;
        float parameter;
        bool operator==(const Spawn&) const = default;
    };
    std::vector<Spawn> spawns;
};

// Bits 0x6 fire against a word holding only 0x100. Mask 2 spawns 12 and 13 from the first list,
// mask 0x20 spawns 22 from the second, and the bits join the word. Repeating 0x6 spawns nothing,
// and so does 0xC, which shares 0x4. Then 0x8 is new and fires, but 14, which comes after the
// first list's zero mask, is not spawned.
TEST_F(TriggerTest, FlagTriggerSpawnsOncePerBit) {
    put_u32(flags_word, 0x100);
    trigger(0x6, 0x2, 0x20);
    EXPECT_EQ(spawns, (std::vector<Spawn>{{12, 12.0f}, {13, 12.0f}, {22, 34.0f}}));
    EXPECT_EQ(u32_at(flags_word), 0x106u);
    spawns.clear();
    trigger(0x6, 0x2, 0x20);
    trigger(0xC, 0x1, 0x10);
    EXPECT_TRUE(spawns.empty()) << "any overlap of bits blocks the whole call";
    EXPECT_EQ(u32_at(flags_word), 0x106u);
    trigger(0x8, 0x1, 0x10);
    EXPECT_EQ(spawns, (std::vector<Spawn>{{11, 12.0f}, {13, 12.0f}, {21, 34.0f}}));
}

// With no flags word, each call spawns every matching entry again: 31 and 32 for 0xC, then 32 for
// 0x8. A list that begins with a zero mask spawns nothing, even with 31 after it.
TEST_F(TriggerTest, TriggerListSpawnsOnEveryCallAndNothingFromAnEmptyList) {
    masked(given_triggers, {{0x4, 31}, {0x8, 32}, {0, 0}});
    call(game::obj_trigger_list, {obj, 0, 0xC, given_triggers});
    call(game::obj_trigger_list, {obj, 0, 0x8, given_triggers});
    EXPECT_EQ(spawns, (std::vector<Spawn>{{31, 56.0f}, {32, 56.0f}, {32, 56.0f}}));
    spawns.clear();
    masked(given_triggers, {{0, 0}, {0x4, 31}});
    call(game::obj_trigger_list, {obj, 0, 0xC, given_triggers});
    EXPECT_TRUE(spawns.empty());
}

// objpool_spawn receives 0x8014FCA8 and 0 in a0 and a1, then a 17-word record split across a2, a3
// and 15 stack words. The record holds the type id 500 first, the x, y and z from a1 to a3 in
// words 4 to 6, the object's floor reference in word 7, the stack parameter in word 8, and the
// 0.75 read from 0x800F9380 in word 11.
TEST_F(AnimChoiceTest, SpawnRecordTravelsByValue) {
    std::vector<std::uint32_t> words;
    fake(game::objpool_spawn, [&](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x8014FCA8u);
        EXPECT_EQ(vexo::arg_u32(c, 1), 0u);
        words = {vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
        for (unsigned i = 0; i < 15; ++i) words.push_back(vexo::stack_arg_u32(r, c, i));
    });
    put_f32(0x800F9380, 0.75f);
    put_u32(obj + ob::floor_ref, 0x80433000);
    auto bits = [](float v) { return static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(v)); };
    call(game::obj_spawn_at, {obj, bits(1.0f), bits(2.0f), bits(3.0f), 500, bits(0.5f)});
    ASSERT_EQ(words.size(), 17u);
    EXPECT_EQ(words[0], 500u);
    for (unsigned i : {1u, 2u, 3u, 10u, 12u, 14u, 15u, 16u}) EXPECT_EQ(words[i], 0u) << i;
    EXPECT_EQ(std::bit_cast<float>(words[4]), 1.0f);
    EXPECT_EQ(std::bit_cast<float>(words[5]), 2.0f);
    EXPECT_EQ(std::bit_cast<float>(words[6]), 3.0f);
    EXPECT_EQ(words[7], 0x80433000u);
    EXPECT_EQ(std::bit_cast<float>(words[8]), 0.5f);
    EXPECT_EQ(std::bit_cast<float>(words[11]), 0.75f);
}

}  // namespace
}  // namespace object_test
