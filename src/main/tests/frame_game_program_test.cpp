// The program built for the synthetic game that draws (frame_game.hpp), started as a user
// starts it in a window on a private X server with the renderer on lavapipe: with --boot the
// game's frames reach the window as the video interface shows them; without it the
// launcher's page is drawn over the frames shown before any game as the UI engine draws it on
// the CPU, and the game never draws; a cartridge image chosen there starts the game with an
// enabled mod, Escape opens the settings over it, and once they are closed a bound key reaches
// the game's controller read. A mod package dropped on the launcher's window is installed,
// enabled on the mods tab and loaded when the game starts. Quitting ends the program with
// status 0.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "assembler.hpp"
#include "configs.hpp"
#include "frame_game.hpp"
#include "install_fixture.hpp"
#include "game_entry.hpp"
#include "launcher_hooks.hpp"
#include "program_identity.hpp"
#include "program_process.hpp"
#include "program_window.hpp"
#include "symbol_file_builder.hpp"
#include "temp_folder.hpp"
#include "vexo/data_folder.hpp"
#include "vexo/games.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/version.hpp"
#include "vexoui/base_style_sheet.hpp"
#include "vexoui/config/modal.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/engine/document_renderer.hpp"
#include "vexoui/engine/font_engine.hpp"
#include "vexoui/engine/rgba_image.hpp"
#include "vexoui/engine/software_renderer.hpp"
#include "vexoui/fonts.hpp"
#include "vexoui/launcher.hpp"
#include "vexoui/mod_menu.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/prompt.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/ui_frame.hpp"
#include "vexoui/ui_state.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/mod_details_panel.hpp"
#include "vexoui/widgets/modal.hpp"
#include "vexoui/widgets/tabs.hpp"
#include "vexoui/widgets/toggle.hpp"
#include "xvfb_display.hpp"

// Last: Xlib's macros (None, Success, Status) would rename names of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using port_test::close_to;
using port_test::program_window;

constexpr int window_width = 640;
constexpr int window_height = 480;


// A key pressed and released in the program's window, as the X server would deliver it; the
// window is given the keyboard focus first. A held key stays down for that long, so that
// reads of the keyboard's state in between see it.
void send_key(const std::string& display, unsigned long window, KeySym key,
              std::chrono::milliseconds held = std::chrono::milliseconds(0)) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return;
    XSetInputFocus(connection, window, RevertToParent, CurrentTime);
    XKeyEvent event{};
    event.display = connection;
    event.window = window;
    event.root = DefaultRootWindow(connection);
    event.subwindow = None;
    event.time = CurrentTime;
    event.x = event.y = event.x_root = event.y_root = 1;
    event.same_screen = True;
    event.keycode = XKeysymToKeycode(connection, key);
    for (const int type : {KeyPress, KeyRelease}) {
        event.type = type;
        XSendEvent(connection, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&event));
        XFlush(connection);
        // Held, the press repeats as the server's auto-repeat would send it.
        const auto until = std::chrono::steady_clock::now() + held;
        while (type == KeyPress && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            XSendEvent(connection, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&event));
            XFlush(connection);
        }
    }
    XCloseDisplay(connection);
}

// A left click at a point of the program's window: the pointer is moved there (the server
// reports the motion), then the button is pressed and released.
void send_click(const std::string& display, unsigned long window, int x, int y) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return;
    XWarpPointer(connection, None, window, 0, 0, 0, 0, x, y);
    XSync(connection, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    XButtonEvent event{};
    event.display = connection;
    event.window = window;
    event.root = DefaultRootWindow(connection);
    event.subwindow = None;
    event.time = CurrentTime;
    event.x = x;
    event.y = y;
    event.same_screen = True;
    event.button = Button1;
    for (const int type : {ButtonPress, ButtonRelease}) {
        event.type = type;
        event.state = type == ButtonRelease ? Button1Mask : 0;
        XSendEvent(connection, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                   reinterpret_cast<XEvent*>(&event));
        XSync(connection, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    XCloseDisplay(connection);
}

// The file URI of a path, every byte outside the unreserved set and "/" percent-encoded.
std::string file_uri(const std::filesystem::path& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const unsigned char c : path.string()) {
        if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

// Files dragged from another client and dropped on the program's window, over X's
// drag-and-drop protocol (XDND) as a file manager does it: the source window owns the drag
// selection, offers a URI list, moves over the window, waits for the window to accept, drops,
// hands the list over when the window asks for it and waits for the window to finish. Empty
// when the drop went through, else what failed.
std::string drop_on_window(const std::string& display, unsigned long target,
                           const std::vector<std::filesystem::path>& files) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return "no display";
    const auto atom = [connection](const char* name) { return XInternAtom(connection, name, False); };
    const Atom aware = atom("XdndAware");
    const Atom selection = atom("XdndSelection");
    const Atom uri_list = atom("text/uri-list");
    std::string failure;

    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    long version = 0;
    if (XGetWindowProperty(connection, target, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &value) ==
            Success &&
        value != nullptr && count == 1) {
        version = std::min<long>(5, static_cast<long>(*reinterpret_cast<unsigned long*>(value)));
    }
    if (value != nullptr) XFree(value);
    if (version == 0) {
        XCloseDisplay(connection);
        return "the window takes no drops";
    }

    std::string list;
    for (const std::filesystem::path& file : files) list += file_uri(file) + "\r\n";
    const Window root = DefaultRootWindow(connection);
    const Window source = XCreateSimpleWindow(connection, root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(connection, selection, source, CurrentTime);
    const auto send = [&](const char* message, long l1, long l2, long l3, long l4) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = connection;
        event.xclient.window = target;
        event.xclient.message_type = atom(message);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(source);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(connection, target, False, NoEventMask, &event);
        XFlush(connection);
    };
    // Waits for the window's message, answering its requests for the list meanwhile.
    const auto await_message = [&](const char* message, XEvent& got) {
        const Atom wanted = atom(message);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            while (XPending(connection) > 0) {
                XNextEvent(connection, &got);
                if (got.type == SelectionRequest) {
                    const XSelectionRequestEvent& request = got.xselectionrequest;
                    XEvent reply{};
                    reply.xselection.type = SelectionNotify;
                    reply.xselection.display = connection;
                    reply.xselection.requestor = request.requestor;
                    reply.xselection.selection = request.selection;
                    reply.xselection.target = request.target;
                    reply.xselection.time = request.time;
                    reply.xselection.property = 0;
                    if (request.target == uri_list && request.property != 0) {
                        XChangeProperty(connection, request.requestor, request.property, uri_list, 8, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(list.data()),
                                        static_cast<int>(list.size()));
                        reply.xselection.property = request.property;
                    }
                    XSendEvent(connection, request.requestor, False, NoEventMask, &reply);
                    XFlush(connection);
                } else if (got.type == ClientMessage && got.xclient.message_type == wanted) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };

    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(connection, target, root, window_width / 2, window_height / 2, &x, &y, &child);
    send("XdndEnter", version << 24, static_cast<long>(uri_list), 0, 0);
    send("XdndPosition", 0, static_cast<long>(x) << 16 | y, CurrentTime, static_cast<long>(atom("XdndActionCopy")));
    XEvent reply{};
    if (!await_message("XdndStatus", reply)) {
        failure = "the window never answered the drag";
    } else if ((reply.xclient.data.l[1] & 1) == 0) {
        failure = "the window refused the drag";
        send("XdndLeave", 0, 0, 0, 0);
    } else {
        send("XdndDrop", 0, CurrentTime, 0, 0);
        if (!await_message("XdndFinished", reply)) failure = "the window never finished the drop";
    }
    XDestroyWindow(connection, source);
    XCloseDisplay(connection);
    return failure;
}

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Waits up to a minute for the file to hold the bytes.
bool file_comes_to_hold(const std::filesystem::path& path, const std::string& bytes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (file_bytes(path) == bytes) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A 5551 colour as the window shows it, 0xRRGGBB.
std::uint32_t rgb8(std::uint16_t colour) {
    const auto channel = [](std::uint32_t five) { return (five << 3) | (five >> 2); };
    return channel(colour >> 11 & 31) << 16 | channel(colour >> 6 & 31) << 8 | channel(colour >> 1 & 31);
}


// Window pixels that differ from the frame scaled to the window by more than a rounding step
// per channel; pixels whose frame neighbours differ are left out (a scaled edge may fall on
// either side), and `compared` counts the others.
int mismatches(const std::vector<std::uint32_t>& window, int& compared) {
    using namespace frame_game;
    int bad = 0;
    compared = 0;
    for (int y = 0; y < window_height; ++y) {
        for (int x = 0; x < window_width; ++x) {
            const auto fx = static_cast<std::uint32_t>(x * static_cast<int>(frame_width) / window_width);
            const auto fy = static_cast<std::uint32_t>(y * static_cast<int>(frame_height) / window_height);
            const std::uint16_t expected = frame_pixel(fx, fy);
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy) {
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    const auto nx = static_cast<std::uint32_t>(std::clamp<int>(static_cast<int>(fx) + dx, 0, frame_width - 1));
                    const auto ny = static_cast<std::uint32_t>(std::clamp<int>(static_cast<int>(fy) + dy, 0, frame_height - 1));
                    edge = frame_pixel(nx, ny) != expected;
                }
            }
            if (edge) continue;
            ++compared;
            if (!close_to(window[static_cast<std::size_t>(y) * window_width + x], rgb8(expected), 4)) ++bad;
        }
    }
    return bad;
}

// The window's pixels (0xRRGGBB) as an opaque RGBA image.
vexoui::engine::RgbaImage rgba_image(const std::vector<std::uint32_t>& pixels) {
    vexoui::engine::RgbaImage image(window_width, window_height);
    for (int y = 0; y < window_height; ++y) {
        for (int x = 0; x < window_width; ++x) {
            const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * window_width + x];
            std::uint8_t* out = image.at(x, y);
            out[0] = static_cast<std::uint8_t>(pixel >> 16);
            out[1] = static_cast<std::uint8_t>(pixel >> 8);
            out[2] = static_cast<std::uint8_t>(pixel);
            out[3] = 255;
        }
    }
    return image;
}

// The launcher's layer as the UI engine's software renderer draws it over the placeholder frame
// (black) at the window's size. The page comes from the program's own launcher set-up and fonts,
// read from the folder the program runs in, and is updated and drawn by the UI's own frame code:
// only the render interface differs from the program's.
vexoui::engine::RgbaImage launcher_reference(const std::filesystem::path& program_folder) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(program_folder);
    vexoui::programconfig::set_program_name(varkon::program_name);
    vexo::Version version;
    EXPECT_TRUE(vexo::Version::parse(varkon::project_version_text, version));
    vexo::set_project_version(version);
    vexoui::register_primary_font(varkon::primary_font_file, varkon::primary_font_family);
    vexoui::register_font(varkon::bold_font_file);
    vexoui::load_registered_faces(vexoui::ui_font_engine());
    // The program checks the stored image before its UI starts: the launcher offers to start it.
    vexo::mark_stored_rom_valid(varkon::game_id);
    vexoui::set_launcher_setup_callback(varkon::build_launcher);
    vexoui::load_base_style_sheet(vexoui::asset_path("vexo.rcss"));
    vexoui::create_launcher();

    vexoui::engine::SoftwareRenderer cpu(window_width, window_height);
    vexoui::UiState state;
    state.document_renderer = std::make_unique<vexoui::engine::DocumentRenderer>(cpu, vexoui::ui_font_engine());
    cpu.begin_frame(0, 0, 0, 255);
    const bool drawn = vexoui::run_ui_frame(state);
    // The program's window shows the page with no entry focused until a key is pressed: the
    // pointer on its X server puts the UI in mouse mode, which takes the first focus away.
    vexoui::launcher_context_id().open();
    vexoui::launcher_context_id().get_document()->context().focus(nullptr);
    vexoui::launcher_context_id().process_updates();
    vexoui::close_current_context_if_open();
    vexoui::update_and_draw_shown_contexts(state, window_width, window_height);
    state.document_renderer.reset();
    vexoui::ui_font_engine().atlas().release(cpu);
    std::filesystem::current_path(previous);
    EXPECT_TRUE(drawn) << "the launcher was not shown";
    return cpu.image();
}

// The centre of an element of the shown contexts as the UI lays them out at the window's size,
// with the program's own style sheet and fonts (launcher_reference loads them).
template <typename Find>
std::pair<int, int> laid_out_centre(const std::filesystem::path& program_folder, vexoui::ContextId context, Find find) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(program_folder);
    vexoui::engine::SoftwareRenderer cpu(window_width, window_height);
    vexoui::UiState state;
    state.document_renderer = std::make_unique<vexoui::engine::DocumentRenderer>(cpu, vexoui::ui_font_engine());
    // Twice: the first pass builds what the page's updates ask for.
    for (int pass = 0; pass < 2; ++pass) {
        context.open();
        context.process_updates();
        context.close();
        cpu.begin_frame(0, 0, 0, 255);
        vexoui::update_and_draw_shown_contexts(state, window_width, window_height);
    }
    context.open();
    const vexoui::Element* element = find();
    const std::pair<int, int> centre{static_cast<int>(element->get_absolute_left() + element->get_client_width() / 2),
                                     static_cast<int>(element->get_absolute_top() + element->get_client_height() / 2)};
    vexoui::close_current_context_if_open();
    state.document_renderer.reset();
    vexoui::ui_font_engine().atlas().release(cpu);
    std::filesystem::current_path(previous);
    return centre;
}

// The centre of the "Overwrite" button of the overwrite question with this text.
std::pair<int, int> overwrite_button_centre(const std::filesystem::path& program_folder, const std::string& content) {
    vexoui::create_prompt_context();
    // The question's styles are the prompt's defaults (Xlib's macros hide their names here).
    const vexoui::PromptView styles;
    vexoui::open_two_button_prompt("Overwrite Mods?", content, "Overwrite", "Cancel", {}, {}, styles.confirm_style,
                                   styles.cancel_style, true);
    const std::pair<int, int> centre =
        laid_out_centre(program_folder, vexoui::prompt_context_id(), [] { return vexoui::prompt_confirm_button(); });
    vexoui::hide_prompt();
    return centre;
}

// The centre of the enable switch of the mods tab as the program shows it after a drop: the
// program's own settings tabs over a mods folder holding `package` alone, with its first mod
// selected. Settings and mods are kept under `data_home`.
std::pair<int, int> mod_switch_centre(const std::filesystem::path& program_folder, const std::filesystem::path& data_home,
                                      const std::filesystem::path& package) {
    ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    vexoui::programconfig::set_program_id(varkon::program_id);
    vexo::set_data_folder(vexoui::app_data_folder());
    vexo::register_game({.display_name = "Varkon 3", .game_id = varkon::game_id, .mod_game_id = varkon::mod_game_id});
    vexo::mods::init_mod_folders();
    std::filesystem::copy_file(package, vexo::mods::get_mods_folder() / package.filename());
    vexo::mods::scan_mods();
    varkon::create_configs();
    vexoui::update_game_mod_id(varkon::mod_game_id);
    vexoui::config::init_modal();
    vexoui::config::with_modal_context([](vexoui::TabbedModal& modal) {
        modal.set_selected_tab("mods");
        modal.open();
    });
    return laid_out_centre(program_folder, vexoui::config::get_modal_context(), [] {
        return vexoui::current_mod_menu()->details_panel()->enable_toggle();
    });
}

// The settings modal's layer as the software renderer draws it over `background` (the game's
// frame as the window showed it), after launcher_reference has set the UI up: the program's
// own settings, read from the data folder the program wrote, and the modal opened on its
// first tab, whose tab keeps the focus the modal gives it (Escape leaves the UI in the mouse
// mode the click put it in, which moves no focus). The focused tab's label and indicator
// pulse with the UI's clock, so the layer is drawn twice, with the clock held at either end
// of the pulse: the window's picture lies between the two.
struct SettingsReference {
    vexoui::engine::RgbaImage pulse_low;
    vexoui::engine::RgbaImage pulse_high;
};

SettingsReference settings_reference(const std::filesystem::path& program_folder, const std::filesystem::path& data_home,
                                     const vexoui::engine::RgbaImage& background) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(program_folder);
    ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    vexoui::programconfig::set_program_id(varkon::program_id);
    vexo::set_data_folder(vexoui::app_data_folder());
    varkon::create_configs();
    vexoui::config::init_modal();
    vexoui::hide_all_contexts();
    vexoui::config::open_modal();

    vexoui::engine::SoftwareRenderer cpu(window_width, window_height);
    vexoui::UiState state;
    state.document_renderer = std::make_unique<vexoui::engine::DocumentRenderer>(cpu, vexoui::ui_font_engine());
    const vexoui::ContextId modal = vexoui::config::get_modal_context();
    // The pulse runs from one theme colour at the start of its period to the other at its
    // middle.
    constexpr std::uint64_t half_period_ns = std::uint64_t{vexoui::Tab::kPulsePeriodMs} * 1'000'000 / 2;
    const auto draw_at = [&](std::uint64_t clock_ns) {
        vexoui::set_pulse_clock([clock_ns] { return clock_ns; });
        modal.open();
        modal.process_updates();
        vexoui::close_current_context_if_open();
        cpu.begin_frame(background);
        vexoui::update_and_draw_shown_contexts(state, window_width, window_height);
        return cpu.image();
    };
    SettingsReference reference{draw_at(half_period_ns), draw_at(0)};
    vexoui::set_pulse_clock(nullptr);
    state.document_renderer.reset();
    vexoui::ui_font_engine().atlas().release(cpu);
    std::filesystem::current_path(previous);
    return reference;
}

// The image nearest to `actual` whose every channel lies between the two references': where
// they agree, that reference itself. Compared with `actual`, it counts only what falls
// outside the range the references span.
vexoui::engine::RgbaImage nearest_between(const vexoui::engine::RgbaImage& actual, const SettingsReference& reference) {
    vexoui::engine::RgbaImage nearest = reference.pulse_low;
    if (actual.pixels.size() != nearest.pixels.size() || reference.pulse_high.pixels.size() != nearest.pixels.size()) {
        return nearest;
    }
    for (std::size_t i = 0; i < nearest.pixels.size(); ++i) {
        const auto [low, high] = std::minmax(reference.pulse_low.pixels[i], reference.pulse_high.pixels[i]);
        nearest.pixels[i] = std::clamp(actual.pixels[i], low, high);
    }
    return nearest;
}

// A code mod's files (its symbols and its code; no manifest) whose one function is a callback
// on the synthetic game's entry event and stores `listener_mark` at the game's entry mark.
constexpr const char* listener_mod_id = "frame_game_listener";
constexpr std::uint32_t listener_mark = 0x600D;

PackageFiles entry_listener_code() {
    constexpr std::uint32_t code_vram = 0x80F00000;
    const std::string source = "lui $t0, " + std::to_string(frame_game::entry_mark >> 16) + "; ori $t1, $zero, " +
                               std::to_string(listener_mark) + "; sw $t1, " +
                               std::to_string(frame_game::entry_mark & 0xFFFF) + "($t0); jr $ra; nop";
    const std::vector<std::uint32_t> words = mipsweave_test::assemble(code_vram, source);
    std::string binary;
    for (const std::uint32_t word : words) {
        for (int shift = 24; shift >= 0; shift -= 8) binary.push_back(static_cast<char>(word >> shift));
    }
    mipsweave_test::SymbolFile symbols;
    mipsweave_test::SymbolSection& section = symbols.sections.emplace_back();
    section.vram = code_vram;
    section.size = static_cast<std::uint32_t>(binary.size());
    section.funcs.push_back({0, section.size});
    // Dependency "*" is the runtime: its events are the base events.
    symbols.dependencies = {"*"};
    symbols.dependency_events.push_back({frame_game::entry_event, 0});
    symbols.callbacks.push_back({0, 0});
    const std::vector<std::uint8_t> symbol_bytes = symbols.build();
    return {{"mod_syms.bin", std::string(symbol_bytes.begin(), symbol_bytes.end())}, {"mod_binary.bin", binary}};
}

// The entry listener as a mod folder, enabled in the program's mod list.
void write_entry_listener_mod(const std::filesystem::path& data_folder) {
    PackageFiles files = entry_listener_code();
    files.emplace_back("mod.json", nlohmann::json{{"game_id", varkon::mod_game_id},
                                                  {"id", listener_mod_id},
                                                  {"display_name", "Entry listener"},
                                                  {"version", "1.0.0"},
                                                  {"authors", nlohmann::json::array()},
                                                  {"minimum_vexo_version", "0.0.0"}}
                                       .dump());
    write_folder(data_folder / "mods" / listener_mod_id, files);
    std::ofstream(data_folder / "mods.json")
        << nlohmann::json{{"enabled_mods", {listener_mod_id}}, {"mod_order", {listener_mod_id}}, {"latest_game_mode", ""}}
               .dump();
}

// The line the synthetic game prints at its entry when the listener has run.
std::string listener_mark_line() {
    char line[64];
    std::snprintf(line, sizeof(line), "%s%08X\n", frame_game::entry_mark_report, listener_mark);
    return line;
}

class FrameGameProgram : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(cwd / "assets");
        std::filesystem::create_directories(data_folder);
        const std::vector<std::uint8_t> image = frame_game::image();
        std::ofstream(data_folder / (std::string(varkon::game_id) + ".z64"), std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }

    // Screenshots of the program's window until `done` holds for one (returned) or the
    // time-out passes (empty).
    template <typename Done>
    std::vector<std::uint32_t> screenshot_until(port_test::Program& program, Done done) {
        return port_test::screenshot_until(program, window_width, window_height, done, std::chrono::milliseconds(200));
    }

    port_test::TempFolder folder{"frame_game"};
    std::filesystem::path cwd = folder.path() / "cwd";
    std::filesystem::path data_folder = folder.path() / "data" / "Varkon3Vexocast";
    const std::vector<std::string> window_size{"--window", std::to_string(window_width) + "x" + std::to_string(window_height)};
};

TEST_F(FrameGameProgram, BootedTheGamesFramesFillTheWindowAndQuittingEndsWithStatusZero) {
    std::vector<std::string> arguments = window_size;
    arguments.push_back("--boot");
    port_test::Program program(VEXO_FRAME_GAME_PROGRAM_PATH, cwd, folder.path() / "data", arguments);

    const int panel_x = static_cast<int>(frame_game::panel_left + 10) * window_width / static_cast<int>(frame_game::frame_width);
    const int panel_y = static_cast<int>(frame_game::panel_top + 10) * window_height / static_cast<int>(frame_game::frame_height);
    const std::vector<std::uint32_t> window = screenshot_until(program, [&](const std::vector<std::uint32_t>& pixels) {
        return close_to(pixels[static_cast<std::size_t>(panel_y) * window_width + panel_x], rgb8(frame_game::panel), 4) &&
               close_to(pixels[2 * window_width + 2], rgb8(frame_game::background), 4);
    });
    ASSERT_FALSE(window.empty()) << "the game's frame never reached the window:\n" << program.err();
    int compared = 0;
    EXPECT_EQ(mismatches(window, compared), 0);
    EXPECT_GT(compared, window_width * window_height * 9 / 10);
    EXPECT_EQ(program.err().find("Unable to find a matching GBI"), std::string::npos) << program.err();

    program.signal(SIGTERM);
    ASSERT_TRUE(program.wait_for_end()) << program.err();
    EXPECT_EQ(program.exit_status(), 0) << program.err();
}

// Without --boot the launcher's context is shown over the frames the video interface shows
// before any game: the renderer's fill of the 320 x 240 placeholder framebuffer in its initial
// fill colour (0, black), scaled to the window. The window must come to show the launcher's
// page over that frame as the CPU reference draws it; the stored game is not started.
TEST_F(FrameGameProgram, UnbootedTheLauncherIsDrawnOverThePlaceholderFrameAndQuittingEndsWithStatusZero) {
    port_test::Program program(VEXO_FRAME_GAME_PROGRAM_PATH, cwd, folder.path() / "data", window_size);

    const vexoui::engine::RgbaImage reference = launcher_reference(cwd);
    // The page is more than the frame: its dark background covers the black frame and its
    // texts show brighter.
    std::size_t covered = 0;
    std::size_t bright = 0;
    for (int y = 0; y < window_height; ++y) {
        for (int x = 0; x < window_width; ++x) {
            const int sum = reference.at(x, y)[0] + reference.at(x, y)[1] + reference.at(x, y)[2];
            covered += sum > 0;
            bright += sum > 300;
        }
    }
    ASSERT_GT(covered, static_cast<std::size_t>(window_width * window_height * 9 / 10));
    ASSERT_GT(bright, static_cast<std::size_t>(window_width * window_height / 200));

    // The device's blending and bilinear sampling of the glyph atlas round differently from the
    // CPU's by a step per channel (1 seen here); the UI's own golden documents hold to 2 as well.
    constexpr int tolerance = 2;
    vexoui::engine::ImageDifference difference;
    std::vector<std::uint32_t> last;
    const std::vector<std::uint32_t> window = screenshot_until(program, [&](const std::vector<std::uint32_t>& pixels) {
        last = pixels;
        difference = vexoui::engine::compare_images(rgba_image(pixels), reference, tolerance);
        return difference.same_size && difference.pixels_over_tolerance == 0;
    });
    if (window.empty() && !last.empty()) {
        const std::filesystem::path out = std::filesystem::temp_directory_path();
        vexoui::engine::write_png(rgba_image(last), (out / "launcher_window.png").string());
        vexoui::engine::write_png(reference, (out / "launcher_cpu.png").string());
        vexoui::engine::write_png(difference.map, (out / "launcher_difference.png").string());
    }
    ASSERT_FALSE(window.empty()) << "the launcher's page never matched the CPU reference: "
                                 << difference.pixels_over_tolerance << " pixels over " << tolerance
                                 << ", largest channel difference " << difference.max_channel_difference
                                 << " (images in " << std::filesystem::temp_directory_path() << ")\n"
                                 << program.err();
    RecordProperty("largest_channel_difference", difference.max_channel_difference);
    // A few more frames: the game's never replace it.
    for (int frame = 0; frame < 10; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::vector<std::uint32_t> later =
            lumora_testing::windowImage(program.display(), program_window(program.display()), window_width, window_height);
        ASSERT_EQ(later.size(), window.size());
        EXPECT_EQ(std::count_if(later.begin(), later.end(),
                                [](std::uint32_t pixel) { return close_to(pixel, rgb8(frame_game::panel), 4); }),
                  0);
    }

    program.signal(SIGTERM);
    ASSERT_TRUE(program.wait_for_end()) << program.err();
    EXPECT_EQ(program.exit_status(), 0) << program.err();
}

// The program as a user starts it, without --boot and without a stored image but with an
// enabled mod: the launcher's load entry, clicked, runs the file dialog, here a stand-in that
// answers with the synthetic cartridge; the entry then starts the game, which loads the mod
// (its callback on the game's entry event runs) and whose frames reach the window, and Escape
// opens the settings modal over them. Once Escape has closed it again, the key bound to the A
// button by default (E) reaches the game's controller read: the game turns its panel blue.
TEST_F(FrameGameProgram, TheLauncherLoadsAChosenImageStartsTheGameAndEscapeOpensTheSettings) {
    const std::filesystem::path stored = data_folder / (std::string(varkon::game_id) + ".z64");
    std::filesystem::rename(stored, cwd / "chosen.z64");
    const std::filesystem::path dialog = folder.path() / "dialog";
    std::filesystem::create_directories(dialog);
    std::ofstream(dialog / "zenity") << "#!/bin/sh\nprintf '%s\\n' '" << (cwd / "chosen.z64").string() << "'\n";
    std::filesystem::permissions(dialog / "zenity", std::filesystem::perms::owner_all);
    write_entry_listener_mod(data_folder);
    port_test::Program program(VEXO_FRAME_GAME_PROGRAM_PATH, cwd, folder.path() / "data", window_size, dialog);

    const std::size_t panel_at = static_cast<std::size_t>(
        static_cast<int>(frame_game::panel_top + 10) * window_height / static_cast<int>(frame_game::frame_height) *
            window_width +
        static_cast<int>(frame_game::panel_left + 10) * window_width / static_cast<int>(frame_game::frame_width));
    const auto lit = [](const std::vector<std::uint32_t>& pixels) {
        return std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return (p & 0xFFFFFF) != 0; }) >
               static_cast<std::ptrdiff_t>(pixels.size() / 10);
    };
    ASSERT_FALSE(screenshot_until(program, lit).empty()) << "the launcher never showed:\n" << program.err();
    const unsigned long window = program_window(program.display());

    // The load entry, where the launcher's own layout puts it at the window's size, is clicked;
    // the dialog's choice is stored.
    launcher_reference(cwd);
    const vexoui::ContextId launcher = vexoui::launcher_context_id();
    launcher.open();
    const vexoui::GameOption* entry = vexoui::launcher_menu()->game_options_menu()->start_entry();
    const int entry_x = static_cast<int>(entry->get_absolute_left() + entry->get_client_width() / 2);
    const int entry_y = static_cast<int>(entry->get_absolute_top() + entry->get_client_height() / 2);
    launcher.close();
    send_click(program.display(), window, entry_x, entry_y);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(stored) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(std::filesystem::exists(stored)) << "the chosen image was not stored:\n" << program.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // Pressed again, the entry starts the game: its frame fills the window.
    send_click(program.display(), window, entry_x, entry_y);
    const std::vector<std::uint32_t> game = screenshot_until(program, [&](const std::vector<std::uint32_t>& pixels) {
        return close_to(pixels[panel_at], rgb8(frame_game::panel), 4) &&
               close_to(pixels[2 * window_width + 2], rgb8(frame_game::background), 4);
    });
    ASSERT_FALSE(game.empty()) << "the game's frame never reached the window:\n" << program.err();
    // The mod was loaded for the game, and its callback ran when the game's entry raised the
    // event: the game found its mark.
    program.read_available();
    EXPECT_NE(program.err().find(listener_mark_line()), std::string::npos) << program.err();

    // Escape opens the settings over the game, as the UI engine draws them on the CPU over the
    // frame the window showed (the tolerance of the launcher's comparison); the focused tab's
    // pulse may take any colour between its ends.
    const SettingsReference reference = settings_reference(cwd, folder.path() / "data", rgba_image(game));
    // The two ends differ only where the focused tab is drawn: the rest is compared exactly.
    std::size_t pulsing = 0;
    for (int y = 0; y < window_height; ++y) {
        for (int x = 0; x < window_width; ++x) {
            pulsing += !std::equal(reference.pulse_low.at(x, y), reference.pulse_low.at(x, y) + 4, reference.pulse_high.at(x, y));
        }
    }
    ASSERT_GT(pulsing, 0u) << "no focused tab pulses in the reference";
    ASSERT_LT(pulsing, static_cast<std::size_t>(window_width * window_height / 100));
    constexpr int tolerance = 2;
    vexoui::engine::ImageDifference difference;
    std::vector<std::uint32_t> last;
    send_key(program.display(), window, XK_Escape);
    const std::vector<std::uint32_t> settings = screenshot_until(program, [&](const std::vector<std::uint32_t>& pixels) {
        last = pixels;
        const vexoui::engine::RgbaImage shown = rgba_image(pixels);
        difference = vexoui::engine::compare_images(shown, nearest_between(shown, reference), tolerance);
        return difference.same_size && difference.pixels_over_tolerance == 0;
    });
    if (settings.empty() && !last.empty()) {
        const std::filesystem::path out = std::filesystem::temp_directory_path();
        vexoui::engine::write_png(rgba_image(last), (out / "settings_window.png").string());
        vexoui::engine::write_png(reference.pulse_low, (out / "settings_cpu_pulse_low.png").string());
        vexoui::engine::write_png(reference.pulse_high, (out / "settings_cpu_pulse_high.png").string());
        vexoui::engine::write_png(difference.map, (out / "settings_difference.png").string());
    }
    ASSERT_FALSE(settings.empty()) << "the settings over the game never matched the CPU reference: "
                                   << difference.pixels_over_tolerance << " pixels over " << tolerance
                                   << ", largest channel difference " << difference.max_channel_difference
                                   << " (images in " << std::filesystem::temp_directory_path() << ")\n"
                                   << program.err();

    send_key(program.display(), window, XK_Escape);
    const std::vector<std::uint32_t> closed = screenshot_until(program, [&](const std::vector<std::uint32_t>& pixels) {
        return close_to(pixels[2 * window_width + 2], rgb8(frame_game::background), 4);
    });
    ASSERT_FALSE(closed.empty()) << "the settings never closed:\n" << program.err();
    EXPECT_TRUE(close_to(closed[panel_at], rgb8(frame_game::panel), 4)) << "A was read before it was pressed";

    send_key(program.display(), window, XK_e, std::chrono::milliseconds(1000));
    const std::vector<std::uint32_t> pressed = screenshot_until(program, [&](const std::vector<std::uint32_t>& pixels) {
        return close_to(pixels[panel_at], rgb8(frame_game::panel_after_a), 4) &&
               close_to(pixels[2 * window_width + 2], rgb8(frame_game::background), 4);
    });
    ASSERT_FALSE(pressed.empty()) << "the game never read the A button:\n" << program.err();

    program.signal(SIGTERM);
    ASSERT_TRUE(program.wait_for_end()) << program.err();
    EXPECT_EQ(program.exit_status(), 0) << program.err();
}

// A mod package dragged from another client onto the launcher's window, through X's drop
// protocol and the program's own event pump, is installed into the mods folder at once; its
// newer version dropped the same way asks first and replaces it once "Overwrite" is clicked.
// Its switch on the mods tab enables it, and "Start Game" loads it: its callback on the game's
// entry event runs.
TEST_F(FrameGameProgram, AModDroppedOnTheWindowIsInstalledEnabledAndLoadedAndItsNewerVersionAsksFirst) {
    const std::filesystem::path drops = folder.path() / "drops";
    std::filesystem::create_directories(drops / "newer");
    const nlohmann::json off = {{"enabled_by_default", false}};
    const auto package = [](const nlohmann::json& changes) {
        PackageFiles files = entry_listener_code();
        files.emplace_back("mod.json", manifest_text("fresh", changes));
        const std::vector<std::uint8_t> bytes = zip_bytes(files);
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string first = package(off);
    const std::string newer = package({{"enabled_by_default", false}, {"version", "1.1.0"}});
    std::ofstream(drops / "fresh.vxm", std::ios::binary) << first;
    std::ofstream(drops / "newer" / "fresh.vxm", std::ios::binary) << newer;
    const std::filesystem::path installed = data_folder / "mods" / "fresh.vxm";

    // Where the program's own layouts put the launcher's start entry, the question's
    // Overwrite button and the mods tab's switch.
    launcher_reference(cwd);
    vexoui::launcher_context_id().open();
    const vexoui::GameOption* entry = vexoui::launcher_menu()->game_options_menu()->start_entry();
    const int entry_x = static_cast<int>(entry->get_absolute_left() + entry->get_client_width() / 2);
    const int entry_y = static_cast<int>(entry->get_absolute_top() + entry->get_client_height() / 2);
    vexoui::close_current_context_if_open();
    const auto [overwrite_x, overwrite_y] = overwrite_button_centre(cwd, "fresh (1.0.0 -> 1.1.0)");
    const auto [switch_x, switch_y] = mod_switch_centre(cwd, folder.path() / "layout", drops / "newer" / "fresh.vxm");

    port_test::Program program(VEXO_FRAME_GAME_PROGRAM_PATH, cwd, folder.path() / "data", window_size);
    const auto lit = [](const std::vector<std::uint32_t>& pixels) {
        return std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return (p & 0xFFFFFF) != 0; }) >
               static_cast<std::ptrdiff_t>(pixels.size() / 10);
    };
    ASSERT_FALSE(screenshot_until(program, lit).empty()) << "the launcher never showed:\n" << program.err();
    const unsigned long window = program_window(program.display());

    ASSERT_EQ(drop_on_window(program.display(), window, {drops / "fresh.vxm"}), "") << program.err();
    ASSERT_TRUE(file_comes_to_hold(installed, first)) << "the dropped mod was not installed:\n" << program.err();

    ASSERT_EQ(drop_on_window(program.display(), window, {drops / "newer" / "fresh.vxm"}), "") << program.err();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(file_bytes(installed), first) << "the installed version stays until the question is answered";
    send_click(program.display(), window, overwrite_x, overwrite_y);
    ASSERT_TRUE(file_comes_to_hold(installed, newer)) << "Overwrite did not replace the mod:\n" << program.err();

    // The mods tab the drop opened lists it, selected: its switch enables it, which the mod
    // list file records.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    send_click(program.display(), window, switch_x, switch_y);
    const auto enabled = [&] {
        std::ifstream list(data_folder / "mods.json");
        const nlohmann::json document = nlohmann::json::parse(list, nullptr, false);
        return document.is_object() && document.contains("enabled_mods") &&
               document["enabled_mods"] == nlohmann::json::array({"fresh"});
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!enabled() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(enabled()) << "the switch did not enable the mod:\n" << program.err();

    // Escape closes the settings; Start Game starts the game with the mod loaded.
    send_key(program.display(), window, XK_Escape);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    send_click(program.display(), window, entry_x, entry_y);
    const std::size_t panel_at = static_cast<std::size_t>(
        static_cast<int>(frame_game::panel_top + 10) * window_height / static_cast<int>(frame_game::frame_height) *
            window_width +
        static_cast<int>(frame_game::panel_left + 10) * window_width / static_cast<int>(frame_game::frame_width));
    const std::vector<std::uint32_t> game = screenshot_until(program, [&](const std::vector<std::uint32_t>& pixels) {
        return close_to(pixels[panel_at], rgb8(frame_game::panel), 4);
    });
    ASSERT_FALSE(game.empty()) << "the game never started:\n" << program.err();

    program.signal(SIGTERM);
    ASSERT_TRUE(program.wait_for_end()) << program.err();
    EXPECT_EQ(program.exit_status(), 0) << program.err();
    EXPECT_NE(program.err().find("Loading mod fresh"), std::string::npos) << program.err();
    EXPECT_NE(program.err().find(listener_mark_line()), std::string::npos) << program.err();
}

}  // namespace
