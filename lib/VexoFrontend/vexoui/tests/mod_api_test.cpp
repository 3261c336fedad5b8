// The UI's exports for mods as mods reach them: by name through the runtime's export registry,
// arguments and results in the console's registers and memory.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mod_api_fixture.hpp"
#include "testkit/child_process.hpp"
#include "vexo/heap.hpp"
#include "vexo/mod_strings.hpp"
#include "vexoui/context_errors.hpp"
#include "vexoui/document.hpp"
#include "vexoui/element.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/ids.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/style.hpp"

namespace vexoui {
namespace {

// Every name mods import, as the mod API documents them.
constexpr const char* kExportNames[] = {
    "vexoui_create_context", "vexoui_open_context", "vexoui_close_context",
    "vexoui_context_root", "vexoui_show_context", "vexoui_hide_context",
    "vexoui_set_context_captures_input", "vexoui_set_context_captures_mouse", "vexoui_create_style",
    "vexoui_create_element", "vexoui_destroy_element", "vexoui_create_button",
    "vexoui_create_label", "vexoui_create_textinput", "vexoui_create_passwordinput",
    "vexoui_create_labelradio", "vexoui_create_slider", "vexoui_set_visibility",
    "vexoui_set_position", "vexoui_set_left", "vexoui_set_top",
    "vexoui_set_right", "vexoui_set_bottom", "vexoui_set_width",
    "vexoui_set_width_auto", "vexoui_set_height", "vexoui_set_height_auto",
    "vexoui_set_min_width", "vexoui_set_min_height", "vexoui_set_max_width",
    "vexoui_set_max_height", "vexoui_set_padding", "vexoui_set_padding_left",
    "vexoui_set_padding_top", "vexoui_set_padding_right", "vexoui_set_padding_bottom",
    "vexoui_set_margin", "vexoui_set_margin_left", "vexoui_set_margin_top",
    "vexoui_set_margin_right", "vexoui_set_margin_bottom", "vexoui_set_margin_auto",
    "vexoui_set_margin_left_auto", "vexoui_set_margin_top_auto", "vexoui_set_margin_right_auto",
    "vexoui_set_margin_bottom_auto", "vexoui_set_border_width", "vexoui_set_border_left_width",
    "vexoui_set_border_top_width", "vexoui_set_border_right_width", "vexoui_set_border_bottom_width",
    "vexoui_set_border_radius", "vexoui_set_border_top_left_radius", "vexoui_set_border_top_right_radius",
    "vexoui_set_border_bottom_left_radius", "vexoui_set_border_bottom_right_radius", "vexoui_set_background_color",
    "vexoui_set_border_color", "vexoui_set_border_left_color", "vexoui_set_border_top_color",
    "vexoui_set_border_right_color", "vexoui_set_border_bottom_color", "vexoui_set_color",
    "vexoui_set_cursor", "vexoui_set_opacity", "vexoui_set_display",
    "vexoui_set_justify_content", "vexoui_set_flex_grow", "vexoui_set_flex_shrink",
    "vexoui_set_flex_basis_auto", "vexoui_set_flex_basis", "vexoui_set_flex_direction",
    "vexoui_set_align_items", "vexoui_set_overflow", "vexoui_set_overflow_x",
    "vexoui_set_overflow_y", "vexoui_set_text", "vexoui_set_font_size",
    "vexoui_set_letter_spacing", "vexoui_set_line_height", "vexoui_set_font_style",
    "vexoui_set_font_weight", "vexoui_set_text_align", "vexoui_set_gap",
    "vexoui_set_row_gap", "vexoui_set_column_gap", "vexoui_set_drag",
    "vexoui_set_tab_index", "vexoui_get_input_value_u32", "vexoui_get_input_value_float",
    "vexoui_get_input_text", "vexoui_set_input_value_u32", "vexoui_set_input_value_float",
    "vexoui_set_input_text", "vexoui_set_nav_auto", "vexoui_set_nav_none",
    "vexoui_set_nav", "vexoui_register_callback", "vexoui_create_texture_rgba32",
    "vexoui_create_texture_image_bytes", "vexoui_destroy_texture", "vexoui_create_imageview",
    "vexoui_set_imageview_texture",
};

// An element whose input value a test sets, recording what the exports hand it.
class ModValueElement : public Element {
public:
    // Passes false as the last argument, where the text element in the set_text test passes true;
    // the value starts empty, as monostate.
    ModValueElement(ResourceId id, Element* parent) : Element(id, parent, 0, "div", false) {}
    // Both overrides work on value alone. A test sets what the getter exports read and checks what
    // the setter exports stored.
    ElementValue get_input_value() const override { return value; }
    void set_input_value(const ElementValue& given) override { value = given; }
    ElementValue value = std::monostate{};
};

// A float as the argument word the exports read, for example 0.5f as 0x3F000000.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Looks each documented name up in the export registry. Collecting the function pointers in a set
// shows that each name has its own: two names sharing one would leave fewer than 103.
TEST_F(ModApiTest, EveryNameResolvesToAFunctionOfItsOwn) {
    std::set<MipsFunction> functions;
    for (const char* name : kExportNames) {
        const MipsFunction function = vexo::overlays::find_base_export(name);
        EXPECT_NE(function, nullptr) << name;
        functions.insert(function);
    }
    // Guards the name list itself, so a name dropped from it cannot go unnoticed.
    EXPECT_EQ(std::size(kExportNames), 103u);
    EXPECT_EQ(functions.size(), 103u) << "two names share a function";
}

TEST_F(ModApiTest, RootHandleIsReturnedSignExtendedWithNothingOpen) {
    // The root handle 0xFFFFFFFE comes back through v0 sign-extended to 64 bits, and it needs no
    // open context.
    EXPECT_EQ(call("vexoui_context_root"), 0xFFFFFFFFFFFFFFFEull);
}

TEST_F(ModApiTest, CreatedIdsComeBackSignExtendedWithTheElementFlagOnElements) {
    const ContextId context = open_new_context();
    // Style ids and element ids both have bit 31 clear, so their upper halves are 0; only the
    // element carries kElementFlag.
    const std::uint64_t style = call("vexoui_create_style", {context.id});
    const std::uint64_t element = call("vexoui_create_element", {context.id, 0xFFFFFFFEu});
    EXPECT_EQ(style >> 32, 0u);
    EXPECT_EQ(style & id_bits::kElementFlag, 0u);
    EXPECT_EQ(element >> 32, 0u);
    EXPECT_NE(element & id_bits::kElementFlag, 0u);
    // The returned word is itself a ResourceId that finds the element; parent 0xFFFFFFFE put it
    // under the context's root element.
    Element* made = ResourceId{static_cast<std::uint32_t>(element)}.get_element();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->parent(), context.get_root_element());
    // Parent 0xFFFFFFFF names no parent, so the element and its engine element are both left
    // unattached.
    const std::uint64_t loose = call("vexoui_create_element", {context.id, 0xFFFFFFFFu});
    Element* detached = ResourceId{static_cast<std::uint32_t>(loose)}.get_element();
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(detached->parent(), nullptr);
    EXPECT_EQ(detached->rml_element()->parent(), nullptr);
}

// 0x80000001 has bit 31 set, so v0 holds 0xFFFFFFFF80000001 after sign extension.
TEST_F(ModApiTest, UnsignedValuesWithBit31ReadBackSignExtended) {
    const ContextId context = open_new_context();
    // Made directly on the context with no parent, so the test controls the value the export
    // reads.
    auto* element = context.create_element<ModValueElement>(nullptr);
    element->value = std::uint32_t{0x80000001};
    EXPECT_EQ(call("vexoui_get_input_value_u32", {element->resource_id().id}), 0xFFFFFFFF80000001ull);
}

// Values in range truncate toward zero; what a plain conversion leaves undefined gets the nearest end.
TEST_F(ModApiTest, UnsignedValueReadsTruncateAndSaturate) {
    const ContextId context = open_new_context();
    auto* element = context.create_element<ModValueElement>(nullptr);
    // Fractional floats and doubles truncate to 2, and an empty value gives 0. Negatives go to 0:
    // −0.5 by truncation, −3.0 by saturation. 1e20f, 2^32 and infinity saturate to 0xFFFFFFFF,
    // while 4294967295.0 is exactly that value. NaN of either width gives 0.
    const std::pair<ElementValue, std::uint32_t> cases[] = {
        {2.9f, 2},
        {2.9, 2},
        {std::monostate{}, 0},
        {-0.5f, 0},
        {-3.0, 0},
        {1e20f, 0xFFFFFFFFu},
        {4294967295.0, 0xFFFFFFFFu},
        {4294967296.0, 0xFFFFFFFFu},
        {std::numeric_limits<float>::infinity(), 0xFFFFFFFFu},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& [value, expected] : cases) {
        element->value = value;
        // The variant index is streamed so a failure shows which alternative was being read.
        EXPECT_EQ(call32("vexoui_get_input_value_u32", {element->resource_id().id}), expected) << value.index();
    }
}

TEST_F(ModApiTest, FloatResultsFillTheLowHalfOfF0Only) {
    const ContextId context = open_new_context();
    auto* element = context.create_element<ModValueElement>(nullptr);
    const std::pair<ElementValue, float> cases[] = {
        {std::uint32_t{3}, 3.0f}, {0.25f, 0.25f}, {0.1, 0.1f}, {std::monostate{}, 0.0f}};
    for (const auto& [value, expected] : cases) {
        element->value = value;
        // The upper half of f0 is preset to 0xDEADBEEF, so the test sees whether the export writes
        // the whole 64-bit register or only its low word.
        ctx.fpr[0] = 0xDEADBEEF00000000ull;
        call("vexoui_get_input_value_float", {element->resource_id().id});
        EXPECT_EQ(static_cast<std::uint32_t>(ctx.fpr[0]), bits(expected)) << value.index();
        EXPECT_EQ(ctx.fpr[0] >> 32, 0xDEADBEEFu);
    }
}

TEST_F(ModApiTest, InputValuesArriveTaggedAndFloatsAsBitPatterns) {
    const ContextId context = open_new_context();
    auto* element = context.create_element<ModValueElement>(nullptr);
    // 0x3F000000 is the bit pattern of 0.5f; the setter must get a float alternative, not the word
    // as an integer.
    call("vexoui_set_input_value_float", {element->resource_id().id, 0x3F000000u});
    ASSERT_TRUE(std::holds_alternative<float>(element->value));
    EXPECT_EQ(std::get<float>(element->value), 0.5f);
    // A u32 with bit 31 set arrives unchanged as a u32, with no sign extension.
    call("vexoui_set_input_value_u32", {element->resource_id().id, 0xFFFFFFFEu});
    ASSERT_TRUE(std::holds_alternative<std::uint32_t>(element->value));
    EXPECT_EQ(std::get<std::uint32_t>(element->value), 0xFFFFFFFEu);
}

TEST_F(ModApiTest, StringsAreReadInGameByteOrderWhateverTheirLength) {
    const ContextId context = open_new_context();
    const std::uint32_t id = call32("vexoui_create_element", {context.id, 0xFFFFFFFFu});
    Element* element = ResourceId{id}.get_element();
    // "abc" and its terminator fill exactly the word at kTextArea.
    put_string(kTextArea, "abc");
    // The word holding "abc" and its terminator stands reversed in host memory.
    EXPECT_EQ(vexo::host_ptr(rdram, kTextArea)[0], 0);
    EXPECT_EQ(vexo::host_ptr(rdram, kTextArea)[3], 'a');
    call("vexoui_set_input_text", {id, kTextArea});
    EXPECT_EQ(element->get_input_text(), "abc");
    // An empty text at an unaligned address: the terminator at kTextArea + 1 is read as the whole
    // string.
    put_string(kTextArea + 1, "");
    call("vexoui_set_input_text", {id, kTextArea + 1});
    EXPECT_EQ(element->get_input_text(), "");
    const std::string long_text(100000, 'q');
    // 100,000 characters starting on the last byte of a word, so the read crosses a word edge at
    // once and then many more.
    put_string(kTextArea + 3, long_text);
    call("vexoui_set_input_text", {id, kTextArea + 3});
    EXPECT_EQ(element->get_input_text(), long_text);
}

TEST_F(ModApiTest, InputTextComesBackAsANewModHeapString) {
    // The mod heap is set up first so the export has somewhere to allocate its result.
    vexo::init_heap(rdram, 0x81000000);
    const ContextId context = open_new_context();
    const std::uint32_t id = call32("vexoui_create_element", {context.id, 0xFFFFFFFFu});
    // Even an empty text gets a block of its own. Two calls give two different addresses, each
    // holding a terminator first.
    const std::uint32_t empty_first = call32("vexoui_get_input_text", {id});
    const std::uint32_t empty_second = call32("vexoui_get_input_text", {id});
    ASSERT_NE(empty_first, 0u);
    EXPECT_NE(empty_first, empty_second) << "each call allocates a block";
    EXPECT_EQ(u8_at(empty_first), 0);
    // Non-ASCII text is copied as its bytes and reads back the same.
    ResourceId{id}.get_element()->set_input_text("héllo");
    const std::uint32_t text = call32("vexoui_get_input_text", {id});
    EXPECT_EQ(vexo::read_mod_string(rdram, text), "héllo");
    // The heap lies above 0x80000000, so the address comes back in v0 sign-extended.
    EXPECT_EQ(ctx.gpr[vexo::reg::v0], vexo::sign_extend(text));
}

TEST_F(ModApiTest, InputTextWithNoRoomInTheModHeapReturnsZero) {
    // A heap a few kilobytes short of the end of RDRAM cannot hold a text of eight.
    vexo::init_heap(rdram, 0xA0000000u - 4096);
    const ContextId context = open_new_context();
    const std::uint32_t id = call32("vexoui_create_element", {context.id, 0xFFFFFFFFu});
    ResourceId{id}.get_element()->set_input_text(std::string(8192, 'z'));
    // v0 is preset to a nonzero value, so the 0 seen afterwards was written by the export and not
    // left over.
    ctx.gpr[vexo::reg::v0] = 0x1234;
    EXPECT_EQ(call("vexoui_get_input_text", {id}), 0u);
}

// The colour is read as r, g, b, a from four consecutive game addresses.
TEST_F(ModApiTest, ColoursAreFourBytesInAddressOrder) {
    const ContextId context = open_new_context();
    Style* style = ResourceId{call32("vexoui_create_style", {context.id})}.get();
    const std::uint8_t colour[] = {0x11, 0x22, 0x33, 0x44};
    put_bytes(kTextArea, colour);
    call("vexoui_set_background_color", {style->resource_id().id, kTextArea});
    const auto found = style->properties().find(engine::PropertyId::BackgroundColor);
    ASSERT_NE(found, style->properties().end());
    EXPECT_EQ(found->second.colour, (engine::Colour{0x11, 0x22, 0x33, 0x44}));
}

// Each export must reach the Style setter of its own name: a style changed through the export and one
// changed by calling that setter directly end with the same properties.
struct SetterCase {
    const char* name;
    std::uint32_t a1, a2;
    std::function<void(Style&)> direct;
};

// Both styles must hold the same set of properties with the same values. An empty direct style
// fails, so a setter that sets nothing cannot pass by matching nothing. A failed ASSERT leaves
// only this helper, so the loop goes on with the next export.
void expect_same_properties(const Style& through_export, const Style& direct, const char* name) {
    ASSERT_EQ(through_export.properties().size(), direct.properties().size()) << name;
    ASSERT_FALSE(direct.properties().empty()) << name;
    for (const auto& [id, property] : direct.properties()) {
        const auto found = through_export.properties().find(id);
        ASSERT_NE(found, through_export.properties().end()) << name;
        EXPECT_TRUE(found->second.same_value(property)) << name;
    }
}

TEST_F(ModApiTest, EachStyleExportCallsTheSetterOfItsName) {
    const ContextId context = open_new_context();
    const std::uint8_t colour[] = {0x10, 0x20, 0x30, 0x40};
    put_bytes(kTextArea, colour);
    const Color rgba{0x10, 0x20, 0x30, 0x40};
    const std::uint32_t f = bits(12.5f);
    // LENGTH sends the bits of 12.5f with unit word 2 and expects percent. AUTO sends 77 and 0.
    // COLOR points at the bytes 10 20 30 40 at kTextArea. NUMBER sends the bits of 0.5f. The enum
    // cases pin argument words to values, for example position 0 to Absolute and font weight 700
    // to Bold.
    const std::vector<SetterCase> cases = {
#define LENGTH(word) {"vexoui_set_" #word, f, 2, [](Style& s) { s.set_##word(12.5f, Unit::Percent); }}
#define AUTO(word) {"vexoui_set_" #word, 77, 0, [](Style& s) { s.set_##word(); }}
#define COLOR(word) {"vexoui_set_" #word, kTextArea, 0, [&](Style& s) { s.set_##word(rgba); }}
#define NUMBER(word) {"vexoui_set_" #word, bits(0.5f), 0, [](Style& s) { s.set_##word(0.5f); }}
        LENGTH(left), LENGTH(top), LENGTH(right), LENGTH(bottom), LENGTH(width), LENGTH(height),
        LENGTH(min_width), LENGTH(min_height), LENGTH(max_width), LENGTH(max_height), LENGTH(padding),
        LENGTH(padding_left), LENGTH(padding_top), LENGTH(padding_right), LENGTH(padding_bottom), LENGTH(margin),
        LENGTH(margin_left), LENGTH(margin_top), LENGTH(margin_right), LENGTH(margin_bottom), LENGTH(border_width),
        LENGTH(border_left_width), LENGTH(border_top_width), LENGTH(border_right_width), LENGTH(border_bottom_width),
        LENGTH(border_radius), LENGTH(border_top_left_radius), LENGTH(border_top_right_radius),
        LENGTH(border_bottom_left_radius), LENGTH(border_bottom_right_radius), LENGTH(flex_basis), LENGTH(font_size),
        LENGTH(letter_spacing), LENGTH(line_height), LENGTH(gap), LENGTH(row_gap), LENGTH(column_gap),
        AUTO(width_auto), AUTO(height_auto), AUTO(margin_auto), AUTO(margin_left_auto), AUTO(margin_top_auto),
        AUTO(margin_right_auto), AUTO(margin_bottom_auto), AUTO(flex_basis_auto),
        COLOR(background_color), COLOR(border_color), COLOR(border_left_color), COLOR(border_top_color),
        COLOR(border_right_color), COLOR(border_bottom_color), COLOR(color),
        NUMBER(opacity), NUMBER(flex_grow), NUMBER(flex_shrink),
#undef LENGTH
#undef AUTO
#undef COLOR
#undef NUMBER
        {"vexoui_set_visibility", 1, 0, [](Style& s) { s.set_visibility(Visibility::Hidden); }},
        {"vexoui_set_position", 0, 0, [](Style& s) { s.set_position(Position::Absolute); }},
        {"vexoui_set_cursor", 1, 0, [](Style& s) { s.set_cursor(Cursor::Pointer); }},
        {"vexoui_set_display", 5, 0, [](Style& s) { s.set_display(Display{5}); }},
        {"vexoui_set_justify_content", 2, 0, [](Style& s) { s.set_justify_content(JustifyContent::Center); }},
        {"vexoui_set_flex_direction", 1, 0, [](Style& s) { s.set_flex_direction(FlexDirection::Column); }},
        {"vexoui_set_align_items", 4, 0, [](Style& s) { s.set_align_items(AlignItems::Stretch); }},
        {"vexoui_set_overflow", 1, 0, [](Style& s) { s.set_overflow(Overflow::Hidden); }},
        {"vexoui_set_overflow_x", 3, 0, [](Style& s) { s.set_overflow_x(Overflow::Scroll); }},
        {"vexoui_set_overflow_y", 2, 0, [](Style& s) { s.set_overflow_y(Overflow::Auto); }},
        {"vexoui_set_font_style", 1, 0, [](Style& s) { s.set_font_style(FontStyle::Italic); }},
        {"vexoui_set_font_weight", 700, 0, [](Style& s) { s.set_font_weight(FontWeight::Bold); }},
        {"vexoui_set_text_align", 2, 0, [](Style& s) { s.set_text_align(TextAlign::Center); }},
        {"vexoui_set_drag", 1, 0, [](Style& s) { s.set_drag(Drag::Drag); }},
        {"vexoui_set_tab_index", 1, 0, [](Style& s) { s.set_tab_index(TabIndex::Auto); }},
    };
    // 37 lengths, 8 autos, 7 colours, 3 numbers and 15 enum cases.
    EXPECT_EQ(cases.size(), 70u);
    for (const SetterCase& setter : cases) {
        // A fresh pair of styles for each case, so each comparison sees the properties of one
        // setter only.
        Style* through_export = context.create_style();
        Style* direct = context.create_style();
        // Exports taking a single value get a2 as well; for them it is 0.
        call(setter.name, {through_export->resource_id().id, setter.a1, setter.a2});
        setter.direct(*direct);
        expect_same_properties(*through_export, *direct, setter.name);
    }
}

// Style exports given 0xFFFFFFFE act on the open context's root element.
TEST_F(ModApiTest, StyleExportsOnTheRootHandleChangeTheOpenContextsRoot) {
    const ContextId context = open_new_context();
    const std::uint8_t colour[] = {1, 2, 3, 4};
    put_bytes(kTextArea, colour);
    call("vexoui_set_background_color", {0xFFFFFFFEu, kTextArea});
    const auto& properties = context.get_root_element()->properties();
    const auto found = properties.find(engine::PropertyId::BackgroundColor);
    ASSERT_NE(found, properties.end());
    EXPECT_EQ(found->second.colour, (engine::Colour{1, 2, 3, 4}));
}

// Direction words 0 to 3 are up, right, down and left, and target 0xFFFFFFFE is the root.
// Directions 4, 0xFFFFFFFF and 7 must return without error. Each of the four properties built on
// expected must be found on the element with the same value.
TEST_F(ModApiTest, NavigationGoesToTheTargetOrAutoOrNoneAndIgnoresUnknownDirections) {
    const ContextId context = open_new_context();
    const std::uint32_t from = call32("vexoui_create_element", {context.id, 0xFFFFFFFEu});
    const std::uint32_t to = call32("vexoui_create_element", {context.id, 0xFFFFFFFEu});
    Element& element = *ResourceId{from}.get_element();
    // A style with a default ResourceId, outside any context, used only to build the expected
    // property values.
    Style expected{ResourceId{}};
    call("vexoui_set_nav", {from, 1, to});
    expected.set_nav(NavDirection::Right, *ResourceId{to}.get_element());
    call("vexoui_set_nav", {from, 3, 0xFFFFFFFEu});
    expected.set_nav(NavDirection::Left, *context.get_root_element());
    call("vexoui_set_nav_auto", {from, 0});
    expected.set_nav_auto(NavDirection::Up);
    call("vexoui_set_nav_none", {from, 2});
    expected.set_nav_none(NavDirection::Down);
    call("vexoui_set_nav_auto", {from, 4});
    call("vexoui_set_nav_none", {from, 0xFFFFFFFFu});
    call("vexoui_set_nav", {from, 7, to});
    ASSERT_EQ(expected.properties().size(), 4u);
    for (const auto& [id, property] : expected.properties()) {
        const auto found = element.properties().find(id);
        ASSERT_NE(found, element.properties().end());
        // The property's text is streamed so a failure shows which navigation property differs.
        EXPECT_TRUE(found->second.same_value(property)) << property.text;
    }
}

// Each registration is appended with the context open at the time, the function address and
// user_data. The same function registered twice is kept twice.
TEST_F(ModApiTest, CallbacksAreKeptInOrderWithTheOpenContext) {
    const ContextId context = open_new_context();
    const std::uint32_t id = call32("vexoui_create_element", {context.id, 0xFFFFFFFEu});
    call("vexoui_register_callback", {id, 0x80400000u, 7});
    call("vexoui_register_callback", {id, 0x80400000u, 9});
    const auto& callbacks = ResourceId{id}.get_element()->mod_callbacks();
    ASSERT_EQ(callbacks.size(), 2u);
    EXPECT_EQ(callbacks[0].context, context);
    EXPECT_EQ(callbacks[0].function, 0x80400000u);
    EXPECT_EQ(callbacks[0].user_data, 7u);
    EXPECT_EQ(callbacks[1].user_data, 9u);
}

TEST_F(ModApiTest, DestroyingAChildTakesItAndItsSubtreeAway) {
    const ContextId context = open_new_context();
    const std::uint32_t parent = call32("vexoui_create_element", {context.id, 0xFFFFFFFEu});
    const std::uint32_t child = call32("vexoui_create_element", {context.id, parent});
    call32("vexoui_create_element", {context.id, child});
    ASSERT_EQ(ResourceId{parent}.get_element()->children().size(), 1u);
    // destroy_element takes the parent and then the child. The grandchild under the child goes
    // with it, in the element tree and in the engine tree alike.
    call("vexoui_destroy_element", {parent, child});
    EXPECT_TRUE(ResourceId{parent}.get_element()->children().empty());
    EXPECT_EQ(ResourceId{parent}.get_element()->rml_element()->child_count(), 0u);
}

TEST_F(ModApiTest, TextOnAPlainElementChangesNothingAndOnATextElementStaysLiteral) {
    const ContextId context = open_new_context();
    // plain comes from vexoui_create_element and is not a text element; text_element is made with
    // the text flag set.
    const std::uint32_t plain = call32("vexoui_create_element", {context.id, 0xFFFFFFFEu});
    Element* text_element = context.create_element<Element>(context.get_root_element(), 0, "div", true);
    // a<b would open a tag if the text were parsed as markup.
    put_string(kTextArea, "a<b");
    call("vexoui_set_text", {plain, kTextArea});
    call("vexoui_set_text", {text_element->resource_id().id, kTextArea});
    context.process_updates();
    EXPECT_EQ(ResourceId{plain}.get_element()->rml_element()->child_count(), 0u);
    engine::Element* shown = text_element->rml_element();
    ASSERT_EQ(shown->child_count(), 1u);
    // The text element gets one engine child holding the text exactly as written.
    EXPECT_EQ(shown->child(0)->text(), "a<b");
}

// show_context works with nothing open. hide_context, called while another context is open, leaves
// that context open as the current one afterwards.
TEST_F(ModApiTest, ShowAndHideWorkWithOrWithoutAContextOpen) {
    const ContextId shown{call32("vexoui_create_context")};
    call("vexoui_show_context", {shown.id});
    EXPECT_TRUE(is_context_shown(shown));
    const ContextId open = open_new_context();
    call("vexoui_hide_context", {shown.id});
    EXPECT_FALSE(is_context_shown(shown));
    EXPECT_EQ(get_current_context(), open) << "the caller's context is open again";
}

TEST_F(ModApiTest, CapturesAreSetPerContextAndIgnoredForUnknownOnes) {
    const ContextId context{call32("vexoui_create_context")};
    call("vexoui_set_context_captures_input", {context.id, 0});
    // 0x100 has a zero low byte yet counts as true, so the whole argument word is tested.
    call("vexoui_set_context_captures_mouse", {context.id, 0x100});
    EXPECT_FALSE(context.captures_input());
    EXPECT_TRUE(context.captures_mouse());
    // An unknown context id must return without ending the program.
    call("vexoui_set_context_captures_input", {0x7FFFFFFFu, 0});
}

// Misuse ends the program with the message that blames the mod and status 1.
class ModApiErrorTest;
// name doubles as the test's parameter name, and message is the text expected after [ERROR] in the
// child's output. misuse is the call sequence that must end the child.
struct ModErrorCase {
    const char* name;
    std::string message;
    std::function<void(ModApiErrorTest&)> misuse;
};

// The form in which context layer errors are reported, built from context_error_text for the
// error's number.
std::string context_message(ContextError error) {
    return std::string("Fatal error in mod - ") + context_error_text(static_cast<int>(error)) + ".";
}

// The using declarations make the fixture's protected helpers public, since the misuse lambdas are
// free functions holding a reference to the fixture.
class ModApiErrorTest : public ModApiTest, public ::testing::WithParamInterface<ModErrorCase> {
public:
    // Public for the cases.
    using ModApiTest::call;
    using ModApiTest::call32;
    using ModApiTest::open_new_context;
    using ModApiTest::put_string;
    using ModApiTest::put_u8;
    using ModApiTest::put_bytes;
    using ModApiTest::rdram;
    using ModApiTest::kTextArea;
};

TEST_P(ModApiErrorTest, EndsTheProgramBlamingTheMod) {
    const ModErrorCase& error = GetParam();
    // The misuse runs in a child process, so the exit it causes does not end the test binary.
    // exited is checked before the status, with both outputs shown if the child did not exit.
    const testkit::ChildResult result = testkit::run_in_child([&] { error.misuse(*this); });
    ASSERT_TRUE(result.exited) << result.out << result.err;
    EXPECT_EQ(result.exit_status, 1);
    // The message must be a whole line of the child's stdout after the [ERROR] tag.
    EXPECT_NE(result.out.find("[ERROR] " + error.message + "\n"), std::string::npos) << result.out;
}

// Test names come from each case's name, so the names must be unique and made of letters, digits
// and underscores, as googletest requires.
std::string error_name(const ::testing::TestParamInfo<ModErrorCase>& info) { return info.param.name; }

// A style and a plain element in a newly opened context.
struct Made {
    std::uint32_t style, element;
};
// Opens a new context as a side effect. Cases that misuse kNone or a style call it first, so the
// failure comes from the handle and not from having nothing open.
Made make_style_and_element(ModApiErrorTest& t) {
    const ContextId context = t.open_new_context();
    return {t.call32("vexoui_create_style", {context.id}), t.call32("vexoui_create_element", {context.id, 0xFFFFFFFEu})};
}

// 0xFFFFFFFF names no element; 0xFFFFFFFE names the open context's root.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::uint32_t kRoot = 0xFFFFFFFEu;
// Expected wherever a string or byte range would leave RDRAM. The 4 colour bytes from 0x9FFFFFFD
// and the 0x101 image bytes from 0x9FFFFF00 both end on 0xA0000000, one byte past 0x9FFFFFFF.
const std::string kOutside = "Fatal error in mod - attempted to read memory outside of the game's RAM";

// Each case is run in a child by EndsTheProgramBlamingTheMod, and its name from error_name labels
// the instance.
INSTANTIATE_TEST_SUITE_P(
    Messages, ModApiErrorTest,
    ::testing::Values(
        ModErrorCase{"SetTextOnStyle", "Fatal error in mod - attempted to set text of non-element or element not found in context",
                     [](ModApiErrorTest& t) { t.call("vexoui_set_text", {make_style_and_element(t).style, t.kTextArea}); }},
        ModErrorCase{"GetValueOfNone", "Fatal error in mod - attempted to get value of non-element or element not found in context",
                     [](ModApiErrorTest& t) { make_style_and_element(t); t.call("vexoui_get_input_value_float", {kNone}); }},
        ModErrorCase{"GetTextOfStyle", "Fatal error in mod - attempted to get input text of non-element or element not found in context",
                     [](ModApiErrorTest& t) { t.call("vexoui_get_input_text", {make_style_and_element(t).style}); }},
        ModErrorCase{"SetValueOfStyle", "Fatal error in mod - attempted to set value of non-element or element not found in context",
                     [](ModApiErrorTest& t) { t.call("vexoui_set_input_value_u32", {make_style_and_element(t).style, 1}); }},
        ModErrorCase{"SetInputTextOfNone", "Fatal error in mod - attempted to set input text of non-element or element not found in context",
                     [](ModApiErrorTest& t) { make_style_and_element(t); t.call("vexoui_set_input_text", {kNone, t.kTextArea}); }},
        ModErrorCase{"CallbackWithNothingOpen", "Fatal error in mod - attempted to register callback with no active context",
                     [](ModApiErrorTest& t) { t.call("vexoui_register_callback", {kRoot, 0x80400000u, 0}); }},
        ModErrorCase{"CallbackOnStyle", "Fatal error in mod - attempted to register callback on non-element or element not found in context",
                     [](ModApiErrorTest& t) { t.call("vexoui_register_callback", {make_style_and_element(t).style, 0x80400000u, 0}); }},
        ModErrorCase{"NavWithNothingOpen", "Fatal error in mod - attempted to set element navigation with no active context",
                     [](ModApiErrorTest& t) { t.call("vexoui_set_nav_none", {kRoot, 0}); }},
        ModErrorCase{"NavOnNone", "Fatal error in mod - attempted to set navigation on non-element or element not found in context",
                     [](ModApiErrorTest& t) { make_style_and_element(t); t.call("vexoui_set_nav_auto", {kNone, 0}); }},
        ModErrorCase{"NavToStyle", "Fatal error in mod - attempted to set element navigation to non-element or target element not found in context",
                     [](ModApiErrorTest& t) { const Made m = make_style_and_element(t); t.call("vexoui_set_nav", {m.element, 0, m.style}); }},
        ModErrorCase{"RemoveFromStyle", "Fatal error in mod - attempted to remove child from non-element or element not found in context",
                     [](ModApiErrorTest& t) { const Made m = make_style_and_element(t); t.call("vexoui_destroy_element", {m.style, m.element}); }},
        ModErrorCase{"RemoveGrandchild", "Fatal error in mod - attempted to remove child from wrong parent",
                     [](ModApiErrorTest& t) {
                         // The grandchild's parent is child, not m.element, so removing it from
                         // m.element names the wrong parent.
                         const Made m = make_style_and_element(t);
                         const ContextId context = get_current_context();
                         const std::uint32_t child = t.call32("vexoui_create_element", {context.id, m.element});
                         const std::uint32_t grandchild = t.call32("vexoui_create_element", {context.id, child});
                         t.call("vexoui_destroy_element", {m.element, grandchild});
                     }},
        ModErrorCase{"DestroyUnknownTexture", "Fatal error in mod - attempted to destroy texture that doesn't exist!",
                     [](ModApiErrorTest& t) { t.call("vexoui_destroy_texture", {0x7FFFFFF0u}); }},
        ModErrorCase{"TextureOfNone", "Fatal error in mod - attempted to set texture of non-element",
                     [](ModApiErrorTest& t) { make_style_and_element(t); t.call("vexoui_set_imageview_texture", {kNone, 0}); }},
        ModErrorCase{"TextureOfStyle", "Fatal error in mod - attempted to set texture of non-element",
                     [](ModApiErrorTest& t) { t.call("vexoui_set_imageview_texture", {make_style_and_element(t).style, 0}); }},
        // Outside the API's own checks, the context layer's errors.
        ModErrorCase{"StyleSetterOnNone", context_message(ContextError::GetResourceFailed),
                     [](ModApiErrorTest& t) { make_style_and_element(t); t.call("vexoui_set_width_auto", {kNone}); }},
        ModErrorCase{"StyleSetterOnRootWithNothingOpen", context_message(ContextError::CurrentNoneOpen),
                     [](ModApiErrorTest& t) { t.call("vexoui_set_height_auto", {kRoot}); }},
        ModErrorCase{"TextOnRootWithNothingOpen", context_message(ContextError::CurrentNoneOpen),
                     [](ModApiErrorTest& t) { t.call("vexoui_set_text", {kRoot, t.kTextArea}); }},
        ModErrorCase{"OpenUnknown", context_message(ContextError::OpenInvalid),
                     [](ModApiErrorTest& t) { t.call("vexoui_open_context", {0x3FFFFFFFu}); }},
        ModErrorCase{"CreateContextWhileOneIsOpen", context_message(ContextError::OpenWhileOpen),
                     [](ModApiErrorTest& t) { t.open_new_context(); t.call("vexoui_create_context"); }},
        ModErrorCase{"CloseWithNothingOpen", context_message(ContextError::CloseNoneOpen),
                     [](ModApiErrorTest& t) { t.call("vexoui_close_context", {t.call32("vexoui_create_context")}); }},
        ModErrorCase{"CreateWithNothingOpen", context_message(ContextError::CreateResourceNoneOpen),
                     [](ModApiErrorTest& t) { t.call("vexoui_create_element", {t.call32("vexoui_create_context"), kNone}); }},
        ModErrorCase{"CreateInAnotherContext", context_message(ContextError::CreateResourceDifferent),
                     [](ModApiErrorTest& t) {
                         // Made while nothing is open; the style is then asked for in other while
                         // a different context is open.
                         const std::uint32_t other = t.call32("vexoui_create_context");
                         t.open_new_context();
                         t.call("vexoui_create_style", {other});
                     }},
        ModErrorCase{"CreateUnderUnknownParent", context_message(ContextError::GetResourceFailed),
                     [](ModApiErrorTest& t) { t.call("vexoui_create_element", {t.open_new_context().id, 0x40012345u}); }},
        ModErrorCase{"CreateUnderRootOfUnknown", context_message(ContextError::DocumentOfInvalid),
                     [](ModApiErrorTest& t) { t.open_new_context(); t.call("vexoui_create_element", {0x3FFFFFFFu, kRoot}); }},
        ModErrorCase{"ShowUnknown", context_message(ContextError::DocumentOfInvalid),
                     [](ModApiErrorTest& t) { t.call("vexoui_show_context", {0x3FFFFFFFu}); }},
        // A parent must be an element: a plain style cannot hold one.
        ModErrorCase{"CreateUnderStyle", "Fatal error in mod - attempted to create an element under a parent that is not an element",
                     [](ModApiErrorTest& t) {
                         const Made m = make_style_and_element(t);
                         // m.style is a real resource of the open context, so the failure comes
                         // from its kind and not from failing to find it.
                         t.call("vexoui_create_element", {get_current_context().id, m.style});
                     }},
        // Strings and byte ranges must lie in committed RDRAM, terminator included.
        ModErrorCase{"StringRunsOffTheEnd", kOutside,
                     [](ModApiErrorTest& t) {
                         const Made m = make_style_and_element(t);
                         // Fills the 16 bytes from 0x9FFFFFF0 up to 0xA0000000 with 'x' and no
                         // terminator, so the string read must pass the end before any terminator
                         // is found.
                         for (std::uint32_t a = 0x9FFFFFF0u; a != 0xA0000000u; ++a) t.put_u8(a, 'x');
                         t.call("vexoui_set_input_text", {m.element, 0x9FFFFFF0u});
                     }},
        ModErrorCase{"StringAtNull", kOutside,
                     [](ModApiErrorTest& t) { t.call("vexoui_set_text", {make_style_and_element(t).element, 0}); }},
        ModErrorCase{"ColourAcrossTheEnd", kOutside,
                     [](ModApiErrorTest& t) { t.call("vexoui_set_color", {make_style_and_element(t).style, 0x9FFFFFFDu}); }},
        ModErrorCase{"ImageBytesPastTheEnd", kOutside,
                     [](ModApiErrorTest& t) { t.call("vexoui_create_texture_image_bytes", {0x9FFFFF00u, 0x101}); }},
        // 0x40000000 x 1 pixels are 2^32 bytes, which a 32-bit count would take for none.
        ModErrorCase{"PixelCountBeyondThirtyTwoBits", kOutside,
                     [](ModApiErrorTest& t) { t.call("vexoui_create_texture_rgba32", {0x80000000u, 0x40000000u, 1}); }},
        ModErrorCase{"HugestPixelCount", kOutside,
                     [](ModApiErrorTest& t) { t.call("vexoui_create_texture_rgba32", {0x80000000u, kNone, kNone}); }}),
    error_name);

}  // namespace
}  // namespace vexoui
