/*
 * Opens its own connection to the named X server, copies a window's class strings and icon into
 * plain C++ values and closes the connection before it returns. A display that cannot be opened or
 * a property the window lacks leaves the matching fields empty, so callers tell failure from
 * success by the contents.
 */
#include "tests/package/window_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace garvok::test {

namespace {

std::vector<std::uint32_t> icon_of(::Display* x, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const Atom icon = XInternAtom(x, "_NET_WM_ICON", False);
    // Xlib hands 32-bit properties over as longs, whatever a long's size.
    if (XGetWindowProperty(x, window, icon, 0, 1L << 20, False, XA_CARDINAL, &type, &format, &count,
                           &remaining, &data) != Success ||
        data == nullptr) {
        return {};
    }
    std::vector<std::uint32_t> values;
    // Data of another format is not decoded, but is still freed below.
    if (format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            values.push_back(static_cast<std::uint32_t>(longs[i]));
        }
    }
    XFree(data);
    return values;
}

}  // namespace

WindowIdentity window_identity(const std::string& display, std::uint64_t window) {
    WindowIdentity identity;
    ::Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) {
        return identity;
    }
    XClassHint hint{};
    if (XGetClassHint(x, static_cast<Window>(window), &hint) != 0) {
        identity.instance = hint.res_name != nullptr ? hint.res_name : "";
        identity.klass = hint.res_class != nullptr ? hint.res_class : "";
        // Xlib allocated both strings, so they are freed once copied.
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    identity.icon = icon_of(x, static_cast<Window>(window));
    XCloseDisplay(x);
    return identity;
}

}  // namespace garvok::test
