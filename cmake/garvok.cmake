# Build helpers shared by every layer: one place for warnings, sanitizers and test registration.

# Who may use whom.
include(${CMAKE_CURRENT_LIST_DIR}/garvok_layers.cmake)

option(GARVOK_WERROR "Treat compiler warnings as errors" OFF)
option(GARVOK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(GARVOK_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

set(GARVOK_WARNINGS
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wnull-dereference
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)

set(GARVOK_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)

# Applies the project's warnings (and, when asked for, the sanitizers) to one target.
function(garvok_apply_flags target)
    target_compile_options(${target} PRIVATE ${GARVOK_WARNINGS})
    if(GARVOK_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(GARVOK_SANITIZE)
        target_compile_options(${target} PRIVATE ${GARVOK_SANITIZER_FLAGS})
        target_link_options(${target} PRIVATE ${GARVOK_SANITIZER_FLAGS})
    endif()
    if(GARVOK_FUZZ)
        # Coverage instrumentation for every layer, so the fuzzers see into the libraries.
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
endfunction()

# Exposes the headers of one source folder, and only those, to a target and to what links it:
# a build-tree include folder of links to them under their usual paths
# ("platform/machine/screen/display.h"), so a file includes another layer's header only when
# its target links that layer.
# garvok_expose_headers(TARGET SCOPE [FOLDER]); FOLDER is the current source folder by default.
function(garvok_expose_headers target scope)
    set(folder ${CMAKE_CURRENT_SOURCE_DIR})
    if(ARGC GREATER 2)
        set(folder ${ARGV2})
    endif()
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder})
    set(root ${PROJECT_BINARY_DIR}/include/${target})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${relative})
    file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.inc)
    foreach(header ${headers})
        get_filename_component(file_name ${header} NAME)
        file(CREATE_LINK ${header} ${root}/${relative}/${file_name} SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${scope} ${root})
endfunction()

# A layer of the game is one static library exposing its own folder's headers:
# garvok_library(NAME SOURCES ... [LIBS ...]). LIBS are the layers it builds on.
function(garvok_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    garvok_expose_headers(${name} PUBLIC)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    garvok_apply_flags(${name})
endfunction()

# An executable with the project's flags: garvok_executable(NAME SOURCES ... [LIBS ...]).
function(garvok_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    garvok_apply_flags(${name})
endfunction()

# The compile definition that names a program's path in a test: GARVOK_EXECUTABLE for garvok,
# GARVOK_REPLAY for garvok-replay, GARVOK_ICONS for garvok-icons, and so on.
function(garvok_program_definition program out)
    if(program STREQUAL "garvok")
        set(${out} GARVOK_EXECUTABLE PARENT_SCOPE)
        return()
    endif()
    string(REGEX REPLACE "^garvok-" "" name "${program}")
    string(TOUPPER "GARVOK_${name}" name)
    string(REPLACE "-" "_" name "${name}")
    set(${out} ${name} PARENT_SCOPE)
endfunction()

# The CTest properties garvok_test gives its tests, into `out` (as
# PROPERTIES NAME VALUE ..., or empty).
function(garvok_test_properties out)
    cmake_parse_arguments(ARG "" "PROCESSORS;TIMEOUT" "LABELS;ENVIRONMENT;PROPERTIES" ${ARGN})
    # GoogleTest's discovery passes the properties on as a flat list of names and values, so a
    # value that is itself a list would come apart: one label and one setting only.
    list(LENGTH ARG_LABELS labels)
    list(LENGTH ARG_ENVIRONMENT settings)
    if(labels GREATER 1 OR settings GREATER 1)
        message(FATAL_ERROR "garvok_test: one label and one environment setting at most, "
            "not LABELS ${ARG_LABELS} ENVIRONMENT ${ARG_ENVIRONMENT}")
    endif()
    set(properties)
    if(ARG_LABELS)
        list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    if(ARG_ENVIRONMENT)
        list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    if(ARG_PROCESSORS)
        list(APPEND properties PROCESSORS ${ARG_PROCESSORS})
    endif()
    if(ARG_TIMEOUT)
        list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
    endif()
    if(ARG_PROPERTIES)
        list(APPEND properties ${ARG_PROPERTIES})
    endif()
    if(properties)
        set(properties PROPERTIES ${properties})
    endif()
    set(${out} "${properties}" PARENT_SCOPE)
endfunction()

# A GoogleTest executable registered with CTest, one CTest entry per test case:
# garvok_test(NAME SOURCES ... [LIBS ...] [PROGRAMS ...] [DEFINITIONS ...] [LABELS ...]
#             [ENVIRONMENT ...] [PROCESSORS N] [TIMEOUT SECONDS] [PROPERTIES ...]).
# PROGRAMS are the project's programs the tests run (garvok, garvok-replay, ...): each is built
# before the tests and its path given to them as GARVOK_EXECUTABLE, GARVOK_REPLAY, ... (see
# garvok_program_definition); in the sanitizer build a test that runs garvok also has the
# library that keeps the system libraries loaded to its end (GARVOK_KEEP_LIBRARIES_LOADED).
# DEFINITIONS are more compile definitions; PROPERTIES more CTest properties for every test
# case, as NAME VALUE pairs.
function(garvok_test name)
    cmake_parse_arguments(ARG "" "PROCESSORS;TIMEOUT"
        "SOURCES;LIBS;PROGRAMS;DEFINITIONS;LABELS;ENVIRONMENT;PROPERTIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        GARVOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}" GARVOK_BINARY_DIR="${PROJECT_BINARY_DIR}"
        ${ARG_DEFINITIONS})
    foreach(program IN LISTS ARG_PROGRAMS)
        garvok_program_definition(${program} definition)
        target_compile_definitions(${name} PRIVATE ${definition}="$<TARGET_FILE:${program}>")
        add_dependencies(${name} ${program})
    endforeach()
    if(GARVOK_SANITIZE AND "garvok" IN_LIST ARG_PROGRAMS AND TARGET garvok_keep_libraries_loaded)
        target_compile_definitions(${name} PRIVATE
            GARVOK_KEEP_LIBRARIES_LOADED="$<TARGET_FILE:garvok_keep_libraries_loaded>")
        add_dependencies(${name} garvok_keep_libraries_loaded)
    endif()
    garvok_apply_flags(${name})
    garvok_test_properties(properties LABELS ${ARG_LABELS} ENVIRONMENT ${ARG_ENVIRONMENT}
        PROCESSORS ${ARG_PROCESSORS} TIMEOUT ${ARG_TIMEOUT} PROPERTIES ${ARG_PROPERTIES})
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        ${properties})
endfunction()

# A Google Benchmark program: built with everything else, run only by `make bench`.
function(garvok_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
    target_compile_definitions(${name} PRIVATE GARVOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    garvok_apply_flags(${name})
    set_property(GLOBAL APPEND PROPERTY GARVOK_BENCHMARKS ${name})
endfunction()

# A libFuzzer target, registered as a test that fuzzes for a bounded time:
# garvok_fuzz_target(NAME SOURCES ... [LIBS ...] [SECONDS N]).
function(garvok_fuzz_target name)
    cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;LIBS" ${ARGN})
    if(NOT GARVOK_FUZZ)
        return()
    endif()
    if(NOT ARG_SECONDS)
        set(ARG_SECONDS 20)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    garvok_apply_flags(${name})
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    file(MAKE_DIRECTORY ${corpus})
    add_test(NAME ${name}
        COMMAND ${name} -max_total_time=${ARG_SECONDS} -timeout=5 -rss_limit_mb=2048 ${corpus})
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()

# The libraries a target reaches through its link dependencies, and theirs, into `out`.
function(garvok_linked_libraries target out)
    set(seen)
    set(pending ${target})
    while(pending)
        list(POP_FRONT pending current)
        if(NOT TARGET ${current} OR current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        get_target_property(type ${current} TYPE)
        set(links)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${current} LINK_LIBRARIES)
            if(direct)
                list(APPEND links ${direct})
            endif()
        endif()
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND links ${interface})
        endif()
        list(APPEND pending ${links})
    endwhile()
    list(REMOVE_ITEM seen ${target})
    set(${out} "${seen}" PARENT_SCOPE)
endfunction()

# The layers a layer may reach: those it may use (the layer table, garvok_layers.cmake), what
# they may use, and so on, into `out`.
function(garvok_layer_reach name out)
    set(reach)
    set(pending ${GARVOK_LAYER_${name}_USES})
    while(pending)
        list(POP_FRONT pending current)
        if(current STREQUAL "*")
            list(APPEND pending ${GARVOK_LAYERS})
            continue()
        endif()
        if(current IN_LIST reach)
            continue()
        endif()
        list(APPEND reach ${current})
        list(APPEND pending ${GARVOK_LAYER_${current}_USES})
    endwhile()
    set(${out} "${reach}" PARENT_SCOPE)
endfunction()

# Refuses the build when a library of the layer table reaches, through its links, a layer the
# table does not let it reach, such as the headless host linking the real-time kit. Libraries
# that are not part of this build are passed over, and so are the links that are no layer
# (system libraries, helpers of the tests).
function(garvok_check_layer_links)
    foreach(layer ${GARVOK_LAYERS})
        if(NOT TARGET ${layer})
            continue()
        endif()
        garvok_linked_libraries(${layer} reached)
        garvok_layer_reach(${layer} allowed)
        foreach(library ${reached})
            if(library IN_LIST GARVOK_LAYERS AND NOT library IN_LIST allowed)
                message(FATAL_ERROR
                    "${layer} links ${library}, against the direction of the layers")
            endif()
        endforeach()
    endforeach()
endfunction()
