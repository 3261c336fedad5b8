// Binding buttons: the faces of the texts they are given, the recording dot's pulse, clicks with
// their handlers, and the focus pulse that stops with the focus.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "open_context_fixture.hpp"
#include "vexoinput/game_inputs.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/property.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/binding_button.hpp"

namespace vexoui {
namespace binding_button_test {

using engine::PropertyId;

// The captureless lambdas installed in SetUp can reach this value only because it is a global, and
// both the binding button clock and the pulse clock read it. Nothing resets it between tests.
std::atomic<std::uint64_t> test_now{0};

// Returns the element's own Display keyword, or -1 when no local Display property is set, so an
// unset value is kept apart from a real keyword.
int display_of(const Element& element) {
    const engine::Property* display = element.rml_element()->get_local_property(PropertyId::Display);
    return display == nullptr ? -1 : display->keyword;
}

// Returns the element's own Opacity number, or -1 when no local Opacity property is set.
float opacity_of(const Element& element) {
    const engine::Property* opacity = element.rml_element()->get_local_property(PropertyId::Opacity);
    return opacity == nullptr ? -1.0f : opacity->number;
}

// Reads the text of the engine element's first child, and gives an empty string when there is no
// child, so a label without a text node compares equal to "".
std::string shown_text(const Element& element) {
    const engine::Element* engine_element = element.rml_element();
    return engine_element->child_count() == 0 ? std::string() : engine_element->child(0)->text();
}

// Walks the recording dot's transform and returns the x of its first Scale primitive. It returns
// -1 when there is no transform or no Scale primitive in it.
float dot_scale(const BindingButton& button) {
    const auto transform = button.recording_dot()->make_transform();
    if (!transform) return -1.0f;
    for (const engine::TransformPrimitive& primitive : *transform) {
        if (primitive.kind == engine::TransformPrimitive::Kind::Scale) return primitive.x;
    }
    return -1.0f;
}

// Looks the property up in the style's own map and returns a fixed marker colour when it is
// absent, rather than a zero colour.
engine::Colour style_colour(const Style& style, PropertyId id) {
    const auto found = style.properties().find(id);
    return found == style.properties().end() ? engine::Colour{1, 2, 3, 4} : found->second.colour;
}

class BindingButtonTest : public OpenContextTest {
protected:
    // Both clocks must point at test_now before any button is made, so that set_recording and
    // focus updates read the time the test stores.
    void SetUp() override {
        OpenContextTest::SetUp();
        set_binding_button_clock([] { return test_now.load(); });
        set_pulse_clock([] { return test_now.load(); });
    }
    // Empty functions clear both clocks before the base teardown, so no later test reads this
    // file's clock.
    void TearDown() override {
        set_binding_button_clock({});
        set_pulse_clock({});
        OpenContextTest::TearDown();
    }
    BindingButton* button(const std::string& text = "") { return context.create_element<BindingButton>(&root(), text); }
};

TEST_F(BindingButtonTest, OnlyTheExactWordUnknownShowsTheQuestionMark) {
    struct Case {
        std::string text;
        bool question;
    };
    const std::string a_key = vexoinput::binding_to_text({vexoinput::InputType::Keyboard, 4});
    const std::string no_picture = vexoinput::binding_to_text({vexoinput::InputType::Keyboard, 1000});
    // Only the exact text "UNKNOWN" and the text made for keyboard code 1000 expect the question
    // icon. A trailing blank, lower case, a real key's text and the empty text all expect the
    // glyph.
    for (const Case& c : {Case{"UNKNOWN", true}, Case{no_picture, true}, Case{"UNKNOWN ", false},
                          Case{"unknown", false}, Case{a_key, false}, Case{"", false}}) {
        BindingButton* shown = button(c.text);
        context.process_updates();
        // binding_text keeps the given text unchanged, even when the face shows the question icon
        // instead.
        EXPECT_EQ(shown->binding_text(), c.text);
        // The markup may drop a trailing blank; the face is what matters.
        std::string expected_text = c.question ? "" : c.text;
        while (!expected_text.empty() && expected_text.back() == ' ') expected_text.pop_back();
        std::string text = shown_text(*shown->glyph_label());
        while (!text.empty() && text.back() == ' ') text.pop_back();
        EXPECT_EQ(text, expected_text) << c.text;
        // The glyph label and the question icon are checked as opposites, so exactly one of them
        // shows for each case.
        EXPECT_EQ(display_of(*shown->glyph_label()), c.question ? engine::kw::DisplayNone : engine::kw::Block)
            << c.text;
        EXPECT_EQ(display_of(*shown->question_icon()), c.question ? engine::kw::Block : engine::kw::DisplayNone)
            << c.text;
    }
    // The button's own look and its glyph face.
    BindingButton* plain = button();
    EXPECT_EQ(plain->get_type_name(), "BindingButton");
    EXPECT_NEAR(plain->rml_element()->get_local_property(PropertyId::Height)->number, 53.8f, 1e-4f);
    EXPECT_EQ(plain->glyph_label()->rml_element()->get_local_property(PropertyId::FontFamily)->text, "promptfont");
    EXPECT_EQ(local_colour(*plain->recording_dot(), PropertyId::BackgroundColor), theme_colour("Danger"));
    EXPECT_EQ(local_colour(*plain, PropertyId::BackgroundColor), theme_colour("ElevatedSoft"));

    // A changed binding swaps the face back.
    BindingButton* changing = button("UNKNOWN");
    // The face is checked only after process_updates, the same order the table cases use.
    changing->set_binding(a_key);
    context.process_updates();
    EXPECT_EQ(shown_text(*changing->glyph_label()), a_key);
    EXPECT_EQ(display_of(*changing->question_icon()), engine::kw::DisplayNone);
}

TEST_F(BindingButtonTest, TheRecordingDotBreathesEveryOneAndAHalfSeconds) {
    // One period is 1'500'000'000 ns. A quarter of it (375'000'000) gives the peak 0.85 + 0.075 =
    // 0.925, and three quarters gives the low 0.85 - 0.075 = 0.775. A full period comes back to
    // 0.85, within the looser 1e-4.
    EXPECT_NEAR(recording_dot_scale(0), 0.85f, 1e-5f);
    EXPECT_NEAR(recording_dot_scale(375'000'000), 0.925f, 1e-5f);
    EXPECT_NEAR(recording_dot_scale(1'125'999'999), 0.775f, 1e-5f);
    EXPECT_NEAR(recording_dot_scale(1'500'000'000), 0.85f, 1e-4f);

    BindingButton* recording = button("UNKNOWN");
    test_now.store(375'000'000);
    recording->set_recording(true);
    context.process_updates();
    EXPECT_NEAR(dot_scale(*recording), 0.925f, 1e-5f);
    test_now.store(1'125'000'000);
    context.process_updates();  // the pulse queues its next update itself
    EXPECT_NEAR(dot_scale(*recording), 0.775f, 1e-5f);

    recording->set_recording(false);
    context.process_updates();
    // At time 0 a running pulse would scale the dot to 0.85, so the unchanged 0.775 shows that no
    // further update ran.
    test_now.store(0);
    context.process_updates();
    EXPECT_NEAR(dot_scale(*recording), 0.775f, 1e-5f) << "the pulse stops with the recording";
}

TEST_F(BindingButtonTest, ClicksRunTheHandlersThenFlipRecordingUnlessDisabled) {
    BindingButton* pressed = button("\xEF\xBC\xA1");
    std::vector<std::string> ran;
    // The handlers run before recording flips. On the first click this handler sees recording off;
    // on the second click it sees recording on.
    pressed->add_press_handler([&] { ran.push_back(pressed->recording() ? "first while recording" : "first"); });
    pressed->add_press_handler([&] { ran.push_back("second"); });

    pressed->dispatch_event({EventType::Click, EventClick{}});
    EXPECT_TRUE(pressed->recording());
    // While recording, the glyph and the question icon are faded through opacity and the overlay
    // is shown.
    EXPECT_EQ(opacity_of(*pressed->glyph_label()), 0.0f);
    EXPECT_EQ(opacity_of(*pressed->question_icon()), 0.0f);
    EXPECT_EQ(opacity_of(*pressed->recording_overlay()), 1.0f);
    EXPECT_EQ(display_of(*pressed->glyph_label()), engine::kw::Block) << "hidden by opacity only";
    EXPECT_EQ(display_of(*pressed->question_icon()), engine::kw::DisplayNone);

    pressed->dispatch_event({EventType::Click, EventClick{}});
    EXPECT_FALSE(pressed->recording());
    EXPECT_EQ(opacity_of(*pressed->glyph_label()), 1.0f);
    EXPECT_EQ(opacity_of(*pressed->recording_overlay()), 0.0f);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "first while recording", "second"}));

    // While disabled, a click runs no handler and leaves recording off. A hover event sets no
    // hover style until the button is enabled again.
    pressed->set_enabled(false);
    pressed->dispatch_event({EventType::Click, EventClick{}});
    EXPECT_FALSE(pressed->recording());
    EXPECT_EQ(ran.size(), 4u);
    EXPECT_TRUE(pressed->is_style_enabled("disabled"));
    pressed->dispatch_event({EventType::Hover, EventHover{true}});
    EXPECT_FALSE(pressed->is_style_enabled("hover"));
    pressed->set_enabled(true);
    pressed->dispatch_event({EventType::Hover, EventHover{true}});
    EXPECT_TRUE(pressed->is_style_enabled("hover"));
}

TEST_F(BindingButtonTest, TheFocusPulseStopsAfterTheFocusLeavesAndKeepsItsLastColour) {
    BindingButton* focused = button();
    test_now.store(100'000'000);
    focused->dispatch_event({EventType::Focus, EventFocus{true}});
    context.process_updates();
    // The first update at 100'000'000 gives the focus style's text colour, and the top border
    // takes the same colour.
    const engine::Colour first = style_colour(focused->focus_style(), PropertyId::Color);
    const Color expected = pulse_color_at(100'000'000, 750);
    EXPECT_EQ(first, (engine::Colour{expected.r, expected.g, expected.b, expected.a}));
    EXPECT_EQ(style_colour(focused->focus_style(), PropertyId::BorderTopColor), first);

    // Focus leaves at 400'000'000. The updates that follow turn the focus style off but leave its
    // colour at the value taken at 100'000'000.
    test_now.store(400'000'000);
    focused->dispatch_event({EventType::Focus, EventFocus{false}});
    context.process_updates();  // the update already queued sees the focus gone
    test_now.store(500'000'000);
    context.process_updates();
    EXPECT_FALSE(focused->is_style_enabled("focus"));
    EXPECT_EQ(style_colour(focused->focus_style(), PropertyId::Color), first);
}

}  // namespace binding_button_test
}  // namespace vexoui
