/*
 * Tests the built-in default bindings per device kind and game input, the setters that replace
 * them, and the rule that the tables become fixed once read. Every case runs in a fresh process,
 * so setters are called before any read. The first get_default_mapping call, of any kind or input,
 * fixes the keyboard and controller tables together. After that, both setters throw
 * std::runtime_error and the stored lists stay as they were.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "vexoinput/default_mappings.hpp"

// CTest runs each case in a process of its own, so every case starts with open defaults.
namespace {

using vexoinput::DeviceKind;
using vexoinput::GameInput;
using vexoinput::InputBinding;
using vexoinput::InputType;

using Bindings = std::vector<InputBinding>;

const InputBinding key_w{InputType::Keyboard, 26};
const InputBinding key_p{InputType::Keyboard, 19};

TEST(DefaultMappings, BuiltInDefaults) {
    struct Row {
        DeviceKind kind;
        GameInput input;
        Bindings bindings;
    };
    // Controller axis ids are signed, with the sign picking the direction, and some inputs default
    // to an axis and a button together.
    const Row rows[] = {
        {DeviceKind::Keyboard, GameInput::Y_AXIS_POS, {key_w}},
        {DeviceKind::Keyboard, GameInput::B, {{InputType::Keyboard, 225}}},
        {DeviceKind::Keyboard, GameInput::START, {{InputType::Keyboard, 40}}},
        {DeviceKind::Keyboard, GameInput::ACCEPT_MENU, {{InputType::Keyboard, 40}}},
        {DeviceKind::Keyboard, GameInput::BACK_MENU, {{InputType::Keyboard, 106}}},
        {DeviceKind::Keyboard, GameInput::TAB_RIGHT_MENU, {{InputType::Keyboard, 108}}},
        {DeviceKind::Controller, GameInput::Y_AXIS_POS, {{InputType::ControllerAxis, -2}}},
        {DeviceKind::Controller, GameInput::R, {{InputType::ControllerAxis, 6}}},
        {DeviceKind::Controller, GameInput::C_UP, {{InputType::ControllerAxis, -4}, {InputType::ControllerButton, 8}}},
        {DeviceKind::Controller, GameInput::C_RIGHT, {{InputType::ControllerAxis, 3}, {InputType::ControllerButton, 1}}},
        {DeviceKind::Controller, GameInput::TOGGLE_MENU, {{InputType::ControllerButton, 4}}},
        {DeviceKind::Controller, GameInput::APPLY_MENU,
         {{InputType::ControllerButton, 3}, {InputType::ControllerButton, 6}}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(vexoinput::get_default_mapping(row.kind, row.input), row.bindings)
            << static_cast<int>(row.kind) << " " << static_cast<int>(row.input);
    }
    // Every one of the first 24 keyboard inputs has exactly one default binding.
    for (int input = 0; input < 24; ++input) {
        EXPECT_EQ(vexoinput::get_default_mapping(DeviceKind::Keyboard, static_cast<GameInput>(input)).size(), 1u);
    }
}

TEST(DefaultMappings, OtherKindsAndInputsReadEmpty) {
    // An unlisted kind and GameInput::COUNT read as empty lists rather than failing.
    EXPECT_TRUE(vexoinput::get_default_mapping(static_cast<DeviceKind>(2), GameInput::A).empty());
    EXPECT_TRUE(vexoinput::get_default_mapping(DeviceKind::Keyboard, GameInput::COUNT).empty());
}

TEST(DefaultMappings, SettersReplaceWholeListsOfOneKindOnly) {
    const Bindings three = {key_p, {InputType::Keyboard, 5}, {InputType::Keyboard, 6}};
    vexoinput::set_default_keyboard_mapping(GameInput::A, {key_w});
    // The second call replaces the first list whole, leaving three bindings, not four.
    vexoinput::set_default_keyboard_mapping(GameInput::A, three);
    // An empty list clears the controller default for C_UP, while the keyboard's C_UP keeps its
    // own.
    vexoinput::set_default_controller_mapping(GameInput::C_UP, {});
    EXPECT_EQ(vexoinput::get_default_mapping(DeviceKind::Keyboard, GameInput::A), three);
    EXPECT_EQ(vexoinput::get_default_mapping(DeviceKind::Controller, GameInput::A),
              (Bindings{{InputType::ControllerButton, 0}}));
    EXPECT_TRUE(vexoinput::get_default_mapping(DeviceKind::Controller, GameInput::C_UP).empty());
    EXPECT_EQ(vexoinput::get_default_mapping(DeviceKind::Keyboard, GameInput::C_UP),
              (Bindings{{InputType::Keyboard, 82}}));
}

TEST(DefaultMappings, AnyReadFixesBothTables) {
    vexoinput::set_default_keyboard_mapping(GameInput::A, {key_p});
    // Even a read of an unlisted kind and of COUNT fixes both tables.
    vexoinput::get_default_mapping(static_cast<DeviceKind>(7), GameInput::COUNT);
    EXPECT_THROW(vexoinput::set_default_keyboard_mapping(GameInput::A, {key_w}), std::runtime_error);
    try {
        vexoinput::set_default_controller_mapping(GameInput::B, {});
        ADD_FAILURE() << "the controller table is fixed too";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot set default mapping after it has been used.");
    }
    // The failed setters changed nothing: A keeps key_p, and the controller's B keeps its built-in
    // binding.
    EXPECT_EQ(vexoinput::get_default_mapping(DeviceKind::Keyboard, GameInput::A), Bindings{key_p});
    EXPECT_EQ(vexoinput::get_default_mapping(DeviceKind::Controller, GameInput::B),
              (Bindings{{InputType::ControllerButton, 2}}));
}

}  // namespace
