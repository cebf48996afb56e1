# What this tree is: the version its programs say, and the time its files carry.
#
# GARVOK_VERSION, what --version, the recordings' header, the manual pages and the Debian package
# say. In the commit that is tagged (GARVOK_RELEASE ON in CMakeLists.txt) it is PROJECT_VERSION,
# "2.2.0". Between releases (GARVOK_RELEASE OFF, the first commit after a tag) it is the last
# release with "+dev" and, where the tree knows it, its commit: "2.2.0+dev.g1a2b3c4d5e6f", so a
# recording or a bug report names what really ran and no build passes for the release.
#
# GARVOK_SOURCE_DATE_EPOCH, the time every file of the package carries (and the page's zip), with
# GARVOK_SOURCE_DATE_FROM saying where it came from (garvok_source_time.cmake): SOURCE_DATE_EPOCH,
# the tree's own git history or the time a source archive carries; none: the build's own time,
# with a warning.

include(${CMAKE_CURRENT_LIST_DIR}/garvok_source_time.cmake)
garvok_source_time(${PROJECT_SOURCE_DIR})
# A new commit or checkout configures again, so that the version's commit is never stale.
if(GARVOK_SOURCE_HISTORY AND EXISTS "${GARVOK_SOURCE_HISTORY}")
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        "${GARVOK_SOURCE_HISTORY}")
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
# For the scripts that work on a build (the page's zip, scripts/release-check).
file(WRITE ${PROJECT_BINARY_DIR}/version "${GARVOK_VERSION}\n")
file(WRITE ${PROJECT_BINARY_DIR}/source-date-epoch "${GARVOK_SOURCE_DATE_EPOCH}\n")
