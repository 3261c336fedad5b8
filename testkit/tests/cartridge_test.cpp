// Synthetic cartridge images in the three byte orders.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/cartridge.hpp"

namespace {

using testkit::make_cartridge_image;
using testkit::RomByteOrder;
using testkit::to_big_endian;

constexpr std::size_t image_size = 0x4000;

// Returns the image's first word as four bytes, in whatever order the image is stored.
std::vector<std::uint8_t> first_bytes(const std::vector<std::uint8_t>& image) {
    return {image.begin(), image.begin() + 4};
}

TEST(CartridgeImage, BigEndianImageHasTheMagicTheNameAndAnAddressDependentBody) {
    const auto image = make_cartridge_image(image_size, "VARKON TEST");
    ASSERT_EQ(image.size(), image_size);
    // This is the magic in big-endian order, followed at 0x20 by the name padded with spaces to 20
    // bytes.
    EXPECT_EQ(first_bytes(image), (std::vector<std::uint8_t>{0x80, 0x37, 0x12, 0x40}));
    EXPECT_EQ(std::string(image.begin() + 0x20, image.begin() + 0x34), "VARKON TEST         ");

    const auto other = make_cartridge_image(image_size, "OTHER GAME");
    // Everything from 0x34 onward must be identical for two different names.
    EXPECT_EQ(std::vector(image.begin() + 0x34, image.end()), std::vector(other.begin() + 0x34, other.end()))
        << "the body depends only on the address";
    std::size_t unchanged_by_swaps = 0;
    // This counts the words from 0x40 onward that swapping halfwords or reversing the word would
    // leave unchanged. For a 0x4000-byte image the bound is 4096 / 50 = 81 of its 4080 words, so a
    // wrong order almost always shows.
    for (std::size_t i = 0x40; i < image.size(); i += 4) {
        const bool halfwords_alike = image[i] == image[i + 1] && image[i + 2] == image[i + 3];
        const bool palindrome = image[i] == image[i + 3] && image[i + 1] == image[i + 2];
        if (halfwords_alike || palindrome) ++unchanged_by_swaps;
    }
    EXPECT_LT(unchanged_by_swaps, image.size() / 4 / 50) << "a wrong byte order must show in the body";
}

TEST(CartridgeImage, SwappedOrdersMoveEveryByteByTheirGroupRule) {
    const auto big = make_cartridge_image(image_size, "VARKON TEST");
    const auto swapped = make_cartridge_image(image_size, "VARKON TEST", RomByteOrder::byte_swapped);
    const auto little = make_cartridge_image(image_size, "VARKON TEST", RomByteOrder::little_endian);

    EXPECT_EQ(first_bytes(swapped), (std::vector<std::uint8_t>{0x37, 0x80, 0x40, 0x12}));
    EXPECT_EQ(first_bytes(little), (std::vector<std::uint8_t>{0x40, 0x12, 0x37, 0x80}));
    for (std::size_t i = 0; i < image_size; ++i) {
        // Byte-swapped order exchanges each pair of bytes (index ^ 1), while little-endian order
        // reverses each word (index ^ 3). For example, the magic 80 37 12 40 becomes 37 80 40 12
        // and 40 12 37 80.
        ASSERT_EQ(swapped[i], big[i ^ 1]) << i;
        ASSERT_EQ(little[i], big[i ^ 3]) << i;
    }
}

TEST(CartridgeImage, AllThreeOrdersConvertToTheSameBigEndianBytes) {
    const auto big = make_cartridge_image(image_size, "VARKON TEST");
    for (const RomByteOrder order : {RomByteOrder::big_endian, RomByteOrder::byte_swapped, RomByteOrder::little_endian}) {
        EXPECT_EQ(to_big_endian(make_cartridge_image(image_size, "VARKON TEST", order)), big)
            << static_cast<int>(order);
    }
}

TEST(CartridgeImage, ConversionPadsToWholeWordsWithZeros) {
    // A 5-byte image is not a whole number of words, so converting it rounds up to 8 bytes with
    // bytes 5 to 7 set to zero.
    const auto image = make_cartridge_image(5, "");
    const auto padded = to_big_endian(image);
    ASSERT_EQ(padded.size(), 8u);
    EXPECT_EQ(padded[4], image[4]);
    EXPECT_EQ(padded[5], 0);
    EXPECT_EQ(padded[7], 0);
}

TEST(CartridgeImage, RejectsWhatItCannotBuildOrConvert) {
    // A 21-character name does not fit the 20-byte field, and a little-endian image must be a
    // whole number of words. The four bytes 80 37 12 41 match the magic in none of the three
    // orders.
    EXPECT_THROW(make_cartridge_image(0x1000, "A NAME OF TWENTY-ONE!"), std::invalid_argument);
    EXPECT_THROW(make_cartridge_image(0x1002, "", RomByteOrder::little_endian), std::invalid_argument);
    const std::vector<std::uint8_t> not_an_image = {0x80, 0x37, 0x12, 0x41};
    EXPECT_THROW(to_big_endian(not_an_image), std::invalid_argument);
}

}  // namespace
