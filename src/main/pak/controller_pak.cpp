/*
 * Serves the game's controller pak file-system calls natively, over per-port pak images from the
 * pak store. Each call reads its registers and stack slots and takes the pak mutex. It loads the
 * port's image, then either answers from it or edits a copy that commit saves before it replaces
 * the port's image. Results go to v0 as pfs_result codes. Init first converts a multi-bank image
 * to one bank, then fills the game's OSPfs to describe the image's layout.
 */
#include "controller_pak.hpp"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "controller_pak_image.hpp"
#include "controller_pak_store.hpp"
#include "game/functions.hpp"
#include "ostrel/controllers.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace {

using varkon::pak::Image;
namespace dir_field = varkon::pak::dir_field;

// Takes the channel from the OSPfs the game passes and keeps only 0 to 3, so a stored 5 becomes 1.
std::int32_t channel_of(const std::uint8_t* rdram, std::uint32_t pfs) {
    return vexo::load_s32(rdram, pfs + ostrel::os_pfs::channel) & 3;
}

// The port's loaded image. With the pak mutex held.
Image& port_image(std::int32_t channel) {
    // Calls load_image for the port before handing back the record's image, which later calls in
    // this file read or copy.
    varkon::pak::load_image(channel);
    return varkon::pak::port_record(channel).image;
}

// Saves a changed copy of the port's image and only then makes it the port's image, so
// what the game reads back always matches what it was told. A save that fails reaches
// the game as a controller failure.
std::int32_t commit(std::int32_t channel, Image&& changed) {
    if (!varkon::pak::save_image(channel, changed)) return ostrel::pfs_result::controller_failure;
    varkon::pak::port_record(channel).image = std::move(changed);
    return ostrel::pfs_result::ok;
}

// The company code is cut to 16 bits. Name and extension are copied at their fixed array sizes.
varkon::pak::FileKey read_file_key(const std::uint8_t* rdram, std::uint32_t company, std::uint32_t game_code,
                                   std::uint32_t name_addr, std::uint32_t extension_addr) {
    varkon::pak::FileKey key;
    key.company_code = static_cast<std::uint16_t>(company);
    key.game_code = game_code;
    vexo::copy_from_rdram(key.name, rdram, name_addr, sizeof key.name);
    vexo::copy_from_rdram(key.extension, rdram, extension_addr, sizeof key.extension);
    return key;
}

bool valid_file_number(const Image& image, std::int32_t file) {
    // A file number must lie inside the directory and name an entry in use; a large unsigned
    // argument becomes negative and fails.
    return file >= 0 && file < varkon::pak::directory_entries && varkon::pak::entry_in_use(image, file);
}

std::uint16_t first_page_of(const Image& image, std::int32_t file) {
    // Reads the head of the file's page chain from its directory entry.
    return varkon::pak::read_u16(image, varkon::pak::directory_entry_offset(image, file) + dir_field::first_page);
}

// Converts into a fresh image. If the files do not fit, the current image is kept and a message is
// printed. If the save fails, the old image also stays, but without a message.
void convert_to_one_bank(std::int32_t channel) {
    Image& image = varkon::pak::port_record(channel).image;
    Image converted;
    if (!varkon::pak::convert_to_one_bank(image, channel, converted)) {
        std::fprintf(stderr, "[pak] port %d: its files don't fit in %d bank(s), keeping %d\n", channel + 1, 1, image.banks);
        return;
    }
    // Read before commit moves the converted image into the record.
    const int old_banks = image.banks;
    if (commit(channel, std::move(converted)) == ostrel::pfs_result::ok) {
        std::fprintf(stderr, "[pak] port %d: %d bank(s) -> %d\n", channel + 1, old_banks, 1);
    }
}

// The table offsets follow from the bank count. One bank gives inode 8, minode 16, directory 24
// and inode start page 5; two banks give 8, 24, 40 and 7.
void fill_pfs(std::uint8_t* rdram, std::uint32_t pfs, std::uint32_t queue, std::int32_t channel, const Image& image) {
    namespace field = ostrel::os_pfs;
    const std::int32_t banks = image.banks;
    vexo::store_u32(rdram, pfs + field::status, ostrel::pfs_status_initialised);
    vexo::store_u32(rdram, pfs + field::queue, queue);
    vexo::store_u32(rdram, pfs + field::channel, static_cast<std::uint32_t>(channel));
    vexo::copy_to_rdram(rdram, pfs + field::id, &image.bytes[varkon::pak::id_block], varkon::pak::block_size);
    vexo::copy_to_rdram(rdram, pfs + field::label, &image.bytes[varkon::pak::label_block], varkon::pak::block_size);
    // The version is a single byte of the ID block, widened to 32 bits.
    vexo::store_u32(rdram, pfs + field::version, image.bytes[varkon::pak::id_block + varkon::pak::id_field::version]);
    vexo::store_u32(rdram, pfs + field::dir_size, varkon::pak::directory_entries);
    vexo::store_u32(rdram, pfs + field::inode_table, 8);
    vexo::store_u32(rdram, pfs + field::minode_table, static_cast<std::uint32_t>(8 + 8 * banks));
    vexo::store_u32(rdram, pfs + field::dir_table, static_cast<std::uint32_t>(8 + 16 * banks));
    vexo::store_u32(rdram, pfs + field::inode_start_page, static_cast<std::uint32_t>(3 + 2 * banks));
    vexo::store_u8(rdram, pfs + field::banks, static_cast<std::uint8_t>(banks));
    vexo::store_u8(rdram, pfs + field::activebank, 0);
}

}  // namespace

namespace game {

// a0 message queue, a1 OSPfs, a2 channel.
GAME_FUNCTION(varkon_pak_init) {
    const std::uint32_t queue = vexo::arg_u32(ctx, 0);
    const std::uint32_t pfs = vexo::arg_u32(ctx, 1);
    const auto channel = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));

    // Missing and rumble paks are answered before the mutex is taken; every other kind goes on.
    const std::int32_t kind = varkon::pak_accessory_kind(channel);
    if (kind == varkon::accessory_none) return vexo::return_s32(ctx, ostrel::pfs_result::no_pak);
    if (kind == varkon::accessory_rumble_pak) return vexo::return_s32(ctx, ostrel::pfs_result::wrong_pak);

    std::lock_guard lock(varkon::pak::pak_mutex());
    // Converting replaces the record's image, so fill_pfs reads the record again rather than a
    // reference taken earlier.
    if (port_image(channel).banks != 1) convert_to_one_bank(channel);
    fill_pfs(rdram, pfs, queue, channel, varkon::pak::port_record(channel).image);
    vexo::return_s32(ctx, ostrel::pfs_result::ok);
}

// a0 OSPfs, a1 address of the s32 free byte count.
GAME_FUNCTION(varkon_pak_free_blocks) {
    const std::int32_t channel = channel_of(rdram, vexo::arg_u32(ctx, 0));
    std::lock_guard lock(varkon::pak::pak_mutex());
    // Free bytes are free pages times the page size.
    const int free_pages = varkon::pak::free_page_count(port_image(channel));
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 1), static_cast<std::uint32_t>(free_pages * varkon::pak::page_size));
    vexo::return_s32(ctx, ostrel::pfs_result::ok);
}

// a0 OSPfs, a1 file number, a2 address of an OSPfsState.
GAME_FUNCTION(varkon_pak_file_state) {
    const std::int32_t channel = channel_of(rdram, vexo::arg_u32(ctx, 0));
    const auto file = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::uint32_t state = vexo::arg_u32(ctx, 2);

    std::lock_guard lock(varkon::pak::pak_mutex());
    const Image& image = port_image(channel);
    if (!valid_file_number(image, file)) return vexo::return_s32(ctx, ostrel::pfs_result::invalid);

    namespace field = ostrel::os_pfs_state;
    const std::size_t entry = varkon::pak::directory_entry_offset(image, file);
    // The size reported is the chain's length in pages times the page size, not a stored byte
    // count.
    const std::size_t pages = varkon::pak::walk_chain(image, first_page_of(image, file)).size();
    vexo::store_u32(rdram, state + field::file_size, static_cast<std::uint32_t>(pages * varkon::pak::page_size));
    vexo::store_u32(rdram, state + field::game_code, varkon::pak::read_u32(image, entry + dir_field::game_code));
    vexo::store_u16(rdram, state + field::company_code, varkon::pak::read_u16(image, entry + dir_field::company_code));
    vexo::copy_to_rdram(rdram, state + field::extension, &image.bytes[entry + dir_field::extension], dir_field::extension_size);
    vexo::copy_to_rdram(rdram, state + field::name, &image.bytes[entry + dir_field::name], dir_field::name_size);
    vexo::return_s32(ctx, ostrel::pfs_result::ok);
}

// a0 OSPfs, a1 company code, a2 game code, a3 name, sp+0x10 extension, sp+0x14 address
// of the s32 file number.
GAME_FUNCTION(varkon_pak_find_file) {
    const std::int32_t channel = channel_of(rdram, vexo::arg_u32(ctx, 0));
    const varkon::pak::FileKey key = read_file_key(rdram, vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2),
                                                   vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 0));
    std::lock_guard lock(varkon::pak::pak_mutex());
    const int file = varkon::pak::find_file(port_image(channel), key);
    // find_file gives a negative number when no entry matches the key.
    if (file < 0) return vexo::return_s32(ctx, ostrel::pfs_result::invalid);
    vexo::store_u32(rdram, vexo::stack_arg_u32(rdram, ctx, 1), static_cast<std::uint32_t>(file));
    vexo::return_s32(ctx, ostrel::pfs_result::ok);
}

// a0 OSPfs, a1 company code, a2 game code, a3 name, sp+0x10 extension, sp+0x14 length
// in bytes, sp+0x18 address of the s32 file number.
GAME_FUNCTION(varkon_pak_allocate_file) {
    const std::int32_t channel = channel_of(rdram, vexo::arg_u32(ctx, 0));
    const varkon::pak::FileKey key = read_file_key(rdram, vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2),
                                                   vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 0));
    const auto length = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 1));

    std::lock_guard lock(varkon::pak::pak_mutex());
    const Image& image = port_image(channel);
    // A zero company or game code, or a length below 1, is invalid.
    if (key.company_code == 0 || key.game_code == 0 || length < 1) return vexo::return_s32(ctx, ostrel::pfs_result::invalid);
    // A second file with the same key is refused.
    if (varkon::pak::find_file(image, key) >= 0) return vexo::return_s32(ctx, ostrel::pfs_result::file_exists);

    int file = 0;
    while (file < varkon::pak::directory_entries && varkon::pak::entry_in_use(image, file)) ++file;
    if (file == varkon::pak::directory_entries) return vexo::return_s32(ctx, ostrel::pfs_result::directory_full);

    Image changed = image;
    // Rounds the length up to whole pages in 64 bits, so one byte over a page takes 2 pages and
    // lengths near INT32_MAX do not wrap.
    const int pages = static_cast<int>((static_cast<std::int64_t>(length) + varkon::pak::page_size - 1) / varkon::pak::page_size);
    const std::vector<std::uint16_t> taken = varkon::pak::allocate_pages(changed, pages);
    // An empty list means not enough free pages. Only the discarded copy was touched, so the
    // port's image is unchanged.
    if (taken.empty()) return vexo::return_s32(ctx, ostrel::pfs_result::data_full);

    const std::size_t entry = varkon::pak::directory_entry_offset(changed, file);
    varkon::pak::write_u32(changed, entry + dir_field::game_code, key.game_code);
    varkon::pak::write_u16(changed, entry + dir_field::company_code, key.company_code);
    varkon::pak::write_u16(changed, entry + dir_field::first_page, taken.front());
    // Marks the entry occupied and clears the reserved byte and the data checksum.
    changed.bytes[entry + dir_field::status] = varkon::pak::dir_status_occupied;
    changed.bytes[entry + dir_field::reserved] = 0;
    varkon::pak::write_u16(changed, entry + dir_field::data_checksum, 0);
    std::copy_n(key.extension, dir_field::extension_size, &changed.bytes[entry + dir_field::extension]);
    std::copy_n(key.name, dir_field::name_size, &changed.bytes[entry + dir_field::name]);

    const std::int32_t result = commit(channel, std::move(changed));
    // The file number reaches the game only after the save succeeded.
    if (result == ostrel::pfs_result::ok) vexo::store_u32(rdram, vexo::stack_arg_u32(rdram, ctx, 2), static_cast<std::uint32_t>(file));
    vexo::return_s32(ctx, result);
}

// a0 OSPfs, a1 company code, a2 game code, a3 name, sp+0x10 extension.
GAME_FUNCTION(varkon_pak_delete_file) {
    const std::int32_t channel = channel_of(rdram, vexo::arg_u32(ctx, 0));
    const varkon::pak::FileKey key = read_file_key(rdram, vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2),
                                                   vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 0));
    std::lock_guard lock(varkon::pak::pak_mutex());
    const Image& image = port_image(channel);
    const int file = varkon::pak::find_file(image, key);
    if (file < 0) return vexo::return_s32(ctx, ostrel::pfs_result::invalid);

    Image changed = image;
    // Frees the file's pages in the copy, then zeroes the whole directory entry.
    varkon::pak::release_pages(changed, varkon::pak::walk_chain(changed, first_page_of(changed, file)));
    const std::size_t entry = varkon::pak::directory_entry_offset(changed, file);
    std::fill_n(&changed.bytes[entry], dir_field::size, 0);
    vexo::return_s32(ctx, commit(channel, std::move(changed)));
}

// a0 OSPfs, a1 file number, a2 flag (1 = write), a3 offset, sp+0x10 size, sp+0x14 buffer.
GAME_FUNCTION(varkon_pak_read_write_file) {
    const std::int32_t channel = channel_of(rdram, vexo::arg_u32(ctx, 0));
    const auto file = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    // Only a low byte of 1 means write; any other value reads.
    const bool write = static_cast<std::uint8_t>(vexo::arg_u32(ctx, 2)) == 1;
    const auto offset = static_cast<std::int32_t>(vexo::arg_u32(ctx, 3));
    const auto size = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 0));
    const std::uint32_t buffer = vexo::stack_arg_u32(rdram, ctx, 1);
    constexpr std::int32_t unit = varkon::pak::block_size;

    std::lock_guard lock(varkon::pak::pak_mutex());
    const Image& image = port_image(channel);
    // Offset and size must be non-negative and whole blocks.
    if (!valid_file_number(image, file) || offset < 0 || size < 0 || offset % unit != 0 || size % unit != 0) {
        return vexo::return_s32(ctx, ostrel::pfs_result::invalid);
    }
    const std::vector<std::uint16_t> chain = varkon::pak::walk_chain(image, first_page_of(image, file));
    const std::int64_t end = static_cast<std::int64_t>(offset) + size;
    // The transfer must end within the chain: a two-page file allows an end of up to two pages'
    // bytes.
    if (end > static_cast<std::int64_t>(chain.size() * varkon::pak::page_size)) return vexo::return_s32(ctx, ostrel::pfs_result::invalid);

    // A read leaves `changed` empty and reads the loaded image directly.
    Image changed = write ? image : Image{};
    // Offsets and sizes are whole blocks, so a block never straddles two pages.
    for (std::int32_t done = 0; done < size; done += unit) {
        const std::int64_t file_byte = static_cast<std::int64_t>(offset) + done;
        // Picks the chain entry for the page holding this byte. Its high and low bytes are
        // page_offset's two arguments.
        const std::uint16_t page = chain[static_cast<std::size_t>(file_byte / varkon::pak::page_size)];
        const std::size_t at = varkon::pak::page_offset(page >> 8, page & 0xFF) +
                               static_cast<std::size_t>(file_byte % varkon::pak::page_size);
        const std::uint32_t game_addr = buffer + static_cast<std::uint32_t>(done);
        if (write) {
            vexo::copy_from_rdram(&changed.bytes[at], rdram, game_addr, unit);
        } else {
            vexo::copy_to_rdram(rdram, game_addr, &image.bytes[at], unit);
        }
    }
    // Writes are saved through commit; a read always returns ok.
    vexo::return_s32(ctx, write ? commit(channel, std::move(changed)) : ostrel::pfs_result::ok);
}

}  // namespace game
