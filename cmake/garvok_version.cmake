# What this tree is: the version its programs say, and the time its files carry.
#
# GARVOK_VERSION, what --version, the recordings' header, the manual pages and the Debian package
# say. In the commit that is tagged (GARVOK_RELEASE ON in CMakeLists.txt) it is PROJECT_VERSION,
# "2.2.0". Between releases (GARVOK_RELEASE OFF, the first commit after a tag) it is the last
# release with "+dev" and, where the tree knows it, its commit: "2.2.0+dev.g1a2b3c4d5e6f", so a
# recording or a bug report names what really ran and no build passes for the release.
#
# GARVOK_SOURCE_DATE_EPOCH, the time every file of the package carries (and the page's zip), with
# GARVOK_SOURCE_DATE_FROM saying where it came from, first found of:
#   - SOURCE_DATE_EPOCH in the environment (a distribution's build states it);
#   - the last commit of this tree's own git history: only when the source folder is the top of
#     a git work tree, so that a tree unpacked inside another repository never takes that
#     repository's time;
#   - packaging/source-commit, which `git archive` fills in (export-subst in .gitattributes)
#     with the archived commit's time and hash, so a source archive carries both;
#   - none: the build's own time, with a warning.

# Runs git on the source folder; `out` is its output, empty when git fails.
function(garvok_git out)
    set(${out} "" PARENT_SCOPE)
    if(NOT GARVOK_GIT)
        return()
    endif()
    execute_process(
        COMMAND ${GARVOK_GIT} -C ${PROJECT_SOURCE_DIR} ${ARGN}
        OUTPUT_VARIABLE output
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status
        ERROR_QUIET)
    if(status EQUAL 0)
        set(${out} "${output}" PARENT_SCOPE)
    endif()
endfunction()

find_program(GARVOK_GIT git)

# Whether the source folder has a git history of its own: it is the top of its work tree.
set(own_history OFF)
garvok_git(top rev-parse --show-toplevel)
if(top)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${PROJECT_SOURCE_DIR}" source)
    if(top STREQUAL source)
        set(own_history ON)
    endif()
endif()

set(GARVOK_SOURCE_COMMIT "")
set(commit_time "")
if(own_history)
    garvok_git(GARVOK_SOURCE_COMMIT log -1 --format=%H)
    garvok_git(commit_time log -1 --format=%ct)
    # A new commit or checkout configures again, so that the version's commit is never stale.
    garvok_git(head_log rev-parse --path-format=absolute --git-path logs/HEAD)
    if(head_log AND EXISTS "${head_log}")
        set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
            "${head_log}")
    endif()
endif()
set(archive_time "")
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/source-commit archived LIMIT_COUNT 1)
if(archived MATCHES "^([0-9]+) ([0-9a-f]+)$")
    set(archive_time ${CMAKE_MATCH_1})
    if(NOT own_history)
        set(GARVOK_SOURCE_COMMIT ${CMAKE_MATCH_2})
    endif()
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(GARVOK_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
    set(GARVOK_SOURCE_DATE_FROM "SOURCE_DATE_EPOCH from the environment")
elseif(commit_time MATCHES "^[0-9]+$")
    set(GARVOK_SOURCE_DATE_EPOCH ${commit_time})
    set(GARVOK_SOURCE_DATE_FROM "the last commit of this tree's git history")
elseif(archive_time)
    set(GARVOK_SOURCE_DATE_EPOCH ${archive_time})
    set(GARVOK_SOURCE_DATE_FROM "packaging/source-commit, as the source archive gives it")
else()
    set(GARVOK_SOURCE_DATE_EPOCH "")
    set(GARVOK_SOURCE_DATE_FROM "")
endif()
if(NOT GARVOK_SOURCE_DATE_EPOCH MATCHES "^[0-9]*$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${GARVOK_SOURCE_DATE_EPOCH}', not seconds")
endif()
if(GARVOK_SOURCE_DATE_FROM)
    message(STATUS "The files' time: ${GARVOK_SOURCE_DATE_EPOCH}, from ${GARVOK_SOURCE_DATE_FROM}")
else()
    message(WARNING "No time for the files: no SOURCE_DATE_EPOCH, no git history of this tree's "
        "own and no filled-in packaging/source-commit; the package's files carry the build's time")
endif()

if(GARVOK_RELEASE)
    set(GARVOK_VERSION ${PROJECT_VERSION})
else()
    set(GARVOK_VERSION ${PROJECT_VERSION}+dev)
    if(GARVOK_SOURCE_COMMIT)
        string(SUBSTRING ${GARVOK_SOURCE_COMMIT} 0 12 short_commit)
        string(APPEND GARVOK_VERSION .g${short_commit})
    endif()
endif()
message(STATUS "garvok ${GARVOK_VERSION}")
unset(own_history)
unset(commit_time)
unset(archive_time)
# For the scripts that work on a build (the page's zip, scripts/release-check).
file(WRITE ${PROJECT_BINARY_DIR}/version "${GARVOK_VERSION}\n")
file(WRITE ${PROJECT_BINARY_DIR}/source-date-epoch "${GARVOK_SOURCE_DATE_EPOCH}\n")
