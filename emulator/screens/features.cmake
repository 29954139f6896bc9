# The firmware's own features outside the controller's screens: the hidden games, the pen-stroke
# tracker, and the whole user-interface side the emulator installs (CFirmwareScreens: the
# controller with the real games, tracker and settings block).

set(KESTRO_FWFEATURES_SOURCES
  src/channel_screen.cpp
  src/firmware_screens.cpp
  src/games.cpp
  src/setup_screen.cpp
  src/stroke_tracker.cpp
)

# kestro_fwfeatures_variant(<name> SCREENS <screens library> [GREY])
function(kestro_fwfeatures_variant name)
  cmake_parse_arguments(A "GREY" "SCREENS" "" ${ARGN})
  kestro_library(${name} SOURCES ${KESTRO_FWFEATURES_SOURCES} PUBLIC_LIBS ${A_SCREENS})
  if(A_GREY)
    target_compile_definitions(${name} PUBLIC KESTRO_FIRMWARE_GREY=1)
  endif()
endfunction()

kestro_fwfeatures_variant(kestro_fwfeatures SCREENS kestro_fwscreens)
# Compiled with the grey traits to keep the sources build-neutral; nothing links it.
kestro_fwfeatures_variant(kestro_fwfeatures_grey_check SCREENS kestro_fwscreens_grey_check GREY)

# The grey build's falling-blocks game (the game's source with the grey traits: its keys, its one
# cell picture, key 6 asking the System for a restart) and mouse mode's pen-stroke tracker, over the
# grey System.
kestro_library(kestro_fwgames_grey SOURCES src/games.cpp src/stroke_tracker.cpp PUBLIC_LIBS kestro_fwsystem_grey)
target_compile_definitions(kestro_fwgames_grey PUBLIC KESTRO_FIRMWARE_GREY=1)
