#include "platform/hosts/window/window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace garvok {

namespace {

struct XWindow {
    ::Display* display = nullptr;
    ::Window window = 0;
    ::Window root = 0;
};

std::optional<XWindow> x_window_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) {
        return std::nullopt;
    }
    return XWindow{info.info.x11.display, info.info.x11.window, attributes.root};
}

// While the window manager is asked about, an X error (a window it left behind, gone since)
// is an answer, not the end of the program. Xlib's handlers take no context of their own.
class XErrorsNoted {
public:
    explicit XErrorsNoted(::Display* x) : x_(x) {
        XSync(x_, False);
        noted_ = false;
        earlier_ = XSetErrorHandler(&note);
    }
    ~XErrorsNoted() {
        XSync(x_, False);
        XSetErrorHandler(earlier_);
    }
    XErrorsNoted(const XErrorsNoted&) = delete;
    XErrorsNoted& operator=(const XErrorsNoted&) = delete;

    bool any() const {
        XSync(x_, False);
        return noted_;
    }

private:
    static int note(::Display*, XErrorEvent*) {
        noted_ = true;
        return 0;
    }

    static inline bool noted_ = false;
    ::Display* x_;
    int (*earlier_)(::Display*, XErrorEvent*) = nullptr;
};

// A property of 32-bit items (windows, atoms, cardinals); empty when it is not there.
std::vector<unsigned long> property(::Display* x, ::Window of, const char* name, Atom type,
                                    long most) {
    Atom actual_type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(x, of, XInternAtom(x, name, False), 0, most, False, type, &actual_type,
                           &format, &items, &after, &data) == Success &&
        actual_type == type && format == 32 && data != nullptr) {
        // Xlib hands 32-bit items over as longs.
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + items);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return values;
}

::Window supporting_window(::Display* x, ::Window of) {
    const std::vector<unsigned long> found =
        property(x, of, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
    return found.size() == 1 ? static_cast<::Window>(found[0]) : 0;
}

}  // namespace

WindowManager window_manager_of(SDL_Window* window) {
    const std::optional<XWindow> on_x = x_window_of(window);
    if (!on_x) {
        return {true, true, false};
    }
    ::Display* x = on_x->display;
    const XErrorsNoted errors(x);
    // A window manager that has ended leaves its word on the root window behind: it counts only
    // while its own window still says the same.
    const ::Window manager_window = supporting_window(x, on_x->root);
    WindowManager manager;
    manager.present = manager_window != 0 &&
                      supporting_window(x, manager_window) == manager_window && !errors.any();
    if (!manager.present) {
        return manager;
    }
    const std::vector<unsigned long> supported =
        property(x, on_x->root, "_NET_SUPPORTED", XA_ATOM, 4096);
    const auto supports = [&](const char* name) {
        const Atom atom = XInternAtom(x, name, False);
        return std::find(supported.begin(), supported.end(), atom) != supported.end();
    };
    manager.shows_fullscreen = supports("_NET_WM_STATE") && supports("_NET_WM_STATE_FULLSCREEN");
    manager.estimates_frames =
        supports("_NET_REQUEST_FRAME_EXTENTS") && supports("_NET_FRAME_EXTENTS");
    return manager;
}

std::optional<WindowFrame> estimated_frame(SDL_Window* window, std::chrono::milliseconds timeout) {
    const std::optional<XWindow> on_x = x_window_of(window);
    if (!on_x) {
        return std::nullopt;
    }
    ::Display* x = on_x->display;
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = on_x->window;
    request.xclient.message_type = XInternAtom(x, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(x, on_x->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(x);
    // The answer is a property of the window, set by the window manager.
    constexpr auto kLookAgain = std::chrono::milliseconds(2);
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::vector<unsigned long> extents =
            property(x, on_x->window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
        if (extents.size() == 4) {
            // Its notice came before the answer read: SDL takes the frame from it now.
            SDL_PumpEvents();
            return WindowFrame{static_cast<int>(extents[2]), static_cast<int>(extents[0]),
                               static_cast<int>(extents[3]), static_cast<int>(extents[1])};
        }
        if (std::chrono::steady_clock::now() >= give_up) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kLookAgain);
    }
}

}  // namespace garvok
