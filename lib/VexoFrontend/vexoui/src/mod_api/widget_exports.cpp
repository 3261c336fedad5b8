// Exports that make the stock widgets in a mod's open context: buttons, labels, text and password
// inputs, radio groups, sliders and image views.

#include "mod_api/exports.hpp"

#include <string>

#include "mod_api/mod_api.hpp"
#include "vexo/memory.hpp"
#include "vexoui/mod_images.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/radio.hpp"
#include "vexoui/widgets/slider.hpp"
#include "vexoui/widgets/text_input.hpp"

namespace vexoui {

Element* create_mod_imageview(ContextId context, Element* parent, const std::string& source) {
    return context.create_element<Image>(parent, source);
}

namespace mod_api {

namespace {

// The button size mods get: it sets the height and the label's typography.
constexpr std::int32_t kModButtonSize = 72;

ContextId context_of(const MipsContext* ctx) { return ContextId{static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a0])}; }

Element* parent_of(const std::uint8_t* rdram, const MipsContext* ctx, const char* name) {
    return resolve_parent(context_of(ctx), arg_handle(rdram, ctx, 1, name), name);
}

void make_text_input(std::uint8_t* rdram, MipsContext* ctx, const char* name, bool text_visible) {
    Element* parent = parent_of(rdram, ctx, name);
    return_u32(ctx, context_of(ctx).create_element<TextInput>(parent, text_visible)->resource_id().id);
}

}  // namespace

void vexoui_create_button(std::uint8_t* rdram, MipsContext* ctx) {
    constexpr const char* kName = "vexoui_create_button";
    Element* parent = parent_of(rdram, ctx, kName);
    const std::string text = read_string(rdram, arg_u32(rdram, ctx, 2, kName), kName);
    const auto style = static_cast<ButtonStyle>(arg_u32(rdram, ctx, 3, kName));
    return_u32(ctx, context_of(ctx).create_element<Button>(parent, text, style, kModButtonSize)->resource_id().id);
}

void vexoui_create_label(std::uint8_t* rdram, MipsContext* ctx) {
    constexpr const char* kName = "vexoui_create_label";
    Element* parent = parent_of(rdram, ctx, kName);
    const std::string text = read_string(rdram, arg_u32(rdram, ctx, 2, kName), kName);
    const auto style = static_cast<LabelStyle>(arg_u32(rdram, ctx, 3, kName));
    Label* label = context_of(ctx).create_element<Label>(parent, style);
    label->set_text(text);
    return_u32(ctx, label->resource_id().id);
}

void vexoui_create_textinput(std::uint8_t* rdram, MipsContext* ctx) {
    make_text_input(rdram, ctx, "vexoui_create_textinput", true);
}

void vexoui_create_passwordinput(std::uint8_t* rdram, MipsContext* ctx) {
    make_text_input(rdram, ctx, "vexoui_create_passwordinput", false);
}

void vexoui_create_labelradio(std::uint8_t* rdram, MipsContext* ctx) {
    constexpr const char* kName = "vexoui_create_labelradio";
    Element* parent = parent_of(rdram, ctx, kName);
    const std::uint32_t options = arg_u32(rdram, ctx, 2, kName);
    const std::uint32_t count = arg_u32(rdram, ctx, 3, kName);
    // The whole array must lie in game memory before any entry is read.
    if (!is_committed_range(options, std::uint64_t{count} * 4)) mod_error(kOutsideMemoryMessage, kName);
    Radio* radio = context_of(ctx).create_element<Radio>(parent);
    for (std::uint32_t i = 0; i < count; ++i)
        radio->add_option(read_string(rdram, vexo::load_u32(rdram, options + 4 * i), kName));
    return_u32(ctx, radio->resource_id().id);
}

void vexoui_create_slider(std::uint8_t* rdram, MipsContext* ctx) {
    constexpr const char* kName = "vexoui_create_slider";
    Element* parent = parent_of(rdram, ctx, kName);
    const auto type = static_cast<SliderType>(arg_u32(rdram, ctx, 2, kName));
    const double minimum = arg_float(rdram, ctx, 3, kName);
    const double maximum = arg_float(rdram, ctx, 4, kName);
    const double step = arg_float(rdram, ctx, 5, kName);
    const double value = arg_float(rdram, ctx, 6, kName);
    Slider* slider = context_of(ctx).create_element<Slider>(parent, type);
    // The step comes before the value, so that the first value is already rounded to it.
    slider->set_min_value(minimum);
    slider->set_max_value(maximum);
    slider->set_step_value(step);
    slider->set_value(value);
    return_u32(ctx, slider->resource_id().id);
}

void vexoui_create_imageview(std::uint8_t* rdram, MipsContext* ctx) {
    constexpr const char* kName = "vexoui_create_imageview";
    Element* parent = parent_of(rdram, ctx, kName);
    const std::string source = mod_texture_source(arg_u32(rdram, ctx, 2, kName));
    return_u32(ctx, create_mod_imageview(context_of(ctx), parent, source)->resource_id().id);
}

}  // namespace mod_api

}  // namespace vexoui
