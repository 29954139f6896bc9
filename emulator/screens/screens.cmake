# The screens the controller shows: the navigation screen, the section menus, the mode menu and the
# panel and press features, over the controller of the same build.

set(KESTRO_FWSCREENS_SOURCES
  src/device_edits.cpp
  src/controller_clock.cpp
  src/menu_screen.cpp
  src/mode_menu.cpp
  src/navigation_screen.cpp
  src/screen_labels.cpp
  src/screen_macros.cpp
  src/screen_panels.cpp
  src/screen_edits.cpp
  src/screen_presses.cpp
  src/transition.cpp
)

# kestro_fwscreens_variant(<name> CONTROLLER <controller library> [GREY])
function(kestro_fwscreens_variant name)
  cmake_parse_arguments(A "GREY" "CONTROLLER" "" ${ARGN})
  kestro_library(${name} SOURCES ${KESTRO_FWSCREENS_SOURCES} PUBLIC_LIBS ${A_CONTROLLER})
  if(A_GREY)
    target_compile_definitions(${name} PUBLIC KESTRO_FIRMWARE_GREY=1)
  endif()
endfunction()

kestro_fwscreens_variant(kestro_fwscreens CONTROLLER kestro_fwcontroller)
# Compiled with the grey traits to keep the sources build-neutral; nothing links it.
kestro_fwscreens_variant(kestro_fwscreens_grey_check CONTROLLER kestro_fwcontroller_grey_check GREY)
