#pragma once
// What every UI export for mods shares: reading argument words, strings, colours and byte ranges
// out of game memory (each range checked against committed RDRAM first), writing results the way
// game code expects them, resolving handles, and ending the program when a mod misuses the API.

#include <cstdint>
#include <source_location>
#include <string>
#include <vector>

#include "vexo/mips_context.hpp"
#include "vexoui/theme.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui {
class Element;
class Style;
}  // namespace vexoui

namespace vexoui::mod_api {

// The handle a mod uses for "no object" and the one that stands for a context's root element.
inline constexpr std::int32_t kNoHandle = -1;
inline constexpr std::int32_t kRootHandle = -2;

// Shown when a mod hands over a string or a byte range that does not lie in committed RDRAM.
inline constexpr const char* kOutsideMemoryMessage =
    "Fatal error in mod - attempted to read memory outside of the game's RAM";

// Argument n of the call: 0 to 3 from a0 to a3, 4 onward from the stack words at sp + 0x10.
std::uint32_t arg_u32(const std::uint8_t* rdram, const MipsContext* ctx, unsigned n, const char* function);
inline std::int32_t arg_handle(const std::uint8_t* rdram, const MipsContext* ctx, unsigned n, const char* function) {
    return static_cast<std::int32_t>(arg_u32(rdram, ctx, n, function));
}
// The word as the bit pattern of a single.
float arg_float(const std::uint8_t* rdram, const MipsContext* ctx, unsigned n, const char* function);

// Results: an integer sign-extended into v0; a single into the low half of f0, its high half kept.
void return_u32(MipsContext* ctx, std::uint32_t value);
void return_float(MipsContext* ctx, float value);

// Ends the program: the message in the error box, then exit status 1 naming the export.
[[noreturn]] void mod_error(const char* message, const char* function,
                            std::source_location where = std::source_location::current());

// True when the size bytes from the game address all lie in committed RDRAM (always for 0 bytes).
bool is_committed_range(std::uint32_t address, std::uint64_t size);
// The string at the address; a string whose terminator does not lie in committed RDRAM is a mod error.
std::string read_string(const std::uint8_t* rdram, std::uint32_t address, const char* function);
// Red, green, blue and alpha at ascending game addresses.
Color read_color(const std::uint8_t* rdram, std::uint32_t address, const char* function);
// Byte i of the result is the byte at address + i; a range outside committed RDRAM is a mod error.
void read_bytes(const std::uint8_t* rdram, std::uint32_t address, std::uint64_t size, std::vector<std::uint8_t>& out,
                const char* function);

// A handle as a style or element of the thread's open context: the root element for the root
// handle (context error 5 with nothing open), else the resource (context errors 12 and 13).
Style* resolve_target(std::int32_t handle);
// resolve_target, then the object as an element; null for the none handle, or for an object that
// is not an element.
Element* resolve_element(std::int32_t handle);
// A parent for a new element: null for the none handle, the root element of the context for the
// root handle (context error 17), else an element of the open context. A handle naming a plain
// style cannot parent an element: that is a mod error.
Element* resolve_parent(ContextId context, std::int32_t handle, const char* function);

}  // namespace vexoui::mod_api
