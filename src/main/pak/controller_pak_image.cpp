/*
 * Reads, repairs and edits a controller-pak image held as bytes in memory. It provides big-endian
 * word access, offsets of pages and directory entries, and the per-bank index pages that link each
 * data page to the next. follow_chain is the only chain walker: walk_chain and repair_index both
 * use it, sharing an owners table with one slot per page of every bank. Any change to index
 * entries must be followed by refresh_index, which stores each bank's checksum byte and copies the
 * index page to its mirror. format_image, repair_index, allocate_pages and release_pages call it
 * themselves; set_index_entry does not. convert_to_one_bank builds a fresh image with format_image
 * and then fills it through allocate_pages.
 */
#include "controller_pak_image.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace varkon::pak {

namespace {

constexpr std::uint32_t fresh_random_base = 0x52A92000;
constexpr std::uint16_t fresh_device_id = 0x0001;
constexpr std::uint8_t fresh_label_first_byte = 0x81;
constexpr std::uint16_t inverted_checksum_base = 0xFFF2;
// The ID checksum sums the first 14 words (28 bytes) of the ID block, which stops just before the
// checksum field at 0x1C.
constexpr std::size_t id_checksummed_words = 14;

// Bank b's index page is page 1 + b of bank 0, and its mirror follows all index pages. With 2
// banks, the index pages are 1 and 2, the mirrors are 3 and 4, the directory starts at page 5, and
// bank 0's data starts at page 7.
std::size_t index_page_offset(int bank) { return page_offset(0, 1 + bank); }
std::size_t mirror_page_offset(const Image& image, int bank) { return page_offset(0, 1 + image.banks + bank); }

// The low byte can be as large as 255, so the upper page bound matters. On a one-bank image,
// 0x0105 is rejected because bank 1 is not below 1, and 0x0003 is rejected as a system page.
bool is_data_page(const Image& image, std::uint16_t page_ref) {
    const int bank = page_ref >> 8;
    const int page = page_ref & 0xFF;
    return bank < image.banks && page >= first_data_page(image, bank) && page < pages_per_bank;
}

std::uint16_t make_page_ref(int bank, int page) { return static_cast<std::uint16_t>((bank << 8) | page); }

// The first page of a file that has none: page 0 of bank 0 holds the label and ID blocks.
constexpr std::uint16_t no_page = 0x0000;
constexpr int no_owner = -1;

// Flat slot bank * pages_per_bank + page. It is only used on references that passed is_data_page,
// so it stays within the owners table.
std::size_t page_slot(std::uint16_t data_page) {
    return static_cast<std::size_t>(data_page >> 8) * pages_per_bank + (data_page & 0xFF);
}

enum class ChainEnd { last_page, outside_data_pages, free_page, taken_page };

struct ChainWalk {
    std::vector<std::uint16_t> pages;
    ChainEnd end = ChainEnd::last_page;
    std::uint16_t stopped_at = 0;  // the reference the walk did not follow
};

// Walks the chain of `file` from `first_page`. `owners` holds, per page slot, the file
// whose chain holds that page (no_owner for none); the walk stops before a page that
// any file holds already, its own chain included, and claims the pages it takes.
ChainWalk follow_chain(const Image& image, std::uint16_t first_page, int file, std::vector<int>& owners) {
    ChainWalk walk;
    std::uint16_t page = first_page;
    for (;;) {
        // stopped_at is set before each check, so every early return leaves the rejected reference
        // in it.
        walk.stopped_at = page;
        if (!is_data_page(image, page)) {
            walk.end = ChainEnd::outside_data_pages;
            return walk;
        }
        // The entry is read only after the data-page check, so index_entry never reads an index
        // page of a bank the image lacks.
        const std::uint16_t next = index_entry(image, page);
        if (next == index_free) {
            walk.end = ChainEnd::free_page;
            return walk;
        }
        int& owner = owners[page_slot(page)];
        // A chain that loops back reaches its own earlier claim here. Every walk therefore ends
        // after at most one visit per data page.
        if (owner != no_owner) {
            walk.end = ChainEnd::taken_page;
            return walk;
        }
        // The page is claimed before the end mark is tested, so a file's last page also counts as
        // held when later files are walked.
        owner = file;
        walk.pages.push_back(page);
        if (next == index_last_page) {
            walk.end = ChainEnd::last_page;
            return walk;
        }
        page = next;
    }
}

std::vector<int> no_owners(const Image& image) {
    // System-page slots are never claimed and stay no_owner.
    return std::vector<int>(static_cast<std::size_t>(image.banks) * pages_per_bank, no_owner);
}

std::string page_name(std::uint16_t page_ref) {
    // "0x" plus four hex digits plus the terminator needs 7 bytes.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", page_ref);
    return text;
}

// What stopped a file's chain early, in words.
std::string describe_damage(int file, const ChainWalk& walk, const std::vector<int>& owners) {
    // An empty walk means the first page itself was rejected. A typical result is "file 3 links
    // page 0x0007 to the free page 0x0009".
    const std::string from = walk.pages.empty() ? "file " + std::to_string(file) + " starts at "
                                                : "file " + std::to_string(file) + " links page " +
                                                      page_name(walk.pages.back()) + " to ";
    const std::string target = page_name(walk.stopped_at);
    switch (walk.end) {
        case ChainEnd::outside_data_pages:
            return from + target + ", which is no data page";
        case ChainEnd::free_page:
            return from + "the free page " + target;
        case ChainEnd::taken_page: {
            // The slot holds whichever file claimed the page first. That file is this one when the
            // chain loops back on itself.
            const int owner = owners[page_slot(walk.stopped_at)];
            if (owner == file) return from + target + ", a page it already holds";
            return from + target + ", a page of file " + std::to_string(owner);
        }
        case ChainEnd::last_page:
            break;
    }
    // An intact chain has nothing to describe and yields the empty string.
    return {};
}

// Every data page in data-page order: bank 0 after its system pages, then banks 1...
std::vector<std::uint16_t> data_pages_in_order(const Image& image) {
    std::vector<std::uint16_t> pages;
    for (int bank = 0; bank < image.banks; ++bank) {
        for (int page = first_data_page(image, bank); page < pages_per_bank; ++page) {
            pages.push_back(make_page_ref(bank, page));
        }
    }
    return pages;
}

void set_index_entry(Image& image, std::uint16_t page_ref, std::uint16_t value) {
    // Each bank's index page holds one 16-bit entry per page of that bank, system pages included.
    // The checksum and mirror are not updated here.
    write_u16(image, index_page_offset(page_ref >> 8) + 2 * static_cast<std::size_t>(page_ref & 0xFF), value);
}

void write_fresh_id_block(Image& image, std::int32_t channel) {
    write_u32(image, id_block + id_field::repaired, 0xFFFFFFFF);
    // The channel is added to the base, so fresh images for different ports differ in this field.
    write_u32(image, id_block + id_field::random, fresh_random_base + static_cast<std::uint32_t>(channel));
    write_u16(image, id_block + id_field::device_id, fresh_device_id);
    image.bytes[id_block + id_field::bank_count] = 1;
    image.bytes[id_block + id_field::version] = 0;

    // The sum wraps modulo 65536 through the cast. It is taken after every other field is written,
    // because it covers them.
    std::uint16_t checksum = 0;
    for (std::size_t word = 0; word < id_checksummed_words; ++word) {
        checksum = static_cast<std::uint16_t>(checksum + read_u16(image, id_block + 2 * word));
    }
    write_u16(image, id_block + id_field::checksum, checksum);
    write_u16(image, id_block + id_field::inverted_checksum, static_cast<std::uint16_t>(inverted_checksum_base - checksum));

    // The copies are taken after the checksum is stored, so each copy carries the same checksum.
    for (const std::size_t copy : id_block_copies) {
        std::copy_n(image.bytes.begin() + id_block, block_size, image.bytes.begin() + copy);
    }
}

}  // namespace

std::uint16_t read_u16(const Image& image, std::size_t offset) {
    // Big-endian: the bytes 0x12 0x34 read as 0x1234.
    return static_cast<std::uint16_t>((image.bytes[offset] << 8) | image.bytes[offset + 1]);
}

std::uint32_t read_u32(const Image& image, std::size_t offset) {
    return (static_cast<std::uint32_t>(read_u16(image, offset)) << 16) | read_u16(image, offset + 2);
}

void write_u16(Image& image, std::size_t offset, std::uint16_t value) {
    image.bytes[offset] = static_cast<std::uint8_t>(value >> 8);
    image.bytes[offset + 1] = static_cast<std::uint8_t>(value);
}

void write_u32(Image& image, std::size_t offset, std::uint32_t value) {
    write_u16(image, offset, static_cast<std::uint16_t>(value >> 16));
    write_u16(image, offset + 2, static_cast<std::uint16_t>(value));
}

void format_image(Image& image, std::int32_t channel) {
    image.banks = 1;
    // Zeroing the whole bank makes every directory entry read as not in use. It also leaves the
    // index entries of system pages at 0.
    image.bytes.assign(bank_size, 0);

    image.bytes[label_block] = fresh_label_first_byte;
    for (std::size_t i = 1; i < block_size; ++i) image.bytes[label_block + i] = static_cast<std::uint8_t>(i);

    write_fresh_id_block(image, channel);
    for (const std::uint16_t page : data_pages_in_order(image)) set_index_entry(image, page, index_free);
    // The data pages were just marked free, so the checksum and mirror must be rebuilt to match.
    refresh_index(image);
}

std::size_t page_offset(int bank, int page) {
    return static_cast<std::size_t>(bank) * bank_size + static_cast<std::size_t>(page) * page_size;
}

std::size_t directory_entry_offset(const Image& image, int index) {
    return page_offset(0, 1 + 2 * image.banks) + static_cast<std::size_t>(index) * dir_field::size;
}

// In bank 0, page 0 holds the label and ID blocks, B pages hold the indexes and B their mirrors,
// and the two pages from 1 + 2B hold the directory.
int first_data_page(const Image& image, int bank) { return bank == 0 ? 3 + 2 * image.banks : 1; }

std::uint16_t index_entry(const Image& image, std::uint16_t page_ref) {
    return read_u16(image, index_page_offset(page_ref >> 8) + 2 * static_cast<std::size_t>(page_ref & 0xFF));
}

std::vector<std::uint16_t> walk_chain(const Image& image, std::uint16_t first_page) {
    // A fresh owners table means only the chain's own repeated pages stop the walk. The file
    // number passed is never read back.
    std::vector<int> owners = no_owners(image);
    return follow_chain(image, first_page, 0, owners).pages;
}

std::vector<std::string> repair_index(Image& image) {
    std::vector<std::string> damage;
    // One table shared across all files, walked in directory order, lets an earlier file keep a
    // page that a later file also reaches.
    std::vector<int> owners = no_owners(image);
    for (int file = 0; file < directory_entries; ++file) {
        if (!entry_in_use(image, file)) continue;
        const std::size_t entry = directory_entry_offset(image, file);
        const ChainWalk walk = follow_chain(image, read_u16(image, entry + dir_field::first_page), file, owners);
        if (walk.end == ChainEnd::last_page) continue;
        damage.push_back(describe_damage(file, walk, owners));
        if (walk.pages.empty()) {
            // 0x0000 is page 0 of bank 0, which is no data page, so any later walk of this file
            // yields no pages.
            write_u16(image, entry + dir_field::first_page, no_page);
        } else {
            // Only the last intact page is rewritten. Pages past the cut that belong to another
            // file keep that file's links.
            set_index_entry(image, walk.pages.back(), index_last_page);
        }
    }
    if (!damage.empty()) refresh_index(image);
    return damage;
}

std::vector<std::uint16_t> allocate_pages(Image& image, int count) {
    if (count < 1) return {};
    std::vector<std::uint16_t> taken;
    // Free pages are only collected here, so a shortage returns before anything in the image has
    // changed.
    for (const std::uint16_t page : data_pages_in_order(image)) {
        if (static_cast<int>(taken.size()) == count) break;
        if (index_entry(image, page) == index_free) taken.push_back(page);
    }
    if (static_cast<int>(taken.size()) < count) return {};

    for (std::size_t i = 0; i < taken.size(); ++i) {
        // With free pages 7, 9 and 12 and a count of 3, the links become 7→9, 9→12, and 12 gets
        // the end mark.
        set_index_entry(image, taken[i], i + 1 < taken.size() ? taken[i + 1] : index_last_page);
        const std::size_t offset = page_offset(taken[i] >> 8, taken[i] & 0xFF);
        std::fill_n(image.bytes.begin() + static_cast<std::ptrdiff_t>(offset), page_size, 0);
    }
    refresh_index(image);
    return taken;
}

void release_pages(Image& image, const std::vector<std::uint16_t>& pages) {
    for (const std::uint16_t page : pages) set_index_entry(image, page, index_free);
    refresh_index(image);
}

int free_page_count(const Image& image) {
    int free = 0;
    for (const std::uint16_t page : data_pages_in_order(image)) {
        if (index_entry(image, page) == index_free) ++free;
    }
    return free;
}

void refresh_index(Image& image) {
    for (int bank = 0; bank < image.banks; ++bank) {
        const std::size_t page = index_page_offset(bank);
        // In bank 0 the sum skips the 3 + 2B entries of the system pages, which is 2 * (3 + 2B) =
        // 4B + 6 bytes. In other banks it skips page 0's entry. Either way the checksum byte at
        // offset 1 is excluded from its own sum.
        const std::size_t checksummed_from = bank == 0 ? 4 * static_cast<std::size_t>(image.banks) + 6 : 2;
        std::uint8_t checksum = 0;
        for (std::size_t i = checksummed_from; i < page_size; ++i) checksum = static_cast<std::uint8_t>(checksum + image.bytes[page + i]);
        image.bytes[page + 1] = checksum;
        // The mirror is copied after the checksum is stored, so both copies agree.
        std::copy_n(image.bytes.begin() + static_cast<std::ptrdiff_t>(page), page_size,
                    image.bytes.begin() + static_cast<std::ptrdiff_t>(mirror_page_offset(image, bank)));
    }
}

bool entry_in_use(const Image& image, int index) {
    const std::size_t entry = directory_entry_offset(image, index);
    return read_u16(image, entry + dir_field::company_code) != 0 && read_u32(image, entry + dir_field::game_code) != 0;
}

int find_file(const Image& image, const FileKey& key) {
    for (int index = 0; index < directory_entries; ++index) {
        if (!entry_in_use(image, index)) continue;
        const std::size_t entry = directory_entry_offset(image, index);
        // The name and extension are compared byte for byte over their full fixed widths, padding
        // included. The first match in directory order wins.
        if (read_u16(image, entry + dir_field::company_code) == key.company_code &&
            read_u32(image, entry + dir_field::game_code) == key.game_code &&
            std::memcmp(&image.bytes[entry + dir_field::name], key.name, dir_field::name_size) == 0 &&
            std::memcmp(&image.bytes[entry + dir_field::extension], key.extension, dir_field::extension_size) == 0) {
            return index;
        }
    }
    return -1;
}

bool convert_to_one_bank(const Image& image, std::int32_t channel, Image& converted) {
    format_image(converted, channel);
    for (int index = 0; index < directory_entries; ++index) {
        if (!entry_in_use(image, index)) continue;
        const std::size_t old_entry = directory_entry_offset(image, index);
        // The old image is only read. Its chain is walked with the same stopping rules as
        // walk_chain.
        const std::vector<std::uint16_t> chain = walk_chain(image, read_u16(image, old_entry + dir_field::first_page));
        const std::vector<std::uint16_t> pages = allocate_pages(converted, static_cast<int>(chain.size()));
        // Pages run out in the one-bank image when the files together need more than its data
        // pages.
        if (pages.empty()) return false;

        // The pages are copied in chain order into the new chain, so page i of the file stays page
        // i.
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const auto from = image.bytes.begin() + static_cast<std::ptrdiff_t>(page_offset(chain[i] >> 8, chain[i] & 0xFF));
            std::copy_n(from, page_size,
                        converted.bytes.begin() + static_cast<std::ptrdiff_t>(page_offset(pages[i] >> 8, pages[i] & 0xFF)));
        }
        // The file keeps its directory index, but the offset is recomputed because the directory's
        // position depends on the bank count.
        const std::size_t new_entry = directory_entry_offset(converted, index);
        std::copy_n(image.bytes.begin() + static_cast<std::ptrdiff_t>(old_entry), dir_field::size,
                    converted.bytes.begin() + static_cast<std::ptrdiff_t>(new_entry));
        // The copied entry still names the old first page, so it is replaced with the new chain's
        // head.
        write_u16(converted, new_entry + dir_field::first_page, pages.front());
    }
    return true;
}

}  // namespace varkon::pak
