# The Windows programs (make windows): each a window program (no console window opens when it is
# started from Explorer; started from a console it writes there, programs/program_start), with
# the car as its icon and its version in its resources, and nothing to ship beside it but
# SDL2.dll: the C and C++ runtimes and the thread library are linked in. The icon is drawn by
# the build machine's own garvok-icons (GARVOK_HOST_ICONS), as the Linux build draws its icons.

enable_language(RC)

set(GARVOK_HOST_ICONS "" CACHE FILEPATH "garvok-icons built for the build machine")
if(NOT GARVOK_HOST_ICONS)
    message(FATAL_ERROR "the Windows build needs GARVOK_HOST_ICONS, the build machine's "
        "garvok-icons (make windows builds it)")
endif()

set(GARVOK_WINDOWS_ICON_SIZES 16 24 32 48 64 128 256)
set(GARVOK_WINDOWS_ICON ${PROJECT_BINARY_DIR}/windows/garvok.ico)
add_custom_command(
    OUTPUT ${GARVOK_WINDOWS_ICON}
    COMMAND ${GARVOK_HOST_ICONS} --ico ${GARVOK_WINDOWS_ICON} ${GARVOK_WINDOWS_ICON_SIZES}
    DEPENDS ${GARVOK_HOST_ICONS}
    COMMENT "Drawing the Windows icon")
add_custom_target(garvok_windows_icon DEPENDS ${GARVOK_WINDOWS_ICON})

# The copyright line, as the licence gives it.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE GARVOK_RC_COPYRIGHT REGEX "^Copyright" LIMIT_COUNT 1)

# garvok_windows_program(TARGET DESCRIPTION): the resources and the linking of one program.
function(garvok_windows_program target description)
    set(GARVOK_RC_NAME ${target})
    set(GARVOK_RC_DESCRIPTION ${description})
    set(GARVOK_RC_ICON ${GARVOK_WINDOWS_ICON})
    set(rc ${PROJECT_BINARY_DIR}/windows/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/programs/windows/program.rc.in ${rc} @ONLY)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${GARVOK_WINDOWS_ICON})
    target_sources(${target} PRIVATE ${rc})
    add_dependencies(${target} garvok_windows_icon)
    # A window program; the runtimes linked in; no link time in the header, so that two builds
    # of one commit are the same; stripped.
    target_link_options(${target} PRIVATE -mwindows -static -Wl,--no-insert-timestamp -s)
endfunction()

# SDL2.dll beside the programs, so that they run from the build's bin/ (and under Wine).
find_package(SDL2 REQUIRED)
get_target_property(GARVOK_SDL2_DLL SDL2::SDL2 IMPORTED_LOCATION_RELEASE)
file(COPY ${GARVOK_SDL2_DLL} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})

# make windows-zip: garvok-VERSION-windows-x86_64.zip for players, the programs with SDL2.dll,
# a README in Windows' terms, the game's licence and SDL2's; the same bytes from every build of
# one commit (packaging/windows/make_zip.py).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
get_filename_component(sdl2_prefix ${GARVOK_SDL2_DLL} DIRECTORY)
get_filename_component(sdl2_prefix ${sdl2_prefix} DIRECTORY)
file(COPY ${sdl2_prefix}/LICENSE-SDL2.txt DESTINATION ${PROJECT_BINARY_DIR}/windows)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in
    ${PROJECT_BINARY_DIR}/windows/README.txt @ONLY)
set(GARVOK_WINDOWS_ZIP ${PROJECT_BINARY_DIR}/garvok-${PROJECT_VERSION}-windows-x86_64.zip)
add_custom_target(windows_zip
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/windows/make_zip.py
        ${GARVOK_WINDOWS_ZIP} ${PROJECT_SOURCE_DIR}
        garvok.exe=$<TARGET_FILE:garvok>
        garvok-replay.exe=$<TARGET_FILE:garvok-replay>
        SDL2.dll=${GARVOK_SDL2_DLL}
        README.txt=${PROJECT_BINARY_DIR}/windows/README.txt
        LICENSE.txt=${PROJECT_SOURCE_DIR}/LICENSE
        LICENSE-SDL2.txt=${PROJECT_BINARY_DIR}/windows/LICENSE-SDL2.txt
    DEPENDS garvok garvok-replay
    COMMENT "Packing ${GARVOK_WINDOWS_ZIP}"
    VERBATIM)
