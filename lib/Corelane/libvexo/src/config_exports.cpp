/*
 * Native functions that mod code calls by name. Arguments come from the guest registers through
 * `arg_u32`, and results go back through `return_s32` or `fpr[0]`. Mod-bound exports also receive
 * the calling mod's index, so config, version and file lookups apply to that mod. Strings and
 * paths are copied into the mod heap and returned as guest addresses, with 0 meaning none, and
 * `vexo_free_config_string` releases them.
 */
#include "vexo/config_exports.hpp"

#include <bit>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "vexo/config/value.hpp"
#include "vexo/file_names.hpp"
#include "vexo/heap.hpp"
#include "vexo/memory.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/mod_strings.hpp"
#include "vexo/native_args.hpp"
#include "vexo/overlays.hpp"
#include "vexo/save.hpp"
#include "vexo/version.hpp"

namespace vexo {

namespace {

config::Value calling_mods_value(const std::uint8_t* rdram, const MipsContext* ctx, std::size_t mod_index) {
    // Argument 0 is the guest address of the option id string.
    return mods::get_mod_config_value(mod_index, read_mod_string(rdram, arg_u32(ctx, 0)));
}

std::int32_t value_as_s32(const config::Value& value) {
    // A u32 is reinterpreted as signed, so 0xFFFFFFFF comes back as -1. Doubles are truncated,
    // bools become 0 or 1, and strings become 0.
    if (const std::uint32_t* number = value.if_u32()) return static_cast<std::int32_t>(*number);
    if (const double* number = value.if_double()) return config::truncate_to_int32(*number);
    if (const bool* flag = value.if_bool()) return *flag ? 1 : 0;
    return 0;
}

double value_as_double(const config::Value& value) {
    if (const std::uint32_t* number = value.if_u32()) return static_cast<double>(*number);
    if (const double* number = value.if_double()) return *number;
    if (const bool* flag = value.if_bool()) return *flag ? 1.0 : 0.0;
    return 0.0;
}

// Passes the address bits through unchanged as a signed register value.
void return_address(MipsContext* ctx, std::uint32_t address) { return_s32(ctx, static_cast<std::int32_t>(address)); }

void return_path(std::uint8_t* rdram, MipsContext* ctx, const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // A path that cannot be made absolute returns 0 instead of a heap copy.
    if (error || absolute.empty()) {
        return_address(ctx, 0);
        return;
    }
    const std::u8string utf8 = absolute.u8string();
    return_address(ctx, copy_to_mod_heap(rdram, std::string(utf8.begin(), utf8.end())));
}

}  // namespace

void vexo_get_config_u32(std::uint8_t* rdram, MipsContext* ctx, std::size_t mod_index) {
    return_s32(ctx, value_as_s32(calling_mods_value(rdram, ctx, mod_index)));
}

void vexo_get_config_double(std::uint8_t* rdram, MipsContext* ctx, std::size_t mod_index) {
    // Places the double's bit pattern in the first float register, where the guest reads a double
    // result.
    ctx->fpr[0] = std::bit_cast<std::uint64_t>(value_as_double(calling_mods_value(rdram, ctx, mod_index)));
}

void vexo_get_config_string(std::uint8_t* rdram, MipsContext* ctx, std::size_t mod_index) {
    const config::Value value = calling_mods_value(rdram, ctx, mod_index);
    const std::string* text = value.if_string();
    // A non-string value returns 0 and allocates nothing.
    return_address(ctx, text != nullptr ? copy_to_mod_heap(rdram, *text) : 0);
}

void vexo_free_config_string(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t address = arg_u32(ctx, 0);
    // Freeing address 0 does nothing, matching the 0 returned for missing strings.
    if (address == 0) return;
    heap_free(rdram, host_ptr(rdram, address));
}

void vexo_get_mod_version(std::uint8_t* rdram, MipsContext* ctx, std::size_t mod_index) {
    const Version version = mods::get_mod_version(mod_index);
    // Arguments 0 to 2 are guest addresses that receive major, minor and patch.
    store_u32(rdram, arg_u32(ctx, 0), static_cast<std::uint32_t>(version.major));
    store_u32(rdram, arg_u32(ctx, 1), static_cast<std::uint32_t>(version.minor));
    store_u32(rdram, arg_u32(ctx, 2), static_cast<std::uint32_t>(version.patch));
}

void vexo_change_save_file(std::uint8_t* rdram, MipsContext* ctx, std::size_t mod_index) {
    const std::string save_name = read_mod_string(rdram, arg_u32(ctx, 0));
    const std::string mod_id = mods::get_mod_id(mod_index);
    // Both names become path components under the saves folder.
    if (!is_safe_file_component(save_name) || !is_safe_file_component(mod_id)) {
        std::fprintf(stderr, "Mod \"%s\" asked for a save file name that is not a plain file name; the save file stays\n",
                     mod_id.c_str());
        return;
    }
    save::change_save_file(mod_id, save_name);
}

void vexo_get_save_file_path(std::uint8_t* rdram, MipsContext* ctx) { return_path(rdram, ctx, save::get_save_file_path()); }

void vexo_get_mod_folder_path(std::uint8_t* rdram, MipsContext* ctx) { return_path(rdram, ctx, mods::get_mods_folder()); }

void vexo_get_mod_file_path(std::uint8_t* rdram, MipsContext* ctx, std::size_t mod_index) {
    return_path(rdram, ctx, mods::get_mod_path(mod_index));
}

void vexo_is_dependency_met(std::uint8_t* rdram, MipsContext* ctx, std::size_t mod_index) {
    const mods::DependencyStatus status = mods::is_dependency_met(mod_index, read_mod_string(rdram, arg_u32(ctx, 0)));
    // The dependency status is returned as its integer value.
    return_s32(ctx, static_cast<std::int32_t>(status));
}

void register_config_exports() {
    // Mod-bound exports receive the calling mod's index; base exports do not.
    overlays::register_mod_bound_export("vexo_get_config_u32", vexo_get_config_u32);
    overlays::register_mod_bound_export("vexo_get_config_double", vexo_get_config_double);
    overlays::register_mod_bound_export("vexo_get_config_string", vexo_get_config_string);
    overlays::register_base_export("vexo_free_config_string", vexo_free_config_string);
    overlays::register_mod_bound_export("vexo_get_mod_version", vexo_get_mod_version);
    overlays::register_mod_bound_export("vexo_change_save_file", vexo_change_save_file);
    overlays::register_base_export("vexo_get_save_file_path", vexo_get_save_file_path);
    overlays::register_base_export("vexo_get_mod_folder_path", vexo_get_mod_folder_path);
    overlays::register_mod_bound_export("vexo_get_mod_file_path", vexo_get_mod_file_path);
    overlays::register_mod_bound_export("vexo_is_dependency_met", vexo_is_dependency_met);
}

}  // namespace vexo
