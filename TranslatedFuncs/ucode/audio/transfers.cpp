// The commands that move buffers and the codebook between RDRAM and DMEM.

#include "../rsp_dma.hpp"
#include "commands.hpp"
#include "dmem_layout.hpp"

namespace ucode::audio {

void a_loadbuff(AudioTask& task, std::uint32_t, std::uint32_t w1) {
    const std::uint32_t count = task.dmem.u16(param_count);
    if (count != 0) {
        dma_read(task.rdram, task.dmem, task.dmem.u16(param_in), resolve_segmented(task.dmem, w1), count - 1);
    }
}

void a_savebuff(AudioTask& task, std::uint32_t, std::uint32_t w1) {
    const std::uint32_t count = task.dmem.u16(param_count);
    if (count != 0) {
        dma_write(task.rdram, task.dmem, task.dmem.u16(param_out), resolve_segmented(task.dmem, w1), count - 1);
    }
}

// A count of 0 gives the length register 0xFFFFFFFF, which moves nothing.
void a_loadadpcm(AudioTask& task, std::uint32_t w0, std::uint32_t w1) {
    dma_read(task.rdram, task.dmem, codebook, resolve_segmented(task.dmem, w1), (w0 & 0xFFFF) - 1);
}

}  // namespace ucode::audio
