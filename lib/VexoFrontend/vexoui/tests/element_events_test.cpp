/*
 * Checks how the element wrapper turns engine events into its own Event values: which engine types
 * map to which EventType, which are heard only at their target, and how the element's listening
 * mask filters them. Recorder stands in for a real element and logs each delivered event, how many
 * callback records were queued by then, and which context the thread had open, so tests can check
 * what was delivered and in what order. Each fixture test sends synthetic engine events through
 * engine::dispatch_event, or drives the document's engine context with raw pointer input, with the
 * fixture's context open and the callback queue emptied first. The closing tests wrap an engine
 * element that belongs to no context's document, including one case run through ContextErrorTest.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context_error_case.hpp"
#include "open_context_fixture.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/ui_callback_queue.hpp"

namespace vexoui {
namespace {

// Shorthand for a single mask bit; masks for several types are built by OR-ing these.
constexpr std::uint32_t bit(EventType type) { return event_mask_bit(type); }

// Records what reaches its own handling, with how many callback records were queued by then and
// which context the thread had open.
class Recorder : public Element {
public:
    Recorder(ResourceId id, Element* parent, std::uint32_t mask) : Element(id, parent, mask, "div", false) {}
    // close_current_context_if_open both reports and closes the thread's open context, so the next
    // line reopens it to leave the thread as it found it; a none result means nothing was open and
    // nothing is reopened.
    void handle_event(const Event& event) override {
        events.push_back(event);
        queued_before.push_back(queued_ui_callback_count());
        open_during.push_back(close_current_context_if_open());
        if (!open_during.back().is_none()) open_during.back().open();
    }
    // Returning true claims the keydown for the element's own key handling; the key tests show a
    // claimed key then yields neither Navigate nor MenuAction.
    bool handle_key_navigation(engine::Event& event) override { return takes_keys && event.type() == "keydown"; }

    std::vector<Event> events;
    std::vector<std::size_t> queued_before;
    std::vector<ContextId> open_during;
    bool takes_keys = false;
};

// Pops records until take_ui_callback returns an empty result, so counts and record checks in a
// test see only what that test queued.
void drain_callback_queue() {
    while (take_ui_callback()) {
    }
}

class ElementEventsTest : public OpenContextTest {
protected:
    // The queue is emptied before the document is shown and brought to the front, ready for the
    // tests that use pointer input and focus.
    void SetUp() override {
        OpenContextTest::SetUp();
        drain_callback_queue();
        document().show();
        document().pull_to_front();
    }
    void TearDown() override {
        // The document is hidden before the base fixture tears down its context.
        document().hide();
        OpenContextTest::TearDown();
    }
    // A fixed 100 x 40 px box gives each recorder an area in the layout, which the pointer and
    // focus tests rely on.
    Recorder* recorder(Element* parent, std::uint32_t mask) {
        Recorder* element = context.create_element<Recorder>(parent, mask);
        element->set_width(100, Unit::Px);
        element->set_height(40, Unit::Px);
        return element;
    }
    // An engine event sent to the element as the engine sends its own: capture, target, bubble.
    static void send(Element& target, const std::string& type, std::map<std::string, engine::EventParameter> parameters,
                     bool bubbles = true) {
        engine::Event event(type, target.rml_element(), bubbles);
        for (auto& [name, value] : parameters) event.set_parameter(name, value);
        engine::dispatch_event(event);
    }
    // The document's engine context, which takes raw pointer input in screen coordinates.
    engine::Context& engine_context() { return document().context(); }
};

// The pointer's own events, with their coordinates, reach a button through its label; hovering
// the label is no hover of the button.
TEST_F(ElementEventsTest, PointerEventsOfALabelBubbleToItsButton) {
    Recorder* button = recorder(&root(), bit(EventType::Click) | bit(EventType::Hover) | bit(EventType::MouseButton));
    button->set_margin(20, Unit::Px);
    Element* label = make(button);
    label->set_height(20, Unit::Px);
    update_layout();

    // The button's 20 px margin places it at (20, 20), and the label fills its top 20 px, so (30,
    // 25) falls on the label; the mouseover therefore targets the label and, being heard only at
    // its target, never reaches the button as Hover.
    engine_context().process_mouse_move(30, 25, 0);
    engine_context().process_mouse_button_down(1, 0);
    engine_context().process_mouse_button_up(1, 0);
    engine_context().process_mouse_button_down(0, 0);
    engine_context().process_mouse_button_up(0, 0);

    // Four MouseButton events from the two press and release pairs, then one Click: only the
    // release of button 0 produces a Click.
    ASSERT_EQ(button->events.size(), 5u);
    EXPECT_EQ(button->events[0].type, EventType::MouseButton);
    const auto& right_down = std::get<EventMouseButton>(button->events[0].payload);
    EXPECT_EQ(right_down.button, 1);
    EXPECT_TRUE(right_down.pressed);
    EXPECT_FLOAT_EQ(right_down.x, 30);
    EXPECT_FLOAT_EQ(right_down.y, 25);
    EXPECT_FALSE(std::get<EventMouseButton>(button->events[1].payload).pressed);
    EXPECT_EQ(button->events[2].type, EventType::MouseButton);
    EXPECT_EQ(button->events[3].type, EventType::MouseButton);
    ASSERT_EQ(button->events[4].type, EventType::Click);
    EXPECT_FLOAT_EQ(std::get<EventClick>(button->events[4].payload).x, 30);
    EXPECT_FLOAT_EQ(std::get<EventClick>(button->events[4].payload).y, 25);
}

TEST_F(ElementEventsTest, PointerEventsTranslateByTypeAndButton) {
    Recorder* element = recorder(&root(), bit(EventType::MouseButton) | bit(EventType::Drag) | bit(EventType::Hover));
    struct Case {
        const char* type;
        std::map<std::string, engine::EventParameter> parameters;
        std::optional<Event> expected;
    };
    // Missing mouse coordinates read as 0; buttons 1 and 2 pass through, while button 4, button -1
    // or no button at all give nothing, and mousescroll has no mapping.
    const std::vector<Case> cases = {
        {"mousedown", {{"button", 1}, {"mouse_x", 4.5f}, {"mouse_y", 6.f}}, Event{EventType::MouseButton, EventMouseButton{4.5f, 6, 1, true}}},
        {"mouseup", {{"button", 2}}, Event{EventType::MouseButton, EventMouseButton{0, 0, 2, false}}},
        {"mousedown", {{"button", 4}}, std::nullopt},
        {"mousedown", {{"button", -1}}, std::nullopt},
        {"mousedown", {}, std::nullopt},
        {"dragstart", {{"mouse_x", 1.f}, {"mouse_y", 2.f}}, Event{EventType::Drag, EventDrag{1, 2, DragPhase::Start}}},
        {"drag", {{"mouse_x", 3.f}}, Event{EventType::Drag, EventDrag{3, 0, DragPhase::Move}}},
        {"dragend", {}, Event{EventType::Drag, EventDrag{0, 0, DragPhase::End}}},
        {"mouseover", {}, Event{EventType::Hover, EventHover{true}}},
        {"mouseout", {}, Event{EventType::Hover, EventHover{false}}},
        {"mousescroll", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        element->events.clear();
        send(*element, c.type, c.parameters);
        // A case with no expected event must deliver nothing at all.
        if (!c.expected) {
            EXPECT_TRUE(element->events.empty());
            continue;
        }
        ASSERT_EQ(element->events.size(), 1u);
        const Event& got = element->events[0];
        EXPECT_EQ(got.type, c.expected->type);
        // The variant alternatives are compared first, so the std::get calls on the expected
        // payload below cannot throw.
        ASSERT_EQ(got.payload.index(), c.expected->payload.index());
        if (auto* mouse = std::get_if<EventMouseButton>(&got.payload)) {
            const auto& want = std::get<EventMouseButton>(c.expected->payload);
            EXPECT_EQ(mouse->button, want.button);
            EXPECT_EQ(mouse->pressed, want.pressed);
            EXPECT_FLOAT_EQ(mouse->x, want.x);
            EXPECT_FLOAT_EQ(mouse->y, want.y);
        } else if (auto* drag = std::get_if<EventDrag>(&got.payload)) {
            const auto& want = std::get<EventDrag>(c.expected->payload);
            EXPECT_EQ(drag->phase, want.phase);
            EXPECT_FLOAT_EQ(drag->x, want.x);
            EXPECT_FLOAT_EQ(drag->y, want.y);
        } else {
            EXPECT_EQ(std::get<EventHover>(got.payload).active, std::get<EventHover>(c.expected->payload).active);
        }
    }
}

TEST_F(ElementEventsTest, TargetOnlyEventsAreIgnoredWhileBubbling) {
    Recorder* outer = recorder(&root(), bit(EventType::Hover) | bit(EventType::Drag) | bit(EventType::Text) | bit(EventType::Click));
    Element* inner = make(outer);
    // The value attribute means a change event would yield Text if it were heard while bubbling,
    // so its absence from the outer element's log is meaningful.
    inner->set_attribute("value", "typed");
    // Each of these five types reaches the outer element only in the capture and bubble phases,
    // where they are ignored.
    for (const char* type : {"mouseover", "mouseout", "dragstart", "dragend", "change"}) send(*inner, type, {});
    EXPECT_TRUE(outer->events.empty());
    send(*inner, "drag", {});
    send(*inner, "click", {});
    ASSERT_EQ(outer->events.size(), 2u) << "drag and click count in every phase";
    EXPECT_EQ(outer->events[0].type, EventType::Drag);
    EXPECT_EQ(outer->events[1].type, EventType::Click);
}

TEST_F(ElementEventsTest, ChangeGivesTheValueAttributeAsTextOnlyWhenListening) {
    Recorder* field = recorder(&root(), bit(EventType::Text));
    Recorder* deaf = recorder(&root(), bit(EventType::Click));
    // The text comes from the element's value attribute, not from the event's value parameter, so
    // with no attribute the event is dropped.
    send(*field, "change", {{"value", std::string("ignored")}});
    EXPECT_TRUE(field->events.empty()) << "no value attribute: dropped";

    field->set_attribute("value", "Ada & Co");
    deaf->set_attribute("value", "x");
    send(*field, "change", {});
    // The deaf element has a value attribute but no Text bit, so its change event is dropped.
    send(*deaf, "change", {});
    ASSERT_EQ(field->events.size(), 1u);
    EXPECT_EQ(field->events[0].type, EventType::Text);
    EXPECT_EQ(std::get<EventText>(field->events[0].payload).text, "Ada & Co");
    EXPECT_TRUE(deaf->events.empty());
}

TEST_F(ElementEventsTest, KeysGiveNavigateOrMenuActions) {
    struct Case {
        int key;
        bool takes_keys;
        std::vector<EventType> expected;
        Event first;
    };
    // The last two rows show that once handle_key_navigation claims a keydown, even Return gives
    // no MenuAction; a key with no mapping, such as A, gives nothing.
    const std::vector<Case> cases = {
        {engine::KI_RETURN, false, {EventType::MenuAction}, {EventType::MenuAction, EventMenuAction{MenuAction::Accept}}},
        {engine::KI_ESCAPE, false, {EventType::MenuAction}, {EventType::MenuAction, EventMenuAction{MenuAction::Toggle}}},
        {engine::KI_F17 + 0x300, false, {EventType::MenuAction}, {EventType::MenuAction, EventMenuAction{MenuAction::TabRight}}},
        {engine::KI_UP, false, {EventType::Navigate}, {EventType::Navigate, EventNavigate{NavDirection::Up}}},
        {engine::KI_LEFT, false, {EventType::Navigate}, {EventType::Navigate, EventNavigate{NavDirection::Left}}},
        {engine::KI_RIGHT, false, {EventType::Navigate}, {EventType::Navigate, EventNavigate{NavDirection::Right}}},
        {engine::KI_DOWN, false, {EventType::Navigate}, {EventType::Navigate, EventNavigate{NavDirection::Down}}},
        {engine::KI_A, false, {}, {}},
        {engine::KI_UP, true, {}, {}},
        {engine::KI_RETURN, true, {}, {}},
    };
    Recorder* element = recorder(&root(), bit(EventType::Navigate) | bit(EventType::MenuAction));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        element->events.clear();
        element->takes_keys = c.takes_keys;
        send(*element, "keydown", {{"key_identifier", c.key}});
        ASSERT_EQ(element->events.size(), c.expected.size());
        if (c.expected.empty()) continue;
        EXPECT_EQ(element->events[0].type, c.first.type);
        // Navigate payloads carry a direction and MenuAction payloads an action, so the branch
        // picks which field to compare.
        if (c.first.type == EventType::Navigate)
            EXPECT_EQ(std::get<EventNavigate>(element->events[0].payload).direction,
                      std::get<EventNavigate>(c.first.payload).direction);
        else
            EXPECT_EQ(std::get<EventMenuAction>(element->events[0].payload).action,
                      std::get<EventMenuAction>(c.first.payload).action);
    }
}

TEST_F(ElementEventsTest, KeysFollowTheMaskAlone) {
    Recorder* menu_only = recorder(&root(), bit(EventType::MenuAction));
    menu_only->takes_keys = true;  // only asked while listening to Navigate
    Recorder* navigate_only = recorder(&root(), bit(EventType::Navigate));
    // Each element receives Up and then Return; the menu-only element maps just Return and the
    // navigate-only element just Up.
    for (Recorder* element : {menu_only, navigate_only})
        for (int key : {engine::KI_UP, engine::KI_RETURN}) send(*element, "keydown", {{"key_identifier", key}});
    ASSERT_EQ(menu_only->events.size(), 1u);
    EXPECT_EQ(menu_only->events[0].type, EventType::MenuAction);
    ASSERT_EQ(navigate_only->events.size(), 1u);
    EXPECT_EQ(navigate_only->events[0].type, EventType::Navigate);
}

// Every delivered event, Update and Enable included, is queued for each mod callback in
// registration order before the element's own handling runs.
TEST_F(ElementEventsTest, CallbacksAreQueuedInOrderBeforeTheHandler) {
    // Update is not in the mask, yet it is still delivered, as the expected list shows.
    Recorder* element = recorder(&root(), bit(EventType::Click) | bit(EventType::Enable));
    element->add_mod_callback(context, 0x80400000u, 1);
    element->add_mod_callback(context, 0x80400100u, 2);

    send(*element, "click", {{"mouse_x", 7.f}});
    element->set_enabled(false);
    element->queue_update();
    context.process_updates();

    const std::vector<EventType> expected = {EventType::Click, EventType::Enable, EventType::Update};
    ASSERT_EQ(element->events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(element->events[i].type, expected[i]);
        // Each event queues one record per callback before the handler runs, so the counts are 2
        // at the Click, 4 at the Enable and 6 at the Update.
        EXPECT_EQ(element->queued_before[i], 2 * (i + 1)) << "both records queued before the handler";
        // Records come out in the order they were queued: for each event, user data 1 first, then
        // 2.
        for (std::uint32_t user_data : {1u, 2u}) {
            const auto record = take_ui_callback();
            ASSERT_TRUE(record);
            EXPECT_EQ(record->element, element->resource_id());
            EXPECT_EQ(record->event.type, expected[i]);
            EXPECT_EQ(record->callback.user_data, user_data);
        }
    }
    EXPECT_FALSE(std::get<EventEnable>(element->events[1].payload).active);
    EXPECT_TRUE(std::holds_alternative<EventUpdate>(element->events[2].payload));
    // Checks that EventUpdate sits at alternative index 9 of the payload variant.
    EXPECT_EQ(element->events[2].payload.index(), 9u);
}

TEST_F(ElementEventsTest, MaskZeroHearsNothingButUpdatesAndDisabledElementsStillHear) {
    Recorder* silent = recorder(&root(), 0);
    Recorder* disabled = recorder(&root(), bit(EventType::Click));
    disabled->set_enabled(false);
    Recorder* disabled_by_parent = recorder(disabled, bit(EventType::Click));
    // Only the click is in either mask, and a button parameter of 0 goes with every type sent.
    for (Element* element : {static_cast<Element*>(silent), static_cast<Element*>(disabled_by_parent)})
        for (const char* type : {"click", "mousedown", "keydown", "focus", "mouseover", "change"})
            send(*element, type, {{"button", 0}});
    EXPECT_TRUE(silent->events.empty());
    // Disabling stops nothing: the disabled parent still hears the click that bubbles up from its
    // child, and the child hears its own.
    EXPECT_EQ(disabled->events.size(), 1u) << "the click bubbling up from its child";
    EXPECT_EQ(disabled_by_parent->events.size(), 1u);
    silent->queue_update();
    context.process_updates();
    ASSERT_EQ(silent->events.size(), 1u);
    EXPECT_EQ(silent->events[0].type, EventType::Update);
}

// Moving focus to the other element sends this one a blur, logged as a Focus event with active
// false.
TEST_F(ElementEventsTest, FocusAndBlurFromTheEngine) {
    Recorder* element = recorder(&root(), bit(EventType::Focus));
    element->enable_focus();
    Element* other = make(&root());
    other->enable_focus();
    update_layout();
    ASSERT_TRUE(element->focus());
    ASSERT_TRUE(other->focus());
    ASSERT_EQ(element->events.size(), 2u);
    EXPECT_TRUE(std::get<EventFocus>(element->events[0].payload).active);
    EXPECT_FALSE(std::get<EventFocus>(element->events[1].payload).active);
}

// The handling runs inside the element's context, whatever the thread had open before, and the
// thread's own context is open again afterwards.
TEST_F(ElementEventsTest, HandlingSwapsInTheElementsContext) {
    // The fixture's context is closed so that a second context can be created and opened on this
    // thread for the element.
    context.close();
    const ContextId other = create_context();
    other.open();
    Recorder* element = other.create_element<Recorder>(other.get_root_element(), bit(EventType::Click));
    other.close();

    context.open();
    send(*element, "click", {});
    // The handler ran in the other context, yet the fixture's context is current again once
    // dispatch returns.
    EXPECT_EQ(get_current_context(), context);
    context.close();
    send(*element, "click", {});
    EXPECT_TRUE(close_current_context_if_open().is_none()) << "nothing open before: nothing open after";

    ASSERT_EQ(element->open_during.size(), 2u);
    EXPECT_EQ(element->open_during[0], other);
    EXPECT_EQ(element->open_during[1], other);
    // Reopens the fixture's context, as SetUp left it, for TearDown.
    context.open();
}

// An engine element in no context's document: events still reach the element, with no context
// open, and the pointer's arrival ends the program when it asks for the context's root.
class LooseRecorder : public Element {
public:
    // This constructor wraps an existing engine element under resource id 0, so listeners for the
    // mask are registered explicitly here.
    LooseRecorder(engine::Element* wrapped, std::uint32_t mask) : Element(ResourceId{0}, wrapped) {
        register_event_listeners(mask);
    }
    void handle_event(const Event& event) override { types.push_back(event.type); }
    std::vector<EventType> types;
};

// The inner scope destroys the wrapper before the second dispatch, so the sanitizer build would
// report a listener left registered on the engine element.
TEST(ElementEventsOutsideContexts, AreHandledWithNoContextOpen) {
    engine::Element loose("div");
    {
        LooseRecorder element(&loose, event_mask_bit(EventType::Click));
        engine::Event click("click", &loose, true);
        engine::dispatch_event(click);
        EXPECT_EQ(element.types, std::vector<EventType>{EventType::Click});
        EXPECT_TRUE(close_current_context_if_open().is_none());
    }
    engine::Event after("click", &loose, true);
    engine::dispatch_event(after);  // the wrapper is gone: its listener must have gone with it (sanitizer runs)
}

// The hover case runs under ContextErrorTest; unlike the click above, a mouseover on a loose
// element is the pointer's arrival the class comment says ends the program.
INSTANTIATE_TEST_SUITE_P(EventMisuse, ContextErrorTest,
                         ::testing::Values(ErrorCase{"HoverOutsideEveryContext", 17, [] {
                                                         engine::Element loose("div");
                                                         LooseRecorder element(&loose, event_mask_bit(EventType::Hover));
                                                         engine::Event over("mouseover", &loose, true);
                                                         engine::dispatch_event(over);
                                                     }}),
                         error_case_name);

}  // namespace
}  // namespace vexoui
