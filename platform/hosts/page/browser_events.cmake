# Writes the page's scripts' copy of the event numbers of browser_events.h:
# garvok_write_browser_events(HEADER OUTPUT) turns each `kName = number,` line of the header's
# enums InputKind and InputFlag into an entry `name: number` of garvokInputKind or
# garvokInputFlag, so that the numbers are written once, in C++. The configure step runs again
# when the header changes.
function(garvok_write_browser_events header output)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
    file(STRINGS ${header} lines)
    set(script "// Written by the build from platform/hosts/page/browser_events.h: edit that.\n")
    set(object "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^enum (InputKind|InputFlag) : int {$")
            set(object garvok${CMAKE_MATCH_1})
            string(APPEND script "const ${object} = Object.freeze({\n")
        elseif(object AND line MATCHES "^};$")
            string(APPEND script "});\n")
            set(object "")
        elseif(object AND line MATCHES "^    k([A-Za-z0-9]+) = ([0-9]+),")
            string(SUBSTRING ${CMAKE_MATCH_1} 0 1 first)
            string(SUBSTRING ${CMAKE_MATCH_1} 1 -1 rest)
            string(TOLOWER ${first} first)
            string(APPEND script "  ${first}${rest}: ${CMAKE_MATCH_2},\n")
        endif()
    endforeach()
    if(NOT script MATCHES "garvokInputKind" OR NOT script MATCHES "garvokInputFlag")
        message(FATAL_ERROR "${header} has lost its enums InputKind and InputFlag")
    endif()
    file(CONFIGURE OUTPUT ${output} CONTENT "${script}")
endfunction()
