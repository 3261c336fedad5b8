#pragma once
// The graphics option that has every rendered frame copied back into the console's
// memory. The renderer context reads the choice when it is made, so it takes effect at
// the renderer's next start.

#include "vexo/config/config.hpp"

namespace varkon {

inline constexpr const char* copy_frames_option = "copy_frames_to_ram";
inline constexpr std::uint32_t copy_frames_off = 0;
inline constexpr std::uint32_t copy_frames_original = 1;

// Clears the renderer's flag and adds the option with its change callback.
void add_copy_frames_option(vexo::config::Config& config);

// Pending edits change nothing; a loaded or applied value sets the flag to (value == 1).
// A value that is not an enum value throws std::bad_variant_access.
void on_copy_frames_changed(const vexo::config::Value& new_value, const vexo::config::Value& old_value,
                            vexo::config::OptionChangeContext context);

}  // namespace varkon
