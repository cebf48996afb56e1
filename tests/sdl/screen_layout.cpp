/*
 * Measures window layout and pointer visibility on an X server through Xlib, and starts openbox
 * there. Both place_of and pointer_visible open a connection of their own and close it before
 * returning, so no X state is kept between calls. place_once polls place_of until the caller's
 * condition holds, and the resulting WindowPlace can go to off_centre or to_string, which work on
 * its numbers alone.
 */
#include "tests/sdl/screen_layout.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdlib>
#include <thread>

namespace garvok {

namespace {

using namespace std::chrono_literals;

// The window manager's _NET_FRAME_EXTENTS: left, right, top, bottom.
void read_frame(::Display* x, Window window, WindowPlace& place) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length of 4 counts 32-bit units, one per extent. Without exactly four items, as when no
    // window manager set the property, the frame fields keep their zeros.
    if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
        items == 4) {
        // Xlib hands back 32-bit property items as an array of long, even where long is 64 bits
        // wide, so reading them as 32-bit integers would go wrong there.
        const auto* extents = reinterpret_cast<const unsigned long*>(data);
        place.frame_left = static_cast<int>(extents[0]);
        place.frame_right = static_cast<int>(extents[1]);
        place.frame_top = static_cast<int>(extents[2]);
        place.frame_bottom = static_cast<int>(extents[3]);
    }
    // Outside the branch above, because Xlib may have allocated a buffer even when the item count
    // is not four.
    if (data != nullptr) {
        XFree(data);
    }
}

// An error about the window (gone, since its program ended) makes the request fail, rather
// than Xlib's default handler ending the test.
int ignore_x_error(::Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

std::string to_string(const WindowPlace& place) {
    return std::to_string(place.width) + "x" + std::to_string(place.height) + " at " +
           std::to_string(place.x) + "," + std::to_string(place.y) + " in a frame of " +
           std::to_string(place.frame_top) + " " + std::to_string(place.frame_left) + " " +
           std::to_string(place.frame_bottom) + " " + std::to_string(place.frame_right) +
           " (top left bottom right)";
}

std::optional<WindowPlace> place_of(const XServer& x, std::uint64_t window) {
    ::Display* display = XOpenDisplay(x.display().c_str());
    if (display == nullptr) {
        return std::nullopt;
    }
    std::optional<WindowPlace> place;
    // Xlib keeps one error handler for the whole process, so the earlier one is saved here and put
    // back below.
    int (*const earlier_handler)(::Display*, XErrorEvent*) = XSetErrorHandler(&ignore_x_error);
    XWindowAttributes attributes{};
    Window child = 0;
    WindowPlace found;
    const auto id = static_cast<Window>(window);
    // The attributes' own x and y are relative to the parent, which may be the window manager's
    // frame; translating the window's 0,0 to the root gives screen pixels. The first call must
    // succeed before its root is used.
    if (XGetWindowAttributes(display, id, &attributes) != 0 &&
        XTranslateCoordinates(display, id, attributes.root, 0, 0, &found.x, &found.y, &child) !=
            0) {
        found.width = attributes.width;
        found.height = attributes.height;
        read_frame(display, id, found);
        place = found;
    }
    // Makes the server answer everything outstanding while errors are still ignored, before the
    // earlier handler returns.
    XSync(display, False);
    XSetErrorHandler(earlier_handler);
    XCloseDisplay(display);
    return place;
}

std::optional<WindowPlace> place_once(const XServer& x, std::uint64_t window,
                                      const std::function<bool(const WindowPlace&)>& settled,
                                      std::chrono::milliseconds timeout) {
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    std::optional<WindowPlace> place;
    for (;;) {
        place = place_of(x, window);
        // Tested after the query, so even a zero timeout looks once. On timeout the place returned
        // may be unsettled, or none.
        if ((place && settled(*place)) || std::chrono::steady_clock::now() >= give_up) {
            return place;
        }
        std::this_thread::sleep_for(50ms);
    }
}

std::string off_centre(const WindowPlace& place, int screen_width, int screen_height) {
    // Free space outside the frame on each side: a 640 wide window at x 320 with 1 pixel borders
    // on a 1280 screen leaves 319 left and 1280 - 961 = 319 right.
    const int left = place.x - place.frame_left;
    const int top = place.y - place.frame_top;
    const int right = screen_width - (place.x + place.width + place.frame_right);
    const int bottom = screen_height - (place.y + place.height + place.frame_bottom);
    if (left < 0 || top < 0 || right < 0 || bottom < 0) {
        return "the frame reaches off the screen";
    }
    // An odd remainder cannot be halved: 639 free pixels split into 319 and 320, which still
    // passes.
    if (std::abs(left - right) > 1 || std::abs(top - bottom) > 1) {
        return "the frame is not centred (" + std::to_string(left) + " " + std::to_string(top) +
               " " + std::to_string(right) + " " + std::to_string(bottom) + " left free)";
    }
    return {};
}

std::optional<bool> pointer_visible(const XServer& x) {
    ::Display* display = XOpenDisplay(x.display().c_str());
    if (display == nullptr) {
        return std::nullopt;
    }
    std::optional<bool> visible;
    int event_base = 0;
    int error_base = 0;
    if (XFixesQueryExtension(display, &event_base, &error_base)) {
        if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
            // ARGB pixels, one a long, alpha in the top byte.
            const std::size_t count = std::size_t{image->width} * image->height;
            bool lit = false;
            // Stops at the first pixel with any alpha; an image without pixels counts as not
            // visible rather than unknown.
            for (std::size_t i = 0; i < count && !lit; ++i) {
                lit = (image->pixels[i] & 0xFF000000UL) != 0;
            }
            visible = lit;
            XFree(image);
        }
    }
    XCloseDisplay(display);
    return visible;
}

std::unique_ptr<ChildProcess> start_openbox(const XServer& x) {
    auto openbox = std::make_unique<ChildProcess>(
        "/usr/bin/openbox", std::vector<std::string>{"DISPLAY=" + x.display()});
    const auto give_up = std::chrono::steady_clock::now() + 15s;
    // Also ends early if openbox exits, rather than waiting out the 15 seconds.
    while (!x.has_window_manager() && openbox->running() &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(50ms);
    }
    if (!x.has_window_manager()) {
        return nullptr;
    }
    return openbox;
}

}  // namespace garvok
