# Who may use whom: the one table of the layers. Each row names a library, the folder whose
# headers it exposes, and the layers it may use. A file of the folder may include the headers of
# the folder and of those layers, and nothing else (tests/layers/check_includes.cmake); the
# library may link those layers and, through them, what they may use, and no other layer
# (garvok_check_layer_links in garvok.cmake). Two libraries may share a folder (the page's plain
# C++ and its host, the screen files and their PNG writer): its files may include what either may.
# A new folder is a new row here, and both checks know it.
#
# The arrows point one way:
#   programs -> game -> sprites -> machine <- session <- hosts
# The machine is a folder a device, each building only on those before it:
#   base <- keyboard, sound <- the seam (platform/machine's root) <- screen
# The session (its script language, screen files and recording) needs no device beyond the
# machine; the hosts build on the machine and the session. Only the window, the terminal and their
# speaker use the real-time kit; the headless and page hosts never reach it.
#
# A folder ending in /* stands for every folder below it; "*" as a use is every layer.
# This file is read both by the build and by the include check (cmake -P), so it only sets
# variables: GARVOK_LAYERS (the names, in order) and, for each, GARVOK_LAYER_<name>_FOLDER and
# GARVOK_LAYER_<name>_USES.

set(GARVOK_LAYERS)
macro(garvok_layer name folder)
    list(APPEND GARVOK_LAYERS ${name})
    set(GARVOK_LAYER_${name}_FOLDER ${folder})
    set(GARVOK_LAYER_${name}_USES ${ARGN})
endmacro()

# The machine: what every layer above it may use.
set(machine garvok_base garvok_keyboard garvok_sound garvok_machine garvok_screen)

#            library             folder                         may use
garvok_layer(garvok_base         platform/machine/base)
garvok_layer(garvok_keyboard     platform/machine/keyboard      garvok_base)
garvok_layer(garvok_sound        platform/machine/sound         garvok_base)
garvok_layer(garvok_machine      platform/machine               garvok_base garvok_keyboard
                                                                garvok_sound)
garvok_layer(garvok_screen       platform/machine/screen        garvok_base garvok_machine)

garvok_layer(garvok_script       platform/session/script        ${machine})
garvok_layer(garvok_png_writer   platform/session/screen_files  garvok_base)
garvok_layer(garvok_screen_files platform/session/screen_files  ${machine} garvok_png_writer)
garvok_layer(garvok_recording    platform/session/recording     ${machine} garvok_script)

garvok_layer(garvok_headless     platform/hosts/headless        ${machine} garvok_script
                                                                garvok_screen_files)
garvok_layer(garvok_real_time    platform/hosts/real_time       ${machine} garvok_recording)
garvok_layer(garvok_speaker      platform/hosts/speaker         ${machine} garvok_recording
                                                                garvok_real_time)
garvok_layer(garvok_window       platform/hosts/window          ${machine} garvok_recording
                                                                garvok_real_time garvok_speaker)
garvok_layer(garvok_terminal     platform/hosts/terminal        ${machine} garvok_recording
                                                                garvok_real_time garvok_speaker)
garvok_layer(garvok_page_parts   platform/hosts/page            ${machine})
garvok_layer(garvok_page         platform/hosts/page            ${machine} garvok_recording
                                                                garvok_page_parts)

garvok_layer(garvok_sprites      sprites                        ${machine})
garvok_layer(garvok_game         game                           ${machine} garvok_sprites)
# The programs: anything but the tests.
garvok_layer(programs            programs/*                     *)

unset(machine)
