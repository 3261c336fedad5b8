// Exports through which a mod makes its own UI contexts, opens them for editing, shows them over
// the game and fills them with styles and plain elements.

#include "mod_api/exports.hpp"

#include "mod_api/mod_api.hpp"
#include "vexoui/element.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/style.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui::mod_api {

namespace {

// The low 32 bits of a0; each export here that takes a context reads it from there.
ContextId context_arg(const MipsContext* ctx) { return ContextId{static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a0])}; }

}  // namespace

void vexoui_create_context(std::uint8_t*, MipsContext* ctx) { return_u32(ctx, create_context().id); }

void vexoui_open_context(std::uint8_t*, MipsContext* ctx) { context_arg(ctx).open(); }

void vexoui_close_context(std::uint8_t*, MipsContext* ctx) { context_arg(ctx).close(); }

// The same value for every context; it becomes a root element only when resolved against a context
// later.
void vexoui_context_root(std::uint8_t*, MipsContext* ctx) { return_u32(ctx, static_cast<std::uint32_t>(kRootHandle)); }

void vexoui_show_context(std::uint8_t*, MipsContext* ctx) { show_context(context_arg(ctx)); }

void vexoui_hide_context(std::uint8_t*, MipsContext* ctx) { hide_context(context_arg(ctx)); }

void vexoui_set_context_captures_input(std::uint8_t*, MipsContext* ctx) {
    // Any nonzero word turns capture on, not only 1.
    context_arg(ctx).set_captures_input(static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a1]) != 0);
}

void vexoui_set_context_captures_mouse(std::uint8_t*, MipsContext* ctx) {
    context_arg(ctx).set_captures_mouse(static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a1]) != 0);
}

void vexoui_create_style(std::uint8_t*, MipsContext* ctx) {
    // The new style's resource id goes back to the mod as its handle.
    return_u32(ctx, context_arg(ctx).create_style()->resource_id().id);
}

void vexoui_create_element(std::uint8_t* rdram, MipsContext* ctx) {
    constexpr const char* kName = "vexoui_create_element";
    const ContextId context = context_arg(ctx);
    // -1 gives no parent and -2 the root of this context, not of the open one.
    Element* parent = resolve_parent(context, arg_handle(rdram, ctx, 1, kName), kName);
    return_u32(ctx, context.create_element(parent)->resource_id().id);
}

void vexoui_destroy_element(std::uint8_t* rdram, MipsContext* ctx) {
    constexpr const char* kName = "vexoui_destroy_element";
    // The none handle is looked up like any other id here, and fails as one.
    Style* object = resolve_target(arg_handle(rdram, ctx, 0, kName));
    if (!object->is_element())
        mod_error("Fatal error in mod - attempted to remove child from non-element or element not found in context",
                  kName);
    const ResourceId child{arg_u32(rdram, ctx, 1, kName)};
    // A child id not under this parent makes remove_child fail, which ends the program.
    if (!static_cast<Element*>(object)->remove_child(child, true))
        mod_error("Fatal error in mod - attempted to remove child from wrong parent", kName);
}

}  // namespace vexoui::mod_api
