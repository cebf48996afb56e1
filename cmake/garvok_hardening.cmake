# Debian's hardening flags, as dpkg-buildflags gives them with every hardening feature asked for
# (DEB_BUILD_MAINT_OPTIONS=hardening=+all): fortified C library calls, the strong stack
# protector, full RELRO with immediate binding, and PIE (the compiler's default on Debian). Every
# target of the build gets them, so the tests check the very binaries the package ships. The
# build type keeps its own optimisation and debug information: dpkg-buildflags' -O and -g are
# left out. The flags also map the source folder to "." in the binaries (-ffile-prefix-map), and
# the build folder, whatever its name and wherever it is, to "build": the debug information
# names the build folder's files (the include links of build/include/, the generated sources),
# and the linker's build-id is a digest of the whole binary, debug information included, so a
# folder's name left in it would change the stripped binaries of the package too.
#
# Off by default for the sanitizer build, whose runtime does the checking, for Debug builds
# (fortification needs the optimiser), for the browser build, for the Windows build (whose
# linker knows no RELRO) and where dpkg-buildflags is missing.

find_program(GARVOK_DPKG_BUILDFLAGS dpkg-buildflags)
set(harden_by_default ON)
if(GARVOK_SANITIZE OR EMSCRIPTEN OR WIN32 OR NOT GARVOK_DPKG_BUILDFLAGS OR CMAKE_BUILD_TYPE STREQUAL Debug)
    set(harden_by_default OFF)
endif()
option(GARVOK_HARDEN "Build with Debian's hardening flags (dpkg-buildflags)" ${harden_by_default})
unset(harden_by_default)

# The flags dpkg-buildflags gives for NAME (CFLAGS, CPPFLAGS, ...), as a list, without -O and -g.
function(garvok_dpkg_buildflags name out)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${GARVOK_DPKG_BUILDFLAGS} --get ${name}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE value
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${name} failed: ${status}")
    endif()
    separate_arguments(flags UNIX_COMMAND "${value}")
    list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*)$")
    set(${out} ${flags} PARENT_SCOPE)
endfunction()

if(GARVOK_HARDEN)
    if(NOT GARVOK_DPKG_BUILDFLAGS)
        message(FATAL_ERROR "GARVOK_HARDEN needs dpkg-buildflags (the Debian package dpkg-dev)")
    endif()
    garvok_dpkg_buildflags(CPPFLAGS preprocessor_flags)
    garvok_dpkg_buildflags(CFLAGS c_flags)
    garvok_dpkg_buildflags(CXXFLAGS cxx_flags)
    garvok_dpkg_buildflags(LDFLAGS linker_flags)
    # The build folder after the source folder's map (in dpkg-buildflags' CFLAGS and CXXFLAGS):
    # of two maps that fit a path, the compiler takes the later (GCC) or the longer (clang),
    # either way this one for the build folder's files, also when it lies inside the sources.
    set(build_folder_map "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
    add_compile_options(
        ${preprocessor_flags}
        "$<$<COMPILE_LANGUAGE:C>:${c_flags}>"
        "$<$<COMPILE_LANGUAGE:CXX>:${cxx_flags}>"
        ${build_folder_map})
    add_link_options(${linker_flags})
    message(STATUS "Hardened with Debian's flags: ${preprocessor_flags};${cxx_flags};${linker_flags}"
        " and ${build_folder_map}")
endif()
