// Animation blocks from the cartridge, decoded by the job thread's callback when their
// load completes: the decoded layout and header, the three stream modes, the smoothing and
// normalising of rotation tracks, and blocks whose mode or counts cannot be decoded.

#include <gtest/gtest.h>

#include "anim_fixture.hpp"

namespace {

using namespace anim_test;

constexpr std::int32_t frames = 5;  // cubic keys of 5 frames sample the ramps at whole frames 0, 1, 2, 4

Animation two_by_two(std::int32_t mode, std::int32_t radius) {
    Animation a;
    a.frames = frames;
    a.mode = mode;
    a.radius = radius;
    a.translations = {{Ramp{3, 2}, Ramp{-10, 1}, Ramp{100, -4}}, {Ramp{0, 0}, Ramp{-128, 3}, Ramp{7, 0}}};
    a.rotations = {{Ramp{0.5f, -0.1f}, Ramp{0.0f, 0.1f}, Ramp{-0.5f, 0.0f}, Ramp{0.75f, 0.05f}},
                   {Ramp{0.0f, 0.0f}, Ramp{0.0f, 0.0f}, Ramp{0.0f, 0.0f}, Ramp{1.0f, 0.0f}}};
    a.joints = {{0, 0}, {1, 1}};
    a.yaws = std::vector<std::int16_t>(frames, 0);
    a.events = {1, 3};
    a.info = {1, 2, 3, 4, 5, 6};
    return a;
}

// The rotation frames the decoder should leave: each component averaged in place over
// frames j − r .. j + r (cyclic), then each frame scaled to unit length.
std::vector<std::array<float, 4>> expected_rotations(const std::array<Ramp, 4>& track, std::int32_t r) {
    std::vector<std::array<float, 4>> f(frames);
    for (std::int32_t j = 0; j < frames; ++j)
        for (int c = 0; c < 4; ++c) f[j][c] = track[c].at(j);
    for (int c = 0; c < 4 && r > 0; ++c) {
        for (std::int32_t j = 0; j < frames; ++j) {
            float sum = 0;
            for (std::int32_t k = -r; k <= r; ++k) sum += f[((j + k) % frames + frames) % frames][c];
            f[j][c] = sum / static_cast<float>(2 * r + 1);
        }
    }
    for (auto& q : f) {
        const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (float& v : q) v /= n;
    }
    return f;
}

using Patch = std::function<void(std::vector<std::uint8_t>&)>;

class KeyframeDecodeTest : public AnimationTest {
protected:
    static constexpr std::uint32_t spacing = 0x1000;

    // Puts the animations on the cartridge, requests them all through the cache, lets the
    // job thread decode them and returns the decoded blocks' data addresses (0 where the
    // slot was emptied); the stored bytes are kept in `stored_`.
    std::vector<std::uint32_t> load(const std::vector<Animation>& animations, const std::vector<Patch>& patches = {}) {
        std::vector<std::uint32_t> sizes;
        stored_.clear();
        for (std::size_t i = 0; i < animations.size(); ++i) {
            const auto offset = first_block + spacing * static_cast<std::uint32_t>(i);
            sizes.push_back(put_on_cartridge(animations[i], offset, i < patches.size() ? patches[i] : Patch{}));
            stored_.emplace_back(image_.begin() + offset, image_.begin() + offset + sizes.back());
        }
        std::vector<std::uint32_t> early, late, slots;
        with_services([&](MipsContext* c) {
            for (std::size_t i = 0; i < sizes.size(); ++i) early.push_back(request(c, first_block + spacing * static_cast<std::uint32_t>(i), sizes[i]));
            let_services_run(c);
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                const std::uint32_t offset = first_block + spacing * static_cast<std::uint32_t>(i);
                const std::uint32_t r = resident_request(0x10000000 + offset);
                slots.push_back(r != 0 ? u32_at(r) : 0);  // an emptied slot releases its request
                late.push_back(slots.back() != 0 ? request(c, offset, sizes[i]) : 0);
            }
        });
        std::vector<std::uint32_t> blocks;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            EXPECT_EQ(early[i], 0u);  // queued: nothing until the load completes
            if (slots[i] != 0) EXPECT_EQ(late[i], slots[i]);
            blocks.push_back(slots[i] != 0 && late[i] != 0 ? u32_at(late[i]) : 0);
        }
        return blocks;
    }
    std::vector<std::vector<std::uint8_t>> stored_;
};

TEST_F(KeyframeDecodeTest, EveryModeDecodesIntoTheSameLayoutAndFrames) {
    const std::int32_t modes[] = {2, 1, 0};
    const std::vector<std::uint32_t> blocks = load({two_by_two(2, 0), two_by_two(1, 0), two_by_two(0, 0)});
    for (std::size_t m = 0; m < 3; ++m) {
        const std::int32_t mode = modes[m];
        SCOPED_TRACE(mode);
        const Animation a = two_by_two(mode, 0);
        const std::uint32_t d = blocks[m];
        ASSERT_NE(d, 0u);
        const std::vector<std::uint8_t>& stored = stored_[m];
        EXPECT_EQ(u32_at(d), 7u);
        EXPECT_EQ(u32_at(d + 4), 0x28u);
        for (std::uint32_t c : {0u, 1u, 2u, 3u, 4u, 6u}) {
            const std::uint32_t from = word_of(stored, 4 + 4 * c), to = word_of(stored, 8 + 4 * c);
            EXPECT_EQ(bytes_at(chunk(d, c), to - from),
                      std::vector<std::uint8_t>(stored.begin() + from, stored.begin() + to))
                << "chunk " << c;
        }
        const std::uint32_t t5 = chunk(d, 5);
        const std::uint32_t size_j = 16 + 16 * 2 * frames;
        EXPECT_EQ(words_at(t5, 5), (std::vector<std::uint32_t>{3, 0x18, 0x38, 0x38 + size_j, 0x38 + 2 * size_j}));
        const std::uint32_t h = chunk(t5, 0);
        EXPECT_EQ(u32_at(h + 8), static_cast<std::uint32_t>(mode));
        EXPECT_EQ(u32_at(h + 0x0C), 0x5EEDF00Du);
        EXPECT_EQ(f32_at(h + 0x18), static_cast<float>(frames));
        EXPECT_EQ(f32_at(h + 0x1C), 1.0f);

        const std::uint32_t translations = chunk(t5, 1), rotations = chunk(t5, 2);
        EXPECT_EQ(words_at(translations, 4), (std::vector<std::uint32_t>{2, 16, 16 + 16 * frames, 16 + 32 * frames}));
        const float tolerance = mode == 2 ? 0.0f : 1e-3f;
        for (std::uint32_t t = 0; t < 2; ++t) {
            const auto rot = expected_rotations(a.rotations[t], 0);
            for (std::int32_t j = 0; j < frames; ++j) {
                const std::uint32_t tf = chunk(translations, t) + 16 * static_cast<std::uint32_t>(j);
                const std::uint32_t rf = chunk(rotations, t) + 16 * static_cast<std::uint32_t>(j);
                for (std::uint32_t c = 0; c < 3; ++c) EXPECT_NEAR(f32_at(tf + 4 * c), a.translations[t][c].at(j), tolerance);
                EXPECT_EQ(u32_at(tf + 12), 0u);  // the fourth word of a translation frame stays unwritten
                for (std::uint32_t c = 0; c < 4; ++c) EXPECT_NEAR(f32_at(rf + 4 * c), rot[j][c], 0.01f) << t << "/" << j;
            }
        }
    }
}

// A radius of 1, and the largest radius a track allows: its frame count.
TEST_F(KeyframeDecodeTest, RotationsAreSmoothedInPlaceAroundTheTrackButTranslationsAreNot) {
    const std::int32_t radii[] = {1, frames};
    const std::vector<std::uint32_t> blocks = load({two_by_two(2, radii[0]), two_by_two(2, radii[1])});
    for (std::size_t i = 0; i < std::size(radii); ++i) {
        SCOPED_TRACE(radii[i]);
        const Animation a = two_by_two(2, radii[i]);
        ASSERT_NE(blocks[i], 0u);
        const std::uint32_t t5 = chunk(blocks[i], 5);
        const auto rot = expected_rotations(a.rotations[0], radii[i]);
        for (std::int32_t j = 0; j < frames; ++j) {
            const std::uint32_t rf = chunk(chunk(t5, 2), 0) + 16 * static_cast<std::uint32_t>(j);
            for (std::uint32_t c = 0; c < 4; ++c) EXPECT_NEAR(f32_at(rf + 4 * c), rot[j][c], 1e-5f) << j;
            EXPECT_EQ(f32_at(chunk(chunk(t5, 1), 0) + 16 * static_cast<std::uint32_t>(j)), a.translations[0][0].at(j));
        }
    }
}

TEST_F(KeyframeDecodeTest, AOneFrameAnimationTakesTheShortRate) {
    Animation a = two_by_two(2, 0);
    a.frames = 1;
    const std::uint32_t d = load({a})[0];
    ASSERT_NE(d, 0u);
    const std::uint32_t h = chunk(chunk(d, 5), 0);
    EXPECT_EQ(f32_at(h + 0x18), 1.0f);
    EXPECT_EQ(f32_at(h + 0x1C), 7.0f);
}

// The decoder of a stored track chunk alone, with its own rotation range and the frame
// counts the last callback left, decodes the same sets as the callback.
TEST_F(KeyframeDecodeTest, TheStreamDecoderAloneMatchesTheCallback) {
    put_f32(0x800F9A40, rotation_lo);
    put_f32(0x800F9A44, rotation_hi);
    const Animation a = two_by_two(1, 1);
    const std::uint32_t d = load({a})[0];
    ASSERT_NE(d, 0u);
    const std::uint32_t stored_tracks = chunk(write_area, 5);  // the stored block is still where it was written
    constexpr std::uint32_t prepared = 0x80600000;
    const std::uint32_t decoded = chunk(d, 5);
    for (std::uint32_t i = 0; i < 5; ++i) put_u32(prepared + 4 * i, u32_at(decoded + 4 * i));
    call(game::anim_decode_streams, {stored_tracks, prepared});
    EXPECT_EQ(v0(), 1u);
    const std::uint32_t sets = u32_at(decoded + 16) - u32_at(decoded + 8);
    EXPECT_EQ(bytes_at(chunk(prepared, 1), sets), bytes_at(chunk(decoded, 1), sets));
    EXPECT_EQ(u32_at(0x80131C00), 1u);  // the rotation stream came last
}

// The bits of a two-by-two rotation stream of `frames` frames as the stream format lays
// them out: per component the ignored 31-bit field, then its frames in the coding of the
// mode, with 6-bit min and max and 8-bit samples.
std::uint32_t rotation_stream_bits(std::int32_t mode) {
    const std::uint32_t n = 8, f = frames;
    const std::uint32_t component = mode == 2   ? 31 + 32 * f
                                    : mode == 1 ? 31 + 6 + 6 + 6 + n * f
                                                : 31 + 6 + 6 + 6 + 6 + (6 + 4 * n);  // one cubic key
    return 2 * 4 * component;
}

// A stream is read only inside its sub-chunk of the track chunk: the rotation stream's
// chunk cut to the bits its components take decodes as the whole one did, one byte less
// fails the decode. So does the stream decoder alone on that stored track chunk.
TEST_F(KeyframeDecodeTest, AStreamIsReadOnlyInsideItsChunk) {
    auto rotation_stream_bytes = [](std::uint32_t size) {
        return [=](std::vector<std::uint8_t>& bytes) {
            const std::uint32_t tracks = word_of(bytes, 4 + 4 * 5);
            patch_word(bytes, tracks + 4 + 4 * 3, word_of(bytes, tracks + 4 + 4 * 2) + size);
        };
    };
    for (const std::int32_t mode : {2, 1, 0}) {
        SCOPED_TRACE(mode);
        const std::uint32_t bytes = rotation_stream_bits(mode) / 8;
        ASSERT_EQ(rotation_stream_bits(mode) % 8, 0u);
        const Animation a = two_by_two(mode, 1);
        const std::vector<std::uint32_t> blocks =
            load({a, a, a}, {Patch{}, rotation_stream_bytes(bytes), rotation_stream_bytes(bytes - 1)});
        ASSERT_NE(blocks[0], 0u);
        ASSERT_NE(blocks[1], 0u) << "a stream that ends at its chunk's end";
        EXPECT_EQ(blocks[2], 0u) << "a stream one byte longer than its chunk";
        const std::uint32_t decoded_tracks = u32_at(blocks[0] + 4 + 4 * 6) - u32_at(blocks[0] + 4 + 4 * 5);
        EXPECT_EQ(bytes_at(chunk(blocks[1], 5), decoded_tracks), bytes_at(chunk(blocks[0], 5), decoded_tracks));

        // The stored block of the last load is still where it was written.
        const std::uint32_t stored_tracks = chunk(write_area, 5);
        constexpr std::uint32_t prepared = 0x80600000;
        for (std::uint32_t i = 0; i < 5; ++i) put_u32(prepared + 4 * i, u32_at(chunk(blocks[0], 5) + 4 * i));
        put_u32(stored_tracks + 4 + 4 * 3, u32_at(stored_tracks + 4 + 4 * 2) + bytes - 1);
        call(game::anim_decode_streams, {stored_tracks, prepared});
        EXPECT_EQ(v0(), 0u);
        put_u32(stored_tracks + 4 + 4 * 3, u32_at(stored_tracks + 4 + 4 * 2) + bytes);
        call(game::anim_decode_streams, {stored_tracks, prepared});
        EXPECT_EQ(v0(), 1u);
    }
}

// The bytes of a decoded track set: the table rounded to 8 bytes, then the frames.
std::uint64_t set_size(std::uint64_t tracks, std::uint64_t frame_count) {
    return ((4 * tracks + 15) & ~std::uint64_t{7}) + 16 * tracks * frame_count;
}

// Frame and track counts for the stored block `bytes` whose decoded block is exactly
// `total` bytes: the new track chunk (its table, header and both sets), the stored bytes
// beside the old one, and the info record once more. False when the search finds none.
bool counts_for_total(const std::vector<std::uint8_t>& bytes, std::uint64_t total, std::uint32_t& frame_count,
                      std::uint32_t& translation_tracks, std::uint32_t& rotation_tracks) {
    const std::uint64_t track_chunk = word_of(bytes, 4 + 4 * 6) - word_of(bytes, 4 + 4 * 5);
    const std::uint64_t info = word_of(bytes, 4 + 4 * 7) - word_of(bytes, 4 + 4 * 6);
    const std::uint64_t beside = bytes.size() - track_chunk + info;  // the info record counts twice
    for (std::uint64_t n = 1; n < 64; ++n) {
        for (std::uint64_t k = 0; k < 64; ++k) {
            const std::uint64_t fixed = beside + 0x18 + 0x20 + set_size(k, n);
            const std::uint64_t j0 = (total - fixed) / (16 * n + 4);
            for (std::uint64_t j = j0 > 0 ? j0 - 1 : 0; j <= j0 + 1; ++j) {
                if (fixed + set_size(j, n) != total) continue;
                frame_count = static_cast<std::uint32_t>(n);
                translation_tracks = static_cast<std::uint32_t>(j);
                rotation_tracks = static_cast<std::uint32_t>(k);
                return true;
            }
        }
    }
    return false;
}

// Blocks are cartridge data that a patch can change: a mode without a decoder, counts
// whose sizes do not fit the heap, a smoothing radius beyond the track and chunks that
// leave the block fail the decode and empty the slot, without writing beyond the block.
TEST_F(KeyframeDecodeTest, UndecodableBlocksEmptyTheSlot) {
    struct Case {
        const char* name;
        Patch patch;
        Animation animation = two_by_two(2, 1);
    };
    auto header_word = [](std::uint32_t offset, std::uint32_t value) {
        return [=](std::vector<std::uint8_t>& bytes) {
            const std::uint32_t tracks = word_of(bytes, 4 + 4 * 5);
            patch_word(bytes, tracks + word_of(bytes, tracks + 4) + offset, value);
        };
    };
    auto counts = [=](std::uint32_t frame_count, std::uint32_t translation_tracks, std::uint32_t rotation_tracks) {
        return [=](std::vector<std::uint8_t>& bytes) {
            header_word(0x04, frame_count)(bytes);
            header_word(0x14, translation_tracks)(bytes);
            header_word(0x10, rotation_tracks)(bytes);
        };
    };
    // Chunk `c` given `size` bytes by its end offset (the next chunk's start).
    auto chunk_size = [](std::uint32_t c, std::uint32_t size) {
        return [=](std::vector<std::uint8_t>& bytes) {
            patch_word(bytes, 8 + 4 * c, word_of(bytes, 4 + 4 * c) + size);
        };
    };
    // The total below needs the stored bytes beside the track chunk to be a multiple of 16.
    Animation three_events = two_by_two(2, 1);
    three_events.events.push_back(4);
    // The track header placed `from_end` bytes from the end of the track chunk.
    auto track_header_at = [](std::int32_t from_end) {
        return [=](std::vector<std::uint8_t>& bytes) {
            const std::uint32_t tracks = word_of(bytes, 4 + 4 * 5);
            const std::uint32_t tracks_size = word_of(bytes, 4 + 4 * 6) - tracks;
            patch_word(bytes, tracks + 4, tracks_size + static_cast<std::uint32_t>(from_end));
        };
    };
    // Sub-chunk `i` of the track chunk placed at `offset` from its start.
    auto sub_chunk_at = [](std::uint32_t i, std::uint32_t offset) {
        return [=](std::vector<std::uint8_t>& bytes) { patch_word(bytes, word_of(bytes, 4 + 4 * 5) + 4 + 4 * i, offset); };
    };
    const Case cases[] = {
        {"stream mode 3", header_word(0x08, 3)},
        {"translation count 2^30", header_word(0x14, 0x40000000)},
        {"negative rotation count", header_word(0x10, 0xFFFFFFFF)},
        {"negative frame count", header_word(0x04, 0xFFFFFFFD)},
        {"decoded size 0xFFFFFFF0",
         [&](std::vector<std::uint8_t>& bytes) {
             std::uint32_t n = 0, j = 0, k = 0;
             ASSERT_TRUE(counts_for_total(bytes, 0xFFFFFFF0, n, j, k));
             header_word(0x04, n)(bytes);
             header_word(0x14, j)(bytes);
             header_word(0x10, k)(bytes);
         },
         three_events},
        // Counts whose sizes do not even fit 64 bits once multiplied out, at that edge and
        // one frame below it (where the set fits but the sets and header together do not).
        {"2^29 translation tracks of 2^30 frames", counts(0x40000000, 0x20000000, 2)},
        {"2^29 translation tracks of 2^30 - 1 frames", counts(0x3FFFFFFF, 0x20000000, 2)},
        {"2^29 rotation tracks of 2^30 frames", counts(0x40000000, 2, 0x20000000)},
        {"2^31 - 1 tracks of 2^31 - 1 frames", counts(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF)},
        {"radius one past the frame count", header_word(0x00, frames + 1)},
        {"radius 2^31 - 1", header_word(0x00, 0x7FFFFFFF)},
        {"radius -2^31", header_word(0x00, 0x80000000)},
        {"negative radius", header_word(0x00, 0xFFFFFFFF)},
        {"chunk 1 ends one byte before it starts", chunk_size(1, 0xFFFFFFFF)},
        {"chunk 3 ends 8 bytes before it starts", chunk_size(3, 0xFFFFFFF8)},
        {"chunk 6 ends 4 bytes past the block", chunk_size(6, 24 + 4)},
        {"track header runs past the track chunk", track_header_at(-16)},
        {"track header 1 MiB past the track chunk", track_header_at(0x100000)},
        {"translation stream 100 MiB before the track chunk", sub_chunk_at(1, 0xF9FFFFC7)},
        {"rotation stream 1 MiB past the track chunk", sub_chunk_at(2, 0x100000)},
        {"rotation stream ending 1 MiB past the track chunk", sub_chunk_at(3, 0x100000)},
        // Track counts beyond what their streams hold: the reads would run on past them.
        {"1000 raw translation tracks over a stream of 2", header_word(0x14, 1000)},
        {"100 cubic rotation tracks over a stream of 2", header_word(0x10, 100), two_by_two(0, 1)},
        {"4096 zero-frame quantised translation tracks", counts(0, 4096, 2), two_by_two(1, 0)},
    };
    std::vector<Animation> animations;
    std::vector<Patch> patches;
    for (const Case& c : cases) {
        animations.push_back(c.animation);
        patches.push_back(c.patch);
    }
    const std::vector<std::uint32_t> blocks = load(animations, patches);
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(blocks[i], 0u) << cases[i].name;
}

}  // namespace
