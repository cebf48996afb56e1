# Reads the #include lines of every source of the game, the sprites, the platform and the
# programs, and fails when one points the wrong way. The arrows point one way:
#   programs -> game -> sprites -> platform core <- each host (platform/<host>/)
# The core is a folder a concern, each building only on those before it:
#   base <- keyboard, sound <- the seam (platform/'s root) <- screen
# The hosts on real time (platform/hosts/window, platform/hosts/terminal) and their speaker (platform/hosts/speaker)
# share the real hosts' kit (platform/hosts/real_time); the headless and browser hosts never see it.
# What watches a session (platform/session/recording: the session observer and the recorder) sees the
# core and the replay script language; the kit and every host but the headless one may use it.
# The window and the terminal share the speaker too. The headless host builds on its script
# language (platform/session/script) and its screen files (platform/session/screen_files),
# which see only the core. The sprites see the core and themselves, the game those and itself,
# and a program anything but the tests.
# cmake -DSOURCE_DIR=<tree> -P check_includes.cmake

# The folders that a file in `folder` may include from, as regular expressions over the path.
function(allowed_includes folder out)
    set(base "^platform/machine/base/[^/]+$")
    set(keyboard "^platform/machine/keyboard/[^/]+$")
    set(sound "^platform/machine/sound/[^/]+$")
    set(seam "^platform/[^/]+$")
    set(screen "^platform/machine/screen/[^/]+$")
    set(core "${base}" "${keyboard}" "${sound}" "${seam}" "${screen}")
    set(real_host "^platform/hosts/real_time/[^/]+$")
    set(recording "^platform/session/recording/[^/]+$")
    set(script "^platform/session/script/[^/]+$")
    set(speaker "^platform/hosts/speaker/[^/]+$")
    if(folder MATCHES "^platform/machine/base$")
        set(allowed "${base}")
    elseif(folder MATCHES "^platform/(keyboard|sound)$")
        set(allowed "${base}" "^platform/${CMAKE_MATCH_1}/[^/]+$")
    elseif(folder MATCHES "^platform$")
        set(allowed "${base}" "${keyboard}" "${sound}" "${seam}")
    elseif(folder MATCHES "^platform/machine/screen$")
        set(allowed "${base}" "${seam}" "${screen}")
    elseif(folder MATCHES "^platform/session/recording$")
        set(allowed "${core}" "${script}" "${recording}")
    elseif(folder MATCHES "^platform/hosts/real_time$")
        set(allowed "${core}" "${recording}" "${real_host}")
    elseif(folder MATCHES "^platform/hosts/speaker$")
        set(allowed "${core}" "${recording}" "${real_host}" "${speaker}")
    elseif(folder MATCHES "^platform/hosts/headless/(script|screen_files)$")
        set(allowed "${core}" "^platform/hosts/headless/${CMAKE_MATCH_1}/[^/]+$")
    elseif(folder MATCHES "^platform/hosts/headless$")
        set(allowed "${core}" "^platform/hosts/headless/(script/|screen_files/)?[^/]+$")
    elseif(folder MATCHES "^platform/(sdl|terminal)$")
        set(allowed "${core}" "${recording}" "${real_host}" "${speaker}"
            "^platform/${CMAKE_MATCH_1}/[^/]+$")
    elseif(folder MATCHES "^platform/hosts/page$")
        set(allowed "${core}" "${recording}" "^platform/hosts/page/[^/]+$")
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
