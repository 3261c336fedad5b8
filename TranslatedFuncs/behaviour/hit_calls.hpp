#pragma once
// A hit handed to an object: obj_store_record5 builds the hit record on the stack and the
// record goes to the hit hook at +0x148 of the target's brain.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/hit_records.hpp"
#include "game/functions.hpp"

namespace game::hit_calls {

inline void deliver(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t target, std::uint32_t target_brain,
                    std::uint32_t source, std::uint32_t amount, std::uint32_t push_bits, std::uint32_t hit_class) {
    abi::StackFrame frame(ctx, hit::record_size);
    abi::call(rdram, ctx, obj_store_record5, {frame.at(0), source, amount, push_bits, hit_class, 0});
    abi::call(rdram, ctx, obj_call_hook_148, {target, target_brain, frame.at(0)});
}

}  // namespace game::hit_calls
