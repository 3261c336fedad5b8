// The sanitizer settings of every program of a sanitized build, compiled into the program so
// that it behaves the same however it is started: by CTest, by hand, or as the child of a test.
// ASAN_OPTIONS and LSAN_OPTIONS in the environment are read after these and override them.

#include <dlfcn.h>
#include <link.h>

#include <cstring>

extern "C" {

// The allocator keeps the pages it frees instead of giving them back to the system after each
// burst, and does not fill new blocks with a pattern: on lavapipe, whose allocations pass
// through it, the two cost a quarter to a third of a test's processor time in page faults and
// TLB flushes. Freed blocks wait in a quarantine of 32 MiB instead of 256 MiB before they are
// used again: a use after free is still caught while the last 32 MiB freed are held, and the
// shader compiler of lavapipe, which frees and allocates many times that while it builds a
// pipeline, then reuses pages it has touched instead of faulting in new ones (a fifth of the
// processor time of a case that starts the renderer).
__attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "allocator_release_to_os_interval_ms=-1:max_malloc_fill_size=0:quarantine_size_mb=32";
}

// Leaks are reported for our own code. Libraries of the system keep some of their allocations
// until the process ends (the Vulkan driver and its compiler, the validation layer, the X and
// desktop bus client libraries, font configuration): a leak whose allocation was made from
// inside one of them is theirs, and is not reported.
__attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libvulkan_lvp.so\n"
           "leak:libVkLayer_khronos_validation.so\n"
           "leak:libvulkan.so\n"
           "leak:libLLVM\n"
           "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libxcb\n"
           "leak:libfontconfig.so\n";
}

// The Vulkan loader unloads the driver and the layers when the last instance ends, often
// before the program's end: the leak check would then find their leaks in a library it can no
// longer name, and report them as ours. They stay loaded until the end instead; every other
// library is unloaded as asked.
__attribute__((visibility("default"))) int dlclose(void* handle) {
    static const auto unload = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_NEXT, "dlclose"));
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr &&
        (std::strstr(map->l_name, "libvulkan_") != nullptr || std::strstr(map->l_name, "libVkLayer_") != nullptr)) {
        return 0;
    }
    return unload(handle);
}

}  // extern "C"
