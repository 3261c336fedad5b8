#include "program_window.hpp"

// Xlib's macros (None, Success, Status) would rename names of other headers: this file is
// built on its own.
#include <X11/Xlib.h>

namespace port_test {

unsigned long program_window(const std::string& display) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return 0;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    unsigned long found = 0;
    if (XQueryTree(connection, DefaultRootWindow(connection), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            if (XFetchName(connection, children[i], &name) != 0 && name != nullptr) {
                if (std::string(name) == "Varkon 3: Vexocast") found = children[i];
                XFree(name);
            }
        }
        if (children != nullptr) XFree(children);
    }
    XCloseDisplay(connection);
    return found;
}

}  // namespace port_test
