// The settings modal with an options page, built from the same styles as the widgets give it, laid out at
// 1280 x 720 and density 1: its two body columns share the modal by the flex rules.

#include <gtest/gtest.h>

#include "fixed_measurer.hpp"

namespace vexoui::engine {
namespace {

constexpr const char* kModalSheet = R"(
    * { box-sizing: border-box; }
    div { display: block; } p { display: block; }
    #modal { position: absolute; top: 0; right: 0; bottom: 0; left: 0; }
    #overlay { display: block; position: absolute; top: 0; right: 0; bottom: 0; left: 0; }
    #wrapper { display: flex; position: absolute; top: 0; right: 0; bottom: 0; left: 0; padding: 64dp;
               align-items: center; justify-content: center; }
    #body { display: flex; position: relative; flex: 1 1 100%; flex-direction: column; width: 100%;
            max-width: 1920dp; height: 100%; margin: auto; border-width: 1.1dp; }
    .bar { display: flex; position: relative; flex-direction: row; align-items: center;
           justify-content: space-between; width: 100%; height: auto; padding: 20dp; }
    #header { border-bottom-width: 1.1dp; padding: 0 8dp; }
    .bar-side { display: flex; flex-direction: row; align-items: center; width: auto; height: auto;
                flex-basis: auto; gap: 8dp; }
    #content { display: flex; position: relative; flex: 1 1 auto; flex-direction: row; width: 100%; }
    #page { display: flex; position: relative; flex: 1 1 100%; flex-direction: column;
            justify-content: space-between; width: 100%; height: 100%; }
    #page-header, #page-footer { display: none; }
    #page-body { display: flex; position: relative; flex: 1 1 auto; flex-direction: row; width: 100%; }
    .column { flex: 1 1 100%; width: auto; height: auto; padding: 16dp; }
    #left { padding: 0; display: block; position: relative; height: 100%; }
    #options { display: block; width: 100%; min-height: 100%; max-height: 100%; padding: 16dp; overflow-y: auto; }
    .option { height: 60dp; }
    #description { line-height: 28dp; padding: 8dp; }
)";

constexpr const char* kModalMarkup = R"(
    <div id='modal'><div id='overlay'><div id='wrapper'><div id='body'>
      <div id='header' class='bar'><div class='bar-side'><div class='label'>General</div></div><div class='bar-side'></div></div>
      <div id='content'><div id='page'>
        <div id='page-header' class='bar'></div>
        <div id='page-body'>
          <div id='left' class='column'><div id='options'>
            <div class='option'>Language</div><div class='option'>Debug mode</div>
          </div></div>
          <div id='right' class='column'><p id='description'>Shown beside the option</p></div>
        </div>
        <div id='page-footer' class='bar'></div>
      </div></div>
    </div></div></div></div>
)";

TEST(SettingsModalLayout, ColumnsSplitByContentAndPadding) {
    testing::FixedMeasurer measurer;
    Context context(1280, 720, 1, measurer);
    Document* document = context.create_document();
    document->set_style_sheet(StyleSheetContainer::parse(kModalSheet, "modal"));
    document->set_inner_rml(kModalMarkup);
    document->show();
    context.update(0);
    const Element& body = *document->find_by_id("body");
    const Element& left = *document->find_by_id("left");
    const Element& right = *document->find_by_id("right");

    // The body fills the wrapper's content box: 1280 - 2 x 64 by 720 - 2 x 64, inside a 1.1 border.
    EXPECT_FLOAT_EQ(body.absolute_left(), 64);
    EXPECT_FLOAT_EQ(body.box().width, 1152);
    EXPECT_FLOAT_EQ(body.box().height, 592);
    const float line = 1152 - 2 * 1.1f;

    // Both columns start at the whole line (basis 100%) and give up the overflow of one line weighted by
    // their content-box bases: the right column's 32 px of padding is not shrunk.
    const float left_inner = line, right_inner = line - 32;
    const float overflow = 2 * line - line;
    const float left_width = line - overflow * left_inner / (left_inner + right_inner);
    const float right_width = line - overflow * right_inner / (left_inner + right_inner);
    EXPECT_NEAR(left.box().width, left_width, 0.01);
    EXPECT_NEAR(right.box().width, right_width, 0.01);
    EXPECT_NEAR(left.absolute_left(), 64 + 1.1f, 0.01);
    EXPECT_NEAR(right.absolute_left(), 64 + 1.1f + left_width, 0.01);

    // Neither column leaves the modal, and both fill the height the header leaves (header: 16 px of text
    // and its 1.1 border).
    float inner_right = body.absolute_left() + body.box().width - 1.1f;
    EXPECT_LE(right.absolute_left() + right.box().width, inner_right + 0.01f);
    const float column_height = 592 - 2 * 1.1f - (16 + 1.1f);
    EXPECT_NEAR(left.box().height, column_height, 0.01);
    EXPECT_NEAR(right.box().height, column_height, 0.01);
    EXPECT_NEAR(document->find_by_id("options")->box().height, column_height, 0.01);
}

}  // namespace
}  // namespace vexoui::engine
