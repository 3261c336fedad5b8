// The controller-pak screen's creators and file-slot grid: each creator builds the screen in
// its mode with the port selector and the grid, and the grid lays out two rows of eight slots
// with ids 10-25, each holding its number and page texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "vexo/native_args.hpp"

namespace pak_screen_creators_test {
namespace {

namespace ob = game::uiobj;
namespace tp = game::uitemplate;

// The template the grid copies each slot from. SetUp gives its fields values that can be told
// apart after copying.
constexpr std::uint32_t slot_definition = 0x800F7F54;
constexpr std::uint32_t slot_handler = 0x00440620;

class PakScreenCreatorsTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        put_u32(slot_definition + tp::handler, slot_handler);
        put_u32(slot_definition + tp::style, 0x1);
        put_f32(slot_definition + tp::rel_x, 0.5f);
        put_f32(slot_definition + tp::rel_y, 0.25f);
        // Distinct values, so each expectation shows which one the grid read: 0.125 comes back as
        // the x of every slot after a row's first, 0.375 as the y of slot 8, and 0.1 and 0.2 as
        // every slot's width and height.
        put_f32(0x800F7FAC, 0.125f);
        put_f32(0x800F7FA8, 0.375f);
        put_f32(0x800F7FB0, 0.1f);
        put_f32(0x800F7FB4, 0.2f);
    }
    // Returns the first object in `objs` whose id matches, or 0 when none does, so a missing child
    // fails the ASSERT_NE checks below.
    std::uint32_t with_id(const std::vector<std::uint32_t>& objs, std::uint32_t id) {
        for (std::uint32_t o : objs)
            if (field(o, ob::id) == id) return o;
        return 0;
    }
};

TEST_F(PakScreenCreatorsTest, TheGridHasTwoRowsOfEightSlotsWithTheirTexts) {
    const std::uint32_t list = make(26);
    call(game::pak_build_slot_grid, {list});
    const std::vector<std::uint32_t> slots = children(list);
    ASSERT_EQ(slots.size(), 16u);
    for (std::uint32_t i = 0; i < 16; ++i) {
        const std::uint32_t s = slots[i];
        // Slots 0 and 8 start the two rows. They keep the template's x and get a different style
        // from the seven slots after them.
        const bool row_start = i % 8 == 0;
        EXPECT_EQ(field(s, ob::id), 10 + i);
        EXPECT_EQ(field(s, ob::handler), slot_handler);
        EXPECT_EQ(field(s, ob::style), row_start ? 0x11u : 0xA1u) << i;
        EXPECT_EQ(f32_at(s + ob::rel_x), row_start ? 0.5f : 0.125f) << i;
        // Only slot 8, the start of the second row, gets 0.375; every other slot keeps the
        // template's 0.25.
        EXPECT_EQ(f32_at(s + ob::rel_y), i == 8 ? 0.375f : 0.25f) << i;
        EXPECT_EQ(f32_at(s + ob::rel_w), 0.1f);
        EXPECT_EQ(f32_at(s + ob::rel_h), 0.2f);
        // Each slot holds a number child with id 28 and a pages child with id 27.
        const std::uint32_t number = with_id(children(s), 28);
        const std::uint32_t pages = with_id(children(s), 27);
        ASSERT_NE(number, 0u);
        ASSERT_NE(pages, 0u);
        EXPECT_EQ(field(number, ob::handler), 0x00441F70u);
        EXPECT_EQ(field(pages, ob::handler), 0x00442040u);
        EXPECT_EQ(f32_at(number + ob::rel_y), 0.2f);
        EXPECT_EQ(f32_at(pages + ob::rel_y), 0.6f);
        EXPECT_EQ(field(pages, ob::text_style), 6u);
        EXPECT_EQ(field(pages, ob::style) & 0x2, 0x2u);
        // Each slot is sent a message of kind 1 whose parameter is its own index, 0 to 15.
        EXPECT_NE(std::find(messages.begin(), messages.end(), object_tree_fixture::Message{s, 1, i, 0}), messages.end())
            << "slot " << i << " is created with its index";
    }
}

TEST_F(PakScreenCreatorsTest, EachCreatorBuildsTheScreenInItsMode) {
    struct Created {
        std::uint32_t definitions, count, mode;
    };
    std::vector<Created> created;
    std::vector<std::uint32_t> selectors;
    std::uint32_t screen = 0, list = 0;
    // Records each create call and returns a screen whose children are an id-3 object and an id-26
    // list, which the creator then fills.
    fake(game::ui_obj_create, [&](std::uint8_t*, MipsContext* c) {
        created.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
        screen = make(1);
        attach(screen, make(3));
        list = attach(screen, make(26));
        vexo::return_s32(c, static_cast<std::int32_t>(screen));
    });
    fake(game::ui_add_port_selector, [&](std::uint8_t*, MipsContext* c) {
        // The port selector must be attached to the id-3 child of the screen.
        EXPECT_EQ(field(vexo::arg_u32(c, 0), ob::id), 3u);
        selectors.push_back(vexo::arg_u32(c, 1));
    });
    const std::pair<MipsFunction, std::uint32_t> creators[] = {{game::pak_screen_create_check, 3},
                                                               {game::pak_screen_create_manage, 4},
                                                               {game::pak_screen_create_load, 1},
                                                               {game::pak_screen_create_delete, 2}};
    for (const auto& [creator, mode] : creators) {
        created.clear();
        call(creator);
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0].definitions, 0x00440A68u);
        EXPECT_EQ(created[0].count, 18u);
        EXPECT_EQ(created[0].mode, mode);
        EXPECT_EQ(v0(), screen);
        EXPECT_EQ(children(list).size(), 17u) << "the sixteen slots and the brackets";
        EXPECT_NE(field(screen, ob::cursor), 0u);
        // The list's cursor is set to its last child, the one added after the sixteen slots.
        EXPECT_EQ(field(list, ob::cursor), children(list).back());
    }
    // All four creators pass 6 to the port selector.
    EXPECT_EQ(selectors, (std::vector<std::uint32_t>{6, 6, 6, 6}));
}

}  // namespace
}  // namespace pak_screen_creators_test
