#include "vexo/rsp.hpp"

#include <cstdio>
#include <cstring>

#include "ostrel/tasks.hpp"
#include "vexo/memory.hpp"

namespace vexo::rsp {

alignas(16) std::uint8_t dmem[dmem_size];

namespace {

UcodeLookup registered_lookup{};

// The microcode data lies at a physical address: the top byte and the low three bits
// of the task's pointer are dropped.
constexpr std::uint32_t physical_data_mask = 0x00FFFFF8;
constexpr std::uint32_t kseg0_base = 0x80000000;

}  // namespace

void set_ucode_lookup(const UcodeLookup& lookup) { registered_lookup = lookup; }

bool run_task(std::uint8_t* rdram, ostrel::OSTask* task) {
    const UcodeFunction ucode = registered_lookup.lookup == nullptr ? nullptr : registered_lookup.lookup(task);
    if (ucode == nullptr) {
        std::fprintf(stderr, "No registered RSP ucode for %u (returned `nullptr`)\n", task->type);
        return false;
    }

    static_assert(sizeof(ostrel::OSTask) == dmem_size - dmem_task_offset);
    std::memcpy(dmem + dmem_task_offset, task, sizeof(ostrel::OSTask));

    // DMEM and RDRAM share the byte layout and the data start is word-aligned, so the
    // bytes move as they lie.
    const std::uint32_t data = task->ucode_data & physical_data_mask;
    std::memcpy(dmem, host_ptr(rdram, kseg0_base + data), dmem_data_size);

    const std::int32_t exit_reason = ucode(rdram, task->ucode);
    if (exit_reason == ucode_exit_normal) return true;
    std::fprintf(stderr, "RSP ucode %u exited unexpectedly. exit_reason: %i\n", task->type, exit_reason);
    return false;
}

}  // namespace vexo::rsp
