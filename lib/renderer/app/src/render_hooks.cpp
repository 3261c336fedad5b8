/*
 * Holds the init, draw and deinit hooks in process-wide atomics, null until registerRenderHooks
 * stores all three, and the getters load them. The three stores are separate, so a concurrent
 * reader can see old and new hooks mixed.
 */
#include "lumora/app/render_hooks.hpp"

#include <atomic>

namespace Lumora {
namespace {

std::atomic<RenderHookInit> initHook{nullptr};
std::atomic<RenderHookDraw> drawHook{nullptr};
std::atomic<RenderHookDeinit> deinitHook{nullptr};

}  // namespace

void registerRenderHooks(RenderHookInit init, RenderHookDraw draw, RenderHookDeinit deinit) {
    initHook = init;
    drawHook = draw;
    deinitHook = deinit;
}

RenderHookInit getRenderHookInit() { return initHook; }
RenderHookDraw getRenderHookDraw() { return drawHook; }
RenderHookDeinit getRenderHookDeinit() { return deinitHook; }

}  // namespace Lumora
