#pragma once
// The renderer application on lavapipe (validation on) in its own window on a private X
// server, with the console's memories and registers held by the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "lavapipe_fixture.hpp"
#include "lumora/app/application.hpp"
#include "lumora/interpreter/vi.hpp"
#include "sdl_x11_fixture.hpp"

namespace lumora_testing {

// A folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// RDRAM and the registers the host hands the renderer.
struct ConsoleMemory {
    ConsoleMemory();
    Lumora::HostBindings bindings();
    void setVI(const Lumora::VI& vi);
    // A 16-bit pixel at an RDRAM address, stored as the translated code stores halfwords.
    void writeHalfword(std::uint32_t address, std::uint16_t value);

    std::vector<std::uint8_t> rdram;
    std::uint32_t miIntr = 0;
    std::uint32_t dpc[8] = {};
    std::uint32_t vi[14] = {};
};

// A 320 x 240 image of 16-bit pixels at 0x100000, as a game sets up its VI.
Lumora::VI standardVI();

class ApplicationTest : public SdlX11Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // An application on the test's folder and memory; interfaces come from lavapipe, and
    // every API asked for is recorded.
    std::unique_ptr<Lumora::Application> makeApplication(bool useConfigurationFile = false);
    // The renderer folder inside the test's folder.
    Lumora::ApplicationConfiguration configuration(bool useConfigurationFile = false) const;
    Lumora::RenderInterfaceFactory lavapipeFactory();
    // Sizes the application's window and moves it onto the screen.
    void placeWindow(int width, int height);
    // A screen update whose VI registers differ from the last one's (the current line moves
    // by a whole frame's two fields), so that it is always presented.
    void updateScreenAgain();
    // Shows screen updates until the window's pixel is `expected`; the last pixel read.
    std::uint32_t updateScreenUntil(int x, int y, std::uint32_t expected);
    std::uint32_t windowPixel(int x, int y);

    tessel::test_support::ValidationLog validation;
    TemporaryFolder folder;
    ConsoleMemory memory;
    std::vector<Lumora::UserConfiguration::GraphicsAPI> requestedAPIs;
    std::unique_ptr<Lumora::Application> app;
};

// The names of this process's threads that start with "Lumora", in creation order.
std::vector<std::string> lumoraThreadNames();

}  // namespace lumora_testing
