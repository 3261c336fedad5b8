/*
 * Injects commands into the game's frame display list through the write position the game keeps at
 * state().pointer_address, and patches that list after drawing. select_dl_opcodes has to come
 * first: while the pointer address is 0, none of the other entry points writes to RDRAM. At frame
 * start varkon_dl_reserve_header records frame_start and may reserve a three-command header.
 * varkon_dl_patch_scissors and varkon_dl_write_header bracket HUD drawing and are linked through
 * hud_region_open. varkon_dl_frame_end fills the header on a camera cut and, in widescreen,
 * rescans the frame's commands.
 */
#include "display_list_glue.hpp"

#include <iterator>

#include "display_list_commands.hpp"
#include "display_list_patches.hpp"
#include "display_list_state.hpp"
#include "ostrel/renderer/renderer.hpp"
#include "vexo/memory.hpp"
#include "widescreen.hpp"

namespace varkon {

namespace {

using dl::state;

// The header is three 8-byte commands (six words); varkon_dl_frame_end overwrites exactly these
// six words at header_position.
constexpr std::uint32_t header_commands = 3;

// `end` is the address one past the last command to patch. When `valid` is false, no patching
// happens.
struct ScanRange {
    std::uint32_t end = 0;
    bool valid = false;
};

// The frame's list as far as it can be trusted: up to the write position, or to the end
// command found by following the list from its start.
ScanRange frame_list_range(const std::uint8_t* rdram) {
    const dl::State& s = state();
    // No frame start was recorded this frame, so there is nothing to scan.
    if (s.frame_start == 0) return {};
    // Without a usable write position, the scan may run up to max_frame_list_bytes past the start.
    const std::uint32_t limit = s.frame_start + dl::max_frame_list_bytes;
    std::uint32_t end = limit;
    bool end_known = false;
    if (s.pointer_address != 0) {
        const std::uint32_t position = dl::write_position(rdram);
        // The write position bounds the scan only if it lies within the frame's allowed span and
        // on an 8-byte command boundary.
        if (position >= s.frame_start && position <= limit) {
            end_known = position % 8 == 0;
            if (end_known) end = position;
        }
    }
    // The whole candidate range must be committed memory before any word is read; the 0x40000-byte
    // default span must also fit.
    if (!dl::in_rdram(s.frame_start, end - s.frame_start)) return {};

    std::uint32_t position = s.frame_start;
    while (position < end) {
        const std::uint32_t w0 = vexo::load_u32(rdram, position);
        const std::uint32_t w1 = vexo::load_u32(rdram, position + 4);
        // An end command makes the range valid even when the write position was unusable; the
        // range includes that end command.
        if (dl::opcode(w0) == s.end_opcode) return {position + 8, true};
        // This looks for a forward branch with the byte at bits 16-23 equal to 1, whose target is
        // aligned and inside the range.
        if (dl::opcode(w0) == s.branch_opcode && ((w0 >> 16) & 0xFF) == 1 && w1 > position && w1 < end && w1 % 8 == 0) {
            const std::uint32_t target = vexo::load_u32(rdram, w1);
            // The scan takes this shortcut only if the target is a branch with that byte 0 that
            // points back to the command after this one. For example, a branch at 0x80100010 to
            // 0x80100100 that holds a branch back to 0x80100018 resumes the scan at 0x80100108.
            if (dl::opcode(target) == s.branch_opcode && ((target >> 16) & 0xFF) == 0 &&
                vexo::load_u32(rdram, w1 + 4) == position + 8) {
                position = w1 + 8;
                continue;
            }
        }
        position += 8;
    }
    // With no end command found, the range is valid only if the write position supplied `end`.
    return {end, end_known};
}

// Where HUD commands may be appended: the write position, on a command boundary inside
// the frame's list.
bool hud_append_allowed(std::uint32_t position, bool after_start_only) {
    const dl::State& s = state();
    if (s.pointer_address == 0 || s.frame_start == 0 || position % 8 != 0) return false;
    // With after_start_only, the list must already hold at least one command past frame_start;
    // otherwise the position may equal it.
    if (after_start_only ? position <= s.frame_start : position < s.frame_start) return false;
    return position - s.frame_start <= dl::max_frame_list_bytes;
}

}  // namespace

// Both microcodes map to one State, so switching microcode affects every later injection.
void select_dl_opcodes(std::uint32_t pointer_address, bool f3dex2) {
    dl::State& s = state();
    s.pointer_address = pointer_address;
    s.noop_opcode = f3dex2 ? 0xE0 : 0x00;
    s.end_opcode = f3dex2 ? 0xDF : 0xB8;
    s.branch_opcode = f3dex2 ? 0xDE : 0x06;
}

void varkon_dl_reserve_header(std::uint8_t* rdram) {
    dl::State& s = state();
    // The write position at frame start marks where this frame's list begins.
    s.frame_start = s.pointer_address != 0 ? dl::write_position(rdram) : 0;
    // Per-frame flags are cleared here, so a header or HUD region from a previous frame is never
    // reused.
    s.hud_region_open = false;
    s.header_position = 0;
    if (s.frame_start == 0 || s.frame_start % 8 != 0) return;
    // With rr_option 0, no header is reserved and header_position stays 0.
    if (ostrel::renderer::get_graphics_config().rr_option == 0) return;
    const std::uint32_t noop = std::uint32_t{s.noop_opcode} << 24;
    const std::uint32_t words[2 * header_commands] = {noop, 0, noop, 0, noop, 0};
    // append writes at the write position just read, so on success the header begins at
    // frame_start.
    if (dl::append(rdram, words, 2 * header_commands)) s.header_position = s.frame_start;
}

void varkon_dl_frame_end(std::uint8_t* rdram) {
    dl::State& s = state();
    // The header is filled only on a camera cut; otherwise the three reserved no-ops stay in the
    // list.
    if (s.header_position != 0 && s.camera_cut) {
        const std::uint32_t words[2 * header_commands] = {
            dl::enable_w0(s.noop_opcode), dl::enable_w1,
            dl::extended(Lumora::ExtendedCommands::SetMatrixGroup), 0,
            dl::camera_cut_group_options, 0,
        };
        // The header is stored directly rather than appended, because the write position has since
        // moved past it.
        for (std::uint32_t i = 0; i < 2 * header_commands; ++i) vexo::store_u32(rdram, s.header_position + 4 * i, words[i]);
    }
    // Camera tracking restarts each frame.
    s.camera_cut = false;
    s.camera_count = 0;
    s.header_position = 0;
    if (!widescreen_enabled()) return;

    const ScanRange range = frame_list_range(rdram);
    if (!range.valid) return;
    // The widest scissor is taken before widening, so the edge-bar test compares against the
    // game's own dimensions.
    const dl::Scissor widest = dl::widest_scissor(rdram, s.frame_start, range.end);
    // A zero lrx or lry means no usable scissor was found, so nothing is patched.
    if (widest.lrx == 0 || widest.lry == 0) return;
    dl::remove_edge_bars(rdram, s.frame_start, range.end, widest);
    dl::widen_scissors(rdram, s.frame_start, range.end);
}

void varkon_dl_patch_scissors(std::uint8_t* rdram) {
    dl::State& s = state();
    // The flag is cleared first, so any early return leaves varkon_dl_write_header with nothing to
    // close.
    s.hud_region_open = false;
    if (!widescreen_enabled() || s.pointer_address == 0) return;
    const std::uint32_t position = dl::write_position(rdram);
    if (!hud_append_allowed(position, true) || !dl::in_rdram(s.frame_start, position - s.frame_start)) return;
    // Widening comes before the search, so `widest` reflects the widened size that the injected
    // scissor then uses.
    dl::widen_scissors(rdram, s.frame_start, position);
    const dl::Scissor widest = dl::widest_scissor(rdram, s.frame_start, position);
    if (widest.lrx == 0 || widest.lry == 0) return;
    const std::uint32_t words[] = {
        dl::enable_w0(s.noop_opcode), dl::enable_w1,
        dl::extended(Lumora::ExtendedCommands::PushScissor), 0,
        dl::extended(Lumora::ExtendedCommands::SetScissorAligned), 0x01000000, 0, widest.lry,
        dl::extended(Lumora::ExtendedCommands::RectAutoAlign), 1,
    };
    // The region counts as open only if all five commands were written; this is what lets the
    // closing pair be appended.
    s.hud_region_open = dl::append(rdram, words, std::size(words));
}

void varkon_dl_write_header(std::uint8_t* rdram) {
    dl::State& s = state();
    if (!s.hud_region_open) return;
    // The flag is cleared even if the append below is refused, so one region is never closed
    // twice.
    s.hud_region_open = false;
    if (s.pointer_address == 0 || !hud_append_allowed(dl::write_position(rdram), false)) return;
    const std::uint32_t words[] = {
        dl::enable_w0(s.noop_opcode), dl::enable_w1,
        dl::extended(Lumora::ExtendedCommands::RectAutoAlign), 0,
        dl::extended(Lumora::ExtendedCommands::PopScissor), 0,
    };
    dl::append(rdram, words, std::size(words));
}

}  // namespace varkon
