// The configuration and thumbnail of opened mods; with no mod opened every answer is the
// empty one.
#include "vexo/config/config.hpp"
#include "vexo/config/schema.hpp"
#include "vexo/config/value.hpp"
#include "vexo/mods/mod_context.hpp"

namespace vexo::mods {

const config::Schema& ModContext::get_mod_config_schema(const std::string&) const {
    static const config::Schema empty_schema;
    return empty_schema;
}

config::Config* ModContext::get_mod_config(const std::string&) { return nullptr; }

const std::vector<std::uint8_t>& ModContext::get_mod_thumbnail(const std::string&) const {
    static const std::vector<std::uint8_t> empty_thumbnail;
    return empty_thumbnail;
}

config::Value ModContext::get_mod_config_value(std::size_t, const std::string&) const { return {}; }

}  // namespace vexo::mods
