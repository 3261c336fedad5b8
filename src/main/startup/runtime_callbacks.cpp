/*
 * Supplies the callbacks the runtime calls on the game's behalf: a readable name for each game
 * thread, the microcode body for an RSP task, the renderer's context, and the one-time setup when
 * the game starts. on_game_init switches the FPU mode, maps code and selects display-list opcodes.
 * It then installs the frame, overlay, camera, projection, mouse-aim and mod-UI hooks.
 */
#include "runtime_callbacks.hpp"

#include <cstdio>
#include <cstring>
#include <string>

#include "aim.hpp"
#include "aim_hooks.hpp"
#include "camera_hooks.hpp"
#include "display_list_glue.hpp"
#include "frame_hooks.hpp"
#include "game/variables.hpp"
#include "memory_mapping.hpp"
#include "ostrel/tasks.hpp"
#include "ostrel/threads.hpp"
#include "ucode/aspmain.hpp"
#include "vexoui/mod_exports.hpp"
#include "vexoui/renderer/render_context.hpp"
#include "widescreen.hpp"

namespace varkon {

namespace {

// The record's words sit in host order, so a field is at the record's host address plus
// its offset.
std::int32_t thread_word(const ostrel::OSThread& thread, std::uint32_t offset) {
    std::int32_t word;
    // memcpy reads the word without assuming that the offset is aligned for an int32 access.
    std::memcpy(&word, reinterpret_cast<const std::uint8_t*>(&thread) + offset, sizeof(word));
    return word;
}

}  // namespace

const char* game_thread_name(const ostrel::OSThread& thread) {
    // Because the string is thread_local, the returned pointer stays valid only until the same
    // thread names another thread. Callers must copy the name before that.
    thread_local std::string name;
    name = "[Game] " + std::to_string(thread_word(thread, ostrel::os_thread::id)) + " (priority " +
           std::to_string(thread_word(thread, ostrel::os_thread::priority)) + ")";
    // For example, id 3 with priority 10 yields "[Game] 3 (priority 10)".
    return name.c_str();
}

vexo::rsp::UcodeFunction lookup_microcode(const ostrel::OSTask* task) {
    const std::uint32_t type = task->type;
    // Only audio tasks have a body here; any other type is reported on stderr and gets nullptr.
    if (type == ostrel::task_type_audio) return ucode::aspMain_run;
    std::fprintf(stderr, "Unknown task: %u\n", type);
    return nullptr;
}

// The renderer presents each frame as soon as it is drawn, without a buffered one.
constexpr int skip_buffering = 1;

std::unique_ptr<ostrel::renderer::RendererContext> make_render_context(std::uint8_t* rdram,
                                                                       ostrel::renderer::WindowHandle window,
                                                                       bool developer_mode) {
    std::unique_ptr<ostrel::renderer::RendererContext> context;
    vexoui::renderer::create_render_context(context, rdram, window, skip_buffering, developer_mode);
    return context;
}

void on_game_init(std::uint8_t* rdram, MipsContext* ctx) {
    set_fpu_64bit_mode(ctx);
    map_tlb_code(rdram);
    select_dl_opcodes(game::variables::display_list_pointer, true);
    set_frame_hooks(varkon_dl_reserve_header, varkon_dl_frame_end);
    set_overlay_hooks(varkon_dl_write_header, varkon_dl_patch_scissors);
    set_camera_hooks(varkon_dl_track_camera, varkon_hud_stretch_x);
    set_projection_stretch_hook(varkon_stretch_projection);
    set_mouse_aim_hook(varkon_read_mouse_aim);
    set_game_frame_hook(vexoui::run_mod_ui_callbacks);
}

}  // namespace varkon
