# Read by cpack when it builds the package (CPACK_PROJECT_CONFIG_FILE): the time of every file in
# the package, and of its archives, is the source's time (garvok_source_time.cmake:
# SOURCE_DATE_EPOCH from the environment, the last commit of the tree's own history, or the time
# a source archive carries), taken now rather than when the build was configured, which CPack
# takes from SOURCE_DATE_EPOCH. So two builds of one commit give the same package, byte for byte.
include(${CMAKE_CURRENT_LIST_DIR}/garvok_source_time.cmake)
garvok_source_time(${CPACK_GARVOK_SOURCE_DIR})
if(GARVOK_SOURCE_DATE_EPOCH)
    set(ENV{SOURCE_DATE_EPOCH} ${GARVOK_SOURCE_DATE_EPOCH})
    message(STATUS "The package's files carry the time ${GARVOK_SOURCE_DATE_EPOCH}, from "
        "${GARVOK_SOURCE_DATE_FROM}")
else()
    message(WARNING "No source time (no SOURCE_DATE_EPOCH, no git history of the tree's own, no "
        "filled-in packaging/source-commit): the package's files carry the build's time")
endif()
