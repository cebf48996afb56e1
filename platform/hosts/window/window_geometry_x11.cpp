/*
 * Asks the X server for the window's size through XGetGeometry, which the constructor looks up at
 * run time. Under another driver, or when the lookup fails, the pointer stays null and size()
 * returns false.
 */
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstring>

#include "platform/hosts/window/window_geometry.h"

namespace garvok {

namespace {

using XGetGeometryFunction = int (*)(::Display*, ::Drawable, ::Window*, int*, int*, unsigned int*,
                                     unsigned int*, unsigned int*, unsigned int*);

}  // namespace

WindowGeometry::WindowGeometry() {
    if (const char* driver = SDL_GetCurrentVideoDriver();
        driver != nullptr && std::strcmp(driver, "x11") == 0) {
        // SDL loaded libX11 already; this only finds it.
        x11_library_ = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (x11_library_ != nullptr) {
            x11_get_geometry_ = dlsym(x11_library_, "XGetGeometry");
        }
    }
}

WindowGeometry::~WindowGeometry() {
    if (x11_library_ != nullptr) {
        // RTLD_NOLOAD still adds a reference to the library when it finds it, so the handle is
        // given back here.
        dlclose(x11_library_);
    }
}

bool WindowGeometry::size(SDL_Window* window, int& width, int& height) const {
    if (x11_get_geometry_ == nullptr) {
        return false;
    }
    SDL_SysWMinfo info;
    // SDL reads the version to learn which layout the caller expects, so it is set before the
    // call.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    const auto get_geometry = reinterpret_cast<XGetGeometryFunction>(x11_get_geometry_);
    ::Window root = 0;
    int x = 0;
    int y = 0;
    unsigned int w = 0;
    unsigned int h = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    // Zero means the request failed; width and height are then left as the caller had them.
    if (get_geometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border,
                     &depth) == 0) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace garvok
