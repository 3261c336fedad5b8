/*
 * Checks how Element mirrors itself onto its engine node: ids and id texts, default properties,
 * queued text, child lists, state styles, enablement and focus. Most tests build elements through
 * the OpenContextTest fixture's make() and context.create_element(), then read the engine node
 * back. Text reaches the engine only after context.process_updates(), and focus only works after
 * the document is shown and layout is updated. Small Element subclasses record received events,
 * return a fixed input value, count destructions, or rename the type.
 */
#include "vexoui/element.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "open_context_fixture.hpp"
#include "vexoui/engine/element.hpp"

namespace vexoui {
namespace {

using engine::PropertyId;

// One bit per event type; passed as the constructor mask, it decides which events reach
// handle_event, so an element built with mask 0 hears no Enable events.
constexpr std::uint32_t kEnableMask = 1u << static_cast<std::uint32_t>(EventType::Enable);

// Records the events its own handler receives.
class ElementRecordingElement : public Element {
public:
    ElementRecordingElement(ResourceId id, Element* parent, std::uint32_t mask) : Element(id, parent, mask, "div", false) {}
    void handle_event(const Event& event) override { events.push_back(event); }
    std::vector<Event> events;
};

// Parentless element whose get_input_value returns the stored value, so the u32 and float
// conversions can be checked one variant at a time.
class ValueElement : public Element {
public:
    ValueElement(ResourceId id, ElementValue value) : Element(id, nullptr, 0, "div", false), value(value) {}
    ElementValue get_input_value() const override { return value; }
    ElementValue value;
};

// Adds one to the shared counter when destroyed, so a test can count how many elements a clear
// actually freed.
class CountedElement : public Element {
public:
    CountedElement(ResourceId id, Element* parent, int* destroyed)
        : Element(id, parent, 0, "div", false), destroyed(destroyed) {}
    ~CountedElement() override { ++*destroyed; }
    int* destroyed;
};

// Overriding the type name changes the prefix of the id text, giving "ImageView-…" where a plain
// element gets "Element-…".
class ImageView : public Element {
public:
    ImageView(ResourceId id, Element* parent) : Element(id, parent, 0, "img", false) {}
    std::string_view get_type_name() const override { return "ImageView"; }
};

using ElementTest = OpenContextTest;

// A newline becomes a br tag and the quote, ampersand and angle brackets become entities; other
// bytes, such as the two-byte UTF-8 sequence, pass through unchanged.
TEST(ElementText, EscapesMarkupCharactersAndKeepsEveryOtherByte) {
    EXPECT_EQ(escape_text("\n\"&<>"), "<br/>&quot;&amp;&lt;&gt;");
    EXPECT_EQ(escape_text("a\nb \xC3\xA9<c"), "a<br/>b \xC3\xA9&lt;c");
}

TEST_F(ElementTest, ResourceIdsAndIdTexts) {
    Element* first = make(&root());
    ImageView* image = context.create_element<ImageView>(&root());
    // Ids are handed out one after another within a context, so the second element's id is the
    // first plus one.
    EXPECT_EQ(first->resource_id().id, 1074790401u);
    EXPECT_EQ(image->resource_id().id, 1074790402u);
    EXPECT_EQ(first->rml_element()->id(), "Element-1074790401");
    EXPECT_EQ(image->get_id(), "ImageView-1074790402");
    EXPECT_EQ(image->rml_element()->tag(), "img");

    Style style(ResourceId{1});
    style.set_nav(NavDirection::Down, *image);
    // A nav target is written as "#" followed by the target's id text.
    EXPECT_EQ(style.properties().at(PropertyId::NavDown).text, "#ImageView-1074790402");
}

TEST_F(ElementTest, CreatedElementsAreBlockBorderBoxAndSetPropertiesOnTheEngineElement) {
    Element* element = make(&root());
    EXPECT_TRUE(element->is_element());
    // The wrapper's parent is root, yet the engine node hangs straight under the document.
    EXPECT_EQ(element->rml_element()->parent(), &document());
    EXPECT_EQ(element->parent(), &root());
    EXPECT_EQ(root().children(), std::vector<Element*>{element});
    EXPECT_EQ(element->rml_element()->get_local_property(PropertyId::Display)->keyword, engine::kw::Block);
    EXPECT_EQ(element->rml_element()->get_local_property(PropertyId::BoxSizing)->keyword, engine::kw::BorderBox);

    element->set_width(40, Unit::Percent);
    EXPECT_TRUE(element->rml_element()->get_local_property(PropertyId::Width)->same_value(
        engine::Property::make_length(40, engine::Unit::Percent)));
    // Removing a property clears it from both the engine node and the element's own property map.
    element->remove_property(PropertyId::Width);
    EXPECT_EQ(element->rml_element()->get_local_property(PropertyId::Width), nullptr);
    EXPECT_EQ(element->properties().count(PropertyId::Width), 0u);
}

TEST_F(ElementTest, TextIsEscapedQueuedAndAppliedOnTheUpdatePass) {
    Element* label = make(&root(), true);
    label->set_text("a\n<b>");
    // set_text only queues the escaped text, so the engine node keeps no children until
    // process_updates runs.
    EXPECT_EQ(label->rml_element()->child_count(), 0u) << "nothing changes before the update pass";
    context.process_updates();
    const engine::Element& rml = *label->rml_element();
    // "a\n<b>" escapes to "a<br/>&lt;b&gt;", which parses into three nodes: text, br, then text
    // showing the angle brackets literally.
    ASSERT_EQ(rml.child_count(), 3u);
    EXPECT_EQ(rml.child(0)->text(), "a");
    EXPECT_EQ(rml.child(1)->tag(), "br");
    EXPECT_EQ(rml.child(2)->text(), "<b>") << "escaped, so shown as text";

    // Unescaped text is parsed as markup and replaces the earlier children, leaving one span.
    label->set_text_unescaped("<span>x</span>");
    context.process_updates();
    ASSERT_EQ(rml.child_count(), 1u);
    EXPECT_EQ(rml.child(0)->tag(), "span");
}

// Without the text flag in make(), both text setters are dropped and the update pass adds nothing.
TEST_F(ElementTest, ElementsThatTakeNoTextIgnoreIt) {
    Element* plain = make(&root());
    plain->set_text("ignored");
    plain->set_text_unescaped("<span/>");
    context.process_updates();
    EXPECT_EQ(plain->rml_element()->child_count(), 0u);
}

TEST_F(ElementTest, ChildrenOfATextAcceptingParentAreInItsTreeButNotItsList) {
    Element* label = make(&root(), true);
    Element* inner = make(label);
    EXPECT_EQ(inner->rml_element()->parent(), label->rml_element());
    EXPECT_EQ(inner->parent(), label);
    EXPECT_TRUE(label->children().empty());
    // The inner element never entered the label's child list, so remove_child finds nothing and
    // clear_children cannot destroy it.
    EXPECT_FALSE(label->remove_child(inner->resource_id(), true));
    label->clear_children();
    EXPECT_EQ(inner->resource_id().get(), inner) << "left alone";
}

TEST_F(ElementTest, RemoveChildWithAndWithoutDestroying) {
    Element* parent = make(&root());
    Element* kept = make(parent);
    Element* destroyed = make(parent);
    const ResourceId destroyed_id = destroyed->resource_id();

    // Removing without destroying drops only the list entry; the engine node and the parent
    // pointer stay.
    EXPECT_TRUE(parent->remove_child(kept->resource_id(), false));
    EXPECT_EQ(kept->rml_element()->parent(), parent->rml_element()) << "still in the engine tree";
    EXPECT_EQ(kept->parent(), parent);
    EXPECT_TRUE(parent->remove_child(destroyed_id, true));
    EXPECT_TRUE(parent->children().empty());
    // The count of 1 is the kept child's node, which is still in the engine tree.
    EXPECT_EQ(parent->rml_element()->child_count(), 1u) << "the destroyed child left the engine tree";
    // A second removal of an id already destroyed finds nothing and returns false.
    EXPECT_FALSE(parent->remove_child(destroyed_id, true));
}

TEST_F(ElementTest, DestroyingAnElementDestroysItsChildren) {
    int destroyed = 0;
    auto* parent = context.create_element<CountedElement>(&root(), &destroyed);
    auto* child = context.create_element<CountedElement>(parent, &destroyed);
    context.create_element<CountedElement>(child, &destroyed);
    // Clearing root destroys the whole subtree, parent, child and grandchild, so the counter
    // reaches 3 and the document ends up empty.
    root().clear_children();
    EXPECT_EQ(destroyed, 3);
    EXPECT_TRUE(root().children().empty());
    EXPECT_EQ(document().child_count(), 0u);
}

TEST_F(ElementTest, SetParentMovesTheElementUnderItsNewParent) {
    Element* first = make(&root());
    Element* second = make(&root());
    Element* moved = make(first);
    moved->set_parent(*second);
    EXPECT_TRUE(first->children().empty());
    EXPECT_EQ(second->children(), std::vector<Element*>{moved});
    EXPECT_EQ(moved->parent(), second);
    EXPECT_EQ(moved->rml_element()->parent(), second->rml_element());
    EXPECT_EQ(first->rml_element()->child_count(), 0u);

    // An element made with no parent ignores set_parent, and the new parent's list keeps only the
    // moved element.
    Element* orphan = make(nullptr);
    orphan->set_parent(*second);
    EXPECT_EQ(orphan->parent(), nullptr) << "an element made without a parent stays unattached";
    EXPECT_EQ(orphan->rml_element()->parent(), nullptr);
    EXPECT_EQ(second->children().size(), 1u);
}

TEST_F(ElementTest, StateStylesApplyWhenAllTheirStatesAreOn) {
    Element* element = make(&root());
    element->set_opacity(1);
    Style* both = context.create_style();
    both->set_opacity(0.5f);
    both->set_width(10, Unit::Px);
    // The style applies only while every listed state is on, here both hover and focus.
    element->add_style(*both, {"hover", "focus"});
    const auto opacity = [&] { return element->rml_element()->get_local_property(PropertyId::Opacity)->number; };

    element->set_style_enabled("hover", true);
    EXPECT_EQ(opacity(), 1) << "focus is still off";
    EXPECT_TRUE(element->is_style_enabled("hover"));
    element->set_style_enabled("focus", true);
    EXPECT_EQ(opacity(), 0.5f);
    element->set_style_enabled("focus", false);
    // Turning a state off removes the style's opacity and brings back the element's own value, but
    // a property only the style set is not removed.
    EXPECT_EQ(opacity(), 1) << "the element's own value comes back";
    EXPECT_NE(element->rml_element()->get_local_property(PropertyId::Width), nullptr)
        << "a property only the style set stays";
    EXPECT_FALSE(element->is_style_enabled("focus"));
}

TEST_F(ElementTest, LaterStylesWinAndAStateAlreadyInPlaceAppliesNothing) {
    Element* element = make(&root());
    Style* first = context.create_style();
    Style* second = context.create_style();
    first->set_opacity(0.25f);
    second->set_opacity(0.75f);
    element->add_style(*first, "checked");
    // Both styles hang on "checked"; the one added later wins, giving 0.75 rather than 0.25.
    element->add_style(*second, "checked");
    element->set_style_enabled("checked", true);
    EXPECT_EQ(element->rml_element()->get_local_property(PropertyId::Opacity)->number, 0.75f);

    // Writes straight to the engine node, bypassing the element, to show which calls reapply
    // styles.
    element->rml_element()->set_property(PropertyId::Opacity, engine::Property::make_number(0.1f));
    // Enabling a state that is already on and disabling one that was never on change nothing, so
    // the direct 0.1 survives.
    element->set_style_enabled("checked", true);
    element->set_style_enabled("hover", false);
    EXPECT_EQ(element->rml_element()->get_local_property(PropertyId::Opacity)->number, 0.1f);

    Style* always = context.create_style();
    always->set_opacity(0.9f);
    // A style with no states applies on every apply_styles call, overriding 0.1 with 0.9.
    element->add_style(*always, std::vector<std::string_view>{});
    element->apply_styles();
    EXPECT_EQ(element->rml_element()->get_local_property(PropertyId::Opacity)->number, 0.9f);
}

TEST_F(ElementTest, DisablingAParentDisablesItsChildrenWithEnableEvents) {
    auto* parent = context.create_element<ElementRecordingElement>(&root(), kEnableMask);
    auto* child = context.create_element<ElementRecordingElement>(parent, kEnableMask);
    auto* off_child = context.create_element<ElementRecordingElement>(parent, kEnableMask);
    auto* deaf_child = context.create_element<ElementRecordingElement>(parent, 0u);
    // Disabling an element itself sends its own Enable event; the test clears that event so only
    // the parent's effect is counted.
    off_child->set_enabled(false);
    ASSERT_EQ(off_child->events.size(), 1u);
    off_child->events.clear();

    // Disabling a parent sets the disabled attribute on every child, but only children whose
    // enablement actually changes and who listen for Enable get an event.
    parent->set_enabled(false);
    for (ElementRecordingElement* element : {parent, child, off_child, deaf_child})
        EXPECT_TRUE(element->rml_element()->has_attribute("disabled"));
    ASSERT_EQ(child->events.size(), 1u);
    EXPECT_EQ(child->events[0].type, EventType::Enable);
    EXPECT_FALSE(std::get<EventEnable>(child->events[0].payload).active);
    EXPECT_TRUE(off_child->events.empty()) << "it was disabled already";
    EXPECT_TRUE(deaf_child->events.empty()) << "it does not hear Enable";
    // Being enabled needs both the element's own flag and its parent's, so the child reads
    // disabled while the parent is off.
    EXPECT_FALSE(child->is_enabled()) << "its own flag is on, its parent is off";

    // Re-enabling sends the child an active event; off_child stays disabled because its own flag
    // is still off.
    parent->set_enabled(true);
    ASSERT_EQ(child->events.size(), 2u);
    EXPECT_TRUE(std::get<EventEnable>(child->events[1].payload).active);
    EXPECT_FALSE(child->rml_element()->has_attribute("disabled"));
    EXPECT_TRUE(off_child->events.empty());
    EXPECT_TRUE(off_child->rml_element()->has_attribute("disabled"));
    EXPECT_FALSE(off_child->is_enabled());
    EXPECT_TRUE(child->is_enabled());
}

TEST_F(ElementTest, InputValuesConvert) {
    struct Case {
        ElementValue value;
        std::uint32_t as_u32;
        float as_float;
    };
    // Conversion to u32 truncates toward zero, so 2.9f gives 2 and 3.75 gives 3; an empty
    // monostate gives 0 for both conversions.
    const Case cases[] = {
        {std::uint32_t{5}, 5, 5.0f},
        {2.9f, 2, 2.9f},
        {3.75, 3, 3.75f},
        {std::monostate{}, 0, 0.0f},
    };
    for (const Case& c : cases) {
        auto* element = context.create_element<ValueElement>(c.value);
        // The variant index is printed so a failure shows which case broke.
        EXPECT_EQ(element->get_input_value_u32(), c.as_u32) << c.value.index();
        EXPECT_EQ(element->get_input_value_float(), c.as_float) << c.value.index();
    }
    EXPECT_EQ(make(&root())->get_input_value_u32(), 0u) << "a plain element has no value";
}

TEST_F(ElementTest, InputTextAttributesAndSelectValue) {
    Element* element = make(&root());
    EXPECT_EQ(element->get_input_text(), "");
    element->set_input_text("typed");
    EXPECT_EQ(element->get_input_text(), "typed");
    element->set_src("icon.svg");
    EXPECT_EQ(element->rml_element()->get_attribute("src"), "icon.svg");

    Element* not_select = make(&root());
    // set_select_value writes the value attribute only on a select element; on a div it does
    // nothing.
    not_select->set_select_value("2");
    EXPECT_FALSE(not_select->rml_element()->has_attribute("value"));
    auto* select = context.create_element<Element>(&root(), 0u, "select", false);
    select->set_select_value("2");
    EXPECT_EQ(select->rml_element()->get_attribute("value"), "2");
}

TEST_F(ElementTest, FindChildByTagWrapsTheEngineChildWithoutOwningIt) {
    Element* holder = make(&root());
    Element* option = context.create_element<Element>(holder, 0u, "option", false);
    make(option);
    {
        // find_child_by_tag returns a wrapper by value with resource id 0 that points at the
        // existing engine node.
        const Element found = holder->find_child_by_tag("option");
        EXPECT_TRUE(found.is_wrapper());
        EXPECT_EQ(found.rml_element(), option->rml_element());
        EXPECT_EQ(found.resource_id().id, 0u);
    }
    // The wrapper is destroyed at the end of the block, yet the engine node and its own child stay
    // in place, so it never owned them.
    EXPECT_EQ(holder->rml_element()->child(0), option->rml_element()) << "the wrapper's end leaves it in place";
    EXPECT_EQ(option->rml_element()->child_count(), 1u);
    // A missing tag throws runtime_error instead of returning an empty wrapper.
    try {
        holder->find_child_by_tag("select");
        FAIL() << "no child has the tag";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Select element has no child with the specified tag name");
    }
}

TEST_F(ElementTest, EnableFocusMakesTheElementFocusable) {
    // Focus needs a shown document and an up-to-date layout, so both come first.
    document().show();
    Element* element = make(&root());
    element->set_focusable(false);
    update_layout();
    EXPECT_FALSE(element->focus());
    // enable_focus sets tab-index, focus and all four nav directions to auto, and after another
    // layout pass focus() succeeds and the focus pseudo-class is set.
    element->enable_focus();
    EXPECT_EQ(element->properties().at(PropertyId::TabIndex).keyword, engine::kw::Auto);
    EXPECT_EQ(element->properties().at(PropertyId::Focus).keyword, engine::kw::Auto);
    for (PropertyId nav : {PropertyId::NavUp, PropertyId::NavDown, PropertyId::NavLeft, PropertyId::NavRight})
        EXPECT_EQ(element->properties().at(nav).keyword, engine::kw::Auto);
    update_layout();
    EXPECT_TRUE(element->focus());
    EXPECT_TRUE(element->is_pseudo_class_set("focus"));
}

}  // namespace
}  // namespace vexoui
