#include "vexoui/menu_actions.hpp"

#include <array>

#include "vexoui/engine/event.hpp"

namespace vexoui {

namespace {

struct MenuKey {
    int key_identifier;
    MenuAction action;
};

constexpr std::array<MenuKey, 6> kMenuKeys{{
    {engine::KI_RETURN, MenuAction::Accept},
    {engine::KI_F, MenuAction::Apply},
    {engine::KI_F15, MenuAction::Back},
    {engine::KI_ESCAPE, MenuAction::Toggle},
    {engine::KI_F16, MenuAction::TabLeft},
    {engine::KI_F17, MenuAction::TabRight},
}};

}  // namespace

MenuAction menu_action_for_key(int key_identifier) {
    for (const MenuKey& key : kMenuKeys)
        if (key.key_identifier == key_identifier) return key.action;
    return MenuAction::None;
}

}  // namespace vexoui
