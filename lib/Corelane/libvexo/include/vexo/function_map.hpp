#pragma once
// The function map behind every indirect call of the game: game address to native
// function. It is a two-level page table: the top 16 bits of an address pick a page, the
// next 14 bits a slot (functions start on word boundaries). overlays.cpp defines and
// fills it; it is only read here, so that a lookup is two loads in the caller.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace vexo::overlays {

namespace detail {
struct FunctionPage {
    MipsFunction slots[0x4000];
};
extern FunctionPage* function_pages[0x10000];
}  // namespace detail

// The function registered at exactly this address, or null (the lookup without the
// fatal path).
inline MipsFunction find_function(std::uint32_t vram) {
    if ((vram & 3) != 0) return nullptr;
    const detail::FunctionPage* page = detail::function_pages[vram >> 16];
    return page == nullptr ? nullptr : page->slots[(vram & 0xFFFF) >> 2];
}

}  // namespace vexo::overlays
