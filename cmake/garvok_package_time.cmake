# Read by cpack when it builds the package (CPACK_PROJECT_CONFIG_FILE): the time of every file in
# the package, and of its archives, is the source's time (garvok_version.cmake: SOURCE_DATE_EPOCH
# from the environment, the last commit of the tree's own history, or the time a source archive
# carries), which CPack takes from SOURCE_DATE_EPOCH. So two builds of one commit give the same
# package, byte for byte. A SOURCE_DATE_EPOCH given to cpack itself is kept.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
endif()
if(CPACK_GARVOK_SOURCE_DATE_EPOCH)
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_GARVOK_SOURCE_DATE_EPOCH})
    message(STATUS "The package's files carry the time ${CPACK_GARVOK_SOURCE_DATE_EPOCH}, from "
        "${CPACK_GARVOK_SOURCE_DATE_FROM}")
else()
    message(WARNING "No source time (see garvok_version.cmake): the package's files carry the "
        "build's time")
endif()
