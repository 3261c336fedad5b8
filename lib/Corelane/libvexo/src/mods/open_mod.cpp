// Opening one mod package: its file handle, manifest, identity, games, content kinds,
// stored configuration and thumbnail.
#include "mod_id.hpp"
#include "vexo/mods/mod_context.hpp"
#include "vexo/mods/stored_config.hpp"

namespace vexo::mods {

namespace fs = std::filesystem;

namespace {

// A package without a manifest stands for itself: named after its file, by nobody, for
// every registered game.
void make_up_manifest(ModManifest& manifest, const std::unordered_map<std::string, std::size_t>& game_ids) {
    // Starts from an empty manifest and keeps only the root path and file handle. The game list
    // follows the map's iteration order. The id is the path's stem, e.g. "HiRes.vxm" gives
    // "HiRes".
    ModManifest made_up;
    made_up.mod_root_path = std::move(manifest.mod_root_path);
    made_up.file_handle = std::move(manifest.file_handle);
    for (const auto& entry : game_ids) made_up.mod_game_ids.push_back(entry.first);
    made_up.mod_id = made_up.mod_root_path.stem().string();
    made_up.display_name = made_up.mod_id;
    made_up.authors = {"Unknown"};
    made_up.minimum_vexo_version = Version{0, 0, 0, ""};
    made_up.version = Version{0, 0, 0, ""};
    made_up.enabled_by_default = true;
    manifest = std::move(made_up);
}

// "thumb.dds", else "thumb.png"; empty when neither is there.
FileRead read_thumbnail(ModFileHandle& files, std::vector<std::uint8_t>& image) {
    // Only a missing DDS falls back to PNG; an unreadable DDS is returned as Unreadable without
    // trying the PNG.
    const FileRead read = files.read_whole_file("thumb.dds", image);
    return read == FileRead::Missing ? files.read_whole_file("thumb.png", image) : read;
}

}  // namespace

// `fs::status` follows symbolic links. A query error or a missing path gives ModDoesNotExist, a
// regular file is opened as a zip, a folder as loose files, and anything else is refused. The
// handle constructors report through `opened`.
ModOpenError ModContext::open_mod_from_path(const fs::path& path, std::string& error_param,
                                            const std::vector<std::size_t>& content_types, bool requires_manifest) {
    ModManifest manifest;
    manifest.mod_root_path = path;
    error_param.clear();
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) return ModOpenError::ModDoesNotExist;

    ModOpenError opened = ModOpenError::Good;
    if (fs::is_regular_file(status)) {
        manifest.file_handle = std::make_unique<ZipModFileHandle>(path, opened);
    } else if (fs::is_directory(status)) {
        manifest.file_handle = std::make_unique<LooseModFileHandle>(path, opened);
    } else {
        return ModOpenError::NotFileOrFolder;
    }
    if (opened != ModOpenError::Good) return opened;
    return open_mod_from_handle(manifest, error_param, content_types, requires_manifest);
}

// `mod_root_path` stays default-constructed here, since the package has no path.
ModOpenError ModContext::open_mod_from_memory(std::span<const std::uint8_t> bytes, std::string& error_param,
                                              const std::vector<std::size_t>& content_types, bool requires_manifest) {
    ModManifest manifest;
    ModOpenError opened = ModOpenError::Good;
    manifest.file_handle = std::make_unique<ZipModFileHandle>(bytes, opened);
    if (opened != ModOpenError::Good) return opened;
    return open_mod_from_handle(manifest, error_param, content_types, requires_manifest);
}

// Steps in order: the manifest, or a made-up one when allowed; the id check; the thumbnail; the
// duplicate-id check; resolving the games; detecting content kinds; stored config; and finally
// registration. Any failure returns before `add_opened_mod`.
ModOpenError ModContext::open_mod_from_handle(ModManifest& manifest, std::string& error_param,
                                              const std::vector<std::size_t>& content_types, bool requires_manifest) {
    config::Config config = config::Config::make_mod_config();
    // A file that is there but damaged refuses the package: read as missing, a damaged manifest
    // would let a texture pack open with a made-up one.
    std::vector<std::uint8_t> manifest_bytes;
    const FileRead manifest_read = manifest.file_handle->read_whole_file("mod.json", manifest_bytes);
    // A missing manifest falls to the branches below; only an unreadable one stops here.
    if (manifest_read == FileRead::Unreadable) return ModOpenError::FileReadError;
    if (manifest_read == FileRead::Read) {
        const ModOpenError parsed = parse_manifest(manifest, manifest_bytes, error_param, &config);
        if (parsed != ModOpenError::Good) return parsed;
        if (const ModOpenError id = check_mod_id(manifest.mod_id, ModIdOrigin::Manifest, error_param);
            id != ModOpenError::Good) {
            return id;
        }
    } else if (requires_manifest) {
        return ModOpenError::MissingManifest;
    } else {
        make_up_manifest(manifest, mod_game_ids_);
        if (const ModOpenError id = check_mod_id(manifest.mod_id, ModIdOrigin::FileStem, error_param);
            id != ModOpenError::Good) {
            return id;
        }
    }

    std::vector<std::uint8_t> thumbnail;
    if (read_thumbnail(*manifest.file_handle, thumbnail) == FileRead::Unreadable) return ModOpenError::FileReadError;

    // `insert` reports false for an id already opened, so the second package with the same id is
    // refused and named.
    if (!opened_mod_ids_.insert(manifest.mod_id).second) {
        error_param = manifest.mod_id;
        return ModOpenError::DuplicateMod;
    }

    std::vector<std::uint64_t> game_indices;
    // Every listed game must be registered; the first unknown one is named in `error_param`.
    for (const std::string& game_id : manifest.mod_game_ids) {
        const auto game = mod_game_ids_.find(game_id);
        if (game == mod_game_ids_.end()) {
            error_param = game_id;
            return ModOpenError::DifferentGame;
        }
        game_indices.push_back(game->second);
    }

    std::vector<std::uint64_t> found_content;
    const auto test_content = [&](std::size_t index) {
        if (manifest.file_handle->file_exists(content_types_[index].content_filename)) found_content.push_back(index);
    };
    // With no requested kinds, every registered content type is tested. Otherwise only the given
    // indices are tested, and each must be below `content_types_.size()`. A kind counts when its
    // `content_filename` exists in the package.
    if (content_types.empty()) {
        for (std::size_t index = 0; index < content_types_.size(); ++index) test_content(index);
    } else {
        for (std::size_t index : content_types) test_content(index);
    }

    // The id and version are set before stored values are loaded, because the loader matches
    // stored documents by this id. Its result is not checked, so a mod with no stored config still
    // opens.
    config.set_id(manifest.mod_id);
    config.set_mod_version(manifest.version.to_string());
    parse_mod_config_storage(manifest.mod_id, config);

    // All parts are moved, so `manifest` and `config` are not used after this.
    add_opened_mod(std::move(manifest), std::move(config), std::move(game_indices), std::move(found_content),
                   std::move(thumbnail));
    return ModOpenError::Good;
}

}  // namespace vexo::mods
