// The game thread's side of mod callbacks: the element events queued on the present thread are
// handed to the registered mod functions, each with its event laid out on the game stack.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

#include "core/open_context.hpp"
#include "mod_api/mod_api.hpp"
#include "vexo/heap.hpp"
#include "vexo/memory.hpp"
#include "vexo/mod_strings.hpp"
#include "vexo/runtime.hpp"
#include "vexoui/ids.hpp"
#include "vexoui/mod_exports.hpp"
#include "vexoui/style.hpp"
#include "vexoui/ui_callback_queue.hpp"

namespace vexoui {

namespace {

namespace record = mod_event_record;

// The argument area every MIPS callee may use, then the event record; the stack stays 16-byte aligned.
constexpr std::uint32_t kArgumentArea = 0x10;
constexpr std::uint32_t kFrameSize = (kArgumentArea + record::size + 0xF) & ~0xFu;

void store_bool(std::uint8_t* rdram, std::uint32_t address, bool value) {
    vexo::store_u32(rdram, address, value ? 1 : 0);
}

// Writes the event at `at`; the address of a heap copy of its text, or 0, for the caller to free.
std::uint32_t store_event(std::uint8_t* rdram, std::uint32_t at, const Event& event) {
    for (std::uint32_t offset = 0; offset < record::size; offset += 4) vexo::store_u32(rdram, at + offset, 0);
    vexo::store_u32(rdram, at + record::type, static_cast<std::uint32_t>(event.type));
    std::uint32_t text = 0;
    std::visit(
        [&](const auto& payload) {
            using Payload = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Payload, EventClick>) {
                vexo::store_f32(rdram, at + record::x, payload.x);
                vexo::store_f32(rdram, at + record::y, payload.y);
            } else if constexpr (std::is_same_v<Payload, EventFocus> || std::is_same_v<Payload, EventHover> ||
                                 std::is_same_v<Payload, EventEnable>) {
                store_bool(rdram, at + record::active, payload.active);
            } else if constexpr (std::is_same_v<Payload, EventDrag>) {
                vexo::store_f32(rdram, at + record::x, payload.x);
                vexo::store_f32(rdram, at + record::y, payload.y);
                vexo::store_u32(rdram, at + record::drag_phase, static_cast<std::uint32_t>(payload.phase));
            } else if constexpr (std::is_same_v<Payload, EventText>) {
                text = vexo::copy_to_mod_heap(rdram, payload.text);
                vexo::store_u32(rdram, at + record::text, text);
            } else if constexpr (std::is_same_v<Payload, EventNavigate>) {
                vexo::store_u32(rdram, at + record::direction, static_cast<std::uint32_t>(payload.direction));
            } else if constexpr (std::is_same_v<Payload, EventMouseButton>) {
                vexo::store_f32(rdram, at + record::x, payload.x);
                vexo::store_f32(rdram, at + record::y, payload.y);
                vexo::store_u32(rdram, at + record::button, static_cast<std::uint32_t>(payload.button));
                store_bool(rdram, at + record::pressed, payload.pressed);
            } else if constexpr (std::is_same_v<Payload, EventMenuAction>) {
                vexo::store_u32(rdram, at + record::menu_action, static_cast<std::uint32_t>(payload.action));
            }
        },
        event.payload);
    return text;
}

// Whether the element is still in the thread's open context.
bool element_exists(ResourceId element) {
    const std::unique_ptr<Style>* stored = opened_context_data()->resources.get(element.id);
    return stored != nullptr && *stored != nullptr && (*stored)->is_element();
}

void run_one(std::uint8_t* rdram, const MipsContext& caller, const QueuedCallback& queued) {
    const ModCallback& callback = queued.callback;
    if (find_context(callback.context) == nullptr) return;
    const std::uint32_t sp = (static_cast<std::uint32_t>(caller.gpr[vexo::reg::sp]) & ~0xFu) - kFrameSize;
    if (!mod_api::is_committed_range(sp, kFrameSize)) return;
    const MipsFunction function = vexo::lookup_function(callback.function);

    callback.context.open();
    // An earlier callback of the run may have removed the element (a press rebuilding its button,
    // then the click of the same tap). A mod cannot tell a dead id from a live one, and any UI call
    // on it would end the program: its late events are dropped.
    if (!element_exists(queued.element)) {
        callback.context.close();
        return;
    }
    const std::uint32_t event_address = sp + kArgumentArea;
    const std::uint32_t text = store_event(rdram, event_address, queued.event);
    MipsContext ctx = caller;
    ctx.gpr[vexo::reg::sp] = vexo::sign_extend(sp);
    ctx.gpr[vexo::reg::a0] = vexo::sign_extend(queued.element.id);
    ctx.gpr[vexo::reg::a1] = vexo::sign_extend(event_address);
    ctx.gpr[vexo::reg::a2] = vexo::sign_extend(callback.user_data);
    function(rdram, &ctx);
    // The mod may have closed it, or left another one open.
    close_current_context_if_open();
    if (text != 0) vexo::heap_free(rdram, vexo::host_ptr(rdram, text));
}

}  // namespace

void run_mod_ui_callbacks(std::uint8_t* rdram, MipsContext* ctx) {
    // Only what was queued before the run: the present thread keeps queueing while it goes on.
    std::size_t pending = queued_ui_callback_count();
    if (pending == 0) return;
    // The game thread's open context (a mod's, at its frame) stays the thread's through the run:
    // a teardown meanwhile leaves it whole for the reopening.
    const ContextId paused = pause_current_context();
    for (; pending > 0; --pending) {
        const std::optional<QueuedCallback> queued = take_ui_callback();
        if (!queued) break;
        run_one(rdram, *ctx, *queued);
    }
    resume_context(paused);
}

}  // namespace vexoui
