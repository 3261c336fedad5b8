#pragma once
// The controller-pak image in the console's pak format: label and ID blocks, one index
// page per bank (with a mirror), a directory of 16 files, and the data pages the files
// are chained through. Images come from disk and from other tools, so every page
// reference read from an image is checked before it is followed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ostrel/records/controller_pak.hpp"

namespace varkon::pak {

using ostrel::pak_format::bank_size;
using ostrel::pak_format::block_size;
using ostrel::pak_format::index_free;
using ostrel::pak_format::index_last_page;
using ostrel::pak_format::page_size;
// Signed, for page and bank arithmetic.
inline constexpr int pages_per_bank = ostrel::pak_format::pages_per_bank;
inline constexpr int max_banks = ostrel::pak_format::max_banks;
inline constexpr int directory_entries = ostrel::pak_format::directory_entries;

// Image offsets of the label and ID blocks.
inline constexpr std::size_t label_block = 0x00;
inline constexpr std::size_t id_block = 0x20;
inline constexpr std::size_t id_block_copies[] = {0x60, 0x80, 0xC0};

namespace id_field {
inline constexpr std::size_t repaired = 0x00;    // u32
inline constexpr std::size_t random = 0x04;      // u32
inline constexpr std::size_t device_id = 0x18;   // u16
inline constexpr std::size_t bank_count = 0x1A;  // u8
inline constexpr std::size_t version = 0x1B;     // u8
inline constexpr std::size_t checksum = 0x1C;    // u16
inline constexpr std::size_t inverted_checksum = 0x1E;  // u16
}  // namespace id_field

namespace dir_field {
inline constexpr std::size_t size = 32;
inline constexpr std::size_t game_code = 0x00;      // u32
inline constexpr std::size_t company_code = 0x04;   // u16
inline constexpr std::size_t first_page = 0x06;     // u16, (bank << 8) | page
inline constexpr std::size_t status = 0x08;         // u8
inline constexpr std::size_t reserved = 0x09;       // u8
inline constexpr std::size_t data_checksum = 0x0A;  // u16
inline constexpr std::size_t extension = 0x0C;      // 4 bytes
inline constexpr std::size_t name = 0x10;           // 16 bytes
inline constexpr std::size_t extension_size = 4;
inline constexpr std::size_t name_size = 16;
}  // namespace dir_field

inline constexpr std::uint8_t dir_status_occupied = 2;

// An image of `banks` banks: bytes.size() == banks * bank_size.
struct Image {
    std::int32_t banks = 0;
    std::vector<std::uint8_t> bytes;
};

// What identifies a file: the find rule compares all four.
struct FileKey {
    std::uint16_t company_code = 0;
    std::uint32_t game_code = 0;
    std::uint8_t name[dir_field::name_size] = {};
    std::uint8_t extension[dir_field::extension_size] = {};
};

std::uint16_t read_u16(const Image& image, std::size_t offset);
std::uint32_t read_u32(const Image& image, std::size_t offset);
void write_u16(Image& image, std::size_t offset, std::uint16_t value);
void write_u32(Image& image, std::size_t offset, std::uint32_t value);

// A fresh, empty one-bank image for the channel's port.
void format_image(Image& image, std::int32_t channel);

// Byte offset of page `page` of bank `bank`, and of a directory entry.
std::size_t page_offset(int bank, int page);
std::size_t directory_entry_offset(const Image& image, int index);

// First data page of a bank: 3 + 2B in bank 0, 1 in the others.
int first_data_page(const Image& image, int bank);

// Index entry of a data page, given as (bank << 8) | page.
std::uint16_t index_entry(const Image& image, std::uint16_t page_ref);

// The pages of the file starting at `first_page`, in order. The walk ends at the end
// mark; in a damaged index it also stops before a reference that is not a data page of
// this image (a bank beyond the image, a system page, a page number above 127), a free
// page, or a page the chain already holds.
std::vector<std::uint16_t> walk_chain(const Image& image, std::uint16_t first_page);

// Makes a damaged index safe to use: every file's chain is cut where it stops early (its
// last intact page becomes its last page), and a file whose first page is no page of its
// own (outside the data pages, free, or another file's) gets no pages. A page reached by
// two files stays with the one earlier in the directory. Afterwards no two files share a
// page, so a change to one file never touches another. Returns what was found damaged,
// one description per file; empty when the index was sound and nothing changed.
std::vector<std::string> repair_index(Image& image);

// Takes the first `count` free data pages in data-page order, links them in that order,
// zeroes them and refreshes the index pages. Empty (and no change) when count < 1 or
// fewer pages are free.
std::vector<std::uint16_t> allocate_pages(Image& image, int count);

// Marks the pages free (their bytes stay) and refreshes the index pages.
void release_pages(Image& image, const std::vector<std::uint16_t>& pages);

int free_page_count(const Image& image);

// Stores each bank's index-page checksum and copies each index page to its mirror.
void refresh_index(Image& image);

// A directory entry is in use when its company code and game code are both non-zero.
bool entry_in_use(const Image& image, int index);

// The first entry in use with the key's identity, or -1.
int find_file(const Image& image, const FileKey& key);

// Copies every file of a multi-bank image into a fresh one-bank image for the channel.
// False (and `converted` unspecified) when a file does not fit.
bool convert_to_one_bank(const Image& image, std::int32_t channel, Image& converted);

}  // namespace varkon::pak
