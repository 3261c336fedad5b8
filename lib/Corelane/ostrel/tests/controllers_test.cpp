/*
 * Tests the controller layer against a fake host whose four ports are set in host_ports and
 * reached through the input callbacks, which also log every port read and every rumble request. It
 * covers stick mapping, init_controllers' bit pattern and status entries, and later status
 * queries. It also covers reading pads and storing only the answering ones into RDRAM, and the
 * motor calls. Each check looks at the values written into RDRAM records through the fixture's
 * helpers.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "ostrel/callbacks.hpp"
#include "ostrel/controllers.hpp"
#include "testkit/rdram_test.hpp"
#include "vexo/memory.hpp"

namespace {

using ostrel::ControllerPad;
using ostrel::controller_ports;

// What the fake host reports per port.
struct HostPort {
    // Returned by the device query for this port.
    ostrel::input::DeviceInfo device;
    // When false, read_port fails and leaves its outputs untouched.
    bool answers;
    std::uint16_t buttons;
    float x;
    float y;
};

// The fixture resets this to all zeros, so each test starts with every port holding no device and
// not answering.
std::array<HostPort, controller_ports> host_ports{};
std::vector<std::uint32_t> ports_read;
std::vector<std::pair<std::uint32_t, bool>> rumble_calls;
int controllers_refreshes = 0;

void controllers_refresh() { ++controllers_refreshes; }
// Logs each port asked for before checking whether it answers, so failed reads show in ports_read
// too.
bool read_port(std::uint32_t port, std::uint16_t* buttons, float* x, float* y) {
    ports_read.push_back(port);
    const HostPort& host = host_ports.at(port);
    if (!host.answers) return false;
    *buttons = host.buttons;
    *x = host.x;
    *y = host.y;
    return true;
}
void rumble(std::uint32_t port, bool on) { rumble_calls.emplace_back(port, on); }
ostrel::input::DeviceInfo query(std::uint32_t port) { return host_ports.at(port).device; }

// The first field is the connected device and the second the pak, as the trace in
// MotorInitResultFollowsTheDevice names them.
constexpr ostrel::input::DeviceInfo nothing{0, 0};
constexpr ostrel::input::DeviceInfo controller{1, 0};
constexpr ostrel::input::DeviceInfo controller_with_rumble_pak{1, 1};
constexpr ostrel::input::DeviceInfo controller_with_other_pak{1, 2};

class ControllersTest : public testkit::RdramTest {
protected:
    // RDRAM addresses the tests pass in for the status array, pad array, pak record and message
    // queue.
    static constexpr std::uint32_t status_array = 0x80200000;
    static constexpr std::uint32_t pad_array = 0x80200100;
    static constexpr std::uint32_t pfs = 0x80200200;
    static constexpr std::uint32_t queue = 0x80200300;

    void SetUp() override {
        RdramTest::SetUp();
        host_ports = {};
        ports_read.clear();
        rumble_calls.clear();
        controllers_refreshes = 0;
        ostrel::input::set_callbacks({controllers_refresh, read_port, rumble, query});
    }

    std::uint8_t init_controllers() {
        // Starts at 0xEE, so a pattern the call never writes shows up as a failure.
        std::uint8_t pattern = 0xEE;
        EXPECT_EQ(ostrel::init_controllers(rdram, queue, &pattern, status_array), 0);
        return pattern;
    }

    // Marks a port's status entry so that untouched fields can be told apart.
    void fill_status(std::uint32_t port) {
        // Entries are cont_status::size bytes apart, indexed by port.
        const std::uint32_t entry = status_array + port * ostrel::cont_status::size;
        put_u16(entry + ostrel::cont_status::type, 0xBEEF);
        put_u8(entry + ostrel::cont_status::status, 0x77);
        put_u8(entry + ostrel::cont_status::error, 0x66);
    }

    void expect_status(std::uint32_t port, std::uint16_t type, std::uint8_t status, std::uint8_t error) {
        SCOPED_TRACE(testing::Message() << "port " << port);
        const std::uint32_t entry = status_array + port * ostrel::cont_status::size;
        EXPECT_EQ(u16_at(entry + ostrel::cont_status::type), type);
        EXPECT_EQ(u8_at(entry + ostrel::cont_status::status), status);
        EXPECT_EQ(u8_at(entry + ostrel::cont_status::error), error);
    }
};

TEST(ControllerStick, UnitCircleMapsOntoTheOctagonalGate) {
    struct Case {
        float x, y;
        int stick_x, stick_y;
    };
    // A unit vector along an axis reaches 82, and half of one reaches 41. (1, 1) gives the same 69
    // per axis as the normalised diagonal, and (2, 0) is held at 82.
    const Case cases[] = {
        {0.5f, 0.0f, 41, 0},   {-1.0f, 0.0f, -82, 0},  {0.0f, 0.0f, 0, 0},     {1.0f, 0.0f, 82, 0},
        {0.0f, 1.0f, 0, 82},   {0.0f, -1.0f, 0, -82},  {1.0f, 1.0f, 69, 69},   {-1.0f, -1.0f, -69, -69},
        {0.70710677f, 0.70710677f, 69, 69},
        {2.0f, 0.0f, 82, 0},  // beyond the unit circle: full deflection
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stick (" << c.x << ", " << c.y << ")");
        // Starts at 99, so an output left unwritten fails.
        std::int8_t stick_x = 99;
        std::int8_t stick_y = 99;
        ostrel::map_stick(c.x, c.y, stick_x, stick_y);
        EXPECT_EQ(stick_x, c.stick_x);
        EXPECT_EQ(stick_y, c.stick_y);
    }
}

TEST_F(ControllersTest, InitReportsThePortsWithADevice) {
    host_ports[0].device = controller_with_rumble_pak;
    host_ports[2].device = controller;
    for (std::uint32_t port = 0; port < controller_ports; ++port) fill_status(port);

    // Bits 0 and 2 are set for the two ports with a device. A controller gets type 5, with status
    // 1 when a pak is attached and 0 without one. A port with no device only gets error 8; its
    // type and status keep the marks.
    EXPECT_EQ(init_controllers(), 0x05);
    expect_status(0, 5, 1, 0);
    expect_status(1, 0xBEEF, 0x77, 8);
    expect_status(2, 5, 0, 0);
    expect_status(3, 0xBEEF, 0x77, 8);
}

TEST_F(ControllersTest, ADeviceThatIsNoControllerHasType0) {
    // Device 2 is not a controller, so it gets type 0. Its pak still sets status 1 and bit 1 of
    // the pattern.
    host_ports[1].device = {2, 3};
    EXPECT_EQ(init_controllers(), 0x02);
    expect_status(1, 0, 1, 0);
}

TEST_F(ControllersTest, WithoutTheDeviceQueryEveryPortFails) {
    // Clearing the callbacks removes the query, so no port has a device and each entry gets only
    // error 8.
    ostrel::input::set_callbacks({});
    for (std::uint32_t port = 0; port < controller_ports; ++port) fill_status(port);
    EXPECT_EQ(init_controllers(), 0x00);
    for (std::uint32_t port = 0; port < controller_ports; ++port) expect_status(port, 0xBEEF, 0x77, 8);
}

TEST_F(ControllersTest, QueryWritesStatusButNoPattern) {
    ostrel::get_controller_status(rdram, status_array);  // before osContInit: no port
    fill_status(0);
    expect_status(0, 0xBEEF, 0x77, 0x66);

    init_controllers();
    // The devices change after init and the written status follows them, so the query asks the
    // host again rather than reusing what init saw.
    host_ports[0].device = controller_with_other_pak;
    host_ports[3].device = controller;
    ostrel::get_controller_status(rdram, status_array);
    expect_status(0, 5, 1, 0);
    expect_status(3, 5, 0, 0);
}

TEST_F(ControllersTest, ReadDataMapsButtonsAndSticksOfAnsweringPorts) {
    host_ports[0] = {controller, true, 0x8000, 0.5f, 0.0f};
    host_ports[2] = {controller, true, 0x1234, -1.0f, -1.0f};
    init_controllers();

    ControllerPad pads[controller_ports];
    // Stale values in every field make visible any field the read leaves alone.
    for (ControllerPad& pad : pads) pad = {0xAAAA, 11, 22, 33};
    ostrel::get_controller_read_data(pads);

    // Every port is read once init has run, even the two with no device. Those reads fail and get
    // error 8.
    EXPECT_EQ(ports_read, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(pads[0].button, 0x8000);
    EXPECT_EQ(pads[0].stick_x, 41);
    EXPECT_EQ(pads[0].stick_y, 0);
    EXPECT_EQ(pads[0].error, 0);
    EXPECT_EQ(pads[2].button, 0x1234);
    // (-1, -1) lies beyond the unit circle and is held to the diagonal's 69, here negative.
    EXPECT_EQ(pads[2].stick_x, -69);
    EXPECT_EQ(pads[2].stick_y, -69);
    EXPECT_EQ(pads[2].error, 0);
    EXPECT_EQ(pads[1].error, 8);
    EXPECT_EQ(pads[3].error, 8);
}

TEST_F(ControllersTest, APortThatDoesNotAnswerKeepsItsPadEntryInRdram) {
    host_ports[0] = {controller, true, 0x0001, 0.0f, 1.0f};
    init_controllers();
    for (std::uint32_t port = 0; port < controller_ports; ++port) {
        const std::uint32_t entry = pad_array + port * ostrel::cont_pad::size;
        put_u16(entry + ostrel::cont_pad::button, 0x4321);
        put_u8(entry + ostrel::cont_pad::stick_x, 0x12);
        put_u8(entry + ostrel::cont_pad::stick_y, 0x34);
        put_u8(entry + ostrel::cont_pad::error, 0x56);
        put_u8(entry + 5, 0x78);
    }

    ControllerPad pads[controller_ports]{};
    ostrel::get_controller_read_data(pads);
    // Only port 0 answered. Storing writes its button, sticks and error, and leaves byte 5 and
    // every entry of the other ports as they were.
    ostrel::store_controller_read_data(rdram, pad_array, pads);

    EXPECT_EQ(u16_at(pad_array + ostrel::cont_pad::button), 0x0001);
    EXPECT_EQ(vexo::load_s8(rdram, pad_array + ostrel::cont_pad::stick_x), 0);
    // A stick y of 1.0 maps to full deflection, 82.
    EXPECT_EQ(vexo::load_s8(rdram, pad_array + ostrel::cont_pad::stick_y), 82);
    EXPECT_EQ(u8_at(pad_array + ostrel::cont_pad::error), 0);
    EXPECT_EQ(u8_at(pad_array + 5), 0x78);
    for (std::uint32_t port = 1; port < controller_ports; ++port) {
        SCOPED_TRACE(testing::Message() << "port " << port);
        const std::uint32_t entry = pad_array + port * ostrel::cont_pad::size;
        EXPECT_EQ(u16_at(entry + ostrel::cont_pad::button), 0x4321);
        EXPECT_EQ(u8_at(entry + ostrel::cont_pad::stick_x), 0x12);
        EXPECT_EQ(u8_at(entry + ostrel::cont_pad::stick_y), 0x34);
        EXPECT_EQ(u8_at(entry + ostrel::cont_pad::error), 0x56);
        EXPECT_EQ(u8_at(entry + 5), 0x78);
    }
}

// Before osContInit no port is read, and every port reads as absent whatever the
// records held (the replacement's records are uninitialised stack memory): the game's
// pad array keeps its contents.
TEST_F(ControllersTest, BeforeInitEveryPortIsAbsent) {
    host_ports[0] = {controller, true, 0x0001, 0.0f, 0.0f};
    for (std::uint32_t i = 0; i < controller_ports * ostrel::cont_pad::size; ++i) put_u8(pad_array + i, 0xC3);

    ControllerPad pads[controller_ports];
    // Error starts at 0, so that setting it to no response can be seen.
    for (ControllerPad& pad : pads) pad = {0xAAAA, 11, 22, 0};
    ostrel::get_controller_read_data(pads);
    ostrel::store_controller_read_data(rdram, pad_array, pads);

    EXPECT_TRUE(ports_read.empty());
    for (const ControllerPad& pad : pads) EXPECT_EQ(pad.error, ostrel::cont_error_no_response);
    for (std::uint32_t i = 0; i < controller_ports * ostrel::cont_pad::size; ++i) {
        EXPECT_EQ(u8_at(pad_array + i), 0xC3) << "pad array byte " << i;
    }
}

TEST_F(ControllersTest, WithoutTheReadCallbackEveryPortFails) {
    init_controllers();
    // The callbacks are removed after init, so the ports are known but the read itself fails for
    // each one.
    ostrel::input::set_callbacks({});
    ControllerPad pads[controller_ports]{};
    ostrel::get_controller_read_data(pads);
    for (const ControllerPad& pad : pads) EXPECT_EQ(pad.error, 8);
}

TEST_F(ControllersTest, MotorInitResultFollowsTheDevice) {
    struct Case {
        bool with_query;
        ostrel::input::DeviceInfo device;
        std::int32_t result;
        std::int32_t status;
    };
    // The result is 4 without the query, with no device, or with a device that is not a
    // controller. A controller with no pak gives 1 and one with another pak gives 11; only the
    // rumble pak succeeds, with 0 and status 8. Queue, channel and an active bank of 255 are
    // written in every case.
    const Case cases[] = {
        {false, controller_with_rumble_pak, 4, 0},
        {true, nothing, 4, 0},
        {true, {2, 1}, 4, 0},
        {true, controller, 1, 0},
        {true, controller_with_other_pak, 11, 0},
        {true, controller_with_rumble_pak, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "device " << c.device.connected_device << " pak " << c.device.connected_pak
                                        << (c.with_query ? "" : " without query"));
        ostrel::input::set_callbacks({controllers_refresh, read_port, rumble, c.with_query ? query : nullptr});
        host_ports[2].device = c.device;
        // Status 0xFF and bank 0 are reset on each pass, so each case shows only the values it
        // writes itself.
        put_u32(pfs + ostrel::os_pfs::status, 0xFF);
        put_u8(pfs + ostrel::os_pfs::activebank, 0);

        EXPECT_EQ(ostrel::init_motor(rdram, queue, pfs, 2), c.result);
        EXPECT_EQ(u32_at(pfs + ostrel::os_pfs::status), static_cast<std::uint32_t>(c.status));
        EXPECT_EQ(u32_at(pfs + ostrel::os_pfs::queue), queue);
        EXPECT_EQ(u32_at(pfs + ostrel::os_pfs::channel), 2u);
        EXPECT_EQ(u8_at(pfs + ostrel::os_pfs::activebank), 255);
    }
}

TEST_F(ControllersTest, MotorWithoutInitIsInvalidAndDoesNotRumble) {
    // Only the channel is set. Without init_motor, both calls return 5 and no rumble reaches the
    // host.
    put_u32(pfs + ostrel::os_pfs::channel, 1);
    EXPECT_EQ(ostrel::start_motor(rdram, pfs), 5);
    EXPECT_EQ(ostrel::stop_motor(rdram, pfs), 5);
    EXPECT_TRUE(rumble_calls.empty());
}

TEST_F(ControllersTest, InitialisedMotorRumblesItsChannel) {
    host_ports[1].device = controller_with_rumble_pak;
    ASSERT_EQ(ostrel::init_motor(rdram, queue, pfs, 1), 0);
    EXPECT_EQ(ostrel::start_motor(rdram, pfs), 0);
    EXPECT_EQ(ostrel::stop_motor(rdram, pfs), 0);
    // Each call rumbles the channel given to init_motor, on and then off.
    EXPECT_EQ(rumble_calls, (std::vector<std::pair<std::uint32_t, bool>>{{1, true}, {1, false}}));

    // With the rumble callback gone, starting still returns 0.
    ostrel::input::set_callbacks({controllers_refresh, read_port, nullptr, query});
    EXPECT_EQ(ostrel::start_motor(rdram, pfs), 0);
}

TEST_F(ControllersTest, PakPresenceReplacementReturnsZeroAndWritesNothing) {
    MipsContext ctx;
    vexo::reset_context(ctx);
    put_u8(0x80200400, 0xA5);
    // v0 starts nonzero and the a1 target holds 0xA5, so both the return of 0 and the absence of a
    // write can be observed.
    ctx.gpr[vexo::reg::v0] = 0x1234;
    // Addresses go into the 64-bit registers sign-extended.
    ctx.gpr[vexo::reg::a0] = vexo::sign_extend(queue);
    ctx.gpr[vexo::reg::a1] = vexo::sign_extend(0x80200400);
    osPfsIsPlug_native(rdram, &ctx);
    EXPECT_EQ(ctx.gpr[vexo::reg::v0], 0u);
    EXPECT_EQ(u8_at(0x80200400), 0xA5);
}

}  // namespace
