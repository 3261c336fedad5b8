#pragma once
// The opened game controllers, by joystick instance id. The ordered list that reads and
// rumble use is rebuilt at each poll, so a removed controller stays in it until then.

#include <cstddef>
#include <cstdint>

typedef struct _SDL_GameController SDL_GameController;

namespace vexoinput {

// The id is taken from the handle.
void add_opened_controller(std::int32_t instance_id, SDL_GameController* controller);
// The handle is not closed: a list built before the removal may still hold it.
void remove_opened_controller(std::int32_t instance_id);
SDL_GameController* get_controller_by_instance_id(std::int32_t instance_id);
std::size_t get_connected_controller_count();
// Makes the ordered list from the controllers now opened.
void rebuild_controller_list();

}  // namespace vexoinput
