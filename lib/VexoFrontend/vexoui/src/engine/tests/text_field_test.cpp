#include <gtest/gtest.h>

#include "drawn_page.hpp"
#include "fixed_measurer.hpp"
#include "vexoui/engine/input_element.hpp"
#include "vexoui/engine/system_interface.hpp"

namespace vexoui::engine {
namespace {

struct FakeSystem : SystemInterface {
    std::string clipboard;
    double elapsed_time() override { return 0; }
    void set_mouse_cursor(const std::string&) override {}
    void set_clipboard_text(const std::string& text) override { clipboard = text; }
    std::string clipboard_text() override { return clipboard; }
};

struct Field : ::testing::Test {
    FakeSystem system;
    testing::Page page{"input { width: 100px; font-size: 10px; tab-index: auto; } #below { display: block; margin-top: 30px; }",
                       "<input id='f' value='ab'/><input id='p' type='password' value='pw'/>"
                       "<div><input id='below'/></div>"};
    InputElement& field = static_cast<InputElement&>(page.get("f"));
    std::vector<std::string> changes;

    Field() {
        set_system_interface(&system);
        field.add_event_listener("change", [this](Event& e) { changes.push_back(e.get_string("value")); });
        page.context.focus(&field);
    }
    ~Field() override { set_system_interface(nullptr); }
    void key(int k, int modifiers = 0) { page.context.process_key_down(k, modifiers); }
};

TEST_F(Field, TypingCaretMovesSelectionAndDeletion) {
    EXPECT_EQ(field.caret(), 2u);  // a value from outside puts the caret at its end
    page.context.process_text_input("\xC3\xA9");
    key(KI_LEFT);
    key(KI_LEFT);
    page.context.process_text_input("X");
    EXPECT_EQ(field.value(), "aXb\xC3\xA9");
    key(KI_END);
    key(KI_LEFT, KM_SHIFT);
    key(KI_LEFT, KM_SHIFT);
    page.context.process_text_input("Z");  // replaces the selected "b\xC3\xA9"
    EXPECT_EQ(field.value(), "aXZ");
    key(KI_HOME);
    key(KI_BACK);  // at 0: nothing to delete, no change
    key(KI_DELETE);
    EXPECT_EQ(field.value(), "XZ");
    key(KI_A, KM_CTRL);
    key(KI_BACK);
    EXPECT_EQ(field.value(), "");
    EXPECT_EQ(changes, (std::vector<std::string>{"ab\xC3\xA9", "aXb\xC3\xA9", "aXZ", "XZ", ""}));
}

TEST_F(Field, ClipboardCutCopyAndPasteAsOneLine) {
    system.clipboard = "1\n2\t3";
    key(KI_V, KM_CTRL);
    EXPECT_EQ(field.value(), "ab123");
    key(KI_HOME);
    key(KI_RIGHT, KM_SHIFT);
    key(KI_RIGHT, KM_SHIFT);
    key(KI_C, KM_CTRL);
    EXPECT_EQ(system.clipboard, "ab");
    key(KI_X, KM_CTRL);
    EXPECT_EQ(field.value(), "123");
    key(KI_END);
    key(KI_V, KM_CTRL);
    EXPECT_EQ(field.value(), "123ab");
    EXPECT_EQ(changes, (std::vector<std::string>{"ab123", "123", "123ab"}));

    auto& password = static_cast<InputElement&>(page.get("p"));
    page.context.focus(&password);
    key(KI_A, KM_CTRL);
    key(KI_C, KM_CTRL);
    key(KI_X, KM_CTRL);
    EXPECT_EQ(system.clipboard, "ab");  // a password is never copied out
    EXPECT_EQ(password.value(), "pw");
}

TEST_F(Field, PasswordShowsOneBulletPerCodePoint) {
    auto& password = static_cast<InputElement&>(page.get("p"));
    page.context.focus(&password);
    page.context.process_text_input("\xC3\xA9");
    EXPECT_EQ(password.value(), "pw\xC3\xA9");
    EXPECT_EQ(password.shown_text(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    key(KI_LEFT);
    EXPECT_EQ(password.caret(), 2u);
    EXPECT_EQ(password.shown_caret(), 6u);
}

TEST_F(Field, LeftAndRightStayInTheFieldUpAndDownNavigate) {
    page.get("below").set_property("nav-up", "auto");
    field.set_property("nav-down", "auto");
    std::vector<int> bubbled;
    page.document->add_event_listener("keydown", [&](Event& e) { bubbled.push_back(e.get_int("key_identifier", 0)); });
    page.update();
    key(KI_LEFT);
    key(KI_RIGHT);
    EXPECT_EQ(page.context.focus_element(), &field);
    key(KI_DOWN);
    EXPECT_EQ(page.context.focus_element(), &page.get("below"));
    key(KI_UP);
    EXPECT_EQ(page.context.focus_element(), &field);
    EXPECT_EQ(bubbled, (std::vector<int>{KI_DOWN, KI_UP}));
}

TEST_F(Field, ValueSetFromCodeMovesTheCaretToItsEnd) {
    key(KI_HOME);
    field.set_attribute("value", "longer");
    EXPECT_EQ(field.caret(), 6u);
    page.context.process_text_input("!");
    EXPECT_EQ(field.value(), "longer!");
    field.set_attribute("value", "\xFF");  // bytes from outside are kept; edits sanitise only what they insert
    key(KI_BACK);
    EXPECT_EQ(field.value(), "");
}

TEST(FieldDrawing, PasswordDrawsBulletsNotItsValue) {
    auto draw = [](const char* type, const char* value) {
        testing::DrawnPage page(120, 30);
        page.load("input { width: 100px; font-size: 14px; color: #ffffff; }",
                  std::string("<input type='") + type + "' value='" + value + "'/>");
        return page.draw().pixels;
    };
    auto password = draw("password", "abc");
    EXPECT_EQ(password, draw("text", "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"));
    EXPECT_NE(password, draw("text", "abc"));
    EXPECT_NE(password, draw("text", ""));
}

}  // namespace
}  // namespace vexoui::engine
