# cmake -DCONFIG=CPackConfig.cmake -DFOLDER=dir -P build_package.cmake: a fresh Debian package
# of the build in FOLDER, for the package tests, with the umask `make package` gives it.
file(REMOVE_RECURSE ${FOLDER})
execute_process(
    COMMAND sh -c "umask 022 && exec \"$0\" \"$@\"" ${CMAKE_CPACK_COMMAND}
        -G DEB --config ${CONFIG} -B ${FOLDER}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${status}")
endif()
