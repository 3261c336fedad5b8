/*
 * Turns a mod's MIPS call state into host values and back. Argument words come from a0 to a3 or
 * the caller's stack, and strings, colours and byte ranges are read only after their addresses are
 * checked against committed RDRAM. Handles become styles or elements of a context. Each failed
 * check ends the program through mod_error or a context error, so no caller ever gets a partial
 * result.
 */
#include "mod_api/mod_api.hpp"

#include <bit>
#include <cstring>
#include <string>

#include "ostrel/errors.hpp"
#include "vexo/memory.hpp"
#include "vexo/rdram.hpp"
#include "vexoui/context_errors.hpp"
#include "vexoui/document.hpp"
#include "vexoui/element.hpp"
#include "vexoui/error_box.hpp"
#include "vexoui/ids.hpp"
#include "vexoui/style.hpp"

namespace vexoui::mod_api {

namespace {

// Committed RDRAM as game addresses: KSEG0 from its base up to the committed size.
constexpr std::uint64_t kRdramBase = 0x80000000;
constexpr std::uint64_t kCommittedEnd = kRdramBase + std::uint64_t{vexo::rdram_committed_size};
// Stack arguments start past the 16-byte area the callee may use for a0 to a3.
constexpr std::uint32_t kFirstStackArgument = 0x10;

}  // namespace

bool is_committed_range(std::uint32_t address, std::uint64_t size) {
    // An empty range reads nothing, wherever it points.
    if (size == 0) return true;
    return address >= kRdramBase && size <= kCommittedEnd - address;
}

std::uint32_t arg_u32(const std::uint8_t* rdram, const MipsContext* ctx, unsigned n, const char* function) {
    if (n < 4) return static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a0 + n]);
    const std::uint64_t address =
        (ctx->gpr[vexo::reg::sp] & 0xFFFFFFFFu) + kFirstStackArgument + std::uint64_t{4} * (n - 4);
    // The sum is built in 64 bits, so a stack pointer near the top of the address space is caught
    // here instead of wrapping.
    if (address > 0xFFFFFFFFu || !is_committed_range(static_cast<std::uint32_t>(address), 4))
        mod_error(kOutsideMemoryMessage, function);
    return vexo::load_u32(rdram, static_cast<std::uint32_t>(address));
}

float arg_float(const std::uint8_t* rdram, const MipsContext* ctx, unsigned n, const char* function) {
    return std::bit_cast<float>(arg_u32(rdram, ctx, n, function));
}

// A 32-bit result fills the 64-bit register sign-extended, so 0x80000000 becomes
// 0xFFFFFFFF80000000.
void return_u32(MipsContext* ctx, std::uint32_t value) { ctx->gpr[vexo::reg::v0] = vexo::sign_extend(value); }

void return_float(MipsContext* ctx, float value) { vexo::set_fpr_f32(ctx, 0, value); }

void mod_error(const char* message, const char* function, std::source_location where) {
    show_error_box(message);
    ostrel::fatal_exit("vexoui/src/api/ui_api", static_cast<int>(where.line()), function, 1);
}

std::string read_string(const std::uint8_t* rdram, std::uint32_t address, const char* function) {
    if (!is_committed_range(address, 1)) mod_error(kOutsideMemoryMessage, function);
    std::string text;
    // at is 64-bit and each byte is checked against kCommittedEnd, so a string with no terminator
    // before the end of RAM is a mod error; a first byte of 0 gives an empty string.
    for (std::uint64_t at = address;; ++at) {
        if (at >= kCommittedEnd) mod_error(kOutsideMemoryMessage, function);
        const std::uint8_t byte = vexo::load_u8(rdram, static_cast<std::uint32_t>(at));
        if (byte == 0) return text;
        text.push_back(static_cast<char>(byte));
    }
}

Color read_color(const std::uint8_t* rdram, std::uint32_t address, const char* function) {
    if (!is_committed_range(address, 4)) mod_error(kOutsideMemoryMessage, function);
    return Color{vexo::load_u8(rdram, address), vexo::load_u8(rdram, address + 1), vexo::load_u8(rdram, address + 2),
                 vexo::load_u8(rdram, address + 3)};
}

void read_bytes(const std::uint8_t* rdram, std::uint32_t address, std::uint64_t size, std::vector<std::uint8_t>& out,
                const char* function) {
    if (!is_committed_range(address, size)) mod_error(kOutsideMemoryMessage, function);
    // The buffer is resized before the copy; for 0 bytes it is left empty and nothing is copied.
    out.resize(static_cast<std::size_t>(size));
    if (size == 0) return;
    vexo::copy_from_rdram(out.data(), rdram, address, out.size());
}

Style* resolve_target(std::int32_t handle) {
    if (handle == kRootHandle) return get_current_context().get_root_element();
    Style* object = ResourceId{static_cast<std::uint32_t>(handle)}.get();
    // A reserved slot not filled yet holds nothing a mod could use.
    if (object == nullptr) context_error(ContextError::GetResourceFailed);
    return object;
}

Element* resolve_element(std::int32_t handle) {
    // Unlike resolve_target, the none handle is answered without a lookup.
    if (handle == kNoHandle) return nullptr;
    Style* object = resolve_target(handle);
    return object->is_element() ? static_cast<Element*>(object) : nullptr;
}

Element* resolve_parent(ContextId context, std::int32_t handle, const char* function) {
    if (handle == kNoHandle) return nullptr;
    // The root of the context passed in, which need not be the open one.
    if (handle == kRootHandle) return context.get_root_element();
    Style* object = ResourceId{static_cast<std::uint32_t>(handle)}.get();
    // A missing object and a plain style fail with the same message.
    if (object == nullptr || !object->is_element())
        mod_error("Fatal error in mod - attempted to create an element under a parent that is not an element", function);
    return static_cast<Element*>(object);
}

}  // namespace vexoui::mod_api
