#include <gtest/gtest.h>

#include "fixed_measurer.hpp"
#include "vexoui/engine/markup.hpp"

namespace vexoui::engine {
namespace {

using testing::Page;

TEST(Markup, ParsesElementsAttributesAndText) {
    Page page;
    page.document->set_inner_rml(R"(<div id="a" class="x y">Hi <b>there</b><br/><vexo-color primary>c</vexo-color></div>)");
    Element& a = page.get("a");
    EXPECT_TRUE(a.has_class("x"));
    EXPECT_TRUE(a.has_class("y"));
    ASSERT_EQ(a.child_count(), 4u);
    EXPECT_EQ(a.child(0)->text(), "Hi ");
    EXPECT_EQ(a.child(1)->tag(), "b");
    EXPECT_EQ(a.child(2)->tag(), "br");
    EXPECT_EQ(a.child(3)->tag(), "vexo-color");
    EXPECT_EQ(a.child(3)->get_attribute("primary"), "");
}

}  // namespace
}  // namespace vexoui::engine
