// The texture pool on lavapipe: entries by kind and size, reuse after a reset, and the
// textures and descriptor sets an entry is made with.

#include <gtest/gtest.h>

#include "frame_gpu_fixture.hpp"
#include "lumora/frame/texture_pool.hpp"
#include "vulkan_texture.hpp"

namespace Lumora {
namespace {

using namespace tessel;

// Checks how the texture pool rounds sizes, hands out entries by depth flag and rounded size,
// reuses ids after a reset or release, and which textures and descriptor sets an entry is built
// with. Entries are requested through use and freed in bulk by reset or one at a time by release.
// Entry references taken before a reset are only read for their ids afterwards. poolDescOf casts a
// pool texture to VulkanTexture to read its description, so these checks rely on the fixture
// creating Vulkan textures.
const RenderTextureDesc& poolDescOf(const std::unique_ptr<RenderTexture>& texture) {
    return static_cast<const VulkanTexture&>(*texture).desc();
}

TEST(TexturePoolSizes, RoundUpTo32) {
    // Exact multiples of 32, including 0, stay as they are, and anything above a multiple goes to
    // the next one: 33 becomes 64 and 240 becomes 256.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 0},   {1, 32},  {31, 32},
                                                             {32, 32}, {33, 64}, {240, 256}};
    for (const auto& [size, rounded] : cases) EXPECT_EQ(TexturePool::roundUpTo32(size), rounded) << size;
}

class TexturePoolTest : public Testing::FrameGpuTest {};

TEST_F(TexturePoolTest, HandsOutEntriesByKindAndRoundedSize) {
    TexturePool pool;
    // The arguments are the device, the depth flag, width, height and a precision selector: 0
    // gives R8G8B8A8 here, and 1 gives R16G16B16A16 in the next test.
    TexturePool::Entry& first = pool.use(device.get(), false, 320, 240, 0);
    TexturePool::Entry& second = pool.use(device.get(), false, 320, 240, 0);
    ASSERT_NE(first.id, second.id) << "an entry in use is never handed out twice";
    for (const TexturePool::Entry* entry : {&first, &second}) {
        EXPECT_EQ(entry->width, 320u);
        // Only the height is rounded: 320 is already a multiple of 32, while 240 goes up to 256.
        EXPECT_EQ(entry->height, 256u);
        EXPECT_TRUE(entry->inUse);
    }
    const RenderTextureDesc& colour = poolDescOf(first.textureA);
    EXPECT_EQ(colour.format, RenderFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(colour.width, 320u);
    EXPECT_EQ(colour.height, 256u);
    EXPECT_EQ(colour.flags, RenderTextureFlag::STORAGE | RenderTextureFlag::UNORDERED_ACCESS);
    // A colour entry pairs its RGBA texture with an R8_UINT second texture.
    EXPECT_EQ(poolDescOf(first.textureB).format, RenderFormat::R8_UINT);
    EXPECT_NE(first.readSet, nullptr);
    EXPECT_NE(first.writeSet, nullptr);

    // Same size with the depth flag set is a separate kind, so it makes a third entry whose first
    // texture is R32_FLOAT.
    const TexturePool::Entry& depth = pool.use(device.get(), true, 320, 240, 0);
    EXPECT_NE(depth.id, first.id);
    EXPECT_NE(depth.id, second.id);
    EXPECT_EQ(poolDescOf(depth.textureA).format, RenderFormat::R32_FLOAT);

    const std::uint64_t lower = std::min(first.id, second.id);
    pool.reset();
    // 300x230 rounds to 320x256, the size of both colour entries, which are free after the reset.
    EXPECT_EQ(pool.use(device.get(), false, 300, 230, 0).id, lower) << "the lowest free id of the size is taken";
    pool.reset();
    EXPECT_EQ(pool.use(device.get(), true, 320, 240, 0).id, depth.id) << "depth never serves colour";
    // Neither request after a reset created an entry, so the pool still holds three.
    EXPECT_EQ(pool.entries().size(), 3u);
}

TEST_F(TexturePoolTest, HighPrecisionColourAndRelease) {
    TexturePool pool;
    const TexturePool::Entry& wide = pool.use(device.get(), false, 64, 64, 1);
    EXPECT_EQ(poolDescOf(wide.textureA).format, RenderFormat::R16G16B16A16_UNORM);
    const std::uint64_t id = wide.id;

    // id + 100 is not an id the pool handed out.
    pool.release(id + 100);
    EXPECT_TRUE(pool.find(id)->inUse) << "releasing an unknown id changes nothing";
    EXPECT_EQ(pool.find(id + 100), nullptr);
    pool.release(id);
    EXPECT_FALSE(pool.find(id)->inUse);
    // The released entry matches kind, rounded size and precision, so use returns it again.
    EXPECT_EQ(pool.use(device.get(), false, 64, 64, 1).id, id);
}

}  // namespace
}  // namespace Lumora
