# What `cmake --install` puts in place: both programs, the menu entry, the AppStream metainfo,
# the icon at every size and as scalable vector graphics, the manual pages, the licence and the
# changelog; the package adds the Debian changelog. The programs go to games/ under the prefix,
# Debian's place for games (/usr/games in the package).

set(GARVOK_INSTALL_BINDIR games CACHE STRING "Where the programs are installed, under the prefix")

install(TARGETS garvok-replay RUNTIME DESTINATION ${GARVOK_INSTALL_BINDIR})
if(GARVOK_SDL)
    install(TARGETS garvok RUNTIME DESTINATION ${GARVOK_INSTALL_BINDIR})
    # The menu entry names the program by its full path, made when installing, under the prefix
    # of that install (/usr for the package): /usr/games is not on every desktop's PATH.
    set(desktop_entry ${PROJECT_BINARY_DIR}/desktop/${GARVOK_APP_ID}.desktop)
    install(CODE "
        set(GARVOK_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${GARVOK_INSTALL_BINDIR}/garvok\")
        configure_file(\"${PROJECT_SOURCE_DIR}/desktop/${GARVOK_APP_ID}.desktop.in\"
            \"${desktop_entry}\" @ONLY)")
    install(FILES ${desktop_entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES desktop/${GARVOK_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    foreach(size IN LISTS GARVOK_ICON_SIZES)
        install(FILES ${GARVOK_ICON_FOLDER}/${size}x${size}/apps/${GARVOK_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    install(FILES ${GARVOK_ICON_FOLDER}/scalable/apps/${GARVOK_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# Manual pages (carrying the project's version) and the changelogs, compressed as Debian wants
# them (gzip -9n: no name, no time, so the package is reproducible).
find_program(GARVOK_GZIP gzip REQUIRED)
set(compressed_folder ${PROJECT_BINARY_DIR}/compressed)
function(garvok_gzip source target)
    add_custom_command(
        OUTPUT ${compressed_folder}/${target}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed_folder}
        COMMAND sh -c "${GARVOK_GZIP} -9nc \"$0\" > \"$1\""
            ${source} ${compressed_folder}/${target}
        DEPENDS ${source}
        VERBATIM)
    set_property(GLOBAL APPEND PROPERTY GARVOK_COMPRESSED ${compressed_folder}/${target})
endfunction()
foreach(page IN ITEMS garvok.6 garvok-replay.6)
    configure_file(man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
    garvok_gzip(${PROJECT_BINARY_DIR}/man/${page} ${page}.gz)
endforeach()
garvok_gzip(${PROJECT_SOURCE_DIR}/packaging/debian/changelog changelog.Debian.gz)
garvok_gzip(${PROJECT_SOURCE_DIR}/CHANGELOG.md changelog.gz)
get_property(compressed GLOBAL PROPERTY GARVOK_COMPRESSED)
add_custom_target(garvok_compressed_docs ALL DEPENDS ${compressed})

if(GARVOK_SDL)
    install(FILES ${compressed_folder}/garvok.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()
install(FILES ${compressed_folder}/garvok-replay.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES packaging/debian/copyright ${compressed_folder}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The Debian changelog belongs to the package alone: its own component, which a plain
# `cmake --install` leaves out and the package installs (garvok_package.cmake).
install(FILES ${compressed_folder}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
