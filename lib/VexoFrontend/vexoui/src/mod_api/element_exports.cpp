// Exports that work on elements only: text, input values, navigation between elements and the
// registration of mod callbacks for an element's events.

#include "mod_api/exports.hpp"

#include <bit>

#include "core/open_context.hpp"
#include "mod_api/mod_api.hpp"
#include "vexo/mod_strings.hpp"
#include "vexoui/element.hpp"
#include "vexoui/event.hpp"

namespace vexoui::mod_api {

namespace {

// The direction exports compare the raw word against this, so the accepted range runs from 0 up to
// Left and any enumerator placed after Left would be rejected.
constexpr std::uint32_t kLastNavDirection = static_cast<std::uint32_t>(NavDirection::Left);

// Argument 0 as an element of the open context. The none handle or a non-element gives null and
// the export's own message; a handle naming nothing fails earlier inside resolve_target with a
// context error.
Element& element_or_fail(const std::uint8_t* rdram, const MipsContext* ctx, const char* name, const char* message) {
    Element* element = resolve_element(arg_handle(rdram, ctx, 0, name));
    if (element == nullptr) mod_error(message, name);
    return *element;
}

// The navigation and callback exports check for an open context before any lookup, with their own message.
void require_open_context(const char* name, const char* message) {
    // Checks only that some context is open, not which one.
    if (thread_state::opened_context_id.is_none()) mod_error(message, name);
}

constexpr const char* kNavNoContext = "Fatal error in mod - attempted to set element navigation with no active context";
constexpr const char* kNavNonElement =
    "Fatal error in mod - attempted to set navigation on non-element or element not found in context";

// The open-context check comes first, so with nothing open the mod sees kNavNoContext instead of
// the context error resolve_target would raise.
Element& nav_element(const std::uint8_t* rdram, const MipsContext* ctx, const char* name) {
    require_open_context(name, kNavNoContext);
    return element_or_fail(rdram, ctx, name, kNavNonElement);
}

}  // namespace

void vexoui_set_text(std::uint8_t* rdram, MipsContext* ctx) {
    constexpr const char* kName = "vexoui_set_text";
    Element& element = element_or_fail(
        rdram, ctx, kName, "Fatal error in mod - attempted to set text of non-element or element not found in context");
    // The string must end inside committed RDRAM; otherwise the program ends before the text
    // changes.
    element.set_text(read_string(rdram, arg_u32(rdram, ctx, 1, kName), kName));
}

constexpr const char* kGetValueMessage =
    "Fatal error in mod - attempted to get value of non-element or element not found in context";

void vexoui_get_input_value_u32(std::uint8_t* rdram, MipsContext* ctx) {
    Element& element = element_or_fail(rdram, ctx, "vexoui_get_input_value_u32", kGetValueMessage);
    // The value is sign-extended into v0.
    return_u32(ctx, element.get_input_value_u32());
}

void vexoui_get_input_value_float(std::uint8_t* rdram, MipsContext* ctx) {
    Element& element = element_or_fail(rdram, ctx, "vexoui_get_input_value_float", kGetValueMessage);
    // The single goes to the low half of f0.
    return_float(ctx, element.get_input_value_float());
}

void vexoui_get_input_text(std::uint8_t* rdram, MipsContext* ctx) {
    Element& element =
        element_or_fail(rdram, ctx, "vexoui_get_input_text",
                        "Fatal error in mod - attempted to get input text of non-element or element not found in context");
    // 0 when the mod heap has no room for the text, as the runtime's own string exports answer.
    return_u32(ctx, vexo::copy_to_mod_heap(rdram, element.get_input_text()));
}

constexpr const char* kSetValueMessage =
    "Fatal error in mod - attempted to set value of non-element or element not found in context";

void vexoui_set_input_value_u32(std::uint8_t* rdram, MipsContext* ctx) {
    constexpr const char* kName = "vexoui_set_input_value_u32";
    Element& element = element_or_fail(rdram, ctx, kName, kSetValueMessage);
    // The u32 and float setters differ only in the alternative the ElementValue is built from: the
    // raw word, or its bits as a single.
    element.set_input_value(ElementValue{arg_u32(rdram, ctx, 1, kName)});
}

void vexoui_set_input_value_float(std::uint8_t* rdram, MipsContext* ctx) {
    constexpr const char* kName = "vexoui_set_input_value_float";
    Element& element = element_or_fail(rdram, ctx, kName, kSetValueMessage);
    element.set_input_value(ElementValue{arg_float(rdram, ctx, 1, kName)});
}

void vexoui_set_input_text(std::uint8_t* rdram, MipsContext* ctx) {
    constexpr const char* kName = "vexoui_set_input_text";
    Element& element = element_or_fail(
        rdram, ctx, kName, "Fatal error in mod - attempted to set input text of non-element or element not found in context");
    element.set_input_text(read_string(rdram, arg_u32(rdram, ctx, 1, kName), kName));
}

// A direction beyond the four sets nothing.
void vexoui_set_nav_auto(std::uint8_t* rdram, MipsContext* ctx) {
    constexpr const char* kName = "vexoui_set_nav_auto";
    Element& element = nav_element(rdram, ctx, kName);
    const std::uint32_t direction = arg_u32(rdram, ctx, 1, kName);
    // The element is checked before the direction, so a bad element ends the program even when the
    // direction would be ignored.
    if (direction <= kLastNavDirection) element.set_nav_auto(static_cast<NavDirection>(direction));
}

void vexoui_set_nav_none(std::uint8_t* rdram, MipsContext* ctx) {
    constexpr const char* kName = "vexoui_set_nav_none";
    Element& element = nav_element(rdram, ctx, kName);
    const std::uint32_t direction = arg_u32(rdram, ctx, 1, kName);
    if (direction <= kLastNavDirection) element.set_nav_none(static_cast<NavDirection>(direction));
}

void vexoui_set_nav(std::uint8_t* rdram, MipsContext* ctx) {
    constexpr const char* kName = "vexoui_set_nav";
    Element& element = nav_element(rdram, ctx, kName);
    const std::uint32_t direction = arg_u32(rdram, ctx, 1, kName);
    Element* target = resolve_element(arg_handle(rdram, ctx, 2, kName));
    // The target is checked before the direction as well: direction 7 with a bad target ends the
    // program, while direction 7 with a valid target does nothing.
    if (target == nullptr)
        mod_error("Fatal error in mod - attempted to set element navigation to non-element or target element not "
                  "found in context",
                  kName);
    if (direction <= kLastNavDirection) element.set_nav(static_cast<NavDirection>(direction), *target);
}

void vexoui_register_callback(std::uint8_t* rdram, MipsContext* ctx) {
    constexpr const char* kName = "vexoui_register_callback";
    require_open_context(kName, "Fatal error in mod - attempted to register callback with no active context");
    Element& element = element_or_fail(
        rdram, ctx, kName,
        "Fatal error in mod - attempted to register callback on non-element or element not found in context");
    // The stored context is the open one; the callback runner later skips the callback once that
    // context is gone, and otherwise opens it around the call.
    element.add_mod_callback(thread_state::opened_context_id, arg_u32(rdram, ctx, 1, kName), arg_u32(rdram, ctx, 2, kName));
}

}  // namespace vexoui::mod_api
