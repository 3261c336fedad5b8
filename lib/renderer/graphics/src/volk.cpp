// The Vulkan meta-loader, built into this library: every Vulkan entry point is reached
// through the function pointers it fills.
#include <volk.c>
