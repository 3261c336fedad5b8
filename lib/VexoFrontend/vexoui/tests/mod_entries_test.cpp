/*
 * Tests mod entry spacers and entry buttons with the spacer and pulse clocks pointed at the
 * fixture's own `now`. Each frame_at call sets that time and runs one update pass. Spacers move
 * their height toward a target at a fixed speed per elapsed time. Buttons turn focus into
 * selection callbacks, pass drags on with their index, and style their view from the checked,
 * hovered and focused states. TearDown sets both clocks back to empty, because the installed
 * lambdas capture this fixture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "open_context_fixture.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/property.hpp"
#include "vexoui/mod_entries.hpp"
#include "vexoui/theme.hpp"
#include "vexoui/widgets/basic_elements.hpp"

namespace vexoui {
namespace mod_entries_test {

using engine::PropertyId;

// Returns the locally set height, or -1 when none is set, which tells "never set" apart from 0.
float height_of(const Element& element) {
    const engine::Property* property = element.rml_element()->get_local_property(PropertyId::Height);
    return property == nullptr ? -1.0f : property->number;
}

class ModEntriesTest : public OpenContextTest {
protected:
    void SetUp() override {
        OpenContextTest::SetUp();
        // Both clocks return `now` in nanoseconds, so time moves only when frame_at changes it.
        set_mod_entry_spacer_clock([this] { return now; });
        set_pulse_clock([this] { return now; });
    }
    void TearDown() override {
        set_mod_entry_spacer_clock({});
        set_pulse_clock({});
        OpenContextTest::TearDown();
    }
    void frame_at(std::uint64_t ns) {
        now = ns;
        context.process_updates();
    }
    // Starting at 5 s leaves room for the `now - 40 ms` frame in the second test without wrapping
    // the unsigned value.
    std::uint64_t now = 5'000'000'000;
};

TEST_F(ModEntriesTest, ASpacerGrowsAtAThousandDpPerSecondAndJumpsWhenClose) {
    ModEntrySpacer* spacer = context.create_element<ModEntrySpacer>(&root());
    context.process_updates();  // the first update of a new spacer settles it at 0 dp
    EXPECT_EQ(height_of(*spacer), 0.0f);

    spacer->set_target_height(128);
    std::vector<float> heights;
    // Ten frames of 16 ms each; at 1000 dp/s every frame adds 16 dp, so the heights run 16, 32, …
    // and the target is reached at the eighth frame.
    for (int ms = 16; ms <= 160; ms += 16) {
        frame_at(now + 16'000'000);
        heights.push_back(spacer->height());
    }
    EXPECT_NEAR(heights[0], 16.0f, 0.001f);
    // heights[6] is taken after seven frames: 7 × 16 = 112 dp.
    EXPECT_NEAR(heights[6], 112.0f, 0.001f);
    EXPECT_EQ(heights[7], 128.0f);  // 0.128 s: arrived, never beyond
    EXPECT_EQ(heights.back(), 128.0f);
    EXPECT_EQ(height_of(*spacer), 128.0f);

    // Within the snap distance: there at once.
    spacer->set_target_height(128.005f);
    // A 0.005 dp change lies within the snap distance, so set_target_height sets both the height
    // and the local property at once, with no frame.
    EXPECT_EQ(spacer->height(), 128.005f);
    EXPECT_EQ(height_of(*spacer), 128.005f);

    // Shrinking is limited the same way.
    spacer->set_target_height(0);
    // 50 ms at 1000 dp/s moves 50 dp down: 128.005 − 50 = 78.005.
    frame_at(now + 50'000'000);
    EXPECT_NEAR(spacer->height(), 78.005f, 0.001f);
}

TEST_F(ModEntriesTest, AClockReadingBeforeTheLastStepMovesNothingButKeepsAnimating) {
    ModEntrySpacer* spacer = context.create_element<ModEntrySpacer>(&root());
    context.process_updates();
    spacer->set_target_height(100);
    // The clock now reads 40 ms before the last step, so nothing moves. That earlier reading
    // becomes the new reference: the next frame, 10 ms after it (still 30 ms before the first
    // reading), moves 10 dp.
    frame_at(now - 40'000'000);
    EXPECT_EQ(spacer->height(), 0.0f);
    frame_at(now + 10'000'000);
    EXPECT_NEAR(spacer->height(), 10.0f, 0.001f);

    // The top border takes the plain PrimaryL colour, and the background takes it with 63 passed
    // as theme_colour's second argument, matching the third argument here.
    spacer->set_highlighted(true, 17, 63);  // PrimaryL
    EXPECT_TRUE(spacer->highlighted());
    EXPECT_EQ(local_colour(*spacer, PropertyId::BorderTopColor), theme_colour("PrimaryL"));
    EXPECT_EQ(local_colour(*spacer, PropertyId::BackgroundColor), theme_colour("PrimaryL", 63));
    // jump_to_height sets the target and the local height to 0 with no animation.
    spacer->jump_to_height(0);
    EXPECT_EQ(spacer->target_height(), 0.0f);
    EXPECT_EQ(height_of(*spacer), 0.0f);
}

TEST_F(ModEntriesTest, FocusEitherWaySelectsTheEntryAndDragsReportItsIndex) {
    // The entry is created with index 3, which both callbacks must report.
    ModEntryButton* entry = context.create_element<ModEntryButton>(&root(), 3u);
    std::vector<std::uint32_t> selected;
    std::vector<DragPhase> drags;
    entry->selected_callback = [&](std::uint32_t index) { selected.push_back(index); };
    entry->drag_callback = [&](std::uint32_t index, const EventDrag& drag) {
        EXPECT_EQ(index, 3u);
        drags.push_back(drag.phase);
    };
    // Gaining and losing focus both select, so two focus events give {3, 3}, while the view's
    // "focus" style follows the focus state.
    entry->dispatch_event({EventType::Focus, EventFocus{true}});
    EXPECT_TRUE(entry->view()->is_style_enabled("focus"));
    entry->dispatch_event({EventType::Focus, EventFocus{false}});
    EXPECT_FALSE(entry->view()->is_style_enabled("focus"));
    EXPECT_EQ(selected, (std::vector<std::uint32_t>{3, 3}));
    entry->dispatch_event({EventType::Click, EventClick{}});  // a click selects only through focus
    EXPECT_EQ(selected.size(), 2u);

    // Drags pass their phase through unchanged, together with the entry's index.
    entry->dispatch_event({EventType::Drag, EventDrag{1, 2, DragPhase::Start}});
    entry->dispatch_event({EventType::Drag, EventDrag{1, 9, DragPhase::End}});
    EXPECT_EQ(drags, (std::vector<DragPhase>{DragPhase::Start, DragPhase::End}));

    entry->selected_callback = {};
    entry->drag_callback = {};
    // With the callbacks cleared, focus and drag events still invoke them, so the empty
    // std::function throws bad_function_call.
    EXPECT_THROW(entry->dispatch_event({EventType::Focus, EventFocus{true}}), std::bad_function_call);
    EXPECT_THROW(entry->dispatch_event({EventType::Drag, EventDrag{}}), std::bad_function_call);
}

TEST_F(ModEntriesTest, AViewCheckedAndHoveredAtOnceAndItsFocusPulse) {
    ModEntryButton* entry = context.create_element<ModEntryButton>(&root(), 0u);
    // A no-op callback, because the focus events below invoke it.
    entry->selected_callback = [](std::uint32_t) {};
    ModEntryView* view = entry->view();
    // Neither checked nor hovered, the left border uses WhiteA5.
    EXPECT_EQ(local_colour(*view, PropertyId::BorderLeftColor), theme_colour("WhiteA5"));

    view->set_style_enabled("checked", true);
    // Checked plus hovered has its own colours (Text border, White text, WhiteA20 background);
    // leaving the hover while still checked falls back to a BorderSolid border.
    entry->dispatch_event({EventType::Hover, EventHover{true}});
    EXPECT_EQ(local_colour(*view, PropertyId::BorderLeftColor), theme_colour("Text"));
    EXPECT_EQ(local_colour(*view, PropertyId::Color), theme_colour("White"));
    EXPECT_EQ(local_colour(*view, PropertyId::BackgroundColor), theme_colour("WhiteA20"));
    entry->dispatch_event({EventType::Hover, EventHover{false}});
    EXPECT_EQ(local_colour(*view, PropertyId::BorderLeftColor), theme_colour("BorderSolid"));

    // Focused: the text pulses with the clock, from SecondaryL at the start of a period.
    view->set_style_enabled("checked", false);
    entry->dispatch_event({EventType::Focus, EventFocus{true}});
    // While focused, the text is SecondaryL at 0 ns and Secondary at 375 ms; after focus is lost
    // it returns to Text whatever the clock reads.
    frame_at(0);
    EXPECT_EQ(local_colour(*view, PropertyId::Color), theme_colour("SecondaryL"));
    frame_at(375'000'000);
    EXPECT_EQ(local_colour(*view, PropertyId::Color), theme_colour("Secondary"));
    entry->dispatch_event({EventType::Focus, EventFocus{false}});
    frame_at(0);
    EXPECT_EQ(local_colour(*view, PropertyId::Color), theme_colour("Text"));
}

}  // namespace mod_entries_test
}  // namespace vexoui
