#include "commands.hpp"
#include "dmem_layout.hpp"

namespace ucode::audio {

std::uint32_t resolve_segmented(Dmem dmem, std::uint32_t w1) {
    return dmem.u32(segment_table + 4 * (w1 >> 24)) + (w1 & 0xFFFFFF);
}

// Segment numbers above 15 write over the words after the table.
void a_segment(AudioTask& task, std::uint32_t, std::uint32_t w1) {
    task.dmem.set_u32(segment_table + 4 * (w1 >> 24), w1 & 0xFFFFFF);
}

}  // namespace ucode::audio
