/*
 * Drives RDP commands through their GBI-numbered handlers and checks what lands in RDP and draw
 * state. The fixture installs the RDP handler table, a 320-pixel colour image and a 1280 × 960
 * quarter-pixel scissor. run writes one 8-byte unit at commandBase, dispatches it by its command
 * byte and returns the address the handler leaves. Further tests cover the three-unit texture
 * rectangle and the full sync that ends a walk. They also cover raw triangle commands, whose
 * coefficient blocks rdpTriangle turns into positions, texture coordinates and colours.
 */
#include <functional>
#include <limits>

#include "lumora/interpreter/extended_commands.hpp"
#include "lumora/interpreter/gbi_manager.hpp"
#include "lumora/interpreter/rdp_commands.hpp"
#include "walk_fixture.hpp"

namespace {

constexpr std::uint32_t commandBase = 0x100000;
// Bit 19 of the other-mode high word, passed to setOtherMode to turn on perspective texturing.
constexpr std::uint32_t perspectiveTexturing = 1u << 19;

class RDPCommandTest : public lumora_interpreter_testing::WalkFixture {
protected:
    void SetUp() override {
        WalkFixture::SetUp();
        Lumora::GBIHandlers::setupRDP(gbiNumbered, true);
        state.rdp.setColorImage(0, 2, 320, 0x300000);
        state.rdp.setScissor(0, 0, 0, 1280, 960);
    }
    // Runs the command at commandBase through its GBI-numbered handler; returns where the
    // handler left the command address.
    std::uint32_t run(std::uint32_t w0, std::uint32_t w1) {
        write(commandBase, w0, w1);
        std::uint32_t address = commandBase;
        // The handler takes the address by reference and moves it to the last unit it consumed, so
        // a one-unit command leaves it at commandBase.
        gbiNumbered.handlers[w0 >> 24](state, address);
        return address;
    }
    // Four floats per vertex: x, y, z and w.
    std::vector<float>& positions() { return workload().drawData.triPosFloats; }

    Lumora::GBI gbiNumbered;
};

TEST_F(RDPCommandTest, FieldsReachTheRDPAsTheyAre) {
    struct Case {
        const char* name;
        std::uint32_t w0, w1;
        std::function<void(const Lumora::RDP&)> check;
    };
    // Each case packs fields at their bit positions. Set tile, for example, puts format at bit 21,
    // size at 19, line at 9 and TMEM in the low bits of w0, and the tile index at bit 24 of w1.
    // Set combine keeps all of w0, command byte included, as the low half of the 64-bit value.
    const Case cases[] = {
        {"set tile", 0xF5000000 | 2u << 21 | 1u << 19 | 0x1Au << 9 | 0x123, 5u << 24 | 9u << 20 | 2u << 18 | 0xAu << 14 |
                                                                              3u << 10 | 1u << 8 | 0x7u << 4 | 0xC,
         [](const Lumora::RDP& rdp) {
             const Lumora::TileDescriptor& t = rdp.tiles[5];
             EXPECT_EQ(std::vector<int>({t.fmt, t.siz, t.line, t.tmem, t.palette, t.cmt, t.maskt, t.shiftt, t.cms, t.masks,
                                         t.shifts}),
                       std::vector<int>({2, 1, 0x1A, 0x123, 9, 2, 0xA, 3, 1, 7, 0xC}));
         }},
        {"set tile size", 0xF2000000 | 0x010u << 12 | 0x020, 3u << 24 | 0x3FCu << 12 | 0x1FC,
         [](const Lumora::RDP& rdp) {
             const Lumora::TileDescriptor& t = rdp.tiles[3];
             EXPECT_EQ(std::vector<int>({t.uls, t.ult, t.lrs, t.lrt}), std::vector<int>({0x10, 0x20, 0x3FC, 0x1FC}));
         }},
        {"set other modes", 0xEFABCDEF, 0x12345678,
         [](const Lumora::RDP& rdp) {
             // Only the low 24 bits of w0 reach the high word, so the command byte 0xEF is
             // dropped.
             EXPECT_EQ(rdp.otherModeHigh, 0xABCDEFu);
             EXPECT_EQ(rdp.otherModeLow, 0x12345678u);
         }},
        {"set combine", 0xFC123456, 0x89ABCDEF,
         [](const Lumora::RDP& rdp) { EXPECT_EQ(rdp.combineStack.current(), 0x89ABCDEFFC123456ull); }},
        {"set colour image, width + 1", 0xFF000000 | 4u << 21 | 3u << 19 | 319, 0x200000,
         [](const Lumora::RDP& rdp) {
             // The field holds the width minus one, so 319 becomes 320.
             EXPECT_EQ(rdp.colorImage.width, 320);
             EXPECT_EQ(rdp.colorImage.fmt, 4);
             EXPECT_EQ(rdp.colorImage.siz, 3);
         }},
        {"set texture image", 0xFD000000 | 2u << 19 | 31, 0x123450,
         [](const Lumora::RDP& rdp) {
             // Likewise, 31 becomes a texture width of 32.
             EXPECT_EQ(rdp.textureImage.width, 32);
             EXPECT_EQ(rdp.textureImage.siz, 2);
             EXPECT_EQ(rdp.textureImage.address, 0x123450u);
         }},
        {"set convert, k2 across the words", 0xEC000000 | 0x1FFu << 13 | 0x0AAu << 4 | 0x5, 0x3u << 27 | 0x111u << 18 |
                                                                                             0x0F0u << 9 | 0x00F,
         [](const Lumora::RDP& rdp) {
             // k2 is split across the words: w0's low four bits give its high part and w1's top
             // five bits its low part, so 0x5 << 5 | 0x3 = 0xA3.
             EXPECT_EQ(rdp.convertK, (std::array<std::int32_t, 6>{0x1FF, 0xAA, 0x5 << 5 | 0x3, 0x111, 0xF0, 0xF}));
         }},
        {"set fill colour", 0xF7000000, 0xFFFE0001, [](const Lumora::RDP& rdp) { EXPECT_EQ(rdp.fillStack.current(), 0xFFFE0001u); }},
        {"set scissor", 0xED000000 | 8u << 12 | 4, 40u << 12 | 60,
         [](const Lumora::RDP& rdp) {
             // The upper-left corner comes from w0 and the lower-right from w1, each with x at bit
             // 12 and y in the low 12 bits.
             EXPECT_EQ(rdp.scissorStack.current().rect, Lumora::FixedRect(8, 4, 40, 60));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.w0, c.w1), commandBase) << "one unit";
        c.check(state.rdp);
    }
}

TEST_F(RDPCommandTest, AGBITextureRectangleTakesThreeUnits) {
    // w0 holds the lower-right corner (40, 80). The E1 unit carries s and t, and the F1 unit
    // carries dsdx 0x0400 and dtdy 0x0800.
    writeList(commandBase, {{0xE4000000 | 40u << 12 | 80, 0}, {0xE1000000, 0x00200040}, {0xF1000000, 0x04000800}});
    std::uint32_t address = commandBase;
    gbiNumbered.handlers[0xE4](state, address);
    // Three 8-byte units end at commandBase + 16.
    EXPECT_EQ(address, commandBase + 16) << "the last unit it consumed";
    EXPECT_EQ(state.drawCall.rectDsdx, 1024);
    EXPECT_EQ(state.drawCall.rectDtdy, 2048);

    // In a walk, the command after the rectangle's three units runs next.
    loadFlowCommandSet();
    writeList(commandBase, {{0xE4000000 | 40u << 12 | 80, 0}, {0xE1000000, 0x01000000}, {0xF1000000, 0x01000000},
                            {0x01000000, 7}, {0xDF000000, 0}});
    walk(commandBase);
    // Only the 7 from the unit after the rectangle shows up, so neither continuation unit ran as a
    // command of its own.
    EXPECT_EQ(ran(), std::vector<std::uint32_t>{7});
}

// The workload ring of the fixture has no consumer: each case runs on a fixture of its own.
struct SyncEndCase {
    const char* name;
    // Whether fullSyncCallback is set for the case.
    bool callback;
    // How many return addresses are pushed; 1 runs the sync inside a called list.
    std::uint32_t depth;
    std::uint8_t extended;
    // Whether fullSync is expected to leave the address at endOfWalk.
    bool ends;
};

// By name: the case's padding bytes say nothing.
void PrintTo(const SyncEndCase& c, std::ostream* out) { *out << c.name; }

class SyncEndTest : public RDPCommandTest, public testing::WithParamInterface<SyncEndCase> {};

TEST_P(SyncEndTest, ATopLevelSyncBeforeTheEndCommandEndsTheWalkOnlyWithTheCallback) {
    const SyncEndCase& c = GetParam();
    loadFlowCommandSet();
    // A captureless lambda converts to the plain function pointer the callback field holds; it
    // does nothing.
    static void (*const callback)() = [] {};
    write(commandBase, 0xE9000000, 0);
    // The end command sits in the unit right after the sync.
    write(commandBase + 8, 0xDF000000, 0);
    interpreter->fullSyncCallback = c.callback ? callback : nullptr;
    // In the BeforeTheExtendedByte case this equals the next command's byte, 0xDF, and the walk is
    // expected to go on.
    interpreter->extendedOpcode = c.extended;
    for (std::uint32_t i = 0; i < c.depth; ++i) state.pushReturnAddress(0x200000);
    const std::uint64_t frames = state.frameCounter;
    std::uint32_t address = commandBase;
    Lumora::GBIHandlers::fullSync(state, address);
    EXPECT_EQ(address == Lumora::endOfWalk, c.ends);
    // Every case counts a frame and raises the DP interrupt bit, whether or not the walk ends.
    EXPECT_EQ(state.frameCounter, frames + 1);
    EXPECT_EQ(miIntr, Lumora::State::miIntrDP);
    EXPECT_EQ(interpreter->extendedOpcode, 0) << "the sync turns the extended set off";
    // Pops the pushed addresses so none is left behind when the case ends.
    while (state.popReturnAddress()) {
    }
}

// The name lambda gives each instance the name of its case.
INSTANTIATE_TEST_SUITE_P(SyncEnd, SyncEndTest,
                         testing::Values(SyncEndCase{"TopLevel", true, 0, 0, true},
                                         SyncEndCase{"InsideACalledList", true, 1, 0, false},
                                         SyncEndCase{"WithoutTheCallback", false, 0, 0, false},
                                         SyncEndCase{"BeforeTheExtendedByte", true, 0, 0xDF, false}),
                         [](const testing::TestParamInfo<SyncEndCase>& info) { return std::string(info.param.name); });

// Raw triangle words: edge block, then the shade, texture and depth blocks the command asks for.
class RawTriangleTest : public RDPCommandTest {
protected:
    // A right triangle from (10, 20) down to y = 30, its third vertex at (50, 30).
    std::vector<std::uint32_t> edge(std::uint32_t command) {
        // Converts to 16.16 fixed point, so 50 becomes 50 × 65536.
        const auto fixed = [](float v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 65536.0f)); };
        // w0 holds yl = 30 × 4 quarter pixels, and w1 holds ym = 30 × 4 and yh = 20 × 4. Then come
        // xl = 50, xh = 10 and xm = 10, each with a zero slope, giving the vertices (10, 20), (10,
        // 30) and (50, 30).
        return {command << 24 | 30 * 4, 30u * 4 << 16 | 20 * 4, fixed(50), 0, fixed(10), 0, fixed(10), 0};
    }
    void draw(const std::vector<std::uint32_t>& words) {
        for (std::size_t i = 0; i < words.size(); ++i) state.rdram().writeU32(commandBase + 4 * static_cast<std::uint32_t>(i), words[i]);
        // 256 units at hand is more than any command here needs, so the return value should be the
        // address just past the words.
        const std::uint32_t after = Lumora::GBIHandlers::rdpTriangle(state, commandBase, 256);
        EXPECT_EQ(after, commandBase + 4 * static_cast<std::uint32_t>(words.size()));
    }
};

TEST_F(RawTriangleTest, APlainTriangleHasNoColourTextureOrDepth) {
    draw(edge(0x08));
    // Without a depth block, z is 0 and w is 1 at all three vertices.
    EXPECT_EQ(positions(), std::vector<float>({10, 20, 0, 1, 10, 30, 0, 1, 50, 30, 0, 1}));
    EXPECT_EQ(workload().drawData.triTcFloats, std::vector<float>(6, 0.0f));
    EXPECT_EQ(workload().drawData.triColorFloats, std::vector<float>(12, 0.0f));
}

TEST_F(RawTriangleTest, PerspectiveTexturingDividesByW) {
    state.rdp.setOtherMode(perspectiveTexturing, 0);
    std::vector<std::uint32_t> words = edge(0x0A);
    std::vector<std::uint32_t> texture(16, 0);
    // S = 64, T = 32, W = 2 with no derivatives: integer halves in words 0-1.
    texture[0] = 64u << 16 | 32;
    texture[1] = 2u << 16;
    words.insert(words.end(), texture.begin(), texture.end());
    draw(words);
    // Element 3 is the first vertex's w; with W = 2 it is half of 65536000.
    EXPECT_FLOAT_EQ(positions()[3], 65536000.0f / 2.0f);
    // S and T are divided by W, then scaled by 1024.
    EXPECT_FLOAT_EQ(workload().drawData.triTcFloats[0], 64.0f / 2.0f * 1024.0f);
    EXPECT_FLOAT_EQ(workload().drawData.triTcFloats[1], 32.0f / 2.0f * 1024.0f);
}

TEST_F(RawTriangleTest, ShadeFollowsTheEdgeAndXDerivatives) {
    std::vector<std::uint32_t> words = edge(0x0C);
    std::vector<std::uint32_t> shade(16, 0);
    shade[0] = 255u << 16;  // red 255 at the top
    shade[2] = 0;           // no change along x
    shade[8] = static_cast<std::uint32_t>(-10) << 16;  // red falls by 10 a row along the edge
    words.insert(words.end(), shade.begin(), shade.end());
    draw(words);
    const std::vector<float>& colors = workload().drawData.triColorFloats;
    EXPECT_FLOAT_EQ(colors[0], 1.0f);
    // Vertex 1 at (10, 30) lies 10 rows down the edge, so its red is 255 − 10 × 10 = 155, divided
    // by 255.
    EXPECT_FLOAT_EQ(colors[4], (255.0f - 100.0f) / 255.0f);
}

// The steepest edge from the highest to the lowest row puts a vertex some 5.4e8 pixels to the
// right: its bound stops at the edge of the RDP's 16-bit pixel range.
TEST_F(RawTriangleTest, TheSteepestEdgeReachesTheEdgeOfTheRDPRange) {
    state.rdp.setScissor(0, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
                         std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max());
    // yl = 8191.75, ym = 0, yh = -8192; xl = 0; xh = 16400 with dxh/dy just below 32768.
    draw({0x08u << 24 | 0x7FFF, 0x8000, 0, 0, 16400u << 16, 0x7FFFFFFF, 0, 0});
    // Element 4 is the x of vertex 1.
    ASSERT_GT(positions()[4], 536870912.0f) << "the vertex on the lowest row";
    // x runs up to 32768 pixels and y from −8192 to 8192 pixels, each times 4 in quarter pixels.
    EXPECT_EQ(pair().colorArea, Lumora::FixedRect(0, -8192 * 4, 32768 * 4, 8192 * 4));
}

TEST_F(RawTriangleTest, ACommandLongerThanTheUnitsAtHandDrawsNothing) {
    draw(edge(0x08));
    const std::size_t before = positions().size();
    // Command 0x08 needs four units; with three at hand, rdpTriangle returns the start address and
    // draws nothing.
    EXPECT_EQ(Lumora::GBIHandlers::rdpTriangle(state, commandBase, 3), commandBase);
    EXPECT_EQ(positions().size(), before);
}

}  // namespace
