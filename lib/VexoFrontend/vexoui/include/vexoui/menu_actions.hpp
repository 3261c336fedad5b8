#pragma once
// The keys that stand for the UI's menu actions: the keyboard's own keys and the keys pressed in
// the UI engine on behalf of the controller's menu inputs.

#include "vexoui/event.hpp"

namespace vexoui {

// None when the key stands for no menu action.
MenuAction menu_action_for_key(int key_identifier);

}  // namespace vexoui
