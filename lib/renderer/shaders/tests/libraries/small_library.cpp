// A library for the loader tests: it only has to load.
extern "C" int lumora_small_library_marker() { return 1; }
