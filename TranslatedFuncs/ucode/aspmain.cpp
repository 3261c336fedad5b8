// The command loop of the audio microcode: reads the list into DMEM 320 bytes at a
// time and runs each command through the handler address its opcode's jump-table entry
// names. The table is microcode data read from DMEM at run time, so the handler is found
// by the IMEM address the entry holds, as the RSP would jump to it.

#include "ucode/aspmain.hpp"

#include <array>
#include <cstdio>

#include "audio/commands.hpp"
#include "audio/dmem_layout.hpp"
#include "rsp_dma.hpp"
#include "vexo/rsp.hpp"

namespace ucode {

namespace {

using audio::AudioTask;

// The scalar registers shown in the dump of a failed jump: the command loop's state, in
// the registers the microcode keeps it in for this executor.
struct ScalarRegisters {
    std::array<std::uint32_t, 32> r{};
    static constexpr unsigned jump_value = 1;
    static constexpr unsigned w0 = 24;
    static constexpr unsigned w1 = 25;
    static constexpr unsigned command_position = 26;
    static constexpr unsigned chunk_remaining = 27;
    static constexpr unsigned list_address = 28;
    static constexpr unsigned list_remaining = 29;
};

constexpr const char* generated_source_path = "TranslatedFuncs/aspMain_rsp";

enum class Dispatch { ran, unknown_target };

// The command dispatch runs the sixteen command handlers. The microcode's other indirect
// targets (after the list DMA, after a handler's DMA, between passes) are continuation
// points inside the loop and the handlers, not commands: a jump-table entry naming one
// is an unknown command like any other value.
Dispatch dispatch(AudioTask& task, std::uint32_t target, std::uint32_t w0, std::uint32_t w1) {
    switch ((target & 0xFFF) | 0x1000) {
        case 0x1118: return Dispatch::ran;  // A_SPNOOP
        case 0x1470: audio::a_adpcm(task, w0, w1); return Dispatch::ran;
        case 0x11DC: audio::a_clearbuff(task, w0, w1); return Dispatch::ran;
        case 0x1B38: audio::a_envmixer(task, w0, w1); return Dispatch::ran;
        case 0x1214: audio::a_loadbuff(task, w0, w1); return Dispatch::ran;
        case 0x187C: audio::a_resample(task, w0, w1); return Dispatch::ran;
        case 0x1254: audio::a_savebuff(task, w0, w1); return Dispatch::ran;
        case 0x12D0: audio::a_segment(task, w0, w1); return Dispatch::ran;
        case 0x12EC: audio::a_setbuff(task, w0, w1); return Dispatch::ran;
        case 0x1328: audio::a_setvol(task, w0, w1); return Dispatch::ran;
        case 0x140C: audio::a_dmemmove(task, w0, w1); return Dispatch::ran;
        case 0x1294: audio::a_loadadpcm(task, w0, w1); return Dispatch::ran;
        case 0x1E24: audio::a_mixer(task, w0, w1); return Dispatch::ran;
        case 0x138C: audio::a_interleave(task, w0, w1); return Dispatch::ran;
        case 0x170C: audio::a_polef(task, w0, w1); return Dispatch::ran;
        case 0x144C: audio::a_setloop(task, w0, w1); return Dispatch::ran;
        default: return Dispatch::unknown_target;
    }
}

void report_unknown_target(std::uint32_t target, int line, const ScalarRegisters& registers) {
    const auto& r = registers.r;
    std::printf("Unhandled jump target 0x%04X in microcode aspMain_run, coming from [%s:%d]\n", target,
                generated_source_path, line);
    std::printf("Register dump: r0  = %08X r1  = %08X r2  = %08X r3  = %08X r4  = %08X r5  = %08X r6  = %08X r7  = %08X\n"
                "               r8  = %08X r9  = %08X r10 = %08X r11 = %08X r12 = %08X r13 = %08X r14 = %08X r15 = %08X\n"
                "               r16 = %08X r17 = %08X r18 = %08X r19 = %08X r20 = %08X r21 = %08X r22 = %08X r23 = %08X\n"
                "               r24 = %08X r25 = %08X r26 = %08X r27 = %08X r28 = %08X r29 = %08X r30 = %08X r31 = %08X\n",
                r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[13], r[14], r[15],
                r[16], r[17], r[18], r[19], r[20], r[21], r[22], r[23], r[24], r[25], r[26], r[27], r[28], r[29],
                r[30], r[31]);
    std::fflush(stdout);
}

std::int32_t run_audio_microcode(std::uint8_t* rdram, Dmem dmem) {
    AudioTask task{rdram, dmem};
    ScalarRegisters registers;
    auto& r = registers.r;
    std::uint32_t& list = r[ScalarRegisters::list_address];
    std::uint32_t& remaining = r[ScalarRegisters::list_remaining];
    std::uint32_t& position = r[ScalarRegisters::command_position];
    std::uint32_t& chunk = r[ScalarRegisters::chunk_remaining];
    list = dmem.u32(audio::task_list_address);
    remaining = dmem.u32(audio::task_list_length);

    bool first_chunk = true;
    while (true) {
        chunk = static_cast<std::int32_t>(remaining - audio::command_chunk_size) > 0 ? audio::command_chunk_size
                                                                                      : remaining;
        dma_read(rdram, dmem, audio::command_buffer, list, chunk - 1);
        if (first_chunk) {
            dmem.set_u32(audio::segment_table, 0);
            first_chunk = false;
        }
        position = audio::command_buffer;
        do {
            const std::uint32_t w0 = dmem.u32(position);
            const std::uint32_t w1 = dmem.u32(position + 4);
            r[ScalarRegisters::w0] = w0;
            r[ScalarRegisters::w1] = w1;
            position += 8;
            list += 8;
            chunk -= 8;
            remaining -= 8;
            const std::uint32_t target = dmem.u16(audio::jump_table + (((w0 >> 24) * 2) & 0xFF));
            r[ScalarRegisters::jump_value] = target;
            if (dispatch(task, target, w0, w1) == Dispatch::unknown_target) {
                report_unknown_target(target, __LINE__, registers);
                return exit_unknown_jump_target;
            }
        } while (static_cast<std::int32_t>(chunk) > 0);
        if (static_cast<std::int32_t>(remaining) <= 0) {
            return exit_list_done;
        }
    }
}

}  // namespace

std::int32_t aspMain_run(std::uint8_t* rdram, std::uint32_t) {
    return run_audio_microcode(rdram, Dmem(vexo::rsp::dmem));
}

std::int32_t run_audio_task(std::uint8_t* rdram, std::uint32_t list_address, std::uint32_t list_length) {
    const Dmem dmem(vexo::rsp::dmem);
    dmem.set_u32(audio::task_list_address, list_address);
    dmem.set_u32(audio::task_list_length, list_length);
    return aspMain_run(rdram, 0);
}

}  // namespace ucode
