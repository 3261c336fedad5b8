// Installing dropped files.

#include "vexoui/dropped_files.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include "vexo/lifecycle.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/mods/mod_installation.hpp"
#include "vexo/version.hpp"
#include "vexoui/config/modal.hpp"
#include "vexoui/overwrite_mods.hpp"
#include "vexoui/prompt.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/modal.hpp"

namespace vexoui {

namespace {

// Pairs the installed mod's name and version with the incoming entry's, so that one prompt line
// can show both sides of an overwrite.
struct OverwriteRecord {
    std::string old_name;
    std::string new_name;
    vexo::Version old_version;
    vexo::Version new_version;
};

// Puts a single newline between each pair of lines and none at the end. An empty vector gives an
// empty string, and one line comes back unchanged.
std::string joined_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += "\n";
        text += lines[i];
    }
    return text;
}

// Looks up the installed mod by the id parsed from the dropped file's name. If the id is empty or
// no details come back, the old side falls back to "?" and version 0.0.0 with an empty suffix, so
// the entry is still listed.
OverwriteRecord overwrite_record(const vexo::mods::ModInstallEntry& entry) {
    const std::string id = vexo::mods::get_mod_id_from_filename(entry.mod_file.filename());
    if (!id.empty()) {
        if (const std::optional<vexo::mods::ModDetails> old = vexo::mods::get_details_for_mod(id)) {
            return {old->display_name, entry.display_name, old->version, entry.version};
        }
    }
    return {"?", entry.display_name, vexo::Version{0, 0, 0, ""}, entry.version};
}

// With old name A and new name B the line reads "A (old) -> B (new)". When the names match, the
// name appears once and only the versions get the arrow: "A (old -> new)".
std::string overwrite_line(const OverwriteRecord& record) {
    if (record.old_name != record.new_name) {
        return record.old_name + " (" + record.old_version.to_string() + ") -> " + record.new_name + " (" +
               record.new_version.to_string() + ")";
    }
    return record.old_name + " (" + record.old_version.to_string() + " -> " + record.new_version.to_string() + ")";
}

}  // namespace

// Does nothing once the game has started or before the config modal exists. Otherwise it switches
// the modal to its mods tab and shows a wait prompt while installation runs. It then reports the
// errors, finishes at once, or asks before overwriting.
void drop_files(const std::vector<std::string>& paths) {
    if (vexo::game_started() || !config::modal_initialized()) return;

    // The modal's tree is the present thread's too: changed only under the UI lock with its
    // context open, as the frame does.
    config::with_modal_context([](TabbedModal& modal) {
        modal.set_selected_tab("mods");
        hide_all_contexts();
        modal.open();
    });
    // start_mod_installation runs on this thread, so the wait prompt stays up for the whole call
    // and is hidden right after it.
    open_message_prompt("Installing Mods", "Please Wait");

    std::vector<std::filesystem::path> files;
    files.reserve(paths.size());
    for (const std::string& path : paths) files.emplace_back(path);
    vexo::mods::ModInstallation installation;
    vexo::mods::start_mod_installation(files, installation);
    hide_prompt();

    std::vector<std::string> discarded;
    // Every error message goes into one OK prompt, one message per line, and the installation is
    // cancelled instead of finished.
    if (!installation.errors.empty()) {
        // One bad file discards the whole batch.
        open_one_button_prompt("Error Installing Mods", joined_lines(installation.errors), "OK", {},
                               ButtonStyle::Tertiary);
        vexo::mods::cancel_mod_installation(installation, discarded);
        return;
    }

    // Only entries that replace an existing mod add a line. If none do, the installation is
    // finished without asking.
    std::vector<std::string> lines;
    for (const vexo::mods::ModInstallEntry& entry : installation.entries) {
        if (entry.replaces_existing) lines.push_back(overwrite_line(overwrite_record(entry)));
    }
    if (lines.empty()) {
        vexo::mods::finish_mod_installation(installation, discarded);
        // The open context is closed around the mod-list rebuild and reopened afterwards, if there
        // was one. This returns the user to the screen they were on.
        const ContextId previous = close_current_context_if_open();
        request_mod_list_rebuild(true);
        if (!previous.is_none()) previous.open();
        return;
    }
    // When there are overwrites, the installation is left pending here. The overwrite and cancel
    // actions built from it are run later, by whichever prompt button is pressed.
    OverwriteModsActions actions = make_overwrite_mods_actions(installation);
    open_two_button_prompt("Overwrite Mods?", joined_lines(lines), "Overwrite", "Cancel", std::move(actions.overwrite),
                           std::move(actions.cancel), ButtonStyle::Success, ButtonStyle::Danger, true);
}

}  // namespace vexoui
