// The exports through which a hook reads what the hooked function returned: the return
// registers of the context saved when the innermost running hook slot was reached.

#include <cstring>

#include "vexo/hooks.hpp"
#include "vexo/overlays.hpp"

namespace vexo {

namespace {

std::uint32_t saved_v0() { return static_cast<std::uint32_t>(hooks::saved_hook_context().gpr[reg::v0]); }
std::uint32_t saved_v1() { return static_cast<std::uint32_t>(hooks::saved_hook_context().gpr[reg::v1]); }

void set_v0_v1_from_saved(MipsContext* ctx) {
    ctx->gpr[reg::v0] = sign_extend(saved_v0());
    ctx->gpr[reg::v1] = sign_extend(saved_v1());
}

}  // namespace

void vexohook_get_return_s32(std::uint8_t*, MipsContext* ctx) { ctx->gpr[reg::v0] = sign_extend(saved_v0()); }
void vexohook_get_return_u32(std::uint8_t*, MipsContext* ctx) { ctx->gpr[reg::v0] = sign_extend(saved_v0()); }
void vexohook_get_return_ptr(std::uint8_t*, MipsContext* ctx) { ctx->gpr[reg::v0] = sign_extend(saved_v0()); }

void vexohook_get_return_s16(std::uint8_t*, MipsContext* ctx) {
    ctx->gpr[reg::v0] = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int16_t>(saved_v0())));
}
void vexohook_get_return_u16(std::uint8_t*, MipsContext* ctx) { ctx->gpr[reg::v0] = saved_v0() & 0xFFFF; }

void vexohook_get_return_s8(std::uint8_t*, MipsContext* ctx) {
    ctx->gpr[reg::v0] = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(saved_v0())));
}
void vexohook_get_return_u8(std::uint8_t*, MipsContext* ctx) { ctx->gpr[reg::v0] = saved_v0() & 0xFF; }

void vexohook_get_return_s64(std::uint8_t*, MipsContext* ctx) { set_v0_v1_from_saved(ctx); }
void vexohook_get_return_u64(std::uint8_t*, MipsContext* ctx) { set_v0_v1_from_saved(ctx); }

// The single lies in the low 32 bits of f0's slot; the slot's upper half keeps its value.
void vexohook_get_return_float(std::uint8_t*, MipsContext* ctx) {
    std::memcpy(&ctx->fpr[0], &hooks::saved_hook_context().fpr[0], 4);
}

// The double fills f0's whole 64-bit slot in both FPU modes: in the 64-bit mode it is f0
// itself, in the 32-bit mode its low word is f0 and its high word f1, which shares f0's
// slot. The hook's context is the hooked function's, so both use the same mode.
void vexohook_get_return_double(std::uint8_t*, MipsContext* ctx) { ctx->fpr[0] = hooks::saved_hook_context().fpr[0]; }

void register_hook_exports() {
    overlays::register_base_export("vexohook_get_return_s32", vexohook_get_return_s32);
    overlays::register_base_export("vexohook_get_return_u32", vexohook_get_return_u32);
    overlays::register_base_export("vexohook_get_return_ptr", vexohook_get_return_ptr);
    overlays::register_base_export("vexohook_get_return_s16", vexohook_get_return_s16);
    overlays::register_base_export("vexohook_get_return_u16", vexohook_get_return_u16);
    overlays::register_base_export("vexohook_get_return_s8", vexohook_get_return_s8);
    overlays::register_base_export("vexohook_get_return_u8", vexohook_get_return_u8);
    overlays::register_base_export("vexohook_get_return_s64", vexohook_get_return_s64);
    overlays::register_base_export("vexohook_get_return_u64", vexohook_get_return_u64);
    overlays::register_base_export("vexohook_get_return_float", vexohook_get_return_float);
    overlays::register_base_export("vexohook_get_return_double", vexohook_get_return_double);
}

}  // namespace vexo
