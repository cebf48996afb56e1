/*
 * Leaves the size to SDL: size() returns false and sets nothing.
 */
#include "platform/hosts/window/window_geometry.h"

namespace garvok {

WindowGeometry::WindowGeometry() = default;

WindowGeometry::~WindowGeometry() = default;

bool WindowGeometry::size(SDL_Window*, int&, int&) const {
    return false;
}

}  // namespace garvok
