/*
 * Checks the order of calls render_document sends to a RenderSink. Recorder turns each box, text
 * line and clip call into a string, and the test compares the whole sequence for a page with an
 * absolute box, a clipping half-opaque box, hidden and visible descendants and a display:none box.
 */
#include <gtest/gtest.h>

#include "fixed_measurer.hpp"
#include "vexoui/engine/render.hpp"

namespace vexoui::engine {
namespace {

// Coordinates are truncated to int and opacity is scaled by 100, so the expected strings can
// compare exactly.
struct Recorder : RenderSink {
    std::vector<std::string> calls;
    void draw_box(const DrawBox& b) override {
        calls.push_back("box " + b.element->tag() + (b.element->id().empty() ? "" : "#" + b.element->id()) + " " +
                        std::to_string(static_cast<int>(b.x)) + "," + std::to_string(static_cast<int>(b.y)) + " " +
                        std::to_string(static_cast<int>(b.opacity * 100)));
    }
    void draw_text(const Element&, const TextLine& line, float x, float y, const Affine&, float) override {
        calls.push_back("text " + line.text + " " + std::to_string(static_cast<int>(x)) + "," +
                        std::to_string(static_cast<int>(y)));
    }
    void push_clip(float x, float y, float w, float h, const Affine&) override {
        calls.push_back("clip " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) + " " +
                        std::to_string(static_cast<int>(w)) + "x" + std::to_string(static_cast<int>(h)));
    }
    void pop_clip() override { calls.push_back("pop"); }
};

TEST(Render, PaintsInOrderWithClipsOpacityAndHiddenBoxes) {
    testing::Page page(R"(
        div { display: block; }
        #abs { position: absolute; left: 5px; top: 5px; width: 10px; height: 10px; }
        #clip { margin-left: 20px; width: 100px; height: 40px; overflow: hidden; border-width: 1px; opacity: 0.5; font-size: 10px; }
        #hidden { visibility: hidden; height: 10px; }
        #shown { visibility: visible; height: 5px; }
        #none { display: none; }
    )",
                       "<div id='abs'></div><div id='clip'>hi<div id='hidden'><div id='shown'></div></div></div><div id='none'></div>");
    Recorder recorder;
    render_document(*page.document, recorder);
    // In-flow boxes paint before the positioned #abs. The clip starts inside #clip's 1 px border.
    // #hidden paints no box, but its visible child does at y 11 (1 px border plus the 10 px text
    // line) and carries the 0.5 opacity. The clip is popped before #abs, and #none never appears.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"box body 0,0 100", "box div#clip 20,0 50", "clip 21,1 100x40",
                                                        "text hi 21,1", "box div#shown 21,11 50", "pop",
                                                        "box div#abs 5,5 100"}));
    // Once the document is hidden, nothing reaches the sink.
    page.document->hide();
    recorder.calls.clear();
    render_document(*page.document, recorder);
    EXPECT_TRUE(recorder.calls.empty());
}

}  // namespace
}  // namespace vexoui::engine
