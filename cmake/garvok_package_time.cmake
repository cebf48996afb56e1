# Read by cpack when it builds the package (CPACK_PROJECT_CONFIG_FILE): the time of every file in
# the package, and of its archives, is the time of the last commit, which CPack takes from
# SOURCE_DATE_EPOCH. So two builds of one commit give the same package, byte for byte. A
# SOURCE_DATE_EPOCH given from outside is kept; out of a git checkout there is no commit to take
# it from, and the files carry the time of the build.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
endif()
execute_process(
    COMMAND git -C ${CPACK_GARVOK_SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE commit_time
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status
    ERROR_VARIABLE git_error)
if(status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
else()
    message(WARNING "No commit time (${git_error}): the package's files carry the build's time")
endif()
