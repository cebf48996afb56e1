# The Debian package: `make package` (cpack -G DEB) writes build/garvok_VERSION_ARCH.deb. Its
# dependencies are read from the binaries (dpkg-shlibdeps), its binaries stripped; the copyright
# and the changelogs are installed by garvok_install.cmake.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME garvok)
set(CPACK_PACKAGE_VERSION ${GARVOK_VERSION})
set(CPACK_PACKAGE_VENDOR "The Garvok developers")
set(CPACK_PACKAGE_CONTACT "The Garvok developers <garvok@users.noreply.github.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
# What a plain install puts in place (every component but the excluded ones), and the Debian
# changelog's component.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/garvok/garvok)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The first line is the synopsis, the rest the extended description, an empty line between two
# paragraphs; CPack indents it as Debian's control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "arcade game: a car climbs a road and dodges the Garvoks
Garvok is a small PC arcade game, played as the original played, pixel for
pixel and tone for tone, on an emulated PC screen, speaker and keyboard in a
sharp 4:3 window.

A car climbs a two-lane road seen from above while animals, the Garvoks, come
down it one at a time in a random lane. Any key switches lanes. If a Garvok
meets the car, both burst into flying pieces and the Garvok side scores; if
the car gets past eleven Garvoks, the driver scores. ESC ends the match with a
verdict.

The package also holds garvok-replay, which runs the game on a virtual clock
from a script of timed keys: it replays recorded sessions for bug reports.")

# Reproducible: every file's time is the source's (garvok_version.cmake,
# garvok_package_time.cmake), the files in the order of their names, owned by root, the binaries
# built without the build's path in them (garvok_hardening.cmake).
set(CPACK_GARVOK_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/garvok_package_time.cmake)

include(CPack)
