// Mod callbacks end to end: a code mod, translated live from its MIPS words, registers a function
// on a button; the button is clicked with the mouse through the SDL event pump and the UI frame; the
// game thread's per-frame run calls the mod's function there, with the element, the event record
// and the user data.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "mod_game.hpp"
#include "vexo/memory.hpp"
#include "vexo/mods/opened_mod.hpp"
#include "vexo/overlays.hpp"
#include "vexoinput/devices.hpp"
#include "vexoui/element.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/event.hpp"
#include "vexoui/mod_exports.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/sdl_events.hpp"
#include "vexoui/ui_callback_queue.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/ui_frame.hpp"
#include "vexoui/ui_state.hpp"

namespace vexoui {
namespace {

using mod_game::CodeMod;

constexpr std::uint32_t kStack = 0x80400000;
constexpr std::uint32_t kButtonText = 0x80200000;
constexpr std::uint32_t kUserData = 0x77;
constexpr std::int32_t kRootHandle = -2;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Each call's entry at marks + 0x10 + 0x10 * n: the element, the event type, the user data.
constexpr std::uint32_t kCalls = mod_game::marks_address;

// setup (a0 = button, a1 = callback): registers the callback with the user data.
constexpr std::string_view kSetup =
    "addiu $sp, $sp, -0x18; sw $ra, 0x14($sp); jal 0; addiu $a2, $zero, 0x77;"
    "lw $ra, 0x14($sp); addiu $sp, $sp, 0x18; jr $ra; nop";
constexpr std::uint32_t kSetupJal = 2;
// on_event: appends its entry, then tells the test which thread it runs on.
constexpr std::string_view kOnEvent =
    "addiu $sp, $sp, -0x18; sw $ra, 0x14($sp); lui $t0, 0x8050; lw $t1, 0($t0); addiu $t2, $t1, 1;"
    "sw $t2, 0($t0); sll $t1, $t1, 4; addu $t1, $t1, $t0; sw $a0, 0x10($t1); lw $t3, 0($a1);"
    "sw $t3, 0x14($t1); sw $a2, 0x18($t1); jal 0; nop; lw $ra, 0x14($sp); addiu $sp, $sp, 0x18; jr $ra; nop";
constexpr std::uint32_t kOnEventJal = 12;

std::vector<std::thread::id> callback_threads;
void note_thread(std::uint8_t*, MipsContext*) { callback_threads.push_back(std::this_thread::get_id()); }

SDL_Event mouse_event(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
    }
    return event;
}

class ModUiCallbacks : public ModLoadTest {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        programconfig::set_program_name("Vexo test");
        register_mod_ui_exports();
        vexo::overlays::register_base_export("test_note_thread", &note_thread);
        vexo::reset_context(ctx);
        ctx.gpr[vexo::reg::sp] = vexo::sign_extend(kStack);
    }
    void TearDown() override {
        close_current_context_if_open();
        callback_threads.clear();
        SDL_Quit();
    }

    std::uint32_t call(MipsFunction function, std::initializer_list<std::uint32_t> args) {
        unsigned n = vexo::reg::a0;
        for (const std::uint32_t word : args) ctx.gpr[n++] = vexo::sign_extend(word);
        function(rdram, &ctx);
        return static_cast<std::uint32_t>(ctx.gpr[vexo::reg::v0]);
    }
    std::uint32_t call(const char* export_name, std::initializer_list<std::uint32_t> args) {
        return call(vexo::overlays::find_base_export(export_name), args);
    }

    MipsContext ctx{};
};

TEST_F(ModUiCallbacks, AClickedButtonCallsTheModsFunctionOnceOnTheGameThread) {
    CodeMod code;
    code.symbols.dependencies = {"*"};
    code.symbols.imports.push_back({"vexoui_register_callback", 0});
    code.symbols.imports.push_back({"test_note_thread", 0});
    const std::uint32_t setup = code.add_function(kSetup, {{kSetupJal, 0, CodeMod::import_target}});
    const std::uint32_t on_event = code.add_function(kOnEvent, {{kOnEventJal, 1, CodeMod::import_target}});
    add_code_mod("clicks", code);
    const auto errors = load();
    ASSERT_TRUE(errors.empty()) << errors[0].details;
    const vexo::mods::OpenedMod& mod = context.opened_mod(0);
    const std::uint32_t on_event_address =
        mod.placed_section_addresses[0] + code.symbols.sections[0].funcs[on_event].section_offset;

    for (std::uint32_t i = 0; i < 3; ++i) vexo::store_u8(rdram, kButtonText + i, "OK"[i]);
    const ContextId ui{call("vexoui_create_context", {})};
    call("vexoui_open_context", {ui.id});
    const std::uint32_t button =
        call("vexoui_create_button", {ui.id, static_cast<std::uint32_t>(kRootHandle), kButtonText, 0});
    call(std::get<MipsFunction>(mod.code->get_function_handle(setup)), {button, on_event_address});
    call("vexoui_show_context", {ui.id});
    const engine::Element& target = *ResourceId{button}.get_element()->rml_element();
    call("vexoui_close_context", {ui.id});

    UiState state;
    update_and_draw_shown_contexts(state, kWidth, kHeight);
    ui.open();
    const int x = static_cast<int>(target.absolute_left() + target.box().width / 2);
    const int y = static_cast<int>(target.absolute_top() + target.box().height / 2);
    ui.close();
    ASSERT_GT(target.box().width, 0.0f);
    for (const Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event event = mouse_event(type, x, y);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    vexoinput::pump_events();
    run_ui_frame(state);
    EXPECT_EQ(vexo::load_u32(rdram, kCalls), 0u) << "the present thread only queues";

    std::thread::id game_thread;
    const auto game_frame = [&] {
        std::thread game([&] {
            game_thread = std::this_thread::get_id();
            MipsContext game_ctx{};
            vexo::reset_context(game_ctx);
            game_ctx.gpr[vexo::reg::sp] = vexo::sign_extend(kStack);
            game_ctx.gpr[vexo::reg::s0] = 0x5A;
            run_mod_ui_callbacks(rdram, &game_ctx);
            if (game_ctx.gpr[vexo::reg::sp] != vexo::sign_extend(kStack) || game_ctx.gpr[vexo::reg::s0] != 0x5A) {
                ADD_FAILURE() << "the game thread's registers changed";
            }
        });
        game.join();
    };
    game_frame();

    const std::uint32_t calls = vexo::load_u32(rdram, kCalls);
    int clicks = 0;
    for (std::uint32_t n = 0; n < calls; ++n) {
        const std::uint32_t entry = kCalls + 0x10 + 0x10 * n;
        EXPECT_EQ(vexo::load_u32(rdram, entry), button) << "call " << n;
        EXPECT_EQ(vexo::load_u32(rdram, entry + 8), kUserData) << "call " << n;
        if (vexo::load_u32(rdram, entry + 4) == static_cast<std::uint32_t>(EventType::Click)) ++clicks;
    }
    EXPECT_EQ(clicks, 1);
    ASSERT_EQ(callback_threads.size(), calls);
    for (const std::thread::id thread : callback_threads) EXPECT_EQ(thread, game_thread);

    game_frame();
    EXPECT_EQ(vexo::load_u32(rdram, kCalls), calls) << "each event is delivered once";
}

}  // namespace
}  // namespace vexoui
