# garvok_source_time(SOURCE_DIR): what the source tree at SOURCE_DIR is and when it was made,
# in the caller's scope: GARVOK_SOURCE_COMMIT (its commit, or empty), GARVOK_SOURCE_DATE_EPOCH
# (seconds, or empty) and GARVOK_SOURCE_DATE_FROM (where that time came from, or empty), and
# GARVOK_SOURCE_HISTORY (the file git changes at every commit or checkout, when the tree has a
# history of its own). The time is the first found of:
#   - SOURCE_DATE_EPOCH in the environment (a distribution's build states it);
#   - the last commit of the tree's own git history: only when SOURCE_DIR is the top of a git
#     work tree, so that a tree unpacked inside another repository never takes that
#     repository's time;
#   - packaging/source-commit, which `git archive` fills in (export-subst in .gitattributes)
#     with the archived commit's time and hash, so a source archive carries both.
# Included at configure time (garvok_version.cmake) and by cpack (garvok_package_time.cmake), so
# the package's time is the tree's when the package is made.

# Runs git on `source`; `out` is its output, empty when git fails.
function(garvok_git out source)
    set(${out} "" PARENT_SCOPE)
    find_program(GARVOK_GIT git)
    if(NOT GARVOK_GIT)
        return()
    endif()
    execute_process(
        COMMAND ${GARVOK_GIT} -C ${source} ${ARGN}
        OUTPUT_VARIABLE output
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status
        ERROR_QUIET)
    if(status EQUAL 0)
        set(${out} "${output}" PARENT_SCOPE)
    endif()
endfunction()

function(garvok_source_time source)
    # Whether the tree has a git history of its own: it is the top of its work tree.
    set(own_history OFF)
    garvok_git(top ${source} rev-parse --show-toplevel)
    if(top)
        file(REAL_PATH "${top}" top)
        file(REAL_PATH "${source}" real_source)
        if(top STREQUAL real_source)
            set(own_history ON)
        endif()
    endif()

    set(commit "")
    set(commit_time "")
    set(history "")
    if(own_history)
        garvok_git(commit ${source} log -1 --format=%H)
        garvok_git(commit_time ${source} log -1 --format=%ct)
        garvok_git(history ${source} rev-parse --path-format=absolute --git-path logs/HEAD)
    endif()
    set(archive_time "")
    if(EXISTS ${source}/packaging/source-commit)
        file(STRINGS ${source}/packaging/source-commit archived LIMIT_COUNT 1)
        if(archived MATCHES "^([0-9]+) ([0-9a-f]+)$")
            set(archive_time ${CMAKE_MATCH_1})
            if(NOT own_history)
                set(commit ${CMAKE_MATCH_2})
            endif()
        endif()
    endif()

    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        set(time "$ENV{SOURCE_DATE_EPOCH}")
        set(from "SOURCE_DATE_EPOCH from the environment")
    elseif(commit_time MATCHES "^[0-9]+$")
        set(time ${commit_time})
        set(from "the last commit of the tree's own git history")
    elseif(archive_time)
        set(time ${archive_time})
        set(from "packaging/source-commit, as the source archive gives it")
    else()
        set(time "")
        set(from "")
    endif()
    if(NOT time MATCHES "^[0-9]*$")
        message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${time}', not seconds")
    endif()
    set(GARVOK_SOURCE_COMMIT "${commit}" PARENT_SCOPE)
    set(GARVOK_SOURCE_DATE_EPOCH "${time}" PARENT_SCOPE)
    set(GARVOK_SOURCE_DATE_FROM "${from}" PARENT_SCOPE)
    set(GARVOK_SOURCE_HISTORY "${history}" PARENT_SCOPE)
endfunction()
