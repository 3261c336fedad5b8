#pragma once
// A packer for the cartridge's RNC blocks, for tests and benchmarks: a greedy LZ77 parse
// written in either method's stream, behind the 18-byte header. Method 1 uses fixed
// 4-bit codes for its sixteen value classes (so literal runs, distances and lengths stay
// below 32768); method 2 the bit codes of its tokens.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

namespace core_test {

// A literal run followed by a match; the last item of a parse has no match (length 0).
struct LzItem {
    std::vector<std::uint8_t> literals;
    std::uint32_t distance = 0;
    std::uint32_t length = 0;
};

// Greedy: at each position the longest match among the last 64 positions that share its
// next three bytes.
inline std::vector<LzItem> lz_parse(std::span<const std::uint8_t> data, std::uint32_t window,
                                    std::uint32_t max_length) {
    constexpr std::size_t chain_limit = 64;
    const auto key = [&](std::size_t at) {
        return (static_cast<std::uint32_t>(data[at]) << 16 | data[at + 1] << 8 | data[at + 2]) * 2654435761u >> 16;
    };
    std::vector<std::int64_t> head(1 << 16, -1), previous(data.size(), -1);
    const auto remember = [&](std::size_t at) {
        if (at + 2 >= data.size()) return;
        const std::uint32_t k = key(at);
        previous[at] = head[k];
        head[k] = static_cast<std::int64_t>(at);
    };
    std::vector<LzItem> items(1);
    std::size_t i = 0;
    while (i < data.size()) {
        std::uint32_t best_length = 0, best_distance = 0;
        if (i + 2 < data.size()) {
            std::int64_t from = head[key(i)];
            for (std::size_t tries = 0;
                 from >= 0 && i - static_cast<std::size_t>(from) <= window && tries < chain_limit;
                 ++tries, from = previous[static_cast<std::size_t>(from)]) {
                const auto start = static_cast<std::size_t>(from);
                std::uint32_t n = 0;
                while (n < max_length && i + n < data.size() && data[start + n] == data[i + n]) ++n;
                if (n > best_length) {
                    best_length = n;
                    best_distance = static_cast<std::uint32_t>(i - start);
                }
            }
        }
        if (best_length >= 3) {
            items.back().distance = best_distance;
            items.back().length = best_length;
            items.emplace_back();
            for (std::uint32_t n = 0; n < best_length; ++n) remember(i + n);
            i += best_length;
        } else {
            items.back().literals.push_back(data[i]);
            remember(i++);
        }
    }
    return items;
}

// Text-like data: words of a small vocabulary and now and then a stray byte, so a parse
// finds matches of every length and distance.
inline std::vector<std::uint8_t> sample_text(std::size_t size, std::uint32_t seed) {
    static const char* const words[] = {"cache ", "block ",     "the ", "heap ", "thread ",
                                        "a ",     "cartridge ", "x",    "zz",    "queue\n"};
    std::vector<std::uint8_t> data;
    std::uint32_t state = seed;
    while (data.size() < size) {
        state = state * 1103515245u + 12345u;
        const char* word = words[(state >> 16) % std::size(words)];
        for (const char* c = word; *c != 0; ++c) data.push_back(static_cast<std::uint8_t>(*c));
        if ((state >> 8) % 7 == 0) data.push_back(static_cast<std::uint8_t>(state >> 24));
    }
    data.resize(size);
    return data;
}

inline std::vector<std::uint8_t> rnc_header(std::uint8_t method, std::size_t unpacked, std::size_t packed) {
    std::vector<std::uint8_t> header = {'R', 'N', 'C', method};
    for (std::size_t value : {unpacked, packed}) {
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    header.resize(18, 0);
    return header;
}

// Method 1's stream: 16-bit little-endian words of bits, least significant first; raw
// bytes go where the next word would start.
class HuffmanStream {
public:
    HuffmanStream() { bits(0, 2); }

    void bits(std::uint32_t value, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) bit((value >> i) & 1);
    }

    void raw(std::span<const std::uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

    // Sixteen symbols, each with a 4-bit code equal to its number.
    void fixed_table() {
        bits(16, 5);
        for (int j = 0; j < 16; ++j) bits(4, 4);
    }

    void value(std::uint32_t v) {
        const std::uint32_t symbol = v < 2 ? v : static_cast<std::uint32_t>(std::bit_width(v));
        for (int i = 3; i >= 0; --i) bit((symbol >> i) & 1);
        if (symbol >= 2) bits(v - (1u << (symbol - 1)), symbol - 1);
    }

    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    void bit(std::uint32_t b) {
        if (used_ == 16) {
            word_ = out_.size();
            out_.resize(out_.size() + 2);
            used_ = 0;
        }
        if (b != 0) out_[word_ + used_ / 8] |= static_cast<std::uint8_t>(1u << (used_ % 8));
        ++used_;
    }

    std::vector<std::uint8_t> out_;
    std::size_t word_ = 0;
    std::uint32_t used_ = 16;
};

// Method 2's stream: control bytes read most significant bit first, fetched when their
// first bit is needed; raw bytes between them.
class LzStreamWriter {
public:
    LzStreamWriter() : out_{0}, used_(2) {}

    void bit(std::uint32_t b) {
        if (used_ == 8) {
            control_ = out_.size();
            out_.push_back(0);
            used_ = 0;
        }
        if (b != 0) out_[control_] |= static_cast<std::uint8_t>(0x80u >> used_);
        ++used_;
    }

    void bits(std::uint32_t value, std::uint32_t count) {
        for (std::uint32_t i = count; i-- > 0;) bit((value >> i) & 1);
    }

    void byte(std::uint32_t value) { out_.push_back(static_cast<std::uint8_t>(value)); }

    void literal(std::uint8_t value) {
        bit(0);
        byte(value);
    }

    // 12 to 72 raw bytes, a multiple of 4.
    void literal_run(std::span<const std::uint8_t> bytes) {
        bits(0b10111, 5);
        bits(static_cast<std::uint32_t>(bytes.size() / 4 - 3), 4);
        for (std::uint8_t b : bytes) byte(b);
    }

    void match(std::uint32_t distance, std::uint32_t length) {
        if (length == 2) {
            bits(0b110, 3);
            byte(distance - 1);
            return;
        }
        if (length == 3) {
            bits(0b1110, 4);
        } else if (length <= 5) {
            bits(0b10, 2);
            bit(length - 4);
            bit(0);
        } else if (length <= 8) {
            bits(0b10, 2);
            bit((length - 6) >> 1);
            bit(1);
            bit((length - 6) & 1);
        } else {
            bits(0b1111, 4);
            byte(length - 8);
        }
        distance_code(distance);
    }

    void end() {
        bits(0b1111, 4);
        byte(0);
        bit(0);
    }

    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    void distance_code(std::uint32_t distance) {
        const std::uint32_t high = (distance - 1) >> 8;
        if (high == 0) {
            bit(0);
        } else if (high == 1) {
            bits(0b110, 3);
        } else if (high < 4) {
            bits(0b100, 3);
            bit(high - 2);
        } else if (high < 8) {
            bit(1);
            bit((high - 4) >> 1);
            bit(1);
            bit((high - 4) & 1);
            bit(1);
        } else {
            const std::uint32_t pair = high >> 1;
            bit(1);
            bit((pair - 4) >> 1);
            bit(1);
            bit((pair - 4) & 1);
            bit(0);
            bit(high & 1);
        }
        byte((distance - 1) & 0xFF);
    }

    std::vector<std::uint8_t> out_;
    std::size_t control_ = 0;
    std::uint32_t used_;
};

inline std::vector<std::uint8_t> with_header(std::uint8_t method, std::size_t unpacked,
                                             std::vector<std::uint8_t> packed) {
    std::vector<std::uint8_t> block = rnc_header(method, unpacked, packed.size());
    block.insert(block.end(), packed.begin(), packed.end());
    return block;
}

// Blocks of at most 65535 runs. A block ends with a run, so a match that would follow
// a block's last run opens the next block, after an empty run.
inline std::vector<std::uint8_t> pack_huffman(std::span<const std::uint8_t> data) {
    std::vector<LzItem> items = lz_parse(data, 4096, 255);
    HuffmanStream s;
    constexpr std::size_t per_block = 0xFFFF;
    for (std::size_t first = 0; first < items.size();) {
        const std::size_t count = std::min(per_block, items.size() - first);
        for (int t = 0; t < 3; ++t) s.fixed_table();
        s.bits(static_cast<std::uint32_t>(count), 16);
        for (std::size_t k = first; k < first + count; ++k) {
            s.value(static_cast<std::uint32_t>(items[k].literals.size()));
            s.raw(items[k].literals);
            if (k + 1 == first + count) break;
            s.value(items[k].distance - 1);
            s.value(items[k].length - 2);
        }
        LzItem& last = items[first + count - 1];
        if (last.length == 0) {
            first += count;
        } else {
            last.literals.clear();
            first += count - 1;
        }
    }
    return with_header(1, data.size(), s.take());
}

inline std::vector<std::uint8_t> pack_lz(std::span<const std::uint8_t> data) {
    LzStreamWriter s;
    for (const LzItem& item : lz_parse(data, 4096, 263)) {
        for (std::uint8_t b : item.literals) s.literal(b);
        if (item.length != 0) s.match(item.distance, item.length);
    }
    s.end();
    return with_header(2, data.size(), s.take());
}

}  // namespace core_test
