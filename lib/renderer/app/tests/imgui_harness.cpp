/*
 * Implements the debugger UI test harness. The harness owns an ImGui context with a tall display
 * and a clipboard hook that keeps logged text apart from item copies. `frame()` draws a body
 * inside one full-display window while ImGui logs to the clipboard, then splits the logged text
 * into lines with their indentation removed. `id`, `activateNext` and `openNode` rebuild item ids
 * and write ImGui's internal state so the next frame acts on them. `DialogStandIn` writes a shell
 * script into a temporary folder and points `FileDialog` at it. The script appends one line per
 * run, which `runs()` counts.
 */
#include "imgui_harness.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <unistd.h>

#include "lumora/app/file_dialog.hpp"

namespace lumora_test {

ImGuiHarness::ImGuiHarness() {
    context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // `frame()` sizes its window to this display, so a tall panel's items all fall inside the one
    // window.
    io.DisplaySize = ImVec2(1600, 4000);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // Builds the font atlas texture data that `NewFrame` expects to exist; the pixels themselves
    // are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    // The log reaches the clipboard when it ends (also when a popup's end ends it): its text
    // is kept apart from what items copy.
    io.ClipboardUserData = this;
    io.SetClipboardTextFn = [](void* user, const char* text) {
        auto* harness = static_cast<ImGuiHarness*>(user);
        // Log text arrives as a pointer into ImGui's own log buffer, so pointer identity tells it
        // apart from text items copy. It is appended, and `frame()` clears it each frame.
        if (text == GImGui->LogBuffer.begin()) {
            harness->logged += text;
        } else {
            harness->clipboard = text;
        }
    };
    // Reads return only what items copied, never the logged text.
    io.GetClipboardTextFn = [](void* user) { return static_cast<ImGuiHarness*>(user)->clipboard.c_str(); };
}

ImGuiHarness::~ImGuiHarness() { ImGui::DestroyContext(context); }

std::vector<std::string> ImGuiHarness::frame(const std::function<void()>& body, bool openAll) {
    // ImGui keeps a single current context, so each frame selects this harness's context first.
    ImGui::SetCurrentContext(context);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin(windowName);
    // Logging opens nodes up to the given depth; depth 0 opens none.
    logged.clear();
    // Depth 64 opens every node nested up to that depth while logging; depth 0 leaves nodes as
    // their stored state has them.
    ImGui::LogToClipboard(openAll ? 64 : 0);
    body();
    ImGui::LogFinish();
    ImGui::End();
    ImGui::EndFrame();
    // Read after `LogFinish`, by which point the log has passed through the clipboard hook.
    const std::string text = logged;

    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        // Leading spaces carry the log's indentation and are stripped; a line of only spaces
        // becomes an empty string, so it still counts as a line.
        const auto first = line.find_first_not_of(' ');
        lines.push_back(first == std::string::npos ? std::string() : line.substr(first));
    }
    return lines;
}

ImGuiID ImGuiHarness::id(const std::vector<std::variant<int, const char*>>& path) {
    // Follows ImGui's id stack: the window name's hash is the seed and each element is hashed with
    // the previous id. An integer is hashed over its `sizeof(int)` bytes and a string with
    // `ImHashStr`.
    ImGuiID seed = ImHashStr(windowName);
    for (const auto& element : path) {
        if (const int* number = std::get_if<int>(&element)) {
            seed = ImHashData(number, sizeof(int), seed);
        } else {
            seed = ImHashStr(std::get<const char*>(element), 0, seed);
        }
    }
    return seed;
}

// An internal navigation field, read on a later frame when the matching item is drawn.
void ImGuiHarness::activateNext(ImGuiID id) { GImGui->NavNextActivateId = id; }

void ImGuiHarness::openNode(ImGuiID id) {
    ImGuiWindow* window = ImGui::FindWindowByName(windowName);
    // A stored 1 is read as an open node; before the window has been drawn once it cannot be found
    // and nothing is stored.
    if (window != nullptr) window->StateStorage.SetInt(id, 1);
}

bool hasLine(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

bool hasLineWith(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

DialogStandIn::DialogStandIn(const std::string& answer) {
    // The process id and current test name keep concurrent runs and separate tests from sharing a
    // folder, and `remove_all` clears anything left from an earlier run.
    folder = std::filesystem::temp_directory_path() / ("lumora_debugger_" + std::to_string(getpid()) + "_" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / "dialog-stand-in";
    std::ofstream out(program);
    // Each run appends one line to `runs`; with an answer the script prints it and exits 0,
    // without one it exits 1.
    out << "#!/bin/sh\necho run >> '" << (folder / "runs").string() << "'\n";
    if (!answer.empty()) {
        out << "printf '%s\\n' '" << answer << "'\nexit 0\n";
    } else {
        out << "exit 1\n";
    }
    out.close();
    // Replaces the file's permissions with read, write and execute for the owner, so the script
    // can be run.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    Lumora::FileDialog::setProgram(program.string());
}

DialogStandIn::~DialogStandIn() {
    Lumora::FileDialog::setProgram("zenity");
    std::filesystem::remove_all(folder);
}

int DialogStandIn::runs() const {
    std::ifstream in(folder / "runs");
    int count = 0;
    // One line per run; if the script never ran, the file does not exist, the stream fails at once
    // and the count is 0.
    for (std::string line; std::getline(in, line);) ++count;
    return count;
}

}  // namespace lumora_test
