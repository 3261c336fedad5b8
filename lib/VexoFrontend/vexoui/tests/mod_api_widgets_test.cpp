// Widgets and textures that mods make through the UI's exports.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mod_api_fixture.hpp"
#include "testkit/child_process.hpp"
#include "vexoui/document.hpp"
#include "vexoui/element.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/mod_images.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/radio.hpp"
#include "vexoui/widgets/slider.hpp"
#include "vexoui/widgets/text_input.hpp"

namespace vexoui {
namespace {

// Parent sentinels for the create exports: the tests show kRootParent puts the new widget under
// the context's root element, and kNoParent leaves it with no parent.
constexpr std::uint32_t kNoParent = 0xFFFFFFFFu;
constexpr std::uint32_t kRootParent = 0xFFFFFFFEu;

// The text an element shows once its queued texts are applied, its descendants' included.
std::string shown_text(const engine::Element& element) {
    // Text nodes give their own text; any other element gives its children's shown text joined
    // depth-first in child order, so nested spans read as one string.
    if (element.is_text()) return element.text();
    std::string text;
    for (std::size_t i = 0; i < element.child_count(); ++i) text += shown_text(*element.child(i));
    return text;
}

template <typename T>
T* made(std::uint32_t id) {
    // Turns an id returned by an export back into its resource and downcasts it; dynamic_cast
    // yields null when the resource is not a T, which the ASSERT_NE checks rely on.
    return dynamic_cast<T*>(ResourceId{id}.get());
}

// What the texture exports hand on, in order.
struct QueuedImage {
    std::string source;
    std::vector<std::uint8_t> bytes;
    // Raw pixel calls record their dimensions; encoded-byte calls keep both at -1, which lets the
    // texture test tell the two paths apart.
    int width = -1, height = -1;  // -1 for encoded file bytes
};
// Namespace-scope so the capture-less lambdas of kRecordingQueue can append to them; SetUp clears
// both, otherwise entries would leak from one test into the next.
std::vector<QueuedImage> queued_images;
std::vector<std::string> released_images;

// Records each encoded-bytes, raw-pixel and release call instead of loading anything, and reports
// every release as successful.
const ModImageQueue kRecordingQueue{
    [](const std::string& source, const std::vector<std::uint8_t>& bytes) { queued_images.push_back({source, bytes}); },
    [](const std::string& source, const std::vector<std::uint8_t>& pixels, int width, int height) {
        queued_images.push_back({source, pixels, width, height});
    },
    [](const std::string& source) {
        released_images.push_back(source);
        return true;
    }};

class ModWidgetExportsTest : public ModApiTest {
protected:
    void SetUp() override {
        ModApiTest::SetUp();
        queued_images.clear();
        released_images.clear();
        // Installed after the base setup and removed before the base teardown, so the queue is
        // live for exactly the span of each test.
        set_mod_image_queue(&kRecordingQueue);
    }
    void TearDown() override {
        set_mod_image_queue(nullptr);
        ModApiTest::TearDown();
    }
};

TEST_F(ModWidgetExportsTest, LabelTakesItsStyleAndShowsTheTextLiterally) {
    const ContextId context = open_new_context();
    put_string(kTextArea, "a<b");
    // The arguments are context, parent, text address and style index; the test expects style 3 to
    // carry the Header typography.
    const std::uint32_t id = call32("vexoui_create_label", {context.id, kRootParent, kTextArea, 3});
    Label* label = made<Label>(id);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->parent(), context.get_root_element());
    Style header{ResourceId{}};
    header.set_typography(label_style_preset(LabelStyle::Header));
    // Checks only that each property of a Header-styled Style is present on the label with the
    // same value; the label may hold more properties than these.
    for (const auto& [property, value] : header.properties()) {
        const auto found = label->properties().find(property);
        ASSERT_NE(found, label->properties().end());
        EXPECT_TRUE(found->second.same_value(value));
    }
    // Texts are queued, so the engine element shows nothing new until updates are processed; the
    // literal "a<b" shows the text is not parsed as markup.
    context.process_updates();
    EXPECT_EQ(shown_text(*label->rml_element()), "a<b");
    put_string(kTextArea, "other");
    // Reuses kTextArea, so the label must have copied the first string rather than kept pointing
    // at game memory.
    call("vexoui_set_text", {id, kTextArea});
    context.process_updates();
    EXPECT_EQ(shown_text(*label->rml_element()), "other");
}

TEST_F(ModWidgetExportsTest, ButtonHasTheModSizeItsStyleAndItsTextInItsLabel) {
    const ContextId context = open_new_context();
    put_string(kTextArea, "Go");
    // Style index 5 is expected to map to Danger, and mod buttons get the fixed size 72; the text
    // lives in the button's inner label.
    Button* button = made<Button>(call32("vexoui_create_button", {context.id, kNoParent, kTextArea, 5}));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->style(), ButtonStyle::Danger);
    EXPECT_EQ(button->size(), 72);
    context.process_updates();
    EXPECT_EQ(shown_text(*button->label()->rml_element()), "Go");
}

TEST_F(ModWidgetExportsTest, PasswordInputsHideTheirTextAndTextInputsDoNot) {
    const ContextId context = open_new_context();
    TextInput* text = made<TextInput>(call32("vexoui_create_textinput", {context.id, kRootParent}));
    TextInput* password = made<TextInput>(call32("vexoui_create_passwordinput", {context.id, kRootParent}));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(password, nullptr);
    EXPECT_NE(text->rml_element()->get_attribute("type"), "password");
    EXPECT_EQ(password->rml_element()->get_attribute("type"), "password");
}

TEST_F(ModWidgetExportsTest, RadioReadsExactlyCountOptionsInArrayOrder) {
    const ContextId context = open_new_context();
    const char* texts[] = {"One", "Two", "Three", "Never"};
    // Writes four strings 0x100 bytes apart and stores their addresses as a 32-bit pointer array
    // at 0x80100000; "Never" sits in the fourth slot, past the count of 3, so reading it would add
    // a fourth option.
    for (std::uint32_t i = 0; i < 4; ++i) put_u32(0x80100000 + 4 * i, put_string(kTextArea + 0x100 * i, texts[i]));
    const std::uint32_t id = call32("vexoui_create_labelradio", {context.id, kRootParent, 0x80100000, 3});
    Radio* radio = made<Radio>(id);
    ASSERT_NE(radio, nullptr);
    ASSERT_EQ(radio->options().size(), 3u);
    context.process_updates();
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(shown_text(*radio->options()[i]->rml_element()), texts[i]);
    // Selecting index 2 picks "Three"; fpr[0] is zeroed first so a leftover value cannot satisfy
    // the check.
    call("vexoui_set_input_value_u32", {id, 2});
    ctx.fpr[0] = 0;
    call("vexoui_get_input_value_float", {id});
    // The float getter returns through fpr[0], and the check compares its 32-bit pattern against
    // that of 2.0f.
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.fpr[0]), 0x40000000u) << "2.0";
    // A null array with a count of zero is accepted and must not be read, giving a radio with no
    // options.
    const std::uint32_t empty = call32("vexoui_create_labelradio", {context.id, kRootParent, 0, 0});
    EXPECT_TRUE(made<Radio>(empty)->options().empty());
}

TEST_F(ModWidgetExportsTest, OptionArrayEndingAtTheEndOfRamIsRead) {
    const ContextId context = open_new_context();
    // 0x9FFFFFFC + 4 is exactly 0xA0000000, so the pointer word ends on the last byte of RAM; the
    // OptionArrayPastTheEnd case shows one byte further is rejected.
    put_u32(0x9FFFFFFC, put_string(kTextArea, "Last"));
    Radio* radio = made<Radio>(call32("vexoui_create_labelradio", {context.id, kNoParent, 0x9FFFFFFC, 1}));
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->options().size(), 1u);
}

// Float arguments travel as their 32-bit patterns in the call's argument words.
std::uint32_t float_word(float value) { return std::bit_cast<std::uint32_t>(value); }

TEST_F(ModWidgetExportsTest, SliderTakesItsFloatsFromRegistersAndStackAndRoundsToTheStep) {
    const ContextId context = open_new_context();
    // Arguments are context, parent, type, min, max, step and initial value; type 2 is expected to
    // be Integer, and 12 with a step of 5 lands on 10.
    const std::uint32_t rounded = call32(
        "vexoui_create_slider", {context.id, kRootParent, 2, float_word(0.0f), float_word(100.0f), float_word(5.0f), float_word(12.0f)});
    Slider* slider = made<Slider>(rounded);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->type(), SliderType::Integer);
    EXPECT_EQ(slider->min_value(), 0.0);
    EXPECT_EQ(slider->max_value(), 100.0);
    EXPECT_EQ(slider->step_value(), 5.0);
    EXPECT_EQ(slider->value(), 10.0);
    const std::uint32_t free = call32(
        "vexoui_create_slider", {context.id, kRootParent, 0, float_word(0.0f), float_word(10.0f), float_word(0.0f), float_word(2.9f)});
    EXPECT_EQ(made<Slider>(free)->value(), static_cast<double>(2.9f)) << "a step of 0 leaves the value unrounded";
    EXPECT_EQ(call32("vexoui_get_input_value_u32", {free}), 2u);
}

TEST_F(ModWidgetExportsTest, ImageViewsShowTheTextureSourceUnderTheirParent) {
    const ContextId context = open_new_context();
    const std::uint32_t under_root = call32("vexoui_create_imageview", {context.id, kRootParent, 42});
    Image* image = made<Image>(under_root);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->get_type_name(), "ImageView");
    EXPECT_EQ(image->parent(), context.get_root_element());
    // The src is "?/mod_api/" followed by the texture id in decimal; the texture does not have to
    // exist.
    EXPECT_EQ(image->rml_element()->get_attribute("src"), "?/mod_api/42");
    Image* loose = made<Image>(call32("vexoui_create_imageview", {context.id, kNoParent, 0xFFFFFFFFu}));
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->parent(), nullptr);
    // 0xFFFFFFFF is printed unsigned as 4294967295, not as -1.
    EXPECT_EQ(loose->rml_element()->get_attribute("src"), "?/mod_api/4294967295");
    // Changing the texture rewrites src at once, with no process_updates needed.
    call("vexoui_set_imageview_texture", {under_root, 7});
    EXPECT_EQ(image->rml_element()->get_attribute("src"), "?/mod_api/7");
}

TEST_F(ModWidgetExportsTest, TexturesCopyTheirBytesInGameOrderUnderCountedIds) {
    // 24 bytes are 2 x 3 pixels at 4 bytes each; the distinct first four bytes let the
    // encoded-bytes call be checked for taking only its given length.
    const std::uint8_t pixels[24] = {0x11, 0x22, 0x33, 0x44, 5, 6, 7, 8, 9, 10, 11, 12,
                                     13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    put_bytes(kTextArea, pixels);
    const std::uint32_t first = call32("vexoui_create_texture_rgba32", {kTextArea, 2, 3});
    const std::uint32_t second = call32("vexoui_create_texture_image_bytes", {kTextArea, 4});
    // A width of 0 makes the pixel count zero, so nothing is read despite the huge height and an
    // empty buffer is queued.
    const std::uint32_t empty = call32("vexoui_create_texture_rgba32", {kTextArea, 0, 0x7FFFFFFF});
    // Ids come from one counter shared by both texture kinds and advance by one per creation,
    // including the empty one.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(empty, first + 2);
    ASSERT_EQ(queued_images.size(), 3u);
    EXPECT_EQ(queued_images[0].source, mod_texture_source(first));
    EXPECT_EQ(queued_images[0].bytes, std::vector<std::uint8_t>(std::begin(pixels), std::end(pixels)));
    EXPECT_EQ(queued_images[0].width, 2);
    EXPECT_EQ(queued_images[0].height, 3);
    EXPECT_EQ(queued_images[1].bytes, (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(queued_images[1].width, -1);
    EXPECT_TRUE(queued_images[2].bytes.empty());
    EXPECT_EQ(mod_texture_source(0), "?/mod_api/0");

    // Destroying passes the texture's source string to the queue's release callback.
    call("vexoui_destroy_texture", {first});
    EXPECT_EQ(released_images, std::vector<std::string>{mod_texture_source(first)});
    // A second destroy of the same id ends the process, so it runs in a child; the message goes to
    // stdout with exit status 1.
    const testkit::ChildResult twice = testkit::run_in_child([&] { call("vexoui_destroy_texture", {first}); });
    ASSERT_TRUE(twice.exited);
    EXPECT_EQ(twice.exit_status, 1);
    EXPECT_NE(twice.out.find("[ERROR] Fatal error in mod - attempted to destroy texture that doesn't exist!\n"),
              std::string::npos);
}

// Misuse of the widget exports ends the program blaming the mod.
class ModWidgetErrorTest;
// name becomes the test-name suffix, message is the text expected after "[ERROR] ", and misuse
// drives the exports through the fixture.
struct WidgetErrorCase {
    const char* name;
    const char* message;
    std::function<void(ModWidgetErrorTest&)> misuse;
};

// The using declarations make the protected fixture helpers public, since the case lambdas are not
// members and call them through a reference.
class ModWidgetErrorTest : public ModWidgetExportsTest, public ::testing::WithParamInterface<WidgetErrorCase> {
public:
    using ModApiTest::call;
    using ModApiTest::call32;
    using ModApiTest::open_new_context;
    using ModApiTest::put_string;
    using ModApiTest::put_u32;
    using ModApiTest::kTextArea;
};

TEST_P(ModWidgetErrorTest, EndsTheProgramBlamingTheMod) {
    const WidgetErrorCase& error = GetParam();
    // Each misuse ends the process, so it runs in a child and only its exit status and output are
    // inspected.
    const testkit::ChildResult result = testkit::run_in_child([&] { error.misuse(*this); });
    ASSERT_TRUE(result.exited) << result.out << result.err;
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.out.find(std::string("[ERROR] ") + error.message + "\n"), std::string::npos) << result.out;
}

// Gives each instantiation its case name; names must be unique and usable in a test name.
std::string widget_error_name(const ::testing::TestParamInfo<WidgetErrorCase>& info) { return info.param.name; }

constexpr const char* kOutsideRam = "Fatal error in mod - attempted to read memory outside of the game's RAM";
constexpr const char* kParentNotElement =
    "Fatal error in mod - attempted to create an element under a parent that is not an element";

INSTANTIATE_TEST_SUITE_P(
    Widgets, ModWidgetErrorTest,
    ::testing::Values(
        // An element made under a label sits in the label's engine tree, not in its children.
        WidgetErrorCase{"RemoveFromLabel", "Fatal error in mod - attempted to remove child from wrong parent",
                        [](ModWidgetErrorTest& t) {
                            const ContextId context = t.open_new_context();
                            t.put_string(t.kTextArea, "L");
                            const std::uint32_t label = t.call32("vexoui_create_label", {context.id, kRootParent, t.kTextArea, 1});
                            const std::uint32_t inner = t.call32("vexoui_create_element", {context.id, label});
                            // label is named as the parent of inner, which is expected to fail as
                            // the wrong parent.
                            t.call("vexoui_destroy_element", {label, inner});
                        }},
        WidgetErrorCase{"OptionArrayPastTheEnd", kOutsideRam,
                        [](ModWidgetErrorTest& t) {
                            const ContextId context = t.open_new_context();
                            // The pointer word at 0x9FFFFFFD would end one byte past 0xA0000000.
                            t.call("vexoui_create_labelradio", {context.id, kNoParent, 0x9FFFFFFD, 1});
                        }},
        WidgetErrorCase{"HugeOptionCount", kOutsideRam,
                        [](ModWidgetErrorTest& t) {
                            const ContextId context = t.open_new_context();
                            // 0xFFFFFFFF four-byte entries reach far beyond the end of RAM and are
                            // expected to be reported as outside it.
                            t.call("vexoui_create_labelradio", {context.id, kNoParent, 0x80100000, 0xFFFFFFFFu});
                        }},
        WidgetErrorCase{"ButtonTextUnterminated", kOutsideRam,
                        [](ModWidgetErrorTest& t) {
                            const ContextId context = t.open_new_context();
                            // 0xA0000000 is the first address past RAM, so the text read starts
                            // outside it.
                            t.call("vexoui_create_button", {context.id, kNoParent, 0xA0000000u, 0});
                        }},
        WidgetErrorCase{"ImageViewUnderStyle", kParentNotElement,
                        [](ModWidgetErrorTest& t) {
                            const ContextId context = t.open_new_context();
                            // A style is a UI resource but not an element, so it cannot serve as a
                            // parent.
                            t.call("vexoui_create_imageview", {context.id, t.call32("vexoui_create_style", {context.id}), 0});
                        }},
        WidgetErrorCase{"SliderUnderStyle", kParentNotElement,
                        [](ModWidgetErrorTest& t) {
                            const ContextId context = t.open_new_context();
                            t.call("vexoui_create_slider", {context.id, t.call32("vexoui_create_style", {context.id}), 0});
                        }},
        WidgetErrorCase{"ImageViewInAnotherContext",
                        "Fatal error in mod - Attempted to create a UI resource in a different UI context than the one that's open.",
                        [](ModWidgetErrorTest& t) {
                            // Opening a new context after creating other leaves other not open, so
                            // creating inside it must fail.
                            const std::uint32_t other = t.call32("vexoui_create_context");
                            t.open_new_context();
                            t.call("vexoui_create_imageview", {other, kNoParent, 0});
                        }}),
    widget_error_name);

}  // namespace
}  // namespace vexoui
