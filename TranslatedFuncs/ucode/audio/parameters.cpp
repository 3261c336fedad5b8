// The commands that fill the parameter block.

#include "commands.hpp"
#include "dmem_layout.hpp"

namespace ucode::audio {

void a_setbuff(AudioTask& task, std::uint32_t w0, std::uint32_t w1) {
    const Dmem dmem = task.dmem;
    // Each address field goes through buffer_address and is cut to the 16 bits a parameter slot
    // holds.
    const auto field = [](std::uint32_t offset) { return static_cast<std::uint16_t>(buffer_address(offset)); };
    // With flag_aux, the three fields name the dry-right buffer and both wet buffers instead, and
    // in, out and count keep their values.
    if (command_flags(w0) & flag_aux) {
        dmem.set_u16(param_dry_right, field(w0));
        dmem.set_u16(param_wet_left, field(w1 >> 16));
        dmem.set_u16(param_wet_right, field(w1));
        return;
    }
    dmem.set_u16(param_in, field(w0));
    dmem.set_u16(param_out, field(w1 >> 16));
    // count is a byte count, not an address, so it does not go through buffer_address.
    dmem.set_u16(param_count, static_cast<std::uint16_t>(w1));
}

void a_setvol(AudioTask& task, std::uint32_t w0, std::uint32_t w1) {
    const Dmem dmem = task.dmem;
    const std::uint32_t flags = command_flags(w0);
    const auto value = static_cast<std::uint16_t>(w0);
    // The tests run in order. flag_aux wins over the others, then flag_vol picks a start volume by
    // side. Only when neither is set does flag_left choose the left target and rate over the right
    // ones.
    if (flags & flag_aux) {
        dmem.set_u16(param_dry_gain, value);
        dmem.set_u16(param_wet_gain, static_cast<std::uint16_t>(w1));
    } else if (flags & flag_vol) {
        dmem.set_u16((flags & flag_left) ? param_left_start_volume : param_right_start_volume, value);
    } else if (flags & flag_left) {
        dmem.set_u16(param_left_target, value);
        // The rate takes all 32 bits of w1.
        dmem.set_u32(param_left_rate, w1);
    } else {
        dmem.set_u16(param_right_target, value);
        dmem.set_u32(param_right_rate, w1);
    }
}

void a_setloop(AudioTask& task, std::uint32_t, std::uint32_t w1) {
    // The address is resolved through the segment table now, so a later A_SEGMENT does not change
    // it.
    task.dmem.set_u32(param_loop_address, resolve_segmented(task.dmem, w1));
}

}  // namespace ucode::audio
