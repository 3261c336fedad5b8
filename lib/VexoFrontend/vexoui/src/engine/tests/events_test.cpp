/*
 * Event and focus tests on a testing::Page laid out with fixed text measurement. They check
 * capture, target and bubble order, hover and focus chains, hit testing, document stacking, drag,
 * keys, form controls, tab order and arrow navigation. Log turns each event into a "name type
 * phase target-id" string, so a test can compare a whole sequence at once. The last test checks
 * that a listener can remove elements on the dispatch path.
 */
#include <gtest/gtest.h>

#include "fixed_measurer.hpp"
#include "vexoui/engine/focus_order.hpp"

namespace vexoui::engine {
namespace {

using testing::Page;

// With border-box sizing, the button covers x 100..199 and y 100..149, and the label fills its top
// 20px.
constexpr const char* kSheet = R"(
    div, p { display: block; }
    * { box-sizing: border-box; }
    #button { position: absolute; left: 100px; top: 100px; width: 100px; height: 50px; cursor: pointer; }
    #label { display: block; height: 20px; }
)";

struct Log {
    std::vector<std::string> entries;
    EventListener record(std::string name) {
        return [this, name](Event& e) {
            // These names are indexed by the event's phase value, in the order none, capture,
            // target, bubble.
            static const char* phases[] = {"none", "capture", "target", "bubble"};
            entries.push_back(name + " " + e.type() + " " + phases[static_cast<int>(e.phase())] + " " +
                              (e.target() ? e.target()->id() : ""));
        };
    }
};

TEST(Events, LabelInsideButtonReachesTheButtonByBubbling) {
    Page page(kSheet, "<div id='button'><div id='label'>OK</div></div>");
    Log log;
    page.get("button").add_event_listener("click", log.record("button"));
    page.get("button").add_event_listener("mouseover", log.record("button"));
    std::optional<Event> seen;
    // The event is copied so that its parameters can be read after dispatch.
    page.get("button").add_event_listener("click", [&](Event& e) { seen = e; });
    // (110, 105) lies over the label inside the button, so the label is the target of the hover
    // and of the click.
    page.context.process_mouse_move(110, 105, 0);
    page.context.process_mouse_button_down(0, KM_SHIFT);
    page.context.process_mouse_button_up(0, KM_SHIFT);
    // Only mouseover and click have recording listeners. Because the label is the target, the
    // button hears both in the bubble phase.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"button mouseover bubble label", "button click bubble label"}));
    ASSERT_TRUE(seen);
    // The button index, position and modifiers given to the context appear as event parameters.
    EXPECT_EQ(seen->get_int("button", -1), 0);
    EXPECT_FLOAT_EQ(seen->get_float("mouse_x", 0), 110);
    EXPECT_FLOAT_EQ(seen->get_float("mouse_y", 0), 105);
    EXPECT_EQ(seen->get_int("modifiers", 0), KM_SHIFT);
    // The label inherits cursor from #button, so hovering over it shows "pointer".
    EXPECT_EQ(page.context.cursor(), "pointer");
}

TEST(Events, CaptureRunsFirstAndStopPropagationEndsTheWalk) {
    Page page(kSheet, "<div id='button'><div id='label'>OK</div></div>");
    Log log;
    // A third argument of true registers the listener for the capture phase.
    page.document->add_event_listener("mousedown", log.record("document"), true);
    page.get("button").add_event_listener("mousedown", log.record("button"), true);
    page.get("label").add_event_listener("mousedown", log.record("label"));
    page.get("label").add_event_listener("mousedown", log.record("label-capture"), true);
    page.get("button").add_event_listener("mousedown", log.record("button-bubble"));
    page.document->add_event_listener("mousedown", log.record("document-bubble"));
    page.context.process_mouse_move(110, 105, 0);
    page.context.process_mouse_button_down(1, 0);
    // Capture listeners run from the document down. At the target, both listeners run in
    // registration order with phase target, whatever their capture flag. Bubble listeners then run
    // upward.
    EXPECT_EQ(log.entries, (std::vector<std::string>{
                               "document mousedown capture label", "button mousedown capture label",
                               "label mousedown target label", "label-capture mousedown target label",
                               "button-bubble mousedown bubble label", "document-bubble mousedown bubble label"}));

    log.entries.clear();
    // Stopping propagation while capturing at the button keeps the target and bubble listeners
    // from running.
    page.get("button").add_event_listener("mouseup", [](Event& e) { e.stop_propagation(); }, true);
    page.get("label").add_event_listener("mouseup", log.record("label"));
    page.document->add_event_listener("mouseup", log.record("document"));
    page.context.process_mouse_button_up(1, 0);
    EXPECT_TRUE(log.entries.empty());
}

TEST(Events, HoverLeavesBeforeItEntersAndMarksTheChain) {
    Page page(std::string(kSheet) + "#other { position: absolute; left: 300px; top: 0; width: 50px; height: 50px; }",
              "<div id='button'><div id='label'>OK</div></div><div id='other'></div>");
    Log log;
    page.document->add_event_listener("mouseover", log.record("doc"));
    page.document->add_event_listener("mouseout", log.record("doc"));
    page.context.process_mouse_move(110, 105, 0);
    EXPECT_TRUE(page.get("button").is_pseudo_class_set("hover"));
    page.context.process_mouse_move(310, 10, 0);
    // The old target's mouseout comes before the new target's mouseover.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"doc mouseover bubble label", "doc mouseout bubble label",
                                                     "doc mouseover bubble other"}));
    EXPECT_FALSE(page.get("button").is_pseudo_class_set("hover"));
    EXPECT_FALSE(page.get("label").is_pseudo_class_set("hover"));
    // The document keeps hover because the pointer is still over it.
    EXPECT_TRUE(page.document->is_pseudo_class_set("hover"));
}

TEST(Events, FocusMovesAlongTheChainBetweenCousins) {
    Page page(kSheet, "<div id='g'><div id='p1'><div id='a'></div></div><div id='p2'><div id='b'></div></div></div>");
    Log log;
    for (const char* id : {"g", "p1", "a", "p2", "b"}) {
        page.get(id).add_event_listener("focus", log.record(id));
        page.get(id).add_event_listener("blur", log.record(id));
    }
    ASSERT_TRUE(page.context.focus(&page.get("a")));
    log.entries.clear();
    ASSERT_TRUE(page.context.focus(&page.get("b")));
    // Blur runs from a up to p1 and focus runs from p2 down to b. Their common ancestor g gets
    // neither. Each element is the target of its own event.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"a blur target a", "p1 blur target p1", "p2 focus target p2",
                                                     "b focus target b"}));
    EXPECT_TRUE(page.get("b").is_pseudo_class_set("focus"));
    EXPECT_FALSE(page.get("a").is_pseudo_class_set("focus"));
}

TEST(Events, MousedownFocusesTheNearestFocusableAncestor) {
    Page page(std::string(kSheet) + "#label { focus: none; } #outer { focus: none; }",
              "<div id='outer'><div id='button'><div id='label'>OK</div></div></div>");
    // outer's focus: none is inherited by the button; this local property overrides it, while the
    // label keeps its own none.
    page.get("button").set_property(PropertyId::Focus, Property::make_keyword(kw::Auto));
    // Styles are updated so that the local property takes effect before the events are sent.
    page.update();
    page.context.process_mouse_move(110, 105, 0);
    page.context.process_mouse_button_down(0, 0);
    // The mousedown lands on the unfocusable label, and focus goes to its nearest focusable
    // ancestor.
    EXPECT_EQ(page.context.focus_element(), &page.get("button"));
}

TEST(Events, HitTestingPassesThroughAndRespectsTransformsAndClipping) {
    Page page(std::string(kSheet) + R"(
        #under { position: absolute; left: 0; top: 0; width: 100px; height: 100px; }
        #glass { position: absolute; left: 0; top: 0; width: 100px; height: 100px; pointer-events: none; }
        #hidden { position: absolute; left: 0; top: 0; width: 100px; height: 30px; visibility: hidden; }
        #moved { position: absolute; left: 200px; top: 0; width: 50px; height: 50px; transform: translate(100px, 0); }
        #spun { position: absolute; left: 400px; top: 200px; width: 100px; height: 10px; transform: rotate(90deg); }
        #clip { position: absolute; left: 500px; top: 0; width: 50px; height: 50px; overflow: hidden; }
        #inside { position: absolute; left: 40px; top: 0; width: 50px; height: 50px; }
    )",
              "<div id='under'></div><div id='glass'></div><div id='hidden'></div><div id='moved'></div>"
              "<div id='spun'></div><div id='clip'><div id='inside'></div></div>");
    // hit_test returns the topmost element under the point, or the document when no element is
    // hit.
    auto at = [&](float x, float y) { return page.context.hit_test(x, y); };
    // #glass (pointer-events: none) and #hidden (visibility: hidden) lie on top of #under but are
    // passed through.
    EXPECT_EQ(at(10, 10), &page.get("under"));
    // The translate moves #moved from x 200 to 300, so its laid-out spot hits nothing.
    EXPECT_EQ(at(210, 10), page.document);
    EXPECT_EQ(at(310, 10), &page.get("moved"));
    // Turned 90 degrees about its centre, the 100x10 bar spans x 445..455 and y 155..255, so (410,
    // 205), inside its laid-out box, misses.
    EXPECT_EQ(at(450, 160), &page.get("spun"));  // a vertical bar about its centre (450, 205)
    EXPECT_EQ(at(410, 205), page.document);
    // #inside spans x 540..589 but is clipped to #clip's x 500..549.
    EXPECT_EQ(at(545, 10), &page.get("inside"));
    EXPECT_EQ(at(560, 10), page.document);  // the part outside the clip is not drawn
}

TEST(Events, TopmostShownDocumentWins) {
    Page page(kSheet, "<div id='button'></div>");
    // The new document starts hidden and takes no hits until it is shown.
    Document* top = page.context.create_document();
    top->set_style_sheet(StyleSheetContainer::parse(kSheet, "t"));
    top->set_inner_rml("<div id='button'></div>");
    page.update();
    EXPECT_EQ(page.context.hit_test(110, 110), &page.get("button"));  // hidden documents take nothing
    top->show();
    page.update();
    EXPECT_EQ(page.context.hit_test(110, 110), top->find_by_id("button"));
    // After pull_to_front, page.document is last in shown_documents and is hit first.
    page.document->pull_to_front();
    EXPECT_EQ(page.context.hit_test(110, 110), &page.get("button"));
    EXPECT_EQ(page.context.shown_documents().back(), page.document);
}

TEST(Events, DragEventsOnlyWhereDragIsDrag) {
    Page page(std::string(kSheet) + "#button { drag: drag; } #other { position: absolute; left: 300px; top: 0; "
                                    "width: 50px; height: 50px; drag: drag-drop; }",
              "<div id='button'><div id='label'></div></div><div id='other'></div>");
    Log log;
    for (const char* type : {"dragstart", "drag", "dragend", "click"}) page.document->add_event_listener(type, log.record("doc"));
    page.context.process_mouse_move(110, 105, 0);
    page.context.process_mouse_button_down(0, 0);
    page.context.process_mouse_move(120, 105, 0);
    page.context.process_mouse_move(130, 105, 0);
    page.context.process_mouse_button_up(0, 0);
    // On the drag: drag element, two moves give dragstart, then one drag per move, then dragend,
    // and no click.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"doc dragstart bubble button", "doc drag bubble button",
                                                     "doc drag bubble button", "doc dragend bubble button"}));
    log.entries.clear();
    page.context.process_mouse_move(310, 10, 0);
    page.context.process_mouse_button_down(0, 0);
    page.context.process_mouse_move(320, 10, 0);
    page.context.process_mouse_button_up(0, 0);
    // On the drag-drop element, the same gesture gives only a click.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"doc click bubble other"}));
}

TEST(Events, KeysCarryTheirIdentifierAndFormControlsChange) {
    Page page(std::string(kSheet) + "input { width: 20px; height: 20px; }",
              "<input id='t' type='text' value='a'/><input id='c' type='checkbox' value='yes'/>");
    std::vector<std::string> changes;
    int key = 0;
    page.document->add_event_listener("change", [&](Event& e) { changes.push_back(e.get_string("value")); });
    page.get("t").add_event_listener("keydown", [&](Event& e) { key = e.get_int("key_identifier", 0); });
    ASSERT_TRUE(page.context.focus(&page.get("t")));
    // The input appends "b" and a two-byte sequence after "a". One backspace removes the whole
    // two-byte sequence, leaving "ab".
    page.context.process_text_input("b\xC3\xA9");
    page.context.process_key_down(KI_BACK, 0);
    EXPECT_EQ(key, KI_BACK);
    EXPECT_EQ(page.get("t").get_attribute("value"), "ab");
    Element& box = page.get("c");
    // The click lands one pixel inside the checkbox's top-left corner.
    page.context.process_mouse_move(box.absolute_left() + 1, box.absolute_top() + 1, 0);
    page.context.process_mouse_button_down(0, 0);
    page.context.process_mouse_button_up(0, 0);
    EXPECT_TRUE(box.has_attribute("checked"));
    // Each text edit sends change with the full current value; the checkbox sends its value
    // attribute.
    EXPECT_EQ(changes, (std::vector<std::string>{"ab\xC3\xA9", "ab", "yes"}));
}

// Tab order: a, (hidden subtree with c), (focus none subtree with d), e inside a plain div, f.
constexpr const char* kTabMarkup =
    "<div id='a'></div><div id='h' style='display: none'><div id='c'></div></div>"
    "<div id='n' style='focus: none'><div id='d'></div></div><div><div id='e'></div></div><div id='f'></div>";

TEST(TabOrder, FollowsDocumentOrderSkippingHiddenAndUnfocusableSubtrees) {
    // Only a, c, d, e and f are tab stops. c sits under display: none and d under focus: none, so
    // both are skipped.
    Page page(std::string(kSheet) + "#a, #c, #d, #e, #f { tab-index: auto; height: 10px; }", kTabMarkup);
    auto next = [&](const char* id, bool forward) {
        Element* e = find_next_tab_element(page.get(id), forward);
        return e ? e->id() : std::string("none");
    };
    EXPECT_EQ(next("a", true), "e");
    EXPECT_EQ(next("e", true), "f");
    EXPECT_EQ(next("f", true), "a");  // wraps
    EXPECT_EQ(next("a", false), "f");
    EXPECT_EQ(next("f", false), "e");
    // Starting from the document gives the first tab stop.
    EXPECT_EQ(find_next_tab_element(*page.document, true), &page.get("a"));

    ASSERT_TRUE(page.context.focus(&page.get("a")));
    page.context.process_key_down(KI_TAB, 0);
    EXPECT_EQ(page.context.focus_element(), &page.get("e"));
    // Shift with Tab moves backward.
    page.context.process_key_down(KI_TAB, KM_SHIFT);
    EXPECT_EQ(page.context.focus_element(), &page.get("a"));
}

TEST(TabOrder, TheDocumentItselfAndNoStopAtAll) {
    Page page(std::string(kSheet) + "body { tab-index: auto; }", "<div id='x'></div>");
    // The body rule makes the document itself the only tab stop; with no tab stops at all, the
    // result is nullptr.
    EXPECT_EQ(find_next_tab_element(page.get("x"), true), page.document);
    Page empty(kSheet, "<div id='x'></div>");
    EXPECT_EQ(find_next_tab_element(empty.get("x"), true), nullptr);
}

TEST(Navigation, ArrowKeysFollowNavProperties) {
    Page page(std::string(kSheet) + R"(
        .k { position: absolute; width: 20px; height: 20px; tab-index: auto; nav-up: auto; nav-right: auto; nav-down: auto; nav-left: auto; }
        #a { left: 0; top: 0; } #b { left: 100px; top: 0; } #c { left: 0; top: 100px; } #d { left: 100px; top: 100px; }
        #c { nav-right: none; nav-up: "#d"; }
    )",
              "<div class='k' id='a'></div><div class='k' id='b'></div><div class='k' id='c'></div><div class='k' id='d'></div>");
    auto press = [&](int key) {
        page.context.process_key_down(key, 0);
        return page.context.focus_element()->id();
    };
    ASSERT_TRUE(page.context.focus(&page.get("a")));
    // With nav-* auto, each arrow moves to the tab stop lying in that direction.
    EXPECT_EQ(press(KI_RIGHT), "b");
    EXPECT_EQ(press(KI_DOWN), "d");
    EXPECT_EQ(press(KI_LEFT), "c");
    // c's nav-right: none keeps focus where it is.
    EXPECT_EQ(press(KI_RIGHT), "c");  // none
    // c's nav-up "#d" is treated as a selector and jumps diagonally to d.
    EXPECT_EQ(press(KI_UP), "d");     // "#d"

    // These local properties override the .k rule for d.
    page.get("d").set_property(PropertyId::NavLeft, Property::make_string(""));
    page.get("d").set_property(PropertyId::NavRight, Property::make_string("#nowhere"));
    page.update();
    EXPECT_EQ(press(KI_LEFT), "d");  // an empty target moves nothing
    // A selector that matches nothing also leaves focus on d.
    EXPECT_EQ(press(KI_RIGHT), "d");

    page.get("d").remove_property(PropertyId::NavLeft);
    page.get("d").set_property(PropertyId::NavLeft, Property::make_keyword(kw::Auto));
    page.update();
    // With nav-left back to auto, Left would move focus to c. This document listener stops the
    // keydown first.
    page.document->add_event_listener("keydown", [](Event& e) { e.stop_propagation(); });
    EXPECT_EQ(press(KI_LEFT), "d");  // a listener consumed the key
}

}  // namespace
}  // namespace vexoui::engine

namespace vexoui::engine {
namespace {

// The label's listener removes the button and label during dispatch, yet outer still hears the
// same click.
TEST(Events, ListenersMayDestroyElementsOnThePath) {
    testing::Page page(kSheet, "<div id='outer'><div id='button'><div id='label'>OK</div></div></div>");
    Element& outer = page.get("outer");
    std::vector<std::string> heard;
    page.get("label").add_event_listener("click", [&](Event&) {
        heard.push_back("label");
        outer.remove_child(&page.get("button"));  // destroys the button and the label
    });
    outer.add_event_listener("click", [&](Event&) { heard.push_back("outer"); });
    Event click("click", &page.get("label"), true);
    dispatch_event(click);
    EXPECT_EQ(heard, (std::vector<std::string>{"label", "outer"}));
    EXPECT_EQ(outer.child_count(), 0u);
}

}  // namespace
}  // namespace vexoui::engine
