// Mod callbacks end to end: a code mod, translated live from its MIPS words, registers a function
// on a button; the button is clicked with the mouse through the SDL event pump and the UI frame; the
// game thread's per-frame run calls the mod's function there, with the element, the event record
// and the user data.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "mod_game.hpp"
#include "testkit/child_process.hpp"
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

// The rebuilding mod's words: the context, its handler's address and its live button, set by the
// test; then how often the mod rebuilt the button and how many clicks it handled.
constexpr std::uint32_t kRebuildContext = mod_game::marks_address;
constexpr std::uint32_t kRebuildHandler = kRebuildContext + 0x4;
constexpr std::uint32_t kRebuildButton = kRebuildContext + 0x8;
constexpr std::uint32_t kRebuilds = kRebuildContext + 0xC;
constexpr std::uint32_t kHandledClicks = kRebuildContext + 0x10;
// on_event of a mod that rebuilds its button when a press focuses it, and sets the text of the
// element it is handed on a click. Imports: destroy_element, create_button, register_callback, set_text.
constexpr std::string_view kRebuildOnPress = R"(
    addiu $sp, $sp, -0x20; sw $ra, 0x1c($sp); sw $s0, 0x18($sp); lui $s0, 0x8050
    lw $t0, 0($a1); addiu $t1, $zero, 1; beq $t0, $t1, click; addiu $t1, $zero, 2
    bne $t0, $t1, done; lw $t2, 4($a1); beq $t2, $zero, done; nop
    or $a1, $a0, $zero; jal 0; addiu $a0, $zero, -2
    lw $a0, 0($s0); addiu $a1, $zero, -2; lui $a2, 0x8020; jal 0; or $a3, $zero, $zero
    sw $v0, 8($s0); or $a0, $v0, $zero; lw $a1, 4($s0); jal 0; addiu $a2, $zero, 0x77
    lw $t0, 0xc($s0); addiu $t0, $t0, 1; beq $zero, $zero, done; sw $t0, 0xc($s0)
    click: lui $a1, 0x8020; jal 0; nop
    lw $t0, 0x10($s0); addiu $t0, $t0, 1; sw $t0, 0x10($s0)
    done: lw $s0, 0x18($sp); lw $ra, 0x1c($sp); jr $ra; addiu $sp, $sp, 0x20)";
constexpr std::uint32_t kDestroyJal = 13;
constexpr std::uint32_t kCreateButtonJal = 18;
constexpr std::uint32_t kRegisterJal = 23;
constexpr std::uint32_t kSetTextJal = 30;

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
        // Neither this case's elements nor the events they queued may reach the next case.
        destroy_all_contexts();
        while (take_ui_callback()) {
        }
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

    // Lays out the shown contexts, then moves the mouse onto the element's centre, presses and
    // releases it, all taken in by one UI frame.
    void tap(UiState& state, ContextId ui, const engine::Element& target) {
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
    }

    // The mod callbacks' run of one game frame, on a game thread of its own; that thread's id.
    std::thread::id run_game_frame() {
        std::thread::id game_thread;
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
        return game_thread;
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
    tap(state, ui, target);
    EXPECT_EQ(vexo::load_u32(rdram, kCalls), 0u) << "the present thread only queues";

    const std::thread::id game_thread = run_game_frame();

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

    run_game_frame();
    EXPECT_EQ(vexo::load_u32(rdram, kCalls), calls) << "each event is delivered once";
}

// A mod that rebuilds its button when a press focuses it gets that focus and the click of the same
// tap in one game frame. The click belongs to the button the mod has just removed: it is dropped,
// where handing the mod the dead id would end the program at its first UI call on it.
TEST_F(ModUiCallbacks, AnEventOfAnElementRemovedByAnEarlierCallbackIsDropped) {
    CodeMod code;
    code.symbols.dependencies = {"*"};
    for (const char* name :
         {"vexoui_destroy_element", "vexoui_create_button", "vexoui_register_callback", "vexoui_set_text"}) {
        code.symbols.imports.push_back({name, 0});
    }
    const std::uint32_t on_event = code.add_function(kRebuildOnPress, {{kDestroyJal, 0, CodeMod::import_target},
                                                                        {kCreateButtonJal, 1, CodeMod::import_target},
                                                                        {kRegisterJal, 2, CodeMod::import_target},
                                                                        {kSetTextJal, 3, CodeMod::import_target}});
    add_code_mod("rebuilds", code);
    const auto errors = load();
    ASSERT_TRUE(errors.empty()) << errors[0].details;
    const std::uint32_t on_event_address = context.opened_mod(0).placed_section_addresses[0] +
                                           code.symbols.sections[0].funcs[on_event].section_offset;

    for (std::uint32_t i = 0; i < 3; ++i) vexo::store_u8(rdram, kButtonText + i, "OK"[i]);
    const ContextId ui{call("vexoui_create_context", {})};
    call("vexoui_open_context", {ui.id});
    const std::uint32_t button =
        call("vexoui_create_button", {ui.id, static_cast<std::uint32_t>(kRootHandle), kButtonText, 0});
    call("vexoui_register_callback", {button, on_event_address, kUserData});
    call("vexoui_show_context", {ui.id});
    const engine::Element& target = *ResourceId{button}.get_element()->rml_element();
    call("vexoui_close_context", {ui.id});
    vexo::store_u32(rdram, kRebuildContext, ui.id);
    vexo::store_u32(rdram, kRebuildHandler, on_event_address);
    vexo::store_u32(rdram, kRebuildButton, button);

    UiState state;
    tap(state, ui, target);
    const testkit::ChildResult result = testkit::run_in_child([&] {
        run_game_frame();
        const ResourceId rebuilt{vexo::load_u32(rdram, kRebuildButton)};
        ui.open();
        const bool rebuilt_alive = rebuilt.id != button && rebuilt.get_element() != nullptr;
        ui.close();
        std::printf("rebuilds %u, clicks handled %u, rebuilt button alive %d\n", vexo::load_u32(rdram, kRebuilds),
                    vexo::load_u32(rdram, kHandledClicks), rebuilt_alive ? 1 : 0);
    });
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("rebuilds 1, clicks handled 0, rebuilt button alive 1"), std::string::npos)
        << result.out;
}

}  // namespace
}  // namespace vexoui
