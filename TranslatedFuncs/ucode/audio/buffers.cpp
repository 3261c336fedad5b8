// The commands that clear and copy DMEM buffers, 16-byte block by block.

#include "commands.hpp"
#include "dmem_layout.hpp"
#include "sample_group.hpp"

namespace ucode::audio {

void a_clearbuff(AudioTask& task, std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t blocks = groups_of(w1 & 0xFFFF, 16);
    const std::uint32_t start = buffer_address(w0);
    for (std::uint32_t k = 0; k < blocks; ++k) {
        store_group(task.dmem, start + 16 * k, SampleGroup{});
    }
}

// Each block is read completely before it is written, so with an overlapping destination
// above the source, later blocks read what earlier blocks wrote.
void a_dmemmove(AudioTask& task, std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t blocks = groups_of(w1 & 0xFFFF, 16);
    const std::uint32_t source = buffer_address(w0);
    const std::uint32_t destination = buffer_address(w1 >> 16);
    for (std::uint32_t k = 0; k < blocks; ++k) {
        store_group(task.dmem, destination + 16 * k, load_group(task.dmem, source + 16 * k));
    }
}

}  // namespace ucode::audio
