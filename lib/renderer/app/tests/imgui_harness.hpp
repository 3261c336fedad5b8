#pragma once
// A UI context of its own for tests of the debugger's panels: frames drawn into one window,
// the text they rendered read back through ImGui's log, and items activated by id the way
// keyboard navigation activates them.

#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <imgui.h>

namespace lumora_test {

class ImGuiHarness {
public:
    static constexpr const char* windowName = "Debugger";

    ImGuiHarness();
    ~ImGuiHarness();
    ImGuiHarness(const ImGuiHarness&) = delete;
    ImGuiHarness& operator=(const ImGuiHarness&) = delete;

    // Draws `body` inside the window for one frame and returns the lines of text it
    // rendered, items on one line joined by a blank. With openAll every tree node and
    // collapsing header opens for that frame, as ImGui does while it logs. The end of a popup
    // ends ImGui's log: text after it in the frame is not read.
    std::vector<std::string> frame(const std::function<void()>& body, bool openAll = true);

    // The id of an item inside the window: each element is a pushed string or integer id, the
    // last the item's label.
    static ImGuiID id(const std::vector<std::variant<int, const char*>>& path);
    // The item is activated in the next frame, as by the keyboard.
    static void activateNext(ImGuiID id);
    // Opens the tree node of the id for later frames.
    static void openNode(ImGuiID id);

    ImGuiContext* context = nullptr;
    // What the frame's items put on the clipboard, and the text logged so far in a frame.
    std::string clipboard;
    std::string logged;
};

// Whether a line equals `text`, after its indentation.
bool hasLine(const std::vector<std::string>& lines, const std::string& text);
// Whether a line contains `text`.
bool hasLineWith(const std::vector<std::string>& lines, const std::string& text);

// A scripted stand-in for the dialog program: it answers with `answer` (nothing: cancelled).
// Restores the real program when it goes.
class DialogStandIn {
public:
    explicit DialogStandIn(const std::string& answer);
    ~DialogStandIn();
    DialogStandIn(const DialogStandIn&) = delete;
    DialogStandIn& operator=(const DialogStandIn&) = delete;

    // How often the dialog was shown.
    int runs() const;

    std::filesystem::path folder;
};

}  // namespace lumora_test
