/*
 * Supplies the names, descriptions and binding text shown on the controls page. The three string
 * arrays are indexed by GameInput value, so their order must follow the enum, and checked_index
 * rejects values past the end. Bindings become prompt-font glyphs. Keys go through a table by
 * scancode built once at start-up, and buttons and axes through fixed arrays of code points.
 * Anything a table lacks becomes UNKNOWN.
 */
#include "vexoinput/game_inputs.hpp"

#include <array>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "vexoui/engine/utf8.hpp"

namespace vexoinput {

namespace {

// Encodes one code point as UTF-8.
std::string glyph(char32_t code_point) {
    std::string text;
    vexoui::engine::append_utf8(text, code_point);
    return text;
}

const std::array<std::string, game_input_count> identifiers = {
    "Y_AXIS_POS", "Y_AXIS_NEG", "X_AXIS_NEG", "X_AXIS_POS", "A",           "B",          "Z",
    "L",          "R",          "START",      "C_UP",       "C_DOWN",      "C_LEFT",     "C_RIGHT",
    "DPAD_UP",    "DPAD_DOWN",  "DPAD_LEFT",  "DPAD_RIGHT", "TOGGLE_MENU", "ACCEPT_MENU", "BACK_MENU",
    "APPLY_MENU", "TAB_LEFT_MENU", "TAB_RIGHT_MENU",
};

const std::array<std::string, game_input_count> display_names = {
    "Up",          "Down",          "Left",         "Right",           "A",         "B",
    "Z",           "L",             "R",            "Start",           "C Up",      "C Down",
    "C Left",      "C Right",       "D-Pad Up",     "D-Pad Down",      "D-Pad Left", "D-Pad Right",
    "Toggle Menu", "Accept (Menu)", "Back (Menu)",  "Apply (Menu)",    "Tab Left (Menu)",
    "Tab Right (Menu)",
};

// Only the six menu inputs have descriptions; the first eighteen entries are empty.
const std::array<std::string, game_input_count> descriptions = {
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "Open or close this configuration menu from in game.",
    "In the vexo interface, performs the action for the currently highlighted item. Like pressing a button, or "
    "toggling a switch.",
    "In the vexo interface, returns to the header or backs out to a previous menu.",
    "In the vexo interface, if changes are made to a configuration that requires applying your settings, this "
    "will apply the current changes.",
    "In the vexo interface, switches the active tab to the one on the left of the current tab.",
    "In the vexo interface, switches the active tab to the one on the right of the current tab.",
};

// Nothing is hidden from the controls page yet.
const std::unordered_set<GameInput> hidden_game_inputs;

// Prompt-font glyphs of the keys that have one, by SDL scancode.
std::unordered_map<std::int32_t, std::string> make_key_prompt_texts() {
    std::unordered_map<std::int32_t, std::string> texts;
    // Scancode 4 + n maps to code point 0xFF21 + n, so scancode 6 gets 0xFF23.
    for (std::int32_t letter = 0; letter < 26; ++letter) texts[4 + letter] = glyph(0xFF21 + letter);
    for (std::int32_t digit = 0; digit < 9; ++digit) texts[30 + digit] = glyph(0xFF11 + digit);
    // Scancodes 30 to 38 take consecutive code points from 0xFF11, and 39 takes 0xFF10, the one
    // just before that run.
    texts[39] = glyph(0xFF10);
    for (std::int32_t key = 0; key < 12; ++key) {
        texts[58 + key] = glyph(0x2460 + key);
        // This second run has no glyphs and uses plain text: key 0 gives scancode 104 with "F13",
        // and key 11 gives scancode 115 with "F24".
        texts[104 + key] = "F" + std::to_string(13 + key);
    }
    const std::pair<std::int32_t, char32_t> single_glyphs[] = {
        {79, 0x23F5}, {80, 0x23F4}, {81, 0x23F7}, {82, 0x23F6}, {40, 0x242E}, {41, 0x242F},
        {42, 0x242D}, {43, 0x242B}, {44, 0x243A}, {57, 0x242C}, {70, 0x2430}, {71, 0x2431},
        {72, 0x2432}, {83, 0x2433}, {73, 0x2434}, {74, 0x2435}, {75, 0x2436}, {76, 0x2437},
        {77, 0x2438}, {78, 0x2439},
    };
    // None of these scancodes falls inside the ranges filled above, so no earlier entry is
    // overwritten.
    for (const auto& [scancode, code_point] : single_glyphs) texts[scancode] = glyph(code_point);
    // Scancodes 225 and 229 share one glyph and differ only by the L or R prefix.
    texts[225] = "L" + glyph(0x2429);
    texts[229] = "R" + glyph(0x2429);
    return texts;
}

// Built once during static initialisation and only read afterwards.
const std::unordered_map<std::int32_t, std::string> key_prompt_texts = make_key_prompt_texts();

constexpr std::array<char32_t, 21> button_glyphs = {
    0x21A7, 0x21A6, 0x21A4, 0x21A5, 0x21FA, 0x21F9, 0x21FB, 0x21BA, 0x21BB, 0x2198, 0x2199,
    0x219F, 0x21A1, 0x219E, 0x21A0, 0x21E5, 0x2276, 0x2277, 0x2278, 0x2279, 0x21E7,
};

struct AxisGlyphs {
    char32_t positive;
    char32_t negative;
};

// Indexed by the absolute axis id minus one, with one glyph for each direction.
constexpr std::array<AxisGlyphs, 6> axis_glyphs = {{
    {0x21C0, 0x21BC},
    {0x21C2, 0x21BE},
    {0x21C1, 0x21BD},
    {0x21C3, 0x21BF},
    {0x2196, 0x21DC},
    {0x2197, 0x21DD},
}};

const char* const unknown_text = "UNKNOWN";

// Throws std::out_of_range instead of reading past the three arrays.
std::size_t checked_index(GameInput input) {
    const auto index = static_cast<std::size_t>(input);
    if (index >= game_input_count) throw std::out_of_range("game input " + std::to_string(index) + " out of range");
    return index;
}

std::string key_text(std::int32_t scancode) {
    const auto found = key_prompt_texts.find(scancode);
    return found != key_prompt_texts.end() ? found->second : unknown_text;
}

std::string button_text(std::int32_t button) {
    // Valid buttons are 0 to 20; a negative or larger number gives UNKNOWN.
    if (button < 0 || static_cast<std::size_t>(button) >= button_glyphs.size()) return unknown_text;
    return glyph(button_glyphs[static_cast<std::size_t>(button)]);
}

std::string axis_text(std::int32_t axis_id) {
    if (axis_id == 0 || axis_id < -6 || axis_id > 6) return unknown_text;
    // Example: axis id -2 selects index 1 and, being negative, its negative glyph 0x21BE; ids 0
    // and anything beyond ±6 give UNKNOWN.
    const AxisGlyphs& glyphs = axis_glyphs[static_cast<std::size_t>((axis_id > 0 ? axis_id : -axis_id) - 1)];
    return glyph(axis_id > 0 ? glyphs.positive : glyphs.negative);
}

}  // namespace

const std::string& game_input_display_name(GameInput input) { return display_names[checked_index(input)]; }
const std::string& game_input_description(GameInput input) { return descriptions[checked_index(input)]; }
const std::string& game_input_identifier(GameInput input) { return identifiers[checked_index(input)]; }

// Returns false for every input while the set stays empty.
bool is_game_input_hidden(GameInput input) { return hidden_game_inputs.contains(input); }

bool can_clear_game_input(GameInput input) {
    return input != GameInput::TOGGLE_MENU && input != GameInput::ACCEPT_MENU;
}

bool is_menu_game_input(GameInput input) {
    // Relies on the menu inputs sitting together in the enum, from TOGGLE_MENU to TAB_RIGHT_MENU.
    return input >= GameInput::TOGGLE_MENU && input <= GameInput::TAB_RIGHT_MENU;
}

std::string binding_to_text(InputBinding binding) {
    switch (binding.input_type) {
        case InputType::None:
            return {};
        case InputType::Keyboard:
            return key_text(binding.input_id);
        case InputType::ControllerButton:
            return button_text(binding.input_id);
        case InputType::ControllerAxis:
            return axis_text(binding.input_id);
    }
    // Reached only for an InputType value outside the cases above.
    return unknown_text;
}

}  // namespace vexoinput
