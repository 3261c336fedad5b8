// The "Game editor" window. Each control edits its record in place and reports whether it
// changed; the caller hands the records over once the UI frame has ended.

#include "lumora/app/game_editor.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <vector>

#include <imgui.h>

#include "lumora/app/application_window.hpp"
#include "lumora/app/debugger_selection.hpp"
#include "lumora/app/emulator_configuration.hpp"
#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/app/file_dialog.hpp"
#include "lumora/app/present_queue.hpp"
#include "lumora/app/profiling_timer.hpp"
#include "lumora/app/text_conversion.hpp"
#include "lumora/app/user_configuration.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/vi.hpp"
#include "lumora/raster_shader_cache.hpp"
#include "lumora/shader_library.hpp"
#include "lumora/textures/preset_library.hpp"
#include "lumora/textures/presets.hpp"
#include "lumora/textures/texture_cache.hpp"
#include "lumora/textures/texture_manager.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {
namespace {

// The colour format the process started rendering with, noted when the Configuration tab is
// first shown; 3 is no format's value.
std::int32_t firstColorFormat = 3;

// Shown when the chosen graphics API or colour format differs from what the process is running
// with.
constexpr const char* restartNotice = "You must restart the application for this change to be applied.";

// A combo over an enumeration whose items are listed in value order; the current item is
// shown selected and takes the default focus, as the antialiasing combo's.
template <typename Enum, std::size_t N>
bool enumCombo(const char* label, Enum& value, const std::array<const char*, N>& items) {
    // The enumeration's underlying value is the item index; a value past the list shows an empty
    // preview.
    const auto current = static_cast<std::size_t>(value);
    bool changed = false;
    // Returns false without touching value while the combo is closed.
    if (!ImGui::BeginCombo(label, current < N ? items[current] : "")) return false;
    for (std::size_t item = 0; item < N; ++item) {
        const bool selected = item == current;
        if (ImGui::Selectable(items[item], selected)) {
            value = static_cast<Enum>(item);
            changed = true;
        }
        if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
    return changed;
}

// Steps of 0 hide ImGui's plus and minus buttons; six decimals are shown.
bool inputDouble(const char* label, double& value) { return ImGui::InputDouble(label, &value, 0.0, 0.0, "%.6f"); }

void sectionTitle(const char* text) {
    ImGui::NewLine();
    ImGui::Separator();
    ImGui::Text("%s", text);
    ImGui::Separator();
}

// Indexed by the Antialiasing value, so the order must match that enumeration.
constexpr std::array<const char*, 4> antialiasingNames = {"None", "MSAA 2X", "MSAA 4X", "MSAA 8X"};

// Disabled without a device or without sample-location support; when open it lists only the modes
// whose sample count both the colour and depth formats support, so the current mode can be shown
// as the preview yet be missing from the list.
bool antialiasingCombo(const GameEditorTargets& targets) {
    UserConfiguration& config = *targets.userConfig;
    const bool usable = targets.device != nullptr && targets.device->getCapabilities().sampleLocations;
    // Clamped to 0..3 so the preview never reads past the four names.
    const int current = std::clamp(static_cast<int>(config.antialiasing), 0, 3);
    bool changed = false;
    ImGui::BeginDisabled(!usable);
    if (ImGui::BeginCombo("Antialiasing", antialiasingNames[current])) {
        // The HDR flag picks which colour format antialiasingSupported checks.
        const bool usesHDR = targets.shaderLibrary != nullptr && targets.shaderLibrary->usesHDR != 0;
        for (int item = 0; item < 4; ++item) {
            if (targets.device == nullptr ||
                !antialiasingSupported(*targets.device, usesHDR, static_cast<std::uint32_t>(item))) {
                continue;
            }
            const bool selected = item == current;
            if (ImGui::Selectable(antialiasingNames[item], selected)) {
                config.antialiasing = static_cast<UserConfiguration::Antialiasing>(item);
                changed = true;
            }
            if (selected) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
    return changed;
}

// The four change flags are overwritten on every call, so they describe only this frame's edits;
// resolution and aspect-ratio edits also set discardFramebuffers.
void configurationTab(const GameEditorTargets& targets, GameEditorChanges& changes) {
    UserConfiguration& user = *targets.userConfig;
    EmulatorConfiguration& emulator = *targets.emulatorConfig;
    EnhancementConfiguration& enhancement = *targets.enhancementConfig;
    // The namespace-scope variable keeps the first value across calls, so later edits compare
    // against it rather than against themselves.
    if (firstColorFormat == 3) firstColorFormat = static_cast<std::int32_t>(user.internalColorFormat);

    bool userChanged = false;
    bool discard = false;
    sectionTitle("User Configuration (persistent)");
    // Item lists follow the enumerations' value order, as enumCombo needs.
    userChanged |= enumCombo("Graphics API", user.graphicsAPI, std::array{"D3D12", "Vulkan", "Metal", "Automatic"});
    // The notice appears once the resolved choice differs from targets.graphicsAPI, the API the
    // process is running.
    if (UserConfiguration::isGraphicsAPISupported(user.graphicsAPI) &&
        static_cast<std::uint32_t>(UserConfiguration::resolveGraphicsAPI(user.graphicsAPI)) != targets.graphicsAPI) {
        ImGui::Text("%s", restartNotice);
    }
    if (!UserConfiguration::isGraphicsAPISupported(user.graphicsAPI)) {
        ImGui::Text("This API is not available on this platform!");
    }
    bool resolution =
        enumCombo("Resolution Mode", user.resolution, std::array{"Original", "Window Integer Scale", "Manual"});
    if (user.resolution == UserConfiguration::Resolution::Manual) {
        resolution |= inputDouble("Resolution Multiplier", user.resolutionMultiplier);
    }
    userChanged |= resolution;
    discard |= resolution;
    // Step 1, fast step 100; the value is not clamped here.
    userChanged |= ImGui::InputInt("Downsample Multiplier", &user.downsampleMultiplier, 1, 100);
    userChanged |= antialiasingCombo(targets);
    userChanged |= enumCombo("Filtering", user.filtering, std::array{"Nearest", "Linear", "Pixel Scaling"});
    bool aspect = enumCombo("Aspect Ratio Mode", user.aspectRatio, std::array{"Original", "Expand", "Manual"});
    if (user.aspectRatio == UserConfiguration::AspectRatio::Manual)
        aspect |= inputDouble("Aspect Ratio", user.aspectTarget);
    userChanged |= aspect;
    discard |= aspect;
    userChanged |=
        enumCombo("Extended GBI Aspect Ratio Mode", user.extAspectRatio, std::array{"Original", "Expand", "Manual"});
    if (user.extAspectRatio == UserConfiguration::AspectRatio::Manual) {
        userChanged |= inputDouble("Extended GBI Aspect Ratio", user.extAspectTarget);
    }
    userChanged |= enumCombo("Upscale 2D Mode", user.upscale2D, std::array{"Original", "Scaled Only", "All"});
    userChanged |= enumCombo("Refresh Rate Mode", user.refreshRate, std::array{"Original", "Display", "Manual"});
    if (user.refreshRate == UserConfiguration::RefreshRate::Manual) {
        userChanged |= ImGui::InputInt("Refresh Rate Target", &user.refreshRateTarget, 1, 100);
    }
    userChanged |= enumCombo("Color Format", user.internalColorFormat, std::array{"Standard", "High", "Automatic"});
    // Compared against the format noted on the first call, so returning to that format hides the
    // notice.
    if (static_cast<std::int32_t>(user.internalColorFormat) != firstColorFormat) ImGui::Text("%s", restartNotice);
    // Besides marking the user record, the choice is written straight to the shader library: any
    // mode other than Disabled sets usesHardwareResolve.
    if (enumCombo("Hardware Resolve", user.hardwareResolve, std::array{"Disabled", "Enabled", "Automatic"})) {
        userChanged = true;
        if (targets.shaderLibrary != nullptr) {
            targets.shaderLibrary->usesHardwareResolve =
                user.hardwareResolve != UserConfiguration::HardwareResolve::Disabled;
        }
    }
    userChanged |= ImGui::Checkbox("Three-Point Filtering", &user.threePointFiltering);
    userChanged |= ImGui::Checkbox("High Performance State", &user.idleWorkActive);

    bool emulatorChanged = false;
    sectionTitle("Emulator Configuration (not persistent)");
    ImGui::Text("Dither");
    ImGui::Indent();
    emulatorChanged |= ImGui::Checkbox("Post Blend Noise", &emulator.postBlendNoise);
    emulatorChanged |= ImGui::Checkbox("Post Blend Noise Negative", &emulator.postBlendNoiseNegative);
    ImGui::Unindent();
    ImGui::Text("Framebuffer");
    ImGui::Indent();
    emulatorChanged |= ImGui::Checkbox("Render to RAM", &emulator.renderToRAM);
    emulatorChanged |= ImGui::Checkbox("Copy with GPU", &emulator.copyWithGPU);
    ImGui::Unindent();

    // The display-list side reads the unmarked switches from the record itself; they reach
    // the shared copy with the next marked change.
    bool enhancementChanged = false;
    sectionTitle("Enhancement Configuration (not persistent)");
    ImGui::Text("Framebuffer");
    ImGui::Indent();
    ImGui::Checkbox("Reinterpretation Fix ULS", &enhancement.reinterpretationFixULS);
    ImGui::Unindent();
    ImGui::Text("Presentation");
    ImGui::Indent();
    enhancementChanged |= enumCombo("Mode##Presentation", enhancement.presentationMode,
                                    std::array{"Console", "Skip Buffering", "Present Early"});
    enhancementChanged |= ImGui::Checkbox("Remove Black Borders", &enhancement.removeBlackBorders);
    ImGui::Unindent();
    ImGui::Text("Rect");
    ImGui::Indent();
    enhancementChanged |= ImGui::Checkbox("Fix LR with Scissor", &enhancement.fixRectLR);
    ImGui::Unindent();
    ImGui::Text("F3DEX");
    ImGui::Indent();
    ImGui::Checkbox("Force Branch", &enhancement.forceBranch);
    ImGui::Unindent();
    ImGui::Text("S2DEX");
    ImGui::Indent();
    ImGui::Checkbox("Fix Bilerp Mismatch", &enhancement.fixBilerpMismatch);
    ImGui::Checkbox("Framebuffer Fast Path", &enhancement.framebufferFastPath);
    ImGui::Unindent();
    ImGui::Text("Textures");
    ImGui::Indent();
    enhancementChanged |= ImGui::Checkbox("Scale LOD", &enhancement.scaleLOD);
    ImGui::Unindent();

    changes.userConfig = userChanged;
    changes.discardFramebuffers = discard;
    changes.emulatorConfig = emulatorChanged;
    changes.enhancementConfig = enhancementChanged;
}

// Dialogs asked again and again until one is cancelled; the answers in the order given.
template <typename Ask>
std::vector<ReplacementDirectory> collectUntilCancelled(Ask ask) {
    // Picks A, then B, then a cancel give {A, B}; a first cancel gives an empty list. Each entry's
    // second member is an empty string.
    std::vector<ReplacementDirectory> chosen;
    for (std::filesystem::path path = ask(); !path.empty(); path = ask()) chosen.push_back({path, std::string()});
    return chosen;
}

// A copy of the cache's replacement settings, so the tab can be drawn without holding the cache's
// lock.
struct PackState {
    std::vector<std::filesystem::path> directories;
    bool editable = false;
    ReplacementShift defaultShift = ReplacementShift::None;
    ReplacementOperation defaultOperation = ReplacementOperation::Stream;
};

// Copied under the cache's lock, so that the cache's own operations can take it again.
PackState readPacks(TextureCache& cache) {
    PackState state;
    const std::lock_guard lock(cache.textureMapMutex);
    const ReplacementMap& packs = cache.textureMap.replacementMap;
    for (const ReplacementDirectory& directory : packs.replacementDirectories) {
        state.directories.push_back(directory.dirOrZipPath);
    }
    // Editable needs an editable database and at least one loaded directory.
    state.editable = packs.databaseEditable && !packs.replacementDirectories.empty();
    state.defaultShift = packs.replacementDatabase.configuration.defaultShift;
    state.defaultOperation = packs.replacementDatabase.configuration.defaultOperation;
    return state;
}

// Shows the loaded replacement paths and their default settings, then buttons that load, save,
// unload or dump through the texture cache; of the first four buttons only one acts per frame, in
// the order checked.
void texturesTab(const GameEditorTargets& targets) {
    TextureCache& cache = *targets.textureCache;
    const std::vector<FileFilter> packFilter = {FileFilter("LMZ Files", "lmz")};
    PackState packs = readPacks(cache);
    for (const std::filesystem::path& directory : packs.directories) {
        const std::u8string text = directory.u8string();
        // The path's UTF-8 bytes are handed to ImGui, which takes UTF-8 text.
        ImGui::Text("Texture replacement path: %s", reinterpret_cast<const char*>(text.c_str()));
    }
    const bool loaded = !packs.directories.empty();
    if (loaded) {
        ImGui::BeginDisabled(!packs.editable);
        // Stored values above the combo's range show as its last item: a shift past 1 shows Half,
        // an operation past 2 shows Stall.
        int shift = std::min(static_cast<int>(packs.defaultShift), 1);
        static const char* const shifts[] = {"None", "Half"};
        if (ImGui::Combo("Default Shift", &shift, shifts, 2)) {
            cache.setReplacementDefaultShift(static_cast<ReplacementShift>(shift));
        }
        int operation = std::min(static_cast<int>(packs.defaultOperation), 2);
        static const char* const operations[] = {"Preload", "Stream", "Stall"};
        if (ImGui::Combo("Default Operation", &operation, operations, 3)) {
            cache.setReplacementDefaultOperation(static_cast<ReplacementOperation>(operation));
            // Re-read so the warning below matches the operation just set, within this frame.
            packs = readPacks(cache);
        }
        if (packs.defaultOperation != ReplacementOperation::Stream) {
            ImGui::Text("Operation modes other than 'Stream' are not good for performance.");
            ImGui::Text("Only set this if you know what you're doing!");
        }
        ImGui::EndDisabled();
        if (!packs.editable)
            ImGui::Text("Properties can only be edited when loading a texture pack as a single directory.");
    }
    // A negative height leaves 64 pixels below the empty child for the button rows.
    ImGui::BeginChild("##textureReplacements", ImVec2(0.0f, -64.0f));
    ImGui::EndChild();

    const bool dumping = targets.textureDumpFolder != nullptr && !targets.textureDumpFolder->empty();
    const bool loadPack = ImGui::Button("Load pack");
    ImGui::SameLine();
    const bool loadDirectory = ImGui::Button("Load directory");
    ImGui::SameLine();
    const bool saveDirectory = ImGui::Button("Save directory");
    ImGui::SameLine();
    const bool toggleDump = ImGui::Button(dumping ? "Stop dumping textures" : "Start dumping textures");
    if (loadPack) {
        const std::filesystem::path path = FileDialog::getOpenFilename(packFilter);
        // A cancelled dialog gives an empty path and loads nothing.
        if (!path.empty()) cache.loadReplacementDirectory({path, std::string()});
    } else if (loadDirectory) {
        const std::filesystem::path path = FileDialog::getDirectoryPath();
        if (!path.empty()) cache.loadReplacementDirectory({path, std::string()});
    } else if (saveDirectory) {
        cache.saveReplacementDatabase();
    } else if (toggleDump && targets.textureDumpFolder != nullptr) {
        if (dumping) {
            targets.textureDumpFolder->clear();
        } else {
            *targets.textureDumpFolder = FileDialog::getDirectoryPath();
            // Starting also clears the texture manager's dumped hashes when there is a manager.
            if (targets.textureManager != nullptr) targets.textureManager->clearDumpedHashes();
        }
    }
    if (packs.editable) {
        ImGui::SameLine();
        if (ImGui::Button("Remove unused entries")) cache.removeUnusedEntriesFromDatabase();
    }
    if (loaded) {
        ImGui::SameLine();
        if (ImGui::Button("Unload textures")) cache.clearReplacementDirectories();
    }
    // Asks for packs again and again until a cancel, then loads all of them in one call.
    if (ImGui::Button("Load packs")) {
        const auto chosen = collectUntilCancelled([&] { return FileDialog::getOpenFilename(packFilter); });
        if (!chosen.empty()) cache.loadReplacementDirectories(chosen);
    }
    ImGui::SameLine();
    if (ImGui::Button("Load directories")) {
        const auto chosen = collectUntilCancelled([] { return FileDialog::getDirectoryPath(); });
        if (!chosen.empty()) cache.loadReplacementDirectories(chosen);
    }
}

// Shows nothing unless all five targets exist; the debugger reports through key and createMod
// whether a preset should be made for a draw call, and the preset editor is then prompted with
// that key.
void debuggerTab(const GameEditorTargets& targets) {
    if (targets.debugger == nullptr || targets.vi == nullptr || targets.workload == nullptr ||
        targets.framebufferManager == nullptr || targets.textureCache == nullptr) {
        return;
    }
    DrawCallKey key;
    bool createMod = false;
    targets.debugger->draw(*targets.vi, *targets.workload, *targets.framebufferManager, *targets.textureCache, key,
                           createMod);
    if (createMod && targets.presetEditor != nullptr) targets.presetEditor->promptCreateDrawCallPreset(key);
}

// A plotted timer with its legend label and printf format for the average; a null timer is left
// out of the plot, the legend and the averages.
struct PlottedTimer {
    const char* label;
    const char* averageFormat;
    const ProfilingTimer* timer;
};

// The frame-time plot's height, and the timer hidden until the user shows it.
constexpr float frametimesHeight = 300.0f;
// Index 7 in renderTab's list is "Update Screen (API)".
constexpr std::size_t initiallyHiddenTimer = 7;

// Whether the timer's line is drawn: a legend switch kept in the window's own storage.
bool* lineShown(std::size_t timer, const char* label) {
    // The switch is keyed by the label in the current window's storage and starts true except for
    // the initially hidden timer; the returned pointer is read or handed to a checkbox at once.
    return ImGui::GetStateStorage()->GetBoolRef(ImGui::GetID((std::string("Frametimes##") + label).c_str()),
                                                timer != initiallyHiddenTimer);
}

// Hues step by a tenth, giving each of the ten timers its own colour.
ImU32 lineColor(std::size_t timer) { return ImColor::HSV(static_cast<float>(timer) / 10.0f, 0.75f, 0.95f); }

// The ten histories in one plot, oldest entry first. ImGui's plot draws one line per widget:
// the first draws the frame and each further one is drawn over it on a clear background, all
// on one scale that fits the shown lines (0 to 20 ms until one has a value). Below, the
// legend's switches show and hide the lines. Returns whether the plot is in view.
bool frametimesPlot(const std::array<PlottedTimer, 10>& timers) {
    // Hidden and null timers leave empty vectors, which the drawing loop skips.
    std::array<std::vector<float>, 10> lines;
    float top = 0.0f;
    for (std::size_t t = 0; t < timers.size(); ++t) {
        if (timers[t].timer == nullptr || !*lineShown(t, timers[t].label)) continue;
        lines[t] = historyOldestFirst(*timers[t].timer);
        for (float value : lines[t]) top = std::max(top, value);
    }
    const float scaleMax = top > 0.0f ? top : 20.0f;
    ImGui::Text("ms");
    const ImVec2 origin = ImGui::GetCursorPos();
    const ImVec2 size(ImGui::GetContentRegionAvail().x, frametimesHeight);
    ImGui::PlotLines("##Frametimes", nullptr, 0, 0, "Frametimes", 0.0f, scaleMax, size);
    const bool visible = ImGui::IsItemVisible();
    const ImVec2 end = ImGui::GetCursorPos();
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    for (std::size_t t = 0; t < timers.size(); ++t) {
        if (lines[t].empty()) continue;
        // Each overlay is placed back at the frame's origin with the same size, so all lines share
        // one rectangle.
        ImGui::SetCursorPos(origin);
        ImGui::PushStyleColor(ImGuiCol_PlotLines, lineColor(t));
        ImGui::PlotLines((std::string("##") + timers[t].label).c_str(), lines[t].data(),
                         static_cast<int>(lines[t].size()), 0, nullptr, 0.0f, scaleMax, size);
        ImGui::PopStyleColor();
    }
    ImGui::PopStyleColor();
    // Returns the cursor to just below the frame for the legend.
    ImGui::SetCursorPos(end);
    for (std::size_t t = 0; t < timers.size(); ++t) {
        if (timers[t].timer == nullptr) continue;
        ImGui::PushStyleColor(ImGuiCol_Text, lineColor(t));
        // A toggled switch changes the plot from the next frame on, since the lines were gathered
        // before the legend.
        ImGui::Checkbox(timers[t].label, lineShown(t, timers[t].label));
        ImGui::PopStyleColor();
        ImGui::SameLine();
    }
    ImGui::NewLine();
    return visible;
}

// Plots the ten timers and, while the plot is in view, lists their averages and the texture pool
// figures; below come the shader count, the ubershader switches, the API and the device's
// capabilities.
void renderTab(const GameEditorTargets& targets) {
    const WorkloadQueue* workloads = targets.workloadQueue;
    const std::array<PlottedTimer, 10> timers = {{
        {"Present", "Average Present (OS): %fms (%.1f FPS)\n",
         targets.presentQueue != nullptr ? &targets.presentQueue->presentTimer : nullptr},
        {"Renderer (CPU)", "Average Renderer (CPU): %fms (%.1f FPS)\n", workloads ? &workloads->recordTimer : nullptr},
        {"Renderer (GPU)", "Average Renderer (GPU): %fms (%.1f FPS)\n", workloads ? &workloads->gpuTimer : nullptr},
        {"Matching", "Average Matching (CPU): %fms (%.1f FPS)\n", workloads ? &workloads->matchingTimer : nullptr},
        {"Workload", "Average Workload: %fms (%.1f FPS)\n", workloads ? &workloads->workloadTimer : nullptr},
        {"Display List (API)", "Average Display List (API): %fms (%.1f FPS)\n", targets.displayListAPITimer},
        {"Display List (CPU)", "Average Display List (CPU): %fms (%.1f FPS)\n", targets.displayListCPUTimer},
        {"Update Screen (API)", "Average Update Screen (API): %fms (%.1f FPS)\n", targets.screenUpdateAPITimer},
        {"Update Screen (VI Changed)", "Average Update Screen (VI Changed): %fms (%.1f FPS)\n",
         targets.screenUpdateVIChangedTimer},
        {"Update Screen (CPU)", "Average Update Screen (CPU): %fms (%.1f FPS)\n", targets.screenUpdateCPUTimer},
    }};
    const bool shown = frametimesPlot(timers);
    if (shown) {
        for (const PlottedTimer& plotted : timers) {
            if (plotted.timer == nullptr) continue;
            const double average = plotted.timer->average();
            // FPS is 1000 / average ms: 16.667 ms gives 60.0; an average of 0 prints 0 FPS instead
            // of dividing.
            ImGui::Text(plotted.averageFormat, average, average > 0.0 ? 1000.0 / average : 0.0);
        }
        ImGui::NewLine();
        if (targets.textureCache != nullptr) {
            std::uint64_t used = 0, cached = 0, limit = 0;
            targets.textureCache->getReplacementStats(used, cached, limit);
            // Bytes divided by 1048576; the limit's %1.f format prints it with no decimals.
            constexpr double mebibyte = 1048576.0;
            ImGui::Text("Texture Pool Used: %.1f MB\n", static_cast<double>(used) / mebibyte);
            ImGui::Text("Texture Pool Cached: %.1f MB\n", static_cast<double>(cached) / mebibyte);
            ImGui::Text("Texture Pool Limit: %1.f MB\n", static_cast<double>(limit) / mebibyte);
            ImGui::Text("Average Texture Stream: %fms\n",
                        static_cast<double>(targets.textureCache->averageStreamLoadTime()) / 1000.0);
        }
    }
    ImGui::NewLine();
    ImGui::Text("Specialized Shaders: %u",
                targets.rasterShaderCache != nullptr ? targets.rasterShaderCache->shaderCount() : 0u);
    ImGui::NewLine();
    if (targets.workloadQueue != nullptr) {
        for (auto [label, flag] : {std::pair{"Ubershaders Only", &targets.workloadQueue->ubershadersOnly},
                                   std::pair{"Ubershaders Visible", &targets.workloadQueue->ubershadersVisible}}) {
            // The atomic is copied into a local for the checkbox, and the local is stored back
            // every frame.
            bool value = flag->load();
            ImGui::Checkbox(label, &value);
            flag->exchange(value);
        }
    }
    ImGui::NewLine();
    static const char* const apiNames[] = {"Graphics API: D3D12", "Graphics API: Vulkan", "Graphics API: Metal"};
    // Values 0 to 2 index the names; any other value prints Unknown.
    ImGui::Text("%s", targets.graphicsAPI < 3 ? apiNames[targets.graphicsAPI] : "Graphics API: Unknown");
    ImGui::Text("Display Refresh Rate (OS): %d\n",
                targets.window != nullptr ? static_cast<int>(targets.window->refreshRate()) : 0);
    if (targets.device == nullptr) return;
    const tessel::RenderDeviceCapabilities& caps = targets.device->getCapabilities();
    // The swap chain's rate is queried only with the display-timing capability.
    if (caps.displayTiming && targets.swapChain != nullptr) {
        ImGui::Text("Display Refresh Rate (RHI): %d\n", static_cast<int>(targets.swapChain->getRefreshRate()));
    }
    const tessel::RenderDeviceDescription& description = targets.device->getDescription();
    ImGui::Text("Vendor ID: 0x%08x", description.vendorId);
    // Cast to unsigned long long to match %llx.
    ImGui::Text("Driver Version: 0x%016llx", static_cast<unsigned long long>(description.driverVersion));
    ImGui::Text("Raytracing: %d", caps.raytracing ? 1 : 0);
    ImGui::Text("Raytracing State Update: %d", caps.raytracingStateUpdate ? 1 : 0);
    ImGui::Text("Sample Locations: %d", caps.sampleLocations ? 1 : 0);
    ImGui::Text("Descriptor Indexing: %d", caps.descriptorIndexing ? 1 : 0);
    ImGui::Text("Scalar Block Layout: %d", caps.scalarBlockLayout ? 1 : 0);
    ImGui::Text("Sampler Mirror Clamp To Edge: %d", caps.samplerMirrorClampToEdge ? 1 : 0);
    ImGui::Text("Present Wait: %d", caps.presentWait ? 1 : 0);
    ImGui::Text("Display Timing: %d", caps.displayTiming ? 1 : 0);
    ImGui::Text("Prefer HDR: %d", caps.preferHDR ? 1 : 0);
}

}  // namespace

// The timer keeps a ring and historyIndex is read as its oldest slot: with four values and index 2
// the order is values 2, 3, 0, 1. An empty history gives an empty vector.
std::vector<float> historyOldestFirst(const ProfilingTimer& timer) {
    const std::vector<double>& values = timer.values();
    std::vector<float> points;
    points.reserve(values.size());
    for (std::size_t k = 0; k < values.size(); ++k) {
        points.push_back(static_cast<float>(values[(timer.historyIndex() + k) % values.size()]));
    }
    return points;
}

// Maps a mouse position in the window to a point on the game view: the image, sized by the
// resolution scale and downsample, is fitted inside the window keeping its shape and centred, and
// the mouse is mapped from that box into the view rectangle.
std::optional<std::array<float, 2>> pickedImagePoint(const PickGeometry& geometry, float mouseX, float mouseY) {
    const float viewWidth = static_cast<float>(geometry.viewRectangle[0]);
    const float viewHeight = static_cast<float>(geometry.viewRectangle[1]);
    // With borders kept the source is a 320 by 240 frame; with borders removed it is the view
    // rectangle itself.
    const float sourceWidth = geometry.removeBlackBorders ? viewWidth : 320.0f;
    const float sourceHeight = geometry.removeBlackBorders ? viewHeight : 240.0f;
    const auto downsample = static_cast<float>(geometry.downsampleMultiplier);
    const float sx = geometry.resolutionScale[0];
    const float sy = geometry.resolutionScale[1];
    const float imageWidth = sx * sourceWidth / downsample;
    const float imageHeight = sy * sourceHeight / downsample;
    const auto windowWidth = static_cast<float>(geometry.windowWidth);
    const auto windowHeight = static_cast<float>(geometry.windowHeight);
    // Any non-positive or NaN size returns nullopt, as does a non-positive sy, which divides
    // below.
    if (!(imageWidth > 0.0f && imageHeight > 0.0f && windowWidth > 0.0f && windowHeight > 0.0f && sy > 0.0f &&
          viewWidth > 0.0f && viewHeight > 0.0f)) {
        return std::nullopt;
    }
    // A relatively wider window fits the image to its height, otherwise to its width.
    const float fit =
        imageWidth / imageHeight < windowWidth / windowHeight ? windowHeight / imageHeight : windowWidth / imageWidth;
    const float w = fit * imageWidth;
    const float h = fit * imageHeight;
    const float x = windowWidth / 2.0f - w / 2.0f;
    const float y = windowHeight / 2.0f - h / 2.0f;
    // Worked case: view 320x240, borders kept, scale 2 and 2, downsample 1 and a 1280x720 window
    // give a 640x480 image, fit 1.5 and a 960x720 box at x 160; the centre (640, 360) maps to
    // (160, 120). The sx/sy factor corrects x when the scales differ.
    const float px = ((mouseX - (x + w / 2.0f)) / (w / 2.0f) * (sx / sy) + 1.0f) * viewWidth / 2.0f;
    const float py = ((mouseY - (y + h / 2.0f)) / (h / 2.0f) + 1.0f) * viewHeight / 2.0f;
    return std::array<float, 2>{px, py};
}

// A mode is supported only if its sample count bit is in both the colour format's and the depth
// format's masks; the colour format follows usesHDR.
bool antialiasingSupported(const tessel::RenderDevice& device, bool usesHDR, std::uint32_t antialiasing) {
    const std::uint32_t count =
        UserConfiguration::msaaSampleCountFor(static_cast<UserConfiguration::Antialiasing>(antialiasing));
    const tessel::RenderSampleCounts supported =
        device.getSampleCountsSupported(RenderTarget::colorBufferFormat(usesHDR ? 1 : 0)) &
        device.getSampleCountsSupported(RenderTarget::depthBufferFormat());
    return (supported & count) != 0;
}

// Draws the window's four tabs, the Textures tab only with a texture cache; selectDebugger forces
// the Debugger tab to the front. The change flags stay as default-constructed when the
// Configuration tab is not drawn.
GameEditorChanges drawGameEditor(const GameEditorTargets& targets, bool selectDebugger) {
    GameEditorChanges changes;
    if (ImGui::Begin("Game editor")) {
        if (ImGui::BeginTabBar("##tabs")) {
            if (ImGui::BeginTabItem("Configuration")) {
                configurationTab(targets, changes);
                ImGui::EndTabItem();
            }
            if (targets.textureCache != nullptr && ImGui::BeginTabItem("Textures")) {
                texturesTab(targets);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Debugger", nullptr, selectDebugger ? ImGuiTabItemFlags_SetSelected : 0)) {
                debuggerTab(targets);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Render")) {
                renderTab(targets);
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
    }
    // Called whatever Begin returned, as ImGui requires.
    ImGui::End();
    return changes;
}

}  // namespace Lumora
