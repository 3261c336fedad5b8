#pragma once
// Registers a routine keeps for its caller around a call that may change them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "vexo/mips_context.hpp"

namespace game {

class SavedRegisters {
public:
    SavedRegisters(MipsContext* ctx, std::initializer_list<unsigned> registers) : ctx_(ctx) {
        for (unsigned r : registers) {
            registers_[count_] = r;
            values_[count_++] = ctx->gpr[r];
        }
    }
    ~SavedRegisters() {
        for (std::size_t i = 0; i < count_; ++i) ctx_->gpr[registers_[i]] = values_[i];
    }
    SavedRegisters(const SavedRegisters&) = delete;
    SavedRegisters& operator=(const SavedRegisters&) = delete;

private:
    MipsContext* ctx_;
    std::array<unsigned, 32> registers_{};
    std::array<std::uint64_t, 32> values_{};
    std::size_t count_ = 0;
};

}  // namespace game
