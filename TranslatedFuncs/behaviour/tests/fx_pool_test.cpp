// The effect system the tests build: the pool as a scene leaves it, the game allocator's
// order and recycling, and definitions that the game's own lookups find.

#include <gtest/gtest.h>

#include "fx_fixture.hpp"

namespace behaviour_test {
namespace {

namespace il = game::intrusive_list;

class FxPoolTest : public FxFixture {};

TEST_F(FxPoolTest, FreshPoolHoldsEverySlotInOrderAndNothingElse) {
    const std::vector<std::uint32_t> free = list_elements(system + fxs::free_list);
    ASSERT_EQ(free.size(), fxs::slot_count);
    for (std::uint32_t i = 0; i < fxs::slot_count; ++i) {
        EXPECT_EQ(free[i], slot(i));
        // Every free slot is already marked as an element with the shared type record.
        EXPECT_EQ(u8_at(slot(i) + el::kind), el::kind_element);
        EXPECT_EQ(u32_at(slot(i) + el::type_record), fxg::element_type_record);
    }
    EXPECT_TRUE(list_elements(system + fxs::draw_list).empty());
    for (std::uint32_t k = 0; k < fxs::active_list_count; ++k) EXPECT_TRUE(active_elements(k).empty());
    // A quarter turn about X takes the Y axis to Z.
    EXPECT_NEAR(f32_at(fxg::flat_matrix + 16 + 8), 1.0f, 1e-6f);
    EXPECT_NEAR(f32_at(fxg::flat_matrix + 16 + 4), 0.0f, 1e-6f);
}

TEST_F(FxPoolTest, AllocatorPushesNewestFirstAndRecyclesOnlyUnprotectedTails) {
    restore_fakes();  // the game's allocator, not the fixture's
    std::vector<std::uint32_t> ended;
    // Only the end of a recycled element is faked and logged.
    fake(game::fx_element_finish, [&](std::uint8_t*, MipsContext* c) { ended.push_back(vexo::arg_u32(c, 0)); });
    call(game::fx_element_alloc, {system, 1});
    const std::uint32_t first = v0();
    call(game::fx_element_alloc, {system, 1});
    EXPECT_EQ(first, slot(0));
    EXPECT_EQ(active_elements(1), (std::vector<std::uint32_t>{slot(1), slot(0)}));
    EXPECT_EQ(u32_at(first + el::active_list), active_list(1));
    // A newly taken element starts with only el::flag_reactions set.
    EXPECT_EQ(u32_at(first + el::flags), el::flag_reactions);

    fill_pool(0, 5);  // the rest, all protected
    // Every other slot now sits on list 0 under a protected id. A class-0 request looks only at
    // list 0, so it gets nothing.
    call(game::fx_element_alloc, {system, 0});
    EXPECT_EQ(v0(), 0u) << "list 1 is not looked at for a request of list 0";
    EXPECT_TRUE(ended.empty());
    // Id 7 makes slot(0), the oldest element of list 1, recyclable.
    put_u16(slot(0) + el::effect_id, 7);
    call(game::fx_element_alloc, {system, 1});
    EXPECT_EQ(v0(), slot(0)) << "the unprotected oldest element of list 1 is recycled";
    EXPECT_EQ(ended, (std::vector<std::uint32_t>{slot(0)}));
    EXPECT_EQ(active_elements(1).front(), slot(0)) << "and comes back as the newest";
}

TEST_F(FxPoolTest, DefinitionsAreFoundByTheGameLookups) {
    FxDefinition a;
    a.id = 10;
    FxDefinition b;
    b.id = 20;
    b.params.lifetime = 77;
    // b is installed twice, which gives three entries and three ids.
    install_definitions({a, b, b});
    const std::uint32_t block = u32_at(system + fxs::definitions);
    call(game::chunk_ptr, {block, game::effect::definitions::ids_chunk});
    const std::uint32_t ids = v0();
    EXPECT_EQ(u32_at(ids + game::effect::definitions::id_count), 3u);
    call(game::chunk_ptr, {block, game::effect::definitions::entries_chunk});
    // Entries lie one after another from first_entry, so entry 1 sits one entry size past the
    // start.
    EXPECT_EQ(v0() + game::effect::definitions::first_entry + game::effect::entry::size, entry_address(1));
    const std::uint32_t params = u32_at(entry_address(2) + game::effect::entry::parameters);
    EXPECT_EQ(u16_at(params + game::effect::params::lifetime), 77u);
    // first_id + 8 holds 20, an id of b.
    EXPECT_EQ(u32_at(ids + game::effect::definitions::first_id + 8), 20u);
}

}  // namespace
}  // namespace behaviour_test
