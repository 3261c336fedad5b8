// Effect elements between an owner's free list and its list in use.

#include "../../core/list_records.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace il = game::intrusive_list;

// The owner holds its in-use list at +0 and its free list at +0x14. Elements are 0x40 bytes apart,
// and initial_value is the float the tests expect at +0x18 after each start.
constexpr std::uint32_t owner = 0x80420000;
constexpr std::uint32_t elements = 0x80421000;
constexpr std::uint32_t element_size = 0x40;
constexpr std::uint32_t initial_value = 0x800F9E54;

class EffectElementTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        put_f32(initial_value, 0.75f);
        // Both lists are initialised with (0, 4), and the free list gets two elements, so the
        // third start finds it empty.
        call(game::list_init, {owner, 0, 4});
        call(game::list_init, {owner + 0x14, 0, 4});
        for (std::uint32_t i = 0; i < 2; ++i) call(game::list_push_back, {owner + 0x14, element(i)});
    }
    static std::uint32_t element(std::uint32_t i) { return elements + element_size * i; }
    // Returns v0: the started element, or 0 when none was free.
    std::uint32_t start(std::uint32_t source) {
        call(game::fx_element_start, {owner, source});
        return v0();
    }
};

// A start moves the free head to the in-use head. It stores the source at +0x08, sets +0x16 to 1
// and loads +0x18 from initial_value.
TEST_F(EffectElementTest, StartTakesTheFreeHeadAndReleaseGivesItBack) {
    const std::uint32_t e = start(0x80430000);
    ASSERT_EQ(e, element(0));
    EXPECT_EQ(u32_at(owner + il::head), e);
    EXPECT_EQ(u32_at(owner + 0x14 + il::head), element(1));
    EXPECT_EQ(u32_at(e + 0x08), 0x80430000u);
    EXPECT_EQ(u16_at(e + 0x16), 1u);
    EXPECT_EQ(f32_at(e + 0x18), 0.75f);

    put_f32(e + 0x18, 3.0f);
    put_u8(e + 0x1C, 9);
    // Release clears +0x16 and puts the element back at the free head, leaving the in-use count at
    // 0.
    call(game::fx_element_release, {owner, e});
    EXPECT_EQ(u16_at(e + 0x16), 0u);
    EXPECT_EQ(u32_at(owner + il::count), 0u);
    EXPECT_EQ(u32_at(owner + 0x14 + il::head), e);
    EXPECT_EQ(f32_at(e + 0x18), 3.0f);  // released elements keep their fields

    // Starting the element again resets +0x18 to the initial value and +0x1C to 0.
    EXPECT_EQ(start(0x80430100), e);
    EXPECT_EQ(f32_at(e + 0x18), 0.75f);
    EXPECT_EQ(u8_at(e + 0x1C), 0u);
}

TEST_F(EffectElementTest, AnEmptyFreeListGivesZeroAndChangesNothing) {
    start(1);
    start(2);
    const std::uint32_t in_use_head = u32_at(owner + il::head);
    // The third start returns 0 and leaves the in-use head and count of 2 as they were.
    EXPECT_EQ(start(3), 0u);
    EXPECT_EQ(u32_at(owner + il::head), in_use_head);
    EXPECT_EQ(u32_at(owner + il::count), 2u);
}

TEST_F(EffectElementTest, IndexedStartUsesTheWorldElementTableEntry) {
    // The fake returns 0x80440000 + 16 × index, so index 3 gives 0x80440030, which the start
    // stores as the element's source at +0x08.
    fake(game::scene_block_a0_elem, [](std::uint8_t*, MipsContext* c) {
        vexo::return_s32(c, static_cast<std::int32_t>(0x80440000 + 16 * vexo::arg_u32(c, 1)));
    });
    call(game::fx_element_start_indexed, {owner, 3});
    EXPECT_EQ(u32_at(v0() + 0x08), 0x80440030u);
}

}  // namespace
}  // namespace object_test
