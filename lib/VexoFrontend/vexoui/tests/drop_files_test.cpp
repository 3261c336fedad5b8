// Files dropped on the window, through the real SDL pump, installed into a scratch mods folder
// with the settings modal, the mod menu and the prompt built as the program builds them.

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "install_fixture.hpp"
#include "mod_packages.hpp"
#include "vexo/games.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/mod_management.hpp"
#include "vexoinput/devices.hpp"
#include "vexoui/config/general.hpp"
#include "vexoui/config/modal.hpp"
#include "vexoui/config/registry.hpp"
#include "vexoui/config/tabs.hpp"
#include "vexoui/dropped_files.hpp"
#include "vexoui/file_dialogs.hpp"
#include "vexoui/launcher.hpp"
#include "vexoui/mod_menu.hpp"
#include "vexoui/overwrite_mods.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/prompt.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/icon_button.hpp"
#include "vexoui/widgets/modal.hpp"

namespace drop_files_test {

SDL_Event of_type(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    return event;
}

class DropFiles : public InstallTest {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        vexoui::programconfig::set_program_name("Vexo test");
        vexo::register_game({.display_name = "Varkon 3", .game_id = "varkon3.n64.us", .mod_game_id = "varkon3"});
        vexo::mods::init_mod_folders();
        vexoui::update_game_mod_id("varkon3");
        vexoui::config::create_general_tab({true, true, true}, "General");
        vexoui::config::create_mods_tab("Mods");
        vexoui::config::finalize();
        vexoui::create_prompt_context();
        vexoui::config::init_modal();
    }
    void TearDown() override {
        SDL_Quit();
        vexo::reset_lifecycle();
    }
    // The window drop as SDL reports it, handled by the program's event pump.
    static void drop_on_window(const std::vector<std::filesystem::path>& files) {
        std::vector<SDL_Event> events = {of_type(SDL_DROPBEGIN)};
        for (const auto& file : files) {
            SDL_Event event = of_type(SDL_DROPFILE);
            event.drop.file = SDL_strdup(file.string().c_str());
            events.push_back(event);
        }
        events.push_back(of_type(SDL_DROPCOMPLETE));
        for (SDL_Event event : events) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        vexoinput::pump_events();
    }
    // The modal's update pass, as the UI frame delivers it.
    static void update_modal() {
        const vexoui::ContextId context = vexoui::config::get_modal_context();
        context.open();
        context.process_updates();
        context.close();
    }
    static std::vector<std::string> listed() {
        std::vector<std::string> ids;
        if (vexoui::ModMenu* menu = vexoui::current_mod_menu()) {
            for (const auto& mod : menu->mods()) ids.push_back(mod.mod_id);
        }
        return ids;
    }
    void install_first(const std::string& display_name) {
        drop_on_window({drop_mod("fresh.vxm", "fresh", {{"display_name", display_name}})});
        update_modal();
    }
};

TEST_F(DropFiles, ANewModIsCommittedWithoutAQuestionAndListed) {
    drop_on_window({drop_mod("fresh.vxm", "fresh")});
    EXPECT_TRUE(vexoui::is_context_shown(vexoui::config::get_modal_context()));
    EXPECT_FALSE(vexoui::current_prompt().shown) << "the wait prompt is gone";
    EXPECT_TRUE(std::filesystem::exists(mods() / "fresh.vxm"));
    update_modal();  // the frame builds the mods page the drop switched to
    ASSERT_NE(vexoui::current_mod_menu(), nullptr);
    EXPECT_EQ(listed(), std::vector<std::string>{"fresh"}) << "the folder was rescanned";

    // With the page up, the next drop is listed at its next update.
    drop_on_window({drop_mod("second.vxm", "second")});
    update_modal();
    EXPECT_EQ(listed().size(), 2u);
}

TEST_F(DropFiles, ReplacingAModAsksFirstAndCancelKeepsTheOldOne) {
    install_first("Fresh");
    drop_on_window({drop_mod("fresh.vxm", "fresh", {{"display_name", "Fresh"}, {"version", "1.2.0"}})});
    vexoui::PromptView prompt = vexoui::current_prompt();
    EXPECT_EQ(prompt.header, "Overwrite Mods?");
    EXPECT_EQ(prompt.content, "Fresh (1.0.0 -> 1.2.0)");
    EXPECT_EQ(prompt.confirm_text, "Overwrite");
    EXPECT_EQ(prompt.cancel_text, "Cancel");
    vexoui::hide_prompt();  // as Cancel
    EXPECT_EQ(mods_folder_names(), std::vector<std::string>{"fresh.vxm"});
    EXPECT_EQ(vexo::mods::get_details_for_mod("fresh")->version.to_string(), "1.0.0");

    // Another display name shows both names; an unknown old file shows "?" and 0.0.0.
    drop_on_window({drop_mod("fresh.vxm", "fresh", {{"display_name", "Fresher"}, {"version", "2.0.0"}})});
    EXPECT_EQ(vexoui::current_prompt().content, "Fresh (1.0.0) -> Fresher (2.0.0)");
    vexoui::hide_prompt();
    write_bytes(mods() / "stray.vxm", bytes_of("not a package"));
    drop_on_window({drop_mod("stray.vxm", "stray")});
    EXPECT_EQ(vexoui::current_prompt().content, "? (0.0.0) -> stray (1.0.0)");
    vexoui::hide_prompt();
}

TEST_F(DropFiles, OneBadFileDiscardsTheWholeBatch) {
    const std::filesystem::path bad = drop / "bad.vxm";
    write_bytes(bad, bytes_of("not a zip"));
    drop_on_window({drop_mod("good.vxm", "good"), bad});
    const vexoui::PromptView prompt = vexoui::current_prompt();
    EXPECT_EQ(prompt.header, "Error Installing Mods");
    EXPECT_FALSE(prompt.content.empty());
    EXPECT_EQ(prompt.cancel_text, "OK");
    EXPECT_TRUE(mods_folder_names().empty());
}

TEST_F(DropFiles, OnceTheGameRunsDropsAreIgnoredAndTheMenuLocks) {
    install_first("Fresh");
    vexoui::ModMenu* menu = vexoui::current_mod_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->install_button()->is_enabled());
    vexoui::config::with_modal_context([](vexoui::TabbedModal&) { vexoui::hide_all_contexts(); });

    vexo::set_current_game("varkon3.n64.us", "");
    drop_on_window({drop_mod("late.vxm", "late")});  // the pump also asks the menu to update
    EXPECT_FALSE(vexoui::is_context_shown(vexoui::config::get_modal_context()));
    EXPECT_FALSE(std::filesystem::exists(mods() / "late.vxm"));
    update_modal();
    EXPECT_FALSE(menu->install_button()->is_enabled());
    EXPECT_FALSE(menu->refresh_button()->is_enabled());
}

// A window drop on this thread while another thread runs the modal's frames, as the present
// thread does; the sanitizer build reports any unguarded touch of the modal's tree.
TEST_F(DropFiles, AWindowDropWhileFramesAreDrawnRunsClean) {
    std::atomic<bool> stop{false};
    std::thread frames([&stop] {
        while (!stop.load()) {
            vexoui::config::with_modal_context([](vexoui::TabbedModal& modal) { modal.context.process_updates(); });
            std::this_thread::yield();
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int round = 0; round < 20 && std::chrono::steady_clock::now() < deadline; ++round) {
        drop_on_window({drop_mod("m" + std::to_string(round) + ".vxm", "m" + std::to_string(round))});
        vexoui::request_mod_list_rebuild(true);
    }
    stop.store(true);
    frames.join();
    EXPECT_LT(std::chrono::steady_clock::now(), deadline) << "the drops finished in time";
    update_modal();
    EXPECT_EQ(listed().size(), 20u);
}

// Leaving the mods tab destroys its page on the UI thread while the main thread may be asking it
// for work. A request waits for the modal's context and only then looks for the page: one that
// found the page before the context was free would use it after the UI thread destroyed it,
// which the sanitizer build reports.
TEST_F(DropFiles, RequestsWaitingWhileThePageIsDestroyedFindNoPage) {
    vexoui::config::with_modal_context([](vexoui::TabbedModal& modal) { modal.set_selected_tab("mods"); });
    update_modal();
    ASSERT_NE(vexoui::current_mod_menu(), nullptr);
    write_bytes(mods() / "late.vxm", bytes_of(package_bytes("late")));

    std::atomic<bool> holding{false};
    bool destroyed = false;
    std::thread ui([&] {
        vexoui::config::with_modal_context([&](vexoui::TabbedModal& modal) {
            holding.store(true);
            // Long enough for both requests to be waiting for the context.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            modal.set_selected_tab("general");
            modal.context.process_updates();
            destroyed = vexoui::current_mod_menu() == nullptr;
        });
    });
    while (!holding.load()) std::this_thread::yield();
    std::thread update([] { vexoui::request_mod_menu_update(); });
    std::thread rebuild([] { vexoui::request_mod_list_rebuild(true); });
    update.join();
    rebuild.join();
    ui.join();
    ASSERT_TRUE(destroyed) << "leaving the tab destroys its page";

    // The rescan asked while no page existed is taken by the next page.
    vexoui::config::with_modal_context([](vexoui::TabbedModal& modal) { modal.set_selected_tab("mods"); });
    update_modal();
    EXPECT_EQ(listed(), std::vector<std::string>{"late"});
}

// "Install Mods" runs the file dialog, here a stand-in for zenity that records its arguments and
// answers with a package; the chosen file is installed and listed. A cancelled dialog (status 1)
// installs nothing, even with a path on its output.
TEST_F(DropFiles, TheInstallButtonInstallsTheDialogsChoiceAndACancelNothing) {
    vexoui::config::with_modal_context([](vexoui::TabbedModal& modal) { modal.set_selected_tab("mods"); });
    update_modal();
    const auto press_install = [] {
        const vexoui::ContextId modal = vexoui::config::get_modal_context();
        modal.open();
        vexoui::current_mod_menu()->install_button()->dispatch_event({vexoui::EventType::Click, vexoui::EventClick{}});
        vexoui::close_current_context_if_open();
    };
    const std::filesystem::path arguments = outside.path() / "arguments";
    const auto dialog_answers = [&](const std::filesystem::path& chosen, int status) {
        const std::filesystem::path program = outside.path() / "zenity";
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << arguments.string() << "'\n"
                               << "printf '%s\\n' '" << chosen.string() << "'\nexit " << status << "\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        vexoui::set_file_dialog_program(program.string());
    };
    ASSERT_NE(vexoui::current_mod_menu(), nullptr);

    dialog_answers(drop_mod("chosen.vxm", "chosen"), 0);
    press_install();
    std::ifstream recorded(arguments);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(recorded), {}), "--file-selection\n--multiple\n--separator=\n\n");
    EXPECT_EQ(mods_folder_names(), std::vector<std::string>{"chosen.vxm"});
    update_modal();
    EXPECT_EQ(listed(), std::vector<std::string>{"chosen"});

    std::filesystem::remove(arguments);
    dialog_answers(drop_mod("declined.vxm", "declined"), 1);
    press_install();
    EXPECT_TRUE(std::filesystem::exists(arguments)) << "the dialog ran";
    EXPECT_EQ(mods_folder_names(), std::vector<std::string>{"chosen.vxm"});
    EXPECT_FALSE(vexoui::current_prompt().shown);
    vexoui::set_file_dialog_program("zenity");
}

}  // namespace drop_files_test
