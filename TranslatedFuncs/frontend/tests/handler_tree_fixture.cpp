/*
 * Delivers one message through the game's obj_send_message with four word arguments and returns
 * what it leaves in v0.
 */
#include "handler_tree_fixture.hpp"

#include "game/functions.hpp"

namespace handler_tree_fixture {

std::uint32_t HandlerTreeTest::send(std::uint32_t obj, std::uint32_t msg, std::uint32_t param, std::uint32_t extra) {
    call(game::obj_send_message, {obj, msg, param, extra});
    return v0();
}

}  // namespace handler_tree_fixture
