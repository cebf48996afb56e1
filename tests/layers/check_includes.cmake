# Reads the #include lines of every source of the game, the sprites, the platform and the
# programs, and fails when one points the wrong way. The arrows point one way:
#   programs -> game -> sprites -> platform core <- each host (platform/<host>/)
# and the hosts with a sound card (platform/sdl, platform/terminal) share the speaker
# (platform/speaker), which sees only the core. So the core includes only the core, the speaker
# the core and itself, a host the core and itself (and the speaker, for those two), the sprites
# the core and themselves, the game those and itself, and a program anything but the tests.
# cmake -DSOURCE_DIR=<tree> -P check_includes.cmake

# The folders that a file in `folder` may include from, as regular expressions over the path.
function(allowed_includes folder out)
    set(core "^platform/[^/]+$")
    set(speaker "^platform/speaker/[^/]+$")
    if(folder MATCHES "^platform$")
        set(allowed "${core}")
    elseif(folder MATCHES "^platform/(sdl|terminal)$")
        set(allowed "${core}" "${speaker}" "^platform/${CMAKE_MATCH_1}/[^/]+$")
    elseif(folder MATCHES "^platform/([^/]+)$")
        set(allowed "${core}" "^platform/${CMAKE_MATCH_1}/[^/]+$")
    elseif(folder MATCHES "^sprites$")
        set(allowed "${core}" "^sprites/[^/]+$")
    elseif(folder MATCHES "^game$")
        set(allowed "${core}" "^sprites/[^/]+$" "^game/[^/]+$")
    elseif(folder MATCHES "^programs/")
        set(allowed "^platform/" "^sprites/" "^game/" "^programs/")
    else()
        message(FATAL_ERROR "no layer for ${folder}")
    endif()
    set(${out} "${allowed}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/game/* ${SOURCE_DIR}/sprites/* ${SOURCE_DIR}/platform/* ${SOURCE_DIR}/programs/*)
list(FILTER sources INCLUDE REGEX "\\.(h|cpp|inc)$")
list(SORT sources)

set(wrong 0)
foreach(source ${sources})
    get_filename_component(folder ${source} DIRECTORY)
    allowed_includes(${folder} allowed)
    file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
        # A bare name is a file beside the source; a path climbing out with .. is never allowed.
        if(NOT included MATCHES "/")
            set(included "${folder}/${included}")
        endif()
        set(ok FALSE)
        if(NOT included MATCHES "(^|/)\\.\\.?/")
            foreach(pattern ${allowed})
                if(included MATCHES "${pattern}")
                    set(ok TRUE)
                endif()
            endforeach()
        endif()
        if(NOT ok)
            message("${source} includes ${included}, against the direction of the layers")
            math(EXPR wrong "${wrong} + 1")
        endif()
    endforeach()
endforeach()

list(LENGTH sources count)
if(wrong GREATER 0)
    message(FATAL_ERROR "${wrong} wrong includes in ${count} files")
endif()
message("${count} files, every include in the direction of the layers")
