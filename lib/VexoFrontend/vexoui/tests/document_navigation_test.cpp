#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "open_context_fixture.hpp"
#include "vexoui/engine/event.hpp"
#include "vexoui/ui_callback_queue.hpp"

namespace vexoui {
namespace {

// Arrow keys pressed in a shown document whose elements are laid out by the engine.
class DocumentNavigationTest : public OpenContextTest {
protected:
    void SetUp() override {
        OpenContextTest::SetUp();
        document().show();
        document().pull_to_front();
        drain_callbacks();
    }
    void TearDown() override {
        document().hide();
        OpenContextTest::TearDown();
    }
    Element* item(Element* parent, std::string name, float width = 100) {
        Element* element = make(parent, false, event_mask_bit(EventType::Focus));
        element->set_name(std::move(name));
        element->enable_focus();
        element->set_width(width, Unit::Px);
        element->set_height(20, Unit::Px);
        element->set_margin_bottom(10, Unit::Px);
        return element;
    }
    Element* container(Element* parent, NavigationType type) {
        Element* element = make(parent);
        element->make_nav_container(type);
        if (type == NavigationType::Horizontal || type == NavigationType::GridRow) {
            element->set_display(Display::Flex);
            element->set_flex_direction(FlexDirection::Row);
        }
        return element;
    }
    static void drain_callbacks() {
        while (take_ui_callback()) {
        }
    }
    Element* focused() { return context.get_focused_element(); }
    std::string focused_name() { return focused() != nullptr ? focused()->get_name() : "(none)"; }

    struct Move {
        Element* from;
        int key;
        Element* to;
    };
    void expect_moves(const std::vector<Move>& moves) {
        update_layout();
        for (const Move& move : moves) {
            SCOPED_TRACE(move.from->get_name() + " key " + std::to_string(move.key));
            ASSERT_TRUE(move.from->focus());
            document().context().process_key_down(move.key, 0);
            EXPECT_EQ(focused_name(), move.to->get_name());
        }
    }
};

constexpr int kUp = engine::KI_UP, kDown = engine::KI_DOWN, kLeft = engine::KI_LEFT, kRight = engine::KI_RIGHT;

TEST_F(DocumentNavigationTest, AWrappingListGoesRound) {
    Element* list = container(&root(), NavigationType::Vertical);
    list->set_nav_wrapping(true);
    Element* first = item(list, "first");
    Element* second = item(list, "second");
    Element* last = item(list, "last");
    expect_moves({{first, kDown, second}, {last, kDown, first}, {first, kUp, last}, {second, kLeft, second}});
}

// Lists that cannot move on hand the key to the containers around them; with nothing beyond, the
// key is used and the focus stays.
TEST_F(DocumentNavigationTest, LeavingAListThroughTheEnclosingContainers) {
    Element* row = container(&root(), NavigationType::Horizontal);
    Element* left = container(row, NavigationType::Vertical);
    Element* l1 = item(left, "l1");
    Element* l2 = item(left, "l2");
    Element* right = container(row, NavigationType::Vertical);
    right->set_margin_left(50, Unit::Px);
    Element* r1 = item(right, "r1");
    Element* r2 = item(right, "r2");
    Element* footer = item(&root(), "footer", 50);
    expect_moves({
        {l1, kDown, l2},
        {l2, kDown, footer},
        {r2, kDown, footer},
        {footer, kDown, footer},
        {l1, kUp, l1},
        {l1, kRight, r2},  // by edge distances r2's top lies nearest to l1's bottom
        {r1, kRight, r1},
        {footer, kUp, l2},  // the row's nearest list, entered upwards at its last entry
    });
    right->set_preferred_focus(true);
    expect_moves({{footer, kUp, r2}});
}

TEST_F(DocumentNavigationTest, EnteringARowAcrossItsAxisLandsOnThePreferredElseTheNearest) {
    Element* top = item(&root(), "top", 30);
    top->set_margin_left(305, Unit::Px);
    top->set_margin_bottom(40, Unit::Px);
    Element* row = container(&root(), NavigationType::Horizontal);
    Element* a = item(row, "a");
    Element* b = item(row, "b");
    Element* c = item(row, "c");
    Element* list = container(&root(), NavigationType::Vertical);
    list->set_margin_left(305, Unit::Px);
    Element* v1 = item(list, "v1", 30);
    item(list, "v2", 30);
    expect_moves({{top, kDown, c}, {a, kRight, b}, {c, kRight, c}, {b, kDown, v1}, {v1, kUp, c}, {c, kUp, top}});
    b->set_preferred_focus(true);
    expect_moves({{top, kDown, b}, {v1, kUp, b}});
}

TEST_F(DocumentNavigationTest, AGridKeepsTheColumnBetweenRows) {
    Element* grid = container(&root(), NavigationType::Grid);
    std::vector<std::vector<Element*>> cells;
    for (int row_length : {3, 2, 3}) {
        Element* row = container(grid, NavigationType::GridRow);
        cells.emplace_back();
        for (int column = 0; column < row_length; ++column)
            cells.back().push_back(item(row, "cell " + std::to_string(cells.size()) + "." + std::to_string(column)));
    }
    Element* footer = item(&root(), "footer", 30);
    footer->set_margin_left(305, Unit::Px);
    expect_moves({
        {cells[0][1], kDown, cells[1][1]},
        {cells[0][2], kDown, cells[1][1]},  // a shorter row: its last entry
        {cells[2][0], kUp, cells[1][0]},
        {cells[1][1], kDown, cells[2][1]},
        {cells[2][2], kDown, footer},
        {cells[0][2], kUp, cells[0][2]},
        {cells[0][0], kRight, cells[0][1]},
        {cells[0][2], kRight, cells[0][2]},
        {cells[1][0], kLeft, cells[1][0]},
        {footer, kUp, cells[2][2]},  // the last row, at the entry nearest to the footer
    });
}

// Content boxes decide: the padded box lies nearer by its border box but farther by its content.
TEST_F(DocumentNavigationTest, SpatialChoiceTakesTheSmallestGapThenTheSmallerCrossGapThenTheEarlier) {
    Element* area = container(&root(), NavigationType::Spatial);
    area->set_position(Position::Relative);
    area->set_width(600, Unit::Px);
    area->set_height(600, Unit::Px);
    auto placed = [&](std::string name, float left, float top) {
        Element* element = item(area, std::move(name), 50);
        element->set_position(Position::Absolute);
        element->set_left(left, Unit::Px);
        element->set_top(top, Unit::Px);
        element->set_height(50, Unit::Px);
        return element;
    };
    Element* origin = placed("origin", 100, 100);
    Element* padded = placed("padded", 190, 100);
    padded->set_padding_left(25, Unit::Px);
    placed("far below", 200, 400);
    Element* near_row = placed("near row", 200, 160);
    placed("near row twin", 200, 160);
    Element* overlapping = placed("overlapping", 120, 300);
    expect_moves({
        {origin, kRight, near_row},
        {near_row, kLeft, overlapping},
        {overlapping, kUp, near_row},
        {origin, kLeft, origin},
        {origin, kUp, origin},
    });
}

// Without a focused element the document leaves the key alone and hears it as a Navigate event;
// a key it used is heard as nothing.
TEST_F(DocumentNavigationTest, TheKeyIsUsedOnlyWithAFocusedElement) {
    root().add_mod_callback(context, 0x80400000u, 0);
    Element* first = item(&root(), "first");
    Element* second = item(&root(), "second");
    update_layout();

    document().context().process_key_down(kDown, 0);
    auto record = take_ui_callback();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->event.type, EventType::Navigate);
    EXPECT_EQ(focused(), nullptr);

    ASSERT_TRUE(first->focus());
    drain_callbacks();  // the document's own focus
    document().context().process_key_down(kDown, 0);
    EXPECT_EQ(focused(), second);
    document().context().process_key_down(kDown, 0);
    EXPECT_EQ(focused(), second);
    EXPECT_FALSE(take_ui_callback()) << "used keys give neither Navigate nor MenuAction";
}

// Switching off or hiding a section keeps the focus where it was, outside every list: the key is
// then left alone, as with no focused element, and does not end the program.
TEST_F(DocumentNavigationTest, AFocusOutsideTheNavigationTreeLeavesTheKeyAlone) {
    root().add_mod_callback(context, 0x80400000u, 0);
    Element* section = container(&root(), NavigationType::Vertical);
    Element* inside = item(section, "inside");
    item(section, "below");
    item(&root(), "after");
    update_layout();
    ASSERT_TRUE(inside->focus());
    document().context().process_key_down(kDown, 0);  // lists now hold "inside" and "below"
    ASSERT_EQ(focused_name(), "below");
    ASSERT_TRUE(inside->focus());
    drain_callbacks();  // the document's own focus

    section->set_enabled(false);
    EXPECT_NO_THROW(document().context().process_key_down(kDown, 0));
    const auto record = take_ui_callback();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->event.type, EventType::Navigate) << "the key went on past the document";
}

// The document records the focused element on its next update, and forgets elements before they go.
TEST_F(DocumentNavigationTest, RemembersTheFocusedAndHoveredElementsUntilTheyGo) {
    Element* first = item(&root(), "first");
    Element* second = item(&root(), "second");
    Element* plain = make(&root());
    update_layout();

    ASSERT_TRUE(first->focus());
    EXPECT_EQ(root().focused_element(), nullptr) << "recorded on the update, not before";
    context.process_updates();
    EXPECT_EQ(root().focused_element(), first);
    ASSERT_TRUE(second->focus());
    context.process_updates();
    EXPECT_EQ(root().focused_element(), second);

    EXPECT_EQ(root().note_focus_candidate(plain), NavState::MayContainFocus);
    EXPECT_EQ(root().hover_candidate(), nullptr);
    EXPECT_EQ(root().note_focus_candidate(second), NavState::Focusable);
    EXPECT_EQ(root().hover_candidate(), second);

    root().remove_child(second->resource_id(), true);
    EXPECT_EQ(root().focused_element(), nullptr);
    EXPECT_EQ(root().hover_candidate(), nullptr);
    EXPECT_EQ(root().get_name().rfind("Document #", 0), 0u);
}

}  // namespace
}  // namespace vexoui
