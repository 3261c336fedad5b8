#pragma once
// The pak image of each controller port, kept in memory for the run and on disk as
// saves/controllerpak_<port>.mpk in the data folder.
//
// Files on disk are outside input: an image that cannot be used, or whose index is
// damaged, is never written over. It stays where it is until the pak is next saved, and
// is then kept aside as well (".damaged" and a number when that name is taken: a second
// link or a copy), keeping its own name until the saved image replaces it in one atomic
// rename, as the game may have read it. A ".bak" read in the same way is renamed aside
// once the port's file is a sound image, before a save copies that over it. Saves go through the runtime's safe writes
// (".temp", then ".bak" of the previous image, then an atomic rename), and a port whose
// file is missing or unusable starts from the ".bak" when that one can be used. A damaged
// index is used as far as it is intact (repair_index).

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

#include "controller_pak_image.hpp"
#include "ostrel/records/controllers.hpp"

namespace varkon::pak {

struct PortRecord {
    bool loaded = false;
    Image image;
    // The files found unusable or damaged at load (the port's file, its ".bak"): they are
    // kept aside before a save could replace them.
    std::vector<std::filesystem::path> keep_aside;
};

// Held by every pak call for its whole work, saves included.
std::mutex& pak_mutex();

// The record of the channel's port (channel & 3).
PortRecord& port_record(std::int32_t channel);

// saves/controllerpak_<(channel & 3) + 1>.mpk in the data folder.
std::filesystem::path image_path(std::int32_t channel);

// Loads the port's image on its first use: from its file, else from the file's ".bak",
// else a fresh image that stays in memory until the first change. With the pak mutex held.
void load_image(std::int32_t channel);

// Writes `image` as the port's file. False, with a "[pak] ..." message on stderr, when
// the file could not be written; the file then keeps its previous content. With the pak
// mutex held.
bool save_image(std::int32_t channel, const Image& image);

}  // namespace varkon::pak
