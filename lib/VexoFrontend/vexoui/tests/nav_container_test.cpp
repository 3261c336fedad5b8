/*
 * Checks how elements are classed for directional navigation and how each navigation container's
 * candidate list is filled from the tree. root() and make() come from the shared open-context
 * fixture. The helpers here add focusable elements and containers, and collect() lays out the
 * tree, clears the root's list and collects again. Each test asserts navigation states, the
 * nearest-container lookup, or which elements land in which list when hidden, disabled or
 * non-focusable elements and subtrees are involved.
 */
#include <gtest/gtest.h>

#include <vector>

#include "open_context_fixture.hpp"

namespace vexoui {
namespace {

class NavContainerTest : public OpenContextTest {
protected:
    Element* focusable(Element* parent) {
        Element* element = make(parent);
        element->enable_focus();
        return element;
    }
    Element* container(Element* parent, NavigationType type = NavigationType::Vertical) {
        Element* element = make(parent);
        element->make_nav_container(type);
        return element;
    }
    // Rebuilds the lists from the root, as the document does before each move.
    void collect(const Element* current) {
        update_layout();
        // Only the root's own list is cleared here; lists of nested containers are left as they
        // are.
        root().nav_candidates().clear();
        root().collect_nav_candidates(root(), current);
    }
};

TEST_F(NavContainerTest, NavigationStates) {
    Element* plain = make(&root());
    Element* button = focusable(&root());
    Element* focus_none = focusable(&root());
    focus_none->set_focusable(false);
    Element* hidden = focusable(&root());
    hidden->set_visibility(Visibility::Hidden);
    Element* switched_off = focusable(&root());
    switched_off->set_enabled(false);
    Element* collapsed = make(&root());
    collapsed->hide();
    Element* inside_collapsed = focusable(collapsed);
    update_layout();

    EXPECT_EQ(plain->get_nav_state(), NavState::MayContainFocus);
    EXPECT_EQ(button->get_nav_state(), NavState::Focusable);
    EXPECT_EQ(focus_none->get_nav_state(), NavState::Unreachable) << "whatever its tab-index";
    EXPECT_EQ(hidden->get_nav_state(), NavState::Unreachable);
    EXPECT_EQ(switched_off->get_nav_state(), NavState::Unreachable);
    // hide() collapses the element, which makes it unreachable just as hidden visibility does.
    EXPECT_EQ(collapsed->get_nav_state(), NavState::Unreachable);
    EXPECT_EQ(inside_collapsed->get_nav_state(), NavState::Focusable) << "ancestors are not considered";
}

TEST_F(NavContainerTest, FindNavContainerIsTheNearestAncestorNeverItself) {
    Element* outer = container(&root());
    Element* middle = make(outer);
    Element* inner = container(middle, NavigationType::Horizontal);
    Element* leaf = make(inner);
    EXPECT_EQ(leaf->find_nav_container(), inner);
    EXPECT_EQ(inner->find_nav_container(), outer);
    // The root serves as outer's container without being made one, and the root itself has none.
    EXPECT_EQ(outer->find_nav_container(), &root());
    EXPECT_EQ(root().find_nav_container(), nullptr);
    EXPECT_EQ(inner->nav_type(), NavigationType::Horizontal);
    EXPECT_EQ(root().nav_type(), NavigationType::Vertical);
    EXPECT_EQ(outer->nav_candidates(), std::vector<Element*>{inner}) << "registered with its container when made";
}

TEST_F(NavContainerTest, CandidateListsFollowTheTree) {
    Element* first = focusable(&root());
    Element* wrapper = make(&root());
    Element* nested_button = focusable(make(wrapper));
    Element* list = container(&root(), NavigationType::Horizontal);
    Element* left = focusable(list);
    Element* right = focusable(list);
    container(&root());  // nothing focusable inside
    Element* hidden = focusable(&root());
    hidden->set_visibility(Visibility::Hidden);
    focusable(hidden);
    Element* switched_off = make(&root());
    switched_off->set_enabled(false);
    focusable(switched_off);

    collect(nullptr);
    // Each list holds only the nearest level: nested_button comes through the plain wrapper, list
    // stands in for its own children, and the empty container, the hidden element and the disabled
    // one are absent with everything under them.
    EXPECT_EQ(root().nav_candidates(), (std::vector<Element*>{first, nested_button, list}));
    EXPECT_EQ(list->nav_candidates(), (std::vector<Element*>{left, right}));
}

TEST_F(NavContainerTest, TheCurrentElementIsListedWhereverItIs) {
    Element* hidden = focusable(&root());
    hidden->set_visibility(Visibility::Hidden);
    // Passing the hidden element as current puts it in the list despite its visibility.
    collect(hidden);
    EXPECT_EQ(root().nav_candidates(), std::vector<Element*>{hidden});
}

TEST_F(NavContainerTest, ParentDisabledChildrenAreJudgedByTheirOwnFlag) {
    Element* outer = make(&root());
    Element* group = container(outer);
    Element* button = focusable(group);
    Element* own_off = focusable(group);
    own_off->set_enabled(false);
    outer->set_enabled(false);
    collect(nullptr);
    EXPECT_TRUE(root().nav_candidates().empty()) << "outer's own flag is off: skipped with its subtree";

    group->nav_candidates().clear();
    // Collecting from group itself, below the disabled outer, lists button even though is_enabled
    // reports false, because only its own flag is checked.
    group->collect_nav_candidates(*group, nullptr);
    EXPECT_FALSE(button->is_enabled());
    EXPECT_EQ(group->nav_candidates(), std::vector<Element*>{button}) << "disabled only through its parent";
}

TEST_F(NavContainerTest, AContainerOfPlainElementsListsItsFocusableDescendants) {
    // The container's children are all unreachable as candidates of their own, but its focusable
    // descendants fill its list directly.
    Element* grid = container(&root(), NavigationType::Grid);
    Element* row = make(grid);
    Element* cell = focusable(make(row));
    collect(nullptr);
    EXPECT_EQ(grid->nav_candidates(), std::vector<Element*>{cell});
    EXPECT_EQ(root().nav_candidates(), std::vector<Element*>{grid});
}

TEST_F(NavContainerTest, CollectFocusableDescendantsSkipsUnreachableSubtrees) {
    Element* holder = make(&root());
    Element* a = focusable(holder);
    Element* blocked = make(holder);
    blocked->set_focusable(false);
    focusable(blocked);
    Element* b = focusable(make(holder));
    update_layout();
    Element* target = make(&root());
    // blocked is skipped together with its focusable child, while b is found through its plain
    // parent.
    holder->collect_focusable_descendants(*target);
    EXPECT_EQ(target->nav_candidates(), (std::vector<Element*>{a, b}));
}

}  // namespace
}  // namespace vexoui
