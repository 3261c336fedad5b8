#pragma once
// Controllers attached and removed, as the event pump reports them.

#include <cstdint>

namespace vexoinput::detail {

void handle_controller_added(std::int32_t device_index);
void handle_controller_removed(std::int32_t instance_id);

}  // namespace vexoinput::detail
