#pragma once
// The UI's three hooks into the renderer, registered once per process: init after the
// device exists, one call per presented frame on "Lumora Present", de-init at the end.

namespace tessel {
class RenderCommandList;
class RenderDevice;
class RenderFramebuffer;
class RenderInterface;
}  // namespace tessel

namespace Lumora {

using RenderHookInit = void (*)(tessel::RenderInterface* renderInterface, tessel::RenderDevice* device);
using RenderHookDraw = void (*)(tessel::RenderCommandList* commandList, tessel::RenderFramebuffer* framebuffer);
using RenderHookDeinit = void (*)();

// Null hooks unregister.
void registerRenderHooks(RenderHookInit init, RenderHookDraw draw, RenderHookDeinit deinit);
RenderHookInit getRenderHookInit();
RenderHookDraw getRenderHookDraw();
RenderHookDeinit getRenderHookDeinit();

}  // namespace Lumora
